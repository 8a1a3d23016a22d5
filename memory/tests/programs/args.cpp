// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// main's own parameters, which are set before main starts and never flipped.

#include <iostream>

int main(int argc, char **argv) {
  int count = argc;
  char *first = argv[0];
  std::cout << count << (first != nullptr) << std::endl;
  return 0;
}
