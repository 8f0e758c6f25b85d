// Templates against the C compiler: every NAME.c of asm_templates/ holds one
// asm statement with its Operands annotation and says on its first line
// whether the C compiler CMake found accepts it ("// gcc: accepts" or
// "// gcc: rejects", compiled and assembled at -O0). tool_asm program must
// give NAME.golden (as in the asm corpus). For every case both accept, the
// mnemonics gcc -S writes between #APP and #NO_APP, without labels and
// comments, must be the model's instructions in order.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/asm_templates";

using testrun::ReadFile;

struct Scratch {
  Scratch() {
    char dir[] = "/tmp/orvo-asm-templates-XXXXXX";
    path = mkdtemp(dir) != nullptr ? dir : "";
  }
  ~Scratch() {
    if (!path.empty()) std::system(("rm -rf " + path).c_str());
  }
  std::string path;
};

int Status(const std::string &cmd) {
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string RunTool(const std::string &name, const Scratch &tmp) {
  std::string out = tmp.path + "/out.txt", err = tmp.path + "/err.txt";
  int status = Status("cd " + kCases + " && " + ORVO_TOOL_DIR + "/tool_asm program " + name +
                      ".c >" + out + " 2>" + err);
  std::string text = ReadFile(out) + "--- status " + std::to_string(status) + "\n" +
                     std::regex_replace(ReadFile(err), std::regex("\x1b\\[[0-9;]*m"), "");
  return std::regex_replace(text, std::regex("^(unit|program) [0-9]+", std::regex::multiline),
                            "$1 ID");
}

std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The mnemonics between #APP and #NO_APP.
std::vector<std::string> CompilerMnemonics(const std::string &assembly) {
  std::vector<std::string> out;
  std::istringstream lines(assembly);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    std::string t = Trim(line);
    if (t == "#APP") inside = true;
    if (t == "#NO_APP") inside = false;
    if (!inside) continue;
    std::istringstream statements(t.substr(0, t.find('#')));
    for (std::string s; std::getline(statements, s, ';');) {
      s = Trim(s);
      for (;;) {
        std::smatch label;
        if (!std::regex_search(s, label, std::regex("^[A-Za-z0-9_.]+:"))) break;
        s = Trim(label.suffix());
      }
      if (!s.empty()) out.push_back(s.substr(0, s.find_first_of(" \t")));
    }
  }
  return out;
}

// The instructions of the model's dump, without labels and annotations.
std::vector<std::string> ModelMnemonics(const std::string &dump) {
  std::vector<std::string> out;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("^i[0-9]+ ([a-z]+) "))) continue;
    if (m[1] != "label" && m[1] != "annotation") out.push_back(m[1]);
  }
  return out;
}

TEST(AsmTemplatesTest, CompilerAndModelAgree) {
  std::vector<std::string> names = testrun::CaseNames(kCases, ".c");
  ASSERT_FALSE(names.empty());
  int compared = 0;
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    Scratch tmp;
    ASSERT_FALSE(tmp.path.empty());
    std::string source = ReadFile(kCases + "/" + name + ".c");
    std::string first = source.substr(0, source.find('\n'));
    ASSERT_TRUE(first == "// gcc: accepts" || first == "// gcc: rejects") << first;
    bool accepts = first == "// gcc: accepts";
    std::string cc = std::string(ORVO_C_COMPILER) + " -O0 ";
    int built = Status("cd " + kCases + " && " + cc + "-c -o " + tmp.path + "/x.o " + name +
                       ".c >/dev/null 2>&1");
    EXPECT_EQ(built == 0, accepts) << "compiler status " << built;
    std::string dump = RunTool(name, tmp);
    EXPECT_EQ(dump, ReadFile(kCases + "/" + name + ".golden"));
    if (!accepts || dump.find("--- status 0\n") == std::string::npos) continue;
    ASSERT_EQ(Status("cd " + kCases + " && " + cc + "-S -o " + tmp.path + "/x.s " + name + ".c"), 0);
    EXPECT_EQ(CompilerMnemonics(ReadFile(tmp.path + "/x.s")), ModelMnemonics(dump));
    compared++;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
