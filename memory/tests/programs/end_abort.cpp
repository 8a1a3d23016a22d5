// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// abort: the signal it raises ends the program, and the last stop says so.

#include <cstdlib>

int main() {
  int i = 3;
  std::abort();
  return i;
}
