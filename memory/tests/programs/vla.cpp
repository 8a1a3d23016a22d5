// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A variable-length array, which has no place in memory before its
// declaration runs.

int main(int argc, char **) {
  int n = argc + 2;
  int vla[n];
  vla[0] = 5;
  return vla[0] - 5;
}
