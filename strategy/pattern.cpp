// Strategy patterns: construction, release, deep copy and structural equality.
#include "strategy/pattern.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "assertions/mapping.h"
#include "common/memory.h"
#include "semantics/nimbratype.h"

namespace {

// Allocates a node with each byte cleared before the kind is set. Constructors rely on this for
// the fields they leave alone, such as length_var, which must read as null in an array of fixed
// length. T has to be a plain record that can be filled with memset and released with free.
template <typename T>
T *Zeroed(int32_t kind) {
  T *node = static_cast<T *>(xmalloc(sizeof(T)));
  memset(static_cast<void *>(node), 0, sizeof(T));
  node->kind = kind;
  return node;
}

// Compares texts that may be missing. Two nulls are equal, while null and an empty string differ.
// The null test must come first because strcmp accepts no null pointer.
int32_t SameText(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return strcmp(a, b) == 0;
}

// Copies a singly linked list {head, next} in order, copying each element.
template <typename List, typename Elem, typename CopyFn>
List *CopyList(const List *list, CopyFn copy) {
  List *first = nullptr;
  // tail points at the link to be filled next, at first the list head itself. Each node is
  // therefore appended in constant time, the order is kept, and the first node needs no special
  // case. An empty list gives null.
  List **tail = &first;
  for (; list != nullptr; list = list->next) {
    List *node = static_cast<List *>(xmalloc(sizeof(List)));
    node->head = copy(list->head);
    node->next = nullptr;
    *tail = node;
    tail = &node->next;
  }
  return first;
}

// Releases each element through the given function and then its node. A null list is accepted and
// does nothing.
template <typename List, typename FreeFn>
void FreeList(List *list, FreeFn release) {
  while (list != nullptr) {
    // The link must be read before the node holding it is freed.
    List *next = list->next;
    release(list->head);
    free(list);
    list = next;
  }
}

// Compares element by element in order, so the same elements in another order are unequal.
template <typename List, typename EqFn>
int32_t ListEqual(const List *a, const List *b, EqFn equal) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (!equal(a->head, b->head)) return 0;
  }
  // The loop stops at the end of the shorter list, so both must have ended together. Comparing (x,
  // y) with (x) leaves a on y and b null, which gives 0.
  return a == nullptr && b == nullptr;
}

// Puts an element in front of a list without copying either. The new node takes over both, so the
// caller must go on with the returned head and not release the old parts separately.
template <typename List, typename Elem>
List *Cons(Elem *elem, List *list) {
  List *node = static_cast<List *>(xmalloc(sizeof(List)));
  node->head = elem;
  node->next = list;
  return node;
}

// Mapping boxes hold pattern types too. Any program that builds one links this
// file, so installing the operations at start-up reaches every such box.
const MappingPatternTypeOps kMappingPatternTypeOps = {finiPatternPolyType, PatternPolyTypeDeepCopy};
// The comma expression runs the installing call while this constant is being initialised and then
// yields true. The table above holds only function addresses, so it is already filled in when the
// call runs.
const bool kMappingPatternTypeOpsInstalled =
    (SetMappingPatternTypeOps(&kMappingPatternTypeOps), true);

}  // namespace

// ---- PatternStoreCType -----------------------------------------------------------

PatternStoreCType *PatternStoreCTypeOfStoreCType(StoreCType *type) {
  // Takes ownership of the type. Arrays are unfolded level by level, so an array of 3 arrays of 2
  // concrete elements becomes Array(Array(Concrete, 2), 3), and only the innermost type is wrapped
  // as concrete. A null type is fatal, and so is an array without an element type, through the
  // recursion.
  if (type == nullptr) FatalSymexecError("Missing concrete StoreCType");
  if (type->kind == SCT_ARRAY) {
    StoreCType *element = type->array.element;
    int32_t length = type->array.length;
    // The element is detached before its parent is released, because the recursion below goes on
    // to take it over.
    type->array.element = nullptr;
    StoreCTypeFree(type);
    return PatternStoreCTypeArray(PatternStoreCTypeOfStoreCType(element), length);
  }
  PatternStoreCType *node = Zeroed<PatternStoreCType>(PSCT_CONCRETE);
  node->concrete = type;
  return node;
}

// Takes over name, which finiPatternStoreCType later passes to free, so it must be heap memory.
// The bare flag is part of equality, and PatternPolyTypeIndexed forces it to 1 on its argument.
PatternStoreCType *PatternStoreCTypeVar(char *name, int32_t bare) {
  PatternStoreCType *node = Zeroed<PatternStoreCType>(PSCT_VAR);
  node->var.name = name;
  node->var.bare = bare;
  return node;
}

// Makes an array of fixed length. length_var stays null from the zeroed allocation, and that null
// is what marks the length as a number.
PatternStoreCType *PatternStoreCTypeArray(PatternStoreCType *element, int32_t length) {
  PatternStoreCType *node = Zeroed<PatternStoreCType>(PSCT_ARRAY);
  node->array.element = element;
  node->array.length = length;
  return node;
}

// Makes an array whose length is a named variable. The numeric length stays 0 and is ignored by
// the comparison as long as length_var is set. Both arguments now belong to the node.
PatternStoreCType *PatternStoreCTypeArrayVarLen(PatternStoreCType *element, char *length_name) {
  PatternStoreCType *node = Zeroed<PatternStoreCType>(PSCT_ARRAY);
  node->array.element = element;
  node->array.length_var = length_name;
  return node;
}

// Follows nested arrays in a loop instead of recursing, since each kind has at most one child. A
// null type is accepted.
void finiPatternStoreCType(PatternStoreCType *type) {
  while (type != nullptr) {
    PatternStoreCType *next = nullptr;
    switch (static_cast<PatternStoreCTypeKind>(type->kind)) {
      case PSCT_CONCRETE:
        StoreCTypeFree(type->concrete);
        break;
      case PSCT_VAR:
        free(type->var.name);
        break;
      case PSCT_ARRAY:
        free(type->array.length_var);
        // The element is remembered here because the record that points to it is freed before the
        // next round.
        next = type->array.element;
        break;
    }
    free(type);
    type = next;
  }
}

