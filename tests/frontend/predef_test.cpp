// The predefined macros: under --arch 64 --endian little every macro gcc
// predefines on this machine (`gcc -dM -E`, run here) is defined with gcc's
// body, and nothing else is predefined beyond __LINE__, __FILE__ and the
// names whose value only the compile knows; under every other target each
// name gcc or clang predefines stops the run when a file tests or uses it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/settings.h"
#include "frontend/preproc.h"
#include "tests/checker/run_helper.h"
#include "tests/frontend/gcc_reference.h"

namespace {

struct GccMacro {
  bool function_like = false;
  std::string params;
  std::string body;
};

// name -> macro, as `CC -dM -E` prints them for C; empty when CC is missing.
std::map<std::string, GccMacro> DumpMacros(const std::string &cc) {
  std::map<std::string, GccMacro> macros;
  testrun::ScratchDir dir;
  testrun::Result dump = gcc_reference::RunCompiler(cc, {"-dM", "-E", "-x", "c", "/dev/null"}, dir.path);
  if (dump.status != 0) return macros;
  std::istringstream lines(dump.out);
  for (std::string line; std::getline(lines, line);) {
    const std::string lead = "#define ";
    if (line.compare(0, lead.size(), lead) != 0) continue;
    size_t i = lead.size();
    size_t start = i;
    while (i < line.size() && (isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) i++;
    std::string name = line.substr(start, i - start);
    GccMacro m;
    if (i < line.size() && line[i] == '(') {
      size_t close = line.find(')', i);
      m.function_like = true;
      m.params = line.substr(i + 1, close - i - 1);
      i = close + 1;
    }
    while (i < line.size() && line[i] == ' ') i++;
    m.body = line.substr(i);
    macros[name] = m;
  }
  return macros;
}

// The tokens of a body as gcc spells them: names, numbers, strings and
// punctuators (two-character ones kept whole).
std::vector<std::string> Tokens(const std::string &text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == ' ') {
      i++;
    } else if (isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t s = i;
      while (i < text.size() && (isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) i++;
      out.push_back(text.substr(s, i - s));
    } else if (isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < text.size() && isdigit(static_cast<unsigned char>(text[i + 1])))) {
      size_t s = i;
      while (i < text.size() && (isalnum(static_cast<unsigned char>(text[i])) || text[i] == '.' ||
                                 text[i] == '_' ||
                                 ((text[i] == '+' || text[i] == '-') &&
                                  (text[i - 1] == 'e' || text[i - 1] == 'E'))))
        i++;
      out.push_back(text.substr(s, i - s));
    } else if (c == '"') {
      size_t s = i++;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      out.push_back(text.substr(s, ++i - s));
    } else {
      static const char *const kTwo[] = {"##", "<<", ">>", "==", "!=", "<=", ">=", "&&", "||"};
      std::string two = text.substr(i, 2);
      bool whole = false;
      for (const char *t : kTwo) whole = whole || two == t;
      out.push_back(whole ? two : std::string(1, c));
      i += whole ? 2 : 1;
    }
  }
  return out;
}

// An integer literal's value and suffix as the scanner reads them.
bool IntegerLiteral(const std::string &spelling, uint64_t *value, int *is_unsigned, int *longs) {
  if (spelling.empty() || !isdigit(static_cast<unsigned char>(spelling[0]))) return false;
  if (spelling.find_first_of(".eEpP") != std::string::npos &&
      spelling.compare(0, 2, "0x") != 0)
    return false;
  size_t end = spelling.find_last_not_of("uUlL") + 1;
  *value = strtoull(spelling.substr(0, end).c_str(), nullptr, 0);
  std::string suffix = spelling.substr(end);
  *is_unsigned = suffix.find_first_of("uU") != std::string::npos;
  *longs = 0;
  for (char s : suffix) *longs += s == 'l' || s == 'L';
  return true;
}

