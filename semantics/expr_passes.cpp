// The expression passes around typing: adjustment, completeness and type
// categories of the type names inside an expression, address operands, the
// pointer-arithmetic completeness check, and the command checks.
#include <cstdlib>
#include <string>

#include "common/diag.h"
#include "frontend/parse_render.h"
#include "semantics/check_support.h"
#include "semantics/checks_internal.h"
#include "semantics/declarations.h"
#include "semantics/resolve.h"
#include "semantics/typecheck.h"

using check_support::DropType;
using check_support::TypeText;

namespace {

// Folds a missing type name and a type name without a type into one null, so callers need a single
// test.
ParsedType *TypeNameType(ParsedTypeName *type_name) {
  return type_name != nullptr ? type_name->type : nullptr;
}

// Decides by the outermost node alone, without types, so it can run before typing. Casts, calls
// and literals are not places; a compound literal is, as in C.
bool IsPlaceKind(const ParsedExpr *e) {
  switch (e->kind) {
    case PE_VAR:
    case PE_DEREF:
    case PE_INDEX:
    case PE_DOT:
    case PE_ARROW:
    case PE_COMPOUND_LIT:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void NotAssignable(const ParsedExpr *e) {
  char *text = ParsedExprToString(e);
  AddErrorHint("Expression: %s\n", text);
  free(text);
  FatalSyntaxError("Expression is not assignable");
}

// The check_deref flag is false only for a dereference directly under an address-of; deeper
// operands are checked in full again. Types must already be set.
void CheckPointerArith(ParsedExpr *e, bool check_deref) {
  if (e == nullptr) return;
  SetCurrentLocationFrom(e->loc);
  if (e->kind == PE_BINOP && (e->binop.op == PBO_ADD || e->binop.op == PBO_SUB)) {
    // Both sides are tested because the pointer may stand on either side of an addition.
    if (CTypePointsToIncomplete(e->binop.left->type) ||
        CTypePointsToIncomplete(e->binop.right->type)) {
      FatalSyntaxError("Arithmetic on a pointer to an incomplete type");
    }
  }
  if (e->kind == PE_DEREF && check_deref) {
    CType *own = CTypeResolveAlias(e->type);
    // Dereferencing a pointer to a function is allowed although a function is not a complete
    // object type.
    bool is_function = own != nullptr && own->tag == CTYPE_FUNCTION;
    if (!is_function && CTypePointsToIncomplete(e->operand.operand->type)) {
      FatalSyntaxError("Incomplete type where a complete type is required");
    }
  }
  if (e->kind == PE_ADDRESS_OF && e->operand.operand != nullptr &&
      e->operand.operand->kind == PE_DEREF) {
    // &*p names the pointer's target without accessing it.
    CheckPointerArith(e->operand.operand, false);
    // Returning here keeps the general walk below from visiting the same dereference with the
    // check switched on.
    return;
  }
  ForEachOperand(e, true, [](ParsedExpr *x) { CheckPointerArith(x, true); });
}

// The type a compound assignment computed in is taken off the target again
// so that it stays an lvalue; the two slots record it. Promotion and the
// usual conversions may have put two casts there (unsigned char to int to
// unsigned int): the outer one is the type of the operation.
void UnwrapTargetCast(ParsedCommand *c, ParsedExpr *before) {
  // For an unsigned char target combined with an unsigned int, left is a cast to unsigned int over
  // a cast to int over the target. The loop stops at the inner cast; op_type becomes unsigned int
  // and target_type unsigned char.
  ParsedExpr *left = c->assign.left;
  ParsedExpr *inner = left;
  while (inner != before && inner->kind == PE_CAST && inner->cast.operand != before) {
    inner = inner->cast.operand;
  }
  // With no cast added, or a chain that does not end at the original target, nothing is unwrapped
  // and neither slot is written.
  if (left == before || inner->kind != PE_CAST || inner->cast.operand != before) return;
  // op_type takes over the cast's hold on the type. Clearing left->type and the inner operand
  // keeps ParsedExprFree from releasing that type and the target along with the casts.
  c->assign.op_type = left->type;
  left->type = nullptr;
  inner->cast.operand = nullptr;
  ParsedExprFree(left);
  c->assign.left = before;
  c->assign.target_type = before->type;
  // target_type shares the type with the target expression, so it needs a reference of its own.
  before->type->references++;
}

[[noreturn]] void IncompatibleAssignment() { FatalSyntaxError("Assigning to incompatible type"); }

}  // namespace

// ---- Type names inside expressions --------------------------------------------------

void ExprAdjustTypeNames(ParsedExpr *e) {
  // The type name at a node is adjusted before its operands are visited. A cast or sizeof without
  // a type is fatal.
  if (e == nullptr) return;
  SetCurrentLocationFrom(e->loc);
  if (e->kind == PE_CAST) {
    ParsedType *type = TypeNameType(e->cast.type_name);
    if (type == nullptr) FatalSyntaxError("Cast is missing a target type");
    AdjustArrayParams(type);
  } else if (e->kind == PE_SIZEOF_TYPE) {
    ParsedType *type = TypeNameType(e->sizeof_type.type_name);
    if (type == nullptr) FatalSyntaxError("sizeof is missing an operand type");
    AdjustArrayParams(type);
  } else if (e->kind == PE_COMPOUND_LIT) {
    AdjustArrayParams(TypeNameType(e->compound.type_name));
  }
  ForEachOperand(e, true, ExprAdjustTypeNames);
}

void ExprCheckCompleteness(ParsedExpr *e) {
  if (e == nullptr) return;
  SetCurrentLocationFrom(e->loc);
  if (e->kind == PE_CAST) {
    ParsedType *type = TypeNameType(e->cast.type_name);
    if (type == nullptr) FatalSyntaxError("Cast is missing a target type");
    // Void is never complete, yet a cast to void is valid C, so it is let through explicitly.
    if (!ParsedTypeIsVoid(type) && ParsedTypeIsIncomplete(type)) {
      FatalSyntaxError("Cast target is an incomplete type");
    }
  } else if (e->kind == PE_SIZEOF_TYPE) {
    ParsedType *type = TypeNameType(e->sizeof_type.type_name);
    if (type == nullptr) FatalSyntaxError("sizeof is missing an operand type");
    // Void is handled before the general test so that it gets a message of its own.
    if (ParsedTypeIsVoid(type)) {
      SetCurrentLocationFrom(type->loc);
      AddErrorHint("Operand type: void\n");
      FatalSyntaxError("Invalid application of `sizeof' to void type");
    }
    if (ParsedTypeIsIncomplete(type)) {
      SetCurrentLocationFrom(type->loc);
      // This type is built only for the hint and dropped straight after its text has been taken.
      CType *ctype = ParsedTypeToCType(type);
      AddErrorHint("Operand type: %s\n", TypeText(ctype).c_str());
      DropType(ctype);
      AddErrorHint(
          "`sizeof` needs a complete object type; define the struct or union fields before "
          "applying `sizeof` to it.\n");
      FatalSyntaxError("Invalid application of `sizeof' to an incomplete type");
    }
  } else if (e->kind == PE_COMPOUND_LIT) {
    ParsedType *type = TypeNameType(e->compound.type_name);
    // A missing type and void are not reported by this pass.
    if (type != nullptr && !ParsedTypeIsVoid(type) && ParsedTypeIsIncomplete(type)) {
      FatalSyntaxError("Compound literal target is an incomplete type");
    }
  }
  ForEachOperand(e, false, ExprCheckCompleteness);
}

void ExprCheckTypeCategories(ParsedExpr *e) {
  if (e == nullptr) return;
  SetCurrentLocationFrom(e->loc);
  if (e->kind == PE_CAST) {
    ParsedType *type = TypeNameType(e->cast.type_name);
    if (type == nullptr) FatalSyntaxError("Missing C type in %s", "cast expression");
    CheckObjectType(type);
    // CheckObjectType can move the current location into the type, so it is set back to the
    // expression before a further error is reported. The other two branches do the same.
    SetCurrentLocationFrom(e->loc);
    if (ParsedTypeIsFunction(type)) {
      FatalSyntaxError("Invalid type where arithmetic or pointer type is required");
    }
  } else if (e->kind == PE_SIZEOF_TYPE) {
    ParsedType *type = TypeNameType(e->sizeof_type.type_name);
    if (type == nullptr) FatalSyntaxError("Missing C type in %s", "sizeof expression");
    CheckObjectType(type);
    SetCurrentLocationFrom(e->loc);
    if (ParsedTypeIsFunction(type)) FatalSyntaxError("`sizeof' cannot be used with function types");
  } else if (e->kind == PE_COMPOUND_LIT) {
    ParsedType *type = TypeNameType(e->compound.type_name);
    CheckObjectType(type);
    SetCurrentLocationFrom(e->loc);
    if (ParsedTypeIsFunction(type)) FatalSyntaxError("Compound literal cannot have function type");
  }
  ForEachOperand(e, true, ExprCheckTypeCategories);
}

// ---- Address operands and pointer arithmetic ------------------------------------------

void CheckAddressOperands(ParsedExpr *e) {
  if (e == nullptr) return;
  SetCurrentLocationFrom(e->loc);
  if (e->kind == PE_ADDRESS_OF) {
    ParsedExpr *operand = e->operand.operand;
    if (operand == nullptr || !IsPlaceKind(operand)) NotAssignable(operand);
  }
  ForEachOperand(e, false, CheckAddressOperands);
}

// A dereference at the top of the expression is checked as well.
void CheckPointerArithCompleteness(ParsedExpr *e) { CheckPointerArith(e, true); }

// ---- Commands -------------------------------------------------------------------------

void TypeCheckCommand(ParsedCommand *c) {
  // Simple assignment converts only the right side. Compound assignment converts both sides to
  // find the type of the operation, then restores the target and keeps that type in op_type. The
  // operands must already be typed.
  if (c == nullptr) return;
  switch (static_cast<ParsedCommandKind>(c->kind)) {
    case PC_EXPR:
      return;
    case PC_INCDEC:
      CheckIncDec(c->incdec.operand, &c->incdec.step_type, &c->incdec.one_type,
                  &c->incdec.operand_type);
      return;
    case PC_ASSIGN:
      break;
  }
  // A kind outside the enumeration matches no case above and would otherwise be treated as an
  // assignment.
  if (c->kind != PC_ASSIGN) FatalInternalError("TypeCheckCommand: unknown command kind %d", c->kind);
  ParsedExpr *target = c->assign.left;
  SetCurrentLocationFrom(target->loc);
  if (!CTypeIsAssignable(target->type)) FatalSyntaxError("Type is not assignable");
  CType *t = CTypeResolveAlias(target->type);
  if (c->assign.op == PAO_ASSIGN) {
    // The right side is passed by slot because a conversion may wrap it; on failure the hints show
    // both types.
    if (!ConvertForAssignment(target->type, &c->assign.right)) {
      AddErrorHint("%s type: %s\n", "Assignment target", TypeText(target->type).c_str());
      AddErrorHint("%s type: %s\n", "Assigned value", TypeText(c->assign.right->type).c_str());
      IncompatibleAssignment();
    }
    return;
  }
  if (CTypeIsRecord(t)) FatalSyntaxError("record compound assignment is not supported");
  CType *v = CTypeResolveAlias(c->assign.right->type);
  bool arithmetic = CTypeIsArithmetic(t) && CTypeIsArithmetic(v);
  bool integer = CTypeIsInteger(t) && CTypeIsInteger(v);
  switch (c->assign.op) {
    case PAO_ADD:
    case PAO_SUB:
      if (arithmetic) break;
      // A pointer may move by an integer if its pointee is complete, since the step is scaled by
      // the pointee's size. Both sides keep their types and no op_type is recorded. An integer
      // target with a pointer value falls through to the error.
      if (t != nullptr && t->tag == CTYPE_POINTER && CTypeIsCompleteObject(t->pointer.pointee) &&
          CTypeIsInteger(v)) {
        return;
      }
      // This call does not return, so control cannot run on into the multiplication case.
      IncompatibleAssignment();
    case PAO_MUL:
    case PAO_DIV:
      if (!arithmetic) IncompatibleAssignment();
      break;
    case PAO_MOD:
    case PAO_AND:
    case PAO_OR:
    case PAO_XOR:
      if (!integer) IncompatibleAssignment();
      break;
    case PAO_SHL:
    case PAO_SHR:
      if (!integer) IncompatibleAssignment();
      // C promotes shift operands separately, and the result has the promoted left type. An
      // unsigned char shifted by a long long is therefore computed in int, and the usual
      // conversions below must not be applied.
      ExprPromote(&c->assign.left);
      ExprPromote(&c->assign.right);
      UnwrapTargetCast(c, target);
      return;
    default:
      IncompatibleAssignment();
  }
  // For an int target and a double value the target is wrapped in a cast to double. Unwrapping
  // then records double as op_type and int as target_type. Two ints add no cast, so nothing is
  // recorded.
  ExprUsualArithConv(&c->assign.left, &c->assign.right);
  UnwrapTargetCast(c, target);
}

// An expression command has no target and passes. The test looks at the form of the target only;
// whether its type can be assigned is decided in TypeCheckCommand.
void CheckCommandAssignable(ParsedCommand *c) {
  if (c == nullptr || c->kind == PC_EXPR) return;
  ParsedExpr *target = c->kind == PC_ASSIGN ? c->assign.left : c->incdec.operand;
  if (target == nullptr) FatalSyntaxError("Expression is not assignable");
  SetCurrentLocationFrom(target->loc);
  if (!IsPlaceKind(target)) NotAssignable(target);
}

void CheckCommandPointerArith(ParsedCommand *c) {
  if (c == nullptr) return;
  ParsedExpr *target = nullptr;
  // Only +=, -=, ++ and -- can step a pointer, so other commands leave target null and pass.
  if (c->kind == PC_ASSIGN && (c->assign.op == PAO_ADD || c->assign.op == PAO_SUB)) {
    target = c->assign.left;
  } else if (c->kind == PC_INCDEC) {
    target = c->incdec.operand;
  }
  if (target == nullptr) return;
  SetCurrentLocationFrom(target->loc);
  // Reads the target's type, so this check belongs after typing.
  if (CTypePointsToIncomplete(target->type)) {
    FatalSyntaxError("Arithmetic on a pointer to an incomplete type");
  }
}
