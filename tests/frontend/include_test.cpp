// Include handling: path joining, the header search order, what a reading of
// a header tells the registry (include-once and guard), the per-include callback, the not-found
// error with its hints and the special headers of the verification path.
#include "frontend/include.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/partial_program.h"
#include "tests/checker/run_helper.h"
#include "tests/frontend/driver_support.h"

namespace {

using testrun::Result;
using testrun::ScratchDir;

std::string Str(char *s) {
  std::string out = s != nullptr ? s : "<null>";
  free(s);
  return out;
}

struct JoinCase {
  const char *base;
  const char *name;
  const char *want;
};

const JoinCase kJoinCases[] = {
    {"dir/a.c", "sub/x.h", "dir/sub/x.h"},
    {"a.c", "sub/x.h", "sub/x.h"},
    {nullptr, "x.h", "x.h"},
    {"dir//a.c", "x.h", "dir/x.h"},
    {"dir\\a.c", "x.h", "dir\\x.h"},
    {"/abs/dir/a.c", "x.h", "/abs/dir/x.h"},
    {"dir/a.c", "/x.h", "/x.h"},
    {"dir/a.c", "C:\\x.h", "C:\\x.h"},
    {"dir/a.c", "1:/x.h", "dir/1:/x.h"},
    {"dir/", "x.h", "dir/x.h"},
    {"dir/a.c", nullptr, "<null>"},
};

TEST(IncludeTest, JoinIncludePath) {
  for (const JoinCase &c : kJoinCases) {
    SCOPED_TRACE(std::string(c.base ? c.base : "<null>") + " + " + (c.name ? c.name : "<null>"));
    EXPECT_EQ(Str(JoinIncludePath(c.base, c.name)), c.want);
  }
}

// An include folder names the same folder with or without trailing
// separators, and the joined path has one separator between.
TEST(IncludeTest, JoinIncludeFolder) {
  const JoinCase kCases[] = {
      {"dir", "common/x.h", "dir/common/x.h"},
      {"dir/", "common/x.h", "dir/common/x.h"},
      {"dir//", "common/x.h", "dir/common/x.h"},
      {"dir\\", "x.h", "dir\\x.h"},
      {"/abs/dir/", "x.h", "/abs/dir/x.h"},
      {"/", "x.h", "/x.h"},
      {"//", "x.h", "/x.h"},
      {"", "x.h", "x.h"},
      {nullptr, "x.h", "x.h"},
      {"dir/", "/x.h", "/x.h"},
      {"dir", nullptr, "<null>"},
  };
  for (const JoinCase &c : kCases) {
    SCOPED_TRACE(std::string(c.base ? c.base : "<null>") + " + " + (c.name ? c.name : "<null>"));
    EXPECT_EQ(Str(JoinIncludeFolder(c.base, c.name)), c.want);
  }
}

TEST(IncludeTest, AbsoluteNames) {
  const struct {
    const char *name;
    bool absolute;
  } cases[] = {
      {"/x.h", true},    {"\\x.h", true},  {"C:\\x.h", true}, {"c:/x.h", true},
      {"1:/x.h", false}, {"C:x.h", false}, {"x.h", false},    {"", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IncludeNameIsAbsolute(c.name), c.absolute);
  }
  // Absolute names are not searched and need not exist.
  EXPECT_EQ(Str(ResolveIncludePath("dir/a.c", "/no/such/x.h")), "/no/such/x.h");
  EXPECT_EQ(Str(ResolveIncludePath("dir/a.c", "C:\\x.h")), "C:\\x.h");
}

struct RegistryCase {
  const char *name;
  const char *text;
  const char *guard;  // null: none
  int32_t include_once;
};

// What one reading of a header tells the registry: the guard and #pragma once
// as the preprocessor meets them, not as the text looks.
const RegistryCase kRegistryCases[] = {
    {"PlainGuard", "#ifndef A\n#define A\nint x;\n#endif\n", "A", 0},
    {"GuardWithCommentsAround",
     "/* header */\n// more\n#ifndef A\n#define A\n#if 1\n#endif\n#endif // A\n\n/* end */\n  \n",
     "A", 0},
    // Skipping while A is defined reads what a second reading would: nothing.
    {"DifferentNames", "#ifndef A\n#define B\n#endif\n", "A", 0},
    {"DeclarationAfterEndif", "#ifndef A\n#define A\n#endif\nint y;\n", nullptr, 0},
    {"ElseAtLevelOne", "#ifndef A\n#define A\nint x;\n#else\nint y;\n#endif\n", nullptr, 0},
    {"ElifAtLevelOne", "#ifndef A\n#define A\n#elif 1\nint y;\n#endif\n", nullptr, 0},
    {"ElseDeeperIsFine", "#ifndef A\n#define A\n#ifdef C\n#else\n#endif\n#endif\n", "A", 0},
    {"DirectivesInComments",
     "#ifndef A\n#define A\n/*\n#if 0\n*/\n#endif\nint y;\n/*\n#endif */\n", nullptr, 0},
    {"DeclarationBeforeIfndef", "int y;\n#ifndef A\n#define A\n#endif\n", nullptr, 0},
    {"PragmaOnceFirst", "#pragma once\n#ifndef A\n#define A\n#endif\n", nullptr, 1},
    {"PragmaOnceBetween", "#ifndef A\n#pragma once\n#define A\n#endif\n", "A", 1},
    {"PragmaOnceInsideGuard", "#ifndef A\n#define A\n#pragma once\n#endif\n", "A", 1},
    {"PragmaOnceInsideSkippedIfdef", "#ifdef A\n#pragma once\n#endif\nint x;\n", nullptr, 0},
    {"PragmaOnceInsideTakenIf", "#if 1\n#pragma once\n#endif\nint x;\n", nullptr, 1},
    {"PragmaOnceInComment", "/*\n#pragma once\n*/\nint x;\n", nullptr, 0},
    {"PragmaOnceAfterBlock", "#if 1\nint x;\n#endif\n#pragma once\nint y;\n", nullptr, 1},
    // The scans read lines as the scanner does: a lone CR ends a line, and a
    // backslash joins a line with the next.
    {"DeclarationAfterLoneCr", "#ifndef A\n#define A\n#endif\rint y;\n", nullptr, 0},
    {"DeclarationInJoinedComment", "#ifndef A\n#define A\n#endif // A \\\nint y;\n", "A", 0},
    {"PragmaOnceJoined", "#pragma \\\r\nonce\nint x;\n", nullptr, 1},
    {"OtherPragma", "#pragma GCC diagnostic push\nint x;\n", nullptr, 0},
    {"NoDirectives", "int x;\n", nullptr, 0},
    {"Empty", "", nullptr, 0},
};

void IncludeThenFree(PartialProgram *item, SymbolEnv *env) {
  if (item->kind == PP_DIRECTIVE && item->directive->kind == PDIR_INCLUDE)
    ProcessInclude(item, IncludeThenFree, env, 0, nullptr);
  PartialProgramFree(item);
}

TEST(IncludeTest, RegistryAfterReading) {
  ScratchDir d;
  for (const RegistryCase &c : kRegistryCases) {
    SCOPED_TRACE(c.name);
    std::string header = std::string(c.name) + ".h";
    d.Put(header, c.text);
    d.Put(std::string(c.name) + ".c", "#include \"" + header + "\"\n");
    std::string path = d / header;
    // Before any reading the entry says nothing.
    IncludeRegistryEntry *entry = IncludeRegistryLookup(path.c_str());
    EXPECT_EQ(entry->guard, nullptr);
    EXPECT_EQ(entry->include_once, 0);
    EXPECT_EQ(entry->included, 0);
    ParseFile((d / (std::string(c.name) + ".c")).c_str(), IncludeThenFree, nullptr);
    EXPECT_EQ(entry->guard != nullptr ? std::string(entry->guard) : "<none>",
              c.guard != nullptr ? c.guard : "<none>");
    EXPECT_EQ(entry->include_once, c.include_once);
    EXPECT_EQ(entry->included, 1);
    EXPECT_EQ(IncludeRegistryLookup(path.c_str()), entry);
  }
  IncludeRegistryEntry *missing = IncludeRegistryLookup((d / "missing.h").c_str());
  EXPECT_EQ(missing->guard, nullptr);
  EXPECT_EQ(missing->include_once, 0);
}

// ---- Through the parse driver ---------------------------------------------

using driver_test::Drive;
using driver_test::Tool;

// The "include" lines and the files of the items, in order.
std::string Trail(const std::string &out) {
  std::string trail;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t nl = out.find('\n', pos);
    std::string line = out.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.rfind("include ", 0) == 0) {
      trail += line + "\n";
    } else if (line != "end") {
      size_t space = line.find(' ');
      size_t colon = line.find(':', space);
      trail +=
          "item " + line.substr(0, space) + " " + line.substr(space + 1, colon - space - 1) + "\n";
    }
  }
  return trail;
}

