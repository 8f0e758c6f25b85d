// Lean text of terms and pure propositions.
#include "leanprint/LeanTerms.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "assertions/record_names.h"
#include "assertions/type_infer.h"
#include "common/diag.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "compiler/real_lit.h"
#include "leanprint/LeanNames.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/renaming.h"

namespace {

// The type id that IsZ compares with to recognise the integer type. It must stay equal to the id
// the environment gives that type.
constexpr uint32_t kAtypeZ = 1;

bool IsConst(const ExprVal *e, uint64_t value) {
  return e != nullptr && e->tag == EXPR_VAL_CONST && e->const_value == value;
}

// Runs a writer of the term layer that needs a real stream; in a dry run it
// writes into a discarded buffer, so that its checks still run.
template <typename Write>
void WithStream(FILE *file, Write write) {
  // The sink's buffer is complete once it is closed, and it then belongs to this function, so the
  // free follows the fclose.
  if (file != nullptr) {
    write(file);
    return;
  }
  char *data = nullptr;
  size_t size = 0;
  FILE *sink = open_memstream(&data, &size);
  if (sink == nullptr) FatalIoError("cannot open a memory stream");
  write(sink);
  fclose(sink);
  std::free(data);
}

bool HasArgs(const ExprValList *args) { return args != nullptr && args->head != nullptr; }

// " (" argument ")" for each argument.
void WriteParenArgs(const ExprValList *args, SymbolEnv *env, FILE *file,
                    const PrintNameContext *ctx) {
  for (const ExprValListNode *n = args == nullptr ? nullptr : args->head; n != nullptr;
       n = n->next) {
    LeanPut(file, " (");
    LeanPrintExprVal(n->value, env, file, ctx);
    LeanPut(file, ")");
  }
}

// The generic application: "(" head " (" arg ")"... ")", bare head without arguments.
void WriteGenericApp(const ExprVal *expr, SymbolEnv *env, FILE *file, const PrintNameContext *ctx) {
  // Parentheses appear just when there are arguments: f applied to x and y gives "(f (x) (y))",
  // and f alone stays "f".
  bool args = HasArgs(expr->app.args);
  if (args) LeanPut(file, "(");
  LeanPrintAppHead(expr->app.ref, expr->app.type_args, env, file, ctx);
  WriteParenArgs(expr->app.args, env, file, ctx);
  if (args) LeanPut(file, ")");
}

// There is no bounds check, so callers must compare the argument count first.
const ExprVal *Arg(const ExprValList *args, int index) {
  const ExprValListNode *n = args->head;
  for (int i = 0; i < index; ++i) n = n->next;
  return n->value;
}

// Picks the spelling of an application. Bound variables, symbols declared in the current scope,
// unknown ids and symbols with a Lean renaming take the plain form; after that come projections,
// then the list functions with Lean notation, and whatever is left is plain again.
void WriteApp(const ExprVal *expr, SymbolEnv *env, FILE *file, const PrintNameContext *ctx) {
  const ExprValList *args = expr->app.args;
  if (expr->app.ref.kind == LOGIC_REF_BOUND) {
    bool has = HasArgs(args);
    if (has) LeanPut(file, "(");
    LeanPrintVarRef(expr->app.ref, env, file, ctx);
    WriteParenArgs(args, env, file, ctx);
    if (has) LeanPut(file, ")");
    return;
  }
  int32_t id = static_cast<int32_t>(LogicVarRefId(&expr->app.ref));
  const LogicVar *var = EnvFindLogicVarById(id, env);
  // A local declaration takes the generic path, so it cannot pick up the special spelling of a
  // global symbol found under the same id.
  bool declared = ctx->scope != nullptr && LexicalScopeFindDecl(ctx->scope, id) != nullptr;
  if (declared || var == nullptr ||
      (var->name != nullptr && EnvFindLeanRenaming(var->name, env) != nullptr)) {
    WriteGenericApp(expr, env, file, ctx);
    return;
  }
  // A Coq renaming takes precedence over the built-in special name, so a symbol renamed to "cons"
  // also gets the list notation below.
  const char *coq = var->name != nullptr ? EnvFindCoqRenaming(var->name, env) : nullptr;
  const char *s = coq != nullptr ? coq : LeanSpecialName(var->name);
  int32_t count = ExprValListLength(args);
  // A projection without its record argument has no field form.
  if (var->category == LOGIC_PROJ && count > 0) {
    // The first argument is the record and the rest follow the field: field f with arguments r and
    // i gives "(r.f (i))".
    LeanPut(file, "(");
    LeanPrintExprVal(Arg(args, 0), env, file, ctx);
    LeanPut(file, ".");
    LeanWriteQuotedName(var->name, file);
    for (const ExprValListNode *n = args->head->next; n != nullptr; n = n->next) {
      LeanPut(file, " (");
      LeanPrintExprVal(n->value, env, file, ctx);
      LeanPut(file, ")");
    }
    LeanPut(file, ")");
    return;
  }
  if (var->category == LOGIC_EXTERN && s != nullptr) {
    if (std::strcmp(s, "nil") == 0 && count == 0) {
      // With a type argument the empty list names its element type, as Lean may be unable to infer
      // it from the context. The plain brackets are used when no type is known.
      if (!PolyTypeListIsEmpty(expr->app.type_args)) {
        LeanPut(file, "(@List.nil ");
        LeanPrintPolyType(expr->app.type_args->head->type, env, ctx->map, file);
        LeanPut(file, ")");
      } else {
        LeanPut(file, "[]");
      }
      return;
    }
    // The infix form needs exactly two arguments: cons of x and l becomes "(x :: l)". A partly
    // applied cons or app keeps its name and goes to the generic form.
    const char *infix = nullptr;
    if (std::strcmp(s, "cons") == 0 && count == 2) infix = " :: ";
    if (std::strcmp(s, "app") == 0 && count == 2) infix = " ++ ";
    if (infix != nullptr) {
      LeanPut(file, "(");
      LeanPrintExprVal(Arg(args, 0), env, file, ctx);
      LeanPut(file, infix);
      LeanPrintExprVal(Arg(args, 1), env, file, ctx);
      LeanPut(file, ")");
      return;
    }
    if (std::strcmp(s, "rev") == 0 && count == 1) {
      LeanPut(file, "(");
      LeanPrintExprVal(Arg(args, 0), env, file, ctx);
      LeanPut(file, ").reverse");
      return;
    }
  }
  WriteGenericApp(expr, env, file, ctx);
}

// Holds for the free type with the integer id and no arguments, whether it is stored as a
// reference or as an application. A null type gives false.
bool IsZ(const PolyType *type) {
  return type != nullptr && (type->tag == POLY_TYPE_APP || type->tag == POLY_TYPE_REF) &&
         type->head.kind == LOGIC_REF_FREE && LogicTypeRefId(&type->head) == kAtypeZ &&
         PolyTypeListIsEmpty(type->args);
}

// Writes a Znth call, which needs a default value for an index outside the list. The default
// follows from the element type, which is the first type argument of the inferred list type; a
// list type without one ends the run.
void WriteIndex(const ExprVal *expr, SymbolEnv *env, FILE *file, const PrintNameContext *ctx) {
  Atype *inferred = ExprValInferType(expr->index.list, env, ctx->scope);
  PolyType *list_type = AnnotTypeToPolyType(inferred);
  AtypeRelease(inferred);
  if (list_type == nullptr || list_type->tag != POLY_TYPE_APP ||
      PolyTypeListIsEmpty(list_type->args)) {
    PolyTypeFree(list_type);
    FatalSymexecError("list indexing has no element type");
  }
  const PolyType *element = list_type->args->head->type;
  // The name is looked up first, so that a dry run fails as the real one does.
  const char *default_name =
      IsZ(element) ? "(0 : Int)" : PrintNameMapDefaultValueName(ctx->map, element);
  // Znth takes the index first, then the list, then the default.
  LeanPut(file, "(Znth ");
  LeanPrintExprVal(expr->index.index, env, file, ctx);
  LeanPut(file, " ");
  LeanPrintExprVal(expr->index.list, env, file, ctx);
  LeanPut(file, " ");
  LeanPut(file, default_name);
  LeanPut(file, ")");
  // The element type points into list_type, so this must not be freed before the default name has
  // been chosen.
  PolyTypeFree(list_type);
}

// Values are written unsigned; a negative number arrives as a negation around its constant. Zero
// carries its type because a bare Lean numeral has no fixed type of its own.
void WriteConst(uint64_t value, FILE *file) {
  switch (value) {
    case 0:
      LeanPut(file, "(0 : Int)");
      return;
    case 2147483647ULL:
      LeanPut(file, "INT_MAX");
      return;
    case 4294967295ULL:
      LeanPut(file, "UINT_MAX");
      return;
    default:
      LeanPrintf(file, "%llu", static_cast<unsigned long long>(value));
      return;
  }
}

}  // namespace

