// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A C program, whose output to a file the C library writes only at exit.

#include <stdio.h>

int main(void) {
  int i = 10;
  int *p = &i;
  printf("%d\n", *p);
  return 0;
}