TEST(IncludeTest, SearchOrder) {
  ScratchDir d;
  d.Put("dir/a.c", "#include \"sub/x.h\"\n");
  d.Put("dir/sub/x.h", "int near;\n");
  d.Put("inc1/sub/x.h", "int first;\n");
  d.Put("inc2/sub/x.h", "int second;\n");
  d.Put("inc2/sub/only2.h", "int only2;\n");
  d.Put("dir/b.c", "#include \"sub/only2.h\"\n");
  d.Put("dir/c.c", "#include <sub/x.h>\n");
  d.Put("top.c", "#include \"sub/x.h\"\n");

  // The including file's own folder comes first.
  Result near = Drive(d, {d / "dir/a.c", d / "inc1/", d / "inc2/"});
  EXPECT_EQ(Trail(near.out),
            "item 1 <d>/dir/a.c\ninclude <d>/dir/sub/x.h\nitem 2 <d>/dir/sub/x.h\n");
  // Angle brackets search the include folders only.
  Result angle = Drive(d, {d / "dir/c.c", d / "inc1/"});
  EXPECT_EQ(Trail(angle.out),
            "item 1 <d>/dir/c.c\ninclude <d>/inc1/sub/x.h\nitem 2 <d>/inc1/sub/x.h\n");
  // Then the folders in the order given.
  Result ordered = Drive(d, {d / "top.c", d / "inc2/", d / "inc1/"});
  EXPECT_EQ(Trail(ordered.out),
            "item 1 <d>/top.c\ninclude <d>/inc2/sub/x.h\nitem 2 <d>/inc2/sub/x.h\n");
  Result later = Drive(d, {d / "dir/b.c", d / "inc1/", d / "inc2/"});
  EXPECT_EQ(Trail(later.out),
            "item 1 <d>/dir/b.c\ninclude <d>/inc2/sub/only2.h\nitem 2 <d>/inc2/sub/only2.h\n");
}