// The index is the operator's number, so the table must keep the order of the enumeration. The
// first three texts are infix and the others are prefix functions, a split LeanPrintExprVal
// depends on. A number outside 0 to 9 writes nothing.
void LeanBinOpText(int32_t op, FILE *file) {
  static const char *const kTexts[] = {"+",      "-",     "*",      "Z.quot",   "Z.rem",
                                       "Z.land", "Z.lor", "Z.lxor", "Z.shiftl", "Z.shiftr"};
  if (op >= 0 && op <= 9) LeanPut(file, kTexts[op]);
}

// Indexed directly by the operator, so the order must match the constants from PROP_LE to
// PROP_NEQ. Other values write nothing.
void LeanCompareOpText(int32_t op, FILE *file) {
  static const char *const kTexts[] = {"<=", ">=", "<", ">", "=", "≠"};
  if (op >= PROP_LE && op <= PROP_NEQ) LeanPut(file, kTexts[op]);
}

void LeanPrintStoreSizeof(const StoreCType *type, SymbolEnv *env, FILE *file) {
  // The entries follow the storage kinds from SCT_BOOL to SCT_LONGDOUBLE without a gap, since the
  // index is the distance from SCT_BOOL. A kind added between them needs its entry at the same
  // place.
  static const char *const kScalar[] = {
      "sizeof(BOOL)",    "sizeof(CHAR)",  "sizeof(UCHAR)",  "sizeof(SHORT)",     "sizeof(USHORT)",
      "sizeof(INT)",     "sizeof(UINT)",  "sizeof(INT64)",  "sizeof(UINT64)",    "sizeof(INT128)",
      "sizeof(UINT128)", "sizeof(FLOAT)", "sizeof(DOUBLE)", "sizeof(LONGDOUBLE)"};
  // A null type gets a number that matches no case and so ends as the pointer size at the bottom.
  int kind = type == nullptr ? -1 : static_cast<int>(type->kind);
  if (kind >= SCT_BOOL && kind <= SCT_LONGDOUBLE) {
    LeanPut(file, kScalar[kind - SCT_BOOL]);
    return;
  }
  if (kind == SCT_ENUM) {
    LeanPut(file, "sizeof(INT)");
    return;
  }
  if (kind == SCT_STRUCT || kind == SCT_UNION) {
    const char *word = kind == SCT_STRUCT ? "struct" : "union";
    const RecordInfo *record = kind == SCT_STRUCT ? EnvFindStructById(type->record.id, env)
                                                  : EnvFindUnionById(type->record.id, env);
    if (record == nullptr) {
      // A storage type known by name only keeps that name.
      if (type->record.name == nullptr) {
        FatalSymexecError("LeanPrintStoreSizeof: unknown %s %d", word, type->record.id);
      }
      LeanPrintf(file, "sizeof(%s \"%s\")", word, type->record.name);
      return;
    }
    char *name = RecordDisplayName(record, env);
    LeanPrintf(file, "sizeof(%s \"%s\")", word, name);
    std::free(name);
    return;
  }
  if (kind == SCT_ARRAY) {
    LeanPut(file, "(");
    LeanPrintStoreSizeof(type->array.element, env, file);
    // The length comes after the element size: four ints give "(sizeof(INT) * 4)".
    LeanPrintf(file, " * %d)", type->array.length);
    return;
  }
  LeanPut(file, "sizeof(PTR)");
}

