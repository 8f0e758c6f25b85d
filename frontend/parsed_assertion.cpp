// Construction, copy and release of annotation parse trees.
#include "frontend/parsed_assertion.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "common/memory.h"
#include "common/record_pool.h"
#include "compiler/logic_type.h"
#include "frontend/parse_tree_alloc.h"
#include "semantics/ctype.h"

using namespace parse_tree_alloc;

namespace {

// Every contract is parsed into hundreds of these wide nodes and dropped
// once lowered; the general allocator spent a sixth of a run on them. Never
// freed: a node may live until the process ends.
constinit RecordPool Nodes = RecordPoolMake(sizeof(ParsedAssertion), 512);

// The braces after the type initialise the fields, so whatever a kind does not set is empty;
// WithDepth and the copy rely on this. The location starts as an owned copy of the current one and
// may be replaced later by the constructor or the caller.
ParsedAssertion *NewNode(int32_t kind) {
  auto *node = new (PooledRecordNew(&Nodes, true)) ParsedAssertion{};
  node->loc = CopyCurrentLocation();
  node->kind = kind;
  // Already right for a node with nothing below it, which is why constructors without parts return
  // the result of NewNode directly.
  node->depth = 1;
  return node;
}

// An absent part counts as 0, so it never raises the depth of its parent.
int32_t Depth(const ParsedAssertion *a) { return a != nullptr ? a->depth : 0; }

// Starting from 0 means that a node whose parts are all absent gets 0 here and ends up with depth
// 1.
int32_t Deepest(std::initializer_list<int32_t> depths) {
  int32_t deepest = 0;
  for (int32_t d : depths) deepest = d > deepest ? d : deepest;
  return deepest;
}

// Sets the depth of a node whose parts are in place. Fields a kind does not
// use are empty, so one formula serves every kind.
ParsedAssertion *WithDepth(ParsedAssertion *node) {
  // Reads just the stored depths of the direct parts, so the parts must be finished before their
  // parent is built; a later change below is not passed upwards. For x + 1 both leaves have depth
  // 1 and the sum gets 2, and a unary operation around it gets 3.
  int32_t below = Deepest({Depth(node->left), Depth(node->right), Depth(node->operand),
                           Depth(node->function), Depth(node->argument), Depth(node->index),
                           Depth(node->body), Depth(node->pointer), Depth(node->value),
                           Depth(node->length), Depth(node->contents),
                           ParsedTypeNameDepth(node->type_name)});
  // The nested specification is not an assertion node and stores no depth itself, so its two
  // clauses and its array declarations are looked at one by one.
  if (node->spec != nullptr) {
    below = Deepest({below, Depth(node->spec->require), Depth(node->spec->ensure)});
    // Both the length and the element type can hold trees of their own, and the deepest one over
    // the whole list counts.
    for (const ParsedArrayDecl *a = node->spec->arrays; a != nullptr; a = a->next)
      below = Deepest({below, Depth(a->length), ParsedTypeNameDepth(a->element)});
  }
  node->depth = below + 1;
  return node;
}

// A node built around an operand takes the operand's location.
ParsedAssertion *NewNodeAt(int32_t kind, const ParsedAssertion *from) {
  // NewNode has already set the current location, which remains in place when there is no operand
  // to take one from.
  ParsedAssertion *node = NewNode(kind);
  if (from != nullptr) ParsedAssertionSetLocationFrom(node, from->loc);
  return node;
}

// Takes the reference that ParsedAssertionFree later drops with CTypeRelease. Null passes through,
// as a node that has not been checked has no type to share.
CType *ShareCType(CType *type) {
  if (type != nullptr) type->references++;
  return type;
}

}  // namespace

// Lets callers pass an optional type without a test of their own.
Atype *ParserLogicTypeRetain(Atype *type) { return type != nullptr ? AtypeRetain(type) : nullptr; }

// Assigns through the address of the node's slot and does not store the pointer given, because
// every node frees its own location.
void ParsedAssertionSetLocationFrom(ParsedAssertion *node, const SourceLocation *loc) {
  if (node != nullptr) SourceLocationAssign(&node->loc, loc);
}

