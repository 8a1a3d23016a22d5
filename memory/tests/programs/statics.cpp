// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A global, a static local and a string literal, in regions of their own.

#include <iostream>

int counter = 3;
const char *greeting = "hello";

int next_id() {
  static int last = 0;
  last++;
  return last;
}

int main() {
  int id = next_id();
  id = next_id();
  counter += id;
  const char *word = greeting;
  std::cout << word << counter << std::endl;
  return 0;
}
