// Coq and Lean text of rule patterns (see pattern_print.h).
//
// Every printer appends to a std::string; the text and stream forms wrap it,
// so the two cannot drift apart.
#include "strategy/pattern_print.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assertions/mapping.h"
#include "assertions/record_names.h"
#include "common/diag.h"
#include "common/memory.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/renaming.h"
#include "strategy/pattern.h"
#include "strategy/rule_infer.h"

namespace {

// Process-wide table of Lean naming callbacks, empty until StrategySetLeanNames fills it. The
// struct is held by value, so later changes to the installer's own copy do not reach the printers.
StrategyLeanNames g_lean_names = {nullptr, nullptr, nullptr, nullptr};
// Kept apart from the table because LeanNames() tests this flag and not the individual pointers.
// An installed table therefore has to provide every callback the Lean printers call.
bool g_lean_names_installed = false;

// Single gate to the callbacks. It is consulted at the moment a name or string literal is
// formatted, so the Coq printers work with nothing installed, and a Lean printer stops here only
// once it needs a callback.
const StrategyLeanNames &LeanNames() {
  if (!g_lean_names_installed) {
    FatalInternalError("Lean names for strategy printing are not installed");
  }
  return g_lean_names;
}

// Takes ownership of a malloc-style string: the bytes are copied into the result before the
// original is freed, and null becomes the empty string. Pass only heap text that nobody else will
// free; a borrowed pointer or a literal must not come through here.
std::string Take(char *text) {
  std::string s = text != nullptr ? text : "";
  free(text);
  return s;
}

// A null stream makes this a no-op. The text goes out through fputs, so it ends at the first NUL
// byte.
void Emit(FILE *out, const std::string &text) {
  if (out != nullptr) fputs(text.c_str(), out);
}

// A missing environment or name counts as unmarked. Callers that derive the "@" prefix from a
// negative answer therefore test env themselves; otherwise printing without an environment would
// add "@" everywhere.
bool Marked(const char *name, SymbolEnv *env) {
  return env != nullptr && name != nullptr && EnvIsMarkedName(name, env);
}

// Keeps null out of std::string concatenation, where it would be undefined behaviour, and leaves a
// visible placeholder in the output. The result is borrowed from the argument.
const char *NameOrNull(const char *name) { return name != nullptr ? name : "<null>"; }

// ---- Names ------------------------------------------------------------------

std::string CoqName(const char *name, SymbolEnv *env) {
  if (name == nullptr) return "";
  if (env != nullptr) {
    // A strategy renaming replaces the name outright, and without one the raw name is printed.
    // Unlike the Lean lookup, no callback has a say.
    const char *renamed = EnvFindStrategyRenaming(name, env);
    if (renamed != nullptr) return renamed;
  }
  return name;
}

// Resolves in a fixed order. A Lean renaming is final and returned untouched; a strategy renaming
// only replaces the input of the functionName callback. For example, if f has only the strategy
// renaming g, the result is functionName("g").
std::string LeanName(const char *name, SymbolEnv *env) {
  if (name == nullptr) return "";
  if (env != nullptr) {
    const char *lean = EnvFindLeanRenaming(name, env);
    if (lean != nullptr) return lean;
    const char *renamed = EnvFindStrategyRenaming(name, env);
    if (renamed != nullptr) name = renamed;
  }
  // Take frees the callback's result, so functionName must return a fresh heap string on each
  // call.
  return Take(LeanNames().functionName(name));
}

// Same lookup order as LeanName, but it ends in the typeName callback, whose result is borrowed
// and not freed. A null from that callback means it has no special spelling, and the possibly
// renamed name is used as it is.
std::string LeanTypeNameOf(const char *name, SymbolEnv *env) {
  if (name == nullptr) return "";
  if (env != nullptr) {
    const char *lean = EnvFindLeanRenaming(name, env);
    if (lean != nullptr) return lean;
    const char *renamed = EnvFindStrategyRenaming(name, env);
    if (renamed != nullptr) name = renamed;
  }
  const char *typeName = LeanNames().typeName(name);
  return typeName != nullptr ? typeName : name;
}

// ---- Storage types ------------------------------------------------------------

struct StoreRow {
  // Null where the kind has no Coq store form. Row 0 is such a row, and CoqStoreText rejects kind
  // 0 before reading this field.
  const char *coq;
  // A complete Coq term, printed as it stands. The Lean counterpart below is only an argument:
  // kind 6 gives "sizeof(INT)" in Coq but "(CNotationContext.sizeof_front_end_type FET_int)" in
  // Lean.
  const char *coq_sizeof;
  // Spelling used after "#" in a Lean store assertion. It can differ from lean_sizeof for the same
  // kind.
  const char *lean_store;
  const char *lean_sizeof;
};

// Indexed by StoreCTypeKind 0..18; the record rows are formatted apart.
const StoreRow kStoreRows[] = {
    {nullptr, "1", "INT", "1"},
    {"FET_bool", "sizeof(BOOL)", "BOOL", "FET_bool"},
    {"FET_char", "sizeof(CHAR)", "CHAR", "FET_char"},
    {"FET_uchar", "sizeof(UCHAR)", "UCHAR", "FET_uchar"},
    {"FET_short", "sizeof(SHORT)", "SHORT", "FET_short"},
    {"FET_ushort", "sizeof(USHORT)", "USHORT", "FET_ushort"},
    {"FET_int", "sizeof(INT)", "INT", "FET_int"},
    {"FET_uint", "sizeof(UINT)", "UINT", "FET_uint"},
    {"FET_int64", "sizeof(INT64)", "INT64", "FET_int64"},
    {"FET_uint64", "sizeof(UINT64)", "UINT64", "FET_uint64"},
    {"FET_int128", "sizeof(INT128)", "FET_int128", "FET_int128"},
    {"FET_uint128", "sizeof(UINT128)", "FET_uint128", "FET_uint128"},
    {"FET_float", "sizeof(FLOAT)", "Float", "FET_float"},
    {"FET_double", "sizeof(DOUBLE)", "Double", "FET_double"},
    {"FET_long_double", "sizeof(LONGDOUBLE)", "LongDouble", "FET_long_double"},
    {"FET_ptr", "sizeof(PTR)", "PTR", "FET_ptr"},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
    {"FET_int", "sizeof(INT)", "INT", "FET_int"},
};
// Derived from the table, so adding a row widens the accepted range by itself. With 19 rows, kind
// 18 passes the bounds checks and kind 19 is refused.
constexpr int32_t kStoreRowCount = static_cast<int32_t>(sizeof kStoreRows / sizeof kStoreRows[0]);

// Test this before indexing kStoreRows. The record rows hold null pointers, and turning one into a
// std::string would be undefined behaviour.
bool IsRecordKind(int32_t kind) { return kind == SCT_STRUCT || kind == SCT_UNION; }

// Gives the type argument of poly_store and poly_undef_store. A null type is fatal here, whereas
// LeanStoreText reports it to its caller.
std::string CoqStoreText(const PatternStoreCType *type, SymbolEnv *env) {
  if (type == nullptr) FatalSymexecError("Missing PatternStoreCType");
  switch (static_cast<PatternStoreCTypeKind>(type->kind)) {
    case PSCT_VAR:
      return NameOrNull(type->var.name);
    case PSCT_ARRAY:
      // This case has no break and relies on FatalSymexecError not returning; otherwise an array
      // would fall through and be read as a concrete type.
      FatalSymexecError("An array pattern is only supported in sizeof");
    case PSCT_CONCRETE: {
      int32_t kind = type->concrete->kind;
      if (IsRecordKind(kind)) {
        // Structs and unions share the FET_alias form in Coq, while Lean keeps FET_struct and
        // FET_union apart. strategyRecordTypeName returns a heap string, hence Take.
        return "(FET_alias (\"" + Take(strategyRecordTypeName(type->concrete, env)) + "\"))";
      }
      // Kind 0 is refused along with the out-of-range kinds because its row has no store text.
      // CoqSizeofText does accept it and prints 1.
      if (kind <= 0 || kind >= kStoreRowCount) {
        FatalSymexecError("This PatternStoreCType is only supported in sizeof");
      }
      return kStoreRows[kind].coq;
    }
  }
  FatalSymexecError("Unknown PatternStoreCType kind");
}

// Recurses through array elements, writing the length before the element size. An array of 2
// arrays of 3 ints (kind 6) becomes "(2 * (3 * sizeof(INT)))".
std::string CoqSizeofText(const PatternStoreCType *type, SymbolEnv *env) {
  if (type == nullptr) FatalSymexecError("Missing sizeof PatternStoreCType");
  switch (static_cast<PatternStoreCTypeKind>(type->kind)) {
    case PSCT_VAR:
      return std::string("(sizeof_front_end_type ") + NameOrNull(type->var.name) + ")";
    case PSCT_ARRAY:
      // A symbolic length takes precedence; the numeric length is read only when there is no
      // length variable.
      if (type->array.length_var != nullptr) {
        return std::string("(") + type->array.length_var + " * " +
               CoqSizeofText(type->array.element, env) + ")";
      }
      return "(" + std::to_string(type->array.length) + " * " +
             CoqSizeofText(type->array.element, env) + ")";
    case PSCT_CONCRETE: {
      int32_t kind = type->concrete->kind;
      // Records have no ready-made size text in the table, so their store form is wrapped, giving
      // "(sizeof_front_end_type (FET_alias (\"name\")))".
      if (IsRecordKind(kind)) return "(sizeof_front_end_type " + CoqStoreText(type, env) + ")";
      if (kind < 0 || kind >= kStoreRowCount) {
        FatalSymexecError("This PatternStoreCType is only supported in sizeof");
      }
      return kStoreRows[kind].coq_sizeof;
    }
  }
  FatalSymexecError("Unknown PatternStoreCType kind");
}

// Empty for a null type.
std::string LeanStoreText(const PatternStoreCType *type, SymbolEnv *env, bool sizeofMode,
                          bool *present) {
  *present = type != nullptr;
  // Null is not an error at this level. The cleared flag lets each caller choose: LeanSepText
  // substitutes PTR, and PatternStoreCTypeToLeanString returns null.
  if (type == nullptr) return "";
  switch (static_cast<PatternStoreCTypeKind>(type->kind)) {
    case PSCT_VAR:
      return NameOrNull(type->var.name);
    case PSCT_ARRAY:
      FatalSymexecError("An array pattern is only supported in sizeof");
    case PSCT_CONCRETE: {
      int32_t kind = type->concrete->kind;
      // Records are formatted the same way whatever sizeofMode says; the mode only selects a
      // column for table rows.
      if (IsRecordKind(kind)) {
        return std::string("(") + (kind == SCT_STRUCT ? "FET_struct" : "FET_union") + " \"" +
               Take(strategyRecordTypeName(type->concrete, env)) + "\")";
      }
      if (kind < 0 || kind >= kStoreRowCount) FatalSymexecError("Unsupported Lean PatternStoreCType");
      // Kind 8, for example, is "INT64" in a store assertion and "FET_int64" as a sizeof argument.
      // Kind 0 is accepted here even in store mode, unlike in CoqStoreText.
      return sizeofMode ? kStoreRows[kind].lean_sizeof : kStoreRows[kind].lean_store;
    }
  }
  FatalSymexecError("Unknown PatternStoreCType kind");
}

// Writes the element size before the length, the reverse of the Coq order. An array of 3 ints
// becomes "((CNotationContext.sizeof_front_end_type FET_int) * (3 : Int))".
std::string LeanSizeofText(const PatternStoreCType *type, SymbolEnv *env) {
  if (type == nullptr) FatalSymexecError("Missing sizeof PatternStoreCType");
  // Arrays have to be handled before the call to LeanStoreText below, which treats them as fatal.
  if (type->kind == PSCT_ARRAY) {
    std::string element = LeanSizeofText(type->array.element, env);
    if (type->array.length_var != nullptr) {
      return "(" + element + " * " + type->array.length_var + ")";
    }
    // The ": Int" ascription fixes the literal's type, since a bare number in Lean can elaborate
    // to another numeric type.
    return "(" + element + " * (" + std::to_string(type->array.length) + " : Int))";
  }
  // Void is answered early because the general form below would wrap its table text in
  // sizeof_front_end_type instead of giving the plain number.
  if (type->kind == PSCT_CONCRETE && type->concrete->kind == SCT_VOID) return "1";
  // Needed only to satisfy the signature; null was already rejected above, so the flag carries no
  // information here.
  bool present = false;
  return "(CNotationContext.sizeof_front_end_type " + LeanStoreText(type, env, true, &present) + ")";
}

// ---- Types --------------------------------------------------------------------

std::string CoqTypeText(const PatternPolyType *type, SymbolEnv *env);

// Puts a space before each entry, so the result can be appended straight after a head symbol and
// an empty list adds nothing. Text returned from the list entry points keeps that leading space.
std::string CoqTypeListText(const PatternPolyTypeList *list, SymbolEnv *env) {
  std::string s;
  for (; list != nullptr; list = list->next) s += " " + CoqTypeText(list->head, env);
  return s;
}

// Compound types are fully parenthesised, which lets a result be placed in any argument position
// without tracking precedence.
std::string CoqTypeText(const PatternPolyType *type, SymbolEnv *env) {
  if (type == nullptr) return "";
  switch (static_cast<PatternPolyTypeKind>(type->kind)) {
    case PPT_VAR:
    case PPT_UVAR:
      return NameOrNull(type->name);
    case PPT_INDEXED:
      // Only an index that is still a variable has a printed form, such as "(family v)". Any other
      // index should have been reduced before printing, so it is fatal.
      if (type->indexed.arg == nullptr || type->indexed.arg->kind != PSCT_VAR) {
        FatalSymexecError("Cannot print unreduced indexed type %s", NameOrNull(type->indexed.family));
      }
      return std::string("(") + NameOrNull(type->indexed.family) + " " +
             NameOrNull(type->indexed.arg->var.name) + ")";
    case PPT_APP: {
      if (type->app == nullptr) FatalSymexecError("Not implemented in PatternPolyTypeToString()");
      const char *name = type->app->name;
      // A pair type is printed infix, so prod of A and B becomes "(A * B)". The length test also
      // guarantees that args->next exists before it is dereferenced.
      if (StrEqual(name, "prod") && PatternPolyTypeListLength(type->app->args) == 2) {
        return "(" + CoqTypeText(type->app->args->head, env) + " * " +
               CoqTypeText(type->app->args->next->head, env) + ")";
      }
      if (type->app->args == nullptr) return NameOrNull(name);
      // In Coq, "@" makes implicit arguments explicit, so the type arguments are written only
      // together with it. With an environment and an unmarked, unrenamed list over Z this gives
      // "(@list Z)"; for a marked name or without an environment it gives "(list)".
      bool at = env != nullptr && !Marked(name, env);
      std::string s = "(";
      if (at) s += "@";
      s += CoqName(name, env);
      if (at) s += CoqTypeListText(type->app->args, env);
      return s + ")";
    }
    case PPT_ARROW:
      if (type->arrow == nullptr) FatalSymexecError("Not implemented in PatternPolyTypeToString()");
      return "(" + CoqTypeText(type->arrow->from, env) + " -> " + CoqTypeText(type->arrow->to, env) +
             ")";
    case PPT_CONST:
      // The one constant with a different spelling in Coq. Other constants are printed raw,
      // without going through CoqName.
      if (StrEqual(type->name, "String")) return "string";
      return NameOrNull(type->name);
  }
  FatalSymexecError("Not implemented in PatternPolyTypeToString()");
}

// Lean counterpart of CoqTypeText. Here type arguments are always printed, and marks in the
// environment play no part.
std::string LeanTypeText(const PatternPolyType *type, SymbolEnv *env) {
  if (type == nullptr) return "";
  switch (static_cast<PatternPolyTypeKind>(type->kind)) {
    case PPT_VAR:
    case PPT_UVAR:
      return NameOrNull(type->name);
    case PPT_INDEXED:
      // This one family collapses to Int whatever its index is, so the index is neither checked
      // nor printed. Other families have no Lean form here and are fatal.
      if (!StrEqual(type->indexed.family, "front_end_type_value")) {
        FatalSymexecError("Unsupported indexed type family for Lean: %s",
                          NameOrNull(type->indexed.family));
      }
      return "Int";
    case PPT_APP: {
      if (type->app == nullptr) FatalSymexecError("Not implemented in PatternPolyTypeToLeanString()");
      std::string name = LeanTypeNameOf(type->app->name, env);
      if (type->app->args == nullptr) return name;
      std::string s = "(";
      // The prefix depends on the resolved name, after renaming and the typeName callback, so the
      // test must follow LeanTypeNameOf.
      if (LeanNames().isQualifiedIdent(name.c_str())) s += "@";
      s += name;
      for (const PatternPolyTypeList *l = type->app->args; l != nullptr; l = l->next) {
        s += " " + LeanTypeText(l->head, env);
      }
      return s + ")";
    }
    case PPT_ARROW:
      if (type->arrow == nullptr) FatalSymexecError("Not implemented in PatternPolyTypeToLeanString()");
      return "(" + LeanTypeText(type->arrow->from, env) + " -> " + LeanTypeText(type->arrow->to, env) +
             ")";
    case PPT_CONST:
      return LeanTypeNameOf(type->name, env);
  }
  FatalSymexecError("Not implemented in PatternPolyTypeToLeanString()");
}

// ---- Expressions ----------------------------------------------------------------

const char *const kCoqBinops[] = {" + ", " - ", " * ", " ÷ ", " % "};
// Prefix functions for operators 5 to 9, indexed by op - 5: operator 7 reads entry 2, Z.lxor.
// Operators 0 to 4 use the infix table above.
const char *const kCoqBitops[] = {"Z.land", "Z.lor", "Z.lxor", "Z.shiftl", "Z.shiftr"};
// Covers operators 0 to 9 in the same order as the two Coq tables, but is indexed by op directly.
// Each entry must hold exactly two %s placeholders for Fill2.
const char *const kLeanBinops[] = {"(%s + %s)",        "(%s - %s)",       "(%s * %s)",
                                   "(Z.quot %s %s)",   "(Z.rem %s %s)",   "(Z.land %s %s)",
                                   "(Z.lor %s %s)",    "(Z.lxor %s %s)",  "(Z.shiftl %s %s)",
                                   "(Z.shiftr %s %s)"};

// Substitutes two strings without printf, so operand text of any length fits and is not
// interpreted as a format. A format with fewer than two placeholders would make replace throw
// std::out_of_range.
std::string Fill2(const char *format, const std::string &a, const std::string &b) {
  std::string s = format;
  size_t at = s.find("%s");
  s.replace(at, 2, a);
  // Searching resumes after the inserted text, so a "%s" inside the first operand is left alone.
  // With "(%s + %s)" the first placeholder is at 1; a three-character operand moves the next
  // search to position 4.
  at = s.find("%s", at + a.size());
  s.replace(at, 2, b);
  return s;
}

// The list's inferred type; the caller frees. A null mapping gets a scratch one.
PatternPolyType *ListType(const PatternExpr *list, charMapping *types, SymbolEnv *env) {
  if (types != nullptr) return inferPatternExprType(list, types, env);
  // The scratch mapping lives for this one inference only, so nothing learned here carries over to
  // the next expression. With a caller's mapping, the same one is passed to each inference in a
  // print.
  charMapping *scratch = charMappingNew(1);
  PatternPolyType *type = inferPatternExprType(list, scratch, env);
  charMappingFree(scratch);
  return type;
}

// The element type when type is "list" of one argument, else null.
const PatternPolyType *ListElement(const PatternPolyType *type) {
  // The returned element points into the given type and is not a copy. Callers must finish with it
  // before they release the list type.
  if (type == nullptr || type->kind != PPT_APP || type->app == nullptr) return nullptr;
  if (!StrEqual(type->app->name, "list") || PatternPolyTypeListLength(type->app->args) != 1) {
    return nullptr;
  }
  return type->app->args->head;
}

// Decides which default value an out-of-range list access gets. The comparison uses the type's
// character code, which is a heap string and is freed here.
bool IsZCode(const PatternPolyType *element) {
  char *code = PatternPolyTypeToChar(element);
  bool z = StrEqual(code, "Z");
  free(code);
  return z;
}

std::string CoqExprText(const PatternExpr *expr, charMapping *types, SymbolEnv *env);

std::string CoqExprListText(const PatternExprList *list, charMapping *types, SymbolEnv *env) {
  std::string s;
  for (; list != nullptr; list = list->next) s += " " + CoqExprText(list->head, types, env);
  return s;
}

// Shared by Coq and Lean because the notation is the same in both. The base arrives already
// printed, so each caller supplies it in its own syntax.
std::string FieldAddrText(const std::string &base, const PatternExpr *expr) {
  return "&( ((" + base + ")) # \"" + NameOrNull(expr->field_addr.record) + "\" ->ₛ \"" +
         NameOrNull(expr->field_addr.field) + "\")";
}

// Recursive core of the Coq expression text. The mapping is passed down because PEXPR_INDEX needs
// type inference, and env drives renaming, marks and record names. A null expression yields an
// empty string.
std::string CoqExprText(const PatternExpr *expr, charMapping *types, SymbolEnv *env) {
  if (expr == nullptr) return "";
  switch (static_cast<PatternExprKind>(expr->kind)) {
    case PEXPR_CONST:
      // The cast selects the unsigned overload of to_string, so a constant never prints with a
      // minus sign. Negation appears only through unary operator 0.
      return std::to_string(static_cast<unsigned long long>(expr->value));
    case PEXPR_PATTERN_VAR:
    case PEXPR_EXISTS_VAR:
    case PEXPR_ATOM_VAR:
      return NameOrNull(expr->name);
    case PEXPR_NAME:
      return std::string(" &(\"") + NameOrNull(expr->name) + "\") ";
    case PEXPR_STRING:
      return std::string("\"") + NameOrNull(expr->name) + "\"";
    case PEXPR_FIELD_ADDR:
      return FieldAddrText(CoqExprText(expr->field_addr.base, types, env), expr);
    case PEXPR_BINOP: {
      std::string a = CoqExprText(expr->binop.left, types, env);
      std::string b = CoqExprText(expr->binop.right, types, env);
      int32_t op = expr->binop.op;
      // Operators 0 to 4 are infix and 5 to 9 are prefix calls: operator 3 gives "(a ÷ b)" and
      // operator 7 gives "(Z.lxor a b)".
      if (op >= 0 && op <= 4) return "(" + a + kCoqBinops[op] + b + ")";
      if (op >= 5 && op <= 9) return std::string("(") + kCoqBitops[op - 5] + " " + a + " " + b + ")";
      FatalSymexecError("Unknown binary operator in printPatternExpr()");
    }
    case PEXPR_UNOP: {
      std::string a = CoqExprText(expr->unop.operand, types, env);
      switch (expr->unop.op) {
        case 0:
          return "(- " + a + ")";
        case 1:
          return "(Z.lnot " + a + ")";
        case 2:
          return "(ZNotBool " + a + ")";
        default:
          FatalSymexecError("Unknown unary operator in PatternExprToString()");
      }
    }
    case PEXPR_INDEX: {
      // Znth needs a default value, which depends on the element type, so the list's type is
      // inferred first. This function owns the inferred type and has to release it on both paths
      // below.
      PatternPolyType *listType = ListType(expr->index.list, types, env);
      const PatternPolyType *element = ListElement(listType);
      if (element == nullptr) {
        // The type is turned into text before it is released because the error message still needs
        // it.
        std::string typeText = listType != nullptr ? CoqTypeText(listType, env) : "<null>";
        finiPatternPolyType(listType);
        FatalSymexecError("Type of %s[%s] is %s.\n Expected type of form list_?A",
                          CoqExprText(expr->index.list, types, env).c_str(),
                          CoqExprText(expr->index.index, types, env).c_str(), typeText.c_str());
      }
      // Computed before the release on the next line, since element points into listType.
      bool z = IsZCode(element);
      finiPatternPolyType(listType);
      return "(Znth " + CoqExprText(expr->index.index, types, env) + " " +
             CoqExprText(expr->index.list, types, env) + " " + (z ? " 0)" : "inhabitant)");
    }
    case PEXPR_APP: {
      // Type arguments are printed only behind "@", which requires that they exist, that an
      // environment is present and that the name is unmarked. In the remaining cases they are left
      // for Coq to infer.
      bool at = expr->app.types != nullptr && env != nullptr && !Marked(expr->app.name, env);
      std::string s = "(";
      if (at) s += "@";
      s += CoqName(expr->app.name, env);
      if (at) s += CoqTypeListText(expr->app.types, env);
      return s + CoqExprListText(expr->app.args, types, env) + ")";
    }
    case PEXPR_VAR_APP:
      // The head is a pattern variable, so its name is printed as it is, without renaming or "@".
      return std::string("(") + NameOrNull(expr->var_app.name) +
             CoqExprListText(expr->var_app.args, types, env) + ")";
    case PEXPR_SIZEOF:
      return CoqSizeofText(expr->sizeof_type, env);
    case PEXPR_POINTER_OFFSET:
      // The index is scaled by the element size: pointer p, index i and an int type give "(p + (i
      // * sizeof(INT)))".
      return "(" + CoqExprText(expr->pointer_offset.pointer, types, env) + " + (" +
             CoqExprText(expr->pointer_offset.index, types, env) + " * " +
             CoqSizeofText(expr->pointer_offset.type, env) + "))";
  }
  FatalSymexecError("Not implemented in printPatternExpr()");
}

std::string LeanExprText(const PatternExpr *expr, charMapping *types, SymbolEnv *env);

std::string LeanExprListText(const PatternExprList *list, charMapping *types, SymbolEnv *env) {
  std::string s;
  for (; list != nullptr; list = list->next) s += " " + LeanExprText(list->head, types, env);
  return s;
}

// Mirrors CoqExprText case by case with Lean spelling. A new expression kind has to be added to
// both.
std::string LeanExprText(const PatternExpr *expr, charMapping *types, SymbolEnv *env) {
  if (expr == nullptr) return "";
  switch (static_cast<PatternExprKind>(expr->kind)) {
    case PEXPR_CONST:
      return "(" + std::to_string(static_cast<unsigned long long>(expr->value)) + " : Int)";
    case PEXPR_PATTERN_VAR:
    case PEXPR_EXISTS_VAR:
    case PEXPR_ATOM_VAR:
      return NameOrNull(expr->name);
    case PEXPR_NAME:
      return std::string(" &(\"") + NameOrNull(expr->name) + "\") ";
    case PEXPR_STRING:
      // Quoting is left to the stringLiteral callback, which must return a heap string. A null
      // name is passed as an empty string, whereas the Coq form shows the "<null>" placeholder.
      return Take(LeanNames().stringLiteral(expr->name != nullptr ? expr->name : ""));
    case PEXPR_FIELD_ADDR:
      return FieldAddrText(LeanExprText(expr->field_addr.base, types, env), expr);
    case PEXPR_BINOP: {
      int32_t op = expr->binop.op;
      // The range check comes first because op indexes kLeanBinops directly.
      if (op < 0 || op > 9) FatalSymexecError("Unknown binary operator in PatternExprToLeanString()");
      return Fill2(kLeanBinops[op], LeanExprText(expr->binop.left, types, env),
                   LeanExprText(expr->binop.right, types, env));
    }
    case PEXPR_UNOP: {
      std::string a = LeanExprText(expr->unop.operand, types, env);
      switch (expr->unop.op) {
        case 0:
          return "(-" + a + ")";
        case 1:
          return "(Z.lnot " + a + ")";
        case 2:
          return "(ZNotBool " + a + ")";
        default:
          FatalSymexecError("Unknown unary operator in PatternExprToLeanString()");
      }
    }
    case PEXPR_INDEX: {
      PatternPolyType *listType = ListType(expr->index.list, types, env);
      const PatternPolyType *element = ListElement(listType);
      // Unlike the Coq printer, a list whose type is not recognised is not fatal: it gets the
      // integer default, the same as a list of Z.
      std::string tail = " (0 : Int))";
      if (element != nullptr && !IsZCode(element)) {
        // Other element types refer to a default named after their character code, so a matching
        // "__default_" definition must be in scope where the text is used. The tail is built
        // before listType is released because element points into it.
        tail = " __default_" + Take(PatternPolyTypeToChar(element)) + ")";
      }
      finiPatternPolyType(listType);
      return "(Znth " + LeanExprText(expr->index.index, types, env) + " " +
             LeanExprText(expr->index.list, types, env) + tail;
    }
    case PEXPR_APP: {
      // Same condition as in the Coq printer, so both outputs show type arguments for the same
      // applications.
      bool at = expr->app.types != nullptr && env != nullptr && !Marked(expr->app.name, env);
      std::string s = "(";
      if (at) s += "@";
      s += LeanName(expr->app.name, env);
      if (at) {
        for (const PatternPolyTypeList *l = expr->app.types; l != nullptr; l = l->next) {
          s += " " + LeanTypeText(l->head, env);
        }
      }
      return s + LeanExprListText(expr->app.args, types, env) + ")";
    }
    case PEXPR_VAR_APP:
      return std::string("(") + NameOrNull(expr->var_app.name) +
             LeanExprListText(expr->var_app.args, types, env) + ")";
    case PEXPR_SIZEOF:
      return LeanSizeofText(expr->sizeof_type, env);
    case PEXPR_POINTER_OFFSET:
      // The product has no parentheses of its own and relies on "*" binding tighter than "+",
      // giving "(p + i * size)".
      return "(" + LeanExprText(expr->pointer_offset.pointer, types, env) + " + " +
             LeanExprText(expr->pointer_offset.index, types, env) + " * " +
             LeanSizeofText(expr->pointer_offset.type, env) + ")";
  }
  FatalSymexecError("Not implemented in PatternExprToLeanString()");
}

// ---- Propositions and separation atoms --------------------------------------------

const char *const kCoqConnectives[] = {" /\\ ", " \\/ ", " -> ", " <-> "};
// Indexed by the comparison operator, 0 to 5; inequality is the last entry.
const char *const kCoqCompares[] = {" <= ", " >= ", " < ", " > ", " = ", " <> "};
// Has no entry for operator 5, which LeanPropText must handle before indexing.
const char *const kLeanCompares[] = {" <= ", " >= ", " < ", " > ", " = "};

std::string CoqPropText(const PatternProp *prop, charMapping *types, SymbolEnv *env) {
  if (prop == nullptr) return "";
  switch (static_cast<PatternPropKind>(prop->kind)) {
    case PPROP_TRUE:
      return "True";
    case PPROP_FALSE:
      return "False";
    case PPROP_UNARY:
      if (prop->unary.op != 0) FatalSymexecError("Unknown unary operator in printPatternProp()");
      // Needs no parentheses: a non-null operand prints as True, False, another negation or an
      // already parenthesised term, as in "~(a = b)".
      return "~" + CoqPropText(prop->unary.operand, types, env);
    case PPROP_BINARY:
      if (prop->binary.op < 0 || prop->binary.op > 3) {
        FatalSymexecError("Unknown binary operator in printPatternProp()");
      }
      return "(" + CoqPropText(prop->binary.left, types, env) + kCoqConnectives[prop->binary.op] +
             CoqPropText(prop->binary.right, types, env) + ")";
    case PPROP_COMPARE:
      if (prop->compare.op < 0 || prop->compare.op > 5) {
        FatalSymexecError("Unknown comparison operator in printPatternProp()");
      }
      return "(" + CoqExprText(prop->compare.left, types, env) + kCoqCompares[prop->compare.op] +
             CoqExprText(prop->compare.right, types, env) + ")";
    case PPROP_PRED:
      return "(" + CoqName(prop->pred.name, env) + CoqExprListText(prop->pred.args, types, env) + ")";
    case PPROP_VAR_PRED:
      return std::string("(") + NameOrNull(prop->var_pred.name) +
             CoqExprListText(prop->var_pred.args, types, env) + ")";
    case PPROP_PTR_TEST:
      break;
  }
  FatalSymexecError("Not implemented in printPatternProp()");
}

// Compares the resolved Lean name, not the raw pattern name, so a renaming can bring a predicate
// into this set or take it out.
bool NeedsRulesContext(const std::string &name) {
  return name == "dup_data_at_error" || name == "dup_data_at_error_prop" || name == "Invalid_store" ||
         name == "Invalid_undef_store";
}

std::string LeanPredText(const char *rawName, const PatternExprList *args, charMapping *types,
                         SymbolEnv *env) {
  std::string name = LeanName(rawName, env);
  std::string s = "(" + name;
  if (NeedsRulesContext(name)) s += " KytContext.rules";
  return s + LeanExprListText(args, types, env) + ")";
}

std::string LeanPropText(const PatternProp *prop, charMapping *types, SymbolEnv *env) {
  if (prop == nullptr) return "";
  switch (static_cast<PatternPropKind>(prop->kind)) {
    case PPROP_TRUE:
      return "True";
    case PPROP_FALSE:
      return "False";
    case PPROP_UNARY:
      if (prop->unary.op != 0) FatalSymexecError("Not implemented in printPatternPropLean()");
      return "(Not " + LeanPropText(prop->unary.operand, types, env) + ")";
    case PPROP_BINARY: {
      std::string a = LeanPropText(prop->binary.left, types, env);
      std::string b = LeanPropText(prop->binary.right, types, env);
      // Connectives use the prefix forms And, Or and Iff. Implication is the exception, because in
      // Lean it is the arrow itself.
      switch (prop->binary.op) {
        case 0:
          return "(And " + a + " " + b + ")";
        case 1:
          return "(Or " + a + " " + b + ")";
        case 2:
          return "(" + a + " -> " + b + ")";
        case 3:
          return "(Iff " + a + " " + b + ")";
        default:
          FatalSymexecError("Unknown binary operator in printPatternPropLean()");
      }
    }
    case PPROP_COMPARE: {
      int32_t op = prop->compare.op;
      if (op < 0 || op > 5) FatalSymexecError("Unknown comparison operator in printPatternPropLean()");
      std::string a = LeanExprText(prop->compare.left, types, env);
      std::string b = LeanExprText(prop->compare.right, types, env);
      // Inequality is spelled as a negated equality, "(Not (a = b))", and returning here keeps
      // index 5 away from the five-entry table.
      if (op == 5) return "(Not (" + a + " = " + b + "))";
      return "(" + a + kLeanCompares[op] + b + ")";
    }
    case PPROP_PRED:
      return LeanPredText(prop->pred.name, prop->pred.args, types, env);
    case PPROP_VAR_PRED:
      return std::string("(") + NameOrNull(prop->var_pred.name) +
             LeanExprListText(prop->var_pred.args, types, env) + ")";
    case PPROP_PTR_TEST:
      break;
  }
  FatalSymexecError("Not implemented in printPatternPropLean()");
}

// Prints one separation atom. The stored type is required: CoqStoreText stops on null, while the
// Lean form falls back to PTR.
std::string CoqSepText(const PatternSep *sep, charMapping *types, SymbolEnv *env) {
  if (sep == nullptr) return "";
  switch (static_cast<PatternSepKind>(sep->kind)) {
    case PSEP_DATA_AT:
      return "(poly_store " + CoqStoreText(sep->data_at.type, env) + " " +
             CoqExprText(sep->data_at.addr, types, env) + " " +
             CoqExprText(sep->data_at.value, types, env) + ")";
    case PSEP_UNDEF_DATA_AT:
      return "(poly_undef_store " + CoqStoreText(sep->undef_data_at.type, env) + " " +
             CoqExprText(sep->undef_data_at.addr, types, env) + ")";
    case PSEP_PRED:
      return "(" + CoqName(sep->pred.name, env) + CoqExprListText(sep->pred.args, types, env) + ")";
    case PSEP_VAR_PRED:
      return std::string("(") + NameOrNull(sep->var_pred.name) +
             CoqExprListText(sep->var_pred.args, types, env) + ")";
    case PSEP_ARR:
      break;
  }
  FatalSymexecError("Not implemented in printPatternSep()");
}

// The atom must not be null, because its kind is read at once; CoqSepText returns an empty string
// for null instead.
std::string LeanSepText(const PatternSep *sep, charMapping *types, SymbolEnv *env) {
  switch (static_cast<PatternSepKind>(sep->kind)) {
    case PSEP_DATA_AT: {
      bool present = false;
      std::string store = LeanStoreText(sep->data_at.type, env, false, &present);
      // For an int at p holding v this gives "(p # INT |-> (v))". An untyped store is printed as a
      // pointer-sized one, with PTR.
      return "(" + LeanExprText(sep->data_at.addr, types, env) + " # " + (present ? store : "PTR") +
             " |-> (" + LeanExprText(sep->data_at.value, types, env) + "))";
    }
    case PSEP_UNDEF_DATA_AT: {
      bool present = false;
      std::string store = LeanStoreText(sep->undef_data_at.type, env, false, &present);
      return "(" + LeanExprText(sep->undef_data_at.addr, types, env) + " # " +
             (present ? store : "PTR") + " |->_)";
    }
    case PSEP_PRED:
      return LeanPredText(sep->pred.name, sep->pred.args, types, env);
    case PSEP_VAR_PRED:
      return std::string("(") + NameOrNull(sep->var_pred.name) +
             LeanExprListText(sep->var_pred.args, types, env) + ")";
    case PSEP_ARR:
      break;
  }
  FatalSymexecError("Not implemented in printPatternSepLean()");
}

// ---- Groups ---------------------------------------------------------------------

const char *Joiner(int32_t connective) { return connective == 1 ? " || " : " && "; }

std::string PropGroupText(const PatternPropList *group, int32_t connective, charMapping *types,
                          SymbolEnv *env, bool lean) {
  // An empty group prints the always-true assertion, so the text around it remains well formed.
  if (group == nullptr) return "TT";
  std::string s;
  for (const PatternPropList *p = group; p != nullptr; p = p->next) {
    // The separator goes before every entry but the first. Connective 1 selects "||" and any other
    // value selects "&&".
    if (p != group) s += Joiner(connective);
    // The “ ” brackets lift a pure proposition to an assertion, which is what the connectives
    // between entries combine.
    s += "“ " + (lean ? LeanPropText(p->head, types, env) : CoqPropText(p->head, types, env)) + " ”";
  }
  return s;
}

std::string SepGroupText(const PatternSepList *group, int32_t connective, charMapping *types,
                         SymbolEnv *env, bool lean) {
  // The empty heap stands for an empty group. Atoms inside a group are joined by "&&" or "||"; the
  // separating "**" appears only between groups, in SepGroupListText.
  if (group == nullptr) return "emp";
  std::string s;
  for (const PatternSepList *p = group; p != nullptr; p = p->next) {
    if (p != group) s += Joiner(connective);
    s += lean ? LeanSepText(p->head, types, env) : CoqSepText(p->head, types, env);
  }
  return s;
}

// Two spaces per level, so level 3 gives six. Negative counts are clamped before use, since
// converting one to size_t would ask for an enormous string.
std::string Indent(int32_t count) { return std::string(2 * static_cast<size_t>(count > 0 ? count : 0), ' '); }

// Shared layout for both group lists. The text callable prints one group, while head and joiner
// supply the neutral element and the operator between groups.
template <typename Group, typename Text>
std::string GroupListText(const Group *groups, int32_t level, const char *head, const char *joiner,
                          Text text) {
  // The head is printed even for an empty list, so each group can simply be preceded by a joiner.
  // At level 1, groups A then B give "  TT &&\n  (A) &&\n  (B)", with \n standing for a line
  // break.
  std::string s = Indent(level) + head;
  // Built newest first; printed oldest first, without recursion.
  std::vector<const Group *> order;
  for (const Group *g = groups; g != nullptr; g = g->next) order.push_back(g);
  // Counts down with an unsigned index: the test happens before the decrement, so the body sees
  // size - 1 down to 0 and an empty vector skips the loop.
  for (size_t i = order.size(); i-- > 0;) {
    s += std::string(joiner) + Indent(level) + "(" + text(order[i]) + ")";
  }
  return s;
}

// TT is neutral for "&&", so starting with it does not change the meaning of the groups that
// follow.
std::string PropGroupListText(const PatternPropGroupList *groups, int32_t level, charMapping *types,
                              SymbolEnv *env, bool lean) {
  return GroupListText(groups, level, "TT", " &&\n", [&](const PatternPropGroupList *g) {
    return PropGroupText(g->list, g->connective, types, env, lean);
  });
}

// emp is neutral for "**", so it plays the part that TT plays for propositions.
std::string SepGroupListText(const PatternSepGroupList *groups, int32_t level, charMapping *types,
                             SymbolEnv *env, bool lean) {
  return GroupListText(groups, level, "emp", " **\n", [&](const PatternSepGroupList *g) {
    return SepGroupText(g->list, g->connective, types, env, lean);
  });
}

}  // namespace

