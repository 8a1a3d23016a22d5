// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A call that sleeps for ten minutes, far longer than a step is given: the
// view stopped meanwhile cuts the step short.

#include <unistd.h>

int main() {
  unsigned left = 0;
  left = sleep(600);
  return left == 0;
}
