// pointers: a worked example of pointers.
//
// It keeps an int and a double in locals, points three pointers at them (two
// at the same int) and prints the values read back through the pointers, one
// per line: 10, 9.999 and 10. Each line ends with endl, which flushes it, so a
// reader at the other end of a pipe gets every line as soon as it is written.
//
// If standard output could not take the lines (closed, a full disk, a file
// system that reports the failure only when the file is closed), the program
// says so on standard error and exits 1 rather than report success.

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

  // Once a write or flush fails, cout stays failed and every later insertion
  // does nothing, so errno still holds the error of the write that failed.
  // Some file systems (NFS among them) take every write and report that the
  // data could not be stored only when the file is closed, so standard output
  // is then closed and that checked too. It is the descriptor that is closed,
  // not the stdio stream: the flush of cout and stdout at exit must still
  // find them, and finds nothing left to write.
  if (!cout || close(STDOUT_FILENO) != 0) {
    perror("pointers: write error");
    return 1;
  }
  return 0;
}
