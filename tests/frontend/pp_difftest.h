// Generated preprocessor programs held against `gcc -E` with its line
// markers: each program is preprocessed by gcc and by tool_preproc, and the
// front end must give gcc's token stream (kinds and values, __LINE__ and
// __FILE__ included) with every marker token (`m` and a number, never a
// macro, first on its line) on gcc's line of gcc's file; or stop with a
// message. gcc's output is read by tool_preproc too, so that both streams
// come out of one scanner and its line markers place the tokens.
//
// Each program holds one form C gives the preprocessor (the forms of
// kForms), drawn at random from a seed: the summary counts programs, stops by
// cause and mismatches by form.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"
#include "tests/frontend/gcc_reference.h"

namespace pp_difftest {

// A small generator of its own, so that the programs are the same wherever
// they are made.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9e3779b97f4a7c15ull + 1) {}
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  bool Coin() { return Below(2) == 0; }

 private:
  uint64_t state_;
};

// One generated program: the main file's text and its form; an include tree
// adds its headers, symbolic links (path -> target) and hard links (path ->
// existing file).
struct Program {
  std::string form;
  std::string text;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::pair<std::string, std::string>> symlinks;
  std::vector<std::pair<std::string, std::string>> hardlinks;
};

// The text of the lines that use what a program defines: each starts with a
// marker of its own.
class Lines {
 public:
  void Directive(const std::string &line) { text_ += line + "\n"; }
  // A line of code led by the next marker.
  void Code(const std::string &code) { text_ += "m" + std::to_string(next_++) + " " + code + "\n"; }
  void Blank() { text_ += "\n"; }
  std::string Text() const { return text_; }

 private:
  std::string text_;
  int next_ = 0;
};

// An argument: a number, a name, empty, a parenthesised pair or a call.
inline std::string Arg(Rng *rng, const std::vector<std::string> &calls) {
  switch (rng->Below(6)) {
    case 0: return std::to_string(rng->Below(100));
    case 1: return "x" + std::to_string(rng->Below(3));
    case 2: return "";
    case 3: return "(1, 2)";
    case 4: return "__LINE__";
    default:
      return calls.empty() ? "7" : calls[rng->Below(static_cast<int>(calls.size()))] + "(3)";
  }
}

// Arguments joined by commas, some followed by a line break.
inline std::string Args(Rng *rng, int count, const std::vector<std::string> &calls) {
  std::string out;
  for (int i = 0; i < count; i++) {
    if (i > 0) out += rng->Below(4) == 0 ? ",\n" : ", ";
    out += Arg(rng, calls);
  }
  return out;
}

inline void ObjectLike(Rng *rng, Lines *l) {
  l->Directive("#define O0 1 + x0");
  l->Directive("#define O1 (O0) * 2");
  l->Directive(rng->Coin() ? "#define O2" : "#define O2 O1 O0");
  l->Directive("#define O3 O3 + 1");
  for (int i = 0; i < 4; i++) l->Code("O" + std::to_string(rng->Below(4)) + " ;");
  if (rng->Coin()) l->Directive("#undef O0");
  l->Code("O1 O0 ;");
}

inline void FunctionLike(Rng *rng, Lines *l) {
  l->Directive("#define F0(a) [a]");
  l->Directive("#define F1(a, b) (a) - (b)");
  l->Directive("#define F2() 5");
  l->Directive("#define F3(a, b, c) a b c");
  const std::vector<std::string> calls = {"F0"};
  for (int i = 0; i < 4; i++) {
    int which = rng->Below(4);
    int params = which == 0 ? 1 : which == 1 ? 2 : which == 2 ? 0 : 3;
    // Mostly the right count; sometimes one fewer or one more.
    int count = params;
    int r = rng->Below(8);
    if (r == 0) count = params + 1;
    if (r == 1 && params > 0) count = params - 1;
    l->Code("F" + std::to_string(which) + "(" + Args(rng, count, calls) + ") ;");
  }
}

inline void EmptyArguments(Rng *rng, Lines *l) {
  l->Directive("#define G(a) 4 a");
  l->Directive("#define H(b) G(b)");
  l->Directive("#define K(a, b) <a|b>");
  const char *const kCalls[] = {"G()", "G( )", "G(/* */)", "H()", "K(,)", "K(1,)", "K(,2)",
                                "K( , )", "G(\n)"};
  for (int i = 0; i < 4; i++) l->Code(std::string(kCalls[rng->Below(9)]) + " ;");
}