// ---- Coq entry points -------------------------------------------------------------

char *PatternExprToString(const PatternExpr *expr, charMapping *types, SymbolEnv *env) {
  // The std::string is a temporary, so the text is duplicated; the caller owns the returned copy
  // and must free it. The other functions here that return char * from xstrdup follow the same
  // rule.
  return xstrdup(CoqExprText(expr, types, env).c_str());
}

char *PatternExprListToString(const PatternExprList *list, charMapping *types, SymbolEnv *env) {
  return xstrdup(CoqExprListText(list, types, env).c_str());
}

char *PatternPolyTypeToString(const PatternPolyType *type, SymbolEnv *env) {
  return xstrdup(CoqTypeText(type, env).c_str());
}

char *PatternPolyTypeListToString(const PatternPolyTypeList *list, SymbolEnv *env) {
  return xstrdup(CoqTypeListText(list, env).c_str());
}

char *PatternSizeofToString(const PatternStoreCType *type, SymbolEnv *env) {
  // A null type is fatal here, unlike a null expression or polymorphic type, which give an empty
  // string.
  return xstrdup(CoqSizeofText(type, env).c_str());
}

char *PatternStoreCTypeToString(const PatternStoreCType *type, SymbolEnv *env) {
  return xstrdup(CoqStoreText(type, env).c_str());
}

