// SPDX-FileCopyrightText: 2026 The pointers authors
// SPDX-License-Identifier: CC0-1.0

// Two nodes on the heap: a value read through head->next, then again after
// the second node was deleted.

struct Node {
  int value;
  Node *next;
};

int main() {
  Node *head = new Node{1, new Node{2, nullptr}};
  int second = head->next->value;
  delete head->next;
  int again = head->next->value;
  delete head;
  return 0;
}
