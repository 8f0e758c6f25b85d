// Annotation lowering of terms: values, addresses, cells, arrays, parameter
// bindings, applications, named-assertion references and branch-qualified
// values.
#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Trans/Cexpr.h"
#include "SymExec/Utility/OperatorTranser.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/lower.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "frontend/parse_render.h"
#include "frontend/parse_tree_alloc.h"
#include "frontend/parsed_assertion.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// Turns elaborated annotation trees into logic terms by recursive descent, with value and address
// lowering calling each other wherever a dereference, member or address-of crosses between a
// location and its contents. Memory reads look for an atom in the target assertion first and add
// one when none fits, so reading the same address twice yields the same term. The context's mode
// decides what a local stands for: its parameter binding in a specification, or an address from
// the local tables elsewhere. Named-assertion and branch-qualified references become C expressions
// and are evaluated against states. Errors end the run, so half-built terms are not released on
// those paths.
constexpr const char *kCurrentAssertion = "current assertion";

// A term without a location leaves the previous one in force, so an error is then reported at the
// last located term visited.
void AtTerm(const ParsedAssertion *term) {
  if (term != nullptr && term->loc != nullptr) SetCurrentLocationFrom(term->loc);
}

const char *NameOr(const char *name, const char *fallback) {
  return name != nullptr ? name : fallback;
}

// Null passes through, which lets the tag tests below answer false for a node that carries no C
// type.
CType *Resolved(CType *type) { return type == nullptr ? nullptr : CTypeResolveAlias(type); }

bool IsTag(CType *type, CTypeTag tag) {
  CType *t = Resolved(type);
  return t != nullptr && t->tag == tag;
}
bool IsRecordType(CType *type) {
  return IsTag(type, CTYPE_STRUCT) || IsTag(type, CTYPE_UNION);
}
bool IsArrayType(CType *type) { return IsTag(type, CTYPE_ARRAY); }
bool IsPointerType(CType *type) { return IsTag(type, CTYPE_POINTER); }
bool IsArrayOrFunctionType(CType *type) {
  return IsTag(type, CTYPE_ARRAY) || IsTag(type, CTYPE_FUNCTION);
}
// Arrays count as pointers to their elements: both `int *` and `int[4]` give `int`. Null means
// that the type is missing or has no element, and callers pass that on as it is.
CType *PointeeOf(CType *type) {
  CType *t = Resolved(type);
  if (t == nullptr) return nullptr;
  if (t->tag == CTYPE_POINTER) return t->pointer.pointee;
  if (t->tag == CTYPE_ARRAY) return t->array.element;
  return nullptr;
}

// The name format of a cell with its one "%s" filled ("%%" is a percent).
std::string FormatName(const char *format, const char *name) {
  std::string out;
  for (const char *p = format; *p != '\0'; p++) {
    // The extra step skips the second character of the pair: "%s_v" with the name "p" becomes
    // "p_v". A percent sign followed by something else is copied unchanged.
    if (p[0] == '%' && p[1] == 's') {
      out += name;
      p++;
    } else if (p[0] == '%' && p[1] == '%') {
      out += '%';
      p++;
    } else {
      out += *p;
    }
  }
  return out;
}

// Creates the variable in the environment only. The caller still has to declare it in the target
// assertion, which LowerLoadCell does through LowerDeclareCreatedExist and LowerArrayContents does
// directly.
LogicVar *NewExistential(const char *name, Atype *type, SymbolEnv *env) {
  LogicVar *var = EnvNewLogicVar(LOGIC_GEN_EXISTS, name, env);
  LogicVarTypeSet(var, nullptr, type);
  return var;
}

// With at_name set, the walk also passes through e@name to reach e. AnnotToCexpr and
// AnnotIsMemoryLvalue leave it unset, so there a named reference stays visible and is not taken
// for the plain expression under it. The result is null when a wrapper has no operand.
const ParsedAssertion *SkipWrappers(const ParsedAssertion *t, bool at_name) {
  while (t != nullptr &&
         (t->kind == PA_TYPED || t->kind == PA_BRANCH_QUALIFIED || t->kind == PA_TYPE_APPLY ||
          (at_name && t->kind == PA_AT_NAME))) {
    t = t->operand;
  }
  return t;
}

[[noreturn]] void ExpectedExpression() { FatalSyntaxError("Expected expression"); }

// With array_read set, a bare variable yields the contents of the array it denotes or points to,
// not its address or pointer value. Other kinds of node ignore the flag.
ExprVal *LowerValueMarked(ParsedAssertion *t, LoweringContext *ctx, bool array_read);

ExprVal *NegationOf(ExprVal *value) { return ExprValNewUnop(EXPR_UNOP_NEG, value); }

// The intermediate type is released here, and the caller owns the storage type that comes back.
StoreCType *StorageOf(CType *type) {
  Nimbratype *n = TransType(type);
  StoreCType *s = StoreCTypeFromNimbratype(n);
  NimbratypeFree(n);
  return s;
}

// A PA_VAR, PA_DEREF, PA_INDEX, PA_DOT or PA_ARROW of record type may not be a value.
void RejectRecordValue(const ParsedAssertion *t) {
  // Looking through the wrappers, e@name included, keeps a type ascription from hiding a record
  // operand.
  const ParsedAssertion *inner = SkipWrappers(t, true);
  if (inner == nullptr) return;
  switch (inner->kind) {
    case PA_VAR:
    case PA_DEREF:
    case PA_INDEX:
    case PA_DOT:
    case PA_ARROW:
      if (IsRecordType(inner->ctype)) {
        FatalSyntaxError("Cannot use a struct or union program expression as a value in an "
                         "assertion");
      }
      return;
    default:
      return;
  }
}

// The tests run from the most specific reading to the general one. Contents were asked for, or the
// variable is a parameter of a specification, or it is an array that decays to its address, or
// else it is read through a memory cell.
ExprVal *LowerProgVarValue(ParsedAssertion *t, LoweringContext *ctx, bool array_read) {
  ProgVar *v = t->prog_var;
  if (v == nullptr) FatalSyntaxError("Program variable expression is unresolved");
  if (array_read) return LowerArrayValue(t, ctx);
  // In a specification a scalar parameter's logic variable already is its value, so no address is
  // formed and no cell is added to the target.
  if (ctx->mode == 1 && v->kind == PROGVAR_LOCAL) {
    return ExprValNewVar(SpecParamBindingLookup(ctx->bindings, v, ctx->env)->id);
  }
  ExprVal *address = LowerProgVarAddress(v, ctx);
  if (IsArrayType(v->ctype)) return address;
  return LowerLoadCell(address, v->ctype, "%s", v->name, ctx);
}

ExprVal *LowerIndexValue(ParsedAssertion *t, LoweringContext *ctx) {
  if (t->operand == nullptr || t->index == nullptr) {
    FatalSyntaxError("Array indexing expression is incomplete");
  }
  // Indexing a logic list is a pure term and touches no memory. The list is lowered in a statement
  // of its own because lowering can add variables and atoms, and C++ does not fix the order in
  // which arguments are evaluated.
  if (AnnotIsLogicTerm(t->operand)) {
    ExprVal *list = LowerValue(t->operand, ctx);
    return ExprValNewIndex(list, LowerValue(t->index, ctx));
  }
  // For a bare variable the whole array is read and then indexed, so a[0] and a[1] share one array
  // atom and differ only in the index applied to its contents.
  if (t->operand->kind == PA_VAR) {
    ExprVal *list = LowerValueMarked(t->operand, ctx, true);
    return ExprValNewIndex(list, LowerValue(t->index, ctx));
  }
  // Other bases, such as p->data[i], get a cell for the single element. No name is passed on, so a
  // fresh variable is called "v".
  ExprVal *address = LowerAddress(t, ctx);
  return LowerLoadCell(address, t->ctype, "%s", nullptr, ctx);
}

