// What a corpus case NAME.c carries for the runs made of it: the options of
// NAME.args beside it, then those of a "// args: " line among its first three
// lines; and its expected verdict, from a first line "// expect: WORD" (""
// without one). Every runner of a case reads them here (the C++ tests
// directly, the shell checks through tool_case_options), so that no runner
// leaves out options another one passes.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace case_options {

struct CaseOptions {
  std::vector<std::string> args;  // words separated by white space
  std::string expect;
};

inline void AppendWords(const std::string &text, std::vector<std::string> *words) {
  std::stringstream in(text);
  for (std::string word; in >> word;) words->push_back(word);
}

inline CaseOptions Read(const std::string &folder, const std::string &name) {
  CaseOptions options;
  std::stringstream args_file, text;
  args_file << std::ifstream(folder + "/" + name + ".args").rdbuf();
  AppendWords(args_file.str(), &options.args);
  text << std::ifstream(folder + "/" + name + ".c").rdbuf();
  const std::string args = "// args: ", expect = "// expect: ";
  std::string line;
  for (int number = 0; number < 3 && std::getline(text, line); number++) {
    if (line.compare(0, args.size(), args) == 0) AppendWords(line.substr(args.size()), &options.args);
    if (number == 0 && line.compare(0, expect.size(), expect) == 0) {
      options.expect = line.substr(expect.size());
    }
  }
  return options;
}

// A case expected to fail stops before writing anything; every other run
// writes its proof files.
inline bool ExpectsFiles(const CaseOptions &options) { return options.expect != "failed"; }

inline std::string Joined(const std::vector<std::string> &words) {
  std::string text;
  for (const std::string &w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

}  // namespace case_options
