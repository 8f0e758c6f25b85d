// Construction, copy and release of annotation parse trees.
#include "frontend/parsed_assertion.h"

#include <cstdlib>
#include <vector>

#include "common/memory.h"
#include "compiler/logic_type.h"
#include "frontend/parse_tree_alloc.h"
#include "semantics/ctype.h"

using namespace parse_tree_alloc;

namespace {

ParsedAssertion *NewNode(int32_t kind) {
  auto *node = static_cast<ParsedAssertion *>(xmalloc(sizeof(ParsedAssertion)));
  *node = ParsedAssertion{};
  node->loc = LocCurrent();
  node->kind = kind;
  return node;
}

// A node built around an operand takes the operand's location.
ParsedAssertion *NewNodeAt(int32_t kind, const ParsedAssertion *from) {
  ParsedAssertion *node = NewNode(kind);
  if (from != nullptr) ParsedAssertionSetLocationFrom(node, from->loc);
  return node;
}

CType *ShareCType(CType *type) {
  if (type != nullptr) type->references++;
  return type;
}

}  // namespace

Atype *ParserLogicTypeRetain(Atype *type) { return type != nullptr ? AtypeRetain(type) : nullptr; }

void ParsedAssertionSetLocationFrom(ParsedAssertion *node, const SourceLocation *loc) {
  if (node == nullptr) return;
  LocFree(node->loc);
  node->loc = LocCopy(loc);
}

void ParsedAssertionSetLocation(ParsedAssertion *node, const char *file, int32_t line,
                                int32_t column) {
  if (node == nullptr) return;
  LocFree(node->loc);
  node->loc = LocNew(file, line, column);
}

// ---------------------------------------------------------------------------
// Constructors

ParsedAssertion *ParsedAssertionIntLiteral(uint64_t value) {
  ParsedAssertion *node = NewNode(PA_INT_LIT);
  node->int_lit.value = value;
  return node;
}

ParsedAssertion *ParsedAssertionFloatLiteral(FloatValue value) {
  ParsedAssertion *node = NewNode(PA_FLOAT_LIT);
  node->float_lit.value = value;
  return node;
}

ParsedAssertion *ParsedAssertionRealLiteral(RealLit *value) {
  ParsedAssertion *node = NewNode(PA_REAL_LIT);
  node->real_lit.value = value;
  return node;
}

ParsedAssertion *ParsedAssertionVar(char *name) {
  ParsedAssertion *node = NewNode(PA_VAR);
  node->var.name = name;
  return node;
}

ParsedAssertion *ParsedAssertionIntrinsicVar(int32_t intrinsic_id, char *name) {
  ParsedAssertion *node = NewNode(PA_VAR);
  node->var.name = name;
  node->var.intrinsic_id = intrinsic_id;
  return node;
}

ParsedAssertion *ParsedAssertionLogicVar(LogicVar *logic_var) {
  ParsedAssertion *node = NewNode(PA_LOGIC_VAR);
  node->logic_var.logic_var = logic_var;
  return node;
}

ParsedAssertion *ParsedAssertionBinary(int32_t op, ParsedAssertion *left, ParsedAssertion *right) {
  ParsedAssertion *node = NewNodeAt(PA_BINOP, left);
  node->binary.op = op;
  node->binary.left = left;
  node->binary.right = right;
  return node;
}

ParsedAssertion *ParsedAssertionConnective(int32_t op, ParsedAssertion *left,
                                           ParsedAssertion *right) {
  ParsedAssertion *node = NewNodeAt(PA_CONNECTIVE, left);
  node->binary.op = op;
  node->binary.left = left;
  node->binary.right = right;
  return node;
}

ParsedAssertion *ParsedAssertionUnary(int32_t op, ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_UNOP, operand);
  node->unary.op = op;
  node->unary.operand = operand;
  return node;
}

ParsedAssertion *ParsedAssertionCast(ParsedTypeName *type_name, ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_CAST, operand);
  node->typed_operand.type_name = type_name;
  node->typed_operand.operand = operand;
  return node;
}

