// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// Twenty pointers to one int.

int main() {
  int i = 1;
  int *p1 = &i, *p2 = &i, *p3 = &i, *p4 = &i, *p5 = &i, *p6 = &i, *p7 = &i;
  int *p8 = &i, *p9 = &i, *p10 = &i, *p11 = &i, *p12 = &i, *p13 = &i, *p14 = &i;
  int *p15 = &i, *p16 = &i, *p17 = &i, *p18 = &i, *p19 = &i, *p20 = &i;
  *p20 = 2;
  return *p1 + *p2 + *p3 + *p4 + *p5 + *p6 + *p7 + *p8 + *p9 + *p10 + *p11 + *p12 + *p13 +
         *p14 + *p15 + *p16 + *p17 + *p18 + *p19 - 38;
}