// Resolves a record's printed name in two ways: a negative id means the type was never bound to a
// record and carries its own name, while other ids are looked up in the environment. Callers free
// the result, so both paths must yield a heap string.
char *strategyRecordTypeName(const StoreCType *type, SymbolEnv *env) {
  if (type == nullptr || !IsRecordKind(type->kind)) {
    FatalSymexecError("Expected a record type in strategy printing");
  }
  if (type->record.id < 0) {
    // With no id to look up, the name is the only identification left, so a missing or empty one
    // is fatal.
    if (type->record.name == nullptr || type->record.name[0] == '\0') {
      FatalSymexecError("Missing name for unresolved strategy record type");
    }
    return xstrdup(type->record.name);
  }
  if (env == nullptr) FatalSymexecError("Missing environment for strategy record type %d", type->record.id);
  // The kind chooses the lookup function, so an id has to be read together with its kind.
  RecordInfo *record = type->kind == SCT_STRUCT ? EnvFindStructById(type->record.id, env)
                                                : EnvFindUnionById(type->record.id, env);
  if (record == nullptr) FatalSymexecError("Unknown strategy record type %d", type->record.id);
  return RecordDisplayName(record, env);
}

void printPatternExprTo(const PatternExpr *expr, FILE *out, charMapping *types, SymbolEnv *env) {
  if (expr != nullptr && out != nullptr) Emit(out, CoqExprText(expr, types, env));
}

