// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A loop over a 1 MiB local array, cut at the stop limit.

int main() {
  char big[1 << 20];
  for (int k = 0; k < 1000; k++)
    big[k] = (char)k;
  return big[3];
}