TEST(IncludeTest, RelativeUnitWithoutFolderPart) {
  ScratchDir d;
  d.Put("a.c", "#include \"sub/x.h\"\n");
  d.Put("sub/x.h", "int x;\n");
  // Run inside d, so that the unit's name has no folder part.
  Result r =
      testrun::RunProgram({"/bin/sh", "-c", "cd '" + d.path + "' && '" + Tool() + "' a.c"}, d.path);
  for (size_t at; (at = r.out.find(d.path)) != std::string::npos;) {
    r.out.replace(at, d.path.size(), "<d>");
  }
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Trail(r.out), "item 1 a.c\ninclude <d>/sub/x.h\nitem 2 <d>/sub/x.h\n");
}

TEST(IncludeTest, GuardsAndIncludeOnce) {
  ScratchDir d;
  d.Put("g.h", "#ifndef G_H\n#define G_H\nint g;\n#endif\n");
  d.Put("once.h", "#pragma once\nint once;\n");
  d.Put("plain.h", "int plain;\n");
  d.Put("main.c",
        "#include \"g.h\"\n"
        "#include \"g.h\"\n"
        "#undef G_H\n"
        "#include \"g.h\"\n"
        "#include \"once.h\"\n"
        "#undef G_H\n"
        "#include \"once.h\"\n"
        "#include \"plain.h\"\n"
        "#include \"plain.h\"\n");
  Result r = Drive(d, {d / "main.c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Trail(r.out),
            "item 1 <d>/main.c\ninclude <d>/g.h\nitem 2 <d>/g.h\n"
            "item 1 <d>/main.c\ninclude <d>/g.h\n"
            "item 1 <d>/main.c\ninclude <d>/g.h\nitem 2 <d>/g.h\n"
            "item 1 <d>/main.c\ninclude <d>/once.h\nitem 2 <d>/once.h\n"
            "item 1 <d>/main.c\ninclude <d>/once.h\n"
            "item 1 <d>/main.c\ninclude <d>/plain.h\nitem 2 <d>/plain.h\n"
            "item 1 <d>/main.c\ninclude <d>/plain.h\nitem 2 <d>/plain.h\n");
}

TEST(IncludeTest, NotFoundHints) {
  ScratchDir d;
  d.Put("a.c", "#include \"nope.h\"\n");
  const std::string error = "fatal error: No such file nope.h in search path in <d>/a.c:1:2\n";
  Result without = Drive(d, {"--plain", d / "a.c"});
  EXPECT_EQ(without.status, 1);
  EXPECT_EQ(without.err,
            error +
                "Include lookup checked the current file directory. Add an include directory with "
                "-I or compile_commands.json if the header is external.\n");
  const std::string with_list_hint =
      "Include lookup checked the current file directory and configured include directories. "
      "Verify the header path or add the correct -I entry.\n";
  // An empty list counts as a list.
  Result empty_list = Drive(d, {"--plain", "--folders", d / "a.c"});
  EXPECT_EQ(empty_list.status, 1);
  EXPECT_EQ(empty_list.err, error + with_list_hint);
  Result with_folder = Drive(d, {"--plain", d / "a.c", d / "inc/"});
  EXPECT_EQ(with_folder.status, 1);
  EXPECT_EQ(with_folder.err, error + with_list_hint);
}

TEST(IncludeTest, BuiltinHeadersOnTheVerificationPath) {
  ScratchDir d;
  d.Put("a.c",
        "#include <stdbool.h>\n"
        "#include \"verification_stdlib.h\"\n"
        "#include <verification_list.h>\n"
        "#if __bool_true_false_are_defined\n"
        "int on;\n"
        "#endif\n");
  // No file of the project has the names: the three are built in.
  Result verify = Drive(d, {"--plain", "--verify", d / "a.c"});
  EXPECT_EQ(verify.status, 0) << verify.err;
  EXPECT_EQ(Trail(verify.out), "item 1 <d>/a.c\nitem 1 <d>/a.c\nitem 1 <d>/a.c\nitem 2 <d>/a.c\n");
  // A file of the project with such a name is read, as the compiler reads it:
  // the "..." form finds it beside the unit, the <...> form in a -I folder.
  d.Put("verification_stdlib.h", "int stdlib_read;\n");
  d.Put("inc/stdbool.h", "int own_bool;\n");
  Result own = Drive(d, {"--plain", "--verify", d / "a.c", d / "inc/"});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(Trail(own.out),
            "item 1 <d>/a.c\ninclude <d>/inc/stdbool.h\nitem 2 <d>/inc/stdbool.h\n"
            "item 1 <d>/a.c\ninclude <d>/verification_stdlib.h\n"
            "item 2 <d>/verification_stdlib.h\n"
            "item 1 <d>/a.c\n");
  // Only the bare names stand in: a path names a file of the project.
  for (const char *path : {"<sys/stdbool.h>", "\"lib/verification_list.h\""}) {
    d.Put("p.c", std::string("#include ") + path + "\n");
    Result r = Drive(d, {"--plain", "--verify", d / "p.c"});
    EXPECT_EQ(r.status, 1) << path;
    std::string name = std::string(path).substr(1, strlen(path) - 2);
    EXPECT_EQ(r.err.rfind("fatal error: No such file " + name + " in search path", 0), 0u)
        << r.err;
  }
  // Elsewhere there are no built-in headers.
  d.Put("b.c", "#include \"verification_stdlib.h\"\n");
  Result plain_stdlib = Drive(d, {"--plain", d / "b.c"});
  EXPECT_EQ(Trail(plain_stdlib.out),
            "item 1 <d>/b.c\ninclude <d>/verification_stdlib.h\n"
            "item 2 <d>/verification_stdlib.h\n");
  Result plain = Drive(d, {"--plain", d / "a.c"});
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(plain.err.rfind("fatal error: No such file stdbool.h in search path", 0), 0u)
      << plain.err;
}

// A header whose guard never closes, or names nothing, stops its reading.
TEST(IncludeTest, BrokenGuardsStop) {
  struct Case {
    const char *text;
    const char *error;
  };
  const Case cases[] = {
      {"#ifndef A\n#define A\nint x;\n",
       "fatal error: Unterminated #"},
      {"#ifndef\n#define A\n#endif\n", "fatal error: #ifndef expects a macro identifier, got"},
  };
  for (const Case &c : cases) {
    ScratchDir d;
    d.Put("h.h", c.text);
    d.Put("a.c", "#include \"h.h\"\n");
    Result r = Drive(d, {"--plain", d / "a.c"});
    EXPECT_EQ(r.status, 1) << c.text;
    EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" in <d>/h.h:1:"), std::string::npos) << r.err;
  }
}

