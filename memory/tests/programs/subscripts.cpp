// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// Arrays read and written past their ends by their own subscripts, with no
// pointer between: a global's and a static's at an index worked out as the
// program runs, an array of structs', a global's at an index written in the
// code and handed to a call, then writes to an array of arrays', to one
// through its name plus an index, below the start of one and after a call;
// and in last, a read inside its array reached from one past its end,
// where another array lies. Each read lands on memory that holds a value.

struct Point {
  int x;
  int y;
};

int g[3] = {1, 2, 3};

int twice(int n) { return 2 * n; }

int last(int i) {
  int next[1] = {5};
  int a[3] = {1, 2, 3};
  return (a + 3)[i - 3] + next[0];
}

int main() {
  int a[4] = {1, 2, 3, 4};
  int i = 3;
  static int s[3] = {7, 8, 9};
  int m[2][3] = {{1, 2, 3}, {4, 5, 6}};
  Point ps[2] = {{1, 2}, {3, 4}};
  int r1 = g[i];
  int r2 = s[i];
  int r3 = ps[i - 1].y;
  int r4 = twice(g[3]);
  m[i - 1][0] = r1;
  *(a + i + 1) = r2;
  a[4] = last(i - 1);
  a[-1] = r3 + r4;
  return 0;
}