// Called before the base of a member term is lowered, so that nothing is
// left half built when the run ends.
void RejectBitField(const FieldInfo *field) {
  // A null bitfield_at marks an ordinary field. With the setting switched off, bit-fields pass
  // through like the others.
  if (ParasStopAtBitFields && field->bitfield_at != nullptr) {
    FatalBitFieldMember(field, "this annotation");
  }
}

// The cell of a field of the record at base, named after a bare base variable.
ExprVal *LowerFieldCell(ExprVal *base, FieldInfo *field, LoweringContext *ctx) {
  // The name has to be taken while base is still a bare variable, before it is wrapped in a field
  // address. It belongs to the logic variable, so it outlives the term. A base p with field next
  // names the cell "p_next", and an unnamed field leaves just "p_".
  const char *base_name = ExprValVarName(base, ctx->env);
  ExprVal *address = ExprValNewFieldAddr(base, field->id);
  if (base_name == nullptr) return LowerLoadCell(address, field->ctype, "%s", nullptr, ctx);
  std::string name = std::string(base_name) + "_" + NameOr(field->name, "");
  return LowerLoadCell(address, field->ctype, "%s", name.c_str(), ctx);
}

// Operands are lowered left first, so the atoms they add appear in that order. For addition and
// subtraction the C types of the operands are consulted before the shape of the lowered terms, and
// the type of the whole expression comes after both.
ExprVal *LowerBinop(ParsedAssertion *t, LoweringContext *ctx) {
  // Terms are integers: a truth value has no term to stand for it.
  if (t->op >= PBO_LT && t->op <= PBO_LOR) {
    FatalSyntaxError("Cannot use a comparison or logical operator (`%s') as a value in an "
                     "assertion; state the cases as propositions, such as "
                     "(a < b && __return == 1) || (a >= b && __return == 0)",
                     BinOpSpelling(t->op));
  }
  ExprVal *c = LowerValue(t->left, ctx);
  ExprVal *d = LowerValue(t->right, ctx);
  CType *l = Resolved(t->left->ctype);
  CType *r = Resolved(t->right->ctype);
  CType *n = Resolved(t->ctype);
  bool lp = IsPointerType(l), rp = IsPointerType(r), np = IsPointerType(n);
  if (t->op == PBO_ADD) {
    // The pointer goes first in the offset term whichever side it was written on, so p + i and i +
    // p lower alike.
    if (lp) return LowerPointerAdd(c, d, PointeeOf(l));
    if (rp) return LowerPointerAdd(d, c, PointeeOf(r));
    // The operand has no pointer type here, yet its term is already an offset, so the sum stays in
    // that form with the same element type. With int elements, adding 2 * sizeof(int) becomes an
    // offset of 2. The element type is copied because c keeps its own.
    if (c->tag == EXPR_VAL_PTR_OFFSET) {
      StoreCType *e = c->ptr_offset.element;
      return ExprValNewPtrOffsetStore(c, CancelSizeofFactor(d, e), StoreCTypeDeepCopy(e));
    }
    if (d->tag == EXPR_VAL_PTR_OFFSET) {
      StoreCType *e = d->ptr_offset.element;
      return ExprValNewPtrOffsetStore(d, CancelSizeofFactor(c, e), StoreCTypeDeepCopy(e));
    }
    if (np) return LowerPointerAdd(c, d, PointeeOf(n));
    return ExprValNewBinop(EXPR_BINOP_ADD, c, d);
  }
  if (t->op == PBO_SUB) {
    // Subtracting an integer is an offset by its negation: p - 3 becomes an offset of -(3)
    // elements. CancelSizeofFactor looks through that negation, so p - 3 * sizeof(T) gives the
    // same term when T is the pointee.
    if (lp && !rp) return LowerPointerAdd(c, NegationOf(d), PointeeOf(l));
    if (c->tag == EXPR_VAL_PTR_OFFSET) {
      StoreCType *e = c->ptr_offset.element;
      return ExprValNewPtrOffsetStore(c, CancelSizeofFactor(NegationOf(d), e),
                                      StoreCTypeDeepCopy(e));
    }
    if (np && !rp) return LowerPointerAdd(c, NegationOf(d), PointeeOf(n));
    if (lp && rp) {
      // Terms for pointers are byte addresses, so their difference is divided by the element size
      // to count elements. Addresses 12 bytes apart with 4-byte elements give 12 / 4 = 3.
      ExprVal *difference = ExprValNewBinop(EXPR_BINOP_SUB, c, d);
      return ExprValNewBinop(EXPR_BINOP_DIV, difference,
                             ExprValNewSizeOfStore(StorageOf(PointeeOf(l))));
    }
    return ExprValNewBinop(EXPR_BINOP_SUB, c, d);
  }
  // Pointer cases exist only for addition and subtraction. The other arithmetic and bit operators
  // map straight to their term operator.
  int32_t op = static_cast<int32_t>(CBinOpToExprBinOp(static_cast<uint32_t>(t->op)));
  return ExprValNewBinop(op, c, d);
}

ExprVal *LowerEnumerator(const ParsedAssertion *t) {
  if (t->enumerator == nullptr) FatalSyntaxError("Enum literal expression is unresolved");
  // Constants are magnitudes: a negative enumerator is the negation of its magnitude.
  int64_t value = t->enumerator->value;
  // The negation is done on the unsigned value, so it cannot overflow. For -5, 0 - (2^64 - 5)
  // wraps to 5 and the term is -(5). The smallest 64-bit value gives the magnitude 2^63, which
  // int64_t could not hold.
  if (value >= 0) return ExprValNewConst(static_cast<uint64_t>(value));
  return NegationOf(ExprValNewConst(0 - static_cast<uint64_t>(value)));
}

// A named reference under a branch name still goes through the named-assertion table, but against
// one state. A plain expression is evaluated directly in the selected state.
ExprVal *LowerBranchQualified(ParsedAssertion *t, LoweringContext *ctx) {
  ParsedAssertion *body = t->operand;
  if (body == nullptr) FatalSyntaxError("Branch-qualified expression is missing its body");
  if (body->kind == PA_AT_NAME) {
    AssertionList *selected = SelectBranchByName(ctx->states, t->branch);
    // SelectBranchByName returns a node still linked to its successors. This local node cuts the
    // tail off, so the resolver sees the chosen state alone. The assertion itself stays borrowed.
    AssertionList one = {selected->assertion, nullptr};
    return LowerNamedAssertionRef(body->name, body->operand, &one, ctx);
  }
  if (ctx->states == nullptr) {
    FatalSyntaxError("Branch-qualified current value `%s' is not in scope",
                     NameOr(t->branch, ""));
  }
  return LowerBranchQualifiedValue(ctx->states, t->branch, body, ctx);
}