ParsedAssertion *ParsedAssertionApply(ParsedAssertion *function, ParsedAssertion *argument) {
  ParsedAssertion *node = NewNodeAt(PA_APPLY, function);
  node->apply.function = function;
  node->apply.argument = argument;
  return node;
}

ParsedAssertion *ParsedAssertionTyped(Atype *written_type, ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_TYPED, operand);
  node->typed.written_type = ParserLogicTypeRetain(written_type);
  node->typed.operand = operand;
  return node;
}

ParsedAssertion *ParsedAssertionTypeApply(ParsedAssertion *operand, TypeParamList *type_args) {
  ParsedAssertion *node = NewNodeAt(PA_TYPE_APPLY, operand);
  node->type_apply.operand = operand;
  node->type_apply.type_args = type_args;
  return node;
}

ParsedAssertion *ParsedAssertionDeref(ParsedTypeName *type_name, ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_DEREF, operand);
  node->typed_operand.type_name = type_name;
  node->typed_operand.operand = operand;
  return node;
}

ParsedAssertion *ParsedAssertionAddressOf(ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_ADDRESS_OF, operand);
  node->unary.operand = operand;
  return node;
}

ParsedAssertion *ParsedAssertionIndex(ParsedAssertion *operand, ParsedAssertion *index) {
  ParsedAssertion *node = NewNodeAt(PA_INDEX, operand);
  node->index.operand = operand;
  node->index.index = index;
  return node;
}

ParsedAssertion *ParsedAssertionDot(ParsedAssertion *operand, char *field_name,
                                    ParsedTypeName *type_name) {
  ParsedAssertion *node = NewNodeAt(PA_DOT, operand);
  node->member.operand = operand;
  node->member.field_name = field_name;
  node->member.type_name = type_name;
  return node;
}

ParsedAssertion *ParsedAssertionArrow(ParsedAssertion *operand, char *field_name,
                                      ParsedTypeName *type_name) {
  ParsedAssertion *node = NewNodeAt(PA_ARROW, operand);
  node->member.operand = operand;
  node->member.field_name = field_name;
  node->member.type_name = type_name;
  return node;
}

ParsedAssertion *ParsedAssertionQuantifier(int32_t quantifier, int32_t bracketed, char *name,
                                           ParsedTypeBinder *type_binders, Atype *binder_type,
                                           ParsedAssertion *body) {
  ParsedAssertion *node = NewNodeAt(PA_QUANT, body);
  node->quant.quantifier = quantifier;
  node->quant.bracketed = bracketed;
  node->quant.name = name;
  node->quant.type_binders = type_binders;
  node->quant.binder_type = binder_type;
  node->quant.body = body;
  return node;
}

ParsedAssertion *ParsedAssertionEnumerator(char *name) {
  ParsedAssertion *node = NewNode(PA_ENUMERATOR);
  node->enumerator.name = name;
  return node;
}

ParsedAssertion *ParsedAssertionEmp() { return NewNode(PA_EMP); }

ParsedAssertion *ParsedAssertionReturn() { return NewNode(PA_RETURN); }

ParsedAssertion *ParsedAssertionSizeof(ParsedTypeName *type_name) {
  ParsedAssertion *node = NewNode(PA_SIZEOF);
  node->sizeof_type.type_name = type_name;
  return node;
}

ParsedAssertion *ParsedAssertionAtName(char *name, ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_AT_NAME, operand);
  node->named.name = name;
  node->named.operand = operand;
  return node;
}

ParsedAssertion *ParsedAssertionShadow(ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_SHADOW, operand);
  node->unary.operand = operand;
  return node;
}

ParsedAssertion *ParsedAssertionTrue() { return NewNode(PA_TRUE); }

ParsedAssertion *ParsedAssertionFalse() { return NewNode(PA_FALSE); }

