// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A struct with padding between its members: each member set or not on its
// own, padding never a value; pointers to the whole struct and to a member.

struct Point {
  char tag;
  int x;
  double y;
};

int main() {
  Point pt;
  pt.x = 4;
  Point *pp = &pt;
  pp->y = 2.5;
  double *py = &pt.y;
  return 0;
}