inline void Variadic(Rng *rng, Lines *l) {
  l->Directive("#define V(...) __VA_ARGS__");
  l->Directive("#define FIRST(x, ...) x");
  l->Directive("#define REST(x, ...) __VA_ARGS__");
  l->Directive("#define GNU(args...) args");
  l->Directive("#define OPT(x, ...) x __VA_OPT__(, ) __VA_ARGS__");
  const char *const kNames[] = {"V", "FIRST", "REST", "GNU", "OPT"};
  for (int i = 0; i < 4; i++) {
    int count = rng->Below(4);
    l->Code(std::string(kNames[rng->Below(5)]) + "(" + Args(rng, count, {}) + ") ;");
  }
}

inline void StringizeAndPaste(Rng *rng, Lines *l) {
  l->Directive("#define S(x) #x");
  l->Directive("#define XS(x) S(x)");
  l->Directive("#define P(a, b) a ## b");
  l->Directive("#define XP(a, b) P(a, b)");
  const char *const kUses[] = {"S(a + b)", "XS(__LINE__)", "P(x, 1)", "XP(y, __LINE__)",
                               "S()", "P(, 2)", "S(\"q\")", "XS(P(1, 2))"};
  for (int i = 0; i < 3; i++) l->Code(std::string(kUses[rng->Below(8)]) + " ;");
}

inline void NamesWithoutParen(Rng *rng, Lines *l) {
  l->Directive("#define F(a) a + 1");
  l->Directive("#define W(...) 1");
  l->Directive("#define E() 2");
  const char *const kUses[] = {"F ;", "F + 1 ;", "W ;", "E ;", "(F) ;", "F\n(2) ;",
                               "F /* */ (3) ;", "int W = 5 ;"};
  for (int i = 0; i < 4; i++) l->Code(kUses[rng->Below(8)]);
}

inline void NestedCalls(Rng *rng, Lines *l) {
  l->Directive("#define A(x) x + 1");
  l->Directive("#define B(x, y) A(x) * A(y)");
  l->Directive("#define C(x) B(x, A(x))");
  l->Directive("#define ID(x) x");
  const std::vector<std::string> calls = {"A", "C", "ID"};
  for (int i = 0; i < 3; i++) {
    std::string call = "B(" + Args(rng, 2, calls) + ")";
    if (rng->Coin()) call = "ID(" + call + ")";
    if (rng->Coin()) call = "C(\n" + call + "\n)";
    l->Code(call + " ;");
  }
  l->Code("A(A(A(2))) ;");
}

inline void LineAndFile(Rng *rng, Lines *l) {
  l->Directive("#define L __LINE__");
  l->Directive("#define LF() __LINE__ __FILE__");
  l->Directive("#define ID(a) a");
  l->Directive("#define TWO(a, b) a b __LINE__");
  const char *const kUses[] = {"__LINE__ __FILE__ ;", "L ;", "LF() ;", "ID(L) ;",
                               "ID(LF()) ;", "ID(\n__LINE__\n) ;", "TWO(L,\n\nL) ;",
                               "TWO(\n__LINE__, __FILE__\n) ;", "ID(ID(\nL)) ;"};
  for (int i = 0; i < 4; i++) l->Code(kUses[rng->Below(9)]);
}

inline void SkippedGroups(Rng *rng, Lines *l) {
  const char *const kDirectives[] = {
      "#define Z 1",       "#undef Z",          "#include \"absent.h\"",  "#line 100",
      "# 200 \"other.c\"", "#error not here",   "#pragma whatever",       "#warning no",
      "#ifdef Z\n#endif",  "#if 1/0\n#endif",   "#line 7 \"x.c\"",        "#elifdef",
      "#ident \"x\"",      "# 12",              "#",                      "#assert x(y)"};
  const char *const kOpen[] = {"#if 0", "#ifdef NOT_DEFINED", "#if 1\n#else", "#if 0\n#elif 0"};
  l->Code("__LINE__ ;");
  l->Directive(kOpen[rng->Below(4)]);
  for (int i = 0; i < 3; i++) l->Directive(kDirectives[rng->Below(16)]);
  l->Directive("#endif");
  l->Code("__LINE__ __FILE__ ;");
}

// A line number as written: decimal digits, with leading zeros now and then
// (still base 10 for the compiler), and seldom a form the compiler refuses.
inline std::string LineNumber(Rng *rng, int n) {
  static const char *const kRefused[] = {"0x", "u", "e0", "'"};
  switch (rng->Below(16)) {
    case 0: case 1: case 2: return "0" + std::to_string(n);
    case 3: return "00" + std::to_string(n);
    case 4: {
      const char *form = kRefused[rng->Below(4)];
      if (form[0] == '0') return form + std::to_string(n);
      if (form[0] == '\'') return "'" + std::to_string(n % 10) + "'";
      return std::to_string(n) + form;
    }
    default: return std::to_string(n);
  }
}

