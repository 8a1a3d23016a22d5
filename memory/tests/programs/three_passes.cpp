// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A loop of three passes over an array whose middle element was never set:
// the second pass's test decides on it.

int main() {
  int a[3];
  a[0] = 1;
  a[2] = 3;
  int count = 0;
  for (int k = 0; k < 3; k++) {
    if (a[k] > 1)
      count++;
  }
  return count - 1;
}
