// Lean spelling of names and logic types.
#include "leanprint/LeanNames.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/binder.h"
#include "assertions/poly_type.h"
#include "common/diag.h"
#include "common/memory.h"
#include "common/path.h"
#include "common/settings.h"
#include "compiler/logic_type.h"
#include "semantics/env.h"
#include "semantics/renaming.h"

namespace {

// clang-format off
const char *const kLeanKeywords[] = {
    "abbrev",    "axiom",       "by",        "class",      "def",         "deriving",
    "do",        "else",        "end",       "example",    "export",      "extends",
    "for",       "forall",      "from",      "fun",        "if",          "import",
    "in",        "inductive",   "infix",     "infixl",     "infixr",      "instance",
    "let",       "macro",       "match",     "mutual",     "namespace",   "noncomputable",
    "notation",  "opaque",      "open",      "partial",    "postfix",     "prefix",
    "private",   "protected",   "return",    "scoped",     "section",     "structure",
    "syntax",    "theorem",     "then",      "universe",   "variable",    "where",
    "while",     "with",        "_",         "Sort",       "sorry",       "admit",
    "have",      "show",        "suffices",  "calc",       "nomatch",     "set_option",
    "attribute", "unsafe",      "termination_by", "decreasing_by", "to",
};
// clang-format on
static_assert(std::size(kLeanKeywords) == 65);

// Element words of the array modules: Coq spelling, Lean spelling.
struct ElementWord {
  const char *coq;
  const char *lean;
};

// The 54 array modules in table order: each with its Lean spelling.
struct ArrayModule {
  std::string coq;
  std::string lean;
};

// Built once on first use and constant afterwards, so the c_str() pointers handed out by the
// accessors below stay valid. The order of the loops fixes the index order: 8 * 4 + 6 * 3 + 3 + 1
// = 54 entries.
const std::vector<ArrayModule> &ArrayModules() {
  static const std::vector<ArrayModule> modules = [] {
    std::vector<ArrayModule> out;
    const ElementWord with_ptr[] = {{"Char", "char"},     {"UChar", "uchar"},  {"Short", "short"},
                                    {"UShort", "ushort"}, {"Int", "int"},      {"UInt", "uint"},
                                    {"Int64", "int64"},   {"UInt64", "uint64"}};
    for (const ElementWord &w : with_ptr) {
      for (const char *suffix : {"Array", "Array2", "Array3", "PtrArray2"}) {
        // Only the case of the first word differs between the spellings, as in "UInt64PtrArray2"
        // and "uint64PtrArray2"; the suffix is shared.
        out.push_back({std::string(w.coq) + suffix, std::string(w.lean) + suffix});
      }
    }
    const ElementWord plain[] = {{"Bool", "bool"},       {"Int128", "int128"},
                                 {"UInt128", "uint128"}, {"Float", "float"},
                                 {"Double", "double"},   {"LongDouble", "longDouble"}};
    for (const ElementWord &w : plain) {
      for (const char *suffix : {"Array", "Array2", "Array3"}) {
        out.push_back({std::string(w.coq) + suffix, std::string(w.lean) + suffix});
      }
    }
    for (const char *suffix : {"Array", "Array2", "Array3"}) {
      out.push_back({std::string("Ptr") + suffix, std::string("ptr") + suffix});
    }
    out.push_back({"PtrPtrArray2", "ptrPtrArray2"});
    return out;
  }();
  return modules;
}

struct FunctionPair {
  const char *coq;
  const char *lean;
};

// Matched against the whole name by LeanFunctionName, after the array modules. The order
// comparisons and min/max are pinned to Int inside parentheses, so the text still works as a
// single function term when arguments follow it.
const FunctionPair kFunctionPairs[] = {
    {"eq", "Eq"},
    {"Z.le", "(LE.le (α := Int))"},
    {"Z.lt", "(LT.lt (α := Int))"},
    {"Z.ge", "(GE.ge (α := Int))"},
    {"Z.gt", "(GT.gt (α := Int))"},
    {"Z.min", "(min (α := Int))"},
    {"Z.max", "(max (α := Int))"},
    {"Z.add", "Int.add"},
    {"Z.sub", "Int.sub"},
    {"Z.mul", "Int.mul"},
    {"Z.opp", "Int.neg"},
    {"nil", "List.nil"},
    {"cons", "List.cons"},
    {"app", "List.append"},
    {"Some", "Option.some"},
    {"None", "Option.none"},
    {"rev", "List.reverse"},
    {"pair", "Prod.mk"},
    {"fst", "Prod.fst"},
    {"snd", "Prod.snd"},
    {"Datatypes.pair", "Prod.mk"},
    {"Datatypes.fst", "Prod.fst"},
    {"Datatypes.snd", "Prod.snd"},
    {"AsciiToZ", "Nimbra.SL.StringLib.StringLibSig.AsciiToZ"},
    {"ZToAscii", "Nimbra.SL.StringLib.StringLibSig.ZToAscii"},
    {"StringLength", "Nimbra.SL.StringLib.StringLibSig.StringLength"},
    {"StringToList", "Nimbra.SL.StringLib.StringLibSig.StringToList"},
    {"ListToString", "Nimbra.SL.StringLib.StringLibSig.ListToString"},
    {"string_length", "Nimbra.SL.StringLib.StringLibSig.string_length"},
    {"c_string", "Nimbra.SL.StringLib.StringLibSig.c_string"},
    {"valid_string", "Nimbra.SL.StringLib.StringLibSig.valid_string"},
    {"valid_stringLit", "Nimbra.SL.StringLib.StringLibSig.valid_stringLit"},
    {"map", "List.map"},
    {"concat", "List.flatten"},
};
// Adding or removing a pair stops the build until this count is changed with it.
static_assert(std::size(kFunctionPairs) == 34);

bool IsLeanKeyword(const std::string &segment) {
  for (const char *word : kLeanKeywords) {
    if (segment == word) return true;
  }
  return false;
}

// Decides whether a single segment may stand without guillemets. An empty segment, a keyword (the
// lone "_" is in that table) and a leading digit are refused before the characters are looked at.
bool IsPlainSegment(const std::string &segment) {
  if (segment.empty() || IsLeanKeyword(segment)) return false;
  if (segment[0] >= '0' && segment[0] <= '9') return false;
  // The unsigned type matters: where char is signed, the bytes of a UTF-8 letter would be negative
  // and fail the c >= 128 test, so such names would be quoted.
  for (unsigned char c : segment) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '\'' || c == '_' || c >= 128;
    if (!ok) return false;
  }
  return true;
}