// The copy shares no memory with the original: names are duplicated and the concrete type is
// copied too. Each can then be released by its own call to finiPatternStoreCType.
PatternStoreCType *PatternStoreCTypeDeepCopy(const PatternStoreCType *type) {
  if (type == nullptr) return nullptr;
  switch (static_cast<PatternStoreCTypeKind>(type->kind)) {
    case PSCT_CONCRETE: {
      PatternStoreCType *node = Zeroed<PatternStoreCType>(PSCT_CONCRETE);
      node->concrete = StoreCTypeDeepCopy(type->concrete);
      return node;
    }
    case PSCT_VAR:
      return PatternStoreCTypeVar(xstrdup(type->var.name), type->var.bare);
    case PSCT_ARRAY: {
      // Built by hand because neither array constructor sets both the number and the name of the
      // length.
      PatternStoreCType *node = Zeroed<PatternStoreCType>(PSCT_ARRAY);
      node->array.element = PatternStoreCTypeDeepCopy(type->array.element);
      node->array.length = type->array.length;
      node->array.length_var = xstrdup(type->array.length_var);
      return node;
    }
  }
  // No return follows, so the function relies on this call not coming back.
  FatalSymexecError("Unknown PatternStoreCType kind");
}

// Compares structure only and looks up no bindings, so two variables are equal when name and bare
// flag agree. Two null types are equal, and a null never equals a node.
int32_t PatternStoreCTypeEqual(const PatternStoreCType *a, const PatternStoreCType *b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->kind != b->kind) return 0;
  switch (static_cast<PatternStoreCTypeKind>(a->kind)) {
    case PSCT_CONCRETE:
      // With either concrete type missing, the pointers match only if both are null, and
      // StoreCTypeEqual is not called.
      if (a->concrete == nullptr || b->concrete == nullptr) return a->concrete == b->concrete;
      return StoreCTypeEqual(a->concrete, b->concrete) ? 1 : 0;
    case PSCT_VAR:
      return a->var.bare == b->var.bare && SameText(a->var.name, b->var.name);
    case PSCT_ARRAY:
      if (!PatternStoreCTypeEqual(a->array.element, b->array.element)) return 0;
      // A named length is compared by name alone and the number is left out. Two arrays of length
      // n are equal if their elements are, while a length named n never equals a length of 4.
      if (a->array.length_var != nullptr) {
        return b->array.length_var != nullptr && strcmp(a->array.length_var, b->array.length_var) == 0;
      }
      return b->array.length_var == nullptr && a->array.length == b->array.length;
  }
  return 0;
}

// ---- PatternPolyType -------------------------------------------------------------

namespace {

// Shared by the three kinds whose only payload is a name. The node takes over the string, and
// finiPatternPolyType frees it.
PatternPolyType *NamedType(int32_t kind, char *name) {
  PatternPolyType *node = Zeroed<PatternPolyType>(kind);
  node->name = name;
  return node;
}

}  // namespace

// Each of these three takes over a heap string, and they differ only in the kind they set. The
// kind matters to the callers: a variable is looked up in the bindings, a constant is not.
PatternPolyType *PatternPolyTypeVar(char *name) { return NamedType(PPT_VAR, name); }
PatternPolyType *PatternPolyTypeConst(char *name) { return NamedType(PPT_CONST, name); }
PatternPolyType *PatternPolyTypeUVar(char *name) { return NamedType(PPT_UVAR, name); }

// Takes over the name and the whole argument list. The payload is a separate allocation that is
// not zeroed, so both of its fields have to be assigned here.
PatternPolyType *PatternPolyTypeApp(char *name, PatternPolyTypeList *args) {
  PatternPolyType *node = Zeroed<PatternPolyType>(PPT_APP);
  node->app = static_cast<PatternPolyTypeAppPayload *>(xmalloc(sizeof(PatternPolyTypeAppPayload)));
  node->app->name = name;
  node->app->args = args;
  return node;
}

// Takes over both sides. As with an application, the payload is its own block and is freed
// separately from the node.
PatternPolyType *PatternPolyTypeArrow(PatternPolyType *from, PatternPolyType *to) {
  PatternPolyType *node = Zeroed<PatternPolyType>(PPT_ARROW);
  node->arrow =
      static_cast<PatternPolyTypeArrowPayload *>(xmalloc(sizeof(PatternPolyTypeArrowPayload)));
  node->arrow->from = from;
  node->arrow->to = to;
  return node;
}

// Gives the logic type name that an indexed type of this family reduces to, or null for another
// family or a null one. The names are literals, so a caller that stores one in a node has to
// duplicate it.
const char *reduceIndexedTypeName(const char *family, int32_t store_ctype_kind) {
  if (family == nullptr || strcmp(family, "front_end_type_value") != 0) return nullptr;
  switch (store_ctype_kind) {
    case SCT_FLOAT:
      return "fp32";
    case SCT_DOUBLE:
      return "fp64";
    case SCT_LONGDOUBLE:
      return "fp128";
    // Any kind other than the three floating ones gives Z, arrays included.
    default:
      return "Z";
  }
}

// Maps a numeric id to a type name. The result is never null, since an unlisted id gives the text
// unknown, and it is a literal that must not be freed.
const char *builtinValueTypeName(int32_t id) {
  switch (id) {
    case 1:
      return "Z";
    case 10:
      return "fp32";
    case 11:
      return "fp64";
    case 12:
      return "fp128";
    default:
      return "unknown";
  }
}

