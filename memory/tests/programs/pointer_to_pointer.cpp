// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// Writes through a pointer to a pointer: to i, then to a block that was
// deleted, which p still points at.

int main() {
  int i = 5;
  int *p = &i;
  int **pp = &p;
  **pp = 6;
  p = new int(1);
  delete p;
  **pp = 7;
  return 0;
}
