// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A pointer handed to a function, and a function that returns a value: a
// frame of its own for each call, with p in set_to_20's frame pointing at
// main's i.

#include <iostream>

void set_to_20(int *p) { *p = 20; }

int add_one(int n) {
  int r = n + 1;
  return r;
}

int main() {
  int i = 10;
  set_to_20(&i);
  int k = add_one(i);
  std::cout << i << ' ' << k << std::endl;
  return 0;
}