void printPatternExprListTo(const PatternExprList *list, FILE *out, charMapping *types,
                            SymbolEnv *env) {
  // No null test on the list is needed, since an empty list produces an empty string.
  if (out != nullptr) Emit(out, CoqExprListText(list, types, env));
}

void printPatternPolyType(const PatternPolyType *type, FILE *out, SymbolEnv *env) {
  if (type != nullptr && out != nullptr) Emit(out, CoqTypeText(type, env));
}

void printPatternPolyTypeList(const PatternPolyTypeList *list, FILE *out, SymbolEnv *env) {
  if (out != nullptr) Emit(out, CoqTypeListText(list, env));
}

void printPatternStoreCType(const PatternStoreCType *type, FILE *out, SymbolEnv *env) {
  // The null test changes the result here: CoqStoreText would stop with an error, but the stream
  // form writes nothing.
  if (type != nullptr && out != nullptr) Emit(out, CoqStoreText(type, env));
}

void printPatternProp(const PatternProp *prop, FILE *out, charMapping *types, SymbolEnv *env) {
  if (prop != nullptr && out != nullptr) Emit(out, CoqPropText(prop, types, env));
}

void printPatternSep(const PatternSep *sep, FILE *out, charMapping *types, SymbolEnv *env) {
  if (sep != nullptr && out != nullptr) Emit(out, CoqSepText(sep, types, env));
}

