/*
 * Writes assertion syntax trees as Coq source by recursive descent, straight to the stream.
 * Propositions and separation atoms print their terms through CoqPrintExprVal, which passes
 * applications on to CoqPrintAppHead; a head name then goes through CoqPrintVarRef to
 * CoqPrintVari, while types go through CoqPrintPolyType to CoqAtypeName. CoqPrintVarRef tries
 * bound references first, then local binders, and only then the environment and the print-name
 * map. The context handed down carries scope and map, and a quantifier extends it for its own
 * body. Type inference decides when arithmetic and comparisons become fp32_ or fp64_ functions.
 */
#include "SymExec/CoqPrint/CoqTermPrinter.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/inner_format.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "compiler/real_lit.h"
#include "assertions/record_names.h"
#include "assertions/type_infer.h"
#include "common/diag.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/renaming.h"

// A const at namespace scope is private to its file by default; the extern declaration in the
// included header is what lets other files link to this one.
const char *const kCoqPrinterPath = "SymExec/CoqPrint/CoqEntailmentPrinter";

namespace {

// Must equal the id the environment gives this function. With two arguments PrintApp writes it as
// an infix ^, and CoqPrintVari can write the bare name as Z.pow.
constexpr int32_t kZpowId = 26;
// Type ids that PrintIndex compares with LogicTypeRefId to recognise lists and to choose the
// default element. The reference kind is tested first there, so a bound reference is never
// compared with them.
constexpr uint32_t kAtypeZ = 1;
constexpr uint32_t kAtypeList = 4;

// The text must not be null when there is a stream, since fputs does not accept null; without a
// stream it is not touched.
void Put(FILE *out, const char *text) {
  if (out != nullptr) fputs(text, out);
}

// The attribute makes the compiler check the values against the format: the format is parameter 2
// and the values start at parameter 3. A literal percent sign has to be doubled, as in
// PrintStringLit.
[[gnu::format(printf, 2, 3)]] void Format(FILE *out, const char *format, ...) {
  if (out == nullptr) return;
  va_list args;
  va_start(args, format);
  vfprintf(out, format, args);
  va_end(args);
}

// Unchanged when a qualified identifier, else between parentheses.
void PutName(FILE *out, const char *name) {
  if (IsQualifiedIdent(name)) {
    Put(out, name);
  } else {
    // A renaming can be a whole Coq expression. Given "f x", this writes (f x), which stays one
    // unit when arguments follow it.
    Format(out, "(%s)", name != nullptr ? name : "");
  }
}

// Null covers a missing variable, a variable without a name and a name without a renaming, so
// callers can treat all three as having nothing to substitute.
const char *Renaming(const LogicVar *var, SymbolEnv *env) {
  return var != nullptr && var->name != nullptr ? EnvFindCoqRenaming(var->name, env) : nullptr;
}

// PrintApp and CoqPrintVarRef ask this so that a binder in scope takes precedence over an
// environment entry with the same id. A null context has no binders.
bool IsLocalBinder(const PrintNameContext *ctx, int32_t id) {
  return ctx != nullptr && LexicalScopeFindDecl(ctx->scope, id) != nullptr;
}

// "fp32", "fp64" or another mangled name of the inferred type; owned.
char *InferredTypeName(const ExprVal *expr, SymbolEnv *env, const PrintNameContext *ctx) {
  Atype *type = ExprValInferType(expr, env, ctx != nullptr ? ctx->scope : nullptr);
  // The name is built while the type is still held, and the release follows.
  char *name = AtypeMangledName(type);
  AtypeRelease(type);
  return name;
}

// 32 or 64 for a floating type name, else 0.
int FloatWidth(const char *name) {
  // A null name, or one such as "fp128", gives 0, which sends the callers to the ordinary Coq
  // operators.
  if (name == nullptr) return 0;
  if (strcmp(name, "fp32") == 0) return 32;
  if (strcmp(name, "fp64") == 0) return 64;
  return 0;
}

// const_value is unsigned, so a negative number is a negation node over its magnitude. That is why
// PrintUnop applies this test to the operand.
bool IsConst(const ExprVal *e, uint64_t value) {
  return e != nullptr && e->tag == EXPR_VAL_CONST && e->const_value == value;
}

// Each argument brings its own leading space: a and b come out as " (a) (b)", so callers print the
// head without a trailing space.
void PrintArgsParenthesised(const ExprValList *args, SymbolEnv *env, FILE *out,
                            const PrintNameContext *ctx) {
  if (args == nullptr) return;
  for (const ExprValListNode *n = args->head; n != nullptr; n = n->next) {
    Put(out, " (");
    CoqPrintExprVal(n->value, env, out, ctx);
    Put(out, ")");
  }
}

// Writes the index before the list and then a default element, as in (Znth i l 0). The list's type
// is inferred only to validate it and to choose that default.
void PrintIndex(const ExprVal *expr, SymbolEnv *env, FILE *out, const PrintNameContext *ctx) {
  // The output uses the name Znth literally, so its absence is reported here and not left to fail
  // when Coq reads the text.
  if (EnvLookupLogicVar("Znth", env) == nullptr) {
    FatalCoqError(
        "Cannot find function Znth in the environment, which will be used in Coq compilation.");
  }
  Atype *type = ExprValInferType(expr->index.list, env, ctx != nullptr ? ctx->scope : nullptr);
  PolyType *poly = AnnotTypeToPolyType(type);
  bool is_list = poly != nullptr && poly->tag == POLY_TYPE_APP &&
                 poly->head.kind == LOGIC_REF_FREE && LogicTypeRefId(&poly->head) == kAtypeList &&
                 PolyTypeListLength(poly->args) == 1;
  // A failed conversion leaves poly null and also lands here. The code below reads
  // poly->args->head unchecked, so it depends on this branch not returning.
  if (!is_list) {
    char *text = ExprValTextInner(expr->index.list, env, ctx);
    char *type_name = AtypeText(type);
    FatalCoqError("The array %s of Znth is not a list type.\nThe type is %s", text, type_name);
  }
  AtypeRelease(type);
  const PolyType *element = poly->args->head->type;
  // element points into poly, so the test has to be finished before PolyTypeFree. Arrow types are
  // ruled out before the head is read.
  bool is_z = element != nullptr && element->tag != POLY_TYPE_ARROW &&
              element->head.kind == LOGIC_REF_FREE && LogicTypeRefId(&element->head) == kAtypeZ &&
              PolyTypeListIsEmpty(element->args);
  PolyTypeFree(poly);
  Put(out, "(Znth ");
  CoqPrintExprVal(expr->index.index, env, out, ctx);
  Put(out, " ");
  CoqPrintExprVal(expr->index.list, env, out, ctx);
  // A list of Z falls back to 0; other element types use inhabitant, which Coq must be able to
  // resolve for that type.
  Put(out, is_z ? " 0)" : " inhabitant)");
}

void PrintUnop(const ExprVal *expr, SymbolEnv *env, FILE *out, const PrintNameContext *ctx) {
  // The type is inferred for the whole negation, and just its width is kept, so the string can be
  // freed at once.
  char *type = InferredTypeName(expr, env, ctx);
  int width = FloatWidth(type);
  free(type);
  int32_t op = expr->unop.op;
  if (op == EXPR_UNOP_NEG && width != 0) {
    Put(out, width == 32 ? "(fp32_neg " : "(fp64_neg ");
    CoqPrintExprVal(expr->unop.operand, env, out, ctx);
    Put(out, ")");
    return;
  }
  // 2147483648 is 2^31, so its negation is the lowest signed 32-bit value and gets its Coq name.
  // The operand without the minus would print as plain decimal. The next test does the same for
  // 2^63.
  if (op == EXPR_UNOP_NEG && IsConst(expr->unop.operand, 2147483648ULL)) {
    Put(out, "(INT_MIN)");
    return;
  }
  if (op == EXPR_UNOP_NEG && IsConst(expr->unop.operand, 9223372036854775808ULL)) {
    Put(out, "(INT64_MIN)");
    return;
  }
  Put(out, "(");
  CoqPrintUnOp(op, out);
  CoqPrintExprVal(expr->unop.operand, env, out, ctx);
  Put(out, ")");
}

void PrintBinop(const ExprVal *expr, SymbolEnv *env, FILE *out, const PrintNameContext *ctx) {
  int32_t op = expr->binop.op;
  // The table is indexed by distance from EXPR_BINOP_AND, so the enumerators must stay contiguous
  // in the order and, or, xor, shift left, shift right. Shifting x left by 3 gives (Z.shiftl x 3).
  if (op >= EXPR_BINOP_AND && op <= EXPR_BINOP_SHR) {
    static const char *const kPrefix[] = {"Z.land", "Z.lor", "Z.lxor", "Z.shiftl", "Z.shiftr"};
    Format(out, "(%s ", kPrefix[op - EXPR_BINOP_AND]);
    CoqPrintExprVal(expr->binop.left, env, out, ctx);
    Put(out, " ");
    CoqPrintExprVal(expr->binop.right, env, out, ctx);
    Put(out, ")");
    return;
  }
  if (op >= EXPR_BINOP_ADD && op <= EXPR_BINOP_DIV) {
    char *type = InferredTypeName(expr, env, ctx);
    int width = FloatWidth(type);
    free(type);
    if (width != 0) {
      static const char *const kFp[] = {"add", "sub", "mul", "div"};
      // Indexed by op itself, which requires add, sub, mul and div to be 0 to 3 in that order.
      // Adding a and b at width 64 gives (fp64_add a b).
      Format(out, "(fp%d_%s ", width, kFp[op]);
      CoqPrintExprVal(expr->binop.left, env, out, ctx);
      Put(out, " ");
      CoqPrintExprVal(expr->binop.right, env, out, ctx);
      Put(out, ")");
      return;
    }
  }
  Put(out, "(");
  CoqPrintExprVal(expr->binop.left, env, out, ctx);
  Put(out, " ");
  CoqPrintBinOp(op, out);
  Put(out, " ");
  // Coq can read a percent sign followed by a name as a scope delimiter. The extra parentheses
  // keep the right operand a term: a and b give (a % ( b ) ).
  if (op == EXPR_BINOP_MOD) Put(out, "( ");
  CoqPrintExprVal(expr->binop.right, env, out, ctx);
  if (op == EXPR_BINOP_MOD) Put(out, " )");
  Put(out, " )");
}

// The cases run from most to least specific: bound head, power, record projection, then ordinary
// application. Moving the last one up would hide the special notations.
void PrintApp(const ExprVal *expr, SymbolEnv *env, FILE *out, const PrintNameContext *ctx) {
  LogicVarRef ref = expr->app.ref;
  const ExprValList *args = expr->app.args;
  int32_t argc = args == nullptr ? 0 : CoqListLength(args->head);
  // A bound reference is not an environment id, so its name can come only from the context, and
  // the id lookups below must not see it.
  if (ref.kind == LOGIC_REF_BOUND) {
    const char *name = PrintNameContextBoundValueName(ctx, ref);
    if (argc == 0) {
      Put(out, name);
      return;
    }
    Format(out, "(%s", name);
    PrintArgsParenthesised(args, env, out, ctx);
    Put(out, ")");
    return;
  }
  int32_t id = static_cast<int32_t>(ref.value);
  // Tested ahead of the environment lookup, so the infix form needs no entry and ignores
  // renamings. Any other argument count takes the ordinary path.
  if (id == kZpowId && argc == 2) {
    Put(out, "(");
    CoqPrintExprVal(args->head->value, env, out, ctx);
    Put(out, "^");
    CoqPrintExprVal(args->head->next->value, env, out, ctx);
    Put(out, ")");
    return;
  }
  LogicVar *var = EnvFindLogicVarById(id, env);
  bool local = IsLocalBinder(ctx, id);
  // A local binder is enough on its own, because its name comes from the context; an id that
  // neither side knows is fatal.
  if (var == nullptr && !local) FatalCoqError("Cannot find function info for %d", id);
  // Uses Coq's record syntax: field f of r applied to i gives (r.(f) (i)). A renamed projection is
  // excluded, since its replacement may be any expression and not a field name, and without
  // arguments there is no record to project from.
  if (var != nullptr && !local && var->category == LOGIC_PROJ && Renaming(var, env) == nullptr &&
      argc > 0) {
    Put(out, "(");
    CoqPrintExprVal(args->head->value, env, out, ctx);
    Format(out, ".(%s) ", var->name);
    bool first = true;
    for (const ExprValListNode *n = args->head->next; n != nullptr; n = n->next) {
      if (!first) Put(out, " ");
      first = false;
      Put(out, "(");
      CoqPrintExprVal(n->value, env, out, ctx);
      Put(out, ")");
    }
    Put(out, ")");
    return;
  }
  if (argc == 0) {
    CoqPrintAppHead(ref, expr->app.type_args, env, out, ctx);
    return;
  }
  Put(out, "(");
  CoqPrintAppHead(ref, expr->app.type_args, env, out, ctx);
  PrintArgsParenthesised(args, env, out, ctx);
  Put(out, ")");
}

// Coq escapes a quote inside a string by doubling it, so a"b becomes ("a""b"%string). Null text
// prints as the empty string.
void PrintStringLit(const char *text, FILE *out) {
  Put(out, "(\"");
  for (const char *c = text != nullptr ? text : ""; *c != '\0'; ++c) {
    if (*c == '"') Put(out, "\"");
    if (out != nullptr) fputc(*c, out);
  }
  Format(out, "\"%%string)");
}

// Starts with no enclosing scope, so no local binder is visible. The cast is there because the
// initialiser takes a mutable map while the callers hold a const one.
PrintNameContext FreshContext(const PrintNameMap *map) {
  PrintNameContext ctx;
  PrintNameContextInit(&ctx, const_cast<PrintNameMap *>(map), nullptr);
  return ctx;
}

// With skip_first the head of the list is left out, for the monad form that has already printed
// it. The separator follows what was printed and not the list position, so skipping leaves no
// stray space.
void PrintTypeArgs(const PolyTypeList *types, SymbolEnv *env, const PrintNameMap *map, FILE *out,
                   bool skip_first) {
  if (types == nullptr) return;
  bool first = true;
  for (const PolyTypeListNode *n = types->head; n != nullptr; n = n->next) {
    if (skip_first && n == types->head) continue;
    if (!first) Put(out, " ");
    first = false;
    CoqPrintPolyType(n->type, env, map, out);
  }
}

}  // namespace