inline void LineDirectives(Rng *rng, Lines *l) {
  for (int i = 0; i < 3; i++) {
    int n = 1 + rng->Below(500);
    std::string number = LineNumber(rng, n);
    switch (rng->Below(5)) {
      case 0: l->Directive("#line " + number); break;
      case 1: l->Directive("#line " + number + " \"f" + std::to_string(i) + ".c\""); break;
      case 2:
        if (number[0] == '\'') number = std::to_string(n);  // '#' and a quote is no marker
        l->Directive("# " + number + " \"g" + std::to_string(i) + ".h\"");
        break;
      case 3:
        l->Directive("#define LN" + std::to_string(i) + " " + number);
        l->Directive("#line LN" + std::to_string(i));
        break;
      default: l->Directive("#line " + number + " \"a\\\\b.c\""); break;
    }
    l->Code("__LINE__ __FILE__ ;");
    if (rng->Coin()) l->Blank();
    l->Code("x ;");
  }
}

// Annotations and comments at every place of a macro call, or after a name
// that makes no call. The compiler drops an annotation as a comment before it
// reads a call: the front end stops on one inside a call (between the name
// and the closing ")"), and anywhere else reads the code around it as gcc
// does.
inline void AnnotationsInCalls(Rng *rng, Lines *l) {
  l->Directive("#define F(a) [a]");
  l->Directive("#define T(a, b) a | b");
  l->Directive("#define V(a, ...) a __VA_OPT__(+ 5) __VA_ARGS__");
  l->Directive("#define CNT(...) CNT_(__VA_ARGS__, 3, 2, 1, 0)");
  l->Directive("#define CNT_(a, b, c, d, ...) d");
  const char *const kNotes[] = {"/*@ , */", "/*@ ) + F( */", "/*@ x */", "//@ , )\n",
                                "/* , ) */", "/*@ ( */", "/*@ Assert T(1, 2) */"};
  const std::vector<std::vector<std::string>> kCalls = {
      {"F", "(", "1", ")"},      {"T", "(", "x0", ",", "2", ")"}, {"V", "(", "1", ",", ")"},
      {"CNT", "(", "x1", ")"},   {"F", "(", "F", "(", "2", ")", ")"}, {"F", "+", "1"}};
  for (int i = 0; i < 3; i++) {
    std::vector<std::string> call = kCalls[rng->Below(static_cast<int>(kCalls.size()))];
    const int at = rng->Below(static_cast<int>(call.size()) + 1);
    call.insert(call.begin() + at, kNotes[rng->Below(7)]);
    std::string code;
    for (const std::string &piece : call) code += piece + " ";
    l->Code(code + ";");
  }
}

// A guard in one of the forms the compiler recognises (or one it does not).
inline std::string Guarded(Rng *rng, const std::string &macro, const std::string &body) {
  switch (rng->Below(4)) {
    case 0: return "#ifndef " + macro + "\n#define " + macro + "\n" + body + "#endif\n";
    case 1: return "#if !defined " + macro + "\n#define " + macro + "\n" + body + "#endif\n";
    case 2: return "#pragma once\n" + body;
    default: return body;
  }
}

// A tree of headers on the folder: guards, #pragma once, a folder reached
// through a symbolic link and `..`, a header under two names (a symbolic and
// a hard link), nested includes searched from the includer's folder. Every
// declaration's name is a marker.
inline void IncludeTree(Rng *rng, Program *p) {
  int marker = 0;
  auto decl = [&marker]() { return "int m" + std::to_string(marker++) + ";\n"; };
  p->headers.push_back({"a.h", Guarded(rng, "A_H", decl())});
  p->headers.push_back({"sub/b.h", Guarded(rng, "B_H", decl() + "#include \"c.h\"\n" + decl())});
  p->headers.push_back({"sub/c.h", Guarded(rng, "C_H", decl())});
  // What "c.h" finds from b.h read as sym.h: gcc searches the folder the
  // includer was named in, not the one its link leads to.
  p->headers.push_back({"c.h", decl()});
  p->headers.push_back({"far/v.h", decl()});
  p->headers.push_back({"v.h", decl()});
  p->headers.push_back({"far/deep/w.h", Guarded(rng, "W_H", decl() + "#include \"../v.h\"\n")});
  p->symlinks.push_back({"lnk", "far/deep"});
  p->symlinks.push_back({"sym.h", "sub/b.h"});
  p->hardlinks.push_back({"hard.h", "a.h"});
  const char *const kNames[] = {"a.h",     "sub/b.h",      "sub/c.h",    "lnk/../v.h", "v.h",
                                "sym.h",   "hard.h",       "./a.h",      "sub/../a.h", "lnk/w.h",
                                "far/deep/w.h", "far/../sub/b.h"};
  std::string text = decl();
  for (int i = 0; i < 6; i++) {
    text += "#include \"" + std::string(kNames[rng->Below(12)]) + "\"\n";
    if (rng->Coin()) text += decl();
  }
  p->text = text + decl();
}

