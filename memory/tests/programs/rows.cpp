// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// An array of arrays: an element of its second row, and a read through a
// pointer to that row one past the end of the whole.

int main() {
  int rows[2][3] = {{1, 2, 3}, {4, 5, 6}};
  int x = rows[1][1];
  int *row = rows[1];
  int y = row[3];
  return 0;
}
