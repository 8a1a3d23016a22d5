// Allocates two ints; deleting p's block also ends it for q.
int main() {
  int *p = new int(5);
  int *q = p;
  delete p;
  p = nullptr;
  int *lost = new int(7);
  lost = nullptr;
  return 0;
}