ExprVal *LowerValueMarked(ParsedAssertion *t, LoweringContext *ctx, bool array_read) {
  if (t == nullptr) ExpectedExpression();
  AtTerm(t);
  // A named reference is handled before the type checks below, since those would treat its operand
  // as belonging to the current state instead of the named one.
  if (t->kind == PA_AT_NAME) return LowerNamedAssertionRef(t->name, t->operand, ctx->states, ctx);
  // A marked array variable is read as its contents, like a marked pointer.
  if (array_read && t->kind == PA_VAR) return LowerProgVarValue(t, ctx, true);
  // Arrays and functions decay to their address, as in C. This has to come before the switch,
  // where a dereference, index or member node would otherwise create a data cell holding an entire
  // array.
  if (IsArrayOrFunctionType(t->ctype)) return LowerAddress(t, ctx);
  RejectRecordValue(t);
  switch (static_cast<ParsedAssertionKind>(t->kind)) {
    case PA_INT_LIT:
      return ExprValNewConst(t->int_value);
    case PA_FLOAT_LIT:
      return ExprValNewFloatConst(&t->float_value);
    case PA_REAL_LIT:
      return ExprValNewRealLit(RealLitCopy(t->real_value));
    case PA_VAR:
      return LowerProgVarValue(t, ctx, false);
    case PA_LOGIC_VAR:
    case PA_APPLY:
    case PA_TYPE_APPLY:
      return LowerFunctionApp(t, ctx);
    case PA_BINOP:
      return LowerBinop(t, ctx);
    case PA_UNOP: {
      // Unary plus does not change an integer, so it leaves no node in the term.
      if (t->op == PUO_PLUS) return LowerValue(t->operand, ctx);
      ExprVal *operand = LowerValue(t->operand, ctx);
      int32_t op = static_cast<int32_t>(CUnOpToExprUnOp(static_cast<uint32_t>(t->op)));
      return ExprValNewUnop(op, operand);
    }
    case PA_CAST:
    case PA_TYPED:
      // Casts are transparent: the logic's integers are mathematical.
      return LowerValue(t->operand, ctx);
    case PA_DEREF: {
      if (t->operand == nullptr) FatalSyntaxError("Dereference expression is missing its operand");
      ExprVal *pointer = LowerValue(t->operand, ctx);
      // The name is looked up before the pointer is handed to LowerLoadCell, which frees it when
      // the cell already exists. Reading *p through a bare p names a fresh value "p_v".
      const char *name = ExprValVarName(pointer, ctx->env);
      return LowerLoadCell(pointer, t->ctype, "%s_v", name, ctx);
    }
    case PA_ADDRESS_OF:
      if (t->operand == nullptr) FatalSyntaxError("Address expression is missing its operand");
      return LowerAddress(t->operand, ctx);
    case PA_INDEX:
      return LowerIndexValue(t, ctx);
    case PA_DOT:
      if (t->field == nullptr || t->operand == nullptr) {
        FatalSyntaxError("Field expression is unresolved");
      }
      RejectBitField(t->field);
      // A dot needs the place where the record lies, while an arrow needs the pointer's value,
      // because that value already is the place. From there both continue through the same field
      // cell.
      return LowerFieldCell(LowerAddress(t->operand, ctx), t->field, ctx);
    case PA_ARROW:
      if (t->field == nullptr || t->operand == nullptr) {
        FatalSyntaxError("Pointer field expression is unresolved");
      }
      RejectBitField(t->field);
      return LowerFieldCell(LowerValue(t->operand, ctx), t->field, ctx);
    case PA_ENUMERATOR:
      return LowerEnumerator(t);
    case PA_RETURN:
      if (ctx->ret == nullptr) {
        AddErrorHint("`__return` is only available in the Ensure clause of a function with a "
                     "non-void return type.\n");
        FatalSyntaxError("`__return' is not available in this annotation context");
      }
      // The flag records that the clause mentions the result. The value is copied because the
      // binding keeps its own and a clause may read it several times.
      ctx->ret->used = 1;
      return ExprValDeepCopy(ctx->ret->value);
    case PA_SIZEOF:
      if (t->named_ctype == nullptr) FatalSyntaxError("sizeof expression is missing its type");
      if (ParasStopAtBitFields && CTypeBitFieldMember(t->named_ctype) != nullptr) {
        FatalBitFieldMember(CTypeBitFieldMember(t->named_ctype), "this sizeof");
      }
      return ExprValNewSizeOf(TransType(t->named_ctype));
    case PA_SHADOW:
      FatalSyntaxError("Shadow assertion cannot be translated to a value");
    case PA_FIELD_ADDRESS:
      if (t->field == nullptr || t->pointer == nullptr) {
        FatalSyntaxError("Field address expression is unresolved");
      }
      RejectBitField(t->field);
      // Only the pointer is read here. The field's own cell is neither looked up nor created.
      return ExprValNewFieldAddr(LowerValue(t->pointer, ctx), t->field->id);
    case PA_POINTER_OFFSET: {
      if (t->pointer == nullptr || t->index == nullptr || t->named_ctype == nullptr) {
        FatalSyntaxError("Pointer offset expression is incomplete");
      }
      ExprVal *pointer = LowerValue(t->pointer, ctx);
      ExprVal *index = LowerValue(t->index, ctx);
      // The index is taken as a plain element count. Unlike pointer addition, this form does not
      // remove a sizeof factor from it.
      return ExprValNewPtrOffset(pointer, index, TransType(t->named_ctype));
    }
    case PA_TIME_COST:
      return ExprValNewTimeCost();
    case PA_STRING_LIT:
      return ExprValNewStringLit(t->text);
    case PA_BRANCH_QUALIFIED:
      return LowerBranchQualified(t, ctx);
    case PA_AT_NAME:
      return LowerNamedAssertionRef(t->name, t->operand, ctx->states, ctx);
    case PA_CONNECTIVE:
    case PA_QUANT:
    case PA_EMP:
    case PA_TRUE:
    case PA_FALSE:
    case PA_STORE:
    case PA_HAS_PERMISSION:
    case PA_ARR:
    case PA_SATISFIES:
      ExpectedExpression();
  }
  FatalInternalError("LowerValue: unknown assertion node kind %d", t->kind);
}

// The one binding of a local in the states, or null when none has states.
ExprVal *LocalAddressInStates(ProgVar *v, AssertionList *states) {
  const ExprVal *found = nullptr;
  for (AssertionList *s = states; s != nullptr; s = s->next) {
    ExprVal *here = s->assertion != nullptr ? LocalFind(v->id, s->assertion->local_list) : nullptr;
    if (here == nullptr) {
      FatalSyntaxError("Local variable `%s' is unavailable in the current branch",
                       NameOr(v->name, "<anonymous>"));
    }
    if (found != nullptr && !ExprValEqual(found, here)) {
      FatalSyntaxError("Local variable `%s' has different addresses in the current branches",
                       NameOr(v->name, "<anonymous>"));
    }
    found = here;
  }
  return ExprValDeepCopy(found);
}

// The node points at the annotation term rather than wherever the constructor was.
Cexpr *WithOrigin(Cexpr *e, const ParsedAssertion *t) {
  // The constructor may already have set an origin, so that one is released before the term's
  // location replaces it.
  SourceLocationFree(e->origin);
  e->origin = SourceLocationCopy(t->loc);
  return e;
}

Nimbratype *RecordNimbratype(const RecordInfo *record) {
  return record->is_union ? NimbratypeUnion(record->id) : NimbratypeStruct(record->id);
}

// A field whose owner is not recorded is treated as a struct member.
Cexpr *FieldCexpr(Cexpr *base, const FieldInfo *field, Nimbratype *type) {
  if (field->owner != nullptr && field->owner->is_union) {
    return CexprNewUnionField(base, field->id, type);
  }
  return CexprNewStructField(base, field->id, type);
}

bool IsExistsCategory(uint32_t category) {
  return category == LOGIC_USER_EXISTS || category == LOGIC_GEN_EXISTS;
}

