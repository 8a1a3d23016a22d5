// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// pointers: a worked example of pointers.
//
// It keeps an int and a double in locals, points three pointers at them (two
// at the same int) and prints the values read back through the pointers, one
// per line: 10, 9.999 and 10. Each line ends with endl, which flushes it, so a
// reader at the other end of a pipe gets every line as soon as it is written.
//
// If standard output cannot take the lines, the program ends with status 1,
// not 0: at exit, close_stdout.cpp checks what the standard streams wrote.

#include <iostream>

int main() {
  using namespace std;

  int i = 10;
  double d = 9.999;

  int *ptr1 = &i;
  double *ptr2 = &d;
  int *ptr3 = &i; // a second pointer to the same int as ptr1

  cout << *ptr1 << endl;
  cout << *ptr2 << endl;
  cout << *ptr3 << endl;

  return 0;
}