// Replaces the location outright. The old one is released before file is used, so file must not
// depend on it. The new location may be null when memory is short, which is acceptable for a node.
void ParsedAssertionSetLocation(ParsedAssertion *node, const char *file, int32_t line,
                                int32_t column) {
  if (node == nullptr) return;
  SourceLocationFree(node->loc);
  node->loc = SourceLocationNew(file, line, column);
}

// ---------------------------------------------------------------------------
// Constructors

ParsedAssertion *ParsedAssertionIntLiteral(uint64_t value) {
  ParsedAssertion *node = NewNode(PA_INT_LIT);
  node->int_value = value;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionFloatLiteral(FloatValue value) {
  ParsedAssertion *node = NewNode(PA_FLOAT_LIT);
  node->float_value = value;
  return WithDepth(node);
}

// The literal is taken over, not copied: ParsedAssertionFree passes it to RealLitFree, so the
// caller must not free it.
ParsedAssertion *ParsedAssertionRealLiteral(RealLit *value) {
  ParsedAssertion *node = NewNode(PA_REAL_LIT);
  node->real_value = value;
  return WithDepth(node);
}

// Takes over the name, which must come from the C heap because it is released with free. The same
// holds for the strings handed to the other constructors.
ParsedAssertion *ParsedAssertionVar(char *name) {
  ParsedAssertion *node = NewNode(PA_VAR);
  node->name = name;
  return WithDepth(node);
}

// Gives the same kind of node as a plain variable, told apart by intrinsic_id. ParsedAssertionCopy
// builds every PA_VAR through here, so a plain variable simply keeps the id it had.
ParsedAssertion *ParsedAssertionIntrinsicVar(int32_t intrinsic_id, char *name) {
  ParsedAssertion *node = NewNode(PA_VAR);
  node->name = name;
  node->intrinsic_id = intrinsic_id;
  return WithDepth(node);
}

// The variable is borrowed and not released with the node. Its type arguments are no parameter
// here; whoever stores them in the node gives them to it, since ParsedAssertionFree frees that
// list.
ParsedAssertion *ParsedAssertionLogicVar(LogicVar *logic_var) {
  ParsedAssertion *node = NewNode(PA_LOGIC_VAR);
  node->logic_var = logic_var;
  return WithDepth(node);
}

// Takes over both operands and uses the left one's location, so the node points to where the
// operation begins in the source. Parts are stored before WithDepth is called, as it reads them
// from the node.
ParsedAssertion *ParsedAssertionBinary(int32_t op, ParsedAssertion *left, ParsedAssertion *right) {
  ParsedAssertion *node = NewNodeAt(PA_BINOP, left);
  node->op = op;
  node->left = left;
  node->right = right;
  return WithDepth(node);
}

// Same layout as a binary operation under a separate kind, so op must be read together with kind.
ParsedAssertion *ParsedAssertionConnective(int32_t op, ParsedAssertion *left,
                                           ParsedAssertion *right) {
  ParsedAssertion *node = NewNodeAt(PA_CONNECTIVE, left);
  node->op = op;
  node->left = left;
  node->right = right;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionUnary(int32_t op, ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_UNOP, operand);
  node->op = op;
  node->operand = operand;
  return WithDepth(node);
}

// The type name is taken over along with the operand, and its depth counts too: a cast to a deep
// type can be deeper than its operand suggests.
ParsedAssertion *ParsedAssertionCast(ParsedTypeName *type_name, ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_CAST, operand);
  node->type_name = type_name;
  node->operand = operand;
  return WithDepth(node);
}

// Holds one argument per node, so f x y is two nested applications. With leaves f, x and y the
// inner node gets depth 2 and the outer one 3, and both carry the location of f.
ParsedAssertion *ParsedAssertionApply(ParsedAssertion *function, ParsedAssertion *argument) {
  ParsedAssertion *node = NewNodeAt(PA_APPLY, function);
  node->function = function;
  node->argument = argument;
  return WithDepth(node);
}

