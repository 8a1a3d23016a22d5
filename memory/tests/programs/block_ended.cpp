// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A read through a pointer to a variable of a block that has ended.

int main() {
  int *p = nullptr;
  {
    int inner = 3;
    p = &inner;
  }
  int x = *p;
  return 0;
}
