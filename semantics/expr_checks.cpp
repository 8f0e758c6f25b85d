// The expression pass driver, the statement-level expression checks and the
// translation of checked expressions into InternalExpr.
#include "semantics/expr_checks.h"

#include <cstdlib>
#include <string>

#include "assertions/lower_spec.h"
#include "common/diag.h"
#include "common/memory.h"
#include "common/settings.h"
#include "compiler/cpatype.h"
#include "frontend/expr_side_effects.h"
#include "frontend/parse_render.h"
#include "frontend/parse_tree_alloc.h"
#include "semantics/check_support.h"
#include "semantics/const_eval.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/initializer.h"
#include "semantics/internal_expr.h"
#include "semantics/resolve.h"
#include "semantics/typecheck.h"

using check_support::DropType;
using check_support::TypeText;

namespace {

// The two hints of a statement check: the expression and its type.
void ExpressionHints(const char *what, const ParsedExpr *e) {
  // The rendered text belongs to this function and is freed once the hint has been added.
  char *text = ParsedExprToString(e);
  AddErrorHint("%s expression: %s\n", what, text);
  free(text);
  AddErrorHint("%s expression type: %s\n", what, TypeText(e->type).c_str());
}

const char *OrAnonymous(const char *name) { return name != nullptr ? name : "<anonymous>"; }

// Whether a folded case label is negative in its own type.
bool NegativeInKind(uint64_t value, int32_t kind) {
  // The folded value is held in 64 unsigned bits, so the sign is read at the width of the kind:
  // 0xFF is negative as a char, and 0xFFFFFFFF is negative as an int but not as a long long. Kinds
  // without a case here count as non-negative.
  switch (ArchResolveLongKind(kind)) {
    case CTYPE_CHAR:
      return (value & 0x80u) != 0;
    case CTYPE_SHORT:
      return (value & 0x8000u) != 0;
    case CTYPE_INT:
      return static_cast<int32_t>(static_cast<uint32_t>(value)) < 0;
    case CTYPE_LONGLONG:
      return static_cast<int64_t>(value) < 0;
    default:
      return false;
  }
}

// The location the new literal came with is replaced by a copy, so the node owns its own and
// outlives the expression it was taken from.
ParsedExpr *LiteralAt(uint64_t value, int32_t long_count, const SourceLocation *loc) {
  ParsedExpr *e = ParsedExprIntLiteral(value, 0, long_count, 0);
  SourceLocationFree(e->loc);
  e->loc = SourceLocationCopy(loc);
  return e;
}

// Returns the same node, which lets calls be nested while building a tree.
ParsedExpr *NodeAt(ParsedExpr *e, const SourceLocation *loc) {
  SourceLocationFree(e->loc);
  e->loc = SourceLocationCopy(loc);
  return e;
}

// A negative label value is stored as the negation of its magnitude; the
// most negative 64-bit value as -9223372036854775807ll - 1.
void StoreNegativeLabel(ParsedExpr **slot, int32_t kind) {
  ParsedExpr *old = *slot;
  bool wide = ArchResolveLongKind(kind) == CTYPE_LONGLONG;
  int32_t suffix = wide ? 2 : 0;
  // An int label stored as 0xFFFFFFFB becomes -5 here, its magnitude is 5, and the replacement
  // tree is the negation of the literal 5.
  int64_t value = wide ? static_cast<int64_t>(old->int_lit.value)
                       : static_cast<int64_t>(static_cast<int32_t>(old->int_lit.value));
  // Char and short are read again at their own width: 0x80 is 128 when taken as an int, but -128
  // as a char.
  if (kind == CTYPE_CHAR) value = static_cast<int8_t>(old->int_lit.value);
  if (kind == CTYPE_SHORT) value = static_cast<int16_t>(old->int_lit.value);
  const SourceLocation *loc = old->loc;
  ParsedExpr *replacement = nullptr;
  // Negating this value would overflow a signed 64-bit integer, and its magnitude does not fit a
  // signed literal, hence the subtraction. Only the wide case can reach it.
  if (value == INT64_MIN) {
    ParsedExpr *negated =
        NodeAt(ParsedExprUnary(PUO_NEG, LiteralAt(9223372036854775807ull, 2, loc)), loc);
    replacement = NodeAt(ParsedExprBinary(PBO_SUB, negated, LiteralAt(1, 2, loc)), loc);
  } else {
    uint64_t magnitude = static_cast<uint64_t>(-value);
    replacement = NodeAt(ParsedExprUnary(PUO_NEG, LiteralAt(magnitude, suffix, loc)), loc);
  }
  // The nodes just built have no types yet, and ParsedExprToInternalExpr refuses an untyped
  // expression.
  TypeCheckExpr(replacement);
  *slot = replacement;
  // The old label is freed last because loc still points into it while the replacement is built.
  ParsedExprFree(old);
}

InternalExpr *Translated(InternalExpr *ie, const ParsedExpr *e) {
  InternalExprSetType(ie, e->type);
  return ie;
}

}  // namespace