// Takes over both arguments and may return a different kind than asked for. With the family
// front_end_type_value and an argument that is already known, the result is a plain constant, so a
// concrete SCT_FLOAT gives Const fp32. An argument that is still a variable keeps the node
// indexed, to be settled once the variable is bound.
PatternPolyType *PatternPolyTypeIndexed(char *family, PatternStoreCType *arg) {
  if (family == nullptr || arg == nullptr) {
    FatalSymexecError("Missing indexed type application argument");
  }
  if (strcmp(family, "front_end_type_value") == 0 && arg->kind != PSCT_VAR) {
    // An array's values are addressed through its elements' logic type Z.
    int32_t kind = arg->kind == PSCT_CONCRETE && arg->concrete != nullptr ? arg->concrete->kind
                                                                         : SCT_ARRAY;
    const char *reduced = reduceIndexedTypeName(family, kind);
    // Both inputs can go now, because the kind has been read and reduced points to a literal and
    // not into family.
    free(family);
    finiPatternStoreCType(arg);
    // The literal is duplicated because finiPatternPolyType frees the name of a constant.
    return PatternPolyTypeConst(xstrdup(reduced));
  }
  // Normalises the flag, so that two indexed types over the same variable compare equal however
  // their arguments were built.
  if (arg->kind == PSCT_VAR) arg->var.bare = 1;
  PatternPolyType *node = Zeroed<PatternPolyType>(PPT_INDEXED);
  node->indexed.family = family;
  node->indexed.arg = arg;
  return node;
}

// Releases the node and all it owns, and accepts null. The payloads of applications and arrows are
// tested first, as a node may lack one.
void finiPatternPolyType(PatternPolyType *type) {
  if (type == nullptr) return;
  switch (static_cast<PatternPolyTypeKind>(type->kind)) {
    case PPT_VAR:
    case PPT_CONST:
    case PPT_UVAR:
      free(type->name);
      break;
    case PPT_INDEXED:
      free(type->indexed.family);
      finiPatternStoreCType(type->indexed.arg);
      break;
    case PPT_APP:
      if (type->app != nullptr) {
        free(type->app->name);
        finiPatternPolyTypeList(type->app->args);
        // The payload block goes last, after the name and the arguments that are reached through
        // it.
        free(type->app);
      }
      break;
    case PPT_ARROW:
      if (type->arrow != nullptr) {
        finiPatternPolyType(type->arrow->from);
        finiPatternPolyType(type->arrow->to);
        free(type->arrow);
      }
      break;
  }
  // A record of an unknown kind is released alone.
  free(type);
}

// Copies the whole tree, strings included, so that the copy can be released on its own. Null gives
// null.
PatternPolyType *PatternPolyTypeDeepCopy(const PatternPolyType *type) {
  if (type == nullptr) return nullptr;
  switch (static_cast<PatternPolyTypeKind>(type->kind)) {
    case PPT_VAR:
    case PPT_CONST:
    case PPT_UVAR:
      // Passing the original kind on lets one branch serve all three named kinds.
      return NamedType(type->kind, xstrdup(type->name));
    case PPT_INDEXED:
      // Goes through the checking constructor, so a missing family or argument is fatal here. A
      // node which that constructor left indexed stays indexed in the copy, because its argument
      // was not reducible the first time either.
      return PatternPolyTypeIndexed(xstrdup(type->indexed.family),
                                    PatternStoreCTypeDeepCopy(type->indexed.arg));
    case PPT_APP:
      // A node without a payload is copied to one whose payload exists but holds null fields.
      if (type->app == nullptr) return PatternPolyTypeApp(nullptr, nullptr);
      return PatternPolyTypeApp(xstrdup(type->app->name),
                                PatternPolyTypeListDeepCopy(type->app->args));
    case PPT_ARROW:
      if (type->arrow == nullptr) return PatternPolyTypeArrow(nullptr, nullptr);
      return PatternPolyTypeArrow(PatternPolyTypeDeepCopy(type->arrow->from),
                                  PatternPolyTypeDeepCopy(type->arrow->to));
  }
  FatalSymexecError("Unknown pattern poly type tag in PatternPolyTypeDeepCopy");
}

// Structural equality with no lookup of bindings, so a variable equals only a variable of the same
// name, even if it is bound to the very type on the other side. Two nulls are equal.
int32_t PatternPolyTypeEqual(const PatternPolyType *a, const PatternPolyType *b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->kind != b->kind) return 0;
  switch (static_cast<PatternPolyTypeKind>(a->kind)) {
    case PPT_VAR:
    case PPT_CONST:
    case PPT_UVAR:
      return SameText(a->name, b->name);
    case PPT_INDEXED:
      return SameText(a->indexed.family, b->indexed.family) &&
             PatternStoreCTypeEqual(a->indexed.arg, b->indexed.arg);
    case PPT_APP:
      // With a payload missing on either side, the two are equal only if both are missing.
      if (a->app == nullptr || b->app == nullptr) return a->app == b->app;
      return SameText(a->app->name, b->app->name) &&
             PatternPolyTypeListEqual(a->app->args, b->app->args);
    case PPT_ARROW:
      if (a->arrow == nullptr || b->arrow == nullptr) return a->arrow == b->arrow;
      return PatternPolyTypeEqual(a->arrow->from, b->arrow->from) &&
             PatternPolyTypeEqual(a->arrow->to, b->arrow->to);
  }
  // Reached only for a kind outside the enumeration, which counts as unequal and not as a fatal
  // error.
  return 0;
}

// Order and length both count, and two empty lists are equal.
int32_t PatternPolyTypeListEqual(const PatternPolyTypeList *a, const PatternPolyTypeList *b) {
  return ListEqual(a, b, PatternPolyTypeEqual);
}

// Takes over both arguments. Since it adds at the front, a list meant to read A, B is built by
// adding B first.
PatternPolyTypeList *PatternPolyTypeListCons(PatternPolyType *type, PatternPolyTypeList *list) {
  return Cons(type, list);
}