TEST(IncludeTest, QuoteFormSearchesTheFileBeingRead) {
  ScratchDir d;
  d.Put("h.h", "int beside;\n");
  d.Put("sub/h.h", "int named_by_line;\n");
  d.Put("a.c", "#line 1 \"sub/b.c\"\n#include \"h.h\"\n");
  d.Put("m.c", "# 1 \"sub/c.c\"\n#include \"h.h\"\n");
  for (const char *unit : {"a.c", "m.c"}) {
    Result r = Drive(d, {"--plain", d / unit});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("include <d>/h.h\n"), std::string::npos) << unit << r.out;
  }
}

// The file the system opens: `..` after a symbolic link is the parent of the
// link's target, and the registry names that file; a header that is not
// reached through such a path keeps its name as written, made absolute.
TEST(IncludeTest, DotDotIsResolvedByTheSystem) {
  ScratchDir d;
  d.Put("far/deep/x.h", "int deep;\n");
  d.Put("far/v.h", "int far_v;\n");
  d.Put("v.h", "int top_v;\n");
  ASSERT_EQ(symlink("far/deep", (d / "lnk").c_str()), 0);
  d.Put("a.c", "#include \"lnk/../v.h\"\n#include \"far/deep/../v.h\"\n#include \"lnk/x.h\"\n");
  Result r = Drive(d, {d / "a.c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Trail(r.out),
            "item 1 <d>/a.c\ninclude <d>/far/v.h\nitem 2 <d>/far/v.h\n"
            "item 1 <d>/a.c\ninclude <d>/far/v.h\nitem 2 <d>/far/v.h\n"
            "item 1 <d>/a.c\ninclude <d>/lnk/x.h\nitem 2 <d>/lnk/x.h\n");
}

// #pragma once as the compiler decides it: the same file reached by another
// name (a symbolic link to it or to its folder, a hard link) or a copy with
// the same time and contents is not read again; a copy of another time is.
TEST(IncludeTest, PragmaOnceKnowsTheFileByItsIdentity) {
  ScratchDir d;
  d.Put("once.h", "#pragma once\nint once;\n");
  d.Put("later.h", "#pragma once\nint once;\n");
  ASSERT_EQ(symlink("once.h", (d / "sym.h").c_str()), 0);
  ASSERT_EQ(symlink(".", (d / "here").c_str()), 0);
  ASSERT_EQ(link((d / "once.h").c_str(), (d / "hard.h").c_str()), 0);
  ASSERT_EQ(std::system(("cp -p '" + d / "once.h" + "' '" + d / "copy.h" + "'").c_str()), 0);
  ASSERT_EQ(std::system(("touch -d 2001-01-01 '" + d / "later.h" + "'").c_str()), 0);
  d.Put("a.c",
        "#include \"once.h\"\n#include \"sym.h\"\n#include \"here/once.h\"\n"
        "#include \"hard.h\"\n#include \"copy.h\"\n#include \"later.h\"\n");
  Result r = Drive(d, {d / "a.c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Trail(r.out),
            "item 1 <d>/a.c\ninclude <d>/once.h\nitem 2 <d>/once.h\n"
            "item 1 <d>/a.c\ninclude <d>/sym.h\n"
            "item 1 <d>/a.c\ninclude <d>/here/once.h\n"
            "item 1 <d>/a.c\ninclude <d>/hard.h\n"
            "item 1 <d>/a.c\ninclude <d>/copy.h\n"
            "item 1 <d>/a.c\ninclude <d>/later.h\nitem 2 <d>/later.h\n");
}

// A header that ends inside an item stops at its end, named as the compiler
// names it; one whose items are whole is read as before.
TEST(IncludeTest, ItemRunningOnPastAHeaderStops) {
  ScratchDir d;
  d.Put("sub/runs_on.h", "int C = 1\n");
  d.Put("sub/whole.h", "int W = 1;\n");
  d.Put("a.c", "#include \"sub/whole.h\"\n#include \"sub/runs_on.h\"\n;\n");
  Result r = Drive(d, {"--plain", d / "a.c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("fatal error: The included file ends inside a declaration or statement: "
                        "one that runs on from one file into the next is not supported in "
                        "<d>/sub/runs_on.h:2:0",
                        0),
            0u)
      << r.err;
}

}  // namespace

