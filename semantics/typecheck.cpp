// Type checking of resolved C expressions: typing by kind, the argument
// report, record members and compound-literal initializers.
#include "semantics/typecheck.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/diag.h"
#include "common/memory.h"
#include "common/settings.h"
#include "frontend/parse_render.h"
#include "semantics/annot_ctype.h"
#include "semantics/checks_internal.h"
#include "semantics/declarations.h"
#include "semantics/env.h"

namespace {

// Computes the C type of an expression tree from the leaves up and stores it in each node as a
// counted reference. TypeCheckExpr dispatches on the node kind; the Check helpers call it for
// their operands, then decay, promote or convert these through the address of the operand slot, so
// the tree may be rewritten on the way. Variables and enumerators must be bound beforehand. A
// mismatch first adds hints and then raises a fatal error, so code after a check can rely on it.
// Compound literals match their items to record fields and share RecordFindField with member
// access.
void SetType(ParsedExpr *e, CType *type) {
  // The new reference is taken before the old one is released, so setting the type the node
  // already has cannot drop its count to zero in between.
  if (type != nullptr) type->references++;
  CTypeRelease(e->type);
  e->type = type;
}

// Copies the text into a std::string and frees the original, so messages can use it without
// cleaning up. A type that has no text reads as <unknown>.
std::string TypeText(CType *type) {
  char *s = CTypeToString(type);
  std::string out = s != nullptr ? s : "<unknown>";
  free(s);
  return out;
}

void TypeHint(const char *what, CType *type) {
  AddErrorHint("%s type: %s\n", what, TypeText(type).c_str());
}

bool IsRecord(CType *t) { return t != nullptr && (t->tag == CTYPE_STRUCT || t->tag == CTYPE_UNION); }

// Takes no reference on the result; a caller that needs the type beyond the next release has to
// hold it, as CheckCast does.
CType *ResolvedTypeOfName(ParsedTypeName *type_name, const char *context) {
  if (type_name == nullptr || type_name->type == nullptr) {
    FatalSyntaxError("Missing C type in %s", context);
  }
  return ParsedTypeToCType(type_name->type);
}

void CheckUnary(ParsedExpr *e) {
  int32_t op = e->unop.op;
  if (op > PUO_POST_DEC || op < 0) return;
  // The address of the operand field is kept, not its value, because the conversions below may put
  // a different node there; reading through slot then sees the current operand.
  ParsedExpr **slot = &e->unop.operand;
  TypeCheckExpr(*slot);
  // Checking the operand moved the current location into it. Setting it back makes the errors
  // below point at this expression; the other checks do the same after their operands.
  SetCurrentLocationFrom(e->loc);
  // Increment and decrement are handled before any decay or promotion, because they act on the
  // operand as it stands. The result keeps the operand's type, so c++ on a char is a char, while
  // -c is an int.
  if (op == PUO_PRE_INC || op == PUO_POST_INC || op == PUO_PRE_DEC || op == PUO_POST_DEC) {
    CheckIncDec(*slot, &e->unop.step_type, &e->unop.one_type, &e->unop.operand_type);
    SetType(e, (*slot)->type);
    return;
  }
  ExprDecay(slot);
  // Logical not accepts any scalar, pointers included, and yields int whatever the operand was, so
  // no promotion is needed.
  if (op == PUO_NOT) {
    if (!CTypeIsScalar((*slot)->type)) {
      AddErrorHint("Argument type: %s\n", TypeText((*slot)->type).c_str());
      FatalSyntaxError("Invalid argument to unary expression `!'");
    }
    SetType(e, CTypeBasic(CTYPE_INT));
    return;
  }
  ExprPromote(slot);
  // Tested after promotion: ~ needs an integer, while the remaining operators also take floating
  // operands.
  bool ok = op == PUO_BNOT ? CTypeIsInteger((*slot)->type) : CTypeIsArithmetic((*slot)->type);
  if (!ok) {
    AddErrorHint("Argument type: %s\n", TypeText((*slot)->type).c_str());
    FatalSyntaxError(op == PUO_BNOT ? "Invalid argument to unary expression `~'"
                                    : "Invalid argument to unary arithmetic expression");
  }
  SetType(e, (*slot)->type);
}

void CheckBinary(ParsedExpr *e) {
  TypeCheckExpr(e->binop.left);
  TypeCheckExpr(e->binop.right);
  SetCurrentLocationFrom(e->loc);
  ExprDecay(&e->binop.left);
  ExprDecay(&e->binop.right);
  // Receives both slots by address, so it can convert the operands as well as compute the result
  // type. Null means the operator does not accept this pair of types.
  CType *result = BinOpResultType(e->binop.op, &e->binop.left, &e->binop.right);
  if (result == nullptr) {
    std::string l = TypeText(e->binop.left->type), r = TypeText(e->binop.right->type);
    AddErrorHint("left operand type: %s%sright operand type: %s%s", l.c_str(), "\n", r.c_str(),
                 "\n");
    // The rendering spelling of `%' is doubled for format strings.
    const char *spelling = e->binop.op == PBO_MOD ? "%" : BinOpSpelling(e->binop.op);
    FatalSyntaxError("Invalid operand type in binary operation `%s'", spelling);
  }
  SetType(e, result);
}

void CheckCast(ParsedExpr *e) {
  TypeCheckExpr(e->cast.operand);
  SetCurrentLocationFrom(e->loc);
  ExprDecay(&e->cast.operand);
  CType *target_type = ResolvedTypeOfName(e->cast.type_name, "cast expression");
  // Holds the type from the cast for the length of the checks. SetType takes its own reference on
  // the resolved type before the release at the end, so if both are the same object its count goes
  // from 1 to 2 and back to 1, and the node's type survives.
  target_type->references++;
  CType *target = CTypeResolveAlias(target_type);
  CType *source = CTypeResolveAlias(e->cast.operand->type);
  if (source == nullptr) FatalSyntaxError("Cannot decide the type of cast operand");
  // A void operand is accepted only when the target is void too. In every other case the source
  // must be scalar, so casting a struct is refused even to its own type.
  bool ok = CTypeIsVoid(source) && CTypeIsVoid(target);
  if (!ok) {
    if (!CTypeIsScalar(source)) {
      AddErrorHint("Source expression type: %s\n", TypeText(source).c_str());
      AddErrorHint("Target cast type: %s\n", TypeText(target).c_str());
      FatalSyntaxError(
          "Invalid operand in cast expression where arithmetic or pointer type is required");
    }
    // Void is allowed as a target for any scalar, which is the usual way to discard a value.
    bool target_ok = target != nullptr && (CTypeIsArithmetic(target) ||
                                           target->tag == CTYPE_POINTER || CTypeIsVoid(target));
    if (!target_ok) {
      AddErrorHint("Source expression type: %s\n", TypeText(source).c_str());
      AddErrorHint("Target cast type: %s\n", TypeText(target).c_str());
      FatalSyntaxError(
          "Invalid type in cast expression where arithmetic or pointer type is required");
    }
  }
  // The node gets the target with typedefs resolved, not the alias that was written.
  SetType(e, target);
  CTypeRelease(target_type);
}

// Explains why a call failed and does not return. CheckCall stops at the first failure without
// saying where, so this walks arguments and parameters again with AssignmentAccepts to find the
// position.
void ArgumentReport(ParsedExpr *call, CTypeList *params) {
  int32_t expected = 0, actual = 0;
  for (CTypeList *p = params; p != nullptr; p = p->next) expected++;
  for (ParsedArg *a = call->call.args; a != nullptr; a = a->next) actual++;
  int32_t position = 1;
  ParsedArg *arg = call->call.args;
  CTypeList *param = params;
  while (arg != nullptr && param != nullptr && AssignmentAccepts(param->type, arg->expr)) {
    arg = arg->next;
    param = param->next;
    position++;
  }
  // An argument left over is either incompatible or surplus; in the second case param is null and
  // no expected type is printed. For two parameters and three good arguments the loop stops at
  // position 3 and reports argument #3. With only one good argument the other branch reports
  // position #2.
  if (arg != nullptr) {
    if (arg->expr != nullptr) SetCurrentLocationFrom(arg->expr->loc);
    AddErrorHint("First incompatible argument: #%d\n", position);
    if (arg->expr != nullptr && arg->expr->type != nullptr) {
      AddErrorHint("Actual argument type: %s\n", TypeText(arg->expr->type).c_str());
    } else {
      AddErrorHint("Actual argument type: <unknown>\n");
    }
    if (param != nullptr) AddErrorHint("Expected parameter type: %s\n", TypeText(param->type).c_str());
  } else {
    AddErrorHint("Argument count mismatch starts at position #%d\n", position);
  }
  AddErrorHint("Expected parameter count: %d\n", expected);
  AddErrorHint("Actual argument count: %d\n", actual);
  char *param_text = params != nullptr ? CTypeListToString(params) : xstrdup("<none>");
  AddErrorHint("Expected parameter types: %s\n", param_text);
  free(param_text);
  std::string args;
  for (ParsedArg *a = call->call.args; a != nullptr; a = a->next) {
    if (!args.empty()) args += ", ";
    args += a->expr != nullptr && a->expr->type != nullptr ? TypeText(a->expr->type) : "<unknown>";
  }
  AddErrorHint("Actual argument types: %s\n", args.empty() ? "<none>" : args.c_str());
  FatalSyntaxError("Incompatible argument passing in function call");
}

void CheckCall(ParsedExpr *e) {
  if (e->call.callee == nullptr) FatalSyntaxError("Missing callee expression");
  TypeCheckExpr(e->call.callee);
  for (ParsedArg *a = e->call.args; a != nullptr; a = a->next) TypeCheckExpr(a->expr);
  SetCurrentLocationFrom(e->loc);
  // Only arrays decay here: a function used as callee keeps its function type, and the code below
  // accepts both a function and a pointer to one.
  ExprDecayArray(&e->call.callee);
  // Arguments decay before they are matched, so an array argument is compared with its parameter
  // as a pointer.
  for (ParsedArg *a = e->call.args; a != nullptr; a = a->next) ExprDecay(&a->expr);
  CType *t = CTypeResolveAlias(e->call.callee->type);
  if (t == nullptr) FatalSyntaxError("Cannot decide the type of called expression");
  // One level is removed, so a pointer to a function can be called directly, but a pointer to such
  // a pointer still fails the test below.
  if (t->tag == CTYPE_POINTER) {
    t = CTypeResolveAlias(t->pointer.pointee);
  } else if (t->tag == CTYPE_ARRAY) {
    t = CTypeResolveAlias(t->array.element);
  }
  if (t == nullptr || t->tag != CTYPE_FUNCTION) {
    AddErrorHint("Called expression type: %s\n", TypeText(e->call.callee->type).c_str());
    FatalSyntaxError("Called object type is not a function or function pointer");
  }
  CTypeList *param = t->function.params;
  ParsedArg *arg = e->call.args;
  for (; arg != nullptr && param != nullptr; arg = arg->next, param = param->next) {
    // Converts the argument in place to the parameter's type, so after a successful check the
    // argument nodes carry any conversion the call needs.
    if (!ConvertForAssignment(param->type, &arg->expr)) ArgumentReport(e, t->function.params);
  }
  // The loop ends when either list runs out; anything left in the other one is a count mismatch.
  if (arg != nullptr || param != nullptr) ArgumentReport(e, t->function.params);
  SetType(e, t->function.result);
  // The terms bound in the call's annotations get their C types only now, after the call itself
  // has been accepted.
  for (ParsedCallAnnotation *a = e->call.annot; a != nullptr; a = a->next) {
    for (ParsedTermBinding *b = a->bindings; b != nullptr; b = b->next) AsrtComputeCTypes(b->value);
  }
}

// Turns sizeof applied to an expression into sizeof applied to a type, so the operand is gone once
// this returns. The operand is deliberately not decayed: for char a[10] the recorded type is the
// array of 10 char, not a pointer.
void CheckSizeofExpr(ParsedExpr *e) {
  ParsedExpr *operand = e->operand.operand;
  if (operand == nullptr) FatalSyntaxError("Missing sizeof expression operand");
  TypeCheckExpr(operand);
  SetCurrentLocationFrom(e->loc);
  CType *t = CTypeResolveAlias(operand->type);
  if (t == nullptr) FatalSyntaxError("Cannot decide the type of sizeof expression operand");
  if (t->tag == CTYPE_FUNCTION) FatalSyntaxError("`sizeof' cannot be used with function types");
  if (CTypeIsVoid(t)) {
    AddErrorHint("Operand type: void\n");
    FatalSyntaxError("Invalid application of `sizeof' to void type");
  }
  if (!CTypeIsCompleteObject(t)) {
    AddErrorHint("Operand type: %s\n", TypeText(operand->type).c_str());
    FatalSyntaxError("Invalid application of `sizeof' to an incomplete type");
  }
  ParsedTypeName *type_name = ParsedTypeNameNew(nullptr, nullptr);
  // The type is converted while the operand still exists, because freeing the operand below may
  // release the type it holds.
  type_name->type = CTypeToParsedType(operand->type);
  ParsedTypeSetLocationFrom(type_name->type, e->loc);
  ParsedExprFree(operand);
  // Kind and payload have to change together, since the kind decides which payload is read.
  e->kind = PE_SIZEOF_TYPE;
  e->sizeof_type.type_name = type_name;
  SetType(e, CTypeBasic(static_cast<CTypeBasicKind>(ArchSizeTKind())));
}

void CheckIndex(ParsedExpr *e) {
  TypeCheckExpr(e->index.array);
  TypeCheckExpr(e->index.index);
  SetCurrentLocationFrom(e->loc);
  // Only functions decay here; an array base keeps its array type, and CTypeReferencedType below
  // gets the element from it.
  ExprDecayFunction(&e->index.array);
  ExprDecay(&e->index.index);
  CType *base = CTypeResolveAlias(e->index.array->type);
  CType *index = CTypeResolveAlias(e->index.index->type);
  auto referencing = [](CType *t) {
    return t != nullptr &&
           (t->tag == CTYPE_POINTER || t->tag == CTYPE_ARRAY || t->tag == CTYPE_FUNCTION);
  };
  // C allows the operands in either order, so 2[a] means a[2]. Nodes and local types are both
  // swapped, which leaves the array or pointer in index.array for the checks below and for
  // anything that reads the node later.
  if (!referencing(base) && CTypeIsInteger(base) && referencing(index)) {
    ParsedExpr *swap = e->index.array;
    e->index.array = e->index.index;
    e->index.index = swap;
    CType *t = base;
    base = index;
    index = t;
  }
  CType *element = referencing(base) ? CTypeReferencedType(base) : nullptr;
  // Stepping to an element needs its size, so a base whose element type is incomplete is refused
  // along with one that cannot be subscripted at all.
  if (element == nullptr || !CTypeIsCompleteObject(element)) {
    TypeHint("Subscripted expression", e->index.array->type);
    FatalSyntaxError("Subscripted value is not an array or pointer");
  }
  if (!CTypeIsInteger(index)) {
    TypeHint("Subscript expression", e->index.index->type);
    FatalSyntaxError("Subscript is not an integer");
  }
  SetType(e, element);
}

// Serves both the dot and the arrow form. Either way record_type ends up as the resolved struct or
// union, reached directly for a dot and through one level of indirection for an arrow.
void CheckMember(ParsedExpr *e) {
  TypeCheckExpr(e->member.operand);
  SetCurrentLocationFrom(e->loc);
  ExprDecay(&e->member.operand);
  CType *t = CTypeResolveAlias(e->member.operand->type);
  CType *record_type = nullptr;
  if (e->kind == PE_DOT) {
    if (t == nullptr) FatalSyntaxError("Cannot decide member reference base type");
    if (!IsRecord(t)) {
      AddErrorHint("Member name: %s\n", e->member.member);
      AddErrorHint("Member reference base type: %s\n", TypeText(e->member.operand->type).c_str());
      FatalSyntaxError("Member reference base type is not a structure or union");
    }
    record_type = t;
  } else {
    if (t == nullptr ||
        (t->tag != CTYPE_POINTER && t->tag != CTYPE_ARRAY && t->tag != CTYPE_FUNCTION)) {
      TypeHint("Member reference operand", e->member.operand->type);
      FatalSyntaxError("Member reference type is not a pointer");
    }
    // The unresolved pointee is kept beside the resolved one so that the hint shows the type as it
    // was declared.
    CType *pointee = CTypeReferencedType(t);
    record_type = CTypeResolveAlias(pointee);
    if (!IsRecord(record_type)) {
      AddErrorHint("Member name: %s\n", e->member.member);
      AddErrorHint("Pointer base type: %s\n", TypeText(pointee).c_str());
      FatalSyntaxError("Member reference base type is not a structure or union");
    }
  }
  // Does not return null: an unknown member is fatal inside. The field found is stored in the
  // node, so the lookup by name need not be repeated.
  FieldInfo *field = RecordFindField(record_type->record, e->member.member);
  e->member.field = field;
  SetType(e, field->ctype);
}

void CheckConditional(ParsedExpr *e) {
  TypeCheckExpr(e->conditional.cond);
  SetCurrentLocationFrom(e->loc);
  ExprDecay(&e->conditional.cond);
  // The condition is settled before the branches are looked at, so a bad condition is reported
  // ahead of any error inside them.
  if (!CTypeIsScalar(e->conditional.cond->type)) {
    TypeHint("Conditional operand", e->conditional.cond->type);
    FatalSyntaxError(
        "Invalid operand in conditional expression where arithmetic or pointer type is required");
  }
  TypeCheckExpr(e->conditional.then_expr);
  TypeCheckExpr(e->conditional.else_expr);
  SetCurrentLocationFrom(e->loc);
  ExprDecay(&e->conditional.then_expr);
  ExprDecay(&e->conditional.else_expr);
  // Takes both branches by address so they can be converted to the common type. Null means they
  // have none.
  CType *common = CondCommonType(&e->conditional.then_expr, &e->conditional.else_expr);
  if (common == nullptr) {
    TypeHint("True branch", e->conditional.then_expr->type);
    TypeHint("False branch", e->conditional.else_expr->type);
    FatalSyntaxError("Type mismatch in conditional expression");
  }
  SetType(e, common);
}

void CheckCompoundLiteral(ParsedExpr *e) {
  CType *type = ResolvedTypeOfName(e->compound.type_name, "compound literal");
  // Set before the checks, so the node holds a reference to the type while the initializer is
  // matched against it.
  SetType(e, type);
  if (!CTypeIsCompleteObject(type)) {
    FatalSyntaxError("Compound literal target is not a complete object type");
  }
  if (e->compound.init == nullptr || e->compound.init->kind != PI_LIST) {
    FatalSyntaxError("Compound literal requires an initializer list");
  }
  ParsedInitItem *rest = CompoundLiteralInitCheck(&e->compound.init->items, type, 0);
  SetCurrentLocationFrom(e->loc);
  if (rest != nullptr) FatalSyntaxError("Too many compound literal initializer elements");
}

const char *RecordWord(const RecordInfo *record) { return record->is_union ? "union" : "struct"; }

// Gives unnamed records one uniform name in messages: a null name and one starting with the ten
// characters <anonymous both print as <anonymous>.
const char *RecordName(const RecordInfo *record) {
  if (record->name == nullptr || strncmp(record->name, "<anonymous", 10) == 0) return "<anonymous>";
  return record->name;
}

// One item against one field: a scalar field takes a converted expression.
void CheckScalarItem(ParsedInitItem *item, FieldInfo *field) {
  ParsedInitializer *init = item->init;
  // Only a plain expression is accepted, so a brace list is refused for every field that is not a
  // struct or union, array fields included.
  if (init == nullptr || init->kind != PI_EXPR || init->expr == nullptr) {
    FatalSyntaxError("Unsupported compound literal initializer list");
  }
  TypeCheckExpr(init->expr);
  ExprDecay(&init->expr);
  if (!ConvertForAssignment(field->ctype, &init->expr)) {
    FatalSyntaxError("Incompatible compound literal field initializer");
  }
}

}  // namespace