// Both template arguments are spelled out because the element type appears in no parameter from
// which it could be deduced.
PatternPolyTypeList *PatternPolyTypeListDeepCopy(const PatternPolyTypeList *list) {
  return CopyList<PatternPolyTypeList, PatternPolyType>(list, PatternPolyTypeDeepCopy);
}

void finiPatternPolyTypeList(PatternPolyTypeList *list) { FreeList(list, finiPatternPolyType); }

int32_t PatternPolyTypeListLength(const PatternPolyTypeList *list) {
  int32_t n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

// Searches applications and arrows to any depth and stops at the first hit. Indexed types that
// PatternPolyTypeIndexed has already reduced to constants are not found, as they no longer have
// that kind.
int32_t PatternPolyTypeHasIndexed(const PatternPolyType *type) {
  if (type == nullptr) return 0;
  switch (static_cast<PatternPolyTypeKind>(type->kind)) {
    case PPT_INDEXED:
      return 1;
    case PPT_APP:
      if (type->app == nullptr) return 0;
      for (const PatternPolyTypeList *l = type->app->args; l != nullptr; l = l->next) {
        if (PatternPolyTypeHasIndexed(l->head)) return 1;
      }
      return 0;
    case PPT_ARROW:
      return type->arrow != nullptr && (PatternPolyTypeHasIndexed(type->arrow->from) ||
                                        PatternPolyTypeHasIndexed(type->arrow->to));
    case PPT_VAR:
    case PPT_CONST:
    case PPT_UVAR:
      return 0;
  }
  return 0;
}

// ---- PatternExpr -----------------------------------------------------------------

namespace {

// Shared by the five expression kinds that carry one string. The string passes to the node and is
// freed by finiPatternExpr.
PatternExpr *NamedExpr(int32_t kind, char *name) {
  PatternExpr *node = Zeroed<PatternExpr>(kind);
  node->name = name;
  return node;
}

}  // namespace

// The value is held inside the node, so this kind owns nothing besides the node itself.
PatternExpr *PatternExprConst(uint64_t value) {
  PatternExpr *node = Zeroed<PatternExpr>(PEXPR_CONST);
  node->value = value;
  return node;
}
// These five store their text in the same field, and only the kind tells them apart. Equality
// checks the kind first, so a pattern variable x and an existential variable x are different
// expressions.
PatternExpr *PatternExprPatternVar(char *name) { return NamedExpr(PEXPR_PATTERN_VAR, name); }
PatternExpr *PatternExprExistsVar(char *name) { return NamedExpr(PEXPR_EXISTS_VAR, name); }
PatternExpr *PatternExprAtomVar(char *name) { return NamedExpr(PEXPR_ATOM_VAR, name); }
PatternExpr *PatternExprName(char *name) { return NamedExpr(PEXPR_NAME, name); }
PatternExpr *PatternExprString(char *text) { return NamedExpr(PEXPR_STRING, text); }

// Takes over the base expression and both strings. Equality uses both names, so the same field
// name in two records does not compare equal.
PatternExpr *PatternExprFieldAddr(PatternExpr *base, char *record, char *field) {
  PatternExpr *node = Zeroed<PatternExpr>(PEXPR_FIELD_ADDR);
  node->field_addr.base = base;
  node->field_addr.record = record;
  node->field_addr.field = field;
  return node;
}

// The operator is kept as a plain number and is not checked here. The operands keep their order,
// and equality does not treat swapped operands as the same.
PatternExpr *PatternExprBinop(int32_t op, PatternExpr *left, PatternExpr *right) {
  PatternExpr *node = Zeroed<PatternExpr>(PEXPR_BINOP);
  node->binop.op = op;
  node->binop.left = left;
  node->binop.right = right;
  return node;
}

PatternExpr *PatternExprUnop(int32_t op, PatternExpr *operand) {
  PatternExpr *node = Zeroed<PatternExpr>(PEXPR_UNOP);
  node->unop.op = op;
  node->unop.operand = operand;
  return node;
}

PatternExpr *PatternExprIndex(PatternExpr *list, PatternExpr *index) {
  PatternExpr *node = Zeroed<PatternExpr>(PEXPR_INDEX);
  node->index.list = list;
  node->index.index = index;
  return node;
}

// Takes over the name, the type arguments and the value arguments.
PatternExpr *PatternExprApp(char *name, PatternPolyTypeList *types, PatternExprList *args) {
  PatternExpr *node = Zeroed<PatternExpr>(PEXPR_APP);
  // The id starts at -1 and not at the 0 left by the zeroed allocation. It takes part in equality,
  // so code that builds a node to compare with another must set the same id on both.
  node->app.id = -1;
  node->app.name = name;
  node->app.types = types;
  node->app.args = args;
  return node;
}

// Unlike PatternExprApp, this form has neither type arguments nor an id. Its name and arguments
// pass to the node.
PatternExpr *PatternExprVarApp(char *name, PatternExprList *args) {
  PatternExpr *node = Zeroed<PatternExpr>(PEXPR_VAR_APP);
  node->var_app.name = name;
  node->var_app.args = args;
  return node;
}

// The node owns the type, which is released and copied by the store C type functions.
PatternExpr *PatternExprSizeof(PatternStoreCType *type) {
  PatternExpr *node = Zeroed<PatternExpr>(PEXPR_SIZEOF);
  node->sizeof_type = type;
  return node;
}

// Takes over the pointer, the index and the type. The type is kept in the node and takes part in
// equality, so equal pointers and indices with different types are different expressions.
PatternExpr *PatternExprPointerOffset(PatternExpr *pointer, PatternExpr *index,
                                      PatternStoreCType *type) {
  PatternExpr *node = Zeroed<PatternExpr>(PEXPR_POINTER_OFFSET);
  node->pointer_offset.pointer = pointer;
  node->pointer_offset.index = index;
  node->pointer_offset.type = type;
  return node;
}

// Releases the tree from the leaves up: children and strings first, then the node through which
// they are reached. Each case returns by itself, so only an unknown kind gets to the fatal error
// at the end. Null is accepted.
void finiPatternExpr(PatternExpr *expr) {
  if (expr == nullptr) return;
  switch (static_cast<PatternExprKind>(expr->kind)) {
    case PEXPR_CONST:
      free(expr);
      return;
    case PEXPR_PATTERN_VAR:
    case PEXPR_EXISTS_VAR:
    case PEXPR_ATOM_VAR:
    case PEXPR_NAME:
    case PEXPR_STRING:
      free(expr->name);
      free(expr);
      return;
    case PEXPR_FIELD_ADDR:
      finiPatternExpr(expr->field_addr.base);
      free(expr->field_addr.record);
      free(expr->field_addr.field);
      free(expr);
      return;
    case PEXPR_BINOP:
      finiPatternExpr(expr->binop.left);
      finiPatternExpr(expr->binop.right);
      free(expr);
      return;
    case PEXPR_UNOP:
      finiPatternExpr(expr->unop.operand);
      free(expr);
      return;
    case PEXPR_INDEX:
      finiPatternExpr(expr->index.list);
      finiPatternExpr(expr->index.index);
      free(expr);
      return;
    case PEXPR_APP:
      free(expr->app.name);
      finiPatternPolyTypeList(expr->app.types);
      finiPatternExprList(expr->app.args);
      free(expr);
      return;
    case PEXPR_VAR_APP:
      free(expr->var_app.name);
      finiPatternExprList(expr->var_app.args);
      free(expr);
      return;
    case PEXPR_SIZEOF:
      finiPatternStoreCType(expr->sizeof_type);
      free(expr);
      return;
    case PEXPR_POINTER_OFFSET:
      finiPatternExpr(expr->pointer_offset.pointer);
      finiPatternExpr(expr->pointer_offset.index);
      finiPatternStoreCType(expr->pointer_offset.type);
      free(expr);
      return;
  }
  // An unknown kind stops the program here, whereas finiPatternPolyType quietly releases such a
  // record.
  FatalSymexecError("Unknown PatternExpr type in finiPatternExpr()");
}

// Rebuilds the tree through the constructors, which take over the fresh copies made for them.
// Nothing is shared with the original, and null gives null.
PatternExpr *PatternExprDeepCopy(const PatternExpr *expr) {
  if (expr == nullptr) return nullptr;
  switch (static_cast<PatternExprKind>(expr->kind)) {
    case PEXPR_CONST:
      return PatternExprConst(expr->value);
    case PEXPR_PATTERN_VAR:
    case PEXPR_EXISTS_VAR:
    case PEXPR_ATOM_VAR:
    case PEXPR_NAME:
    case PEXPR_STRING:
      return NamedExpr(expr->kind, xstrdup(expr->name));
    case PEXPR_FIELD_ADDR:
      return PatternExprFieldAddr(PatternExprDeepCopy(expr->field_addr.base),
                                  xstrdup(expr->field_addr.record), xstrdup(expr->field_addr.field));
    case PEXPR_BINOP:
      return PatternExprBinop(expr->binop.op, PatternExprDeepCopy(expr->binop.left),
                              PatternExprDeepCopy(expr->binop.right));
    case PEXPR_UNOP:
      return PatternExprUnop(expr->unop.op, PatternExprDeepCopy(expr->unop.operand));
    case PEXPR_INDEX:
      return PatternExprIndex(PatternExprDeepCopy(expr->index.list),
                              PatternExprDeepCopy(expr->index.index));
    case PEXPR_APP: {
      PatternExpr *copy =
          PatternExprApp(xstrdup(expr->app.name), PatternPolyTypeListDeepCopy(expr->app.types),
                         PatternExprListDeepCopy(expr->app.args));
      // The constructor has just set the id to -1, so it must be put back. Without this, the copy
      // of an application with id 7 would compare unequal to its original.
      copy->app.id = expr->app.id;
      return copy;
    }
    case PEXPR_VAR_APP:
      return PatternExprVarApp(xstrdup(expr->var_app.name),
                               PatternExprListDeepCopy(expr->var_app.args));
    case PEXPR_SIZEOF:
      return PatternExprSizeof(PatternStoreCTypeDeepCopy(expr->sizeof_type));
    case PEXPR_POINTER_OFFSET:
      return PatternExprPointerOffset(PatternExprDeepCopy(expr->pointer_offset.pointer),
                                      PatternExprDeepCopy(expr->pointer_offset.index),
                                      PatternStoreCTypeDeepCopy(expr->pointer_offset.type));
  }
  FatalSymexecError("Unknown PatternExpr type in PatternExprDeepCopy()");
}

// Structural equality that follows no bindings and applies no algebra, so a sum is not equal to
// the same sum with its operands swapped. The kinds are compared first, because the payload fields
// may be read only under the matching kind.
int32_t PatternExprEqual(const PatternExpr *a, const PatternExpr *b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->kind != b->kind) return 0;
  switch (static_cast<PatternExprKind>(a->kind)) {
    case PEXPR_CONST:
      return a->value == b->value;
    case PEXPR_PATTERN_VAR:
    case PEXPR_EXISTS_VAR:
    case PEXPR_ATOM_VAR:
    case PEXPR_NAME:
    case PEXPR_STRING:
      return SameText(a->name, b->name);
    case PEXPR_FIELD_ADDR:
      return PatternExprEqual(a->field_addr.base, b->field_addr.base) &&
             SameText(a->field_addr.record, b->field_addr.record) &&
             SameText(a->field_addr.field, b->field_addr.field);
    case PEXPR_BINOP:
      return a->binop.op == b->binop.op && PatternExprEqual(a->binop.left, b->binop.left) &&
             PatternExprEqual(a->binop.right, b->binop.right);
    case PEXPR_UNOP:
      return a->unop.op == b->unop.op && PatternExprEqual(a->unop.operand, b->unop.operand);
    case PEXPR_INDEX:
      return PatternExprEqual(a->index.list, b->index.list) &&
             PatternExprEqual(a->index.index, b->index.index);
    case PEXPR_APP:
      // The id counts as well as the name, so two applications of the same name with ids -1 and 7
      // are different.
      return SameText(a->app.name, b->app.name) &&
             PatternPolyTypeListEqual(a->app.types, b->app.types) &&
             PatternExprListEqual(a->app.args, b->app.args) && a->app.id == b->app.id;
    case PEXPR_VAR_APP:
      return SameText(a->var_app.name, b->var_app.name) &&
             PatternExprListEqual(a->var_app.args, b->var_app.args);
    case PEXPR_SIZEOF:
      return PatternStoreCTypeEqual(a->sizeof_type, b->sizeof_type);
    case PEXPR_POINTER_OFFSET:
      return PatternExprEqual(a->pointer_offset.pointer, b->pointer_offset.pointer) &&
             PatternExprEqual(a->pointer_offset.index, b->pointer_offset.index) &&
             PatternStoreCTypeEqual(a->pointer_offset.type, b->pointer_offset.type);
  }
  // Unlike PatternPolyTypeEqual, which returns 0, this treats a kind outside the enumeration as an
  // internal error.
  FatalSymexecError("Unknown PatternExpr type in PatternExprEqual()");
}

