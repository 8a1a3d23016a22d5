// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A program that reads standard input: it gets what the view's own standard
// input holds.

#include <iostream>

int main() {
  int x = 0;
  std::cout << "number? " << std::flush;
  std::cin >> x;
  int twice = 2 * x;
  std::cout << twice << std::endl;
  return 0;
}