// String literals made adjacent by macros, comments, line breaks,
// __FILE__ and macro calls: C joins them after preprocessing, so the
// comparison joins them on both sides as the parser does (JoinLiterals).
inline void AdjacentLiterals(Rng *rng, Lines *l) {
  l->Directive("#define S \"abc\"");
  l->Directive("#define E \"\"");
  l->Directive("#define ID(x) x");
  l->Directive("#define CAT(a, b) a b");
  l->Directive("#define FS __FILE__ S");
  const char *const kPieces[] = {"S", "\"d\"", "E", "__FILE__", "ID(\"s\")", "ID(S)",
                                 "CAT(S, \"q\")", "FS", "\"x\\101\"", "CAT(E, E)"};
  const char *const kBetween[] = {" ", " /* c */ ", "\n", "/**/", " // c\n", "\n\n"};
  for (int i = 0; i < 3; i++) {
    std::string code = kPieces[rng->Below(10)];
    const int pieces = 1 + rng->Below(3);
    for (int k = 0; k < pieces; k++)
      code += std::string(kBetween[rng->Below(6)]) + kPieces[rng->Below(10)];
    l->Code(code + " ;");
  }
}

// A pragma name no compiler knows, made of a few syllables.
inline std::string MadeUpPragmaName(Rng *rng) {
  static const char *const kParts[] = {"fo", "ba", "q", "zz", "pk", "op", "un", "_", "x9", "GCC"};
  std::string name;
  for (int i = 0, n = 1 + rng->Below(3); i < n; i++) name += kParts[rng->Below(10)];
  return name;
}

// The text of a pragma: every row of the front end's pragma table with
// operands gcc takes, and made-up names. The rows that stop come seldom, so
// that most programs run to the comparison.
inline std::string PragmaText(Rng *rng) {
  static const char *const kActed[] = {
      "once", "push_macro(\"A\")", "pop_macro(\"A\")", "push_macro(\"B\")",
      "pop_macro(\"B\")", "GCC poison pz", "GCC warning \"w\"", "GCC dependency \"main.c\"",
      "GCC diagnostic push", "GCC diagnostic ignored \"-Wunused\"", "GCC diagnostic pop",
      "GCC system_header", "GCC visibility push(default)", "GCC visibility pop",
      "GCC push_options", "GCC pop_options", "GCC reset_options", "message(\"m\")"};
  static const char *const kStopping[] = {
      "pack(1)", "pack(push, 2)", "scalar_storage_order default", "weak w",
      "redefine_extname a b", "GCC target(\"avx\")", "GCC optimize(\"O2\")", "GCC ivdep",
      "GCC unroll 4", "GCC pch_preprocess \"p\"", "STDC FLOAT_CONST_DECIMAL64 ON",
      "GCC error \"e\"", "GCC diagnostic error \"-Wall\"", "GCC dependency \"absent.h\""};
  switch (rng->Below(16)) {
    case 0: return kStopping[rng->Below(14)];
    case 1: case 2: case 3: case 4: return MadeUpPragmaName(rng) + (rng->Coin() ? "" : " (1) x");
    case 5: case 6: return std::string(rng->Coin() ? "GCC " : "STDC ") + MadeUpPragmaName(rng);
    default: return kActed[rng->Below(18)];
  }
}

