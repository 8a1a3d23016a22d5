// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// Library objects and the blocks they own: a short string kept inside the
// object, a long one on the heap, a vector and its spare room, a unique_ptr,
// and a reference to what it owns.

#include <memory>
#include <string>
#include <vector>

int main() {
  std::string small = "hi";
  std::string big = "a string too long to fit inside the object";
  std::vector<int> v{1, 2};
  v.push_back(3);
  std::unique_ptr<int> u = std::make_unique<int>(9);
  int &r = *u;
  r = 10;
  return 0;
}
