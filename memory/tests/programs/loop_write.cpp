// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A loop that writes one element too many: the fourth pass writes past the
// end of the block.

int main() {
  int *h = new int[3];
  for (int k = 0; k <= 3; k++) {
    h[k] = k * 10;
  }
  delete[] h;
  return 0;
}