void printPropGroupCoq(const PatternPropList *group, FILE *out, int32_t connective,
                       charMapping *types, SymbolEnv *env) {
  // A null group is not skipped; it prints "TT". The separation version below prints "emp" in the
  // same way.
  if (out != nullptr) Emit(out, PropGroupText(group, connective, types, env, false));
}

void printSepGroupCoq(const PatternSepList *group, FILE *out, int32_t connective,
                      charMapping *types, SymbolEnv *env) {
  if (out != nullptr) Emit(out, SepGroupText(group, connective, types, env, false));
}

void printPropGroupListCoq(const PatternPropGroupList *groups, FILE *out, int32_t level,
                           charMapping *types, SymbolEnv *env) {
  if (out != nullptr) Emit(out, PropGroupListText(groups, level, types, env, false));
}

void printSepGroupListCoq(const PatternSepGroupList *groups, FILE *out, int32_t level,
                          charMapping *types, SymbolEnv *env) {
  if (out != nullptr) Emit(out, SepGroupListText(groups, level, types, env, false));
}

// Any nonzero lean value selects Lean syntax inside the groups. The surrounding TT, "&&" and
// indentation are the same for both languages.
char *PatternPropGroupListToString(const PatternPropGroupList *groups, int32_t level, int32_t lean,
                                   charMapping *types, SymbolEnv *env) {
  return xstrdup(PropGroupListText(groups, level, types, env, lean != 0).c_str());
}