// Writes a field path without the enclosing "&( )", which LeanPrintExprVal adds once around the
// whole. Nested fields recurse here directly, so the address sign does not repeat inside. Field b
// of field a of p, a pointer value to record S, becomes the path of a in parentheses followed by
// .ₛ "b". An unknown field id ends the run.
void LeanPrintFieldAddr(const ExprVal *expr, SymbolEnv *env, FILE *file,
                        const PrintNameContext *ctx) {
  const FieldInfo *field = EnvFindFieldById(expr->field_addr.field_id, env);
  if (field == nullptr) {
    FatalSymexecError("LeanPrintFieldAddr: unknown field %d", expr->field_addr.field_id);
  }
  const ExprVal *base = expr->field_addr.base;
  if (base != nullptr && base->tag == EXPR_VAL_FIELD_ADDR) {
    LeanPut(file, "(");
    LeanPrintFieldAddr(base, env, file, ctx);
    LeanPrintf(file, ") .ₛ \"%s\"", field->name);
    return;
  }
  // A base that is not an address variable is tagged with the record that owns the field, as in p
  // # "S". An address variable is written without the tag.
  if (Not_Addr_Var(base, env)) {
    LeanPut(file, "(");
    LeanPrintExprVal(base, env, file, ctx);
    char *record = RecordDisplayName(field->owner, env);
    LeanPrintf(file, " # \"%s\") ", record);
    std::free(record);
    LeanPrintf(file, " ->ₛ \"%s\"", field->name);
    return;
  }
  LeanPrintExprVal(base, env, file, ctx);
  LeanPrintf(file, " ->ₛ \"%s\"", field->name);
}