// Returns a field of a defined record or raises a fatal error, so callers use the result without a
// null test. Only the record's own named fields are compared; unnamed ones are passed over, not
// searched inside.
FieldInfo *RecordFindField(RecordInfo *record, const char *name) {
  if (record == nullptr) {
    FatalSyntaxError("Cannot access member `%s' of unknown record type", name != nullptr ? name : "");
  }
  if (name == nullptr) FatalSyntaxError("Cannot access an unnamed member of `%s'", RecordName(record));
  if (!record->defined) {
    FatalSyntaxError("Use of incomplete type `%s %s'", RecordWord(record), RecordName(record));
  }
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    if (f->name != nullptr && strcmp(f->name, name) == 0) return f;
  }
  // Built only once the search has failed. For fields x and y of type int the hint lists x : int,
  // y : int.
  std::string available;
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    if (!available.empty()) available += ", ";
    available += f->name != nullptr ? f->name : "<anonymous>";
    available += " : ";
    available += f->ctype != nullptr ? TypeText(f->ctype) : "<unknown type>";
  }
  if (available.empty()) available = "<no fields>";
  const char *word = RecordWord(record);
  AddErrorHint(
      "Tried to access field `%s' on `%s %s'.\nAvailable fields: %s\nUse one of the declared "
      "field names or update the %s definition before this access.\n",
      name, word, RecordName(record), available.c_str(), word);
  FatalSyntaxError("No member named `%s' in `%s %s'", name, word, RecordName(record));
}