// text as the string of _Pragma: its quotes and backslashes escaped.
inline std::string PragmaString(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// push_macro/pop_macro around redefinitions (of a macro, a function-like
// one, a name undefined at the push), then pragmas as #pragma lines and as
// _Pragma in code, in macro bodies and in macro arguments.
inline void Pragmas(Rng *rng, Lines *l) {
  l->Directive("#define ID(x) x");
  const char *const kA[] = {"#define A 1", "#define A(p) (p) + 1", ""};
  const std::string a = kA[rng->Below(3)];
  if (!a.empty()) l->Directive(a);
  l->Code("A B ;");
  // A push or pop as a #pragma line, as _Pragma in code or from a body.
  auto stack = [&](const std::string &op, const std::string &name) {
    const std::string text = op + "_macro(\"" + name + "\")";
    switch (rng->Below(3)) {
      case 0: l->Directive("#pragma " + text); break;
      case 1: l->Code("_Pragma(" + PragmaString(text) + ") ;"); break;
      default:
        l->Directive("#define " + op + "_" + name + " _Pragma(" + PragmaString(text) + ")");
        l->Code(op + "_" + name + " ;");
        break;
    }
  };
  stack("push", "A");
  stack("push", "B");
  l->Directive("#undef A");
  if (rng->Coin()) l->Directive("#define A 2");
  l->Directive("#define B(q) q q");
  l->Code("A B(3) ;");
  if (rng->Coin()) stack("pop", "A");
  if (rng->Coin()) stack("pop", "B");
  l->Code("A A(4) B B(5) ;");
  for (int i = 0; i < 4; i++) {
    const std::string text = PragmaText(rng);
    // An argument's _Pragma stops the front end: it comes seldom.
    const int form = rng->Below(16);
    switch (form < 15 ? form / 5 : 3) {
      case 0: l->Directive("#pragma " + text); break;
      case 1: l->Code("_Pragma(" + PragmaString(text) + ") y ;"); break;
      case 2:
        l->Directive("#define PR" + std::to_string(i) + " _Pragma(" + PragmaString(text) + ")");
        l->Code("PR" + std::to_string(i) + " z ;");
        break;
      default: l->Code("ID(_Pragma(" + PragmaString(text) + ")) w ;"); break;
    }
    if (rng->Below(4) == 0) l->Code("pz ;");
  }
  l->Code("A A(4) B B(5) ;");
}

struct Form {
  const char *name;
  void (*make)(Rng *, Lines *);
};

inline const std::vector<Form> &Forms() {
  static const std::vector<Form> kForms = {
      {"object-like", ObjectLike},        {"function-like", FunctionLike},
      {"empty-arguments", EmptyArguments}, {"variadic", Variadic},
      {"stringize-paste", StringizeAndPaste}, {"name-without-paren", NamesWithoutParen},
      {"nested-calls", NestedCalls},      {"line-file", LineAndFile},
      {"skipped-groups", SkippedGroups},  {"line-directives", LineDirectives},
      {"annotations-in-calls", AnnotationsInCalls},
      {"adjacent-literals", AdjacentLiterals},
      {"pragmas", Pragmas},
  };
  return kForms;
}

// Conditional groups in a file of an include tree: declarations, macros
// the groups test, includes of later headers (no cycle) and groups nested
// depth more levels, with #elif and #else, the header's guard around all.
inline std::string CondItems(Rng *rng, int depth, int file, int headers, int *marker) {
  static const char *const kTests[] = {"#if 0", "#if 1", "#ifdef D0", "#ifndef D1",
                                       "#if defined(D2) && !defined D0", "#ifdef __cplusplus",
                                       "#if D3 + 0"};
  static const char *const kBranches[] = {"#elif 1", "#elif 0", "#elif defined D1", "#else"};
  std::string text;
  const int items = 1 + rng->Below(3);
  for (int i = 0; i < items; i++) {
    switch (rng->Below(depth > 0 ? 5 : 3)) {
      case 0: text += "int m" + std::to_string((*marker)++) + ";\n"; break;
      case 1: {
        const std::string name = "D" + std::to_string(rng->Below(4));
        text += rng->Below(3) == 0 ? "#undef " + name + "\n" : "#define " + name + " 1\n";
        break;
      }
      case 2: {
        const int next = file + 1 + rng->Below(headers);
        if (next < headers) text += "#include \"h" + std::to_string(next) + ".h\"\n";
        break;
      }
      default: {
        text += std::string(kTests[rng->Below(7)]) + "\n";
        text += CondItems(rng, depth - 1, file, headers, marker);
        const int branches = rng->Below(3);
        for (int b = 0; b < branches; b++) {
          // #else ends the branches.
          const int pick = rng->Below(4);
          text += std::string(kBranches[pick]) + "\n";
          text += CondItems(rng, depth - 1, file, headers, marker);
          if (pick == 3) break;
        }
        text += "#endif\n";
      }
    }
  }
  return text;
}

// A tree of headers whose groups stand around and inside the includes at
// every depth: a header's #elif, #else and #endif are its own, whatever its
// includer has open. Now and then a header leaves a group open or ends one
// it did not open, which both stop on.
inline void IncludeConditionals(Rng *rng, Program *p) {
  int marker = 0;
  const int headers = 4;
  std::string main = "int m" + std::to_string(marker++) + ";\n";
  for (int h = headers - 1; h >= 0; h--) {
    std::string body = CondItems(rng, 3, h, headers, &marker);
    if (rng->Below(40) == 0) body += rng->Coin() ? "#else\n" : "#if 1\n";
    p->headers.push_back({"h" + std::to_string(h) + ".h",
                          Guarded(rng, "H" + std::to_string(h) + "_H", body)});
  }
  for (int i = 0; i < 3; i++) main += CondItems(rng, 3, -1, headers, &marker);
  p->text = main + "int m" + std::to_string(marker) + ";\n";
}

const char kIncludeTree[] = "include-tree";

// The forms of programs with headers, compared by where each declaration
// stands (CompareIncludes).
struct TreeForm {
  const char *name;
  void (*make)(Rng *, Program *);
};

inline const std::vector<TreeForm> &TreeForms() {
  static const std::vector<TreeForm> kTreeForms = {
      {kIncludeTree, IncludeTree},
      {"include-conditionals", IncludeConditionals},
  };
  return kTreeForms;
}

inline bool IsTreeForm(const std::string &form) {
  for (const TreeForm &t : TreeForms())
    if (form == t.name) return true;
  return false;
}

// The program of index i from seed: the forms take turns, then the trees.
inline Program Generate(uint64_t seed, int i) {
  Rng rng(seed * 1000003u + static_cast<uint64_t>(i));
  const size_t turn = static_cast<size_t>(i) % (Forms().size() + TreeForms().size());
  if (turn >= Forms().size()) {
    const TreeForm &tree = TreeForms()[turn - Forms().size()];
    Program p{tree.name, "", {}, {}, {}};
    tree.make(&rng, &p);
    return p;
  }
  Lines lines;
  Forms()[turn].make(&rng, &lines);
  return Program{Forms()[turn].name, lines.Text(), {}, {}, {}};
}

// A token as tool_preproc prints it, with the file and line it stands on.
struct Token {
  std::string file;
  int line;
  std::string kind_value;  // "PT_IDENT m3", "PT_NATLIT 4"
};

// tool_preproc's listing: "file NAME" lines and "LINE:COLUMN KIND [VALUE]".
inline std::vector<Token> ParseListing(const std::string &listing, const std::string &first_file) {
  std::vector<Token> tokens;
  std::string file = first_file;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, 5, "file ") == 0) {
      file = line.substr(5);
      continue;
    }
    size_t colon = line.find(':');
    size_t blank = line.find(' ');
    if (colon == std::string::npos || blank == std::string::npos) continue;
    tokens.push_back(Token{file, atoi(line.c_str()), line.substr(blank + 1)});
  }
  return tokens;
}

