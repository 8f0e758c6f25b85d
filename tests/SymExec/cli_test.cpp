/*
 * Exercises the command-line option code from single descriptors up to whole parses. Constructors
 * fill CliOption records, CliRunAction applies one record to its values, and a table gathers
 * records by category for CliParse to search. Tests of single actions run in the test process and
 * check the stored targets or the returned error text. Help and parsing run in a child process,
 * because their results are printed output and an exit code. Tokens from argument files are read
 * straight from the vector that CliReadArgsFile fills.
 */
#include "SymExec/Cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assertions/mapping.h"
#include "common/list.h"
#include "common/path.h"
#include "tests/common/child_run.h"
#include "tests/common/temp_dir.h"

namespace {

// Every entry is followed by a bar, so order, duplicates and empty entries all show in one
// comparison: two entries "inc/" give "inc/|inc/|". A null list and an empty one both give "".
std::string Listed(const StringList *list) {
  std::string s;
  for (const StringListNode *n = list != nullptr ? list->head : nullptr; n; n = n->next) {
    s += std::string(n->str) + "|";
  }
  return s;
}

TEST(CliTest, ConstructorsFillWholeDescriptors) {
  int32_t flag = 0;
  const char *text = nullptr;
  CliOption o;
  memset(&o, 0xAB, sizeof o);  // every field must be written
  CliFlagOption(&o, "--f", &flag, 7, "help");
  EXPECT_STREQ(o.name, "--f");
  EXPECT_EQ(o.metavar, nullptr);
  EXPECT_EQ(o.category, 0);
  EXPECT_EQ(o.match_kind, CLI_MATCH_FLAG);
  EXPECT_EQ(o.action, CLI_ACTION_STORE_INT);
  EXPECT_EQ(o.callback, nullptr);
  EXPECT_EQ(o.matcher, nullptr);
  EXPECT_EQ(o.target, &flag);
  // A flag keeps the number it stores in range.value, the field that holds the lower bound of a
  // range option; range.maximum is then 0.
  EXPECT_EQ(o.range.value, 7);
  EXPECT_EQ(o.range.maximum, 0);
  EXPECT_EQ(o.display_name, nullptr);

  struct Case {
    const char *name;
    CliOption option;
    int32_t kind, action;
    const char *metavar;
  };
  CliOption s, r, in, out, pos, map, inc, custom;
  CliStringOption(&s, "--s", &text, "m", "h");
  CliIntRangeOption(&r, "--r", &flag, 1, 9, "r", "n", "h");
  // Null targets are enough from here on, since no action is run on these descriptors; only their
  // fields are compared.
  CliInputFileOption(&in, "--in", nullptr, nullptr, "h");
  CliOutputFileOption(&out, "--out", nullptr, nullptr, "h");
  CliPositionalInputOption(&pos, nullptr, nullptr, "input-file", "h");
  CliFolderMapOption(&map, "-slp", nullptr, nullptr, "h");
  CliIncludeDirOption(&inc, nullptr, "h");
  CliCustomOption(&custom, "--c", CLI_MATCH_VALUE, nullptr, nullptr);
  // Each row copies its descriptor, so the table has to be built after the constructors above have
  // run.
  const Case cases[] = {
      {"String", s, CLI_MATCH_VALUE, CLI_ACTION_STORE_STRING, "m"},
      {"Range", r, CLI_MATCH_VALUE, CLI_ACTION_INT_RANGE, "n"},
      {"Input", in, CLI_MATCH_VALUE, CLI_ACTION_OPEN_INPUT, "file"},
      {"Output", out, CLI_MATCH_VALUE, CLI_ACTION_OPEN_OUTPUT, "file"},
      {"Positional", pos, CLI_MATCH_POSITIONAL, CLI_ACTION_OPEN_INPUT, "input-file"},
      {"FolderMap", map, CLI_MATCH_TWO_VALUES, CLI_ACTION_FOLDER_MAP, "<folder> <logic-path>"},
      {"IncludeDir", inc, CLI_MATCH_CUSTOM, CLI_ACTION_INCLUDE_DIR, "path"},
      {"Custom", custom, CLI_MATCH_VALUE, CLI_ACTION_CALLBACK, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.option.match_kind, c.kind);
    EXPECT_EQ(c.option.action, c.action);
    // EXPECT_STREQ accepts two null pointers as equal, which is what the Custom row with its null
    // metavar relies on.
    EXPECT_STREQ(c.option.metavar, c.metavar);
  }
  // These two kinds are not found by name: the positional option has match kind
  // CLI_MATCH_POSITIONAL, and the include option carries a matcher function instead.
  EXPECT_EQ(pos.name, nullptr);
  EXPECT_EQ(inc.name, nullptr);
  EXPECT_EQ(inc.matcher, CliMatchIncludePrefix);
  EXPECT_EQ(r.range.value, 1);
  EXPECT_EQ(r.range.maximum, 9);
  EXPECT_STREQ(r.display_name, "r");
  EXPECT_EQ(custom.help, nullptr);
}

// A bare "-I" matches although no path follows; the action reports the missing path later
// (IncludeAlone in ActionsStoreOrExplain). The match is case-sensitive, so "-isystem" is not taken
// for an include folder.
TEST(CliTest, IncludePrefixMatcher) {
  EXPECT_TRUE(CliMatchIncludePrefix(nullptr, "-I"));
  EXPECT_TRUE(CliMatchIncludePrefix(nullptr, "-Iinc"));
  EXPECT_FALSE(CliMatchIncludePrefix(nullptr, "-i"));
  EXPECT_FALSE(CliMatchIncludePrefix(nullptr, "-"));
  EXPECT_FALSE(CliMatchIncludePrefix(nullptr, "I"));
  EXPECT_FALSE(CliMatchIncludePrefix(nullptr, "-isystem"));
}

TEST(CliTest, TableGrowsFromEightByDoublingAndStampsCategories) {
  int32_t target = 0;
  std::vector<CliOption> options(11);
  for (CliOption &o : options) CliFlagOption(&o, "--x", &target, 1, nullptr);
  CliOptionTable table;
  CliOptionTableInit(&table);
  EXPECT_EQ(table.items, nullptr);
  // A count of zero or below adds nothing and allocates nothing, so the capacity is still 0 after
  // both calls.
  CliOptionsAppend(&table, 3, options.data(), 0);
  CliOptionsAppend(&table, 3, options.data(), -2);
  EXPECT_EQ(table.capacity, 0);
  CliOptionsAppend(&table, 3, options.data(), 1);
  EXPECT_EQ(table.capacity, 8);
  // One item is already held, so 1 + 11 = 12 no longer fits in 8 and the capacity doubles once to
  // 16.
  CliOptionsAppend(&table, 5, options.data(), 11);
  EXPECT_EQ(table.count, 12);
  EXPECT_EQ(table.capacity, 16);
  // The category comes from the append call, not from the descriptor: item 0 came with the first
  // call (3), and item 11 is the last one of the second call (5).
  EXPECT_EQ(table.items[0].category, 3);
  EXPECT_EQ(table.items[11].category, 5);
  EXPECT_EQ(options[0].category, 0);  // the caller's descriptors stay as they were
  CliOptionTableFree(&table);
  EXPECT_EQ(table.count, 0);
  EXPECT_EQ(table.capacity, 0);
  CliOptionTableFree(nullptr);
}

// One run of CliRunAction: value and second are passed on as its two value arguments, and ok is
// compared as a truth value, so any non-zero return counts as success.
struct ActionCase {
  const char *name;
  CliOption option;
  const char *value;
  const char *second;
  int ok;
  const char *error;  // exact text when ok is 0
};

TEST(CliTest, ActionsStoreOrExplain) {
  int32_t number = -1;
  const char *text = nullptr;
  StringList *dirs = nullptr;
  CliOption flag, range, str, inc, callback, help, bad;
  CliFlagOption(&flag, "--f", &number, 5, nullptr);
  CliIntRangeOption(&range, "--arch", &number, 32, 64, "arch", "32|64", nullptr);
  CliStringOption(&str, "--s", &text, "x", nullptr);
  CliIncludeDirOption(&inc, &dirs, nullptr);
  CliCustomOption(&callback, "--c", CLI_MATCH_FLAG, nullptr, nullptr);
  // Copies of the flag with only the action changed reach two error branches: an action
  // CliRunAction does not expect to be given, and a number that is no known action.
  help = flag;
  help.action = CLI_ACTION_PRINT_HELP;
  bad = flag;
  bad.action = 9;
  // Both bounds are inclusive, so 32 and 64 pass while 16 and 65 do not. The twenty-digit number
  // is too large even for 64 bits and must still be reported as out of range, not as a
  // non-integer. Text with no digits, or with anything after them, is the other error.
  const ActionCase cases[] = {
      {"Flag", flag, nullptr, nullptr, 1, nullptr},
      {"RangeLow", range, "32", nullptr, 1, nullptr},
      {"RangeHigh", range, "64", nullptr, 1, nullptr},
      {"RangeBelow", range, "16", nullptr, 0, "arch should be in [32, 64]"},
      {"RangeAbove", range, "65", nullptr, 0, "arch should be in [32, 64]"},
      {"RangeOverflow", range, "99999999999999999999", nullptr, 0, "arch should be in [32, 64]"},
      {"RangeNoDigits", range, "abc", nullptr, 0, "arch should be an integer"},
      {"RangeEmpty", range, "", nullptr, 0, "arch should be an integer"},
      {"RangeTrailing", range, "64bit", nullptr, 0, "arch should be an integer"},
      {"String", str, "v", nullptr, 1, nullptr},
      {"IncludeAlone", inc, "-I", nullptr, 0, "missing include path after -I"},
      {"MissingCallback", callback, nullptr, nullptr, 0,
       "internal error: missing handler for option"},
      {"PrintHelp", help, nullptr, nullptr, 0, "internal error: unexpected CLI_ACTION_PRINT_HELP"},
      {"UnknownAction", bad, nullptr, nullptr, 0, "internal error: unknown option action"},
  };
  for (const ActionCase &c : cases) {
    SCOPED_TRACE(c.name);
    char *error = nullptr;
    EXPECT_EQ(CliRunAction(&c.option, c.value, c.second, &error) != 0, c.ok != 0);
    if (c.ok) {
      EXPECT_EQ(error, nullptr);
    } else {
      ASSERT_NE(error, nullptr);
      EXPECT_STREQ(error, c.error);
    }
    // The message belongs to the caller. After a success the pointer is still null, and free
    // accepts that.
    free(error);
  }
  // Set by the String row of the loop; no later row writes to text.
  EXPECT_STREQ(text, "v");
  // A second value is a new copy; the first stays valid (never released).
  const char *first = text;
  char *error = nullptr;
  EXPECT_TRUE(CliRunAction(&str, "w", nullptr, &error));
  EXPECT_STREQ(text, "w");
  EXPECT_STREQ(first, "v");
  // Comes last because text and first are still read just above.
  CliReset();
}

// A slash is added only where the path does not already end in a separator, and a backslash counts
// as one: "inc" becomes "inc/", while "inc/" and "win\" stay as they are. Repeated folders are
// kept, in the order given.
TEST(CliTest, IncludeDirectoriesKeepTheirSeparator) {
  StringList *dirs = nullptr;
  CliOption inc;
  CliIncludeDirOption(&inc, &dirs, nullptr);
  for (const char *arg : {"-Iinc", "-Iinc/", "-Iwin\\", "-Iinc", "-I/abs/x"}) {
    char *error = nullptr;
    EXPECT_TRUE(CliRunAction(&inc, arg, nullptr, &error)) << arg;
  }
  EXPECT_EQ(Listed(dirs), "inc/|inc/|win\\|inc/|/abs/x/|");
  StringListFree(dirs);
}

class CliFileTest : public TempDirTest {
 protected:
  CliFileTest() : TempDirTest("orvo_cli") {}
};

// The folder is stored under its cleaned absolute path: "/a/./b//" below the temporary folder
// becomes "/a/b". Nothing here creates that folder, so mapping it must not depend on its being on
// disk.
TEST_F(CliFileTest, FolderMapUsesFullPathsAndReplaces) {
  charMapping *mapping = charMappingNew(1);
  StringList *folders = nullptr;
  CliOption map;
  CliFolderMapOption(&map, "-slp", &mapping, &folders, nullptr);
  const std::string deep = dir_ + "/a/./b//";
  struct Case {
    const char *folder;
    const char *logic;
  };
  // Two folders are each given twice in different order and spelling. The folder list gains an
  // entry for every call, four in all, while the mapping keeps the last value for each path: "L2"
  // and "Root2".
  const Case cases[] = {{deep.c_str(), "L1"}, {"/", "Root"}, {"////", "Root2"}, {deep.c_str(), "L2"}};
  for (const Case &c : cases) {
    char *error = nullptr;
    EXPECT_TRUE(CliRunAction(&map, c.folder, c.logic, &error)) << c.folder;
  }
  // Trailing separators go, except that the root stays itself.
  EXPECT_EQ(Listed(folders), dir_ + "/a/b|/|/|" + dir_ + "/a/b|");
  const MappingValue *v = charMappingFind((dir_ + "/a/b").c_str(), mapping);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->tag, MAPPING_VALUE_RAW);
  EXPECT_STREQ(static_cast<const char *>(v->payload), "L2");
  EXPECT_STREQ(static_cast<const char *>(charMappingFind("/", mapping)->payload), "Root2");
  // A folder with no absolute form does not exist.
  char *error = nullptr;
  // The rejected folder is quoted as it was given, so an empty one leaves two spaces in the
  // message.
  EXPECT_FALSE(CliRunAction(&map, "", "L", &error));
  EXPECT_STREQ(error, "folder path  does not exist");
  free(error);
  EXPECT_FALSE(CliRunAction(&map, "bad\xff", "L", &error));
  EXPECT_STREQ(error, "folder path bad\xff does not exist");
  free(error);
  charMappingFree(mapping);
  StringListFree(folders);
  CliReset();
}

