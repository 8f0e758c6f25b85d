// Golden tests of the scanner: every scanner_cases/NAME.c is run through
// tool_tokens (with the options in NAME.args, when present) and the token
// listing, any error output and the exit status must equal NAME.golden.
// Each case runs twice, reading in blocks and reading one line at a time,
// since tokens must not depend on how the buffer is filled.
//
// ORVO_UPDATE_GOLDEN=1 rewrites the .golden files from the block-mode run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kCaseDir = fs::path(ORVO_TEST_DATA) / "frontend" / "scanner_cases";

std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Runs the tool in the case folder so that messages name the file relatively.
std::string RunTool(const std::string &args, const std::string &file) {
  std::string command = "cd '" + kCaseDir.string() + "' && '" + ORVO_TOOL_DIR +
                        "/tool_tokens' " + args + " '" + file + "' 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  std::string out;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  int status = pclose(pipe);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return out + "exit " + std::to_string(code) + "\n";
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(kCaseDir)) {
    if (entry.path().extension() == ".c") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ScannerGoldenTest : public testing::TestWithParam<std::string> {};

TEST_P(ScannerGoldenTest, MatchesGoldenListing) {
  const std::string &name = GetParam();
  fs::path args_path = kCaseDir / (name + ".args");
  std::string args = fs::exists(args_path) ? Trim(ReadFile(args_path)) : "";
  fs::path golden_path = kCaseDir / (name + ".golden");
  std::string got = RunTool(args, name + ".c");
  if (getenv("ORVO_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden_path, std::ios::binary) << got;
    return;
  }
  ASSERT_TRUE(fs::exists(golden_path)) << "missing " << golden_path;
  std::string want = ReadFile(golden_path);
  EXPECT_EQ(got, want);
  EXPECT_EQ(RunTool("--interactive " + args, name + ".c"), want) << "line-at-a-time reading";
}

INSTANTIATE_TEST_SUITE_P(Cases, ScannerGoldenTest, testing::ValuesIn(CaseNames()),
                         [](const testing::TestParamInfo<std::string> &info) {
                           return info.param;
                         });

}  // namespace