// Takes over both the expression and the list, and the returned node is the new head.
PatternExprList *PatternExprListCons(PatternExpr *expr, PatternExprList *list) {
  return Cons(expr, list);
}
// Frees the expressions along with the nodes, so an expression still needed elsewhere must be
// copied before it goes into a list.
void finiPatternExprList(PatternExprList *list) { FreeList(list, finiPatternExpr); }
PatternExprList *PatternExprListDeepCopy(const PatternExprList *list) {
  return CopyList<PatternExprList, PatternExpr>(list, PatternExprDeepCopy);
}
// Compares position by position, as argument order is significant.
int32_t PatternExprListEqual(const PatternExprList *a, const PatternExprList *b) {
  return ListEqual(a, b, PatternExprEqual);
}

// ---- PatternProp -----------------------------------------------------------------

PatternProp *PatternPropTrue() { return Zeroed<PatternProp>(PPROP_TRUE); }
// Like the true proposition, this is a fresh node on each call and not a shared constant, so each
// result has to be released separately.
PatternProp *PatternPropFalse() { return Zeroed<PatternProp>(PPROP_FALSE); }

// Takes over the operand. The operator number is stored unchecked and later compared as it is.
PatternProp *PatternPropUnary(int32_t op, PatternProp *operand) {
  PatternProp *node = Zeroed<PatternProp>(PPROP_UNARY);
  node->unary.op = op;
  node->unary.operand = operand;
  return node;
}