// Both options write to the same stream and name, so the steps depend on their order: each stream
// is closed, and name is freed and cleared, before the output option runs.
TEST_F(CliFileTest, OpenActions) {
  FILE *stream = nullptr;
  char *name = nullptr;
  CliOption in, out;
  CliInputFileOption(&in, "--input-file", &stream, &name, nullptr);
  CliOutputFileOption(&out, "--out", &stream, &name, nullptr);
  Write("a.c", "int x;");
  char *error = nullptr;
  EXPECT_FALSE(CliRunAction(&in, Path("missing.c").c_str(), nullptr, &error));
  EXPECT_EQ(std::string(error), "cannot open file " + Path("missing.c") + ": No such file or directory");
  free(error);
  // A failed open must leave name null; otherwise the next input would look like a second one.
  EXPECT_EQ(name, nullptr);
  ASSERT_TRUE(CliRunAction(&in, Path("a.c").c_str(), nullptr, &error));
  EXPECT_EQ(std::string(name), Path("a.c"));
  ASSERT_NE(stream, nullptr);
  fclose(stream);
  // Clearing stream but leaving name set shows that the refusal below does not depend on an open
  // stream.
  stream = nullptr;
  // A second input is refused before anything is opened.
  EXPECT_FALSE(CliRunAction(&in, Path("missing.c").c_str(), nullptr, &error));
  // The path is that of a missing file, so an attempt to open it would have given the "cannot open
  // file" message instead.
  EXPECT_STREQ(error, "input file specified more than once");
  free(error);
  EXPECT_EQ(stream, nullptr);
  free(name);
  name = nullptr;
  // Output opens for writing, truncating.
  Write("o.txt", "old");
  ASSERT_TRUE(CliRunAction(&out, Path("o.txt").c_str(), nullptr, &error));
  // Read before the stream is closed: opening alone has already emptied the file, as nothing was
  // written to it.
  EXPECT_EQ(Read("o.txt"), "");
  fclose(stream);
  free(name);
}

