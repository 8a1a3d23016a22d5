// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A pointer to a local of a call that has returned, read after another
// call's local has taken the same memory: it still dangles.

void make(int **out) {
  int n = 42;
  *out = &n;
}

int other() {
  int m = 99;
  return m;
}

int main() {
  int *p = nullptr;
  make(&p);
  other();
  int seen = *p;
  return seen - seen;
}
