// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A write through a pointer to a deleted block, once new has given the same
// address to another block: the pointer still dangles, and the write lands
// in q's block.

int main() {
  int *p = new int(5);
  delete p;
  int *q = new int(6);
  *p = 7;
  int seen = *q;
  delete q;
  return 0;
}
