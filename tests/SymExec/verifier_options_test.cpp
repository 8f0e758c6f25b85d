// The verifier's option table through the test program tool_verifier_options,
// run as a child process in a fresh working folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/child_run.h"
#include "tests/common/temp_dir.h"

namespace {

// Result of one run of the tool. Run fills it by position, so the member order must stay exit
// code, standard output, standard error.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Reads the file in binary so the comparison is byte for byte. A file that can't be opened yields
// an empty string and no error, which is why HelpIsGolden asserts that the text is not empty
// before using it.
std::string Golden(const std::string &name) {
  std::ifstream in(std::string(ORVO_TEST_DATA) + "/SymExec/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Files to lay out before a run: a name ending in '/' is a folder.
using Layout = std::vector<std::pair<std::string, std::string>>;

// Fixture whose working folder dir_ comes from TempDirTest. A test lays out files with Lay, starts
// the tool with Run, and passes the result to the free functions ExpectSettings or ExpectError.
// These call Expand through a fixture pointer, so Expand has to be public.
class VerifierOptionsTest : public TempDirTest {
 protected:
  VerifierOptionsTest() : TempDirTest("orvo_vopts") {}
  void SetUp() override {
    // The base set-up has to come first, because realpath resolves just a path that exists.
    TempDirTest::SetUp();
    char real[PATH_MAX];
    // A failed assertion returns from SetUp with dir_ unchanged, and GoogleTest then skips the
    // test body.
    ASSERT_NE(realpath(dir_.c_str(), real), nullptr);
    dir_ = real;  // the program sees the working folder without links
  }

  // Adds to whatever the folder already holds: a file laid again is overwritten, but files from
  // earlier calls stay. Cases that share a test therefore see each other's leftovers unless the
  // test clears dir_ itself. Neither names nor contents are passed through Expand here.
  void Lay(const Layout &layout) {
    for (const auto &[name, content] : layout) {
      std::filesystem::path p = dir_ + "/" + name;
      // For a name ending in '/', the content is ignored; the trailing slash is what tells an
      // empty folder from an empty file.
      if (!name.empty() && name.back() == '/') {
        std::filesystem::create_directories(p);
      } else {
        // Parents are made on demand, so a case can name "sub/b.c" without listing "sub/" first.
        // Folders that already exist are no error.
        std::filesystem::create_directories(p.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the tool sees the full content when it starts.
        std::ofstream(p, std::ios::binary) << content;
      }
    }
  }

  // Runs the tool with dir_ as its current folder, so relative names in args mean files placed by
  // Lay. The arguments go through as given; callers that use "@D" must call Expand first.
  ToolRun Run(const std::vector<std::string> &args) {
    const std::string tool = std::string(ORVO_TOOL_DIR) + "/tool_verifier_options";
    ChildResult r = RunProgramInChild(tool, args, [&] {
      // If the folder can't be entered, the process ends with 126. The tests here expect 0 or 1,
      // so this shows up as a failed status check and not as odd tool output.
      if (chdir(dir_.c_str()) != 0) _exit(126);
    });
    return {r.exitCode, r.out, r.err};
  }

 public:

  // Replaces "@D" by the working folder in expected texts and arguments.
  std::string Expand(const std::string &s) const {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
      // On the last character compare sees one character against two and reports a difference, so
      // a trailing "@" is copied as it is. "@f" and "@n1" also pass unchanged, but an argument
      // file whose name begins with a capital D could not be given in the "@" form, since its
      // first two characters would be replaced.
      if (s.compare(i, 2, "@D") == 0) {
        out += dir_;
        // Skips the 'D'; the loop's own step skips the '@'.
        i++;
      } else {
        out += s[i];
      }
    }
    return out;
  }
  // Keeps the count and order of the elements, on which the list comparisons depend.
  std::vector<std::string> Expand(const std::vector<std::string> &v) const {
    std::vector<std::string> out;
    for (const std::string &s : v) out.push_back(Expand(s));
    return out;
  }
};

// Every value printed under the name, in order.
std::vector<std::string> Values(const std::string &out, const std::string &name) {
  // The '=' is part of the compared prefix, and the match starts at the beginning of the line.
  // Asking for "CRules" therefore finds "CRules=x" but not "CRules module=x", "CRules by arch=x"
  // or "no-CRules=1". The value is the rest of the line and may itself be empty or contain '='.
  std::vector<std::string> values;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, name.size() + 1, name + "=") == 0) values.push_back(line.substr(name.size() + 1));
  }
  return values;
}

// For a setting that must be printed exactly once. With no match it returns "<0 values>", with two
// "<2 values>", so a missing or repeated line fails the comparison with a readable text and can't
// be mistaken for an empty value.
std::string Value(const std::string &out, const std::string &name) {
  std::vector<std::string> v = Values(out, name);
  return v.size() == 1 ? v[0] : "<" + std::to_string(v.size()) + " values>";
}

// A run that succeeds and prints the given settings (name=value lines; a name
// may repeat for lists, which must then match in full).
struct SettingsCase {
  // Shown through SCOPED_TRACE when a check fails, to tell which row of the table it was.
  const char *name;
  Layout layout;
  std::vector<std::string> args;
  // Lines of the form name=value, where "@D" stands for the working folder. Settings not listed
  // here go unchecked.
  std::vector<std::string> expected;
};