ParsedAssertion *ParsedAssertionStore(ParsedTypeName *type_name, ParsedAssertion *pointer,
                                      ParsedAssertion *value) {
  ParsedAssertion *node = NewNodeAt(PA_STORE, pointer);
  node->store.type_name = type_name;
  node->store.pointer = pointer;
  node->store.value = value;
  return node;
}

ParsedAssertion *ParsedAssertionHasPermission(ParsedTypeName *type_name,
                                              ParsedAssertion *pointer) {
  ParsedAssertion *node = NewNodeAt(PA_HAS_PERMISSION, pointer);
  node->has_permission.type_name = type_name;
  node->has_permission.pointer = pointer;
  return node;
}

ParsedAssertion *ParsedAssertionFieldAddress(ParsedAssertion *pointer, ParsedTypeName *type_name,
                                             char *field_name) {
  ParsedAssertion *node = NewNodeAt(PA_FIELD_ADDRESS, pointer);
  node->field_address.pointer = pointer;
  node->field_address.type_name = type_name;
  node->field_address.field_name = field_name;
  return node;
}

ParsedAssertion *ParsedAssertionPointerOffset(ParsedAssertion *pointer, ParsedAssertion *index,
                                              ParsedTypeName *type_name) {
  ParsedAssertion *node = NewNodeAt(PA_POINTER_OFFSET, pointer);
  node->pointer_offset.pointer = pointer;
  node->pointer_offset.index = index;
  node->pointer_offset.type_name = type_name;
  return node;
}

ParsedAssertion *ParsedAssertionArr(ParsedAssertion *pointer, ParsedTypeName *type_name,
                                    ParsedAssertion *length, ParsedAssertion *contents) {
  ParsedAssertion *node = NewNodeAt(PA_ARR, pointer);
  node->arr.pointer = pointer;
  node->arr.type_name = type_name;
  node->arr.length = length;
  node->arr.contents = contents;
  return node;
}

ParsedAssertion *ParsedAssertionSatisfies(ParsedAssertion *operand, ParsedTypeName *type_name,
                                          ParsedFuncSpec *spec) {
  ParsedAssertion *node = NewNodeAt(PA_SATISFIES, operand);
  node->satisfies.operand = operand;
  node->satisfies.type_name = type_name;
  node->satisfies.spec = spec;
  return node;
}

ParsedAssertion *ParsedAssertionTimeCost() { return NewNode(PA_TIME_COST); }

ParsedAssertion *ParsedAssertionStringLiteral(char *text) {
  ParsedAssertion *node = NewNode(PA_STRING_LIT);
  node->string_lit.text = text;
  return node;
}

ParsedAssertion *ParsedAssertionBranchQualified(char *branch, ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_BRANCH_QUALIFIED, operand);
  node->named.name = branch;
  node->named.operand = operand;
  return node;
}

ParsedAssertion *ParsedAssertionQuantifierChain(int32_t quantifier, int32_t bracketed,
                                                PtrCell *names, ParsedTypeBinder *type_binders,
                                                Atype *binder_type, ParsedAssertion *body) {
  if (names == nullptr) {
    ParsedTypeBinderListFree(type_binders);
    AtypeRelease(binder_type);
    return body;
  }
  // Built from the innermost name outwards; the outermost node takes over the
  // binders and the type reference given, the others get copies of their own.
  std::vector<char *> taken;
  while (names != nullptr) {
    PtrCell *cell = names;
    names = cell->next;
    taken.push_back(static_cast<char *>(cell->value));
    free(cell);
  }
  ParsedAssertion *chain = body;
  for (size_t i = taken.size(); i-- > 0;) {
    bool outermost = i == 0;
    chain = ParsedAssertionQuantifier(
        quantifier, bracketed, taken[i],
        outermost ? type_binders : ParsedTypeBinderListCopy(type_binders),
        outermost ? binder_type : ParserLogicTypeRetain(binder_type), chain);
  }
  return chain;
}

// ---------------------------------------------------------------------------
// Copy