// The change is made on the variable in the environment, not in the term, so it shows wherever
// that variable occurs. Bound references have no symbol to change and are passed over, but the
// arguments applied to them are still visited.
void MarkExistsFree(const ExprVal *value, SymbolEnv *env) {
  if (value == nullptr) return;
  auto visit = [env](const ExprVal *child) { MarkExistsFree(child, env); };
  ExprValChildWalk walk = ExprValVisitChildren(value, visit);
  if (walk == EXPR_VAL_WALK_UNKNOWN) {
    FatalInternalError("ExprValMarkExistsFree: unknown term tag %u", value->tag);
  }
  // For an application the walk reports its kind and the work is finished here: first the head
  // variable, then the arguments one by one.
  if (walk != EXPR_VAL_WALK_APP) return;
  if (value->app.ref.kind == LOGIC_REF_FREE) {
    LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(value->app.ref.value), env);
    if (var != nullptr && IsExistsCategory(var->category)) var->category = LOGIC_FREE;
  }
  if (value->app.args == nullptr) return;
  for (ExprValListNode *n = value->app.args->head; n != nullptr; n = n->next) {
    MarkExistsFree(n->value, env);
  }
}

// Walks the whole tree, and a null child ends a branch of the walk, so slots that a node does not
// use must be null. DropValueNames goes over the same child slots, and a new child field has to be
// added to both lists.
void CheckCloneKinds(const ParsedAssertion *node) {
  if (node == nullptr) return;
  if (node->kind < PA_INT_LIT || node->kind > PA_BRANCH_QUALIFIED) {
    FatalSyntaxError("Cannot clone unknown assertion node.");
  }
  const ParsedAssertion *children[] = {node->left,  node->right,    node->operand,
                                       node->function, node->argument, node->index,
                                       node->body,  node->pointer,  node->value,
                                       node->length, node->contents};
  for (const ParsedAssertion *child : children) CheckCloneKinds(child);
}

// A resolved clone refers to variables and enumerators through its slots only.
void DropValueNames(ParsedAssertion *node) {
  if (node == nullptr) return;
  // Names on other kinds of node stay, such as the assertion name in e@name, since no slot
  // replaces them. Setting the pointer to null keeps the tree's later release from freeing the
  // string twice.
  if (node->kind == PA_VAR || node->kind == PA_ENUMERATOR) {
    free(node->name);
    node->name = nullptr;
  }
  ParsedAssertion *children[] = {node->left,  node->right,    node->operand,
                                 node->function, node->argument, node->index,
                                 node->body,  node->pointer,  node->value,
                                 node->length, node->contents};
  for (ParsedAssertion *child : children) DropValueNames(child);
}

}  // namespace

// ---------------------------------------------------------------------------
// Contexts

namespace {

// Most branches create no cell, so the set is made on first use.
HashMap *CreatedSet(LoweringContext *ctx) {
  if (ctx->created == nullptr) {
    // The map owns its replacement terms and frees them with itself, while the keys are ids packed
    // into the key and need no release.
    ctx->created = HashMapNew(IdKeyHash, IdKeyEqual, IdKeyNoFree, ExprValFreeCallback);
  }
  return ctx->created;
}

}  // namespace

void LoweringContextInit(LoweringContext *ctx, ReturnBinding *ret, Assertion *source,
                         Assertion *target, AssertionList *states, SymbolEnv *env,
                         SpecBindings *bindings, int32_t mode, int32_t postcondition) {
  ctx->ret = ret;
  ctx->source = source;
  ctx->target = target;
  ctx->states = states;
  ctx->env = env;
  ctx->created = nullptr;
  ctx->bindings = bindings;
  ctx->mode = mode;
  ctx->postcondition = postcondition;
}

// Clearing the pointer returns the context to its empty state, so a later lookup finds nothing
// instead of reading a freed map.
void LoweringContextDispose(LoweringContext *ctx) {
  HashMapFree(ctx->created);
  ctx->created = nullptr;
}

// A null result has two meanings: the id was not created in this context, or it was created and
// has no replacement yet. Callers that must tell these apart have to read found.
ExprVal *LoweringCreatedReplacement(const LoweringContext *ctx, int32_t id, int *found) {
  int present = 0;
  void *value =
      ctx->created != nullptr ? HashMapFind(ctx->created, IntToHashKey(id), &present) : nullptr;
  if (found != nullptr) *found = present;
  return static_cast<ExprVal *>(value);
}

// The entry goes under the same key that LowerDeclareCreatedExist uses. A context that has created
// nothing so far gets its set here.
void LoweringSetCreatedReplacement(LoweringContext *ctx, int32_t id, ExprVal *replacement) {
  HashMapInsert(CreatedSet(ctx), IntToHashKey(id), replacement);
}

// The variable is registered twice: as an existential of the target, and in the created set with a
// null value, which stands for "no replacement yet".
void LowerDeclareCreatedExist(int32_t id, LoweringContext *ctx) {
  AssertionDeclareExistVar(ctx->target, id, ctx->env);
  HashMapInsert(CreatedSet(ctx), IntToHashKey(id), nullptr);
}

// ---------------------------------------------------------------------------
// Specification bindings

SpecBindings *SpecBindingsNew(PtrList *params, SymbolEnv *env) {
  SpecBindings *b = static_cast<SpecBindings *>(xmalloc(sizeof(SpecBindings)));
  // Zeroed pointers carry meaning here: a null require tells later code that the Require clause is
  // not finished, and a null spec leaves nothing to free. The three groups are then initialised
  // separately.
  memset(b, 0, sizeof(SpecBindings));
  b->params = params;
  BinderGroupInit(&b->param_group);
  BinderGroupInit(&b->type_group);
  BinderGroupInit(&b->with_group);
  for (PtrListNode *n = params != nullptr ? params->head : nullptr; n != nullptr; n = n->next) {
    ProgVar *v = static_cast<ProgVar *>(n->ptr);
    if (v == nullptr || v->ctype == nullptr) {
      FatalSyntaxError("Malformed function parameter while binding its specification");
    }
    const char *name = NameOr(v->name, "param");
    // The binding of a scalar stands for its value, that of a record for its address, hence the
    // integer type Z. LowerAddress depends on this difference when it refuses the address of a
    // scalar parameter but accepts that of a record.
    bool record = IsRecordType(v->ctype);
    Atype *type = record ? EnvPolyTypeZ(&env->tables)
                         : EnvScalarPolyTypeOfCType(v->ctype, &env->tables);
    LogicVar *var = EnvNewLogicVar(LOGIC_FREE, name, env);
    CoreType *core = LogicVarTypeSet(var, nullptr, type);
    if (!record) var->pre_state = 1;
    // Exactly one binder is added per parameter, because SpecParamBindingLookup pairs the two
    // lists by position. The retain gives the group a reference of its own beside the variable's.
    BinderGroupAddTerm(&b->param_group, var->id, name, CoreTypeRetain(core));
  }
  return b;
}

// The parameter list is borrowed and stays untouched, and so does require, which lies inside spec.
// The specification is released here unless SpecBindingsTakeSpec has already emptied the slot.
void SpecBindingsFree(SpecBindings *bindings) {
  if (bindings == nullptr) return;
  BinderGroupFree(&bindings->param_group);
  BinderGroupFree(&bindings->type_group);
  BinderGroupFree(&bindings->with_group);
  NamedAssertionTableFree(bindings->named_assertions);
  AssertionListFree(bindings->require_states);
  FuncSpecFree(bindings->spec);
  free(bindings);
}

FuncSpec *SpecBindingsTakeSpec(SpecBindings *bindings) {
  FuncSpec *spec = bindings->spec;
  // Without this, SpecBindingsFree would also release the specification that the caller now owns.
  bindings->spec = nullptr;
  return spec;
}