char *PatternSepGroupListToString(const PatternSepGroupList *groups, int32_t level, int32_t lean,
                                  charMapping *types, SymbolEnv *env) {
  return xstrdup(SepGroupListText(groups, level, types, env, lean != 0).c_str());
}

void printIndent(int32_t count, FILE *out) {
  if (out != nullptr) Emit(out, Indent(count));
}

// ---- Lean entry points ------------------------------------------------------------

char *PatternExprToLeanString(const PatternExpr *expr, charMapping *types, SymbolEnv *env) {
  return xstrdup(LeanExprText(expr, types, env).c_str());
}

char *PatternPolyTypeToLeanString(const PatternPolyType *type, SymbolEnv *env) {
  return xstrdup(LeanTypeText(type, env).c_str());
}

char *PatternSizeofToLeanString(const PatternStoreCType *type, SymbolEnv *env) {
  return xstrdup(LeanSizeofText(type, env).c_str());
}

// Returns null for a null type, so callers can tell a missing type from printed text; otherwise
// they own the copy. A nonzero sizeofMode selects the FET_ spelling used as a sizeof argument.
char *PatternStoreCTypeToLeanString(const PatternStoreCType *type, SymbolEnv *env,
                                    int32_t sizeofMode) {
  bool present = false;
  std::string text = LeanStoreText(type, env, sizeofMode != 0, &present);
  return present ? xstrdup(text.c_str()) : nullptr;
}