// Compares one token of the front end's body with gcc's spelling of it.
std::string Mismatch(const PreprocToken &t, const std::string &spelling) {
  uint64_t value = 0;
  int is_unsigned = 0, longs = 0;
  if (t.number == PT_NATLIT) {
    if (!IntegerLiteral(spelling, &value, &is_unsigned, &longs)) return "integer for " + spelling;
    if (value != t.value.number || is_unsigned != (t.value.is_unsigned != 0) ||
        longs != t.value.long_count)
      return "value of " + spelling;
    return "";
  }
  std::string text;
  if (t.number == PT_STRINGLIT) {
    text = std::string("\"") + t.value.text + "\"";
  } else if (TokenCarriesText(t.number)) {
    text = t.value.text != nullptr ? t.value.text : "";
  } else if (TokenSpelling(t.number) != nullptr) {
    text = TokenSpelling(t.number);
  } else {
    // Keywords: their kind name, PT_LONG for long.
    std::string kind = TokenKindName(t.number);
    for (size_t i = 3; i < kind.size(); i++) text += static_cast<char>(tolower(kind[i]));
  }
  return text == spelling ? "" : text + " for " + spelling;
}

class PredefinedMacros : public ::testing::Test {
 protected:
  void Define(int32_t arch, const char *endian) {
    ParasArch = arch;
    ParasEndian = endian;
    PreprocMacroTableClear();
    PreprocDefinePredefined();
  }
  void TearDown() override {
    PreprocMacroTableClear();
    SettingsReset();
  }
};

// What gcc takes as defined without a -dM line, of the names the table of
// compiler names holds.
const char *const kBuiltinNames[] = {
    "__LINE__",          "__FILE__",         "__BASE_FILE__",      "__COUNTER__",
    "__DATE__",          "__FILE_NAME__",    "__INCLUDE_LEVEL__",  "__TIME__",
    "__TIMESTAMP__",     "__has_attribute",  "__has_builtin",      "__has_c_attribute",
    "__has_include",     "__has_include_next", "_Pragma",          "__has_cpp_attribute"};

// The names the compile options decide: testing one stops under every target.
const char *const kOptionNames[] = {"__NO_INLINE__", "__OPTIMIZE__", "__OPTIMIZE_SIZE__"};

bool IsOption(const std::string &name) {
  for (const char *option : kOptionNames)
    if (name == option) return true;
  return false;
}

// Every name of the front end's table of compiler names.
std::vector<std::string> CompilerNames() {
  std::vector<std::string> names;
  for (int32_t i = 0; PreprocCompilerName(i) != nullptr; i++) names.push_back(PreprocCompilerName(i));
  return names;
}