PatternProp *PatternPropBinary(int32_t op, PatternProp *left, PatternProp *right) {
  PatternProp *node = Zeroed<PatternProp>(PPROP_BINARY);
  node->binary.op = op;
  node->binary.left = left;
  node->binary.right = right;
  return node;
}

// Holds a test on a single expression. Its operand is a PatternExpr, whereas PatternPropUnary
// takes another proposition, so each is released by a different function.
PatternProp *PatternPropPointerTest(int32_t op, PatternExpr *expr) {
  PatternProp *node = Zeroed<PatternProp>(PPROP_PTR_TEST);
  node->ptr_test.op = op;
  node->ptr_test.expr = expr;
  return node;
}

// Takes over both expressions and keeps their sides. Equality does not see a less-than as the
// mirrored greater-than.
PatternProp *PatternPropCompare(int32_t op, PatternExpr *left, PatternExpr *right) {
  PatternProp *node = Zeroed<PatternProp>(PPROP_COMPARE);
  node->compare.op = op;
  node->compare.left = left;
  node->compare.right = right;
  return node;
}

PatternProp *PatternPropPred(char *name, PatternPolyTypeList *types, PatternExprList *args) {
  PatternProp *node = Zeroed<PatternProp>(PPROP_PRED);
  // Same convention as in PatternExprApp: -1 until a caller or the deep copy sets another id.
  node->pred.id = -1;
  node->pred.name = name;
  node->pred.types = types;
  node->pred.args = args;
  return node;
}

// A predicate with a name and arguments only. It has no type list and no id, so equality rests on
// these two.
PatternProp *PatternPropVarPred(char *name, PatternExprList *args) {
  PatternProp *node = Zeroed<PatternProp>(PPROP_VAR_PRED);
  node->var_pred.name = name;
  node->var_pred.args = args;
  return node;
}

// Works through the proposition tree and hands embedded expressions and types to their own release
// functions. Null is accepted, and an unknown kind is fatal.
void finiPatternProp(PatternProp *prop) {
  if (prop == nullptr) return;
  switch (static_cast<PatternPropKind>(prop->kind)) {
    case PPROP_TRUE:
    case PPROP_FALSE:
      free(prop);
      return;
    case PPROP_UNARY:
      finiPatternProp(prop->unary.operand);
      free(prop);
      return;
    case PPROP_BINARY:
      finiPatternProp(prop->binary.left);
      finiPatternProp(prop->binary.right);
      free(prop);
      return;
    case PPROP_PTR_TEST:
      finiPatternExpr(prop->ptr_test.expr);
      free(prop);
      return;
    case PPROP_COMPARE:
      finiPatternExpr(prop->compare.left);
      finiPatternExpr(prop->compare.right);
      free(prop);
      return;
    case PPROP_PRED:
      free(prop->pred.name);
      finiPatternPolyTypeList(prop->pred.types);
      finiPatternExprList(prop->pred.args);
      free(prop);
      return;
    case PPROP_VAR_PRED:
      free(prop->var_pred.name);
      finiPatternExprList(prop->var_pred.args);
      free(prop);
      return;
  }
  FatalSymexecError("Unknown PatternProp type in finiPatternProp()");
}