// Written by Recording on each call; a test that counts calls must set g_calls to zero first.
int g_calls;
std::string g_seen;
// Notes both values as "v,w", with "-" for a null one, then refuses the value "no". A refusal
// returns 0 and hands the caller an allocated message to free.
int Recording(const CliOption *, const char *v, const char *w, char **error) {
  g_calls++;
  g_seen = std::string(v != nullptr ? v : "-") + "," + (w != nullptr ? w : "-");
  if (v != nullptr && strcmp(v, "no") == 0) {
    *error = CliFormatError("refused %s", v);
    return 0;
  }
  return 1;
}

TEST(CliTest, CallbacksGetBothValues) {
  CliOption c;
  CliCustomOption(&c, "--c", CLI_MATCH_TWO_VALUES, Recording, nullptr);
  char *error = nullptr;
  g_calls = 0;
  EXPECT_TRUE(CliRunAction(&c, "a", "b", &error));
  EXPECT_EQ(g_seen, "a,b");
  EXPECT_FALSE(CliRunAction(&c, "no", nullptr, &error));
  EXPECT_STREQ(error, "refused no");
  free(error);
  // The refused call counts too, since Recording increments before it decides.
  EXPECT_EQ(g_calls, 2);
}

TEST(CliTest, FormatError) {
  char *text = CliFormatError("%s=%d", "x", 3);
  EXPECT_STREQ(text, "x=3");
  free(text);
}

