// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A branch on a value that was never set: the flipped copy of the run takes
// the other path, and the view says so instead of guessing.

#include <iostream>

int main() {
  int x;
  int y = 1;
  if (x == 0)
    y = 2;
  else
    y = 3;
  std::cout << y << std::endl;
  return 0;
}