// Each level is copied by the function for its own layer: propositions here, expressions and type
// lists by theirs. Null gives null.
PatternProp *PatternPropDeepCopy(const PatternProp *prop) {
  if (prop == nullptr) return nullptr;
  switch (static_cast<PatternPropKind>(prop->kind)) {
    case PPROP_TRUE:
      return PatternPropTrue();
    case PPROP_FALSE:
      return PatternPropFalse();
    case PPROP_UNARY:
      return PatternPropUnary(prop->unary.op, PatternPropDeepCopy(prop->unary.operand));
    case PPROP_BINARY:
      return PatternPropBinary(prop->binary.op, PatternPropDeepCopy(prop->binary.left),
                               PatternPropDeepCopy(prop->binary.right));
    case PPROP_PTR_TEST:
      return PatternPropPointerTest(prop->ptr_test.op, PatternExprDeepCopy(prop->ptr_test.expr));
    case PPROP_COMPARE:
      return PatternPropCompare(prop->compare.op, PatternExprDeepCopy(prop->compare.left),
                                PatternExprDeepCopy(prop->compare.right));
    case PPROP_PRED: {
      PatternProp *copy =
          PatternPropPred(xstrdup(prop->pred.name), PatternPolyTypeListDeepCopy(prop->pred.types),
                          PatternExprListDeepCopy(prop->pred.args));
      // Restores the id that the constructor reset to -1, which keeps the copy equal to its
      // original.
      copy->pred.id = prop->pred.id;
      return copy;
    }
    case PPROP_VAR_PRED:
      return PatternPropVarPred(xstrdup(prop->var_pred.name),
                                PatternExprListDeepCopy(prop->var_pred.args));
  }
  FatalSymexecError("Unknown PatternProp type in PatternPropDeepCopy()");
}

// Purely syntactic: A and B is not equal to B and A, and no proposition is simplified first. Two
// nulls are equal.
int32_t PatternPropEqual(const PatternProp *a, const PatternProp *b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->kind != b->kind) return 0;
  switch (static_cast<PatternPropKind>(a->kind)) {
    case PPROP_TRUE:
    case PPROP_FALSE:
      // These kinds have no payload, so the earlier comparison of the kinds has already decided
      // the matter.
      return 1;
    case PPROP_UNARY:
      return a->unary.op == b->unary.op && PatternPropEqual(a->unary.operand, b->unary.operand);
    case PPROP_BINARY:
      return a->binary.op == b->binary.op && PatternPropEqual(a->binary.left, b->binary.left) &&
             PatternPropEqual(a->binary.right, b->binary.right);
    case PPROP_PTR_TEST:
      return a->ptr_test.op == b->ptr_test.op &&
             PatternExprEqual(a->ptr_test.expr, b->ptr_test.expr);
    case PPROP_COMPARE:
      return a->compare.op == b->compare.op &&
             PatternExprEqual(a->compare.left, b->compare.left) &&
             PatternExprEqual(a->compare.right, b->compare.right);
    case PPROP_PRED:
      return SameText(a->pred.name, b->pred.name) &&
             PatternPolyTypeListEqual(a->pred.types, b->pred.types) &&
             PatternExprListEqual(a->pred.args, b->pred.args) && a->pred.id == b->pred.id;
    case PPROP_VAR_PRED:
      return SameText(a->var_pred.name, b->var_pred.name) &&
             PatternExprListEqual(a->var_pred.args, b->var_pred.args);
  }
  FatalSymexecError("Unknown PatternProp type in PatternPropEqual()");
}

// ---- PatternSep ------------------------------------------------------------------

PatternSep *PatternSepDataAt(PatternExpr *addr, PatternStoreCType *type, PatternExpr *value) {
  // The node takes over all three arguments. The address and the value are expressions, and the
  // type is a store C type.
  PatternSep *node = Zeroed<PatternSep>(PSEP_DATA_AT);
  node->data_at.addr = addr;
  node->data_at.type = type;
  node->data_at.value = value;
  return node;
}

// The form without a value. It has its own kind, so it never compares equal to a PSEP_DATA_AT at
// the same address and type.
PatternSep *PatternSepUndefDataAt(PatternExpr *addr, PatternStoreCType *type) {
  PatternSep *node = Zeroed<PatternSep>(PSEP_UNDEF_DATA_AT);
  node->undef_data_at.addr = addr;
  node->undef_data_at.type = type;
  return node;
}

// Takes over its four parts. The type is that of one element, and the length is an expression of
// its own, not part of the type.
PatternSep *PatternSepArr(PatternExpr *addr, PatternStoreCType *element, PatternExpr *length,
                          PatternExpr *value) {
  PatternSep *node = Zeroed<PatternSep>(PSEP_ARR);
  node->arr.addr = addr;
  node->arr.element = element;
  node->arr.length = length;
  node->arr.value = value;
  return node;
}

PatternSep *PatternSepPred(char *name, PatternPolyTypeList *types, PatternExprList *args) {
  PatternSep *node = Zeroed<PatternSep>(PSEP_PRED);
  // Set to -1 as for the other named predicates, since a zeroed id would read as 0.
  node->pred.id = -1;
  node->pred.name = name;
  node->pred.types = types;
  node->pred.args = args;
  return node;
}

PatternSep *PatternSepVarPred(char *name, PatternExprList *args) {
  PatternSep *node = Zeroed<PatternSep>(PSEP_VAR_PRED);
  node->var_pred.name = name;
  node->var_pred.args = args;
  return node;
}