// gcc's output without the lines of the compiler's own files (built-ins,
// the command line, stdc-predef.h), which name no token of the program.
inline std::string WithoutCompilerFiles(const std::string &out) {
  std::string kept;
  std::istringstream in(out);
  bool own = true;
  for (std::string line; std::getline(in, line);) {
    if (line.size() > 2 && line[0] == '#' && line[1] == ' ') {
      size_t quote = line.find('"');
      std::string name = quote == std::string::npos ? "" : line.substr(quote + 1);
      own = !(name.compare(0, 1, "<") == 0 || name.find("stdc-predef.h") != std::string::npos);
      if (!own) continue;
    }
    if (own) kept += line + "\n";
  }
  return kept;
}

// The tokens without the annotations the front end reads, which are
// comments to gcc: from "/*@" to "*/", from "//@" to the line's end.
inline std::vector<Token> WithoutAnnotations(const std::vector<Token> &tokens) {
  std::vector<Token> kept;
  std::string closer;
  for (const Token &t : tokens) {
    const std::string kind = t.kind_value.substr(0, t.kind_value.find(' '));
    if (!closer.empty()) {
      if (kind == closer) closer.clear();
      continue;
    }
    if (kind == "PT_SLASHSTARAT" || kind == "PT_SLASHSTARAT_BY") {
      closer = "PT_STARSLASH";
    } else if (kind == "PT_SLASHSLASHAT") {
      closer = "PT_NEWLINE";
    } else {
      kept.push_back(t);
    }
  }
  return kept;
}

// Adjacent string literals as one, as the parser joins them after
// preprocessing (the scanner joins those that only blanks separate).
inline std::vector<Token> JoinLiterals(const std::vector<Token> &tokens) {
  static const std::string kString = "PT_STRINGLIT ";
  auto is_string = [](const Token &t) {
    return t.kind_value.compare(0, kString.size(), kString) == 0;
  };
  std::vector<Token> joined;
  for (const Token &t : tokens) {
    if (is_string(t) && !joined.empty() && is_string(joined.back())) {
      joined.back().kind_value += t.kind_value.substr(kString.size());
      continue;
    }
    joined.push_back(t);
  }
  return joined;
}

inline bool IsMarker(const Token &t) {
  return t.kind_value.compare(0, 10, "PT_IDENT m") == 0 &&
         t.kind_value.find_first_not_of("0123456789", 10) == std::string::npos;
}

// The outcome of one program.
struct Outcome {
  enum Kind { kMatch, kStop, kMismatch } kind;
  std::string detail;  // the stop's cause, or what differs
};

// The cause of a stop: the first line of the message without its place,
// names in backquotes and numbers.
inline std::string StopCause(const std::string &err) {
  std::string first = err.substr(0, err.find('\n'));
  size_t in = first.rfind(" in ");
  if (in != std::string::npos) first = first.substr(0, in);
  std::string cause;
  bool quoted = false;
  for (char c : first) {
    if (c == '`') {
      quoted = !quoted;
      cause += quoted ? "`X" : "`";
      continue;
    }
    if (quoted) continue;
    if (c >= '0' && c <= '9') {
      if (cause.empty() || cause.back() != 'N') cause += 'N';
      continue;
    }
    cause += c;
  }
  return cause;
}

