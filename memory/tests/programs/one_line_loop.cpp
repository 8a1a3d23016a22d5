// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A loop of 100,000 iterations on one line: each part of it is a stop of its
// own, as on lines of their own, and the stop limit cuts the run. Before it,
// a loop on one line whose statement calls a function: the stop once the
// call has returned is after that statement, and the step is a stop of its
// own.

int twice(int k) { return 2 * k; }

int main() {
  long sum = 0;
  for (int k = 0; k < 2; k++) sum += twice(k);
  for (int k = 0; k < 100000; k++) sum += k;
  return sum == 0;
}
