// Layers point down: every source file's project includes checked against the
// folders its own folder may use. The rules are listed here, in one place.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The source folders of the library and of varnel.
const std::vector<std::string> kSourceFolders = {"common",    "platform", "checker",    "frontend",
                                                 "semantics", "compiler", "assertions", "smt",
                                                 "strategy",  "SymExec",  "leanprint"};

// The headers of semantic analysis that the front end may use: the
// environment lookup, C types and constant contexts.
const std::set<std::string> kFrontendSemanticsHeaders = {"semantics/env.h", "semantics/ctype.h",
                                                         "semantics/const_context.h"};

// The first path component of an include ("" when it has none).
std::string FolderOf(const std::string &path) {
  size_t slash = path.find('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// Why a file of the folder may not include the header; "" when it may.
std::string Violation(const std::string &folder, const std::string &header) {
  std::string target = FolderOf(header);
  if (target.empty() || target == folder) return "";
  if (target == "checker") return "nothing includes checker/";
  if (folder == "common" || folder == "platform") {
    if (target == "common" || target == "platform") return "";
    return "common/ and platform/ use only each other";
  }
  if (folder == "frontend") {
    if (target == "assertions" || target == "smt" || target == "strategy" || target == "SymExec") {
      return "frontend/ uses nothing of assertions/, smt/, strategy/ or SymExec/";
    }
    if (target == "semantics" && kFrontendSemanticsHeaders.count(header) == 0) {
      return "frontend/ uses only the listed headers of semantics/";
    }
    return "";
  }
  if (folder == "smt" && (target == "strategy" || target == "SymExec")) {
    return "smt/ uses nothing of strategy/ or SymExec/";
  }
  return "";
}

TEST(LayeringTest, RulesTellAllowedFromForbidden) {
  struct Row {
    const char *folder;
    const char *header;
    bool allowed;
  };
  const Row rows[] = {
      {"common", "common/list.h", true},
      {"common", "platform/process.h", true},
      {"platform", "common/diag.h", true},
      {"common", "assertions/mapping.h", false},
      {"common", "semantics/env.h", false},
      {"platform", "frontend/parse_tree.h", false},
      {"frontend", "semantics/env.h", true},
      {"frontend", "semantics/ctype.h", true},
      {"frontend", "semantics/const_context.h", true},
      {"frontend", "semantics/typecheck.h", false},
      {"frontend", "compiler/logic_type.h", true},
      {"frontend", "compiler/real_lit.h", true},
      {"frontend", "assertions/real_lit.h", false},
      {"frontend", "SymExec/Paras.h", false},
      {"frontend", "SymExec/middle_end/SymState.h", false},
      {"frontend", "smt/entail.h", false},
      {"frontend", "strategy/strategy_load.h", false},
      {"frontend", "checker/checker.h", false},
      {"smt", "assertions/prop.h", true},
      {"smt", "common/settings.h", true},
      {"smt", "SymExec/Paras.h", false},
      {"smt", "strategy/strategy_load.h", false},
      {"semantics", "SymExec/Paras.h", true},
      {"SymExec", "frontend/stmt_tree.h", true},
      {"SymExec", "checker/checker.h", false},
      {"checker", "checker/worker.h", true},
      {"frontend", "scanner_lex.h", true},  // generated, beside the build
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.folder) + " includes " + row.header);
    EXPECT_EQ(Violation(row.folder, row.header).empty(), row.allowed);
  }
}

TEST(LayeringTest, NoSourceFileIncludesAForbiddenFolder) {
  fs::path root = fs::path(ORVO_TEST_DATA).parent_path();
  const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  int32_t files = 0;
  for (const std::string &folder : kSourceFolders) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto &entry : fs::recursive_directory_iterator(root / folder)) {
      std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() ||
          (ext != ".cpp" && ext != ".h" && ext != ".y" && ext != ".l")) {
        continue;
      }
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      int32_t number = 0;
      while (std::getline(in, line)) {
        ++number;
        std::smatch m;
        if (!std::regex_search(line, m, include_line)) continue;
        std::string why = Violation(folder, m[1].str());
        EXPECT_EQ(why, "") << fs::relative(entry.path(), root).string() << ":" << number
                           << " includes " << m[1].str();
      }
    }
  }
  EXPECT_GT(files, 0) << "no source files found under " << root.string();
}

}  // namespace