// ---- Names ------------------------------------------------------------------------

const char *CoqBuiltinConstName(const char *name) {
  if (name == nullptr) return nullptr;
  // These limits follow the target's word size: UINT64_MAX when ParasArch is 64, UINT_MAX for any
  // other value.
  if (strcmp(name, "SIZE_MAX") == 0 || strcmp(name, "PTR_MAX") == 0 ||
      strcmp(name, "ADDR_MAX") == 0) {
    return ParasArch == 64 ? "UINT64_MAX" : "UINT_MAX";
  }
  // Used as a logic function, a floating type's name stands for the conversion from a real number.
  if (strcmp(name, "fp32") == 0) return "fp32_of_real";
  if (strcmp(name, "fp64") == 0) return "fp64_of_real";
  if (strcmp(name, "fp128") == 0) return "fp128_of_real";
  return name;
}

// Constant types are named by the environment, type variables by the map. The result can be null
// for a constant without a name.
const char *CoqAtypeName(int32_t id, SymbolEnv *env, const PrintNameMap *map) {
  const atype *type = EnvFindAtypeById(id, env);
  if (type == nullptr) FatalCoqError("cannot find assertion type %d while printing a Coq type", id);
  if (type->is_const != 0) {
    if (type->name == nullptr) return nullptr;
    const char *renaming = EnvFindCoqRenaming(type->name, env);
    // A registered renaming wins over the fixed table below.
    if (renaming != nullptr) return renaming;
    // Names whose Coq spelling differs from the logic's own; a name not listed is used unchanged.
    static const char *const kMapped[][2] = {{"String", "string"}, {"Ascii", "ascii"},
                                             {"real", "R"},        {"prod", "Datatypes.prod"},
                                             {"FpSpec", "Assertion"}};
    for (const auto &m : kMapped) {
      if (strcmp(type->name, m[0]) == 0) return m[1];
    }
    return type->name;
  }
  const PrintName *name = PrintNameMapFind(map, id);
  const char *source = type->name != nullptr ? type->name : "";
  // Type variables must be in the map before printing starts, and as identifiers: a program
  // address cannot stand where Coq expects a type.
  if (name == nullptr) {
    FatalCoqError("missing Coq name mapping for type variable %s (id %d)", source, id);
  }
  if (PrintNameGetKind(name) != PRINT_NAME_IDENTIFIER) {
    FatalCoqError("invalid Coq name mapping for type variable %s (id %d)", source, id);
  }
  return PrintNameGetText(name);
}