// Groups the expected lines by name and compares each group with what the run printed under that
// name. With no expected lines, just the exit status and the empty standard error are checked, so
// a test that must rule out extra output has to do so itself.
void ExpectSettings(VerifierOptionsTest *t, const SettingsCase &c, const ToolRun &run) {
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::map<std::string, std::vector<std::string>> want;
  for (const std::string &line : t->Expand(c.expected)) {
    // Splits at the first '=', so a value may contain further ones. An expected line has to
    // contain at least one '=' for the split to make sense.
    const size_t eq = line.find('=');
    // Repeated names collect in the order written, so the order of "include" lines in a case is
    // part of what is tested. The order between different names is not.
    want[line.substr(0, eq)].push_back(line.substr(eq + 1));
  }
  for (const auto &[name, values] : want) {
    // The two list settings are compared as lists even when one value is expected, so a failure
    // prints the entries found and not just their number.
    if (values.size() == 1 && name != "include" && name != "strategy folder") {
      EXPECT_EQ(Value(run.out, name), values[0]) << name;
    } else {
      EXPECT_EQ(Values(run.out, name), values) << name;
    }
  }
}

// A run that ends with a fatal error: its message and kind on standard error.
struct ErrorCase {
  const char *name;
  Layout layout;
  std::vector<std::string> args;
  // Text between "fatal error: " and the line end; "@D" in it is replaced before comparing.
  std::string message;
  // Printed by the tool on a line of its own after the message. The tables below use "cli" for
  // parsing, "io" for argument files that can't be opened and "symexec" for the checks made after
  // parsing.
  const char *kind;
};

// Compares standard error as a whole, so an additional warning or a second message fails the case.
// For "--arch 16" the full text is "fatal error: arch should be in [32, 64]", a line end, "kind:
// cli" and a line end.
void ExpectError(VerifierOptionsTest *t, const ErrorCase &c, const ToolRun &run) {
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "fatal error: " + t->Expand(c.message) + "\nkind: " + c.kind + "\n");
}

// Usable just inside a TEST_F body, since it needs this, Lay, Run and Expand. The folder is not
// cleared between rows, so a row must not rely on the absence of a file that an earlier row laid
// or whose folder an earlier run made. The checks are non-fatal, so later rows still run after a
// failure.
#define RUN_SETTINGS(cases)                \
  for (const SettingsCase &c : cases) {    \
    SCOPED_TRACE(c.name);                  \
    Lay(c.layout);                         \
    ExpectSettings(this, c, Run(Expand(c.args))); \
  }
// Counterpart of RUN_SETTINGS for failing runs, with the same shared folder: names such as
// "missing.c" must stay unused by the other rows.
#define RUN_ERRORS(cases)                  \
  for (const ErrorCase &c : cases) {       \
    SCOPED_TRACE(c.name);                  \
    Lay(c.layout);                         \
    ExpectError(this, c, Run(Expand(c.args))); \
  }

// --- Help and defaults ---------------------------------------------------------

TEST_F(VerifierOptionsTest, HelpIsGolden) {
  const std::string golden = Golden("verifier_options_help.golden");
  // Without this, a golden file that can't be read would look like an expected empty output, and
  // the failure would point at the tool.
  ASSERT_FALSE(golden.empty());
  // The third argument list shows that help ends parsing where it stands: the "-x" after it would
  // otherwise be an unknown option, as ParseErrors checks.
  for (const std::vector<std::string> &args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--arch", "64", "--help", "-x"}}) {
    ToolRun run = Run(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, golden);
    EXPECT_EQ(run.err, "");
  }
  // An earlier failing option stops the run before help is reached.
  ToolRun run = Run({"--arch", "16", "--help"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "fatal error: arch should be in [32, 64]\nkind: cli\n");
}

// The complete output is compared, so adding, renaming or reordering a printed setting, or
// changing a default, requires a new golden file.
TEST_F(VerifierOptionsTest, DefaultsAreGolden) {
  ToolRun run = Run({});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, Golden("verifier_options_defaults.golden"));
}

// --- Parsing -------------------------------------------------------------------

