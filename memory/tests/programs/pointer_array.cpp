// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// Writes through pointers kept in an array: to b, then to a block's variable
// after its block ended.

int main() {
  int a = 1, b = 2;
  int *ptrs[2] = {&a, &b};
  *ptrs[1] = 20;
  {
    int c = 3;
    ptrs[0] = &c;
  }
  *ptrs[0] = 30;
  return 0;
}
