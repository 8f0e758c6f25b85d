// Hostile input through tool_semcheck: each reproducer is generated here,
// run by the built tool from a scratch folder, and must end in its clear
// message (or succeed) without hanging or exhausting the memory. Speed on
// large generated programs is measured by `make bench`, not here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/frontend/gcc_reference.h"
#include "tests/semantics/semcheck_run.h"

namespace {

using semcheck_run::Outcome;
using semcheck_run::Semcheck;
using testrun::ScratchDir;

std::string Params(int n) {
  std::string text;
  for (int i = 0; i < n; i++) text += (i > 0 ? ", int p" : "int p") + std::to_string(i);
  return text;
}

// The local-variable table of a specification grows past its first 256
// slots: C sets no bound on the parameters.
TEST(HostileInputTest, SpecificationParameterTableGrows) {
  struct Case {
    const char *name;
    int params;
    int status;
    const char *err;
  };
  const Case kCases[] = {
      {"TheFirstSlots", 256, 0, ""},
      {"OneMore", 257, 0, ""},
      {"Many", 3000, 0, ""},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Put("f.c", "int f(" + Params(c.params) +
                       ") /*@ Require p0 > 0 Ensure __return > 0 */ { return p0; }\n");
    Outcome r = Semcheck(dir, "--specs f.c");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
}

// An include that names a FIFO (or a folder) ends the unit before any open:
// opening the FIFO would block the check for good.
TEST(HostileInputTest, IncludeOfSomethingOtherThanARegularFile) {
  struct Case {
    const char *name;
    const char *include;
    const char *folder;  // include folder argument, or ""
    const char *fault;   // made under the scratch folder
    bool fifo;
  };
  const Case kCases[] = {
      {"FifoBesideTheUnit", "y.h", "", "y.h", true},
      {"FifoInAnIncludeFolder", "z.h", " inc", "inc/z.h", true},
      {"Folder", "d.h", "", "d.h", false},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Put("f.c", std::string("#include \"") + c.include + "\"\nint g(void) { return 0; }\n");
    dir.Put("inc/keep.h", "");
    std::string fault = dir / c.fault;
    ASSERT_EQ(c.fifo ? mkfifo(fault.c_str(), 0600) : mkdir(fault.c_str(), 0700), 0);
    Outcome r = Semcheck(dir, std::string("f.c") + c.folder);
    EXPECT_EQ(r.status, 1);
    std::string shown = c.folder[0] != '\0' ? std::string("inc/") + c.include : c.include;
    EXPECT_EQ(r.err, "fatal error: " + shown + ": Not a regular file in f.c:1:5\n");
  }
}

// A header found and not readable ends the unit with the system's reason, as
// the compiler does ("h.h: Permission denied"), and the search never goes on
// to another folder's file of that name. A link that leads to itself fails
// for every user; a file or folder without permission fails for all but
// root, so as root the tool runs as nobody (`setpriv`).
TEST(HostileInputTest, IncludeFoundButNotReadable) {
  struct Case {
    const char *name;
    const char *include;
    const char *fault;  // made under the scratch folder: a link to itself, or mode 000
    bool link;
    const char *err;
  };
  const Case kCases[] = {
      {"LinkToItself", "h.h", "h.h", true,
       "fatal error: h.h: Too many levels of symbolic links in f.c:1:5\n"},
      {"LinkToItselfUnderAFolder", "sub/h.h", "sub/h.h", true,
       "fatal error: sub/h.h: Too many levels of symbolic links in f.c:1:1\n"},
      {"NoReadPermission", "h.h", "h.h", false,
       "fatal error: h.h: Permission denied in f.c:1:5\n"},
      {"FolderWithoutSearchPermission", "sub/h.h", "sub", false,
       "fatal error: sub/h.h: Permission denied in f.c:1:1\n"},
  };
  const bool root = geteuid() == 0;
  const std::string setpriv = gcc_reference::FindProgram("setpriv");
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Put("f.c", std::string("#include \"") + c.include + "\"\nint g(void) { return X; }\n");
    // The file of that name the search must not reach.
    dir.Put(std::string("inc/") + c.include, "#define X 2\n");
    dir.Put("sub/other.h", "");
    std::string fault = dir / c.fault;
    std::string runner;
    if (c.link) {
      ASSERT_EQ(symlink(std::filesystem::path(c.fault).filename().c_str(), fault.c_str()), 0);
    } else {
      if (c.fault == std::string("h.h")) dir.Put(c.fault, "#define X 1\n");
      if (root) {
        if (setpriv.empty()) GTEST_SKIP() << "running as root without setpriv to drop the rights";
        runner = setpriv + " --reuid=65534 --regid=65534 --clear-groups";
        for (const char *open : {"", "/inc", "/inc/sub", "/sub"}) {
          if (std::filesystem::exists(dir.path + open)) {
            ASSERT_EQ(chmod((dir.path + open).c_str(), 0755), 0);
          }
        }
        ASSERT_EQ(chmod((dir / "f.c").c_str(), 0644), 0);
        if (std::system((runner + " test -r '" + dir / "f.c" + "'").c_str()) != 0)
          GTEST_SKIP() << "nobody cannot read the scratch folder " << dir.path;
      }
      ASSERT_EQ(chmod(fault.c_str(), 0), 0);
    }
    Outcome r = Semcheck(dir, "f.c inc", runner);
    // gcc, run as the tool was, stops with the same words.
    const std::string gcc = gcc_reference::FindProgram("gcc");
    ASSERT_FALSE(gcc.empty());
    std::system(("cd '" + dir.path + "' && " + runner + " " + gcc + " " + gcc_reference::kStd +
                 " -fsyntax-only -Iinc f.c 2>'" + dir / "gcc.err" + "'")
                    .c_str());
    chmod(fault.c_str(), 0700);  // so that the scratch folder can be removed
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    std::string words = c.err;
    words = words.substr(0, words.find(" in f.c:"));
    EXPECT_NE(testrun::ReadFile(dir / "gcc.err").find(words), std::string::npos)
        << testrun::ReadFile(dir / "gcc.err");
  }
}

// An include folder is the same folder with or without its trailing separator.
TEST(HostileInputTest, IncludeFolderWithOrWithoutTrailingSeparator) {
  ScratchDir dir;
  dir.Put("src/f.c", "#include \"common/x.h\"\nint g(void) { return X; }\n");
  dir.Put("dir/common/x.h", "#define X 7\n");
  Outcome with = Semcheck(dir, "src/f.c dir/");
  Outcome without = Semcheck(dir, "src/f.c dir");
  Outcome doubled = Semcheck(dir, "src/f.c dir//");
  EXPECT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(with.err, "");
  EXPECT_NE(with.out.find("end\n"), std::string::npos);
  EXPECT_EQ(without.status, 0) << without.err;
  EXPECT_EQ(without.out, with.out);
  EXPECT_EQ(doubled.status, 0) << doubled.err;
  EXPECT_EQ(doubled.out, with.out);
}

// Ten levels of tenfold macros expanding to statements: the expansion bound
// stops it with its message long before the memory runs out.
TEST(HostileInputTest, TenfoldMacrosStopAtTheExpansionBound) {
  std::string text = "#define M0 x++;\n";
  for (int i = 1; i < 10; i++) {
    text += "#define M" + std::to_string(i);
    for (int k = 0; k < 10; k++) text += " M" + std::to_string(i - 1);
    text += "\n";
  }
  text += "int f(void) { int x = 0; M9 return x; }\n";
  ScratchDir dir;
  dir.Put("f.c", text);
  Outcome r = Semcheck(dir, "--specs f.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "fatal error: Macro expansion produces more than 1000000 tokens in this unit "
            "(expanding `M0`) in f.c:11:25\n");
}

}  // namespace
