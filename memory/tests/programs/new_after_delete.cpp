// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// delete, then new at the same address: old dangles though it holds the new
// block's address, the new block is leaked once fresh is set to null, and a
// write through old is a write through a dangling pointer.

int main() {
  int *old = new int(1);
  delete old;
  int *fresh = new int(2);
  fresh = nullptr;
  *old = 3;
  return 0;
}