// Returns a new string that the caller frees; null counts as the empty text. Printable ASCII stays
// a quoted literal, and other text becomes a list of byte codes: the letter a followed by a
// newline gives 97, 10.
char *LeanStringLiteral(const char *text) {
  if (text == nullptr) text = "";
  bool plain = true;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    // A quote or backslash would end or alter the Lean literal, so either one switches the whole
    // text to byte codes.
    if (*p < 32 || *p > 126 || *p == '"' || *p == '\\') plain = false;
  }
  if (plain) return xformat("(Nimbra.SL.StringLib.CoqString.ofString \"%s\")", text);
  std::string out = "([";
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    // The opening "([" is two characters long, so a greater size means that an element already
    // stands there and a comma is due.
    if (out.size() > 2) out += ", ";
    out += std::to_string(static_cast<unsigned>(*p));
  }
  out += "] : Nimbra.SL.StringLib.CoqString)";
  return xstrdup(out.c_str());
}

// Writes one term recursively and puts parentheses around compound forms, so that a result can
// stand inside another term. A null term writes nothing.
void LeanPrintExprVal(const ExprVal *expr, SymbolEnv *env, FILE *file,
                      const PrintNameContext *ctx) {
  if (expr == nullptr) return;
  switch (static_cast<ExprValTag>(expr->tag)) {
    case EXPR_VAL_CONST:
      WriteConst(expr->const_value, file);
      return;
    case EXPR_VAL_FLOAT_CONST:
      // These printers write to the stream directly and cannot take null, so WithStream supplies
      // one in a dry run.
      WithStream(file, [&](FILE *out) { FloatValuePrintProver(&expr->float_value, out); });
      return;
    case EXPR_VAL_REAL_LIT:
      WithStream(file, [&](FILE *out) { RealLitPrint(expr->real, out); });
      return;
    case EXPR_VAL_SIZEOF:
      LeanPrintStoreSizeof(expr->size_type, env, file);
      return;
    case EXPR_VAL_FIELD_ADDR:
      LeanPut(file, "&(");
      LeanPrintFieldAddr(expr, env, file, ctx);
      LeanPut(file, ")");
      return;
    // The index is scaled by the element size: base p, index i and an int element give "(p + (i *
    // sizeof(INT)))".
    case EXPR_VAL_PTR_OFFSET:
      LeanPut(file, "(");
      LeanPrintExprVal(expr->ptr_offset.base, env, file, ctx);
      LeanPut(file, " + (");
      LeanPrintExprVal(expr->ptr_offset.index, env, file, ctx);
      LeanPut(file, " * ");
      LeanPrintStoreSizeof(expr->ptr_offset.element, env, file);
      LeanPut(file, "))");
      return;
    case EXPR_VAL_UNOP:
      switch (expr->unop.op) {
        case EXPR_UNOP_BNOT:
          LeanPut(file, "(Z.lnot ");
          LeanPrintExprVal(expr->unop.operand, env, file, ctx);
          LeanPut(file, ")");
          return;
        case EXPR_UNOP_NOT:
          LeanPut(file, "(ZNotBool ");
          LeanPrintExprVal(expr->unop.operand, env, file, ctx);
          LeanPut(file, ")");
          return;
        case EXPR_UNOP_NEG:
          // The operand is the magnitude, so the smallest 32-bit integer is the negation of
          // 2147483648 and gets its symbolic name. The 64-bit minimum below is written out as a
          // number.
          if (IsConst(expr->unop.operand, 2147483648ULL)) {
            LeanPut(file, "(INT_MIN)");
          } else if (IsConst(expr->unop.operand, 9223372036854775808ULL)) {
            LeanPut(file, "(-9223372036854775808)");
          } else {
            LeanPut(file, "(-");
            LeanPrintExprVal(expr->unop.operand, env, file, ctx);
            LeanPut(file, ")");
          }
          return;
      }
      FatalSymexecError("LeanPrintExprVal: unknown unary operator %d", expr->unop.op);
    case EXPR_VAL_BINOP:
      // Checked before any text is written, because LeanBinOpText is silent on an unknown operator
      // and the term would lose its operator unnoticed.
      if (expr->binop.op < EXPR_BINOP_ADD || expr->binop.op > EXPR_BINOP_SHR) {
        FatalSymexecError("LeanPrintExprVal: unknown binary operator %d", expr->binop.op);
      }
      LeanPut(file, "(");
      // Operators up to multiplication stand between their operands, as in "(a + b)". The rest are
      // functions placed in front, so a division gives "(Z.quot a b)".
      if (expr->binop.op <= EXPR_BINOP_MUL) {
        LeanPrintExprVal(expr->binop.left, env, file, ctx);
        LeanPut(file, " ");
        LeanBinOpText(expr->binop.op, file);
        LeanPut(file, " ");
      } else {
        LeanBinOpText(expr->binop.op, file);
        LeanPut(file, " ");
        LeanPrintExprVal(expr->binop.left, env, file, ctx);
        LeanPut(file, " ");
      }
      LeanPrintExprVal(expr->binop.right, env, file, ctx);
      LeanPut(file, ")");
      return;
    case EXPR_VAL_APP:
      WriteApp(expr, env, file, ctx);
      return;
    case EXPR_VAL_INDEX:
      WriteIndex(expr, env, file, ctx);
      return;
    case EXPR_VAL_TIME_COST:
      LeanPut(file, "time_cost");
      return;
    case EXPR_VAL_STRING_LIT: {
      char *text = LeanStringLiteral(expr->string_text);
      LeanPut(file, text);
      std::free(text);
      return;
    }
  }
  // Tags beyond the string literal have no Lean text.
}

