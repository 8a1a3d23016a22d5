// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A signal the program handles itself: handed to it, and the run goes on.

#include <csignal>
#include <iostream>

volatile std::sig_atomic_t seen = 0;

void on_usr1(int) { seen = 1; }

int main() {
  std::signal(SIGUSR1, on_usr1);
  std::raise(SIGUSR1);
  int i = 10;
  std::cout << i << std::endl;
  return seen ? 0 : 1;
}
