// The small projects of the corpus's include cases (include_projects/), each
// compiled and run by gcc and verified by tool_verify with the same -I
// folders: the contract that claims what gcc's build returns is proved, the
// one that claims anything else is not.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/SymExec/case_options.h"
#include "tests/checker/run_helper.h"
#include "tests/frontend/gcc_reference.h"

namespace {

const std::string kCases = std::string(ORVO_TEST_DATA) + "/SymExec/verify_cases";

std::string Joined(const std::vector<std::string> &args) {
  std::string s;
  for (const std::string &a : args) s += " '" + a + "'";
  return s;
}

// What f() of the case returns when gcc builds it with the case's options;
// -1 when gcc cannot build it.
int GccValue(const std::string &name, const std::vector<std::string> &case_args,
             const testrun::ScratchDir &d) {
  // The target options are the verifier's; gcc's own target is the 64-bit one.
  std::vector<std::string> args;
  for (size_t i = 0; i < case_args.size(); i++) {
    if (case_args[i] == "--arch" || case_args[i] == "--endian") {
      i++;
      continue;
    }
    args.push_back(case_args[i]);
  }
  d.Put("main.c",
        "#include <stdio.h>\nint f();\nint main(void) { printf(\"%d\\n\", f()); return 0; }\n");
  std::string cmd = "cd '" + kCases + "' && gcc" + Joined(args) + " -o '" + (d / "prog") + "' '" +
                    name + ".c' '" + (d / "main.c") + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return -1;
  cmd = "'" + (d / "prog") + "' > '" + (d / "value") + "'";
  if (std::system(cmd.c_str()) != 0) return -1;
  return std::stoi(testrun::ReadFile(d / "value"));
}

// The value the case's Ensure claims for f.
int Claimed(const std::string &name) {
  std::smatch m;
  std::string text = testrun::ReadFile(kCases + "/" + name + ".c");
  if (!std::regex_search(text, m, std::regex("Ensure __return == ([0-9]+)"))) return -2;
  return std::stoi(m[1]);
}

TEST(IncludeProjects, ProvedExactlyWhenGccAgrees) {
  const char *const kNames[] = {
      "include_once_in_comment",    "include_once_in_active_if",  "include_guard_in_comments",
      "include_guarded",            "include_angle_searches_folders",
      "include_quote_after_line",   "include_quote_after_marker", "include_own_stdbool",
      "include_builtin_stdbool",    "include_stdbool_path_not_builtin",
      "include_extra_tokens",       "include_computed",           "line_macro_operand",
      "file_line_escape",           "file_in_header",             "pragma_operator",
      "digraphs"};
  for (const char *base : kNames) {
    for (const std::string &name : {std::string(base), std::string(base) + "_wrong"}) {
      if (testrun::ReadFile(kCases + "/" + name + ".c").empty()) continue;  // no false twin
      std::vector<std::string> args = case_options::Read(kCases, name).args;
      testrun::ScratchDir d;
      int gcc = GccValue(name, args, d);
      std::string cmd = "cd '" + kCases + "' && '" + std::string(ORVO_TOOL_DIR) +
                        "/tool_verify'" + Joined(args) + " '" + name + ".c' > '" + (d / "out") +
                        "' 2>/dev/null";
      std::system(cmd.c_str());
      bool proved = testrun::ReadFile(d / "out").find("RESULT: proved\n") != std::string::npos;
      if (gcc < 0) {
        EXPECT_FALSE(proved) << name << ": gcc cannot build it";
        continue;
      }
      EXPECT_EQ(proved, Claimed(name) == gcc) << name << " (gcc's build returns " << gcc << ")";
    }
  }
}

// Projects on a real folder, with symbolic links, hard links and copies: the
// unit's f() compiled by gcc (from the project folder, with the case's -I
// folders) and verified by tool_verify under the same names. The contract
// claiming gcc's value is proved and the one claiming one more is not.
struct FolderProject {
  const char *what;
  std::vector<std::pair<std::string, std::string>> files;  // path, text
  std::vector<std::pair<std::string, std::string>> symlinks;  // link, target
  std::vector<std::pair<std::string, std::string>> hard_links;  // link, existing file
  std::vector<std::pair<std::string, std::string>> same_time_copies;  // copy, file
  std::string unit;  // as named on the command line, from the project folder
  std::vector<std::string> args;
  std::string prelude;  // the unit's text before f
  std::string body;     // f's body
  std::vector<std::string> dated{};  // files given an old modification time
};

std::string WithClaim(const std::string &body, int claim) {
  return "int f()\n  /*@ Require emp\n      Ensure __return == " + std::to_string(claim) +
         " */\n{\n" + body + "}\n";
}

TEST(IncludeProjects, FolderProjectsProvedExactlyWhenGccAgrees) {
  const std::string kRun =
      "#include <stdio.h>\nint f();\nint main(void) { printf(\"%d\\n\", f()); return 0; }\n";
  const std::string kSize = "int s_NAME[sizeof(__FILE__)];\n";
  auto size_of = [&](const char *name) {
    return std::regex_replace(kSize, std::regex("NAME"), name);
  };
  const FolderProject kProjects[] = {
      {"__FILE__ of headers: the includer's folder as written, or the -I folder, and the name",
       {{"d/fileh.h", size_of("beside") + "#include \"sub/a.h\"\n"},
        {"d/sub/a.h", size_of("a") + "#include \"b.h\"\n"},
        {"d/sub/b.h", size_of("b")},
        {"inc/ih.h", size_of("i") + "#include \"j.h\"\n"},
        {"inc/j.h", size_of("j")},
        {"d/far/v.h", size_of("v")},
        {"d/far/deep/x.h", ""}},
       {{"d/lnk", "far/deep"}},
       {},
       {},
       "d/file.c",
       {"-Iinc//"},
       "#include \"fileh.h\"\n#include <ih.h>\n#include \"lnk/../v.h\"\n",
       "  return sizeof(s_beside) / 4 - sizeof(s_a) / 4 + sizeof(s_b) / 4 * 3\n"
       "         - sizeof(s_i) / 4 * 5 + sizeof(s_j) / 4 * 7 + sizeof(s_v) / 4 * 11\n"
       "         + sizeof(__FILE__) * 13;\n"},
      {"__FILE__ of a main file named with ./ and of its header",
       {{"d/fileh.h", size_of("beside")}},
       {},
       {},
       {},
       "./d/file.c",
       {},
       "#include \"fileh.h\"\n",
       "  return sizeof(s_beside) * 100 + sizeof(__FILE__);\n"},
      {"__FILE__ after #line with escapes, and of a file whose name holds a backslash",
       {{"a\\b.h", size_of("backslash") + "#line 7 \"q\\\"\\\\x\"\n" + size_of("line")}},
       {},
       {},
       {},
       "file.c",
       {},
       "#include \"a\\b.h\"\n",
       "  return sizeof(s_backslash) * 100 + sizeof(s_line) / 4;\n"},
      {"#include \"lnk/../v.h\" opens the parent of lnk's target",
       {{"far/deep/x.h", ""}, {"far/v.h", "#define VV 3\n"}, {"v.h", "#define VV 30\n"}},
       {{"lnk", "far/deep"}},
       {},
       {},
       "file.c",
       {},
       "#include \"lnk/../v.h\"\n",
       "  return VV;\n"},
      {"#pragma once: a symbolic link, a hard link and a copy of the same time are the same file; "
       "a copy of another time is not",
       {{"once.h", "#pragma once\nC = C + 1;\n"}, {"other_time.h", "#pragma once\nC = C + 1;\n"}},
       {{"once_sym.h", "once.h"}, {"sub", "."}},
       {{"once_hard.h", "once.h"}},
       {{"once_copy.h", "once.h"}},
       "file.c",
       {},
       "",
       "  int C = 0;\n#include \"once.h\"\n#include \"once_sym.h\"\n#include \"once_hard.h\"\n"
       "#include \"once_copy.h\"\n#include \"sub/once.h\"\n#include \"other_time.h\"\n"
       "  return C;\n",
       {"other_time.h"}},
  };
  for (const FolderProject &p : kProjects) {
    testrun::ScratchDir d;
    for (const auto &[path, text] : p.files) d.Put(path, text);
    for (const auto &[link, target] : p.symlinks)
      ASSERT_EQ(symlink(target.c_str(), (d / link).c_str()), 0) << link;
    for (const auto &[link, file] : p.hard_links)
      ASSERT_EQ(::link((d / file).c_str(), (d / link).c_str()), 0) << link;
    for (const auto &[copy, file] : p.same_time_copies) {
      std::string cmd = "cp -p '" + (d / file) + "' '" + (d / copy) + "'";
      ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    for (const std::string &file : p.dated) {
      std::string cmd = "touch -d 2001-01-01 '" + (d / file) + "'";
      ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    d.Put("run/main.c", kRun);
    d.Put(p.unit, p.prelude + WithClaim(p.body, 0));
    std::vector<std::string> gcc_args = p.args;
    for (const char *a : {"-o", "run/prog"}) gcc_args.push_back(a);
    gcc_args.push_back(p.unit);
    gcc_args.push_back("run/main.c");
    testrun::Result built = gcc_reference::Gcc(gcc_args, d.path);
    ASSERT_EQ(built.status, 0) << p.what << "\n" << built.err;
    testrun::Result ran = testrun::RunProgram({d / "run/prog"}, d.path, d.path);
    ASSERT_EQ(ran.status, 0) << p.what;
    int gcc = std::stoi(ran.out);
    for (int claim : {gcc, gcc + 1}) {
      d.Put(p.unit, p.prelude + WithClaim(p.body, claim));
      std::string cmd = "cd '" + d.path + "' && '" + std::string(ORVO_TOOL_DIR) +
            "/tool_verify' --arch 64 --endian little" + Joined(p.args) + " '" + p.unit + "' > '" +
            (d / "run/out") + "' 2>&1";
      std::system(cmd.c_str());
      std::string out = testrun::ReadFile(d / "run/out");
      bool proved = out.find("RESULT: proved\n") != std::string::npos;
      EXPECT_EQ(proved, claim == gcc) << p.what << ": claim " << claim << ", gcc " << gcc << "\n"
                                      << out;
    }
  }
}

}  // namespace