// Writes the function part of an application or predicate. It first settles the text of a renamed
// symbol, then handles the program monad, then decides whether type arguments must be given
// explicitly. The caller writes the value arguments after it.
void LeanPrintAppHead(LogicVarRef ref, const PolyTypeList *type_args, SymbolEnv *env, FILE *file,
                      const PrintNameContext *ctx) {
  LogicVar *var = nullptr;
  // A bound reference has no symbol to look up, so var stays null and the tests below skip
  // renaming and explicit types.
  if (ref.kind == LOGIC_REF_FREE) {
    var = EnvFindLogicVarById(static_cast<int32_t>(LogicVarRefId(&ref)), env);
  }
  bool extern_or_proj =
      var != nullptr && (var->category == LOGIC_EXTERN || var->category == LOGIC_PROJ);
  // Step 1: the chosen text of a renamed Extern symbol or projection.
  LeanRenaming renaming{nullptr, 0, 0};
  char *text = nullptr;
  bool paren = false;
  if (extern_or_proj) {
    LeanRenamingOf(&renaming, var->name, env);
    // Text given for Lean is taken literally, while a Coq text is translated to its Lean function
    // name first.
    if (renaming.is_lean) {
      text = xstrdup(renaming.text);
    } else if (renaming.text != nullptr) {
      text = LeanFunctionName(renaming.text);
      renaming.translated = 1;
    }
    // Text that is more than an identifier, such as a lambda, needs parentheses to act as the head
    // of an application.
    if (text != nullptr && !IsQualifiedIdent(text)) paren = true;
  }
  int32_t type_count = PolyTypeListLength(type_args);
  // The program monad's bind and return, when not renamed.
  if (text == nullptr && var != nullptr) {
    // With a program type P and type arguments A and B, bind becomes "(@MonadLib.bind (P A) _ B)".
    // The underscore leaves the monad instance to Lean, and the first type argument moves inside
    // the program type.
    if (atype *program = ProgramMonadAtype(var, type_count, env)) {
      LeanPrintf(file, "(@MonadLib.%s (", std::strcmp(var->name, "bind") == 0 ? "bind" : "ret");
      LeanPrintVari(program->id, env, ctx->map, file);
      LeanPut(file, " ");
      LeanPrintPolyType(type_args->head->type, env, ctx->map, file);
      LeanPut(file, ") _");
      for (const PolyTypeListNode *n = type_args->head->next; n != nullptr; n = n->next) {
        LeanPut(file, " ");
        LeanPrintPolyType(n->type, env, ctx->map, file);
      }
      LeanPut(file, ")");
      return;
    }
  }
  // Explicit type arguments only where Lean needs them.
  bool explicit_args = false;
  if (ref.kind == LOGIC_REF_FREE && type_count > 0 && extern_or_proj) {
    LogicVarCoreType(var);  // freezes a pending type into the signature
    if (var->signature != nullptr && ClosedBinderListSize(&var->signature->params) > 0) {
      const char *check = renaming.text != nullptr ? renaming.text : LeanSpecialName(var->name);
      explicit_args = true;
      // These relations take a class instance right after the type. With @ that instance would
      // have to be written too, and the next argument would land in its place, so their types are
      // left to inference.
      for (const char *order : {"LE.le", "GE.ge", "LT.lt", "GT.gt"}) {
        if (check != nullptr && std::strcmp(check, order) == 0) explicit_args = false;
      }
    }
  }
  // Writes the head without type arguments: parenthesised text, literal Lean text, a quoted
  // translated name, or the ordinary variable reference when there is no renaming.
  auto head_only = [&]() {
    if (paren) {
      LeanPrintf(file, "(%s)", text);
    } else if (text != nullptr && renaming.is_lean) {
      LeanPut(file, text);
    } else if (text != nullptr) {
      char *ident = QualifiedIdentOfText(text);
      LeanWriteQuotedName(ident != nullptr ? ident : text, file);
      std::free(ident);
    } else {
      LeanPrintVarRef(ref, env, file, ctx);
    }
  };
  if (!explicit_args) {
    head_only();
    std::free(text);
    return;
  }
  // If the text reduces to a plain identifier, @ can stand before it and the types follow as
  // explicit arguments.
  char *ident = QualifiedIdentOfText(text);
  if (ident != nullptr) {
    char *name = renaming.is_lean ? xstrdup(ident) : LeanFunctionName(ident);
    // Translation may turn the identifier into a compound expression. That takes parentheses in
    // place of @, and the types are then passed as ordinary arguments.
    if (IsQualifiedIdent(name)) {
      LeanPut(file, "(@");
      if (renaming.is_lean) {
        LeanPut(file, name);
      } else {
        LeanWriteQuotedName(name, file);
      }
    } else {
      LeanPrintf(file, "((%s)", name);
    }
    std::free(name);
    std::free(ident);
  } else {
    // Without an identifier, parenthesised text goes without @, and an unrenamed symbol gets it in
    // front of its reference.
    LeanPut(file, paren ? "(" : "(@");
    head_only();
  }
  LeanPut(file, " ");
  LeanPrintPolyTypeArgs(type_args, env, ctx->map, file);
  LeanPut(file, ")");
  std::free(text);
}

