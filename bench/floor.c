/* SPDX-FileCopyrightText: 2026 The pointers authors
   SPDX-License-Identifier: CC0-1.0 */

/* floor: the least a dynamically linked program on this C library can do to
   print the three lines, three write(2) calls and nothing else. The
   benchmark sets every other program's start-up cost against it. */
#include <unistd.h>

int main(void) {
  write(1, "10\n", 3);
  write(1, "9.999\n", 6);
  write(1, "10\n", 3);
  return 0;
}