TEST_F(PredefinedMacros, X8664LittleEndianHasGccsBodies) {
  std::map<std::string, GccMacro> gcc = DumpMacros("gcc");
  ASSERT_FALSE(gcc.empty()) << "gcc -dM -E printed nothing";
  Define(64, "little");
  int32_t count = 0;
  const PredefinedMacroText *table = PreprocGccMacros(&count);
  // The table the front end reads is what gcc prints, name for name.
  std::set<std::string> table_names;
  for (int32_t i = 0; i < count; i++) {
    table_names.insert(table[i].name);
    auto it = gcc.find(table[i].name);
    if (it == gcc.end()) {
      ADD_FAILURE() << table[i].name << " is predefined but gcc does not define it";
      continue;
    }
    EXPECT_EQ(table[i].params != nullptr, it->second.function_like) << table[i].name;
    if (table[i].params != nullptr) {
      EXPECT_EQ(table[i].params, it->second.params);
    }
    EXPECT_EQ(Tokens(table[i].body), Tokens(it->second.body)) << table[i].name;
  }
  for (const auto &[name, m] : gcc) EXPECT_TRUE(table_names.count(name)) << name << " is missing";
  // And the macro table holds those bodies as the scanner reads them.
  for (int32_t i = 0; i < count; i++) {
    const PreprocMacro *m = PreprocMacroFind(table[i].name);
    ASSERT_NE(m, nullptr) << table[i].name;
    if (PreprocPredefinedCannotExpand(&table[i])) {
      EXPECT_EQ(m->builtin, PREPROC_BUILTIN_OPAQUE) << table[i].name;
      continue;
    }
    if (IsOption(table[i].name)) {
      EXPECT_EQ(m->builtin, PREPROC_BUILTIN_UNKNOWN) << table[i].name;
      continue;
    }
    EXPECT_EQ(m->builtin, PREPROC_BUILTIN_NONE) << table[i].name;
    EXPECT_EQ(m->function_like != 0, table[i].params != nullptr) << table[i].name;
    std::vector<std::string> spelled = Tokens(table[i].body);
    ASSERT_EQ(m->body_length, static_cast<int32_t>(spelled.size())) << table[i].name;
    for (int32_t k = 0; k < m->body_length; k++)
      EXPECT_EQ(Mismatch(m->body[k], spelled[k]), "") << table[i].name << " token " << k;
  }
  // Beside gcc's macros, the names whose value the compile gives are defined
  // and every other name some compiler predefines on some target stops.
  for (const char *name : kBuiltinNames) EXPECT_NE(PreprocMacroFind(name), nullptr) << name;
  std::set<std::string> all = table_names;
  for (const std::string &name : CompilerNames()) {
    all.insert(name);
    if (table_names.count(name)) continue;
    const PreprocMacro *m = PreprocMacroFind(name.c_str());
    ASSERT_NE(m, nullptr) << name;
    bool gcc_builtin = false;
    for (const char *b : kBuiltinNames) gcc_builtin = gcc_builtin || name == b;
    if (!gcc_builtin) {
      EXPECT_EQ(m->builtin, PREPROC_BUILTIN_UNKNOWN) << name;
    }
  }
  for (const char *name : kBuiltinNames) all.insert(name);
  for (const char *name : kOptionNames) all.insert(name);
  EXPECT_EQ(PreprocMacroTableSize(), static_cast<int32_t>(all.size()));
  for (const char *name : {"__clang__", "__BIG_ENDIAN__", "__i386__", "__ILP32__", "__OPTIMIZE__"})
    EXPECT_EQ(PreprocMacroFind(name)->builtin, PREPROC_BUILTIN_UNKNOWN) << name;
}

// Name by name, `#ifdef NAME` as gcc reads it under the default target: the
// front end takes the same branch or stops. Every name of the table of
// compiler names is asked, and the names a compiler might take as defined
// without listing them.
TEST_F(PredefinedMacros, IfdefAgreesWithGccNameByName) {
  std::vector<std::string> names = CompilerNames();
  for (const char *extra : {"__VA_ARGS__", "__VA_OPT__", "__has_embed", "__MODULE__",
                            "__has_constexpr_builtin", "__is_target_variant_os", "__STDC__",
                            "__SANITIZE_ADDRESS__", "__FAST_MATH__", "__STRICT_ANSI__", "main"})
    names.push_back(extra);
  std::string text;
  for (size_t i = 0; i < names.size(); i++)
    text += "#ifdef " + names[i] + "\nyes" + std::to_string(i) + "\n#else\nno" + std::to_string(i) +
            "\n#endif\n";
  testrun::Result gcc = gcc_reference::GccText({"-E", "-P"}, text);
  ASSERT_EQ(gcc.status, 0) << gcc.err;
  std::set<std::string> words;
  std::istringstream out(gcc.out);
  for (std::string w; out >> w;) words.insert(w);
  Define(64, "little");
  std::set<std::string> stops;
  for (size_t i = 0; i < names.size(); i++) {
    SCOPED_TRACE(names[i]);
    bool gcc_defined = words.count("yes" + std::to_string(i)) > 0;
    ASSERT_NE(gcc_defined, words.count("no" + std::to_string(i)) > 0) << "gcc gave neither branch";
    const PreprocMacro *m = PreprocMacroFind(names[i].c_str());
    if (m != nullptr && m->builtin == PREPROC_BUILTIN_UNKNOWN) {
      stops.insert(names[i]);
      continue;
    }
    EXPECT_EQ(m != nullptr, gcc_defined);
  }
  // What gcc predefines is read, not stopped at, but for what the options decide.
  for (const auto &[name, m] : DumpMacros("gcc"))
    EXPECT_EQ(stops.count(name), IsOption(name) ? 1u : 0u) << name;
  for (const char *name : {"_Pragma", "__has_cpp_attribute", "__has_include", "__DATE__"})
    EXPECT_EQ(stops.count(name), 0u) << name;
}

