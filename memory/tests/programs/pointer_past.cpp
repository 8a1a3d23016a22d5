// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// Pointers made past one past the end of an array, and before its start:
// making either is undefined behaviour, though neither is read through.

int main() {
  int a[3] = {1, 2, 3};
  int *end = a + 3;
  int *past = end + 1;
  int *before = a - 1;
  return (past == end) + (before == a);
}
