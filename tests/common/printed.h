// What a printer writes to a stream, captured through a memory stream so that
// tests compare the exact bytes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

inline std::string PrintedText(const std::function<void(FILE *)> &print) {
  char *data = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&data, &size);
  print(out);
  fclose(out);
  std::string s(data, size);
  free(data);
  return s;
}