// The first table that knows the id decides: types, then functions, then logic variables, then the
// map. Changing the order could change the text printed for an id that several of them accept.
void CoqPrintVari(int32_t id, SymbolEnv *env, const PrintNameMap *map, FILE *out) {
  if (EnvFindAtypeById(id, env) != nullptr) {
    PutName(out, CoqAtypeName(id, env, map));
    return;
  }
  const func_info *func = EnvFindFuncInfoById(id, env);
  if (func != nullptr) {
    const char *renaming = func->name != nullptr ? EnvFindCoqRenaming(func->name, env) : nullptr;
    Put(out, renaming != nullptr ? renaming : func->name);
    return;
  }
  const LogicVar *var = EnvFindLogicVarById(id, env);
  // A projection is settled here only if it has a renaming; otherwise it falls through to the map.
  // An extern variable never reaches the map.
  if (var != nullptr && var->category == LOGIC_PROJ && Renaming(var, env) != nullptr) {
    Put(out, Renaming(var, env));
    return;
  }
  if (var != nullptr && var->category == LOGIC_EXTERN) {
    const char *renaming = Renaming(var, env);
    if (renaming != nullptr) {
      Put(out, renaming);
    } else if (id == kZpowId) {
      Put(out, "Z.pow");
    } else {
      Put(out, CoqBuiltinConstName(var->name));
    }
    return;
  }
  const PrintName *name = PrintNameMapFind(map, id);
  if (name == nullptr) FatalCoqError("can not find the variable name.\nthe id is %d", id);
  switch (static_cast<PrintNameKind>(PrintNameGetKind(name))) {
    case PRINT_NAME_IDENTIFIER:
      Put(out, PrintNameGetText(name));
      return;
    case PRINT_NAME_PROGRAM_ADDRESS:
      // A program variable is written as its address, so x gives ( &( "x" ) ).
      Format(out, "( &( \"%s\" ) )", PrintNameGetText(name));
      return;
  }
  FatalCoqError("CoqPrintVari: unsupported real-name kind");
}

