// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A struct copied whole: its padding, never set, is copied with it, which
// breaks no rule.

struct Pair {
  char c;
  int n;
};

int main() {
  Pair a;
  a.c = 'x';
  a.n = 1;
  Pair b = a;
  return b.n - 1;
}
