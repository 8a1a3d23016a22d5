// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A function that returns the address of its own local: the pointer outlives
// the frame.

int *address_of_local() {
  int local = 5;
  return &local;
}

int main() {
  int *p = address_of_local();
  int i = 1;
  return i - 1 + (p != nullptr) - 1;
}