// ---- Types --------------------------------------------------------------------------

void CoqPrintPolyType(const PolyType *type, SymbolEnv *env, const PrintNameMap *map, FILE *out) {
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_REF:
      PutName(out, CoqAtypeName(static_cast<int32_t>(LogicTypeRefId(&type->head)), env, map));
      return;
    case POLY_TYPE_APP: {
      int32_t id = static_cast<int32_t>(LogicTypeRefId(&type->head));
      const char *name = CoqAtypeName(id, env, map);
      int32_t argc = PolyTypeListLength(type->args);
      // An application with no arguments prints exactly like a plain reference, without @ or
      // parentheses.
      if (argc == 0) {
        PutName(out, name);
        return;
      }
      // CoqAtypeName has already stopped on an unknown id, so decl is read without a null check.
      const atype *decl = EnvFindAtypeById(id, env);
      // An unrenamed pair type uses infix notation, (A * B), with its own parentheses so that
      // nested products keep their grouping. A renaming, or a count other than two, takes the
      // general form.
      if (decl->is_const != 0 && decl->name != nullptr && strcmp(decl->name, "prod") == 0 &&
          EnvFindCoqRenaming("prod", env) == nullptr && argc == 2) {
        Put(out, "(");
        CoqPrintPolyType(type->args->head->type, env, map, out);
        Put(out, " * ");
        CoqPrintPolyType(type->args->head->next->type, env, map, out);
        Put(out, ")");
        return;
      }
      Put(out, "(");
      // The @ switches off implicit arguments, so the listed types match the parameters one by
      // one: T with A and B gives (@T A B). Coq allows @ only before a name, so an expression is
      // put in parentheses.
      if (IsQualifiedIdent(name)) {
        Format(out, "@%s", name);
      } else {
        PutName(out, name);
      }
      for (const PolyTypeListNode *n = type->args->head; n != nullptr; n = n->next) {
        Put(out, " ");
        CoqPrintPolyType(n->type, env, map, out);
      }
      Put(out, ")");
      return;
    }
    case POLY_TYPE_ARROW:
      // The arrow associates to the right in Coq, so without these parentheses a function-typed
      // argument would merge with the arrow after it.
      Put(out, "(");
      CoqPrintPolyType(type->arrow.from, env, map, out);
      Put(out, " -> ");
      CoqPrintPolyType(type->arrow.to, env, map, out);
      Put(out, ")");
      return;
  }
  FatalCoqError("CoqPrintPolyType: unknown type tag %d", static_cast<int>(type->tag));
}

