// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// Strings short enough to live in the object, whose buffer holds bytes past
// the text that were never set: copying and growing them reads none of them.

#include <string>

int main() {
  std::string s = "hi";
  std::string t = s;
  s += '!';
  return s.size() - t.size() - 1;
}