// The built-in Coq names of the prelude's Extern symbols that have none of
// their own in the environment.
const char *BuiltinExternName(int32_t id) {
  // Consulted by LeanPrintVari only after both renamings have failed. Null means the id has no
  // built-in name, and the symbol's declared name is used instead.
  switch (id) {
    case 26:
      return "Z.pow";
    case 29:
      return "fp32_of_real";
    case 30:
      return "fp64_of_real";
    case 31:
      return "fp128_of_real";
    default:
      return nullptr;
  }
}

// Takes ownership of the text and frees it for a null stream too, so a dry run does not leak.
void WriteOwned(char *text, FILE *file) {
  LeanPut(file, text);
  std::free(text);
}

// A Lean renaming: bare when it is a qualified identifier, else in parentheses.
void WriteLeanRenamingBareOrParen(const char *text, FILE *file) {
  if (IsQualifiedIdent(text)) {
    LeanPut(file, text);
  } else {
    LeanPrintf(file, "(%s)", text);
  }
}

const PrintName *FindName(PrintNameMap *map, int32_t id) { return PrintNameMapFind(map, id); }

// CoreKindToText's text, walked in a dry run as well.
void WriteKind(const CoreKind *kind, FILE *file) {
  // With a stream CoreKindToText does the whole job; the switch below only serves the dry run,
  // visiting both sides of each arrow so that an unknown tag is fatal there as well.
  if (file != nullptr) {
    CoreKindToText(kind, file);
    return;
  }
  switch (static_cast<CoreKindNodeTag>(kind->tag)) {
    case CORE_KIND_STAR:
      return;
    case CORE_KIND_ARROW:
      WriteKind(kind->from, file);
      WriteKind(kind->to, file);
      return;
  }
  FatalInternalError("CoreKindToText: unknown kind tag %u", kind->tag);
}

}  // namespace

void LeanPut(FILE *file, const char *text) {
  // fputs writes the text verbatim, so a percent sign in a name or renaming is not taken as a
  // format directive.
  if (file != nullptr && text != nullptr) fputs(text, file);
}

void LeanPrintf(FILE *file, const char *format, ...) {
  if (file == nullptr) return;
  va_list args;
  va_start(args, format);
  vfprintf(file, format, args);
  va_end(args);
}

