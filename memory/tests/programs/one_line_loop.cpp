// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A loop of 100,000 iterations on one line: the step is cut, as for a loop
// that never ends.

int main() {
  long sum = 0;
  for (int k = 0; k < 100000; k++) sum += k;
  return sum == 0;
}