// Writes a proposition recursively, using the term printer for its operands. Binary, pointer,
// comparison and predicate forms carry their own parentheses. A null proposition writes nothing.
void LeanPrintProp(const Prop *prop, SymbolEnv *env, FILE *file, const PrintNameContext *ctx) {
  if (prop == nullptr) return;
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
      LeanPut(file, "True");
      return;
    case PROP_KIND_FALSE:
      LeanPut(file, "False");
      return;
    case PROP_KIND_UNARY:
      LeanPut(file, "¬(");
      LeanPrintProp(prop->unary.operand, env, file, ctx);
      LeanPut(file, ")");
      return;
    case PROP_KIND_BINARY: {
      static const char *const kConnectives[] = {" ∧ ", " ∨ ", " -> ", " ↔ "};
      // The operator indexes the table above, whose order must match PROP_AND to PROP_IFF, so the
      // range is checked first.
      if (prop->binary.op < PROP_AND || prop->binary.op > PROP_IFF) {
        FatalSymexecError("LeanPrintProp: unknown connective %d", prop->binary.op);
      }
      LeanPut(file, "(");
      LeanPrintProp(prop->binary.left, env, file, ctx);
      LeanPut(file, kConnectives[prop->binary.op]);
      LeanPrintProp(prop->binary.right, env, file, ctx);
      LeanPut(file, ")");
      return;
    }
    case PROP_KIND_PTR:
      LeanPut(file, "(");
      LeanPrintExprVal(prop->ptr.term, env, file, ctx);
      switch (prop->ptr.op) {
        case PROP_NOT_NULL:
          LeanPut(file, " ≠ 0");
          break;
        case PROP_IS_NULL:
          LeanPut(file, " = 0");
          break;
        // The term is written twice, once for each side, so p gives "(p = 0 ∨ p ≠ 0)".
        case PROP_MAYBE_NULL:
          LeanPut(file, " = 0 ∨ ");
          LeanPrintExprVal(prop->ptr.term, env, file, ctx);
          LeanPut(file, " ≠ 0");
          break;
        default:
          FatalSymexecError("LeanPrintProp: unknown pointer test %d", prop->ptr.op);
      }
      LeanPut(file, ")");
      return;
    case PROP_KIND_COMPARE:
      LeanPut(file, "(");
      LeanPrintExprVal(prop->compare.left, env, file, ctx);
      LeanPut(file, " ");
      LeanCompareOpText(prop->compare.op, file);
      LeanPut(file, " ");
      LeanPrintExprVal(prop->compare.right, env, file, ctx);
      LeanPut(file, ")");
      return;
    case PROP_KIND_QUANT: {
      PrintNameContext inner;
      // Binding picks the fresh name and makes an inner context on top of the current one. The
      // body must be printed with that inner context, or its references would miss the new name.
      PrintNameContextBind(&inner, ctx, &prop->quant.binder);
      LeanPrintf(file, "%s (", prop->quant.op == PROP_FORALL ? "forall" : "exists");
      // Quoted as the references to it are, so a Lean keyword stays usable.
      LeanWriteQuotedName(inner.fresh_name, file);
      LeanPut(file, " : ");
      PolyType *type = PolyTypeFromCoreType(prop->quant.binder.type);
      LeanPrintPolyType(type, env, ctx->map, file);
      PolyTypeFree(type);
      LeanPut(file, "), ");
      LeanPrintProp(prop->quant.body, env, file, &inner);
      // The unbinding waits until the body is written, because the body's references use the fresh
      // name.
      PrintNameContextUnbind(&inner);
      return;
    }
    case PROP_KIND_PRED:
      LeanPut(file, "(");
      LeanPrintAppHead(prop->pred.ref, prop->pred.type_args, env, file, ctx);
      for (const ExprValListNode *n = prop->pred.args == nullptr ? nullptr : prop->pred.args->head;
           n != nullptr; n = n->next) {
        // Arguments are separated by spaces without added parentheses, so this relies on each term
        // being readable as a single Lean argument.
        LeanPut(file, " ");
        LeanPrintExprVal(n->value, env, file, ctx);
      }
      LeanPut(file, ")");
      return;
  }
  // Other tags have no Lean text.
}
