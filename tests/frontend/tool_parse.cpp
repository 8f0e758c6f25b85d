// Parses standard input as "t.c" and prints one line per item: its kind,
// its range and the number of tokens fetched when it arrived.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "tests/frontend/parser_support.h"

int main() {
  std::string src((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  parser_test::Recorder rec;
  int result = parser_test::Parse(src, &rec);
  for (const parser_test::Received &r : rec.items) {
    const PartialProgram *item = r.item;
    printf("%d %d:%d-%d:%d after %d\n", item->kind, item->start->line, item->start->column,
           item->end->line, item->end->column, r.tokens_fetched);
  }
  printf("result %d\n", result);
  return 0;
}