// Cuts the name at each dot and judges every piece on its own: "Foo.end.x" becomes "Foo.«end».x".
// A null name gives an empty text, while an empty name has one empty segment and gives "«»". The
// caller frees the result.
char *LeanQuoteName(const char *name) {
  if (name == nullptr) return xstrdup("");
  std::string out;
  const char *p = name;
  for (;;) {
    const char *dot = std::strchr(p, '.');
    std::string segment = dot == nullptr ? std::string(p) : std::string(p, dot);
    if (IsPlainSegment(segment)) {
      out += segment;
    } else {
      // These escapes are the UTF-8 bytes of the two guillemets.
      out += "\xc2\xab" + segment + "\xc2\xbb";
    }
    // The test comes after the segment is appended, so the last one is included; a name ending in
    // a dot yields a final empty segment, "a." giving "a.«»".
    if (dot == nullptr) break;
    out += '.';
    p = dot + 1;
  }
  return xstrdup(out.c_str());
}

void LeanWriteQuotedName(const char *name, FILE *file) { WriteOwned(LeanQuoteName(name), file); }

void LeanWriteNameOrParen(const char *name, FILE *file) {
  if (IsQualifiedIdent(name)) {
    LeanPut(file, name);
  } else {
    LeanPrintf(file, "(%s)", name != nullptr ? name : "");
  }
}

// The result is borrowed, being either a static text or the argument itself, and must not be
// freed. Only whole names match: "Z" becomes "Int", but a qualified name ending in Z is left
// alone.
const char *LeanTypeName(const char *name) {
  if (name == nullptr) return nullptr;
  struct Pair {
    const char *from;
    const char *to;
  };
  static const Pair kTypes[] = {
      {"Z", "Int"},
      {"real", "Real"},
      {"prod", "Prod"},
      {"FpSpec", "Assertion"},
      {"nat", "Nat"},
      {"Nat", "Nat"},
      {"list", "List"},
      {"List", "List"},
      {"option", "Option"},
      {"Option", "Option"},
      {"unit", "Unit"},
      {"Unit", "Unit"},
      {"bool", "Bool"},
      {"Bool", "Bool"},
      {"String", "Nimbra.SL.StringLib.CoqString"},
      {"string", "Nimbra.SL.StringLib.CoqString"},
      {"Ascii", "Nimbra.SL.StringLib.CoqAscii"},
      {"ascii", "Nimbra.SL.StringLib.CoqAscii"},
  };
  for (const Pair &p : kTypes) {
    if (std::strcmp(name, p.from) == 0) return p.to;
  }
  return name;
}

// Tries the string tables, then the array module prefixes, then the whole-name table, and
// otherwise returns a copy. Every non-null result is newly allocated, so callers can free it
// without knowing which case applied.
char *LeanFunctionName(const char *name) {
  if (name == nullptr) return nullptr;
  if (std::strcmp(name, "GlobalStrings") == 0 || std::strcmp(name, "GlobalStrings_missing") == 0) {
    return xformat("%s.%s", DefaultCRulesModuleName(), name);
  }
  for (const ArrayModule &m : ArrayModules()) {
    size_t n = m.coq.size();
    // The prefix match guarantees that name[n] is within the string. Requiring a dot there keeps
    // "CharArray" from claiming "CharArray2.x", whose character at index 9 is '2'; a module name
    // with no member after it is not translated here.
    if (std::strncmp(name, m.coq.c_str(), n) == 0 && name[n] == '.') {
      // Only the module part is respelled and the rest is copied: for "IntArray.full" n is 8, so
      // the text from index 9 gives "intArray.full".
      return xformat("%s.%s", m.lean.c_str(), name + n + 1);
    }
  }
  for (const FunctionPair &p : kFunctionPairs) {
    if (std::strcmp(name, p.coq) == 0) return xstrdup(p.lean);
  }
  return xstrdup(name);
}

void LeanWriteFunctionName(const char *name, FILE *file) {
  char *text = LeanFunctionName(name);
  if (text == nullptr) return;
  // Quoting is limited to identifiers because table entries such as "(min (α := Int))" are whole
  // Lean terms; guillemets around them would turn the term into one odd name.
  if (IsQualifiedIdent(text)) {
    LeanWriteQuotedName(text, file);
  } else {
    LeanPut(file, text);
  }
  std::free(text);
}

