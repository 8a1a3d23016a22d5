// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// exit called in a function: the last stop says where the program exited.

#include <cstdlib>

void leave(int code) { std::exit(code); }

int main() {
  int i = 3;
  leave(i);
  return 0;
}
