// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// Memory used again: calls whose frames take the place of the last call's,
// and a block allocated where a freed one was. x is set in the first call
// of pick and in neither later one: the second finds the first one's 1
// there, the third what the library's calls before it left. The element
// q[5] was set in neither block.

int pick(bool set) {
  int x;
  if (set)
    x = 1;
  return x;
}

int main() {
  int a = pick(true);
  int b = pick(false);
  int *p = new int[8];
  p[0] = 1;
  delete[] p;
  int *q = new int[8];
  int v = q[5];
  delete[] q;
  int c = pick(false);
  return a - 1;
}