TEST_F(VerifierOptionsTest, OptionsSetTheirSettings) {
  // Rows with opposing switches give them in an order where the last one has to win. In
  // StrategyFolders the folder is the key: "strat/" is first given as Lib.Strat and later, as
  // "strat", as Lib.New, and both of its lines then show Lib.New, while the list keeps its three
  // entries in command-line order. Include paths gain a trailing separator if they have none, and
  // duplicates given on the command line are kept.
  const SettingsCase cases[] = {
      {"ArchWithEquals", {}, {"--arch=64"}, {"arch=64"}},
      {"ArchWithValue", {}, {"--arch", "64"}, {"arch=64"}},
      {"EmptyValueAfterEquals", {}, {"--CRules="}, {"CRules module=", "CRules="}},
      {"ClearingSwitches", {}, {"--no-exec-info", "--no-strategy-gen", "--no-coq-gen"},
       {"verbose trace=0", "strategy soundness=0", "Coq generation=0"}},
      {"Flags",
       {},
       {"--no-CRules", "--gen-and-backup", "--proof-manual-as-template",
        "--no-record-strategies", "--conassertion", "--full-auto", "--syntax-only",
        "--dump-partial-program", "--dump-partial-statements", "--dump-pstree"},
       {"no-CRules=1", "backup=1", "manual template=1",
        "no-record-strategies=1", "conassertion=1", "full-auto=1", "syntax-only=1",
        "dump partial program=1", "dump partial statements=1", "dump pstree=1"}},
      {"Texts",
       {},
       {"--strategy-file", "s.txt", "--export-record-strategy-dir=exp", "--compile-commands",
        "none.json", "--lean-logic-path", "L"},
       {"strategy file list=s.txt", "record strategy export folder=exp",
        "compile-commands path=none.json", "Lean import prefix=L"}},
      {"TextGivenTwiceKeepsTheLast", {}, {"--coq-logic-path=a.b", "--coq-logic-path", "c"},
       {"Coq logical path=c"}},
      {"LimitBounds", {}, {"--strategy-application-limit", "100000000"},
       {"strategy application limit=100000000"}},
      {"LimitLow", {}, {"--strategy-application-limit=1"}, {"strategy application limit=1"}},
      {"FloatLastWins", {}, {"--float-finite-vc", "--no-float-finite-vc"}, {"float finite VC=0"}},
      {"FloatOn", {}, {"--no-float-finite-vc", "--float-finite-vc"}, {"float finite VC=1"}},
      {"AssertionBasic", {}, {"--user-assertion", "--basic-assertion"}, {"assertion format=3"}},
      {"AssertionPrimary", {}, {"--primary-assertion"}, {"assertion format=4"}},
      {"AssertionInner", {}, {"--primary-assertion", "--inner-assertion"}, {"assertion format=1"}},
      {"AssertionUser", {}, {"--inner-assertion", "--user-assertion"}, {"assertion format=0"}},
      {"IncludeDirectories",
       {},
       {"-Iinc", "-Iinc/", "-Iwin\\", "-I/abs"},
       {"include=inc/", "include=inc/", "include=win\\", "include=/abs/"}},
      // "-I" alone takes the next argument as its path, as compilers and varnel
      // do, whatever that argument looks like; "-I" with nothing after it is
      // still an error (below).
      {"IncludeAsTwoArguments",
       {{"a.c", "int x;"}},
       {"-I", "inc", "-Isrc", "-I", "win\\", "-I", "-odd", "a.c"},
       {"include=inc/", "include=src/", "include=win\\", "include=-odd/", "input path=a.c"}},
      {"StrategyFolders",
       {},
       {"-slp", "strat/", "Lib.Strat", "-slp", "@D/other", "Lib.Other", "-slp", "strat", "Lib.New"},
       {"strategy folder=@D/strat -> Lib.New", "strategy folder=@D/other -> Lib.Other",
        "strategy folder=@D/strat -> Lib.New"}},
      {"PositionalInput",
       {{"a.c", "int x;"}},
       {"a.c"},
       {"input stream=open", "input path=a.c", "input folder="}},
      {"InputFileOption",
       {{"sub/b.c", ""}},
       {"--input-file=sub/b.c"},
       {"input stream=open", "input path=sub/b.c", "input folder=sub"}},
      {"TestOptions", {}, {"--input-file-name", "n.c", "--program-path=p.v"},
       {"input file name=n.c", "program path=p.v"}},
      {"DashDashInputFileNameIsNotInputFile", {}, {"--input-file-name=x.c"},
       {"input path=(none)", "input file name=x.c"}},
  };
  RUN_SETTINGS(cases);
}

TEST_F(VerifierOptionsTest, ParseErrors) {
  // These errors arise while arguments are being read, hence the kind "cli". The numeric range is
  // tested here, so 16 is refused at once, whereas 48 lies within [32, 64], passes this stage and
  // is refused by the later check in ChecksStopBadCombinationsInOrder. A name must match in full:
  // "--arch64" is not "--arch" with a value attached. A lone "@" counts as an input file, not as
  // an argument file without a name.
  const ErrorCase cases[] = {
      {"ValueMissing", {}, {"--arch"}, "missing value after --arch", "cli"},
      {"ValueMissingAfterText", {}, {"--endian"}, "missing value after --endian", "cli"},
      {"NameRunsOn", {}, {"--arch64"}, "unknown option: --arch64", "cli"},
      {"UnknownDash", {}, {"-x"}, "unknown option: -x", "cli"},
      {"SlpOneValue", {}, {"-slp", "dir"}, "missing values after -slp", "cli"},
      {"SlpNoValue", {}, {"-slp"}, "missing values after -slp", "cli"},
      {"IncludeAlone", {}, {"-I"}, "missing include path after -I", "cli"},
      {"IncludeWithEmptyPath", {}, {"-I", ""}, "missing include path after -I", "cli"},
      {"ArchBelowRange", {}, {"--arch", "16"}, "arch should be in [32, 64]", "cli"},
      {"ArchNotANumber", {}, {"--arch=x64"}, "arch should be an integer", "cli"},
      {"LimitZero", {}, {"--strategy-application-limit", "0"},
       "strategy application limit should be in [1, 100000000]", "cli"},
      {"LimitAbove", {}, {"--strategy-application-limit=100000001"},
       "strategy application limit should be in [1, 100000000]", "cli"},
      {"PositionalTwice", {{"a.c", ""}}, {"a.c", "a.c"}, "input file specified more than once",
       "cli"},
      {"PositionalAfterOption", {{"a.c", ""}, {"b.c", ""}}, {"--input-file", "a.c", "b.c"},
       "input file specified more than once", "cli"},
      {"MissingInput", {}, {"missing.c"}, "cannot open file missing.c: No such file or directory", "cli"},
      {"LoneAtIsPositional", {}, {"@"}, "cannot open file @: No such file or directory", "cli"},
      {"FolderWithoutAbsoluteForm", {}, {"-slp", "", "L"}, "folder path  does not exist", "cli"},
      {"ArgsFileValueMissing", {}, {"--args-file"}, "missing value after --args-file", "cli"},
  };
  RUN_ERRORS(cases);
}

// --- Argument files ------------------------------------------------------------

