// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A variable never set, printed: the library's code decides on it.

#include <iostream>

int main() {
  int x;
  std::cout << x << std::endl;
  return 0;
}