const char *LeanSpecialName(const char *name) {
  if (name == nullptr) return nullptr;
  if (std::strcmp(name, "SIZE_MAX") == 0 || std::strcmp(name, "PTR_MAX") == 0 ||
      std::strcmp(name, "ADDR_MAX") == 0) {
    // The result is not mapped a second time: with 8-byte pointers SIZE_MAX comes out as the name
    // UINT64_MAX, whereas UINT64_MAX itself is replaced by its digits below.
    return ArchPointerSize() == 8 ? "UINT64_MAX" : "UINT_MAX";
  }
  if (std::strcmp(name, "INT64_MAX") == 0) return "9223372036854775807";
  // The parentheses keep the negative number one argument; after a function name Lean would read a
  // bare minus as subtraction.
  if (std::strcmp(name, "INT64_MIN") == 0) return "(-9223372036854775808)";
  if (std::strcmp(name, "UINT64_MAX") == 0) return "18446744073709551615";
  if (std::strcmp(name, "option") == 0) return "Option";
  if (std::strcmp(name, "bind") == 0) return "MonadLib.bind";
  return name;
}

// Prefix and stem are quoted separately before being joined. Prefix "Proofs.end" with the stem
// "list-a" gives "Proofs.«end».«list-a»". Without a prefix the quoted stem is handed straight to
// the caller, who frees the result in both cases.
char *LeanModuleName(const char *prefix, const char *path) {
  char *stem = PathStem(path);
  char *module = LeanQuoteName(stem);
  std::free(stem);
  if (prefix == nullptr || prefix[0] == '\0') return module;
  char *quoted_prefix = LeanQuoteName(prefix);
  char *result = xformat("%s.%s", quoted_prefix, module);
  std::free(quoted_prefix);
  std::free(module);
  return result;
}

void LeanRenamingOf(LeanRenaming *out, const char *name, SymbolEnv *env) {
  // All fields are set before the early return, so callers may pass an uninitialised struct and
  // read a null text as "no renaming".
  out->text = nullptr;
  out->is_lean = 0;
  out->translated = 0;
  if (name == nullptr || env == nullptr) return;
  // A Lean renaming hides a Coq one for the same name; the Coq table is asked only when the first
  // lookup fails.
  if (const char *lean = EnvFindLeanRenaming(name, env)) {
    out->text = lean;
    out->is_lean = 1;
  } else if (const char *coq = EnvFindCoqRenaming(name, env)) {
    out->text = coq;
  }
}

// Looks the id up as a type, then as a function, then as a logic variable, and the first hit
// decides the spelling. Type constants, functions and Extern symbols are spelled from their
// declared name or renaming; type binders and ordinary variables need a prepared entry in the map.
void LeanPrintVari(int32_t id, SymbolEnv *env, PrintNameMap *map, FILE *file) {
  if (const atype *decl = EnvFindAtypeById(id, env)) {
    if (decl->is_const) {
      LeanRenaming renaming;
      LeanRenamingOf(&renaming, decl->name, env);
      if (renaming.is_lean) {
        WriteLeanRenamingBareOrParen(renaming.text, file);
      } else {
        // A Coq renaming replaces the declared name before translation, so it passes through both
        // the type table and the function table.
        LeanWriteFunctionName(LeanTypeName(renaming.text != nullptr ? renaming.text : decl->name),
                              file);
      }
      return;
    }
    const PrintName *name = FindName(map, id);
    // The map is checked whether or not there is a stream, so a dry run already stops on a type
    // binder whose name was not prepared.
    if (name == nullptr || PrintNameGetKind(name) != PRINT_NAME_IDENTIFIER) {
      FatalSymexecError("missing Lean name for type binder %d", id);
    }
    LeanWriteQuotedName(PrintNameGetText(name), file);
    return;
  }
  if (const func_info *func = EnvFindFuncInfoById(id, env)) {
    LeanRenaming renaming;
    LeanRenamingOf(&renaming, func->name, env);
    if (renaming.is_lean) {
      // Unlike for a type constant, no parentheses are added here: the renaming must itself be
      // text that can stand wherever the function name does.
      LeanPut(file, renaming.text);
    } else {
      LeanWriteFunctionName(renaming.text != nullptr ? renaming.text : func->name, file);
    }
    return;
  }
  const LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr) FatalSymexecError("LeanPrintVari: unknown id %d", id);
  LeanRenaming renaming;
  LeanRenamingOf(&renaming, var->name, env);
  // Only a Lean renaming short-circuits a projection. Without one, even when a Coq renaming
  // exists, control falls through to the print-name map like for a variable.
  if (var->category == LOGIC_PROJ && renaming.is_lean) {
    LeanPut(file, renaming.text);
    return;
  }
  // Precedence is Lean renaming, Coq renaming, built-in name, then declared name through
  // LeanSpecialName. Every branch returns, so an Extern symbol needs no entry in the map. Id 26
  // with no renaming is written "Z.pow", which the function table leaves unchanged.
  if (var->category == LOGIC_EXTERN) {
    if (renaming.is_lean) {
      LeanPut(file, renaming.text);
    } else if (renaming.text != nullptr) {
      LeanWriteFunctionName(renaming.text, file);
    } else if (const char *builtin = BuiltinExternName(id)) {
      LeanWriteFunctionName(builtin, file);
    } else {
      LeanWriteFunctionName(LeanSpecialName(var->name), file);
    }
    return;
  }
  const PrintName *name = FindName(map, id);
  if (name == nullptr) FatalSymexecError("can not find the variable name.\nthe id is %d", id);
  switch (PrintNameGetKind(name)) {
    case PRINT_NAME_PROGRAM_ADDRESS:
      // The name sits inside a Lean string literal, so it is written as stored, without
      // guillemets.
      LeanPrintf(file, "( &( \"%s\" ) )", PrintNameGetText(name));
      return;
    case PRINT_NAME_IDENTIFIER:
      LeanWriteQuotedName(PrintNameGetText(name), file);
      return;
  }
  // Reached only for a name kind that neither case above handles.
  FatalSymexecError("LeanPrintVari: unsupported real-name kind");
}