TEST_F(VerifierOptionsTest, ArgumentFiles) {
  // Files that each refer to the next, to reach the nesting limit exactly.
  std::vector<std::pair<std::string, std::string>> chain;
  for (int i = 1; i <= 32; i++) {
    // n1 holds "@n2", n2 holds "@n3" and so on up to n31 with "@n32"; n32 ends the chain with the
    // real option. Seeing arch=64 thus proves that the 32nd level was read.
    chain.push_back({"n" + std::to_string(i), i < 32 ? "@n" + std::to_string(i + 1) : "--arch 64"});
  }
  // A file's words take the place of the argument naming it, so an "--arch" at the end of f takes
  // the "64" that follows "@f" on the command line. Nested names are resolved from the working
  // folder: "@g" inside sub/f reads g, not sub/g. In NulEndsTheFile the explicit length 20 (9
  // characters, the NUL, 10 more) keeps the text after the NUL in the file; if it were read, 16
  // would fail the range check.
  const SettingsCase cases[] = {
      {"AtForm", {{"f", "--arch 64\n--endian little\n"}}, {"@f"}, {"arch=64", "endian=little"}},
      {"SeparateForm", {{"f", "--arch 64"}}, {"--args-file", "f"}, {"arch=64"}},
      {"EqualsForm", {{"f", "--arch 64"}}, {"--args-file=f"}, {"arch=64"}},
      {"ArgumentsAroundTheFile",
       {{"f", "--endian little"}},
       {"--arch", "64", "@f", "--endian=big"},
       {"arch=64", "endian=big"}},
      {"QuotedValues", {{"f", "-I'my dir' --coq-logic-path \"a b\""}}, {"@f"},
       {"include=my dir/", "Coq logical path=a b"}},
      {"ValueInTheNextArgumentOutsideTheFile", {{"f", "--arch"}}, {"@f", "64"}, {"arch=64"}},
      {"AtFromQuotesReadsTheFile", {{"f", "\"@g\""}, {"g", "--arch 64"}}, {"@f"}, {"arch=64"}},
      {"NestedNamesAreFromTheWorkingFolder",
       {{"sub/f", "@g"}, {"g", "--endian little"}, {"sub/g", "--endian big"}},
       {"@sub/f"},
       {"endian=little"}},
      {"ThirtyTwoLevels", chain, {"@n1"}, {"arch=64"}},
      {"NulEndsTheFile", {{"f", std::string("--arch 64\0 --arch 16", 20)}}, {"@f"}, {"arch=64"}},
      {"EmptyTokenIsAnArgument", {{"f", "--coq-logic-path ''"}}, {"@f"}, {"Coq logical path="}},
  };
  RUN_SETTINGS(cases);

  // Lengthens the chain by one file. The rows above hold their own copies of the layout, so
  // changing chain does not affect them.
  chain.push_back({"n33", "--arch 64"});
  // Index 31 is n32, which now refers to n33 instead of setting the option, making 33 levels, one
  // more than allowed.
  chain[31].second = "@n33";
  // In UnterminatedSingleQuote the file holds a quote, an a, a backslash and a quote. It counts as
  // unterminated because the backslash escapes the closing quote even between single quotes. A
  // nested file that can't be opened is reported by its own name, not by that of the file
  // referring to it.
  const ErrorCase errors[] = {
      {"ThirtyThreeLevels", chain, {"@n1"}, "args file nesting is too deep", "cli"},
      {"Missing", {}, {"@missing"}, "cannot open args file missing: No such file or directory", "io"},
      {"MissingNested", {{"f", "@gone"}}, {"--args-file", "f"}, "cannot open args file gone: No such file or directory", "io"},
      {"Folder", {{"adir/", ""}}, {"--args-file=adir"}, "cannot open args file adir: Is a directory", "io"},
      {"UnterminatedQuote", {{"f", "--endian \"little"}}, {"@f"}, "unterminated quote in args file f",
       "cli"},
      {"UnterminatedSingleQuote", {{"f", "'a\\'"}}, {"@f"}, "unterminated quote in args file f",
       "cli"},
      {"HelpInsideAFileStillNeedsTheEarlierOptions", {{"f", "--arch 16 --help"}}, {"@f"},
       "arch should be in [32, 64]", "cli"},
  };
  RUN_ERRORS(errors);
}