void printPatternPropLean(const PatternProp *prop, FILE *out, charMapping *types, SymbolEnv *env) {
  if (prop != nullptr && out != nullptr) Emit(out, LeanPropText(prop, types, env));
}

// Takes a whole list of atoms and a connective, unlike printPatternSep, which prints a single
// atom.
void printPatternSepLean(const PatternSepList *group, FILE *out, int32_t connective,
                         charMapping *types, SymbolEnv *env) {
  if (out != nullptr) Emit(out, SepGroupText(group, connective, types, env, true));
}

void printPropGroupLean(const PatternPropList *group, FILE *out, int32_t connective,
                        charMapping *types, SymbolEnv *env) {
  if (out != nullptr) Emit(out, PropGroupText(group, connective, types, env, true));
}

void printPropGroupListLean(const PatternPropGroupList *groups, FILE *out, int32_t level,
                            charMapping *types, SymbolEnv *env) {
  if (out != nullptr) Emit(out, PropGroupListText(groups, level, types, env, true));
}

void printSepGroupListLean(const PatternSepGroupList *groups, FILE *out, int32_t level,
                           charMapping *types, SymbolEnv *env) {
  if (out != nullptr) Emit(out, SepGroupListText(groups, level, types, env, true));
}

// Installs the callbacks, or with null removes them so that the next Lean lookup stops in
// LeanNames(). The struct is copied and may be discarded afterwards, but the functions it points
// to must stay valid. The globals are plain variables without locking, so install before other
// threads print.
void StrategySetLeanNames(const StrategyLeanNames *names) {
  g_lean_names_installed = names != nullptr;
  g_lean_names = names != nullptr ? *names : StrategyLeanNames{nullptr, nullptr, nullptr, nullptr};
}