// Bound references take their name from the context alone. For a free id ctx is dereferenced and
// must not be null, though its scope may be.
void LeanPrintVarRef(LogicVarRef ref, SymbolEnv *env, FILE *file, const PrintNameContext *ctx) {
  if (ref.kind == LOGIC_REF_BOUND) {
    LeanWriteQuotedName(PrintNameContextBoundValueName(ctx, ref), file);
    return;
  }
  int32_t id = static_cast<int32_t>(LogicVarRefId(&ref));
  // Ids declared in the local scope are settled here, before LeanPrintVari would search the
  // environment's tables for them; a local binder must therefore have an identifier in the map.
  if (ctx->scope != nullptr && LexicalScopeFindDecl(ctx->scope, id) != nullptr) {
    const PrintName *name = PrintNameMapFind(ctx->map, id);
    if (name == nullptr || PrintNameGetKind(name) != PRINT_NAME_IDENTIFIER) {
      FatalSymexecError("Missing output name for local binder %d", id);
    }
    LeanWriteQuotedName(PrintNameGetText(name), file);
    return;
  }
  LeanPrintVari(id, env, ctx->map, file);
}

namespace {

// The atype of a type head; an id that is no atype is the unknown-id error.
const atype *HeadAtype(uint32_t id, SymbolEnv *env) {
  // Turns a missing declaration into a fatal error, so the callers below can use decl->name
  // without a null check.
  const atype *decl = EnvFindAtypeById(static_cast<int32_t>(id), env);
  if (decl == nullptr) FatalSymexecError("LeanPrintVari: unknown id %d", static_cast<int>(id));
  return decl;
}

}  // namespace

void LeanPrintPolyTypeArgs(const PolyTypeList *list, SymbolEnv *env, PrintNameMap *map,
                           FILE *file) {
  bool first = true;
  // A null list is treated as empty and writes nothing.
  for (const PolyTypeListNode *n = list == nullptr ? nullptr : list->head; n != nullptr;
       n = n->next) {
    if (!first) LeanPut(file, " ");
    first = false;
    LeanPrintPolyType(n->type, env, map, file);
  }
}