void CoqPrintPolyTypeList(const PolyTypeList *list, SymbolEnv *env, const PrintNameMap *map,
                          FILE *out) {
  PrintTypeArgs(list, env, map, out, false);
}

// ---- Operators and sizes -------------------------------------------------------------

void CoqPrintUnOp(int32_t op, FILE *out) {
  // The word operators end in a space because PrintUnop puts the operand directly after them; the
  // minus sign needs none. An unknown operator writes nothing.
  switch (op) {
    case EXPR_UNOP_NEG: Put(out, "-"); return;
    case EXPR_UNOP_BNOT: Put(out, "Z.lnot "); return;
    case EXPR_UNOP_NOT: Put(out, "ZNotBool "); return;
    default: return;
  }
}

void CoqPrintBinOp(int32_t op, FILE *out) {
  switch (op) {
    case EXPR_BINOP_ADD: Put(out, "+"); return;
    case EXPR_BINOP_SUB: Put(out, "-"); return;
    case EXPR_BINOP_MUL: Put(out, "*"); return;
    case EXPR_BINOP_DIV: Put(out, "\xC3\xB7"); return;  // U+00F7
    case EXPR_BINOP_MOD: Put(out, "%"); return;
    // PrintBinop never gets to the bitwise cases, having already written those operators in prefix
    // form.
    case EXPR_BINOP_AND: Put(out, "Z.land"); return;
    case EXPR_BINOP_OR: Put(out, "Z.lor"); return;
    case EXPR_BINOP_XOR: Put(out, "Z.lxor"); return;
    case EXPR_BINOP_SHL: Put(out, "Z.shiftl"); return;
    case EXPR_BINOP_SHR: Put(out, "Z.shiftr"); return;
    default: return;
  }
}

void CoqPrintCompareOp(int32_t op, FILE *out) {
  static const char *const kText[] = {"<=", ">=", "<", ">", "=", "<>"};
  // The table follows the enumerators, so PROP_LE must be 0 and PROP_NEQ 5. A value outside the
  // range writes nothing.
  if (op >= PROP_LE && op <= PROP_NEQ) Put(out, kText[op]);
}

void CoqPrintSizeof(const StoreCType *type, SymbolEnv *env, FILE *out) {
  switch (type->kind) {
    case SCT_VOID: Put(out, "1"); return;
    case SCT_BOOL: Put(out, "sizeof(BOOL)"); return;
    case SCT_I8: Put(out, "sizeof(CHAR)"); return;
    case SCT_U8: Put(out, "sizeof(UCHAR)"); return;
    case SCT_I16: Put(out, "sizeof(SHORT)"); return;
    case SCT_U16: Put(out, "sizeof(USHORT)"); return;
    // Enums share the size of a signed 32-bit integer.
    case SCT_I32:
    case SCT_ENUM: Put(out, "sizeof(INT)"); return;
    case SCT_U32: Put(out, "sizeof(UINT)"); return;
    case SCT_I64: Put(out, "sizeof(INT64)"); return;
    case SCT_U64: Put(out, "sizeof(UINT64)"); return;
    case SCT_I128: Put(out, "sizeof(INT128)"); return;
    case SCT_U128: Put(out, "sizeof(UINT128)"); return;
    case SCT_FLOAT: Put(out, "sizeof(FLOAT)"); return;
    case SCT_DOUBLE: Put(out, "sizeof(DOUBLE)"); return;
    case SCT_LONGDOUBLE: Put(out, "sizeof(LONGDOUBLE)"); return;
    case SCT_PTR: Put(out, "sizeof(PTR)"); return;
    case SCT_STRUCT:
    case SCT_UNION: {
      const RecordInfo *record = nullptr;
      // An id of -1 skips the lookup. In that case, and when the lookup finds nothing, the name
      // stored in the type itself is used.
      if (type->record.id != -1) {
        record = type->kind == SCT_STRUCT ? EnvFindStructById(type->record.id, env)
                                          : EnvFindUnionById(type->record.id, env);
      }
      // Both arms give a heap string, the second by copying, so one free serves either.
      char *name = record != nullptr ? RecordDisplayName(record, env)
                                     : xstrdup(type->record.name != nullptr ? type->record.name : "");
      Format(out, "sizeof( \"%s\" )", name);
      free(name);
      return;
    }
    case SCT_ARRAY:
      // Nested arrays multiply out from the outside in: two rows of three 32-bit integers give (2
      // * (3 * sizeof(INT))).
      Format(out, "(%d * ", type->array.length);
      CoqPrintSizeof(type->array.element, env, out);
      Put(out, ")");
      return;
  }
  FatalCoqError("unsupported sizeof type %d at %s %d", static_cast<int>(type->kind),
                kCoqPrinterPath, __LINE__);
}