// ---- Drivers ------------------------------------------------------------------------

void CheckExprPasses(ParsedExpr **slot, SymbolEnv *env) {
  ParsedExpr *e = *slot;
  // Up to ExprDecay the passes work on the tree below e in place. Later passes depend on earlier
  // ones: typing needs resolved names, and the pointer-arithmetic check reads the types that
  // typing stored.
  ExprConvertTypeNames(e);
  ResolveExprNames(e, env);
  TypeCheckCmdAnnotations(e, env);
  ExprAdjustTypeNames(e);
  ExprCheckCompleteness(e);
  ExprCheckTypeCategories(e);
  ArrayBoundsEvalInExpr(e);
  CheckAddressOperands(e);
  TypeCheckExpr(e);
  // Decay takes the slot because it may put a new node on top of the expression. From here on
  // *slot has to be read again instead of using e.
  ExprDecay(slot);
  PrepareCallAnnotations(*slot);
  CheckPointerArithCompleteness(*slot);
}

// The access check needs resolved and typed nodes, so it comes last. Callers should read the
// expression through the slot afterwards, since the root may have changed.
void CheckFullExpr(ParsedExpr **slot, SymbolEnv *env) {
  CheckExprPasses(slot, env);
  CheckUnsequencedAccesses(*slot);
}

void CheckConstExprIfUpdates(ParsedExpr **slot, SymbolEnv *env) {
  // Without an update the expression is left exactly as it was, so a caller cannot count on names
  // being resolved or types being set after this call.
  if (!ExprHasSideEffects(*slot)) return;
  CheckExprPasses(slot, env);
  CheckUnsequencedAccesses(*slot);
  CheckConstantUpdates(*slot);
}

const char *CheckDeclaratorType(ParsedTypeName *type_name, SymbolEnv *env) {
  const char *name = ParsedTypeNameConvert(type_name);
  // The type is fetched only after the conversion has worked on type_name. The steps below keep
  // the order used for expressions: resolve, adjust, check, then evaluate array bounds.
  ParsedType *type = type_name->type;
  ResolveTypeNames(type, env);
  AdjustArrayParams(type);
  CheckObjectType(type);
  ArrayBoundsEvalInType(type);
  return name;
}

// ---- Statement checks ---------------------------------------------------------------

InternalExpr *CheckControllingExpr(ParsedExpr **slot, SymbolEnv *env) {
  CheckFullExpr(slot, env);
  // Tested before promotion, so the hints show the type as it was written.
  if (!CTypeIsScalar((*slot)->type)) {
    SetCurrentLocationFrom((*slot)->loc);
    ExpressionHints("Controlling", *slot);
    FatalSyntaxError("Statement requires controlling expression of scalar type");
  }
  ExprPromote(slot);
  return ParsedExprToInternalExpr(*slot);
}

InternalExpr *CheckSwitchExpr(ParsedExpr **slot, SymbolEnv *env) {
  CheckFullExpr(slot, env);
  // Unlike the controlling check above, promotion comes before the type test, so both the test and
  // the hints see the promoted type.
  ExprPromote(slot);
  if (!CTypeIsInteger((*slot)->type)) {
    SetCurrentLocationFrom((*slot)->loc);
    ExpressionHints("Switch controlling", *slot);
    FatalSyntaxError(
        "Switch statement requires controlling expression of integer type or enumeration type");
  }
  return ParsedExprToInternalExpr(*slot);
}