// A run of ours that did not end well: a stop with its message, or a
// mismatch (a crash, or reading what gcc refuses); null when both ran.
inline bool Ended(const testrun::Result &ours, const testrun::Result &gcc, Outcome *outcome) {
  if (ours.status != 0) {
    // Warnings (a #pragma GCC warning) may come before the stop's message.
    size_t fatal = ours.err.compare(0, 13, "fatal error: ") == 0 ? 0 : ours.err.find("\nfatal error: ");
    if (ours.status == 1 && fatal != std::string::npos) {
      *outcome = Outcome{Outcome::kStop, StopCause(ours.err.substr(fatal == 0 ? 0 : fatal + 1))};
    } else {
      *outcome = Outcome{Outcome::kMismatch, "ended with status " + std::to_string(ours.status) +
                                                 ": " + ours.err.substr(0, ours.err.find('\n'))};
    }
    return true;
  }
  if (gcc.status != 0) {
    *outcome = Outcome{Outcome::kMismatch,
                       "read what gcc refuses: " + gcc.err.substr(0, gcc.err.find('\n'))};
    return true;
  }
  return false;
}

// Where each marker declaration of an include tree stands, as (real path of
// the file, line): ours from tool_driver's items, gcc's from its line
// markers. A header read once too often, or another file opened, shows.
inline std::vector<std::string> Places(const std::string &listing, const std::string &dir, bool gcc) {
  std::vector<std::string> places;
  std::istringstream in(listing);
  std::string file = "main.c";
  int line = 1;
  for (std::string text; std::getline(in, text);) {
    if (gcc) {
      if (text.size() > 2 && text[0] == '#' && text[1] == ' ') {
        size_t quote = text.find('"');
        line = atoi(text.c_str() + 2);
        file = text.substr(quote + 1, text.find('"', quote + 1) - quote - 1);
        continue;
      }
      if (text.compare(0, 5, "int m") == 0) {
        std::error_code error;
        std::string real = std::filesystem::weakly_canonical(std::filesystem::path(dir) / file, error).string();
        places.push_back(real + ":" + std::to_string(line) + " " + text);
      }
      line++;
      continue;
    }
    // tool_driver: "KIND FILE:LINE:COLUMN-FILE:LINE:COLUMN"; the includes are
    // items of their own, of the kind that precedes an "include" line.
    static const std::regex kItem("^([0-9]+) (.*):([0-9]+):[0-9]+-.*$");
    std::smatch m;
    if (!std::regex_match(text, m, kItem)) continue;
    std::error_code error;
    std::string real =
        std::filesystem::weakly_canonical(std::filesystem::path(dir) / m[2].str(), error).string();
    places.push_back(m[1].str() + " " + real + ":" + m[3].str());
  }
  return places;
}

inline Outcome CompareIncludes(const Program &p, const std::string &tool_dir) {
  testrun::ScratchDir dir;
  dir.Put("main.c", p.text);
  for (const auto &[path, text] : p.headers) dir.Put(path, text);
  for (const auto &[path, target] : p.symlinks) {
    std::error_code error;
    std::filesystem::create_symlink(target, dir / path, error);
  }
  for (const auto &[path, target] : p.hardlinks) {
    std::error_code error;
    std::filesystem::create_hard_link(dir / target, dir / path, error);
  }
  testrun::Result gcc = gcc_reference::Gcc({"-E", "main.c"}, dir.path);
  testrun::Result ours = testrun::RunProgram({tool_dir + "/tool_driver", "--plain", "main.c"}, dir.path, dir.path);
  Outcome ended{Outcome::kMatch, ""};
  if (Ended(ours, gcc, &ended)) return ended;
  std::vector<std::string> want = Places(WithoutCompilerFiles(gcc.out), dir.path, true);
  // Our declarations: the items of the kind the first one (int m0;) has.
  std::vector<std::string> items = Places(ours.out, dir.path, false);
  std::vector<std::string> got;
  const std::string kind = items.empty() ? "" : items[0].substr(0, items[0].find(' ') + 1);
  for (const std::string &item : items)
    if (item.compare(0, kind.size(), kind) == 0) got.push_back(item.substr(kind.size()));
  for (size_t i = 0; i < want.size() || i < got.size(); i++) {
    if (i >= want.size()) return Outcome{Outcome::kMismatch, "extra declaration at " + got[i]};
    if (i >= got.size()) return Outcome{Outcome::kMismatch, "missing declaration " + want[i]};
    if (want[i].substr(0, want[i].find(' ')) != got[i])
      return Outcome{Outcome::kMismatch, "declaration " + std::to_string(i) + ": gcc " + want[i] + ", ours " + got[i]};
  }
  return Outcome{Outcome::kMatch, ""};
}

