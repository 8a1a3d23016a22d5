// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A reference, a second name with no box of its own, and a pointer to a
// function.

int twice(int n) { return 2 * n; }

int main() {
  int i = 10;
  int &alias = i;
  alias = 11;
  int (*f)(int) = twice;
  int j = f(i);
  return j;
}
