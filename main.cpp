// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// pointers: a worked example of pointers.
//
// It keeps an int and a double in locals, points three pointers at them (two
// at the same int) and prints the values read back through the pointers, one
// per line: 10, 9.999 and 10. Each line ends with endl, which flushes it, so a
// reader at the other end of a pipe gets every line as soon as it is written.
//
// If standard output could not take the lines (closed, a full disk, a
// terminal that has gone away, a file system that reports the failure only
// when the file is closed), the program says so on standard error and exits 1
// rather than report success.

#include <cstdio>
#include <iostream>

#include <unistd.h>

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

  // Whatever is still buffered is flushed first, through cout and the C
  // stream beneath it, so that the check below holds however the lines end.
  // Then both streams are asked whether a write failed: libstdc++ marks cout
  // failed, but libc++ hands each newline to fwrite, which reports it written
  // even when the flush it set off failed, and there only stdout knows. (The
  // unlocked form reads the flag directly: one thread needs no lock.) The
  // calls after a failed write either do nothing or succeed, so errno still
  // holds that write's error. Some file systems (NFS among them) take every
  // write and report that the data could not be stored only when the file is
  // closed, so standard output is then closed and that checked too. It is the
  // descriptor that is closed, not the stdio stream: the flush of cout and
  // stdout at exit must still find them, and finds nothing left to write.
  if (!cout.flush() || fflush(stdout) != 0 || ferror_unlocked(stdout) ||
      close(STDOUT_FILENO) != 0) {
    perror("pointers: write error");
    return 1;
  }
  return 0;
}
