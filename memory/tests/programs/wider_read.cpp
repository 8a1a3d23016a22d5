// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A double * made from an int's address: the read takes 8 bytes where the
// int has 4.

int main() {
  int i = 1;
  double *d = (double *)&i;
  double x = *d;
  return 0;
}
