// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A block leaked when its only pointer is given another block's address.

int main() {
  int *p = new int(1);
  p = new int(2);
  delete p;
  return 0;
}
