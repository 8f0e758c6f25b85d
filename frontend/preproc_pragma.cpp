// The pragmas, as gcc acts on them.
//
// kPragmas is the one list of the pragmas gcc acts on when it compiles C for
// x86-64 Linux (without -fopenmp): each is either modelled here, accepted
// because it changes nothing the verifier reads (the reason stands in its
// row), or a stop that names it. Every other pragma gcc ignores (it warns
// "ignoring '#pragma ...'" under -Wunknown-pragmas), and so do we. The
// pragma's words are read as gcc reads them: not macro-expanded, blanks and
// comments between them.
//
// NOTE: poisoning undefines the macro, as gcc does, so that the scanner's
// shortcut from a macro name to its literal never hides a poisoned name.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/diag.h"
#include "common/memory.h"
#include "frontend/include.h"
#include "frontend/parse_driver.h"
#include "frontend/preproc.h"
#include "frontend/preproc_internal.h"

namespace {

enum PragmaAction : int32_t {
  PRAGMA_ONCE,         // the file is include-once
  PRAGMA_PUSH_MACRO,   // push_macro("NAME")
  PRAGMA_POP_MACRO,    // pop_macro("NAME")
  PRAGMA_POISON,       // GCC poison NAME...: a later use stops
  PRAGMA_WARNING,      // GCC warning "TEXT": printed, the unit goes on
  PRAGMA_ERROR,        // GCC error "TEXT": the unit stops
  PRAGMA_DEPENDENCY,   // GCC dependency "FILE": a file not found stops
  PRAGMA_DIAGNOSTIC,   // GCC diagnostic: accepted unless it makes a warning an error
  PRAGMA_ACCEPTED,     // changes nothing the verifier reads (why says what it does)
  PRAGMA_UNSUPPORTED,  // stops; why says what the front end would miss
};

struct PragmaEntry {
  const char *space;  // "GCC", "STDC" or null for a pragma of one word
  const char *name;
  PragmaAction action;
  const char *why;
};

// The pragmas gcc 12 acts on in C (its preprocessor's and the C front end's,
// x86-64 without -fopenmp); tests/frontend/pragma_table_gcc_test.cpp asks gcc
// about every row and about made-up names.
const PragmaEntry kPragmas[] = {
    {nullptr, "once", PRAGMA_ONCE, nullptr},
    {nullptr, "push_macro", PRAGMA_PUSH_MACRO, nullptr},
    {nullptr, "pop_macro", PRAGMA_POP_MACRO, nullptr},
    {"GCC", "poison", PRAGMA_POISON, nullptr},
    {"GCC", "warning", PRAGMA_WARNING, nullptr},
    {"GCC", "error", PRAGMA_ERROR, nullptr},
    {"GCC", "dependency", PRAGMA_DEPENDENCY, nullptr},
    {"GCC", "diagnostic", PRAGMA_DIAGNOSTIC, nullptr},
    {"GCC", "system_header", PRAGMA_ACCEPTED, "it only silences warnings in the rest of a header"},
    {"GCC", "visibility", PRAGMA_ACCEPTED, "symbol visibility is a matter of linking"},
    // The option stack: what it saves and restores is only ever changed by
    // GCC target and GCC optimize, which stop.
    {"GCC", "push_options", PRAGMA_ACCEPTED, "it saves the options"},
    {"GCC", "pop_options", PRAGMA_ACCEPTED, "no pragma the front end accepts changed them"},
    {"GCC", "reset_options", PRAGMA_ACCEPTED, "no pragma the front end accepts changed them"},
    {nullptr, "message", PRAGMA_ACCEPTED, "gcc prints a note"},
    {nullptr, "pack", PRAGMA_UNSUPPORTED, "it changes the layout of structures"},
    {nullptr, "scalar_storage_order", PRAGMA_UNSUPPORTED,
     "it changes the byte order of structure fields"},
    {nullptr, "weak", PRAGMA_UNSUPPORTED,
     "a definition elsewhere may replace the one the verifier reads"},
    {nullptr, "redefine_extname", PRAGMA_UNSUPPORTED,
     "calls of one name then reach another function"},
    {"GCC", "target", PRAGMA_UNSUPPORTED, "it changes predefined macros and the target"},
    {"GCC", "optimize", PRAGMA_UNSUPPORTED, "it changes predefined macros"},
    {"GCC", "ivdep", PRAGMA_UNSUPPORTED,
     "gcc requires a loop statement after it, which the front end does not check"},
    {"GCC", "unroll", PRAGMA_UNSUPPORTED,
     "gcc requires a loop statement after it, which the front end does not check"},
    {"GCC", "pch_preprocess", PRAGMA_UNSUPPORTED, "gcc accepts it only in preprocessed input"},
    {"STDC", "FLOAT_CONST_DECIMAL64", PRAGMA_UNSUPPORTED,
     "it changes the type of floating constants"},
};

// ---- The words of a pragma ---------------------------------------------

enum PragmaTokenKind : int32_t {
  PRAGMA_TOKEN_END,
  PRAGMA_TOKEN_WORD,    // letters, digits, '_', '$' (an identifier or a number)
  PRAGMA_TOKEN_STRING,  // text: the spelling between the quotes; prefix: L, u, U, u8 or ""
  PRAGMA_TOKEN_OTHER,   // one other character
};

struct PragmaToken {
  PragmaTokenKind kind = PRAGMA_TOKEN_END;
  std::string text;
  std::string prefix;
  bool terminated = true;  // a string's closing quote is there
};

bool IsWordByte(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
         u == '$' || u >= 0x80;
}

class PragmaLexer {
 public:
  explicit PragmaLexer(const char *text) : p_(text), end_(text + strlen(text)) {}

