// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A variable of a loop's block, declared anew each pass, read through a
// pointer kept from the pass before: before this pass's v is declared, and
// after, when a new v has the same address. Both reads reach a v whose block
// ended.

int main() {
  int sum = 0;
  int *previous = nullptr;
  for (int k = 0; k < 2; k++) {
    if (previous != nullptr)
      sum += *previous;
    int v = k + 1;
    if (previous != nullptr)
      sum += *previous;
    previous = &v;
  }
  return sum - 2;
}
