// The macros the compiler predefines, for the target in force (--arch and
// --endian).
//
// A conditional must never take a branch that the target's compiler would
// not take. For the one target whose compiler the verifier knows, 64-bit
// little-endian (x86-64 Linux), every macro gcc predefines gets gcc's body.
// Every other name gcc or clang predefines on some target (the generated
// frontend/preproc_compiler_names.inc) is kept as an "unknown" entry of the
// macro table: the file may be meant for that target or compiler, so testing
// or using one stops the run with a message that names it, until the unit
// defines or undefines the name itself. For every other target the compiler
// is unknown, and so is every one of those names. The names whose value the
// compile options decide (__OPTIMIZE__, ...) stop under every target.
// __LINE__ and __FILE__ are defined everywhere; the other names gcc takes as
// defined without listing them (__DATE__, __COUNTER__, _Pragma,
// __has_include, ...) are defined, and expanding one stops.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/diag.h"
#include "common/memory.h"
#include "common/settings.h"
#include "frontend/preproc.h"
#include "frontend/parse_driver.h"
#include "frontend/preproc_internal.h"

namespace {

#include "frontend/preproc_predef_table.inc"

struct CompilerBuiltinName {
  const char *name;
  bool gcc;  // gcc takes it as defined (else only clang does)
};

#include "frontend/preproc_compiler_names.inc"

// Defined or not as the compile options say: gcc defines __OPTIMIZE__ when
// it optimises, __OPTIMIZE_SIZE__ under -Os, and __NO_INLINE__ when it does
// not inline.
const char *const kOptionMacroNames[] = {"__NO_INLINE__", "__OPTIMIZE__", "__OPTIMIZE_SIZE__"};

bool IsOptionMacro(const char *name) {
  for (const char *option : kOptionMacroNames)
    if (strcmp(option, name) == 0) return true;
  return false;
}

// A body the front end cannot represent as the compiler means it: token
// pasting, or a floating literal with a suffix of the extended floating
// types (F16, F32x, F128, BF16, the decimal DF, DD, DL).
bool CannotRepresent(const PredefinedMacroText &m) {
  const char *b = m.body;
  if (strstr(b, "##") != nullptr) return true;
  for (const char *p = b; *p != '\0'; p++) {
    if (p > b && (p[-1] >= '0' && p[-1] <= '9') &&
        ((p[0] == 'F' && p[1] >= '0' && p[1] <= '9') || (p[0] == 'B' && p[1] == 'F') ||
         (p[0] == 'D' && (p[1] == 'F' || p[1] == 'D' || p[1] == 'L'))))
      return true;
  }
  return false;
}

// Runs the directives of text through the preprocessor: the bodies are
// scanned exactly as the same lines in a file would be.
void DefineFromText(const char *text) {
  FILE *in = fmemopen(const_cast<char *>(text), strlen(text), "r");
  if (in == nullptr) FatalError("Cannot read the predefined macros");
  CScanner scanner = CScannerNew();
  CScannerSetInput(scanner, in);
  int32_t saved_depth = CScannerCondDepthGet();
  int32_t saved_base = CScannerCondBaseGet();
  CScannerCondBaseSet(saved_depth);
  ScannerEnv env{};
  env.macro_literal = PreprocScannerMacroLiteral;
  PreprocInput input;
  PreprocInputInit(&input, scanner, &env);
  auto *conds = static_cast<PreprocCondStack *>(xmalloc(sizeof(PreprocCondStack)));
  conds->depth = 0;
  TokenValue value{};
  TokenLocation loc{};
  int32_t number = PreprocNextToken(&value, &loc, &input, conds);
  if (number != 0) FatalInternalError("predefined macro text holds a token outside a directive");
  free(conds);
  PreprocInputFree(&input);
  CScannerFree(scanner);
  fclose(in);
  CScannerCondDepthSet(saved_depth);
  CScannerCondBaseSet(saved_base);
}

void MarkBuiltin(const char *name, int32_t kind) {
  PreprocMacro *m = PreprocMacroFind(name);
  if (m == nullptr) m = PreprocMacroDefineEmpty(name);
  // A body gcc gave (__NO_INLINE__ 1) goes: the scanner would put a literal
  // body in place of the name without asking the macro's kind.
  PreprocMacroClear(m);
  m->builtin = kind;
}

}  // namespace

bool PreprocTargetIsKnown() { return ParasArch == 64 && StrEqual(ParasEndian, "little"); }

const PredefinedMacroText *PreprocGccMacros(int32_t *count) {
  *count = static_cast<int32_t>(sizeof kGccX8664LinuxMacros / sizeof kGccX8664LinuxMacros[0]);
  return kGccX8664LinuxMacros;
}

