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

// The folders below the executor, which include neither the executor nor the
// Lean printers; of them only strategy/ includes strategy/. The expression
// translation (SymExec/Trans/) and the operator codes (SymExec/Utility/) live
// beside the executor but belong with the semantic analysis.
const std::set<std::string> kBelowExecutor = {"semantics", "compiler", "assertions", "smt",
                                              "strategy"};

// The includes from below the executor that remain, each by file and header.
// The lowering of annotations runs the executor's expression evaluation; the
// environment and the assertion records hold the executor's local value map,
// inline-assembly units and state lists; the printers name things through the
// witnesses' print names; the strategy solver and unification build
// witnesses; the dispatcher loads strategies. A new include from
// below is a layering fault: reach the higher layer through a hook it
// installs instead. An entry whose include went away is stale.
const std::set<std::string> kUpwardIncludes = {
    // The lowering.
    "assertions/lower_expr.cpp -> SymExec/SymExec/CexprExec.h",
    "assertions/lower_expr.cpp -> SymExec/SymExec/CexprExecState.h",
    "assertions/lower_expr.cpp -> SymExec/SymExec/Witness.h",
    "assertions/lower_spec_named.cpp -> SymExec/SymExec/CexprExec.h",
    "assertions/lower_spec_named.cpp -> SymExec/SymExec/CexprExecState.h",
    "assertions/lower_spec_named.cpp -> SymExec/SymExec/VcCheck.h",
    "assertions/lower_spec_named.cpp -> SymExec/SymExec/Witness.h",
    // The environment and the records' local value map.
    "semantics/env.cpp -> SymExec/SymExec/InlineAsm.h",
    "semantics/stmt_check.cpp -> SymExec/SymExec/InlineAsm.h",
    "semantics/env_scopes.cpp -> SymExec/middle_end/SymState.h",
    "semantics/func_specs.cpp -> SymExec/SymExec/LocalList.h",
    "semantics/internal_stmt.cpp -> SymExec/SymExec/LocalList.h",
    "assertions/assertion.cpp -> SymExec/SymExec/LocalList.h",
    "assertions/basic_format.cpp -> SymExec/SymExec/LocalList.h",
    "assertions/func_spec.cpp -> SymExec/SymExec/LocalList.h",
    "assertions/inner_format.cpp -> SymExec/SymExec/LocalList.h",
    "assertions/lower_expr.cpp -> SymExec/SymExec/LocalList.h",
    "assertions/lower_spec.cpp -> SymExec/SymExec/LocalList.h",
    "assertions/lower_spec_named.cpp -> SymExec/SymExec/LocalList.h",
    "assertions/primary_format.cpp -> SymExec/SymExec/LocalList.h",
    "assertions/print_names.cpp -> SymExec/SymExec/LocalList.h",
    "assertions/unicode_print.cpp -> SymExec/SymExec/LocalList.h",
    "assertions/user_format.cpp -> SymExec/SymExec/LocalList.h",
    "strategy/unify_terms.cpp -> SymExec/SymExec/LocalList.h",
    // Witnesses: their print names, and the witnesses the strategies build.
    "assertions/basic_format.cpp -> SymExec/SymExec/WitnessDef/VCPrintAux.h",
    "assertions/basic_format.h -> SymExec/SymExec/WitnessDef/PrintName.h",
    "assertions/format_support.cpp -> SymExec/SymExec/WitnessDef/VCPrintAux.h",
    "assertions/format_support.h -> SymExec/SymExec/WitnessDef/PrintName.h",
    "assertions/format_walk.h -> SymExec/SymExec/WitnessDef/PrintName.h",
    "assertions/inner_format.h -> SymExec/SymExec/WitnessDef/PrintName.h",
    "assertions/lower_spec.cpp -> SymExec/SymExec/WitnessDef/VCPrintAux.h",
    "assertions/lower_spec_named.cpp -> SymExec/SymExec/WitnessDef/VCPrintAux.h",
    "assertions/primary_format.h -> SymExec/SymExec/WitnessDef/PrintName.h",
    "assertions/print_names.cpp -> SymExec/SymExec/WitnessDef/VCPrintAux.h",
    "assertions/print_names.h -> SymExec/SymExec/WitnessDef/PrintName.h",
    "assertions/user_format.cpp -> SymExec/SymExec/WitnessDef/VCPrintAux.h",
    "assertions/user_format.h -> SymExec/SymExec/WitnessDef/PrintName.h",
    "strategy/strategy_solver.cpp -> SymExec/SymExec/Witness.h",
    "strategy/unify.cpp -> SymExec/SymExec/Witness.h",
    // The strategies the dispatcher loads.
    "semantics/dispatch.cpp -> strategy/strategy_load.h",
    "semantics/func_specs.cpp -> strategy/array_builtin.h",
    "semantics/logic_decls.cpp -> strategy/array_builtin.h",
};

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
  if (kBelowExecutor.count(folder) != 0) {
    bool semantic =
        header.rfind("SymExec/Trans/", 0) == 0 || header.rfind("SymExec/Utility/", 0) == 0;
    if ((target == "SymExec" && !semantic) || target == "leanprint") {
      return "the layers below the executor include neither SymExec/ nor leanprint/";
    }
    if (target == "strategy" && folder != "strategy") {
      return "the layers below the strategies include no strategy/";
    }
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
      {"semantics", "SymExec/Paras.h", false},
      {"semantics", "SymExec/Trans/Cexpr.h", true},
      {"assertions", "SymExec/Utility/OperatorTranser.h", true},
      {"assertions", "SymExec/SymExec/LocalList.h", false},
      {"compiler", "leanprint/LeanNames.h", false},
      {"semantics", "strategy/strategy_load.h", false},
      {"strategy", "strategy/strategy_load.h", true},
      {"strategy", "SymExec/Paras.h", false},
      {"strategy", "SymExec/VerifyReport.h", false},
      {"semantics", "SymExec/VerifyReport.h", false},
      {"strategy", "smt/entail.h", true},
      {"SymExec", "strategy/strategy_load.h", true},
      {"leanprint", "SymExec/Paras.h", true},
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
  std::set<std::string> upward_seen;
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
        std::string file = fs::relative(entry.path(), root).string();
        std::string arrow = file + " -> " + m[1].str();
        if (!why.empty() && kUpwardIncludes.count(arrow) != 0) {
          upward_seen.insert(arrow);
          continue;
        }
        EXPECT_EQ(why, "") << file << ":" << number << " includes " << m[1].str();
      }
    }
  }
  EXPECT_GT(files, 0) << "no source files found under " << root.string();
  for (const std::string &arrow : kUpwardIncludes) {
    EXPECT_EQ(upward_seen.count(arrow), 1u) << "stale entry of kUpwardIncludes: " << arrow;
  }
}

}  // namespace
