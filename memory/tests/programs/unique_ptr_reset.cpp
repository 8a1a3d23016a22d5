// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// A raw copy of a unique_ptr's pointer, used after reset deleted the block.

#include <memory>

int main() {
  std::unique_ptr<int> u = std::make_unique<int>(1);
  int *raw = u.get();
  u.reset();
  *raw = 2;
  return 0;
}