// Basic-typed labels are folded to a literal, with negative ones rewritten as a negation;
// enumerators pass through unchanged; other labels end in a fatal error.
InternalExpr *CheckCaseLabel(ParsedExpr **slot, SymbolEnv *env) {
  CheckFullExpr(slot, env);
  ParsedExpr *e = *slot;
  // An enumerator label stays itself: its value is known and it prints by name.
  if (e->kind == PE_ENUMERATOR) return ParsedExprToInternalExpr(e);
  // Aliases are looked through, so a label whose type is a typedef of a basic type is folded as
  // well.
  CType *t = CTypeResolveAlias(e->type);
  if (t != nullptr && t->tag == CTYPE_BASIC) {
    FoldIntegerConstantExpr(e);
    // The type is read again because folding rewrites the expression in place and may change it.
    CType *folded = CTypeResolveAlias(e->type);
    int32_t kind = folded != nullptr && folded->tag == CTYPE_BASIC ? folded->basic.kind : -1;
    // A kind of -1 means the folded type is not basic, and the sign step is skipped.
    if (kind >= 0 && NegativeInKind(e->int_lit.value, kind)) StoreNegativeLabel(slot, kind);
    // StoreNegativeLabel may have freed e, so only the slot is valid here.
    return ParsedExprToInternalExpr(*slot);
  }
  SetCurrentLocationFrom(e->loc);
  // An expression of enumeration type other than a plain enumerator gets its own message.
  if (t != nullptr && t->tag == CTYPE_ENUM) {
    if (e->kind != PE_ENUMERATOR) {
      ExpressionHints("Case label", e);
      FatalSyntaxError("Case label expression is not an enumerator constant");
    }
    return ParsedExprToInternalExpr(e);
  }
  // Reached by labels whose type is neither basic nor an enumeration, for example pointers, and by
  // labels without a type.
  ExpressionHints("Case label", e);
  FatalSyntaxError("Case label expression is not an integer constant expression");
}

InternalExpr *CheckReturnExpr(ParsedExpr **slot, SymbolEnv *env) {
  CheckFullExpr(slot, env);
  // The function is taken from the current level only; its enclosing levels are not consulted.
  func_info *func = env->ephemeral != nullptr ? env->ephemeral->current_function : nullptr;
  if (func == nullptr || func->result == nullptr) {
    FatalSyntaxError("Current function has no return type");
  }
  // The conversion may put a cast into the slot, so the translation below reads the slot again.
  if (!ConvertForAssignment(func->result, slot)) {
    SetCurrentLocationFrom((*slot)->loc);
    AddErrorHint("Function return type: %s\n", TypeText(func->result).c_str());
    AddErrorHint("Returned expression type: %s\n", TypeText((*slot)->type).c_str());
    FatalSyntaxError("Returning from a function with incompatible result type");
  }
  return ParsedExprToInternalExpr(*slot);
}

// ---- Translation --------------------------------------------------------------------