// Assigns items to fields in order. Mode 0 is a record with its own braces, where a surplus item
// is fatal. Mode 1 is a nested record without braces, which stops at a designator or when its
// fields run out and returns the first item it did not take. With a first field holding two ints
// and a second int field, the list 1, 2, 3 gives 1 and 2 to the nested record; 3 is returned and
// goes to the second field.
ParsedInitItem *CompoundLiteralInitCheck(ParsedInitItem **items, CType *record_type,
                                         int32_t mode) {
  CType *t = CTypeResolveAlias(record_type);
  if (!IsRecord(t)) FatalSyntaxError("Compound literal currently requires a struct or union type");
  RecordInfo *record = t->record;
  FieldInfo *next_field = record != nullptr ? record->fields : nullptr;
  ParsedInitItem *item = *items;
  while (item != nullptr) {
    // Read up front as the default continuation; a nested record without braces replaces it with
    // the item where it stopped.
    ParsedInitItem *following = item->next;
    if (item->kind == PII_DESIGNATED) {
      // A designator names a field of the record that owns the braces, so an unbraced nested
      // record hands it back to its caller.
      if (mode == 1) return item;
      ParsedDesignator *d = item->designators;
      // Accepts a single field name only; an array index or a chain such as .a.b is refused.
      if (d == nullptr || d->kind != PDS_FIELD || d->next != nullptr) {
        FatalSyntaxError("Unsupported compound literal designator");
      }
      FieldInfo *field = RecordFindField(record, d->field);
      CType *ft = CTypeResolveAlias(field->ctype);
      // A record field with a brace list is matched item by item. Without braces the designated
      // value must be one expression that converts to the field's type.
      if (IsRecord(ft) && item->init != nullptr && item->init->kind == PI_LIST) {
        ParsedInitItem *rest = CompoundLiteralInitCheck(&item->init->items, field->ctype, 0);
        if (rest != nullptr) FatalSyntaxError("Too many compound literal initializer elements");
      } else {
        CheckScalarItem(item, field);
      }
      // Items after a designator continue from the field behind it: in .b = 1, 2 the 2 goes to the
      // field declared after b.
      next_field = field->next;
    } else {
      if (next_field == nullptr) {
        if (mode == 1) return item;
        FatalSyntaxError("Too many compound literal initializer elements");
      }
      FieldInfo *field = next_field;
      CType *ft = CTypeResolveAlias(field->ctype);
      if (IsRecord(ft)) {
        if (item->init != nullptr && item->init->kind == PI_LIST) {
          ParsedInitItem *rest = CompoundLiteralInitCheck(&item->init->items, field->ctype, 0);
          if (rest != nullptr) FatalSyntaxError("Too many compound literal initializer elements");
        } else {
          // Without braces the nested record takes items from here on.
          ParsedInitItem *slot = item;
          // The nested call starts at the current item, not the next one. If the nested record has
          // no fields it returns that same item, which is then tried against the next field, so
          // the loop still advances.
          following = CompoundLiteralInitCheck(&slot, field->ctype, 1);
        }
      } else {
        CheckScalarItem(item, field);
      }
      next_field = field->next;
    }
    if (record->is_union && mode == 0 && following != nullptr) {
      FatalSyntaxError("Union compound literal supports one active field");
    }
    item = following;
  }
  return nullptr;
}

