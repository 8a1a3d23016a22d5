// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A 1 MiB array on the stack and another among the statics: drawn in part.

int main() {
  static int zeros[262144];
  int big[262144];
  big[0] = 1;
  big[262143] = 2;
  return big[0] + zeros[5] - 1;
}
