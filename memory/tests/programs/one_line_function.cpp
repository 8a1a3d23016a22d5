// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A function on one line, called twice: the second time with a pointer to a
// block that was deleted.

void set_to(int *p, int v) { *p = v; }

int main() {
  int *h = new int(1);
  set_to(h, 2);
  delete h;
  set_to(h, 3);
  return 0;
}