  PragmaToken Next() {
    PragmaToken t;
    p_ = SkipDirectiveBlanks(p_, end_);
    if (p_ >= end_) return t;
    const char *start = p_;
    if (IsWordByte(*p_)) {
      while (p_ < end_ && IsWordByte(*p_)) p_++;
      std::string word(start, p_);
      bool prefix = word == "L" || word == "u" || word == "U" || word == "u8";
      if (!(prefix && p_ < end_ && *p_ == '"')) {
        t.kind = PRAGMA_TOKEN_WORD;
        t.text = word;
        return t;
      }
      t.prefix = word;
    }
    if (*p_ == '"') {
      t.kind = PRAGMA_TOKEN_STRING;
      const char *q = ++p_;
      while (p_ < end_ && *p_ != '"' && *p_ != '\n') p_ += (*p_ == '\\' && p_ + 1 < end_) ? 2 : 1;
      t.text.assign(q, p_);
      t.terminated = p_ < end_ && *p_ == '"';
      if (t.terminated) p_++;
      return t;
    }
    t.kind = PRAGMA_TOKEN_OTHER;
    t.text.assign(p_, p_ + 1);
    p_++;
    return t;
  }

 private:
  const char *p_;
  const char *end_;
};

bool IsIdentifierWord(const PragmaToken &t) {
  return t.kind == PRAGMA_TOKEN_WORD && !(t.text[0] >= '0' && t.text[0] <= '9');
}

// ---- State --------------------------------------------------------------

std::set<std::string> g_poisoned;

// One push_macro: the string as written (what pop_macro matches), the macro
// it names and a copy of that macro (null: it was not defined). The copies
// are freed with the list, at the end of the process too.
struct SnapshotDeleter {
  void operator()(PreprocMacro *m) const { PreprocMacroSnapshotFree(m); }
};
struct PushedMacro {
  std::string key;
  std::string name;
  std::unique_ptr<PreprocMacro, SnapshotDeleter> saved;
};
std::vector<PushedMacro> g_pushed;

// Messages about a pragma point at its line.
void MoveTo(const TokenLocation &at) {
  if (at.first_line > 0) SetCurrentLocation(CurrentFileName, at.first_line, at.first_column);
}

void CheckNotPoisoned(const std::string &name, const TokenLocation &at) {
  if (g_poisoned.count(name) > 0) {
    MoveTo(at);
    FatalSyntaxError("attempt to use poisoned \"%s\"", name.c_str());
  }
}

// gcc's reading of push_macro's and pop_macro's operand: ( "string" ), the
// string with only \" and \\ undone; the macro is named by the letters,
// digits, '_' and '$' it starts with. Returns the undone string.
std::string MacroOperand(PragmaLexer *lex, const char *pragma, const TokenLocation &at,
                         std::string *name) {
  PragmaToken open = lex->Next(), str = lex->Next(), close = lex->Next();
  if (open.kind != PRAGMA_TOKEN_OTHER || open.text != "(" || str.kind != PRAGMA_TOKEN_STRING ||
      !str.terminated || close.kind != PRAGMA_TOKEN_OTHER || close.text != ")") {
    MoveTo(at);
    FatalSyntaxError("invalid #pragma %s directive", pragma);
  }
  if (!str.prefix.empty() && str.prefix != "L") {
    AddErrorHint(
        "gcc reads the operand from the prefix's last letter on; write a plain \"...\".\n");
    {
      MoveTo(at);
      FatalSyntaxError("unsupported #pragma %s with a prefixed string literal", pragma);
    }
  }
  std::string undone;
  for (size_t i = 0; i < str.text.size(); i++) {
    if (str.text[i] == '\\' && i + 1 < str.text.size() &&
        (str.text[i + 1] == '\\' || str.text[i + 1] == '"'))
      i++;
    undone += str.text[i];
  }
  size_t n = 0;
  while (n < undone.size() && IsWordByte(undone[n]) && static_cast<unsigned char>(undone[n]) < 0x80)
    n++;
  *name = undone.substr(0, n);
  // A name of no identifier ("", "1X") is no macro: the pragma changes nothing.
  if (!name->empty() && (*name)[0] >= '0' && (*name)[0] <= '9') name->clear();
  if (!name->empty()) CheckNotPoisoned(*name, at);
  return undone;
}

void PushMacro(PragmaLexer *lex, const TokenLocation &at) {
  std::string name;
  std::string key = MacroOperand(lex, "push_macro", at, &name);
  PreprocMacro *saved = name.empty() ? nullptr : PreprocMacroSnapshot(name.c_str());
  g_pushed.push_back(PushedMacro{key, name, std::unique_ptr<PreprocMacro, SnapshotDeleter>(saved)});
}

void PopMacro(PragmaLexer *lex, const TokenLocation &at) {
  std::string name;
  std::string key = MacroOperand(lex, "pop_macro", at, &name);
  for (size_t i = g_pushed.size(); i-- > 0;) {
    if (g_pushed[i].key != key) continue;
    PushedMacro pushed = std::move(g_pushed[i]);
    g_pushed.erase(g_pushed.begin() + static_cast<std::ptrdiff_t>(i));
    if (!pushed.name.empty()) PreprocMacroRestore(pushed.name.c_str(), pushed.saved.release());
    return;
  }
}

void Poison(PragmaLexer *lex, const TokenLocation &at) {
  for (PragmaToken t = lex->Next(); t.kind != PRAGMA_TOKEN_END; t = lex->Next()) {
    if (!IsIdentifierWord(t)) {
      MoveTo(at);
      FatalSyntaxError("invalid #pragma GCC poison directive");
    }
    if (g_poisoned.count(t.text) > 0) continue;
    if (CScannerKeywordNumber(t.text.c_str(), static_cast<int32_t>(t.text.size())) != 0) {
      AddErrorHint("The scanner reads keywords before the preprocessor sees them.\n");
      {
        MoveTo(at);
        FatalSyntaxError("unsupported #pragma GCC poison of the keyword `%s`", t.text.c_str());
      }
    }
    if (PreprocMacroFind(t.text.c_str()) != nullptr) {
      MoveTo(at);
      SyntaxWarning("poisoning existing macro \"%s\"", t.text.c_str());
      PreprocMacroUndefine(t.text.c_str());
    }
    g_poisoned.insert(t.text);
  }
}

// GCC warning and GCC error take one string literal, written as such.
std::string MessageOperand(PragmaLexer *lex, const char *pragma, const TokenLocation &at) {
  PragmaToken t = lex->Next();
  if (t.kind != PRAGMA_TOKEN_STRING || !t.prefix.empty() || !t.terminated) {
    MoveTo(at);
    FatalSyntaxError("invalid \"#pragma GCC %s\" directive", pragma);
  }
  return t.text;
}

// gcc stops when the file is found nowhere; when found, it only compares
// dates, which may warn.
void Dependency(PragmaLexer *lex, const TokenLocation &at) {
  PragmaToken t = lex->Next();
  std::string name;
  bool angle = false;
  if (t.kind == PRAGMA_TOKEN_STRING && t.prefix.empty() && t.terminated) {
    name = t.text;
  } else if (t.kind == PRAGMA_TOKEN_OTHER && t.text == "<") {
    angle = true;
    for (t = lex->Next(); t.kind != PRAGMA_TOKEN_END && t.text != ">"; t = lex->Next())
      name += t.text;
    if (t.kind == PRAGMA_TOKEN_END) name.clear();
  }
  if (name.empty()) {
    MoveTo(at);
    FatalSyntaxError("#pragma dependency expects \"FILENAME\" or <FILENAME>");
  }
  const char *including = ParseCurrentPath() != nullptr ? ParseCurrentPath() : CurrentFileName;
  char *found = FindIncludePath(including, name.c_str(), angle ? 1 : 0);
  if (found != nullptr) {
    free(found);
    return;
  }
  AddErrorHint(
      "gcc stops when it finds no such file; the front end searches the including file's folder "
      "and the include folders, not the compiler's own.\n");
  {
    MoveTo(at);
    FatalSyntaxError("#pragma GCC dependency: %s: No such file or directory", name.c_str());
  }
}

// A warning made an error makes gcc refuse programs for warnings the front
// end does not give.
void DiagnosticPragma(PragmaLexer *lex, const TokenLocation &at) {
  PragmaToken kind = lex->Next();
  PragmaToken option = lex->Next();
  bool error = kind.kind == PRAGMA_TOKEN_WORD && kind.text == "error";
  if (option.kind == PRAGMA_TOKEN_STRING &&
      (option.text.compare(0, 7, "-Werror") == 0 || option.text == "-pedantic-errors"))
    error = true;
  if (error) {
    MoveTo(at);
    FatalSyntaxError(
        "unsupported pragma `GCC diagnostic %s`: gcc then refuses programs for warnings "
        "the front end does not give",
        kind.text.c_str());
  }
}

// The row of the pragma whose name lex is at, lex then past the name; null
// for a pragma gcc ignores.
const PragmaEntry *FindPragma(PragmaLexer *lex) {
  PragmaToken first = lex->Next();
  if (first.kind != PRAGMA_TOKEN_WORD) return nullptr;
  PragmaLexer after_second = *lex;
  PragmaToken second = after_second.Next();
  for (const PragmaEntry &e : kPragmas) {
    if (e.space == nullptr && first.text == e.name) return &e;
    if (e.space != nullptr && first.text == e.space && second.kind == PRAGMA_TOKEN_WORD &&
        second.text == e.name) {
      *lex = after_second;
      return &e;
    }
  }
  return nullptr;
}

}  // namespace