// Retains the written type itself, so the caller keeps its own reference and still has to drop it.
// This differs from ParsedAssertionQuantifier, which takes over the reference it is given.
ParsedAssertion *ParsedAssertionTyped(Atype *written_type, ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_TYPED, operand);
  node->written_type = ParserLogicTypeRetain(written_type);
  node->operand = operand;
  return WithDepth(node);
}

// The list of type arguments is taken over and later freed by the node with TypeParamListFree.
ParsedAssertion *ParsedAssertionTypeApply(ParsedAssertion *operand, TypeParamList *type_args) {
  ParsedAssertion *node = NewNodeAt(PA_TYPE_APPLY, operand);
  node->operand = operand;
  node->type_args = type_args;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionDeref(ParsedTypeName *type_name, ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_DEREF, operand);
  node->type_name = type_name;
  node->operand = operand;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionAddressOf(ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_ADDRESS_OF, operand);
  node->operand = operand;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionIndex(ParsedAssertion *operand, ParsedAssertion *index) {
  ParsedAssertion *node = NewNodeAt(PA_INDEX, operand);
  node->operand = operand;
  node->index = index;
  return WithDepth(node);
}

// Operand, field name and type name become the node's property. The record, projections and field
// slots stay empty here and are not owned once they are filled.
ParsedAssertion *ParsedAssertionDot(ParsedAssertion *operand, char *field_name,
                                    ParsedTypeName *type_name) {
  ParsedAssertion *node = NewNodeAt(PA_DOT, operand);
  node->operand = operand;
  node->field_name = field_name;
  node->type_name = type_name;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionArrow(ParsedAssertion *operand, char *field_name,
                                      ParsedTypeName *type_name) {
  ParsedAssertion *node = NewNodeAt(PA_ARROW, operand);
  node->operand = operand;
  node->field_name = field_name;
  node->type_name = type_name;
  return WithDepth(node);
}

// Takes over the name, the type binders and the caller's reference to binder_type, without
// retaining it. A caller that wants to go on using the type must retain it first, as
// ParsedAssertionCopy does. The location comes from the body.
ParsedAssertion *ParsedAssertionQuantifier(int32_t quantifier, int32_t bracketed, char *name,
                                           ParsedTypeBinder *type_binders, Atype *binder_type,
                                           ParsedAssertion *body) {
  ParsedAssertion *node = NewNodeAt(PA_QUANT, body);
  node->quantifier = quantifier;
  node->bracketed = bracketed;
  node->name = name;
  node->type_binders = type_binders;
  node->binder_type = binder_type;
  node->body = body;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionEnumerator(char *name) {
  ParsedAssertion *node = NewNode(PA_ENUMERATOR);
  node->name = name;
  return WithDepth(node);
}

// Has no parts, so the depth of 1 from NewNode stands and WithDepth is not needed.
ParsedAssertion *ParsedAssertionEmp() { return NewNode(PA_EMP); }

ParsedAssertion *ParsedAssertionReturn() { return NewNode(PA_RETURN); }

ParsedAssertion *ParsedAssertionSizeof(ParsedTypeName *type_name) {
  ParsedAssertion *node = NewNode(PA_SIZEOF);
  node->type_name = type_name;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionAtName(char *name, ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_AT_NAME, operand);
  node->name = name;
  node->operand = operand;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionShadow(ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_SHADOW, operand);
  node->operand = operand;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionTrue() { return NewNode(PA_TRUE); }

ParsedAssertion *ParsedAssertionFalse() { return NewNode(PA_FALSE); }

// The location is that of the pointer, the part given first in the source order of operands; type
// name and value are taken over with it.
ParsedAssertion *ParsedAssertionStore(ParsedTypeName *type_name, ParsedAssertion *pointer,
                                      ParsedAssertion *value) {
  ParsedAssertion *node = NewNodeAt(PA_STORE, pointer);
  node->type_name = type_name;
  node->pointer = pointer;
  node->value = value;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionHasPermission(ParsedTypeName *type_name,
                                              ParsedAssertion *pointer) {
  ParsedAssertion *node = NewNodeAt(PA_HAS_PERMISSION, pointer);
  node->type_name = type_name;
  node->pointer = pointer;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionFieldAddress(ParsedAssertion *pointer, ParsedTypeName *type_name,
                                             char *field_name) {
  ParsedAssertion *node = NewNodeAt(PA_FIELD_ADDRESS, pointer);
  node->pointer = pointer;
  node->type_name = type_name;
  node->field_name = field_name;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionPointerOffset(ParsedAssertion *pointer, ParsedAssertion *index,
                                              ParsedTypeName *type_name) {
  ParsedAssertion *node = NewNodeAt(PA_POINTER_OFFSET, pointer);
  node->pointer = pointer;
  node->index = index;
  node->type_name = type_name;
  return WithDepth(node);
}

// Of the four parts, length and contents are ordinary assertions and add to the depth just as
// pointer and type name do.
ParsedAssertion *ParsedAssertionArr(ParsedAssertion *pointer, ParsedTypeName *type_name,
                                    ParsedAssertion *length, ParsedAssertion *contents) {
  ParsedAssertion *node = NewNodeAt(PA_ARR, pointer);
  node->pointer = pointer;
  node->type_name = type_name;
  node->length = length;
  node->contents = contents;
  return WithDepth(node);
}

// The node owns the specification and frees it with ParsedFuncSpecFree. This is the one
// constructor that fills spec, and so the case for which WithDepth looks into the clauses.
ParsedAssertion *ParsedAssertionSatisfies(ParsedAssertion *operand, ParsedTypeName *type_name,
                                          ParsedFuncSpec *spec) {
  ParsedAssertion *node = NewNodeAt(PA_SATISFIES, operand);
  node->operand = operand;
  node->type_name = type_name;
  node->spec = spec;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionTimeCost() { return NewNode(PA_TIME_COST); }

ParsedAssertion *ParsedAssertionStringLiteral(char *text) {
  ParsedAssertion *node = NewNode(PA_STRING_LIT);
  node->text = text;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionBranchQualified(char *branch, ParsedAssertion *operand) {
  ParsedAssertion *node = NewNodeAt(PA_BRANCH_QUALIFIED, operand);
  node->branch = branch;
  node->operand = operand;
  return WithDepth(node);
}

ParsedAssertion *ParsedAssertionQuantifierChain(int32_t quantifier, int32_t bracketed,
                                                PtrCell *names, ParsedTypeBinder *type_binders,
                                                Atype *binder_type, ParsedAssertion *body) {
  // With no names there is no node to take over the binders and the type reference, so they are
  // released here and the body is returned unchanged. Skipping this would leak both.
  if (names == nullptr) {
    ParsedTypeBinderListFree(type_binders);
    AtypeRelease(binder_type);
    return body;
  }
  // Built from the innermost name outwards; the outermost node takes over the
  // binders and the type reference given, the others get copies of their own.
  std::vector<char *> taken;
  // Moves the strings into an array, because the list runs from the outermost name inwards while
  // the nodes are built the other way. The cells are freed, but the strings live on as the names
  // of the nodes.
  while (names != nullptr) {
    PtrCell *cell = names;
    names = cell->next;
    taken.push_back(static_cast<char *>(cell->value));
    free(cell);
  }
  ParsedAssertion *chain = body;
  // The test comes before the decrement, so the unsigned index stops after 0 without wrapping. For
  // the names x, y, z it takes the values 2, 1, 0: z is put around the body, then y, then x, and a
  // body of depth 1 gives a chain of depth 4.
  for (size_t i = taken.size(); i-- > 0;) {
    // Index 0 is built last, so the originals are given away after the inner nodes have made their
    // copies. With three names there are two retained references plus the one passed in, matching
    // the three that freeing the chain will drop.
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
  // Each case copies the parts first and then calls the ordinary constructor, so ownership and
  // depth come out as for a freshly parsed node. Slots that no constructor sets are carried over
  // afterwards: borrowed ones by assignment, counted types with a new reference. A new kind needs
  // a case here and in ParsedAssertionFree.
  if (node == nullptr) return nullptr;
  ParsedAssertion *copy = nullptr;
  switch (node->kind) {
    case PA_INT_LIT:
      copy = ParsedAssertionIntLiteral(node->int_value);
      break;
    case PA_FLOAT_LIT:
      copy = ParsedAssertionFloatLiteral(node->float_value);
      break;
    case PA_REAL_LIT:
      // The literal is owned by its node, so the copy needs one of its own.
      copy = ParsedAssertionRealLiteral(RealLitCopy(node->real_value));
      break;
    case PA_VAR:
      copy = ParsedAssertionIntrinsicVar(node->intrinsic_id, DupName(node->name));
      // The resolved variable and its mode are kept, so a copy made after resolution need not be
      // resolved again. The variable is borrowed, as ParsedAssertionFree frees just the name.
      copy->prog_var = node->prog_var;
      copy->var_mode = node->var_mode;
      break;
    case PA_LOGIC_VAR:
      copy = ParsedAssertionLogicVar(node->logic_var);
      // Stored after construction because the constructor has no parameter for it. It must be a
      // deep copy, since both nodes free their list.
      copy->type_args = TypeParamListDeepCopy(node->type_args);
      break;
    case PA_BINOP:
      copy = ParsedAssertionBinary(node->op, ParsedAssertionCopy(node->left),
                                   ParsedAssertionCopy(node->right));
      break;
    case PA_CONNECTIVE:
      copy = ParsedAssertionConnective(node->op, ParsedAssertionCopy(node->left),
                                       ParsedAssertionCopy(node->right));
      break;
    case PA_UNOP:
      copy = ParsedAssertionUnary(node->op, ParsedAssertionCopy(node->operand));
      break;
    case PA_CAST:
      copy = ParsedAssertionCast(ParsedTypeNameCopy(node->type_name),
                                 ParsedAssertionCopy(node->operand));
      break;
    case PA_APPLY:
      copy = ParsedAssertionApply(ParsedAssertionCopy(node->function),
                                  ParsedAssertionCopy(node->argument));
      break;
    case PA_TYPED:
      // Passed without a retain because ParsedAssertionTyped takes its own reference.
      copy = ParsedAssertionTyped(node->written_type,
                                  ParsedAssertionCopy(node->operand));
      break;
    case PA_TYPE_APPLY:
      copy = ParsedAssertionTypeApply(ParsedAssertionCopy(node->operand),
                                      TypeParamListDeepCopy(node->type_args));
      break;
    case PA_DEREF:
      copy = ParsedAssertionDeref(ParsedTypeNameCopy(node->type_name),
                                  ParsedAssertionCopy(node->operand));
      break;
    case PA_ADDRESS_OF:
      copy = ParsedAssertionAddressOf(ParsedAssertionCopy(node->operand));
      break;
    case PA_INDEX:
      copy = ParsedAssertionIndex(ParsedAssertionCopy(node->operand),
                                  ParsedAssertionCopy(node->index));
      break;
    case PA_DOT:
    case PA_ARROW:
      // The two kinds differ in their constructor alone and share the resolved slots copied below.
      copy = node->kind == PA_DOT
                 ? ParsedAssertionDot(ParsedAssertionCopy(node->operand),
                                      DupName(node->field_name),
                                      ParsedTypeNameCopy(node->type_name))
                 : ParsedAssertionArrow(ParsedAssertionCopy(node->operand),
                                        DupName(node->field_name),
                                        ParsedTypeNameCopy(node->type_name));
      // These three slots are borrowed, so original and copy may point to the same data; releasing
      // either node leaves it alone.
      copy->record = node->record;
      copy->projections = node->projections;
      copy->field = node->field;
      break;
    case PA_QUANT:
      // The type is retained here because the constructor takes over the reference, and the
      // binders are copied because the new node will free them.
      copy = ParsedAssertionQuantifier(node->quantifier, node->bracketed,
                                       DupName(node->name),
                                       ParsedTypeBinderListCopy(node->type_binders),
                                       ParserLogicTypeRetain(node->binder_type),
                                       ParsedAssertionCopy(node->body));
      // The copy keeps the same bound variable as the original; no new variable is made for it.
      copy->bound_var = node->bound_var;
      break;
    case PA_ENUMERATOR:
      copy = ParsedAssertionEnumerator(DupName(node->name));
      copy->enumerator = node->enumerator;
      break;
    case PA_EMP:
      copy = ParsedAssertionEmp();
      break;
    case PA_RETURN:
      copy = ParsedAssertionReturn();
      break;
    case PA_SIZEOF:
      copy = ParsedAssertionSizeof(ParsedTypeNameCopy(node->type_name));
      // This type is counted and is dropped separately from the node's own ctype, so it needs its
      // own reference.
      copy->named_ctype = ShareCType(node->named_ctype);
      break;
    case PA_AT_NAME:
      copy = ParsedAssertionAtName(DupName(node->name),
                                   ParsedAssertionCopy(node->operand));
      break;
    case PA_SHADOW:
      copy = ParsedAssertionShadow(ParsedAssertionCopy(node->operand));
      break;
    case PA_TRUE:
      copy = ParsedAssertionTrue();
      break;
    case PA_FALSE:
      copy = ParsedAssertionFalse();
      break;
    case PA_STORE:
      copy = ParsedAssertionStore(ParsedTypeNameCopy(node->type_name),
                                  ParsedAssertionCopy(node->pointer),
                                  ParsedAssertionCopy(node->value));
      copy->named_ctype = ShareCType(node->named_ctype);
      break;
    case PA_HAS_PERMISSION:
      copy = ParsedAssertionHasPermission(ParsedTypeNameCopy(node->type_name),
                                          ParsedAssertionCopy(node->pointer));
      copy->named_ctype = ShareCType(node->named_ctype);
      break;
    case PA_FIELD_ADDRESS:
      copy = ParsedAssertionFieldAddress(ParsedAssertionCopy(node->pointer),
                                         ParsedTypeNameCopy(node->type_name),
                                         DupName(node->field_name));
      // Borrowed from the same resolution as the original, like the slots of a field access.
      copy->record = node->record;
      copy->field = node->field;
      break;
    case PA_POINTER_OFFSET:
      copy = ParsedAssertionPointerOffset(ParsedAssertionCopy(node->pointer),
                                          ParsedAssertionCopy(node->index),
                                          ParsedTypeNameCopy(node->type_name));
      copy->named_ctype = ShareCType(node->named_ctype);
      break;
    case PA_ARR:
      copy = ParsedAssertionArr(ParsedAssertionCopy(node->pointer),
                                ParsedTypeNameCopy(node->type_name),
                                ParsedAssertionCopy(node->length),
                                ParsedAssertionCopy(node->contents));
      copy->named_ctype = ShareCType(node->named_ctype);
      break;
    case PA_SATISFIES:
      copy = ParsedAssertionSatisfies(ParsedAssertionCopy(node->operand),
                                      ParsedTypeNameCopy(node->type_name),
                                      ParsedFuncSpecCopy(node->spec));
      // The parsed specification has been duplicated, while the resolved one is shared and does
      // not belong to either node.
      copy->resolved_spec = node->resolved_spec;
      break;
    case PA_TIME_COST:
      copy = ParsedAssertionTimeCost();
      break;
    case PA_STRING_LIT:
      copy = ParsedAssertionStringLiteral(DupName(node->text));
      break;
    case PA_BRANCH_QUALIFIED:
      copy = ParsedAssertionBranchQualified(DupName(node->branch),
                                            ParsedAssertionCopy(node->operand));
      break;
  }
  if (copy == nullptr) return nullptr;  // a kind no operation knows
  // Common to all kinds, matching the CTypeRelease at the end of ParsedAssertionFree. A node not
  // yet checked has null here and its copy stays unchecked.
  copy->ctype = ShareCType(node->ctype);
  // Has to come last. The constructor has set either the current parsing position or the operand's
  // location, while the original may have been given another one through
  // ParsedAssertionSetLocation.
  ParsedAssertionSetLocationFrom(copy, node->loc);
  return copy;
}

// ---------------------------------------------------------------------------
// Release

void ParsedAssertionFree(ParsedAssertion *node) {
  // The kind decides which fields are owned, so it must not be changed while the parts are in
  // place. Parts are released recursively, and null ones are accepted. Resolved slots such as
  // prog_var, logic_var, record, field and resolved_spec are borrowed and therefore do not appear
  // in the cases below.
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
      RealLitFree(node->real_value);
      break;
    case PA_VAR:
      free(node->name);
      break;
    case PA_ENUMERATOR:
      free(node->name);
      break;
    case PA_STRING_LIT:
      free(node->text);
      break;
    case PA_AT_NAME:
      ParsedAssertionFree(node->operand);
      free(node->name);
      break;
    case PA_BRANCH_QUALIFIED:
      ParsedAssertionFree(node->operand);
      free(node->branch);
      break;
    case PA_LOGIC_VAR:
      // Frees the type arguments but not the logic variable, which the node has merely borrowed.
      TypeParamListFree(node->type_args);
      break;
    case PA_TYPE_APPLY:
      ParsedAssertionFree(node->operand);
      TypeParamListFree(node->type_args);
      break;
    case PA_BINOP:
    case PA_CONNECTIVE:
      ParsedAssertionFree(node->left);
      ParsedAssertionFree(node->right);
      break;
    case PA_UNOP:
    case PA_ADDRESS_OF:
    case PA_SHADOW:
      ParsedAssertionFree(node->operand);
      break;
    case PA_APPLY:
      ParsedAssertionFree(node->function);
      ParsedAssertionFree(node->argument);
      break;
    case PA_INDEX:
      ParsedAssertionFree(node->operand);
      ParsedAssertionFree(node->index);
      break;
    case PA_CAST:
    case PA_DEREF:
      ParsedAssertionFree(node->operand);
      ParsedTypeNameFree(node->type_name);
      break;
    case PA_TYPED:
      // Drops the reference that ParsedAssertionTyped took; the caller's own reference is not
      // affected.
      AtypeRelease(node->written_type);
      ParsedAssertionFree(node->operand);
      break;
    case PA_DOT:
    case PA_ARROW:
      ParsedAssertionFree(node->operand);
      free(node->field_name);
      ParsedTypeNameFree(node->type_name);
      break;
    case PA_QUANT:
      free(node->name);
      // One reference per node: in a chain built from several names, each quantifier holds its
      // own.
      AtypeRelease(node->binder_type);
      ParsedTypeBinderListFree(node->type_binders);
      ParsedAssertionFree(node->body);
      break;
    case PA_SIZEOF:
      ParsedTypeNameFree(node->type_name);
      // Separate from the ctype released after the switch; a node may hold both, and each has its
      // own reference.
      CTypeRelease(node->named_ctype);
      break;
    case PA_STORE:
      ParsedAssertionFree(node->pointer);
      ParsedAssertionFree(node->value);
      ParsedTypeNameFree(node->type_name);
      CTypeRelease(node->named_ctype);
      break;
    case PA_HAS_PERMISSION:
      ParsedAssertionFree(node->pointer);
      ParsedTypeNameFree(node->type_name);
      CTypeRelease(node->named_ctype);
      break;
    case PA_FIELD_ADDRESS:
      ParsedAssertionFree(node->pointer);
      ParsedTypeNameFree(node->type_name);
      free(node->field_name);
      break;
    case PA_POINTER_OFFSET:
      ParsedAssertionFree(node->pointer);
      ParsedAssertionFree(node->index);
      ParsedTypeNameFree(node->type_name);
      CTypeRelease(node->named_ctype);
      break;
    case PA_ARR:
      ParsedAssertionFree(node->pointer);
      ParsedAssertionFree(node->length);
      ParsedAssertionFree(node->contents);
      ParsedTypeNameFree(node->type_name);
      CTypeRelease(node->named_ctype);
      break;
    case PA_SATISFIES:
      ParsedAssertionFree(node->operand);
      ParsedTypeNameFree(node->type_name);
      // Frees the parsed specification with its clauses, which leads back into this function for
      // their trees. The resolved specification stays.
      ParsedFuncSpecFree(node->spec);
      break;
  }
  // Done for every kind, since any node can have been given a type and a location.
  CTypeRelease(node->ctype);
  SourceLocationFree(node->loc);
  // The record came from the Nodes pool and must go back there; it was not allocated by itself, so
  // free cannot take it.
  PooledRecordFree(&Nodes, node);
}