// ---- Terms --------------------------------------------------------------------------

void CoqPrintVarRef(LogicVarRef ref, SymbolEnv *env, FILE *out, const PrintNameContext *ctx) {
  if (ref.kind == LOGIC_REF_BOUND) {
    Put(out, PrintNameContextBoundValueName(ctx, ref));
    return;
  }
  int32_t id = static_cast<int32_t>(ref.value);
  if (IsLocalBinder(ctx, id)) {
    // A binder in scope has to be named by the context. Falling back to CoqPrintVari here could
    // pick up an environment entity with the same id.
    const PrintName *name = PrintNameContextFind(ctx, id);
    if (name == nullptr || PrintNameGetKind(name) != PRINT_NAME_IDENTIFIER) {
      FatalCoqError("Missing output name for local binder %d", id);
    }
    Put(out, PrintNameGetText(name));
    return;
  }
  CoqPrintVari(id, env, ctx != nullptr ? ctx->map : nullptr, out);
}

// Prints a function or predicate name along with its type arguments, which are passed explicitly
// with @ where Coq's syntax permits. The value arguments are left to the caller.
void CoqPrintAppHead(LogicVarRef ref, const PolyTypeList *type_args, SymbolEnv *env, FILE *out,
                     const PrintNameContext *ctx) {
  LogicVar *var = nullptr;
  const char *renaming = nullptr;
  if (ref.kind == LOGIC_REF_FREE) {
    var = EnvFindLogicVarById(static_cast<int32_t>(ref.value), env);
    if (var != nullptr && (var->category == LOGIC_EXTERN || var->category == LOGIC_PROJ)) {
      renaming = Renaming(var, env);
    } else {
      // For other categories the variable is dropped, which makes has_params false, so the name is
      // printed without type arguments.
      var = nullptr;
    }
  }
  // Type arguments are written only if the signature declares parameters to receive them.
  bool has_params = var != nullptr && LogicVarCoreType(var) != nullptr &&
                    var->signature != nullptr &&
                    ClosedBinderListSize(&var->signature->params) > 0;
  int32_t type_count = PolyTypeListLength(type_args);
  const PrintNameMap *map = ctx != nullptr ? ctx->map : nullptr;
  if (has_params && type_count > 0) {
    // A renaming takes precedence over the monad form, so the monad is not even looked up when
    // there is one.
    atype *monad = renaming == nullptr ? ProgramMonadAtype(var, type_count, env) : nullptr;
    if (monad != nullptr) {
      // The first type argument goes into the monad and the rest follow. With monad M and types S,
      // A, B, bind gives (@Monad.bind (M S) _ A B), where _ is left for Coq to infer.
      Format(out, "(@Monad.%s (", strcmp(var->name, "bind") == 0 ? "bind" : "ret");
      PutName(out, monad->name);
      Put(out, " ");
      CoqPrintPolyType(type_args->head->type, env, map, out);
      Put(out, ") _ ");
      PrintTypeArgs(type_args, env, map, out, true);
      Put(out, ")");
      return;
    }
    // An expression cannot take @, so it is applied to the types as an ordinary function: ((expr)
    // A B).
    if (renaming != nullptr && !IsQualifiedIdent(renaming)) {
      Format(out, "((%s) ", renaming);
      PrintTypeArgs(type_args, env, map, out, false);
      Put(out, ")");
      return;
    }
    Put(out, "(@");
    CoqPrintVarRef(ref, env, out, ctx);
    Put(out, " ");
    PrintTypeArgs(type_args, env, map, out, false);
    // Under @, equiv has one more argument after its type, and _ lets Coq infer it: (@equiv T _).
    if (renaming == nullptr && strcmp(var->name, "equiv") == 0 && type_count == 1) Put(out, " _");
    Put(out, ")");
    return;
  }
  if (renaming != nullptr && !IsQualifiedIdent(renaming)) {
    Format(out, "(%s)", renaming);
    return;
  }
  CoqPrintVarRef(ref, env, out, ctx);
}

// Chooses among three notations by the shape of the base: a program variable, another field
// address, or any other term.
void CoqPrintFieldAddress(const ExprVal *expr, SymbolEnv *env, FILE *out,
                          const PrintNameContext *ctx) {
  if (expr == nullptr || expr->tag != EXPR_VAL_FIELD_ADDR) {
    FatalInternalError("Internal check failed: %s (%s:%d)", "expr->t == VFIELD_ADDRESS",
                       kCoqPrinterPath, __LINE__);
  }
  const FieldInfo *field = EnvFindFieldById(expr->field_addr.field_id, env);
  if (field == nullptr) {
    FatalCoqError("cannot find field %d while printing a Coq term", expr->field_addr.field_id);
  }
  const ExprVal *base = expr->field_addr.base;
  if (base->tag == EXPR_VAL_APP && base->app.ref.kind == LOGIC_REF_FREE &&
      (base->app.args == nullptr || base->app.args->head == nullptr)) {
    const PrintName *name =
        ctx != nullptr && ctx->map != nullptr
            ? PrintNameMapFind(ctx->map, static_cast<int32_t>(base->app.ref.value))
            : nullptr;
    // The base is a plain program variable, whose printed address already has its own parentheses.
    // No record name is written in this form.
    if (name != nullptr && PrintNameGetKind(name) == PRINT_NAME_PROGRAM_ADDRESS) {
      CoqPrintExprVal(base, env, out, ctx);
      Format(out, "->\xE2\x82\x9B \"%s\"", field->name);
      return;
    }
  }
  // A nested field extends the inner path, so the record name appears at most once, at the
  // innermost step.
  if (base->tag == EXPR_VAL_FIELD_ADDR) {
    CoqPrintFieldAddress(base, env, out, ctx);
    Format(out, " .\xE2\x82\x9B \"%s\"", field->name);
    return;
  }
  Put(out, "(");
  CoqPrintExprVal(base, env, out, ctx);
  Put(out, ") ");
  // For a general pointer term the owning record is written out, since the address alone does not
  // show which record the field belongs to.
  char *record = RecordDisplayName(field->owner, env);
  Format(out, " # \"%s\" ", record);
  free(record);
  Format(out, "->\xE2\x82\x9B \"%s\"", field->name);
}

