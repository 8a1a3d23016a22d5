// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// Two blocks one after the other, each with an array. g++ gives the second
// array the first one's place; a read through a pointer kept from the first
// block reaches the second array's bytes, and still dangles.

int main() {
  char *kept = nullptr;
  {
    char first[32] = {1};
    kept = first;
  }
  {
    char second[32] = {2};
    int x = *kept;
    second[1] = static_cast<char>(x);
  }
  return 0;
}