// Releases the parts that belong to the kind and then the record at the end, so the cases break
// and do not return. Null is accepted.
void finiPatternSep(PatternSep *sep) {
  if (sep == nullptr) return;
  switch (static_cast<PatternSepKind>(sep->kind)) {
    case PSEP_DATA_AT:
      finiPatternExpr(sep->data_at.addr);
      finiPatternStoreCType(sep->data_at.type);
      finiPatternExpr(sep->data_at.value);
      break;
    case PSEP_UNDEF_DATA_AT:
      finiPatternExpr(sep->undef_data_at.addr);
      finiPatternStoreCType(sep->undef_data_at.type);
      break;
    case PSEP_ARR:
      finiPatternExpr(sep->arr.addr);
      finiPatternStoreCType(sep->arr.element);
      finiPatternExpr(sep->arr.length);
      finiPatternExpr(sep->arr.value);
      break;
    case PSEP_PRED:
      free(sep->pred.name);
      finiPatternPolyTypeList(sep->pred.types);
      finiPatternExprList(sep->pred.args);
      break;
    case PSEP_VAR_PRED:
      free(sep->var_pred.name);
      finiPatternExprList(sep->var_pred.args);
      break;
  }
  // A record of an unknown kind is released without its payload.
  free(sep);
}

// Copies each part, so that both versions can be released independently. An unknown kind is fatal
// here, although finiPatternSep tolerates one.
PatternSep *PatternSepDeepCopy(const PatternSep *sep) {
  if (sep == nullptr) return nullptr;
  switch (static_cast<PatternSepKind>(sep->kind)) {
    case PSEP_DATA_AT:
      return PatternSepDataAt(PatternExprDeepCopy(sep->data_at.addr),
                              PatternStoreCTypeDeepCopy(sep->data_at.type),
                              PatternExprDeepCopy(sep->data_at.value));
    case PSEP_UNDEF_DATA_AT:
      return PatternSepUndefDataAt(PatternExprDeepCopy(sep->undef_data_at.addr),
                                   PatternStoreCTypeDeepCopy(sep->undef_data_at.type));
    case PSEP_ARR:
      return PatternSepArr(PatternExprDeepCopy(sep->arr.addr),
                           PatternStoreCTypeDeepCopy(sep->arr.element),
                           PatternExprDeepCopy(sep->arr.length), PatternExprDeepCopy(sep->arr.value));
    case PSEP_PRED: {
      PatternSep *copy =
          PatternSepPred(xstrdup(sep->pred.name), PatternPolyTypeListDeepCopy(sep->pred.types),
                         PatternExprListDeepCopy(sep->pred.args));
      // The constructor knows nothing of the original id and leaves -1, so the id is carried over
      // by hand.
      copy->pred.id = sep->pred.id;
      return copy;
    }
    case PSEP_VAR_PRED:
      return PatternSepVarPred(xstrdup(sep->var_pred.name),
                               PatternExprListDeepCopy(sep->var_pred.args));
  }
  FatalSymexecError("Not implemented in PatternSepDeepCopy()");
}

// Compares two single conjuncts part by part. Addresses must be equal as written, since no
// bindings or address arithmetic are considered.
int32_t PatternSepEqual(const PatternSep *a, const PatternSep *b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->kind != b->kind) return 0;
  switch (static_cast<PatternSepKind>(a->kind)) {
    case PSEP_DATA_AT:
      return PatternExprEqual(a->data_at.addr, b->data_at.addr) &&
             PatternStoreCTypeEqual(a->data_at.type, b->data_at.type) &&
             PatternExprEqual(a->data_at.value, b->data_at.value);
    case PSEP_UNDEF_DATA_AT:
      return PatternExprEqual(a->undef_data_at.addr, b->undef_data_at.addr) &&
             PatternStoreCTypeEqual(a->undef_data_at.type, b->undef_data_at.type);
    case PSEP_ARR:
      return PatternExprEqual(a->arr.addr, b->arr.addr) &&
             PatternStoreCTypeEqual(a->arr.element, b->arr.element) &&
             PatternExprEqual(a->arr.length, b->arr.length) &&
             PatternExprEqual(a->arr.value, b->arr.value);
    case PSEP_PRED:
      // Name, type arguments, value arguments and id must all agree.
      return SameText(a->pred.name, b->pred.name) &&
             PatternPolyTypeListEqual(a->pred.types, b->pred.types) &&
             PatternExprListEqual(a->pred.args, b->pred.args) && a->pred.id == b->pred.id;
    case PSEP_VAR_PRED:
      return SameText(a->var_pred.name, b->var_pred.name) &&
             PatternExprListEqual(a->var_pred.args, b->var_pred.args);
  }
  FatalSymexecError("Not implemented in PatternSepEqual()");
}

// ---- Proposition and separation lists --------------------------------------------

PatternPropList *PatternPropListCons(PatternProp *prop, PatternPropList *list) {
  // The list takes over the proposition, which finiPatternPropList later releases together with
  // its node.
  return Cons(prop, list);
}
void finiPatternPropList(PatternPropList *list) { FreeList(list, finiPatternProp); }
// Keeps the order of the original, which matters because the list comparison goes by position.
PatternPropList *PatternPropListDeepCopy(const PatternPropList *list) {
  return CopyList<PatternPropList, PatternProp>(list, PatternPropDeepCopy);
}
// Two lists with the same propositions in a different order are unequal, so this is not a set
// comparison.
int32_t PatternPropListEqual(const PatternPropList *a, const PatternPropList *b) {
  return ListEqual(a, b, PatternPropEqual);
}

// Adds at the front and takes over both arguments, like the other list builders.
PatternSepList *PatternSepListCons(PatternSep *sep, PatternSepList *list) { return Cons(sep, list); }
void finiPatternSepList(PatternSepList *list) { FreeList(list, finiPatternSep); }
PatternSepList *PatternSepListDeepCopy(const PatternSepList *list) {
  return CopyList<PatternSepList, PatternSep>(list, PatternSepDeepCopy);
}
// Compares by position too. Callers that regard the order of conjuncts as irrelevant have to
// handle reordering themselves.
int32_t PatternSepListEqual(const PatternSepList *a, const PatternSepList *b) {
  return ListEqual(a, b, PatternSepEqual);
}