// Finds the parameter by pointer or by id, then takes the binder at the same position. The counter
// advances on skipped entries too, which keeps it in step: the second parameter is found at i = 1
// and uses binder 1. A variable outside the list ends the run.
LogicVar *SpecParamBindingLookup(SpecBindings *bindings, ProgVar *var, SymbolEnv *env) {
  if (bindings == nullptr) FatalSyntaxError("Function specification parameter binding is unavailable");
  size_t i = 0;
  for (PtrListNode *n = bindings->params != nullptr ? bindings->params->head : nullptr;
       n != nullptr; n = n->next, i++) {
    ProgVar *p = static_cast<ProgVar *>(n->ptr);
    if (p == nullptr || (p != var && p->id != var->id)) continue;
    BinderDecl *decl = i < BinderGroupSize(&bindings->param_group)
                           ? BinderGroupAt(&bindings->param_group, i)
                           : nullptr;
    LogicVar *logic = decl != nullptr ? EnvFindLogicVarById(decl->id, env) : nullptr;
    if (logic == nullptr) {
      FatalInternalError("missing logical binding for function parameter `%s'",
                         NameOr(var->name, "<anonymous>"));
    }
    return logic;
  }
  FatalSyntaxError("Program variable `%s' is not a parameter of this function specification",
                   NameOr(var->name, "<anonymous>"));
}

// ---------------------------------------------------------------------------
// Values and addresses

ExprVal *LowerValue(ParsedAssertion *term, LoweringContext *ctx) {
  return LowerValueMarked(term, ctx, false);
}

// Gives the location of an lvalue without reading what is stored there, so no cell is needed for
// the outermost object. Inner pointers are still read: the address of *p is the value of p, and
// lowering p may itself add a cell.
ExprVal *LowerAddress(ParsedAssertion *t, LoweringContext *ctx) {
  if (t == nullptr) FatalSyntaxError("Cannot take the address of a missing expression");
  AtTerm(t);
  switch (static_cast<ParsedAssertionKind>(t->kind)) {
    case PA_VAR: {
      ProgVar *v = t->prog_var;
      if (v == nullptr) FatalSyntaxError("Program variable expression is unresolved");
      // A scalar parameter is bound to its value and has no address to give. A record parameter
      // passes this test because its binding is already an address.
      if (ctx->mode == 1 && v->kind == PROGVAR_LOCAL && !IsRecordType(v->ctype)) {
        FatalSyntaxError("Address of variable is inaccessible");
      }
      return LowerProgVarAddress(v, ctx);
    }
    case PA_TYPED:
    case PA_BRANCH_QUALIFIED:
    case PA_TYPE_APPLY:
      return LowerAddress(t->operand, ctx);
    case PA_DEREF:
      if (t->operand == nullptr) FatalSyntaxError("Dereference expression is missing its operand");
      return LowerValue(t->operand, ctx);
    case PA_INDEX: {
      if (t->operand == nullptr || t->index == nullptr) {
        FatalSyntaxError("Array indexing expression is incomplete");
      }
      if (AnnotIsLogicTerm(t->operand)) FatalSyntaxError("Cannot take the address of an rvalue");
      // The first element of an array lies at the array's own address, so a[0] reuses that term
      // and compares equal to a. The shortcut needs an array type and a literal zero; p[0] on a
      // pointer keeps an offset term with index 0.
      if (IsArrayType(t->operand->ctype) && t->index->kind == PA_INT_LIT &&
          t->index->int_value == 0) {
        return LowerValue(t->operand, ctx);
      }
      // Separate statements fix the order: whatever the index adds to the target comes before what
      // the base adds.
      ExprVal *index = LowerValue(t->index, ctx);
      ExprVal *base = LowerValue(t->operand, ctx);
      // Without a type on the node, the offset is counted in elements of NimbratypeInt(0).
      Nimbratype *element = t->ctype != nullptr ? TransType(t->ctype) : NimbratypeInt(0);
      return ExprValNewPtrOffset(base, index, element);
    }
    case PA_DOT:
      if (t->field == nullptr || t->operand == nullptr) {
        FatalSyntaxError("Field expression is unresolved");
      }
      RejectBitField(t->field);
      return ExprValNewFieldAddr(LowerAddress(t->operand, ctx), t->field->id);
    case PA_ARROW:
      if (t->field == nullptr || t->operand == nullptr) {
        FatalSyntaxError("Pointer field expression is unresolved");
      }
      RejectBitField(t->field);
      return ExprValNewFieldAddr(LowerValue(t->operand, ctx), t->field->id);
    case PA_RETURN:
      // A returned record is represented by its address, like a record parameter, so the bound
      // value serves as the location. A scalar result has no location and ends in the error below.
      if (ctx->ret != nullptr && IsRecordType(t->ctype)) {
        ctx->ret->used = 1;
        return ExprValDeepCopy(ctx->ret->value);
      }
      FatalSyntaxError("Cannot take the address of an rvalue");
    case PA_SHADOW:
      FatalSyntaxError("Shadow assertion cannot be translated to an address");
    case PA_CONNECTIVE:
    case PA_QUANT:
    case PA_EMP:
    case PA_TRUE:
    case PA_FALSE:
    case PA_STORE:
    case PA_HAS_PERMISSION:
    case PA_ARR:
    case PA_SATISFIES:
      ExpectedExpression();
    case PA_INT_LIT:
    case PA_FLOAT_LIT:
    case PA_REAL_LIT:
    case PA_LOGIC_VAR:
    case PA_BINOP:
    case PA_UNOP:
    case PA_CAST:
    case PA_APPLY:
    case PA_ADDRESS_OF:
    case PA_ENUMERATOR:
    case PA_SIZEOF:
    case PA_AT_NAME:
    case PA_FIELD_ADDRESS:
    case PA_POINTER_OFFSET:
    case PA_TIME_COST:
    case PA_STRING_LIT:
      FatalSyntaxError("Cannot take the address of an rvalue");
  }
  FatalSyntaxError("Cannot take the address of an rvalue");
}

// Globals and functions have a fixed address variable, and in a specification a local stands for
// its binding. Otherwise the target's own table is asked first, then the current states, then the
// source, and at last the variable's own address id. An address found outside the target is
// entered there, so later references to the variable agree with this one.
ExprVal *LowerProgVarAddress(ProgVar *v, LoweringContext *ctx) {
  const char *name = NameOr(v->name, "<anonymous>");
  if (v->kind == PROGVAR_GLOBAL || v->kind == PROGVAR_FUNCTION) {
    // Zero serves as "no address assigned", here and in the fallback for locals below.
    if (v->addr_id == 0) FatalSyntaxError("Program variable address is unavailable");
    return ExprValNewVar(v->addr_id);
  }
  if (ctx->mode == 1) return ExprValNewVar(SpecParamBindingLookup(ctx->bindings, v, ctx->env)->id);
  ExprVal *bound = LocalFind(v->id, ctx->target->local_list);
  if (bound != nullptr) return ExprValDeepCopy(bound);
  ExprVal *address = nullptr;
  // When states are given they decide alone. A local missing from them is an error, even if the
  // source or the variable itself could supply an address.
  if (ctx->states != nullptr) {
    address = LocalAddressInStates(v, ctx->states);
  } else if (ctx->source != nullptr &&
             (bound = LocalFind(v->id, ctx->source->local_list)) != nullptr) {
    address = ExprValDeepCopy(bound);
  } else if (v->addr_id != 0) {
    address = ExprValNewVar(v->addr_id);
  } else {
    FatalSyntaxError("Local variable `%s' is unavailable in the current state", name);
  }
  if (!LocalInsert(v->id, address, ctx->target->local_list)) {
    FatalInternalError("cannot bind local variable `%s' while lowering an assertion", name);
  }
  return address;
}

