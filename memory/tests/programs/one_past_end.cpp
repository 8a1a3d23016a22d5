// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// Reads one past the end of an array, at an index written in the code and at
// one worked out as it runs: a has no element there.

int main() {
  int a[3] = {1, 2, 3};
  int x = a[3];
  int i = 3;
  int y = a[i];
  return 0;
}