// Types the node and everything below it, replacing any type set earlier. Callers must pass a
// non-null node, and must reload the operand from its slot after a later conversion.
void TypeCheckExpr(ParsedExpr *e) {
  if (e == nullptr) FatalSyntaxError("Missing expression during type checking");
  SetCurrentLocationFrom(e->loc);
  switch (static_cast<ParsedExprKind>(e->kind)) {
    case PE_INT_LIT:
      SetType(e, IntLiteralType(e));
      return;
    case PE_FLOAT_LIT:
      SetType(e, FloatLiteralType(e));
      return;
    case PE_STRING_LIT:
      if (e->text.text == nullptr) FatalSyntaxError("Missing string literal");
      // The array length counts the terminating zero, so "abc" has type char[4]. Decay is left to
      // the parent node, which lets sizeof see the full array.
      SetType(e, CTypeArray(CTypeBasic(CTYPE_CHAR), static_cast<uint32_t>(strlen(e->text.text) + 1)));
      return;
    case PE_VAR:
      if (e->var.prog_var == nullptr) {
        FatalSyntaxError("Program variable `%s' was not bound before type checking",
                         e->var.name != nullptr ? e->var.name : "<anonymous>");
      }
      // Shares the variable's type object by reference count; it is not a copy, so it must not be
      // modified through the node.
      SetType(e, e->var.prog_var->ctype);
      return;
    case PE_ENUMERATOR:
      if (e->enumerator.info == nullptr) {
        FatalSyntaxError("Enumerator `%s' was not bound before type checking",
                         e->enumerator.name != nullptr ? e->enumerator.name : "<anonymous>");
      }
      // An enumeration constant has type int, whatever type its enum has.
      SetType(e, CTypeBasic(CTYPE_INT));
      return;
    case PE_BINOP:
      CheckBinary(e);
      return;
    case PE_UNOP:
      CheckUnary(e);
      return;
    case PE_CAST:
      CheckCast(e);
      return;
    case PE_CALL:
      CheckCall(e);
      return;
    case PE_DEREF: {
      TypeCheckExpr(e->operand.operand);
      SetCurrentLocationFrom(e->loc);
      ExprDecay(&e->operand.operand);
      // The operand has decayed by now, so dereferencing an array yields its element type. Null
      // means the type refers to nothing.
      CType *t = CTypeReferencedType(e->operand.operand->type);
      if (t == nullptr) {
        TypeHint("Dereference operand", e->operand.operand->type);
        FatalSyntaxError("indirection requires pointer operand");
      }
      SetType(e, t);
      return;
    }
    case PE_ADDRESS_OF:
      TypeCheckExpr(e->operand.operand);
      SetCurrentLocationFrom(e->loc);
      // The operand is not decayed: for int a[3], &a is a pointer to the whole array, not to its
      // first element.
      SetType(e, CTypePointer(e->operand.operand->type));
      return;
    case PE_SIZEOF_TYPE:
      // The result has the architecture's size_t kind whatever type is measured; the type name
      // itself is not examined here.
      SetType(e, CTypeBasic(static_cast<CTypeBasicKind>(ArchSizeTKind())));
      return;
    case PE_SIZEOF_EXPR:
      CheckSizeofExpr(e);
      return;
    case PE_INDEX:
      CheckIndex(e);
      return;
    case PE_DOT:
    case PE_ARROW:
      CheckMember(e);
      return;
    case PE_CONDITIONAL:
      CheckConditional(e);
      return;
    case PE_COMPOUND_LIT:
      CheckCompoundLiteral(e);
      return;
  }
  // Each handled case returns, so this is reached only with a kind value outside those listed
  // above.
  FatalInternalError("TypeCheckExpr: unknown expression kind %d", e->kind);
}
