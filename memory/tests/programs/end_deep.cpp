// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// Recursion that never ends, each frame with 256 bytes of its own: only the
// innermost frames and main's are drawn.

int down(int n) {
  char pad[256];
  pad[0] = (char)n;
  return down(n + 1) + pad[0];
}

int main() { return down(0); }
