// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A loop on one line that never ends: the step is cut after a few seconds.

int main() {
  volatile int n = 0;
  while (true) n++;
  return 0;
}