// The names that stop under a target whose compiler is unknown: every name gcc
// or clang predefines on this machine (clang's list when clang is here).
TEST_F(PredefinedMacros, EveryCompilerNameIsUnknownUnderOtherTargets) {
  std::map<std::string, GccMacro> names = DumpMacros("gcc");
  std::map<std::string, GccMacro> clang = DumpMacros("clang");
  names.insert(clang.begin(), clang.end());
  ASSERT_FALSE(names.empty());
  struct Target {
    int32_t arch;
    const char *endian;
  };
  for (Target target : {Target{32, "big"}, Target{32, "little"}, Target{64, "big"}}) {
    Define(target.arch, target.endian);
    for (const auto &[name, m] : names) {
      const PreprocMacro *macro = PreprocMacroFind(name.c_str());
      ASSERT_NE(macro, nullptr) << name << " under --arch " << target.arch;
      EXPECT_EQ(macro->builtin, PREPROC_BUILTIN_UNKNOWN) << name;
    }
    EXPECT_EQ(PreprocMacroFind("__LINE__")->builtin, PREPROC_BUILTIN_LINE);
    EXPECT_EQ(PreprocMacroFind("__FILE__")->builtin, PREPROC_BUILTIN_FILE);
    EXPECT_EQ(PreprocMacroFind("__DATE__")->builtin, PREPROC_BUILTIN_OPAQUE);
  }
}