// Looks for the value in three steps: a cell in the target, a cell in the source that is copied
// over, and a new cell with an unknown value. After the last two the target holds the cell, so the
// next read of the address ends at the first step.
ExprVal *LowerLoadCell(ExprVal *addr, CType *type, const char *format, const char *name,
                       LoweringContext *ctx) {
  // The given address is no longer needed once a cell is found. The value is copied because the
  // atom in the target keeps its own.
  const ExprVal *held = AssertionFindDataAtValue(ctx->target, addr);
  if (held != nullptr) {
    ExprValFree(addr);
    return ExprValDeepCopy(held);
  }
  // When source and target are the same assertion, the search above has already covered it.
  Sep *cell = ctx->source != nullptr && ctx->source != ctx->target
                  ? AssertionFindDataAt(ctx->source, addr)
                  : nullptr;
  if (cell != nullptr && cell->tag == SEP_DATA_AT) {
    ExprValFree(addr);
    ctx->target->sep_list = SepListPrepend(SepDeepCopy(cell), ctx->target->sep_list);
    // The copied cell mentions variables that the source binds. Making them free lets the target
    // refer to the same variables instead of binding them a second time.
    ExprValMarkExistsFree(cell->data_at.value, ctx->env);
    return ExprValDeepCopy(cell->data_at.value);
  }
  // The format applies only when there is a name: "%s_v" with "p" gives "p_v", but a null name
  // gives plain "v", not "_v".
  std::string var_name = name != nullptr ? FormatName(format, name) : "v";
  LogicVar *var = NewExistential(var_name.c_str(), LowerCellValueType(type, ctx->env), ctx->env);
  // Entering the variable in the created set marks its value as unknown, so that it can be
  // replaced by an equal one afterwards.
  LowerDeclareCreatedExist(var->id, ctx);
  Sep *atom = SepNewDataAt(addr, TransType(type), ExprValNewVar(var->id));
  ctx->target->sep_list = SepListPrepend(atom, ctx->target->sep_list);
  // The atom has taken over the variable term built above, so the caller gets a second one for the
  // same id.
  return ExprValNewVar(var->id);
}

// ---------------------------------------------------------------------------
// Arrays

ExprVal *LowerArrayValue(ParsedAssertion *t, LoweringContext *ctx) {
  // A logic term already denotes the list itself and needs no array atom.
  if (AnnotIsLogicTerm(t)) return LowerValue(t, ctx);
  AtTerm(t);
  CType *type = Resolved(t->ctype);
  ExprVal *length = nullptr;
  // Only an array type states its length: int[10] gives 10. For a pointer the length stays null,
  // and LowerArrayContents must find it on the pointer's variable or in an existing atom.
  if (type != nullptr && type->tag == CTYPE_ARRAY) length = ExprValNewConst(type->array.length);
  // The flag has to be false here. With true, a bare variable would be sent back to this function
  // without end.
  ExprVal *address = LowerValueMarked(t, ctx, false);
  const char *name = ExprValVarName(address, ctx->env);
  // An array variable's contents are named after the variable, not its address.
  if (t->kind == PA_VAR && t->prog_var != nullptr && IsArrayType(t->ctype)) {
    name = t->prog_var->name;
  }
  return LowerArrayContents(address, length, PointeeOf(type), name, ctx);
}

ExprVal *LowerArrayContents(ExprVal *addr, ExprVal *length, CType *element, const char *name,
                            LoweringContext *ctx) {
  for (SepList *n = ctx->target->sep_list; n != nullptr; n = n->next) {
    const Sep *sep = n->sep;
    // Array atoms carry address, length and contents in that order, so a shorter argument list has
    // no contents to return. The match is by address alone, and an atom found this way is used
    // whatever length the caller passed.
    if (!SepIsArrayPredAtom(sep) || ExprValListLength(sep->pred.args) < 3) continue;
    ExprValListNode *first = sep->pred.args->head;
    if (!ExprValEqual(first->value, addr)) continue;
    ExprValFree(addr);
    ExprValFree(length);
    return ExprValDeepCopy(first->next->next->value);
  }
  // A variable that carries its own array element type and length overrides what the C type says.
  // Both must be present; otherwise the caller's element and length stand. The replaced length is
  // freed because this function owns it.
  if (addr->tag == EXPR_VAL_APP && addr->app.ref.kind == LOGIC_REF_FREE) {
    LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(addr->app.ref.value), ctx->env);
    if (var != nullptr && var->array_ctype != nullptr && var->array_length != nullptr) {
      element = var->array_ctype;
      ExprValFree(length);
      length = ExprValDeepCopy(var->array_length);
    }
  }
  // Reached for a plain pointer with no array atom in the target and no recorded length, since
  // nothing then tells how far the array extends.
  if (length == nullptr) FatalSyntaxError("Cannot infer size of array");
  int32_t pred = ArrayPredIdForElemType(element);
  // Contents reached through p are called "p_l", and "arr" when there is no name to build on.
  std::string var_name = name != nullptr ? std::string(name) + "_l" : "arr";
  Atype *list_z = AtypeNewApp(EnvPolyTypeList(&ctx->env->tables), EnvPolyTypeZ(&ctx->env->tables));
  LogicVar *contents = NewExistential(var_name.c_str(), list_z, ctx->env);
  // The order of these arguments must match the search above, which compares the first and returns
  // the third. A different order would make the next read of this array miss the atom or return
  // the wrong term.
  ExprValList *args = ExprValListNew();
  ExprValListAppend(addr, args);
  ExprValListAppend(length, args);
  ExprValListAppend(ExprValNewVar(contents->id), args);
  ctx->target->sep_list =
      SepListPrepend(SepNewPred(pred, PolyTypeListNew(), args), ctx->target->sep_list);
  AssertionDeclareExistVar(ctx->target, contents->id, ctx->env);
  return ExprValNewVar(contents->id);
}

// ---------------------------------------------------------------------------
// Applications

ExprVal *LowerFunctionApp(ParsedAssertion *t, LoweringContext *ctx) {
  if (t == nullptr) FatalSyntaxError("Function application is missing");
  AtTerm(t);
  auto strip = [](ParsedAssertion *n) {
    while (n != nullptr && (n->kind == PA_TYPED || n->kind == PA_TYPE_APPLY)) n = n->operand;
    return n;
  };
  ExprValList *args = ExprValListNew();
  ParsedAssertion *node = strip(t);
  while (node != nullptr && node->kind == PA_APPLY) {
    ExprValListPrepend(LowerValue(node->argument, ctx), args);
    node = strip(node->function);
  }
  if (node == nullptr) FatalSyntaxError("Function application is missing");
  if (node->kind != PA_LOGIC_VAR || node->logic_var == nullptr) {
    FatalSyntaxError("Nontrivial function is not supported yet");
  }
  LogicVar *var = node->logic_var;
  // A given variable belongs to particular states, so all the current ones must list it. With no
  // states the loop does nothing.
  if (var->is_given) {
    for (AssertionList *s = ctx->states; s != nullptr; s = s->next) {
      if (s->assertion == nullptr || BinderGroupFindById(&s->assertion->given_vars, var->id) ==
                                         nullptr) {
        FatalSymexecError("Using given variable that does not belong to this branch");
      }
    }
  }
  // Type arguments are read from the variable node at the head. The type-application wrappers
  // passed on the way contribute none.
  PolyTypeList *type_args = AnnotTypeArgsToPolyTypeList(node->type_args, ctx->env);
  return ExprValNewApp(var->id, type_args, args);
}

