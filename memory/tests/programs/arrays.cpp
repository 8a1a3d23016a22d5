// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// An array's elements, and pointers into it: at an element, one past the end
// (a + 4, which is also where the next local may start), and at a byte within
// an element.

int main() {
  int a[4] = {10, 20, 30, 40};
  int *third = &a[2];
  int *end = a + 4;
  int *first = a;
  char *inside = (char *)&a[1] + 2;
  *third = 31;
  return 0;
}
