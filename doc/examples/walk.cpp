/*
 * Prints an array through a moving pointer; a + 3 is compared, never read.
 */
#include <iostream>

int main() {
  int a[3] = {10, 20, 30};
  for (int *p = a; p != a + 3; p++)
    std::cout << *p << std::endl;
  return 0;
}