// Returns what CliPrintHelp writes to standard output. The flush inside the child pushes buffered
// text out before the child ends.
std::string Help(const char *program, const char *description, const std::vector<CliOption> &opts) {
  ChildResult r = RunInChild([&] {
    CliPrintHelp(program, description, opts.data(), static_cast<int32_t>(opts.size()));
    fflush(stdout);
  });
  return r.out;
}

// The left column is two spaces, the name padded to 30 characters, and one space, so help texts
// start after 33 characters. A 40-character name overruns this and is followed by a single space;
// a 130-character one is cut to 127. Without a help text there is no padding either.
TEST(CliTest, HelpColumnsAndSections) {
  int32_t target = 0;
  const char *text = nullptr;
  const std::string name40 = "--" + std::string(38, 'w');
  const std::string name130 = "--" + std::string(128, 'z');
  std::vector<CliOption> opts(8);
  CliFlagOption(&opts[0], name40.c_str(), &target, 1, "Forty");
  CliFlagOption(&opts[1], "--quiet", &target, 1, nullptr);
  CliStringOption(&opts[2], "--name", &text, "n", "Value");
  CliFolderMapOption(&opts[3], "-map", nullptr, nullptr, "Two");
  CliPositionalInputOption(&opts[4], nullptr, nullptr, "in", "Positional");
  CliFlagOption(&opts[5], name130.c_str(), &target, 1, "Cut");
  // A program's own general option is listed only with a help text.
  CliFlagOption(&opts[6], "--hidden", &target, 1, nullptr);
  CliFlagOption(&opts[7], "--shown", &target, 1, "Listed under General");
  // The vector holds the output options first, yet the expected text lists General, Input, Output
  // and Assertion format, so sections follow a fixed order and not that of the vector. Inside a
  // section the vector's order is kept.
  for (int i = 0; i < 4; i++) opts[i].category = CLI_CATEGORY_OUTPUT;
  opts[4].category = CLI_CATEGORY_INPUT;
  opts[5].category = CLI_CATEGORY_ASSERTION_FORMAT;
  opts[6].category = CLI_CATEGORY_GENERAL;
  opts[7].category = CLI_CATEGORY_GENERAL;
  const std::string general =
      "General:\n"
      "  -h, --help                     Show this help message\n"
      "  @<file>                        Read additional command line arguments from file\n"
      "  --args-file <file>             Read additional command line arguments from file\n";
  const std::string shown = "  --shown                        Listed under General\n";
  EXPECT_EQ(Help("prog", "About it.", opts),
            "Usage: prog [options] [in]\n"
            "\n"
            "About it.\n"
            "\n" +
                general + shown +
                "\n"
                "Input:\n"
                "  <in>                           Positional\n"
                "\n"
                "Output:\n"
                "  " + name40 + " Forty\n"
                "  --quiet\n"
                "  --name <n>                     Value\n"
                "  -map <folder> <logic-path>     Two\n"
                "\n"
                "Assertion format:\n"
                "  " + name130.substr(0, 127) + " Cut\n"
                "\n");
  // Without a positional descriptor and with an empty description.
  std::vector<CliOption> none;
  // An empty and a null description both drop the paragraph, and the built-in General lines are
  // printed even without descriptors.
  EXPECT_EQ(Help("p", "", none), "Usage: p [options]\n\n" + general + "\n");
  EXPECT_EQ(Help("p", nullptr, none), "Usage: p [options]\n\n" + general + "\n");
}