ParsedAssertion *ParsedAssertionCopy(const ParsedAssertion *node) {
  if (node == nullptr) return nullptr;
  ParsedAssertion *copy = nullptr;
  switch (node->kind) {
    case PA_INT_LIT:
      copy = ParsedAssertionIntLiteral(node->int_lit.value);
      break;
    case PA_FLOAT_LIT:
      copy = ParsedAssertionFloatLiteral(node->float_lit.value);
      break;
    case PA_REAL_LIT:
      copy = ParsedAssertionRealLiteral(RealLitCopy(node->real_lit.value));
      break;
    case PA_VAR:
      copy = ParsedAssertionIntrinsicVar(node->var.intrinsic_id, DupName(node->var.name));
      copy->var.prog_var = node->var.prog_var;
      copy->var.var_mode = node->var.var_mode;
      break;
    case PA_LOGIC_VAR:
      copy = ParsedAssertionLogicVar(node->logic_var.logic_var);
      copy->logic_var.type_args = TypeParamListDeepCopy(node->logic_var.type_args);
      break;
    case PA_BINOP:
      copy = ParsedAssertionBinary(node->binary.op, ParsedAssertionCopy(node->binary.left),
                                   ParsedAssertionCopy(node->binary.right));
      break;
    case PA_CONNECTIVE:
      copy = ParsedAssertionConnective(node->binary.op, ParsedAssertionCopy(node->binary.left),
                                       ParsedAssertionCopy(node->binary.right));
      break;
    case PA_UNOP:
      copy = ParsedAssertionUnary(node->unary.op, ParsedAssertionCopy(node->unary.operand));
      break;
    case PA_CAST:
      copy = ParsedAssertionCast(ParsedTypeNameCopy(node->typed_operand.type_name),
                                 ParsedAssertionCopy(node->typed_operand.operand));
      break;
    case PA_APPLY:
      copy = ParsedAssertionApply(ParsedAssertionCopy(node->apply.function),
                                  ParsedAssertionCopy(node->apply.argument));
      break;
    case PA_TYPED:
      copy = ParsedAssertionTyped(node->typed.written_type,
                                  ParsedAssertionCopy(node->typed.operand));
      break;
    case PA_TYPE_APPLY:
      copy = ParsedAssertionTypeApply(ParsedAssertionCopy(node->type_apply.operand),
                                      TypeParamListDeepCopy(node->type_apply.type_args));
      break;
    case PA_DEREF:
      copy = ParsedAssertionDeref(ParsedTypeNameCopy(node->typed_operand.type_name),
                                  ParsedAssertionCopy(node->typed_operand.operand));
      break;
    case PA_ADDRESS_OF:
      copy = ParsedAssertionAddressOf(ParsedAssertionCopy(node->unary.operand));
      break;
    case PA_INDEX:
      copy = ParsedAssertionIndex(ParsedAssertionCopy(node->index.operand),
                                  ParsedAssertionCopy(node->index.index));
      break;
    case PA_DOT:
    case PA_ARROW:
      copy = node->kind == PA_DOT
                 ? ParsedAssertionDot(ParsedAssertionCopy(node->member.operand),
                                      DupName(node->member.field_name),
                                      ParsedTypeNameCopy(node->member.type_name))
                 : ParsedAssertionArrow(ParsedAssertionCopy(node->member.operand),
                                        DupName(node->member.field_name),
                                        ParsedTypeNameCopy(node->member.type_name));
      copy->member.record = node->member.record;
      copy->member.projections = node->member.projections;
      copy->member.field = node->member.field;
      break;
    case PA_QUANT:
      copy = ParsedAssertionQuantifier(node->quant.quantifier, node->quant.bracketed,
                                       DupName(node->quant.name),
                                       ParsedTypeBinderListCopy(node->quant.type_binders),
                                       ParserLogicTypeRetain(node->quant.binder_type),
                                       ParsedAssertionCopy(node->quant.body));
      copy->quant.bound_var = node->quant.bound_var;
      break;
    case PA_ENUMERATOR:
      copy = ParsedAssertionEnumerator(DupName(node->enumerator.name));
      copy->enumerator.enumerator = node->enumerator.enumerator;
      break;
    case PA_EMP:
      copy = ParsedAssertionEmp();
      break;
    case PA_RETURN:
      copy = ParsedAssertionReturn();
      break;
    case PA_SIZEOF:
      copy = ParsedAssertionSizeof(ParsedTypeNameCopy(node->sizeof_type.type_name));
      copy->sizeof_type.named_ctype = ShareCType(node->sizeof_type.named_ctype);
      break;
    case PA_AT_NAME:
      copy = ParsedAssertionAtName(DupName(node->named.name),
                                   ParsedAssertionCopy(node->named.operand));
      break;
    case PA_SHADOW:
      copy = ParsedAssertionShadow(ParsedAssertionCopy(node->unary.operand));
      break;
    case PA_TRUE:
      copy = ParsedAssertionTrue();
      break;
    case PA_FALSE:
      copy = ParsedAssertionFalse();
      break;
    case PA_STORE:
      copy = ParsedAssertionStore(ParsedTypeNameCopy(node->store.type_name),
                                  ParsedAssertionCopy(node->store.pointer),
                                  ParsedAssertionCopy(node->store.value));
      copy->store.named_ctype = ShareCType(node->store.named_ctype);
      break;
    case PA_HAS_PERMISSION:
      copy = ParsedAssertionHasPermission(ParsedTypeNameCopy(node->has_permission.type_name),
                                          ParsedAssertionCopy(node->has_permission.pointer));
      copy->has_permission.named_ctype = ShareCType(node->has_permission.named_ctype);
      break;
    case PA_FIELD_ADDRESS:
      copy = ParsedAssertionFieldAddress(ParsedAssertionCopy(node->field_address.pointer),
                                         ParsedTypeNameCopy(node->field_address.type_name),
                                         DupName(node->field_address.field_name));
      copy->field_address.record = node->field_address.record;
      copy->field_address.field = node->field_address.field;
      break;
    case PA_POINTER_OFFSET:
      copy = ParsedAssertionPointerOffset(ParsedAssertionCopy(node->pointer_offset.pointer),
                                          ParsedAssertionCopy(node->pointer_offset.index),
                                          ParsedTypeNameCopy(node->pointer_offset.type_name));
      copy->pointer_offset.named_ctype = ShareCType(node->pointer_offset.named_ctype);
      break;
    case PA_ARR:
      copy = ParsedAssertionArr(ParsedAssertionCopy(node->arr.pointer),
                                ParsedTypeNameCopy(node->arr.type_name),
                                ParsedAssertionCopy(node->arr.length),
                                ParsedAssertionCopy(node->arr.contents));
      copy->arr.named_ctype = ShareCType(node->arr.named_ctype);
      break;
    case PA_SATISFIES:
      copy = ParsedAssertionSatisfies(ParsedAssertionCopy(node->satisfies.operand),
                                      ParsedTypeNameCopy(node->satisfies.type_name),
                                      ParsedFuncSpecCopy(node->satisfies.spec));
      copy->satisfies.resolved_spec = node->satisfies.resolved_spec;
      break;
    case PA_TIME_COST:
      copy = ParsedAssertionTimeCost();
      break;
    case PA_STRING_LIT:
      copy = ParsedAssertionStringLiteral(DupName(node->string_lit.text));
      break;
    case PA_BRANCH_QUALIFIED:
      copy = ParsedAssertionBranchQualified(DupName(node->named.name),
                                            ParsedAssertionCopy(node->named.operand));
      break;
  }
  if (copy == nullptr) return nullptr;  // a kind no operation knows
  copy->ctype = ShareCType(node->ctype);
  ParsedAssertionSetLocationFrom(copy, node->loc);
  return copy;
}