// Every compound type brings its own parentheses, so the result can be used directly as an
// argument. With no renamings or map entries, Z to Z to bool is written "(Int -> (Int -> Bool))".
// A null type writes nothing.
void LeanPrintPolyType(const PolyType *type, SymbolEnv *env, PrintNameMap *map, FILE *file) {
  if (type == nullptr) return;
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_ARROW:
      LeanPut(file, "(");
      LeanPrintPolyType(type->arrow.from, env, map, file);
      LeanPut(file, " -> ");
      LeanPrintPolyType(type->arrow.to, env, map, file);
      LeanPut(file, ")");
      return;
    case POLY_TYPE_REF: {
      uint32_t h = LogicTypeRefId(&type->head);
      // An entry in the map takes precedence over the declared spelling, which is how a type
      // parameter gets its prepared name. A head without an entry must be a type known to the
      // environment.
      if (PrintNameMapFind(map, static_cast<int32_t>(h)) != nullptr) {
        LeanPrintVari(static_cast<int32_t>(h), env, map, file);
        return;
      }
      const atype *decl = HeadAtype(h, env);
      LeanRenaming renaming;
      LeanRenamingOf(&renaming, decl->name, env);
      if (renaming.is_lean) {
        WriteLeanRenamingBareOrParen(renaming.text, file);
      } else {
        LeanWriteQuotedName(LeanTypeName(renaming.text != nullptr ? renaming.text : decl->name),
                            file);
      }
      return;
    }
    case POLY_TYPE_APP: {
      uint32_t h = LogicTypeRefId(&type->head);
      // An application may carry no arguments; the branches below use this to avoid a trailing
      // space and, for heads outside the map, needless parentheses.
      bool has_args = !PolyTypeListIsEmpty(type->args);
      if (PrintNameMapFind(map, static_cast<int32_t>(h)) != nullptr) {
        LeanPut(file, "(");
        LeanPrintVari(static_cast<int32_t>(h), env, map, file);
        if (has_args) {
          LeanPut(file, " ");
          LeanPrintPolyTypeArgs(type->args, env, map, file);
        }
        LeanPut(file, ")");
        return;
      }
      const atype *decl = HeadAtype(h, env);
      LeanRenaming renaming;
      LeanRenamingOf(&renaming, decl->name, env);
      if (renaming.is_lean) {
        if (!has_args) {
          WriteLeanRenamingBareOrParen(renaming.text, file);
          return;
        }
        LeanPut(file, "(");
        // A renaming that is more than an identifier is wrapped before it is applied: "Foo bar"
        // with the argument Int gives "((Foo bar) Int)".
        LeanWriteNameOrParen(renaming.text, file);
        LeanPut(file, " ");
        LeanPrintPolyTypeArgs(type->args, env, map, file);
        LeanPut(file, ")");
        return;
      }
      const char *text = LeanTypeName(renaming.text != nullptr ? renaming.text : decl->name);
      // The test uses the declared name, so a Coq renaming of prod does not disturb the product
      // notation, while a Lean renaming has already returned above. Exactly two arguments are
      // required: prod of Z and nat gives "(Int × Nat)", and any other count is written as an
      // ordinary application.
      if (decl->name != nullptr && std::strcmp(decl->name, "prod") == 0 &&
          PolyTypeListLength(type->args) == 2) {
        LeanPut(file, "(");
        LeanPrintPolyType(type->args->head->type, env, map, file);
        LeanPut(file, " × ");
        LeanPrintPolyType(type->args->head->next->type, env, map, file);
        LeanPut(file, ")");
        return;
      }
      if (!has_args) {
        LeanWriteQuotedName(text, file);
        return;
      }
      LeanPut(file, "(");
      LeanWriteQuotedName(text, file);
      LeanPut(file, " ");
      LeanPrintPolyTypeArgs(type->args, env, map, file);
      LeanPut(file, ")");
      return;
    }
  }
}

// The name goes through LeanPrintVari, so the binder's id must already be known to the
// environment, with its name prepared in the map where that function asks for one.
void LeanPrintBinder(const BinderDecl *binder, SymbolEnv *env, PrintNameMap *map, FILE *file) {
  LeanPrintVari(binder->id, env, map, file);
  LeanPut(file, " : ");
  switch (binder->sort) {
    case BINDER_TYPE:
      WriteKind(binder->kind, file);
      return;
    case BINDER_TERM: {
      // The conversion yields a temporary PolyType owned by this case, which is why it is freed
      // after printing; the binder keeps its own type.
      PolyType *type = PolyTypeFromCoreType(binder->type);
      LeanPrintPolyType(type, env, map, file);
      PolyTypeFree(type);
      return;
    }
  }
  FatalSymexecError("LeanPrintBinder: unknown binder sort %d", static_cast<int>(binder->sort));
}

// The bound for the two index accessors below. They use at(), which throws std::out_of_range for a
// larger or equal index instead of reading past the table.
size_t LeanArrayModuleCount() { return ArrayModules().size(); }
const char *LeanArrayModuleCoq(size_t index) { return ArrayModules().at(index).coq.c_str(); }
const char *LeanArrayModuleLean(size_t index) { return ArrayModules().at(index).lean.c_str(); }