void CoqPrintExprVal(const ExprVal *expr, SymbolEnv *env, FILE *out, const PrintNameContext *ctx) {
  switch (static_cast<ExprValTag>(expr->tag)) {
    case EXPR_VAL_CONST:
      // Four limits print by name and other values as unsigned decimal, so 4294967295 gives
      // UINT_MAX and 4294967296 stays a number.
      switch (expr->const_value) {
        case 2147483647ULL: Put(out, "INT_MAX"); return;
        case 4294967295ULL: Put(out, "UINT_MAX"); return;
        case 9223372036854775807ULL: Put(out, "INT64_MAX"); return;
        case 18446744073709551615ULL: Put(out, "UINT64_MAX"); return;
        default:
          Format(out, "%llu", static_cast<unsigned long long>(expr->const_value));
          return;
      }
    case EXPR_VAL_FLOAT_CONST:
      // The literal printers write to the stream themselves and do not go through Put, so the null
      // stream is handled here.
      if (out != nullptr) FloatValuePrintProver(&expr->float_value, out);
      return;
    case EXPR_VAL_REAL_LIT:
      // The %R suffix makes Coq read the literal in the real number scope, whatever scope
      // surrounds it.
      Put(out, "(");
      if (out != nullptr) RealLitPrint(expr->real, out);
      Format(out, ")%%R");
      return;
    case EXPR_VAL_SIZEOF:
      CoqPrintSizeof(expr->size_type, env, out);
      return;
    case EXPR_VAL_FIELD_ADDR:
      // CoqPrintFieldAddress recurses through nested fields without this prefix, so a whole path
      // gets a single "&(".
      Put(out, "&(");
      CoqPrintFieldAddress(expr, env, out, ctx);
      Put(out, ")");
      return;
    case EXPR_VAL_PTR_OFFSET:
      // The index is scaled by the element size: p offset by i over 32-bit integers gives (p + (i
      // * sizeof(INT))).
      Put(out, "(");
      CoqPrintExprVal(expr->ptr_offset.base, env, out, ctx);
      Put(out, " + (");
      CoqPrintExprVal(expr->ptr_offset.index, env, out, ctx);
      Put(out, " * ");
      CoqPrintSizeof(expr->ptr_offset.element, env, out);
      Put(out, "))");
      return;
    case EXPR_VAL_UNOP:
      PrintUnop(expr, env, out, ctx);
      return;
    case EXPR_VAL_BINOP:
      PrintBinop(expr, env, out, ctx);
      return;
    case EXPR_VAL_APP:
      PrintApp(expr, env, out, ctx);
      return;
    case EXPR_VAL_INDEX:
      PrintIndex(expr, env, out, ctx);
      return;
    case EXPR_VAL_TIME_COST:
      Put(out, "time_cost");
      return;
    case EXPR_VAL_STRING_LIT:
      PrintStringLit(expr->string_text, out);
      return;
  }
  FatalCoqError("unsupported expr type %d at %s %d", static_cast<int>(expr->tag), kCoqPrinterPath,
                __LINE__);
}

void CoqPrintExprValWithNames(const ExprVal *expr, SymbolEnv *env, const PrintNameMap *map,
                              FILE *out) {
  PrintNameContext ctx = FreshContext(map);
  CoqPrintExprVal(expr, env, out, &ctx);
}

// ---- Propositions and atoms ------------------------------------------------------------