// Tests and uses that stop, each run by tool_verify in a child: the first
// line of standard error and the exit status.
TEST(PredefinedMacroStops, TestsAndUsesOfUnknownValuesStop) {
  // The target's value is unknown, only the compile knows it, or the compile
  // options decide it.
  enum Stop { kUnknown, kOpaque, kOptions };
  struct Case {
    const char *arch;
    const char *endian;
    const char *text;
    const char *name;
    // line:column: the name (for a name from a body, the use of its macro),
    // or for `defined` the end of the #if line
    const char *at;
    Stop stop;
  };
  const Case cases[] = {
      {"32", "big", "#ifdef __x86_64__\n#endif\n", "__x86_64__", "1:7", kUnknown},
      {"32", "big", "#ifndef __GNUC__\n#endif\n", "__GNUC__", "1:8", kUnknown},
      {"32", "big", "#if defined(__SIZEOF_LONG__)\n#endif\n", "__SIZEOF_LONG__", "1:28", kUnknown},
      {"32", "big", "#if __BYTE_ORDER__ == 1234\n#endif\n", "__BYTE_ORDER__", "1:4", kUnknown},
      {"32", "big", "#define L __LONG_MAX__\n#if L > 0\n#endif\n", "__LONG_MAX__", "2:4", kUnknown},
      {"32", "big", "#if 0\n#elif __STDC__\n#endif\n", "__STDC__", "2:6", kUnknown},
      {"32", "big", "int x = __INT_MAX__;\n", "__INT_MAX__", "1:8", kUnknown},
      {"32", "little", "#ifdef __clang__\n#endif\n", "__clang__", "1:7", kUnknown},
      {"64", "big", "#ifdef __linux__\n#endif\n", "__linux__", "1:7", kUnknown},
      {"64", "little", "int x = __COUNTER__;\n", "__COUNTER__", "1:8", kOpaque},
      {"64", "little", "#if __INCLUDE_LEVEL__\n#endif\n", "__INCLUDE_LEVEL__", "1:4", kOpaque},
      {"64", "little", "long x = __INT64_C(1);\n", "__INT64_C", "1:9", kOpaque},
      {"64", "little", "double d = __FLT128_MAX__;\n", "__FLT128_MAX__", "1:11", kOpaque},
      {"64", "little", "#ifdef __BIG_ENDIAN__\n#endif\n", "__BIG_ENDIAN__", "1:7", kUnknown},
      {"64", "little", "#ifndef _BIG_ENDIAN\n#endif\n", "_BIG_ENDIAN", "1:8", kUnknown},
      {"64", "little", "#if defined __ILP32__\n#endif\n", "__ILP32__", "1:21", kUnknown},
      {"64", "little", "#ifdef __CHAR_UNSIGNED__\n#endif\n", "__CHAR_UNSIGNED__", "1:7", kUnknown},
      {"64", "little", "#ifdef __i386__\n#endif\n", "__i386__", "1:7", kUnknown},
      {"64", "little", "#ifdef __powerpc__\n#endif\n", "__powerpc__", "1:7", kUnknown},
      {"64", "little", "#ifdef __clang__\n#endif\n", "__clang__", "1:7", kUnknown},
      {"64", "little", "#if __has_feature(x)\n#endif\n", "__has_feature", "1:4", kUnknown},
      {"64", "little", "#ifdef __OPTIMIZE__\n#endif\n", "__OPTIMIZE__", "1:7", kOptions},
      {"64", "little", "#ifndef __NO_INLINE__\n#endif\n", "__NO_INLINE__", "1:8", kOptions},
      {"64", "little", "int x = __NO_INLINE__;\n", "__NO_INLINE__", "1:8", kOptions},
      {"32", "big", "#if defined(__OPTIMIZE_SIZE__)\n#endif\n", "__OPTIMIZE_SIZE__", "1:30", kOptions},
      {"64", "big", "#ifdef __OPTIMIZE__\n#endif\n", "__OPTIMIZE__", "1:7", kOptions},
  };
  for (const Case &c : cases) {
    testrun::ScratchDir d;
    d.Put("a.c", c.text);
    testrun::Result r = testrun::RunProgram(
        {std::string(ORVO_TOOL_DIR) + "/tool_verify", "--arch", c.arch, "--endian", c.endian,
         d / "a.c"},
        d.path);
    std::string first = r.err.substr(0, r.err.find('\n'));
    std::string want = std::string("fatal error: predefined macro `") + c.name + "` ";
    switch (c.stop) {
      case kUnknown:
        want += std::string("has no known value for --arch ") + c.arch + " --endian " + c.endian;
        break;
      case kOpaque: want += "expands to a value only the compiler knows"; break;
      case kOptions: want += "depends on the compile options"; break;
    }
    want += " in " + (d / "a.c") + ":" + c.at;
    EXPECT_EQ(first, want) << c.text;
    EXPECT_EQ(r.status, 1) << c.text;
  }
}

// What the compiler never tests stops nothing: skipped groups, and names the
// file defines or undefines itself.
TEST(PredefinedMacroStops, UntestedAndOwnNamesDoNotStop) {
  const char *const kTexts[] = {
      "#if 0\n#ifdef __GNUC__\n#endif\n#if __GNUC__ || defined(__x86_64__)\n#endif\n#endif\n",
      "#ifdef __LINE__\n#elif __GNUC__\n#endif\n",
      "#undef __GNUC__\n#ifdef __GNUC__\n#error\n#endif\n",
      "#define __x86_64__ 0\n#if __x86_64__\n#error\n#endif\n",
      "#define X __GNUC__\n",
  };
  for (const char *text : kTexts) {
    testrun::ScratchDir d;
    d.Put("a.c", std::string(text) + "int f()\n  /*@ Require emp\n      Ensure __return == 1 */\n{\n  return 1;\n}\n");
    testrun::Result r = testrun::RunProgram(
        {std::string(ORVO_TOOL_DIR) + "/tool_verify", d / "a.c"}, d.path);
    EXPECT_EQ(r.status, 0) << text << r.err;
    EXPECT_NE(r.out.find("RESULT: proved\n"), std::string::npos) << text << r.out;
  }
}

}  // namespace
