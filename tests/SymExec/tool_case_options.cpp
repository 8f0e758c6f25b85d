// Test-only: what a corpus case carries (tests/SymExec/case_options.h), for
// the shell checks that run the corpus.
//
//   tool_case_options FILE.c           its options, on one line
//   tool_case_options --expect FILE.c  its expected verdict ("" without one)
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/SymExec/case_options.h"

int main(int argc, char **argv) {
  bool expect = argc == 3 && strcmp(argv[1], "--expect") == 0;
  if (argc != 2 && !expect) {
    fprintf(stderr, "usage: tool_case_options [--expect] FILE.c\n");
    return 2;
  }
  std::string path = argv[argc - 1];
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.size() < 2 || name.compare(name.size() - 2, 2, ".c") != 0) {
    fprintf(stderr, "tool_case_options: %s is not a .c file\n", path.c_str());
    return 2;
  }
  name.erase(name.size() - 2);
  case_options::CaseOptions options = case_options::Read(folder, name);
  printf("%s\n", expect ? options.expect.c_str() : case_options::Joined(options.args).c_str());
  return 0;
}