// ---------------------------------------------------------------------------
// Release

void ParsedAssertionFree(ParsedAssertion *node) {
  if (node == nullptr) return;
  switch (node->kind) {
    case PA_INT_LIT:
    case PA_FLOAT_LIT:
    case PA_EMP:
    case PA_RETURN:
    case PA_TRUE:
    case PA_FALSE:
    case PA_TIME_COST:
      break;
    case PA_REAL_LIT:
      RealLitFree(node->real_lit.value);
      break;
    case PA_VAR:
      free(node->var.name);
      break;
    case PA_ENUMERATOR:
      free(node->enumerator.name);
      break;
    case PA_STRING_LIT:
      free(node->string_lit.text);
      break;
    case PA_AT_NAME:
    case PA_BRANCH_QUALIFIED:
      ParsedAssertionFree(node->named.operand);
      free(node->named.name);
      break;
    case PA_LOGIC_VAR:
      TypeParamListFree(node->logic_var.type_args);
      break;
    case PA_TYPE_APPLY:
      ParsedAssertionFree(node->type_apply.operand);
      TypeParamListFree(node->type_apply.type_args);
      break;
    case PA_BINOP:
    case PA_CONNECTIVE:
      ParsedAssertionFree(node->binary.left);
      ParsedAssertionFree(node->binary.right);
      break;
    case PA_UNOP:
    case PA_ADDRESS_OF:
    case PA_SHADOW:
      ParsedAssertionFree(node->unary.operand);
      break;
    case PA_APPLY:
      ParsedAssertionFree(node->apply.function);
      ParsedAssertionFree(node->apply.argument);
      break;
    case PA_INDEX:
      ParsedAssertionFree(node->index.operand);
      ParsedAssertionFree(node->index.index);
      break;
    case PA_CAST:
    case PA_DEREF:
      ParsedAssertionFree(node->typed_operand.operand);
      ParsedTypeNameFree(node->typed_operand.type_name);
      break;
    case PA_TYPED:
      AtypeRelease(node->typed.written_type);
      ParsedAssertionFree(node->typed.operand);
      break;
    case PA_DOT:
    case PA_ARROW:
      ParsedAssertionFree(node->member.operand);
      free(node->member.field_name);
      ParsedTypeNameFree(node->member.type_name);
      break;
    case PA_QUANT:
      free(node->quant.name);
      AtypeRelease(node->quant.binder_type);
      ParsedTypeBinderListFree(node->quant.type_binders);
      ParsedAssertionFree(node->quant.body);
      break;
    case PA_SIZEOF:
      ParsedTypeNameFree(node->sizeof_type.type_name);
      CTypeRelease(node->sizeof_type.named_ctype);
      break;
    case PA_STORE:
      ParsedAssertionFree(node->store.pointer);
      ParsedAssertionFree(node->store.value);
      ParsedTypeNameFree(node->store.type_name);
      CTypeRelease(node->store.named_ctype);
      break;
    case PA_HAS_PERMISSION:
      ParsedAssertionFree(node->has_permission.pointer);
      ParsedTypeNameFree(node->has_permission.type_name);
      CTypeRelease(node->has_permission.named_ctype);
      break;
    case PA_FIELD_ADDRESS:
      ParsedAssertionFree(node->field_address.pointer);
      ParsedTypeNameFree(node->field_address.type_name);
      free(node->field_address.field_name);
      break;
    case PA_POINTER_OFFSET:
      ParsedAssertionFree(node->pointer_offset.pointer);
      ParsedAssertionFree(node->pointer_offset.index);
      ParsedTypeNameFree(node->pointer_offset.type_name);
      CTypeRelease(node->pointer_offset.named_ctype);
      break;
    case PA_ARR:
      ParsedAssertionFree(node->arr.pointer);
      ParsedAssertionFree(node->arr.length);
      ParsedAssertionFree(node->arr.contents);
      ParsedTypeNameFree(node->arr.type_name);
      CTypeRelease(node->arr.named_ctype);
      break;
    case PA_SATISFIES:
      ParsedAssertionFree(node->satisfies.operand);
      ParsedTypeNameFree(node->satisfies.type_name);
      ParsedFuncSpecFree(node->satisfies.spec);
      break;
  }
  CTypeRelease(node->ctype);
  LocFree(node->loc);
  free(node);
}
