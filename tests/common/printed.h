// What a printer writes to a stream, captured through a memory stream so that
// tests compare the exact bytes; and what a standard-output printer writes.
#pragma once

#include <gtest/gtest.h>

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

inline std::string PrintedStdout(const std::function<void()> &print) {
  testing::internal::CaptureStdout();
  print();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// How often part occurs in text, overlapping occurrences included.
inline size_t CountOccurrences(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}