// The tokens an argument file yields, read through CliReadArgsFile.
class CliArgsFileTest : public TempDirTest {
 protected:
  CliArgsFileTest() : TempDirTest("orvo_args") {}
  // Writes the bytes to a file and returns the tokens read from it. The vector starts empty and
  // the reader allocates both the strings and the array, so each string is copied before it is
  // freed and the array goes last.
  std::vector<std::string> Tokens(const std::string &bytes) {
    Write("args", bytes);
    CliArgVector args{nullptr, 0, 0};
    CliReadArgsFile(&args, Path("args").c_str(), 1);
    std::vector<std::string> tokens;
    for (int32_t i = 0; i < args.count; i++) {
      tokens.push_back(args.items[i]);
      free(args.items[i]);
    }
    free(args.items);
    return tokens;
  }
};

TEST_F(CliArgsFileTest, Tokenizer) {
  struct Case {
    const char *name;
    std::string bytes;
    std::vector<std::string> tokens;
  };
  const std::string longToken(100, 'k');
  // Runs of white space separate once, so "\r\v" between d and e yields no empty token, whereas
  // empty quotes do yield one. Quotes only group: "ab'c d'e" is the single token "abc de". The row
  // with a NUL gives its length, 7, because a plain literal would stop at that byte and never put
  // "c d" in the file.
  const Case cases[] = {
      {"WhiteSpace", "a b\tc\nd\r\ve\ff", {"a", "b", "c", "d", "e", "f"}},
      {"Empty", "", {}},
      {"OnlyBlanks", " \n\t ", {}},
      {"QuotedPiecesJoin", "ab'c d'e", {"abc de"}},
      {"DoubleQuotes", "\"x y\" z", {"x y", "z"}},
      {"OtherQuoteInside", "'say \"hi\"' \"it's\"", {"say \"hi\"", "it's"}},
      {"EscapedBlank", "a\\ b", {"a b"}},
      {"EscapedQuoteInQuotes", "\"a\\\"b\"", {"a\"b"}},
      {"EscapedBackslash", "\"\\\\\" c\\\\d", {"\\", "c\\d"}},
      {"EmptyQuotes", "x \"\" '' y", {"x", "", "", "y"}},
      {"FinalBackslash", "end\\", {"end\\"}},
      {"LoneAt", "@ x", {"@", "x"}},
      {"NulEndsTheContent", std::string("a b\0c d", 7), {"a", "b"}},
      {"LongToken", "s " + longToken + " t", {"s", longToken, "t"}},
      {"LongQuotedToken", "'" + longToken + " " + longToken + "'",
       {longToken + " " + longToken}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Tokens(c.bytes), c.tokens);
  }
}

