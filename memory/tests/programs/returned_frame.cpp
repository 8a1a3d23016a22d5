// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A read through the address of a local of a call that has returned. g++
// makes the function return a null pointer instead, clang++ the address.

int *address_of_local() {
  int local = 5;
  return &local;
}

int main() {
  int *p = address_of_local();
  int x = *p;
  return 0;
}