InternalExpr *ParsedExprToInternalExpr(ParsedExpr *e) {
  // Builds a separate tree bottom-up: operands are translated first, then the node is made and
  // given the parsed expression's type. Bindings must already be resolved and types set, so the
  // expression has to go through CheckExprPasses before.
  if (e == nullptr) FatalSyntaxError("Missing parsed expression while translating to internal expr");
  if (e->type == nullptr) FatalSyntaxError("Parsed expression has no type during internal translation");
  switch (static_cast<ParsedExprKind>(e->kind)) {
    case PE_INT_LIT:
      return Translated(InternalExprInt(e->int_lit.value), e);
    case PE_FLOAT_LIT:
      // The literal's spelling is carried over, so no rounding takes place here. The copy keeps
      // the new tree independent of the parsed text.
      return Translated(InternalExprFloat(xstrdup(e->text.text)), e);
    case PE_STRING_LIT:
      if (e->text.text == nullptr) {
        FatalSyntaxError("Missing string literal while translating expression");
      }
      return Translated(InternalExprString(xstrdup(e->text.text)), e);
    case PE_VAR:
      if (e->var.prog_var == nullptr) {
        FatalSyntaxError("Unbound variable `%s' while translating expression",
                         OrAnonymous(e->var.name));
      }
      return Translated(InternalExprVar(e->var.prog_var), e);
    case PE_BINOP: {
      // Translated in its own statement so that the left side comes first. As two arguments of one
      // call, C++ would leave the order open, and with it which operand's error is reported.
      // Index, call and conditional do the same.
      InternalExpr *left = ParsedExprToInternalExpr(e->binop.left);
      return Translated(
          InternalExprBinop(e->binop.op, left, ParsedExprToInternalExpr(e->binop.right)), e);
    }
    case PE_UNOP:
      return Translated(InternalExprUnop(e->unop.op, ParsedExprToInternalExpr(e->unop.operand)),
                        e);
    case PE_CAST: {
      ParsedTypeName *type_name = e->cast.type_name;
      if (type_name == nullptr || type_name->type == nullptr) {
        FatalSyntaxError("Missing cast type while translating expression");
      }
      InternalExpr *operand = ParsedExprToInternalExpr(e->cast.operand);
      return Translated(InternalExprCast(ParsedTypeToCType(type_name->type), operand), e);
    }
    case PE_CALL: {
      if (e->call.callee == nullptr) {
        FatalSyntaxError("Missing callee while translating call expression");
      }
      InternalExpr *callee = ParsedExprToInternalExpr(e->call.callee);
      InternalExprList *args = TranslateCallArgs(e->call.args);
      // The annotation is optional: a call without one passes null, otherwise the checked form is
      // handed on.
      void *annot = e->call.annot != nullptr ? e->call.annot->checked : nullptr;
      return Translated(InternalExprCall(callee, args, annot), e);
    }
    case PE_DEREF:
      return Translated(InternalExprDeref(ParsedExprToInternalExpr(e->operand.operand)), e);
    case PE_ADDRESS_OF:
      return Translated(InternalExprAddress(ParsedExprToInternalExpr(e->operand.operand)), e);
    case PE_SIZEOF_TYPE: {
      ParsedTypeName *type_name = e->sizeof_type.type_name;
      if (type_name == nullptr || type_name->type == nullptr) {
        FatalSyntaxError("Missing sizeof type while translating expression");
      }
      return Translated(InternalExprSizeof(ParsedTypeToCType(type_name->type)), e);
    }
    case PE_SIZEOF_EXPR: {
      // Only the operand's type matters, since sizeof does not evaluate it; the operand itself is
      // not translated.
      ParsedExpr *operand = e->operand.operand;
      if (operand == nullptr || operand->type == nullptr) {
        FatalSyntaxError("Unresolved sizeof expression operand type");
      }
      return Translated(InternalExprSizeof(operand->type), e);
    }
    case PE_INDEX: {
      InternalExpr *base = ParsedExprToInternalExpr(e->index.array);
      return Translated(InternalExprIndex(base, ParsedExprToInternalExpr(e->index.index)), e);
    }
    case PE_DOT:
      // The node refers to the resolved field, not its name, so an unresolved member cannot be
      // translated.
      if (e->member.field == nullptr) {
        FatalSyntaxError("Unresolved field `%s' while translating expression",
                         OrAnonymous(e->member.member));
      }
      return Translated(
          InternalExprMember(ParsedExprToInternalExpr(e->member.operand), e->member.field), e);
    case PE_ARROW:
      if (e->member.field == nullptr) {
        FatalSyntaxError("Unresolved field `%s' while translating pointer member expression",
                         OrAnonymous(e->member.member));
      }
      return Translated(
          InternalExprPtrMember(ParsedExprToInternalExpr(e->member.operand), e->member.field), e);
    case PE_ENUMERATOR:
      if (e->enumerator.info == nullptr) {
        FatalSyntaxError("Unbound enumerator `%s' while translating expression",
                         OrAnonymous(e->enumerator.name));
      }
      return Translated(InternalExprEnumerator(e->enumerator.info), e);
    case PE_CONDITIONAL: {
      InternalExpr *cond = ParsedExprToInternalExpr(e->conditional.cond);
      InternalExpr *then_expr = ParsedExprToInternalExpr(e->conditional.then_expr);
      return Translated(
          InternalExprConditional(cond, then_expr,
                                  ParsedExprToInternalExpr(e->conditional.else_expr)),
          e);
    }
    case PE_COMPOUND_LIT:
      // The initializer is handed over as it stands; its elements are not translated here.
      return Translated(InternalExprCompoundLiteral(e->compound.init), e);
  }
  // The switch has no default, so a kind outside the enumeration ends up here.
  FatalInternalError("ParsedExprToInternalExpr: unknown expression kind %d", e->kind);
}