PolyTypeList *AnnotTypeArgsToPolyTypeList(const TypeParamList *args, SymbolEnv *env) {
  PolyTypeList *out = PolyTypeListNew();
  for (const TypeParamList *a = args; a != nullptr; a = a->next) {
    Atype *t = AtypeResolve(a->type);
    // A name parsed as a type variable may in fact be a declared constant type. In that case it
    // becomes an application of that type's id to no arguments, and other variables go through the
    // general conversion, where a null result is an error.
    if (t != nullptr && (t->tag == ATYPE_UVAR || t->tag == ATYPE_QVAR) && t->var.name != nullptr) {
      atype *declared = EnvLookupAtype(t->var.name, env);
      if (declared != nullptr && declared->is_const) {
        PolyTypeListAppend(PolyTypeApp(static_cast<uint32_t>(declared->id), PolyTypeListNew()),
                           out);
        continue;
      }
    }
    PolyType *converted = t != nullptr ? AnnotTypeToPolyType(t) : nullptr;
    if (converted == nullptr) {
      FatalSyntaxError("Unexpected quantified type variable in concrete type translation");
    }
    PolyTypeListAppend(converted, out);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Named assertions and branches

ExprVal *LowerNamedAssertionRef(const char *name, ParsedAssertion *term, AssertionList *states,
                                LoweringContext *ctx) {
  NamedAssertionTable *table = nullptr;
  IdList *ids = nullptr;
  // In a specification the caller's states are ignored. References there mean the function's entry
  // state, so copies of the lowered Require take their place.
  if (ctx->mode == 1) {
    SpecBindings *b = ctx->bindings;
    if (b == nullptr) FatalSyntaxError("Function specification parameter binding is unavailable");
    // The entry copies are made on the first reference. If they are still missing afterwards, the
    // Require clause is itself being lowered and there is no entry state to refer to.
    SpecBindingsPrepareEntryState(b, ctx->env);
    if (b->require_states == nullptr) {
      FatalSyntaxError("Named assertion `%s' is not available while defining Require",
                       NameOr(name, ""));
    }
    states = b->require_states;
    table = b->named_assertions;
    ids = NamedAssertionAvailableIds(&b->with_group, &b->param_group);
  } else {
    const char *spec_name = nullptr;
    // Outside a specification, all states must belong to one function specification, since its
    // name selects the variables that the reference may use.
    if (!AssertionListCommonSpecName(states, &spec_name)) {
      FatalSyntaxError("%s is ambiguous across function specifications",
                       "named assertion reference");
    }
    if (spec_name == nullptr) {
      FatalSyntaxError("%s is unavailable without a current symbolic state",
                       "named assertion reference");
    }
    EphemeralEnv *level = ctx->env->ephemeral;
    if (level == nullptr || level->current_function == nullptr ||
        level->named_assertions == nullptr) {
      FatalSyntaxError("Named assertions require a function verification context");
    }
    const EnvVerifySpec *spec = level->verify_specs;
    while (spec != nullptr && (spec->name == nullptr || strcmp(spec->name, spec_name) != 0)) {
      spec = spec->next;
    }
    if (spec == nullptr) FatalInternalError("missing current specification");
    table = level->named_assertions;
    ids = NamedAssertionAvailableIds(spec->with_group, spec->param_group);
  }
  // The expression and the id list are only borrowed by the resolver, so both are freed once the
  // value is there.
  Cexpr *expr = AnnotToCexpr(term);
  ExprVal *value = NamedAssertionResolve(table, name, expr, states, ids, ctx->env);
  CexprFree(expr);
  IdListFree(ids);
  return value;
}

AssertionList *SelectBranchByName(AssertionList *states, const char *branch) {
  if (states == nullptr) FatalSyntaxError("%s does not exist", kCurrentAssertion);
  AssertionList *selected = nullptr;
  for (AssertionList *s = states; s != nullptr; s = s->next) {
    const char *own = s->assertion != nullptr ? s->assertion->branch_name : nullptr;
    // A null name or "all" matches any state and "unnamed" matches states without a name. With
    // states "x" and "y", asking for "y" selects the second, while "all" matches both and is
    // rejected as undetermined; with a single state it succeeds.
    bool match = branch == nullptr || strcmp(branch, "all") == 0 ||
                 (own != nullptr ? strcmp(branch, own) == 0 : strcmp(branch, "unnamed") == 0);
    if (!match) continue;
    if (selected != nullptr) {
      FatalSyntaxError("%s at branch `%s' is not determined", kCurrentAssertion,
                       NameOr(branch, "<unspecified>"));
    }
    selected = s;
  }
  if (selected == nullptr) {
    FatalSyntaxError("No branch `%s' found for %s", NameOr(branch, "<unspecified>"),
                     kCurrentAssertion);
  }
  return selected;
}

// Runs the term as a C expression on a copy of the selected state and takes the value left on top
// of the resulting stack. Working on a copy leaves the current state as it was.
ExprVal *LowerBranchQualifiedValue(AssertionList *states, const char *branch,
                                   ParsedAssertion *term, LoweringContext *ctx) {
  AssertionList *selected = SelectBranchByName(states, branch);
  AssertionList *one = AssertionListPrepend(AssertionDeepCopy(selected->assertion), nullptr);
  Cexpr *expr = AnnotToCexpr(term);
  CexprExecStateSet *set = ExprExecFromAssertions(one, expr, ctx->env);
  CexprFree(expr);
  CexprExecState *first = set != nullptr ? set->states : nullptr;
  if (first == nullptr || StackTop(first) == nullptr) {
    FatalSyntaxError("%s error", kCurrentAssertion);
  }
  ExprVal *value = ExprValDeepCopy(StackTop(first));
  // The value may mention variables and facts that the evaluation introduced, so its side
  // conditions and binders move into the target with it. Without a target the value is returned
  // alone.
  if (ctx->target != nullptr) {
    ctx->target->prop_list =
        PropListConcat(ctx->target->prop_list, PropListDeepCopy(first->side_props));
    BinderGroupMerge(&ctx->target->exist_list, &first->binders);
  }
  if (ctx->postcondition) ExprValMarkExistsFree(value, ctx->env);
  // The value is a term of an annotation that the program never runs: the
  // evaluation's obligations are not the program's and are dropped (a read
  // without permission has already stopped the run).
  WitnessSetFree(set->witnesses);
  // The witnesses have just been freed, so the slot is emptied before the set that holds it is
  // released.
  set->witnesses = nullptr;
  CexprExecStateSetFree(set);
  return value;
}

// ---------------------------------------------------------------------------
// C expressions

Cexpr *AnnotToCexpr(const ParsedAssertion *term) {
  if (term == nullptr) FatalSyntaxError("Cannot translate missing assertion expression");
  const ParsedAssertion *t = SkipWrappers(term, false);
  if (t == nullptr) FatalSyntaxError("Cannot translate missing assertion expression");
  AtTerm(t);
  // Called anew for each node, since a C expression node gets a type object of its own.
  auto type = [t]() { return t->ctype != nullptr ? TransType(t->ctype) : NimbratypeInt(0); };
  switch (static_cast<ParsedAssertionKind>(t->kind)) {
    case PA_INT_LIT:
      return WithOrigin(CexprNewRawConst(t->int_value, type()), t);
    case PA_FLOAT_LIT: {
      FloatLit lit;
      FloatLitFromValue(&lit, &t->float_value);
      return WithOrigin(CexprNewFloatConst(lit, type()), t);
    }
    case PA_VAR:
      if (t->prog_var == nullptr) FatalSyntaxError("Program variable expression is unresolved");
      return WithOrigin(CexprNewVar(t->prog_var->id, type()), t);
    case PA_BINOP: {
      Cexpr *left = AnnotToCexpr(t->left);
      Cexpr *right = AnnotToCexpr(t->right);
      return WithOrigin(CexprNewBinop(t->op, left, right, type()), t);
    }
    case PA_UNOP:
      return WithOrigin(CexprNewUnop(t->op, AnnotToCexpr(t->operand), type()), t);
    case PA_CAST:
      return WithOrigin(CexprNewCast(AnnotToCexpr(t->operand), type()), t);
    case PA_DEREF:
      return WithOrigin(CexprNewDeref(AnnotToCexpr(t->operand), type()), t);
    case PA_ADDRESS_OF:
      return WithOrigin(CexprNewAddrOf(AnnotToCexpr(t->operand), type()), t);
    case PA_INDEX: {
      Cexpr *base = AnnotToCexpr(t->operand);
      Cexpr *index = AnnotToCexpr(t->index);
      return WithOrigin(CexprNewIndex(base, index, type()), t);
    }
    case PA_DOT:
      if (t->field == nullptr) FatalSyntaxError("Field expression is unresolved");
      return WithOrigin(FieldCexpr(AnnotToCexpr(t->operand), t->field, type()), t);
    case PA_ARROW: {
      if (t->field == nullptr || t->field->owner == nullptr) {
        FatalSyntaxError("Pointer field expression is unresolved");
      }
      // p->f is built as (*p).f. The inner dereference has no term of its own, so its type comes
      // from the record that owns the field.
      Cexpr *record = WithOrigin(
          CexprNewDeref(AnnotToCexpr(t->operand), RecordNimbratype(t->field->owner)), t);
      return WithOrigin(FieldCexpr(record, t->field, type()), t);
    }
    case PA_ENUMERATOR:
      if (t->enumerator == nullptr) FatalSyntaxError("Enum literal expression is unresolved");
      return WithOrigin(CexprNewConst(t->enumerator->value, NimbratypeInt(0)), t);
    case PA_SIZEOF:
      if (t->named_ctype == nullptr) FatalSyntaxError("sizeof expression is missing its type");
      return WithOrigin(CexprNewSizeof(TransType(t->named_ctype), type()), t);
    case PA_FIELD_ADDRESS: {
      if (t->field == nullptr || t->field->owner == nullptr) {
        FatalSyntaxError("Field address expression is unresolved");
      }
      Cexpr *record = WithOrigin(
          CexprNewDeref(AnnotToCexpr(t->pointer), RecordNimbratype(t->field->owner)), t);
      // Here the address of p's field f is built as &((*p).f). The inner field has the field's
      // declared type, while the node's type describes the resulting pointer.
      Cexpr *field = WithOrigin(FieldCexpr(record, t->field, TransType(t->field->ctype)), t);
      return WithOrigin(CexprNewAddrOf(field, type()), t);
    }
    case PA_STRING_LIT:
      return WithOrigin(CexprNewString(t->text != nullptr ? t->text : "", type()), t);
    case PA_REAL_LIT:
      FatalSyntaxError("Unexpected real literal in C expression translation");
    case PA_SHADOW:
      FatalSyntaxError("Shadow assertion cannot be translated to a C expression");
    case PA_LOGIC_VAR:
    case PA_CONNECTIVE:
    case PA_APPLY:
    case PA_TYPED:
    case PA_TYPE_APPLY:
    case PA_QUANT:
    case PA_EMP:
    case PA_RETURN:
    case PA_AT_NAME:
    case PA_TRUE:
    case PA_FALSE:
    case PA_STORE:
    case PA_HAS_PERMISSION:
    case PA_POINTER_OFFSET:
    case PA_ARR:
    case PA_SATISFIES:
    case PA_TIME_COST:
    case PA_BRANCH_QUALIFIED:
      break;
  }
  // The hint must be added before the fatal error, which does not return. The rendered text is a
  // new string and is released in between.
  char *text = ParsedAssertionToString(t);
  AddErrorHint("Now parsing : %s with type :%d", text, t->kind);
  free(text);
  FatalSyntaxError("Expected C expression");
}

// ---------------------------------------------------------------------------
// Small queries

const char *ExprValVarName(const ExprVal *value, SymbolEnv *env) {
  if (value == nullptr || value->tag != EXPR_VAL_APP || value->app.ref.kind != LOGIC_REF_FREE ||
      !ExprValListIsEmpty(value->app.args)) {
    return nullptr;
  }
  LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(value->app.ref.value), env);
  return var != nullptr ? var->name : nullptr;
}

void ExprValMarkExistsFree(const ExprVal *value, SymbolEnv *env) { MarkExistsFree(value, env); }

Atype *LowerCellValueType(CType *type, SymbolEnv *env) {
  // Records have no scalar logic type, so Z stands in for them, as it does for record parameters
  // in SpecBindingsNew.
  if (IsRecordType(type)) return EnvPolyTypeZ(&env->tables);
  return EnvPolyTypeOfCType(type, env);
}

int32_t AnnotIsLogicTerm(const ParsedAssertion *term) {
  const ParsedAssertion *t = term;
  // Index nodes are passed through, so l[i][j] counts as a logic term when l does. A cast or a
  // branch qualifier stops the walk and gives 0.
  while (t != nullptr &&
         (t->kind == PA_TYPED || t->kind == PA_TYPE_APPLY || t->kind == PA_INDEX)) {
    t = t->operand;
  }
  return t != nullptr && (t->kind == PA_LOGIC_VAR || t->kind == PA_APPLY);
}

int32_t AnnotIsMemoryLvalue(const ParsedAssertion *term, const LoweringContext *ctx) {
  const ParsedAssertion *t = SkipWrappers(term, false);
  if (t == nullptr) return 0;
  switch (t->kind) {
    case PA_VAR:
      // In a specification a parameter is its logic value and not a place in memory, so a bare
      // variable counts as an lvalue only in mode 0.
      return ctx->mode == 0;
    case PA_DEREF:
    case PA_DOT:
    case PA_ARROW:
      return 1;
    case PA_INDEX:
      return !AnnotIsLogicTerm(t->operand);
    case PA_RETURN:
      return IsRecordType(t->ctype);
    case PA_SHADOW:
      AtTerm(t);
      FatalSyntaxError("Shadow assertion cannot be used as a left value");
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Pointer arithmetic

ExprVal *CancelSizeofFactor(ExprVal *index, const StoreCType *element) {
  if (index == nullptr) return nullptr;
  auto is_size = [element](const ExprVal *v) {
    return v != nullptr && v->tag == EXPR_VAL_SIZEOF && StoreCTypeEqual(v->size_type, element);
  };
  if (index->tag == EXPR_VAL_UNOP && index->unop.op == EXPR_UNOP_NEG) {
    index->unop.operand = CancelSizeofFactor(index->unop.operand, element);
    return index;
  }
  if (index->tag != EXPR_VAL_BINOP || index->binop.op != EXPR_BINOP_MUL) return index;
  ExprVal *kept = nullptr;
  if (is_size(index->binop.left)) {
    kept = index->binop.right;
    // The factor to keep is detached first, because freeing the product would free it as well.
    index->binop.right = nullptr;
  } else if (is_size(index->binop.right)) {
    kept = index->binop.left;
    index->binop.left = nullptr;
  } else {
    return index;
  }
  ExprValFree(index);
  return kept;
}

ExprVal *LowerPointerAdd(ExprVal *pointer, ExprVal *index, CType *pointee) {
  StoreCType *element = StorageOf(pointee);
  // The element type is compared here before the new node takes it over in the next line, so a
  // single object serves both uses.
  ExprVal *count = CancelSizeofFactor(index, element);
  return ExprValNewPtrOffsetStore(pointer, count, element);
}

// ---------------------------------------------------------------------------
// Trees and id lists

ParsedAssertion *ParsedAssertionCloneResolved(const ParsedAssertion *node) {
  if (node == nullptr) return nullptr;
  // The whole tree is checked before anything is copied, so an unknown kind anywhere ends the run
  // without a partial clone.
  CheckCloneKinds(node);
  ParsedAssertion *copy = ParsedAssertionCopy(node);
  DropValueNames(copy);
  return copy;
}

// Keeps the order of first appearance: adding 4 to [7, 4] returns the list as it was, and adding 9
// puts it at the end. Callers must go on with the returned list.
IdList *IdListAppendUnique(IdList *list, uint32_t id) {
  if (IdListMember(id, list)) return list;
  return IdListSnoc(id, list);
}