TEST_F(CliArgsFileTest, NestedFilesReadInPlace) {
  Write("inner", "two 'three'");
  // "@inner" built from quotes still names a file.
  const std::string inner = Path("inner");
  // The nested file's tokens land between "one" and "four", and its own quotes are removed by the
  // same rules.
  EXPECT_EQ(Tokens("one \"@" + inner + "\" four"),
            (std::vector<std::string>{"one", "two", "three", "four"}));
}

// Runs CliParse on "prog" plus args. The program name is inserted before any pointer is taken,
// since inserting moves the strings. "parsed" appears only if CliParse returns, which tells a
// normal parse from one that ended the process.
ChildResult ParseInChild(const CliOptionTable *table, std::vector<std::string> args) {
  return RunPlainInChild([&] {
    args.insert(args.begin(), "prog");
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    CliParse(static_cast<int>(argv.size()), argv.data(), "", table);
    printf("parsed\n");
    fflush(stdout);
  });
}

TEST(CliTest, ParseWithAnEmptyTable) {
  CliOptionTable empty;
  CliOptionTableInit(&empty);
  ChildResult r = ParseInChild(&empty, {});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "parsed\n");
  r = ParseInChild(&empty, {"file.c"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "fatal error: unknown option: file.c\n");
  // Help needs no table.
  r = ParseInChild(&empty, {"-h", "file.c"});
  EXPECT_EQ(r.exitCode, 0);
  // Searching backwards from position 0 can match only at the start, so this checks the first line
  // and leaves the rest of the help open.
  EXPECT_EQ(r.out.rfind("Usage: prog [options]\n", 0), 0u);
}

TEST(CliTest, ParseTakesTheFirstDescriptorInTableOrder) {
  int32_t a = 0, b = 0;
  CliOption o[3];
  CliFlagOption(&o[0], "--x", &a, 1, nullptr);
  CliFlagOption(&o[1], "--x", &b, 2, nullptr);
  CliCustomOption(&o[2], "--pair", CLI_MATCH_TWO_VALUES, Recording, nullptr);
  CliOptionTable table;
  CliOptionTableInit(&table);
  CliOptionsAppend(&table, CLI_CATEGORY_EXECUTION, o, 3);
  ChildResult r = RunPlainInChild([&] {
    // The arguments are arrays, not literals, because argv takes pointers to writable characters.
    char prog[] = "p", x[] = "--x", pair[] = "--pair", v[] = "no", w[] = "w";
    char *argv[] = {prog, x, pair, v, w};
    CliParse(5, argv, nullptr, &table);
  });
  // The first "--x" descriptor took the flag; the callback's error is the message.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "fatal error: refused no\n");
  r = RunPlainInChild([&] {
    char prog[] = "p", x[] = "--x";
    char *argv[] = {prog, x};
    CliParse(2, argv, nullptr, &table);
    // Printed in the child, because what it stores in a and b does not reach the parent's
    // variables.
    printf("%d %d\n", a, b);
    fflush(stdout);
  });
  EXPECT_EQ(r.out, "1 0\n");
  CliOptionTableFree(&table);
}

}  // namespace