void PreprocPragma(const char *text, const TokenLocation &at) {
  PragmaLexer lex(text);
  const PragmaEntry *e = FindPragma(&lex);
  if (e == nullptr) return;  // gcc ignores it
  switch (e->action) {
    case PRAGMA_ONCE:
      IncludeNotePragmaOnce();
      return;
    case PRAGMA_PUSH_MACRO:
      PushMacro(&lex, at);
      return;
    case PRAGMA_POP_MACRO:
      PopMacro(&lex, at);
      return;
    case PRAGMA_POISON:
      Poison(&lex, at);
      return;
    case PRAGMA_WARNING: {
      std::string message = MessageOperand(&lex, "warning", at);
      MoveTo(at);
      SyntaxWarning("%s", message.c_str());
      return;
    }
    case PRAGMA_ERROR: {
      MoveTo(at);
      FatalSyntaxError("#pragma GCC error: %s", MessageOperand(&lex, "error", at).c_str());
    }
    case PRAGMA_DEPENDENCY:
      Dependency(&lex, at);
      return;
    case PRAGMA_DIAGNOSTIC:
      DiagnosticPragma(&lex, at);
      return;
    case PRAGMA_ACCEPTED:
      return;
    case PRAGMA_UNSUPPORTED: {
      std::string name = e->space != nullptr ? std::string(e->space) + " " + e->name : e->name;
      MoveTo(at);
      FatalSyntaxError("unsupported pragma `%s`: %s", name.c_str(), e->why);
    }
  }
  FatalInternalError("PreprocPragma: unknown pragma action %d", static_cast<int>(e->action));
}

bool PreprocPragmaActs(const char *text) {
  PragmaLexer lex(text);
  return FindPragma(&lex) != nullptr;
}

const char *PreprocPragmaName(int32_t i, const char **space) {
  constexpr int32_t kCount = sizeof kPragmas / sizeof kPragmas[0];
  if (i < 0 || i >= kCount) return nullptr;
  *space = kPragmas[i].space;
  return kPragmas[i].name;
}

void PreprocCheckPoisoned(const PreprocToken *t) {
  if (g_poisoned.empty() || t->value.text == nullptr) return;
  CheckNotPoisoned(t->value.text, t->loc);
}

void PreprocPragmaReset() {
  g_poisoned.clear();
  g_pushed.clear();
}
