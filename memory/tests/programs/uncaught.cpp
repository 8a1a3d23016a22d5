// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// An exception nothing catches: the program is ended by SIGABRT, and the last
// stop says so.

#include <stdexcept>

int main() {
  int i = 1;
  throw std::runtime_error("no");
  return i;
}