const char *PreprocCompilerName(int32_t i) {
  constexpr int32_t kMacros = sizeof kCompilerMacroNames / sizeof kCompilerMacroNames[0];
  constexpr int32_t kBuiltins = sizeof kCompilerBuiltinNames / sizeof kCompilerBuiltinNames[0];
  if (i < 0 || i >= kMacros + kBuiltins) return nullptr;
  return i < kMacros ? kCompilerMacroNames[i] : kCompilerBuiltinNames[i - kMacros].name;
}

bool PreprocPredefinedCannotExpand(const PredefinedMacroText *macro) {
  return CannotRepresent(*macro);
}

void PreprocDefinePredefined() {
  int32_t saved_debug = PreprocessorDebug;
  PreprocessorDebug = 0;  // the trace shows what the files define
  if (PreprocTargetIsKnown()) {
    std::string text;
    for (const PredefinedMacroText &m : kGccX8664LinuxMacros) {
      if (CannotRepresent(m)) continue;
      text += "#define ";
      text += m.name;
      if (m.params != nullptr) text += std::string("(") + m.params + ")";
      text += " ";
      text += m.body;
      text += "\n";
    }
    DefineFromText(text.c_str());
    for (const PredefinedMacroText &m : kGccX8664LinuxMacros)
      if (CannotRepresent(m)) MarkBuiltin(m.name, PREPROC_BUILTIN_OPAQUE);
  } else {
    for (const PredefinedMacroText &m : kGccX8664LinuxMacros)
      MarkBuiltin(m.name, PREPROC_BUILTIN_UNKNOWN);
  }
  // What another target or compiler predefines (under the known target, what
  // gcc does not).
  for (const char *name : kCompilerMacroNames)
    if (PreprocMacroFind(name) == nullptr) MarkBuiltin(name, PREPROC_BUILTIN_UNKNOWN);
  for (const CompilerBuiltinName &b : kCompilerBuiltinNames)
    MarkBuiltin(b.name, b.gcc ? PREPROC_BUILTIN_OPAQUE : PREPROC_BUILTIN_UNKNOWN);
  for (const char *name : kOptionMacroNames) MarkBuiltin(name, PREPROC_BUILTIN_UNKNOWN);
  MarkBuiltin("__LINE__", PREPROC_BUILTIN_LINE);
  MarkBuiltin("__FILE__", PREPROC_BUILTIN_FILE);
  MarkBuiltin("_Pragma", PREPROC_BUILTIN_PRAGMA);
  PreprocessorDebug = saved_debug;
}

void PreprocBuiltinStop(const PreprocMacro *macro) {
  if (macro->builtin == PREPROC_BUILTIN_UNKNOWN && IsOptionMacro(macro->name)) {
    AddErrorHint(
        "gcc defines __OPTIMIZE__ and __OPTIMIZE_SIZE__ only when it optimises, and "
        "__NO_INLINE__ only when it does not inline; how the file is compiled is unknown. "
        "Define or #undef the name before testing it.\n");
    FatalSyntaxError("predefined macro `%s` depends on the compile options", macro->name);
  }
  if (macro->builtin == PREPROC_BUILTIN_UNKNOWN) {
    if (PreprocTargetIsKnown()) {
      AddErrorHint(
          "gcc on x86-64 Linux (--arch 64 --endian little) does not predefine the name, but "
          "another target or compiler does, and the file may be meant for it. Define or "
          "#undef the name before testing it.\n");
    } else {
      AddErrorHint(
          "Only --arch 64 --endian little predefines the compiler's macros (those of gcc on "
          "x86-64 Linux); for any other target the compiler's value is unknown. Define or "
          "#undef the name before testing it.\n");
    }
    FatalSyntaxError("predefined macro `%s` has no known value for --arch %d --endian %s",
                     macro->name, ParasArch, ParasEndian != nullptr ? ParasEndian : "");
  }
  FatalSyntaxError("predefined macro `%s` expands to a value only the compiler knows",
                   macro->name);
}

PreprocToken PreprocBuiltinToken(const PreprocMacro *macro, int32_t line) {
  PreprocToken t;
  memset(&t, 0, sizeof t);
  if (macro->builtin == PREPROC_BUILTIN_LINE) {
    t.number = PT_NATLIT;
    t.value.number = static_cast<uint64_t>(line > 0 ? line : 0);
    t.digits_only = true;  // written in decimal, as the compiler writes it
    return t;
  }
  // A string literal's text is its value (escapes read): the name itself.
  const char *name = ParsePresumedFileName();
  t.number = PT_STRINGLIT;
  t.value.text = xstrdup(name != nullptr ? name : "");
  return t;
}
