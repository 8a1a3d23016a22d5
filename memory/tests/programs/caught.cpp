// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// An exception thrown in a function and caught in main: the catch block's
// stops are there.

#include <iostream>
#include <stdexcept>

void fail() { throw std::runtime_error("no"); }

int main() {
  int tries = 0;
  try {
    tries = 1;
    fail();
    tries = 2;
  } catch (const std::exception &error) {
    tries = 3;
  }
  std::cout << tries << std::endl;
  return 0;
}
