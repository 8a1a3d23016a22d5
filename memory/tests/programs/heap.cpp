// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// Blocks from new, new[] and malloc: typed by the pointers to them; one freed
// while a pointer still holds its address, one leaked, one freed by free.

#include <cstdlib>

int main() {
  int *one = new int(7);
  int *many = new int[3];
  many[0] = 1;
  char *raw = static_cast<char *>(std::malloc(5));
  delete one;
  many = nullptr;
  std::free(raw);
  return 0;
}