void CoqPrintProp(const Prop *prop, SymbolEnv *env, FILE *out, const PrintNameContext *ctx) {
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
      Put(out, "True");
      return;
    case PROP_KIND_FALSE:
      Put(out, "False");
      return;
    case PROP_KIND_UNARY:
      // Negation is the one unary operator written; for another operator nothing is printed.
      if (prop->unary.op == PROP_NOT) {
        Put(out, "~(");
        CoqPrintProp(prop->unary.operand, env, out, ctx);
        Put(out, ")");
      }
      return;
    case PROP_KIND_BINARY: {
      // Indexed by the operator, so PROP_AND must be 0, with or, implication and equivalence after
      // it.
      static const char *const kText[] = {" /\\ ", " \\/ ", " -> ", " <-> "};
      Put(out, "(");
      CoqPrintProp(prop->binary.left, env, out, ctx);
      if (prop->binary.op >= PROP_AND && prop->binary.op <= PROP_IFF) {
        Put(out, kText[prop->binary.op]);
      }
      CoqPrintProp(prop->binary.right, env, out, ctx);
      Put(out, ")");
      return;
    }
    case PROP_KIND_PTR:
      FatalCoqError("Ptr Prop not supported at %s %d", kCoqPrinterPath, __LINE__);
    case PROP_KIND_COMPARE: {
      // The left operand's type alone picks the notation for both sides. At width 32, a < b
      // becomes (fp32_lt a b).
      char *type = InferredTypeName(prop->compare.left, env, ctx);
      int width = FloatWidth(type);
      free(type);
      int32_t op = prop->compare.op;
      if (width != 0) {
        static const char *const kFp[] = {"le", "ge", "lt", "gt", "eq", "ne"};
        Format(out, "(fp%d_%s ", width, op >= PROP_LE && op <= PROP_NEQ ? kFp[op] : "");
        CoqPrintExprVal(prop->compare.left, env, out, ctx);
        Put(out, " ");
        CoqPrintExprVal(prop->compare.right, env, out, ctx);
        Put(out, ")");
        return;
      }
      Put(out, "(");
      CoqPrintExprVal(prop->compare.left, env, out, ctx);
      Put(out, " ");
      CoqPrintCompareOp(op, out);
      Put(out, " ");
      CoqPrintExprVal(prop->compare.right, env, out, ctx);
      Put(out, ")");
      return;
    }
    case PROP_KIND_QUANT: {
      PrintNameContext inner;
      // The binder is bound before anything is printed because fresh_name comes from this step.
      // Only the body sees the inner context, which is unbound again once the body is done.
      PrintNameContextBind(&inner, ctx, &prop->quant.binder);
      Format(out, "%s (", prop->quant.op == PROP_FORALL ? "forall" : "exists");
      Put(out, inner.fresh_name);
      Put(out, " : ");
      PolyType *type = PolyTypeFromCoreType(prop->quant.binder.type);
      // The map is read straight from ctx, so a quantifier needs a non-null context, although
      // several term printers accept null.
      CoqPrintPolyType(type, env, ctx->map, out);
      PolyTypeFree(type);
      Put(out, "), ");
      CoqPrintProp(prop->quant.body, env, out, &inner);
      PrintNameContextUnbind(&inner);
      return;
    }
    case PROP_KIND_PRED:
      if (prop->pred.ref.kind == LOGIC_REF_BOUND) {
        Format(out, "(%s", PrintNameContextBoundValueName(ctx, prop->pred.ref));
        PrintArgsParenthesised(prop->pred.args, env, out, ctx);
        Put(out, ")");
        return;
      }
      Put(out, "(");
      CoqPrintAppHead(prop->pred.ref, prop->pred.type_args, env, out, ctx);
      Put(out, " ");
      if (prop->pred.args != nullptr) {
        // Arguments are separated by spaces with no added parentheses, unlike the bound case
        // above, so each term has to print as a single Coq argument.
        for (const ExprValListNode *n = prop->pred.args->head; n != nullptr; n = n->next) {
          CoqPrintExprVal(n->value, env, out, ctx);
          Put(out, " ");
        }
      }
      Put(out, ")");
      return;
  }
  FatalCoqError("CoqPrintProp: unknown proposition kind %d", static_cast<int>(prop->tag));
}

void CoqPrintPropWithNames(const Prop *prop, SymbolEnv *env, const PrintNameMap *map, FILE *out) {
  PrintNameContext ctx = FreshContext(map);
  CoqPrintProp(prop, env, out, &ctx);
}

void CoqPrintSep(const Sep *sep, SymbolEnv *env, const PrintNameMap *map, FILE *out) {
  // Atoms are printed outside any quantifier context, so their free names are resolved from the
  // map and the environment.
  PrintNameContext ctx = FreshContext(map);
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT:
      // Address p, type name T and value v give ((p) # T  |-> v). The uninitialised form below
      // puts _ in place of the value.
      Put(out, "((");
      CoqPrintExprVal(sep->data_at.addr, env, out, &ctx);
      Format(out, ") # %s  |-> ", StoreCTypeModuleName(sep->data_at.type));
      CoqPrintExprVal(sep->data_at.value, env, out, &ctx);
      Put(out, ")");
      return;
    case SEP_UNDEF_DATA_AT:
      Put(out, "((");
      CoqPrintExprVal(sep->undef_data_at.addr, env, out, &ctx);
      Format(out, ") # %s  |->_)", StoreCTypeModuleName(sep->undef_data_at.type));
      return;
    case SEP_ARR:
      FatalCoqError("Array not supported at %s %d", kCoqPrinterPath, __LINE__);
    case SEP_PRED:
      Put(out, "(");
      CoqPrintAppHead(sep->pred.ref, sep->pred.type_args, env, out, &ctx);
      Put(out, " ");
      if (sep->pred.args != nullptr) {
        for (const ExprValListNode *n = sep->pred.args->head; n != nullptr; n = n->next) {
          CoqPrintExprVal(n->value, env, out, &ctx);
          Put(out, " ");
        }
      }
      Put(out, ")");
      return;
  }
  FatalCoqError("CoqPrintSep: unknown atom tag %d", static_cast<int>(sep->tag));
}
