#include <cstdio>

int main() {
  printf("varnel: the checker is not built yet\n");
  return 0;
}
