// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A read through a pointer after delete gave its block back.

int main() {
  int *p = new int(5);
  delete p;
  int x = *p;
  return 0;
}