TEST_F(VerifierOptionsTest, HelpFromAnArgumentFile) {
  // The option before "-h" is valid, so parsing gets as far as help; compare the row with "--arch
  // 16 --help" above, which fails first.
  Lay({{"f", "--arch 64 -h"}});
  ToolRun run = Run({"@f"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Golden("verifier_options_help.golden"));
}

// --- Checks --------------------------------------------------------------------

TEST_F(VerifierOptionsTest, ChecksStopBadCombinationsInOrder) {
  const Layout input = {{"a.c", ""}};
  // Parsing succeeds in these rows and a later check stops the run, hence the kind "symexec". Rows
  // with two bad settings fix which is reported: arch before endian, endian before the logic path.
  // SoundnessWithDerivedLeanProgram gives no program path; the one derived from the Lean folder
  // ends in .lean, so names must be derived before the .v check. In the last row "file" is a plain
  // file, and the message names that component, not the whole "file/sub".
  const ErrorCase cases[] = {
      {"ArchBetweenTheBounds", {}, {"--arch", "48"}, "--arch should be either 32 or 64", "symexec"},
      {"ArchBeforeEndian", {}, {"--arch", "48", "--endian", "middle"},
       "--arch should be either 32 or 64", "symexec"},
      {"Endian", {}, {"--endian", "middle"}, "--endian should be either big or little", "symexec"},
      {"EndianCase", {}, {"--endian=Little"}, "--endian should be either big or little", "symexec"},
      {"EndianBeforeLogicPath", {}, {"--endian", "x", "--no-logic-path", "--coq-logic-path", "P"},
       "--endian should be either big or little", "symexec"},
      {"LogicPathAndNoLogicPath", {}, {"--no-logic-path", "--coq-logic-path", "P"},
       "you can't use --coq-logic-path together with --no-logic-path", "symexec"},
      {"CoqAndLean", input, {"--coq-output-dir", "c", "--lean-output-dir", "l", "a.c"},
       "please specify either --coq-output-dir or --lean-output-dir, not both", "symexec"},
      {"OutputFolderWithoutInput", {}, {"--coq-output-dir", "out"},
       "proof output dir requires --input-file or --input-file-name", "symexec"},
      {"LeanFolderWithoutInput", {}, {"--lean-output-dir", "out"},
       "proof output dir requires --input-file or --input-file-name", "symexec"},
      {"SoundnessWithoutProgram", {}, {"--soundness-proof"},
       "please specify --program-path=<path> when using --soundness-proof", "symexec"},
      {"SoundnessWithEmptyProgram", {}, {"--soundness-proof", "--program-path="},
       "please specify --program-path=<path> when using --soundness-proof", "symexec"},
      {"SoundnessWithLeanProgram", {}, {"--soundness-proof", "--program-path", "p.lean"},
       "--program-path must end with .v when using --soundness-proof", "symexec"},
      {"SoundnessWithDerivedLeanProgram", input,
       {"--soundness-proof", "--lean-output-dir", "l", "a.c"},
       "--program-path must end with .v when using --soundness-proof", "symexec"},
      {"FolderThatCannotBeMade", {{"file", "x"}, {"a.c", ""}}, {"--coq-output-dir", "file/sub", "a.c"},
       "cannot create directory file: File exists", "symexec"},
  };
  RUN_ERRORS(cases);
}

// No Isabelle theory is ever written: every Isabelle option, alone, empty,
// switched off or beside another backend, stops the run before any file is
// read or any folder made, naming the option (the first, in the table's
// order, when several are given).
TEST_F(VerifierOptionsTest, IsabelleOptionsStopTheRun) {
  const Layout input = {{"a.c", ""}};
  // The message starts with the option at fault, so comparing it also checks which option was
  // picked.
  const std::string output_dir =
      "--isabelle-output-dir: Isabelle theories are not supported; use --coq-output-dir or "
      "--lean-output-dir";
  const std::string session =
      "--isabelle-session: Isabelle theories are not supported; use --coq-output-dir or "
      "--lean-output-dir";
  const std::string no_gen =
      "--no-isabelle-gen: Isabelle theories are not supported; use --coq-output-dir or "
      "--lean-output-dir";
  const std::string explicit_types =
      "--isabelle-explicit-types: Isabelle theories are not supported; use --coq-output-dir or "
      "--lean-output-dir";
  // Several rows would also fail another check, such as arch 48, both Coq and Lean folders, or an
  // output folder without input. Expecting the Isabelle message shows that this check precedes
  // those. The last row gives the options in the opposite order to the one reported, so
  // command-line order does not decide.
  const ErrorCase cases[] = {
      {"OutputFolder", input, {"--isabelle-output-dir", "iso", "a.c"}, output_dir, "symexec"},
      {"OutputFolderWithoutInput", {}, {"--isabelle-output-dir", "iso"}, output_dir, "symexec"},
      {"EmptyOutputFolder", input, {"--isabelle-output-dir=", "a.c"}, output_dir, "symexec"},
      {"OutputFolderSwitchedOff", input, {"--isabelle-output-dir", "iso", "--no-isabelle-gen", "a.c"},
       output_dir, "symexec"},
      {"WithCoq", input, {"--isabelle-output-dir", "iso", "--coq-output-dir", "c", "a.c"},
       output_dir, "symexec"},
      {"WithLean", input, {"--isabelle-output-dir", "iso", "--lean-output-dir", "l", "a.c"},
       output_dir, "symexec"},
      {"WithCoqAndLean", input,
       {"--isabelle-output-dir", "iso", "--coq-output-dir", "c", "--lean-output-dir", "l", "a.c"},
       output_dir, "symexec"},
      {"BeforeTheArchCheck", input, {"--arch", "48", "--isabelle-output-dir", "iso", "a.c"},
       output_dir, "symexec"},
      {"Session", input, {"--isabelle-session", "S", "a.c"}, session, "symexec"},
      {"SwitchOff", input, {"--no-isabelle-gen", "--coq-output-dir", "c", "a.c"}, no_gen, "symexec"},
      {"ExplicitTypes", input, {"--isabelle-explicit-types", "a.c"}, explicit_types, "symexec"},
      {"SessionBeforeExplicitTypes", input, {"--isabelle-explicit-types", "--isabelle-session=S"},
       session, "symexec"},
  };
  RUN_ERRORS(cases);
  // These are the output folders named in the rows above. The test starts in a fresh folder and
  // its layout holds just a.c, so finding one of them would mean the tool made it before stopping.
  for (const char *made : {"iso", "c", "l"}) {
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/" + made)) << made;
  }
}

// With JSON output the message goes into the report on standard output, and standard error keeps
// just the kind line. ExpectError requires an empty standard output, so the checks are written out
// here.
TEST_F(VerifierOptionsTest, JsonOutputWithDumpsIsRefusedInTheReport) {
  ToolRun run = Run({"--dump-pstree", "--Json-output"});
  EXPECT_EQ(run.status, 1);
  // Searches for the message inside the report, leaving the surrounding JSON layout free to
  // change.
  EXPECT_NE(run.out.find("--Json-output cannot be combined with --dump-* options"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"symexec\""), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "kind: symexec\n");
  // Each half alone passes.
  EXPECT_EQ(Run({"--Json-output"}).status, 0);
  EXPECT_EQ(Run({"--dump-partial-program"}).status, 0);
}

// The output folders select the backend. A Lean folder alone turns Lean mode on and Coq generation
// off, and "--no-lean-gen" then leaves neither, so there is no goal path. Giving both folders is
// accepted here because one backend is switched off, and the goal path follows the remaining one.
// The Lean import prefix falls back to the Coq logical path just in Lean mode.
TEST_F(VerifierOptionsTest, ChecksSettleTheBackends) {
  const Layout input = {{"a.c", ""}};
  const SettingsCase cases[] = {
      {"NoLogicPathAlone", {}, {"--no-logic-path"}, {"Coq logical path=(none)", "no-logic-path=1"}},
      {"LeanFolderAlone",
       input,
       {"--lean-output-dir", "l", "a.c"},
       {"Lean mode=1", "Coq generation=0", "goal path=l/a_goal.lean"}},
      {"LeanFolderWithoutLean",
       input,
       {"--lean-output-dir", "l", "--no-lean-gen", "a.c"},
       {"Lean mode=0", "Coq generation=0", "goal path=(none)"}},
      {"CoqAndLeanWithoutLean",
       input,
       {"--coq-output-dir", "c", "--lean-output-dir", "l", "--no-lean-gen", "a.c"},
       {"Lean mode=0", "Coq generation=1", "goal path=c/a_goal.v"}},
      {"CoqAndLeanWithoutCoq",
       input,
       {"--coq-output-dir", "c", "--lean-output-dir", "l", "--no-coq-gen", "a.c"},
       {"Lean mode=1", "Coq generation=0", "goal path=l/a_goal.lean"}},
      {"LeanPrefixFromCoqPath",
       input,
       {"--lean-output-dir", "l", "--coq-logic-path", "P.Q", "a.c"},
       {"Lean import prefix=P.Q", "Coq logical path=P.Q"}},
      {"LeanPrefixGiven",
       input,
       {"--lean-output-dir", "l", "--coq-logic-path", "P", "--lean-logic-path", "Q", "a.c"},
       {"Lean import prefix=Q"}},
      {"NoLeanPrefixOutsideLeanMode", {}, {"--coq-logic-path", "P"}, {"Lean import prefix=(none)"}},
      {"EmptyFoldersCountAsNone",
       input,
       {"--lean-output-dir=", "--coq-output-dir=", "a.c"},
       {"Lean mode=0", "Coq generation=1", "goal path=(none)"}},
      {"PreprocessorDebugReachesThePreprocessor", {}, {"--debug-preprocessor"},
       {"preprocessor debug=1", "preprocessor macro printing=1"}},
      {"SoundnessWithProgram", {}, {"--soundness-proof", "--program-path", "out/p.v"},
       {"soundness proof=1", "program path=out/p.v"}},
      {"SoundnessWithDerivedProgram", input, {"--soundness-proof", "--coq-output-dir", "c", "a.c"},
       {"program path=c/a.v"}},
  };
  RUN_SETTINGS(cases);
  // The program path's folder was made.
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/out"));
}

// --- Derived names -------------------------------------------------------------

TEST_F(VerifierOptionsTest, DerivedProofFileNames) {
  const Layout input = {{"a/b/prog.c", ""}};
  // Derived names use the last component of the input name without its last extension:
  // "dir/named.x.c" gives "named.x", hence o3/named.x_goal.v. "--input-file-name" takes precedence
  // over the real input for this. An explicit path is kept as given and not moved under the output
  // folder, so g/my_goal.v stays outside o5. Without an output folder nothing is derived, and just
  // the explicit goal path remains.
  const SettingsCase cases[] = {
      {"Coq",
       input,
       {"--coq-output-dir", "out", "--input-file", "a/b/prog.c"},
       {"goal path=out/prog_goal.v", "auto proof path=out/prog_proof_auto.v",
        "manual proof path=out/prog_proof_manual.v", "program path=out/prog.v",
        "field-definition module=prog_def", "input folder=a/b"}},
      {"FolderWithSeparator",
       input,
       {"--coq-output-dir", "o2/", "a/b/prog.c"},
       {"goal path=o2/prog_goal.v", "program path=o2/prog.v"}},
      {"Lean",
       input,
       {"--lean-output-dir", "lo", "a/b/prog.c"},
       {"goal path=lo/prog_goal.lean", "auto proof path=lo/prog_proof_auto.lean",
        "manual proof path=lo/prog_proof_manual.lean", "program path=lo/prog.lean",
        "field-definition module=prog_def"}},
      {"InputFileNameWithoutInput",
       {},
       {"--coq-output-dir", "o3", "--input-file-name", "dir/named.x.c"},
       {"goal path=o3/named.x_goal.v", "field-definition module=named.x_def",
        "input folder="}},
      {"InputFileNameWinsOverInput",
       input,
       {"--coq-output-dir", "o4", "--input-file-name", "other.c", "a/b/prog.c"},
       {"goal path=o4/other_goal.v", "program path=o4/other.v"}},
      {"ExplicitPathsKept",
       input,
       {"--coq-output-dir", "o5", "--goal-file", "g/my_goal.v", "--proof-auto-file=pa.v",
        "--proof-manual-file", "", "--program-path", "pp/p.v", "a/b/prog.c"},
       {"goal path=g/my_goal.v", "auto proof path=pa.v", "manual proof path=o5/prog_proof_manual.v",
        "program path=pp/p.v"}},
      {"AbsoluteFolder",
       input,
       {"--coq-output-dir", "@D/abs", "a/b/prog.c"},
       {"goal path=@D/abs/prog_goal.v"}},
      {"NoFolderNoNames",
       input,
       {"--goal-file", "x/y.v", "a/b/prog.c"},
       {"goal path=x/y.v", "auto proof path=(none)", "field-definition module=(none)"}},
  };
  RUN_SETTINGS(cases);
  // The rows use different output folders so that each can be checked here after the whole table
  // has run. The folders g, pp and x belong to explicit file paths, the others to output folder
  // options.
  for (const char *folder : {"out", "o2", "lo", "o3", "o4", "o5", "g", "pp", "abs", "x"}) {
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/" + folder)) << folder;
  }
  // Only folders are made; no file is created.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out/prog_goal.v"));
}

// --- compile_commands.json -----------------------------------------------------

std::string Entry(const std::string &directory, const std::string &file, const std::string &rest) {
  // Builds one object of the compile_commands.json array. The strings are inserted without JSON
  // escaping, so callers write escapes themselves, and rest is a complete "command" or "arguments"
  // member. Callers also add the brackets and commas and expand "@D".
  return "  {\n    \"directory\": \"" + directory + "\",\n    \"file\": \"" + file + "\",\n    " +
         rest + "\n  }";
}

TEST_F(VerifierOptionsTest, CompileCommandsAddIncludeFolders) {
  // Mixes the separate and attached forms of "-I" with "-isystem"; "-DX" must be ignored.
  const std::string exampleArgs =
      "\"arguments\": [\"cc\", \"-I\", \"inc\", \"-Isrc\", \"-isystem\", \"/usr/x\", \"-DX\"]";
  // The second entry repeats src and /usr/x from the first. The expected result has each of them
  // once, in the order of first appearance.
  const std::string example = "[\n" + Entry("@D/dir", "@D/src/prog.c", exampleArgs) + ",\n" +
                              Entry("@D/dir", "../src/prog.c",
                                    "\"arguments\": [\"cc\", \"-Isrc\", \"-I\", \"/usr/x\"]") +
                              "\n]\n";
  const Layout input = {{"src/prog.c", ""}};
  // Adds files to the common input and expands "@D" in their contents. This must happen here,
  // because Lay writes contents unchanged and the tool reads the JSON from disk.
  auto with = [&](Layout more) {
    Layout l = input;
    for (auto &[name, content] : more) l.push_back({name, Expand(content)});
    return l;
  };
  // "-I" plus 4093 characters fills a word of exactly 4095. The "-Ib" that follows without a space
  // then starts a new word, which is why a second folder, @D/b/, is expected.
  const std::string longName(4093, 'p');
  // Relative folders are resolved against the entry's "directory". Folders from the JSON come
  // after those of the command line and are dropped if already present. A file given by
  // "--compile-commands" replaces the search, so when it is absent the existing
  // compile_commands.json is not used instead. Entries lacking a directory or file, or whose file
  // name differs in letter case, add nothing. A final "-isystem" with no path after it is ignored,
  // and an entry without its closing brace is not used, while earlier ones still count.
  const SettingsCase cases[] = {
      {"ArgumentArrayExample",
       with({{"compile_commands.json", example}}),
       {"src/prog.c"},
       {"include=@D/dir/inc/", "include=@D/dir/src/", "include=/usr/x/"}},
      {"AfterCommandLineFolders",
       with({{"compile_commands.json", example}}),
       {"-I@D/dir/src", "src/prog.c"},
       {"include=@D/dir/src/", "include=@D/dir/inc/", "include=/usr/x/"}},
      {"NoInputNoSearch", with({{"compile_commands.json", example}}), {}, {}},
      {"GivenFileIsNotProbed",
       with({{"compile_commands.json", example},
             {"cc.json", "[" + Entry("@D", "src/prog.c", "\"command\": \"cc -Igiven\"") + "]"}}),
       {"--compile-commands", "cc.json", "src/prog.c"},
       {"include=@D/given/"}},
      {"GivenMissingFileIsSilent",
       with({{"compile_commands.json", example}}),
       {"--compile-commands=absent.json", "src/prog.c"},
       {}},
      {"CommandWithQuotesAndBackslashes",
       with({{"compile_commands.json",
              "[" + Entry("@D/d", "@D/src/prog.c",
                          "\"command\": \"cc -I'a b' -I\\\"q r\\\" -Ix\\\\\\\\y -iquote  q2 "
                          "-isystem sys -I\\tab -c prog.c -isystem\"") +
                  "]"}}),
       {"src/prog.c"},
       // JSON escapes are not translated: \t is a plain t.
       {"include=@D/d/a b/", "include=@D/d/q r/", "include=@D/d/x\\y/", "include=@D/d/q2/",
        "include=@D/d/sys/", "include=@D/d/tab/"}},
      {"WordCutAfter4095Characters",
       with({{"compile_commands.json",
              "[" + Entry("@D", "src/prog.c", "\"command\": \"cc -I" + longName + "-Ib\"") + "]"}}),
       {"src/prog.c"},
       {"include=@D/" + longName + "/", "include=@D/b/"}},
      {"BracesAndQuotesInsideStrings",
       with({{"compile_commands.json",
              "[" + Entry("@D", "other{.c", "\"command\": \"cc -I}\\\"{x\"") + ",\n" +
                  Entry("@D", "src/prog.c",
                        "\"arguments\": [\"cc\", \"-I{brace}\", \"-I\\\"q\\\"\", \"-Ia]b\"]") +
                  "]"}}),
       {"src/prog.c"},
       {"include=@D/{brace}/", "include=@D/\"q\"/", "include=@D/a]b/"}},
      {"SkippedEntries",
       with({{"compile_commands.json",
              "[" + Entry("@D", "src/other.c", "\"command\": \"cc -Iother\"") + ",\n" +
                  "  {\"file\": \"@D/src/prog.c\", \"command\": \"cc -Inodir\"},\n" +
                  "  {\"directory\": \"@D\", \"command\": \"cc -Inofile\"},\n" +
                  Entry("@D", "SRC/PROG.C", "\"command\": \"cc -Icase\"") + ",\n" +
                  Entry("@D", "src/prog.c", "\"command\": \"cc -Ikept\"") + "]"}}),
       {"src/prog.c"},
       {"include=@D/kept/"}},
      {"UnfinishedEntryEndsTheSearch",
       with({{"compile_commands.json",
              "[" + Entry("@D", "src/prog.c", "\"command\": \"cc -Ifirst\"") + ",\n" +
                  "  {\"directory\": \"@D\", \"file\": \"src/prog.c\", \"command\": \"cc -Ilost\""}}),
       {"src/prog.c"},
       {"include=@D/first/"}},
      {"NoFileIsSilent", input, {"src/prog.c"}, {}},
  };
  for (const SettingsCase &c : cases) {
    SCOPED_TRACE(c.name);
    // RUN_SETTINGS is not used because a compile_commands.json left by one row would be found by
    // the next, and NoFileIsSilent could not hold.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Lay(c.layout);
    ToolRun run = Run(Expand(c.args));
    ExpectSettings(this, c, run);
    // ExpectSettings checks just the names it is given, so a row with no expected lines would let
    // stray include folders pass. Comparing the full list here closes that gap.
    std::vector<std::string> want;
    // Cuts off the prefix without testing for it, so rows of this table may list include lines
    // only.
    for (const std::string &line : Expand(c.expected)) want.push_back(line.substr(strlen("include=")));
    EXPECT_EQ(Values(run.out, "include"), want);
  }
}

TEST_F(VerifierOptionsTest, CompileCommandsProbingOrder) {
  // The order of this list is the search order under test. Note that build/debug comes before
  // build itself.
  const std::vector<std::string> places = {
      "compile_commands.json",       "build/debug/compile_commands.json",
      "build/compile_commands.json", "build/release/compile_commands.json",
      "build/debug-asan/compile_commands.json",
  };
  // With the files from index `first` on present, the one at `first` is read.
  for (size_t first = 0; first < places.size(); first++) {
    SCOPED_TRACE(places[first]);
    // Removes the folder itself as well; Lay makes it again as the parent of the first file.
    std::filesystem::remove_all(dir_);
    Layout layout = {{"src/prog.c", ""}};
    for (size_t i = first; i < places.size(); i++) {
      // Each file names a folder after its own index, so the include output tells which file was
      // read: for first = 2 it must be @D/at2/.
      layout.push_back({places[i], Expand("[" + Entry("@D", "src/prog.c",
                                                      "\"command\": \"cc -Iat" + std::to_string(i) +
                                                          "\"") +
                                          "]")});
    }
    Lay(layout);
    ToolRun run = Run({"src/prog.c"});
    EXPECT_EQ(run.status, 0);
    // The list must hold exactly one folder, which also shows that the search stops at the first
    // file found and does not merge later ones.
    EXPECT_EQ(Values(run.out, "include"),
              std::vector<std::string>{dir_ + "/at" + std::to_string(first) + "/"});
  }
  // A place that does not open (a folder) is passed over; none left is silent.
  std::filesystem::remove_all(dir_);
  // Folders take the names of the first and third places, and the other three places are absent.
  Lay({{"src/prog.c", ""}, {"compile_commands.json/", ""}, {"build/compile_commands.json/", ""}});
  ToolRun run = Run({"src/prog.c"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Values(run.out, "include"), std::vector<std::string>{});
  // The folder is deliberately not cleared: the two blocking folders are still there, so reaching
  // build/release, the fourth place, proves that the search goes on past them.
  Lay({{"build/release/compile_commands.json",
        Expand("[" + Entry("@D", "src/prog.c", "\"command\": \"cc -Irel\"") + "]")}});
  EXPECT_EQ(Values(Run({"src/prog.c"}).out, "include"),
            std::vector<std::string>{dir_ + "/rel/"});
}

// --- Data model ----------------------------------------------------------------

TEST_F(VerifierOptionsTest, DataModelFollowsTheOptions) {
  // The name of the rules chosen by architecture is put together from two options: "--endian
  // little" adds a leading S and "--arch 64" a trailing 64, so both give Snaive_C_Rules64 and
  // big-endian 64 gives naive_C_Rules64. "--CRules" replaces the final choice, but the one by
  // architecture is still computed and printed, as the last row shows.
  const SettingsCase cases[] = {
      {"Initial",
       {},
       {},
       {"pointer size=4", "long=6", "unsigned long=7", "size_t=7", "ptrdiff_t=6",
        "CRules by arch=naive_C_Rules", "CRules=naive_C_Rules"}},
      {"Lp64Little",
       {},
       {"--arch", "64", "--endian", "little"},
       {"pointer size=8", "long=10", "unsigned long=11", "size_t=9", "ptrdiff_t=8",
        "CRules by arch=Snaive_C_Rules64", "CRules=Snaive_C_Rules64"}},
      {"Lp64Big", {}, {"--arch=64", "--endian=big"}, {"CRules=naive_C_Rules64"}},
      {"Ilp32Little", {}, {"--endian", "little"}, {"pointer size=4", "CRules=Snaive_C_Rules"}},
      {"CRulesWins",
       {},
       {"--CRules", "My.Rules", "--arch", "64", "--endian", "little"},
       {"CRules by arch=Snaive_C_Rules64", "CRules=My.Rules", "CRules module=My.Rules"}},
  };
  RUN_SETTINGS(cases);
}

}  // namespace