// Preprocesses the program by gcc and by tool_preproc (of tool_dir) in a
// fresh folder and compares.
inline Outcome Compare(const Program &p, const std::string &tool_dir) {
  if (IsTreeForm(p.form)) return CompareIncludes(p, tool_dir);
  const std::string tool = tool_dir + "/tool_preproc";
  testrun::ScratchDir dir;
  dir.Put("main.c", p.text);
  testrun::Result gcc = gcc_reference::Gcc({"-E", "main.c"}, dir.path);
  testrun::Result ours = testrun::RunProgram({tool, "--plain", "--predefined", "main.c"}, dir.path, dir.path);
  Outcome ended{Outcome::kMatch, ""};
  if (Ended(ours, gcc, &ended)) return ended;
  dir.Put("gcc.i", WithoutCompilerFiles(gcc.out));
  testrun::Result reread = testrun::RunProgram({tool, "--plain", "gcc.i"}, dir.path, dir.path);
  if (reread.status != 0)
    return Outcome{Outcome::kMismatch, "gcc's output unreadable: " + reread.err.substr(0, reread.err.find('\n'))};
  std::vector<Token> want = JoinLiterals(ParseListing(reread.out, "gcc.i"));
  std::vector<Token> got = JoinLiterals(WithoutAnnotations(ParseListing(ours.out, "main.c")));
  for (size_t i = 0; i < want.size() || i < got.size(); i++) {
    if (i >= want.size()) return Outcome{Outcome::kMismatch, "extra token " + got[i].kind_value};
    if (i >= got.size()) return Outcome{Outcome::kMismatch, "missing token " + want[i].kind_value};
    const Token &w = want[i], &g = got[i];
    if (w.kind_value != g.kind_value)
      return Outcome{Outcome::kMismatch, "token " + std::to_string(i) + ": gcc " + w.kind_value +
                                             ", ours " + g.kind_value};
    if (IsMarker(w) && (w.line != g.line || w.file != g.file))
      return Outcome{Outcome::kMismatch, w.kind_value + ": gcc at " + w.file + ":" +
                                             std::to_string(w.line) + ", ours at " + g.file +
                                             ":" + std::to_string(g.line)};
  }
  return Outcome{Outcome::kMatch, ""};
}

// Counts of a run: programs, stops by cause, mismatches by form.
struct Summary {
  int programs = 0;
  int matches = 0;
  std::map<std::string, int> stops;
  std::map<std::string, int> mismatches;
  std::map<std::string, std::map<std::string, int>> kinds;  // form -> what differs -> count

  // What differs without numbers and scratch folders, so that alike
  // mismatches count together.
  static std::string Kind(const std::string &detail) {
    static const std::regex kFolder("/[^ ]*/varnel-test-[A-Za-z0-9]+");
    std::string text = std::regex_replace(detail, kFolder, "DIR");
    std::string out;
    for (char c : text) {
      if (c >= '0' && c <= '9') {
        if (out.empty() || out.back() != 'N') out += 'N';
        continue;
      }
      out += c;
    }
    return out;
  }

  void Add(const Program &p, const Outcome &o) {
    programs++;
    switch (o.kind) {
      case Outcome::kMatch: matches++; break;
      case Outcome::kStop: stops[o.detail]++; break;
      case Outcome::kMismatch:
        mismatches[p.form]++;
        kinds[p.form][Kind(o.detail)]++;
        break;
    }
  }
  std::string Text() const {
    std::string out = std::to_string(programs) + " programs: " + std::to_string(matches) +
                      " as gcc, ";
    int stopped = 0, differing = 0;
    for (const auto &[cause, n] : stops) stopped += n;
    for (const auto &[form, n] : mismatches) differing += n;
    out += std::to_string(stopped) + " stopped, " + std::to_string(differing) + " differ\n";
    for (const auto &[cause, n] : stops) out += "  stop " + std::to_string(n) + ": " + cause + "\n";
    for (const auto &[form, n] : mismatches) {
      out += "  differ " + std::to_string(n) + ": " + form + "\n";
      for (const auto &[kind, k] : kinds.at(form)) out += "    " + std::to_string(k) + ": " + kind + "\n";
    }
    return out;
  }
};

// A mismatch shown with its program.
inline std::string Shown(const Program &p, const Outcome &o) {
  std::string out = "--- " + p.form + ": " + o.detail + "\n" + p.text;
  for (const auto &[path, text] : p.headers) out += "--- " + path + "\n" + text;
  for (const auto &[path, target] : p.symlinks) out += "--- " + path + " -> " + target + "\n";
  for (const auto &[path, target] : p.hardlinks) out += "--- " + path + " = " + target + "\n";
  return out;
}

}  // namespace pp_difftest
