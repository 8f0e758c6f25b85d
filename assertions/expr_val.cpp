// Logic terms: construction, copy, release, equality, substitution and lists.
#include "assertions/expr_val.h"

#include <cstdlib>
#include <cstring>

#include "assertions/poly_type.h"
#include "common/diag.h"
#include "common/list_scheme.h"
#include "common/memory.h"
#include "semantics/nimbratype.h"

namespace {

// Building a floating or real term sets this and only ExprValRealsUsedReset clears it, so it stays
// true after such terms are freed: it tells that one was built, not that one still exists.
bool reals_used = false;

// The whole node is zeroed, so pointer members read as null until the caller fills in the part of
// the union that belongs to the tag. ExprValFree releases the node with free, so nodes that are to
// be freed must come from here and not from other storage.
ExprVal *NewExprVal(uint32_t tag) {
  ExprVal *term = static_cast<ExprVal *>(xmalloc(sizeof(ExprVal)));
  memset(static_cast<void *>(term), 0, sizeof(ExprVal));
  term->tag = tag;
  return term;
}

// Moves a pointer out of its owner. The slot is left null, so freeing the old owner afterwards
// does not release what was taken.
template <typename T>
T *TakeSlot(T **slot) {
  T *taken = *slot;
  *slot = nullptr;
  return taken;
}

// Only a literal 0 counts. Nothing is folded, so a term such as 1 - 1, or the negation of 0, gives
// false, and so does null.
bool IsConstZero(const ExprVal *term) {
  return term != nullptr && term->tag == EXPR_VAL_CONST && term->const_value == 0;
}

// Builds the node exactly as given, with no merging. ExprValNewPtrOffsetStore uses it once merging
// is settled, and ExprValDeepCopy uses it to keep the shape of its source.
ExprVal *RawPtrOffset(ExprVal *base, ExprVal *index, StoreCType *element) {
  ExprVal *term = NewExprVal(EXPR_VAL_PTR_OFFSET);
  term->ptr_offset.base = base;
  term->ptr_offset.index = index;
  term->ptr_offset.element = element;
  return term;
}

// Application head instantiation (see ExprValSubst): term is an application
// whose reference equals the argument-free application pattern's.
ExprVal *ReheadApplication(ExprVal *term, const ExprVal *pattern, const ExprVal *replacement) {
  // Rewrites the node in place, so the caller's pointer to it stays valid. For f by (g a) in (f x
  // y), the reference becomes g here and the arguments become a, x, y below.
  term->app.ref = replacement->app.ref;
  // Type arguments of the replacement take the place of the old ones; when it has none, the
  // application keeps its own.
  if (!PolyTypeListIsEmpty(replacement->app.type_args)) {
    PolyTypeListFree(term->app.type_args);
    term->app.type_args = PolyTypeListDeepCopy(replacement->app.type_args);
  }
  // The leading arguments are copied apart from the old ones, so the substitution below never runs
  // over them. With f by (g f) in (f x), the result is (g f x); the inner f is not rewritten
  // again.
  ExprValList *args = ExprValListDeepCopy(replacement->app.args);
  // The result can be ignored because ExprValListSubst changes the nodes in place and returns the
  // same header.
  ExprValListSubst(term->app.args, pattern, replacement);
  // The concatenation consumes the old header, so it is taken out of the term first and the
  // combined list is stored in its place.
  term->app.args = ExprValListConcat(args, TakeSlot(&term->app.args));
  return term;
}

}  // namespace

// ---------------------------------------------------------------------------
// The reals-used flag

bool ExprValRealsUsed() { return reals_used; }

void ExprValRealsUsedReset() { reals_used = false; }

// ---------------------------------------------------------------------------
// Constructors

ExprVal *ExprValNewConst(uint64_t value) {
  ExprVal *term = NewExprVal(EXPR_VAL_CONST);
  term->const_value = value;
  return term;
}

ExprVal *ExprValNewFloatConst(const FloatValue *value) {
  ExprVal *term = NewExprVal(EXPR_VAL_FLOAT_CONST);
  memcpy(static_cast<void *>(&term->float_value), value, sizeof(FloatValue));
  // Set here and not in NewExprVal, so that ExprValDeepCopy can build the same kind of node
  // without touching the flag.
  reals_used = true;
  return term;
}

ExprVal *ExprValNewRealLit(RealLit *lit) {
  ExprVal *term = NewExprVal(EXPR_VAL_REAL_LIT);
  term->real = lit;
  reals_used = true;
  return term;
}

ExprVal *ExprValNewSizeOf(Nimbratype *type) {
  // The storage type has to be derived before the next line frees the type it is read from.
  StoreCType *store = StoreCTypeFromNimbratype(type);
  NimbratypeFree(type);
  return ExprValNewSizeOfStore(store);
}

ExprVal *ExprValNewSizeOfStore(StoreCType *type) {
  ExprVal *term = NewExprVal(EXPR_VAL_SIZEOF);
  term->size_type = type;
  return term;
}

ExprVal *ExprValNewFieldAddr(ExprVal *base, int32_t field_id) {
  ExprVal *term = NewExprVal(EXPR_VAL_FIELD_ADDR);
  term->field_addr.base = base;
  term->field_addr.field_id = field_id;
  return term;
}

ExprVal *ExprValNewPtrOffset(ExprVal *base, ExprVal *index, Nimbratype *element) {
  StoreCType *store = StoreCTypeFromNimbratype(element);
  NimbratypeFree(element);
  // Going through the store variant means that offsets built from a Nimbratype are merged in the
  // same way.
  return ExprValNewPtrOffsetStore(base, index, store);
}

// With a base that is p offset by i over an equal element type, adding j gives p offset by i + j.
// Only one level is unwrapped: the inner base is not examined again. Base, index and element are
// all consumed, and the element must not be the very object held by the base, since merging frees
// that one.
ExprVal *ExprValNewPtrOffsetStore(ExprVal *base, ExprVal *index, StoreCType *element) {
  if (base == nullptr || base->tag != EXPR_VAL_PTR_OFFSET ||
      !StoreCTypeEqual(base->ptr_offset.element, element)) {
    return RawPtrOffset(base, index, element);
  }
  // Both children are taken out before the base is freed; otherwise they would be released with
  // it.
  ExprVal *inner_base = TakeSlot(&base->ptr_offset.base);
  ExprVal *old_index = TakeSlot(&base->ptr_offset.index);
  ExprValFree(base);  // what is left: the node and its element type
  ExprVal *merged;
  // A missing index adds nothing, so the other one is used as it stands; if both are null the
  // merged index is null too.
  if (old_index == nullptr) {
    merged = index;
  } else if (index == nullptr) {
    merged = old_index;
  } else if (IsConstZero(old_index)) {
    // The dropped zero has no owner any more and must be freed here. If both indices are zero, the
    // newer one survives as the index.
    ExprValFree(old_index);
    merged = index;
  } else if (IsConstZero(index)) {
    ExprValFree(index);
    merged = old_index;
  } else {
    // The sum is left as a term: offsets 3 and 4 give the index 3 + 4, not 7.
    merged = ExprValNewBinop(EXPR_BINOP_ADD, old_index, index);
  }
  return RawPtrOffset(inner_base, merged, element);
}

ExprVal *ExprValNewUnop(int32_t op, ExprVal *operand) {
  ExprVal *term = NewExprVal(EXPR_VAL_UNOP);
  term->unop.op = op;
  term->unop.operand = operand;
  return term;
}

ExprVal *ExprValNewBinop(int32_t op, ExprVal *left, ExprVal *right) {
  ExprVal *term = NewExprVal(EXPR_VAL_BINOP);
  term->binop.op = op;
  term->binop.left = left;
  term->binop.right = right;
  return term;
}

const ExprVal *ExprValStackVarInit(ExprValStackVar *v, LogicVarRef ref) {
  // Zeroing leaves both headers with null heads, which is how an empty list looks to the code that
  // reads them.
  memset(static_cast<void *>(v), 0, sizeof(*v));
  v->term.tag = EXPR_VAL_APP;
  v->term.app.ref = ref;
  // The term points into its own surrounding object. A bytewise copy of v would still point at the
  // headers of the original, and releasing the term would hand the list functions memory that is
  // not theirs.
  v->term.app.type_args = &v->no_type_args;
  v->term.app.args = &v->no_args;
  return &v->term;
}

ExprVal *ExprValNewVar(int32_t id) {
  return ExprValNewApp(id, PolyTypeListNew(), ExprValListNew());
}

ExprVal *ExprValNewApp(int32_t id, PolyTypeList *type_args, ExprValList *args) {
  LogicVarRef ref;
  // The conversion to unsigned is unchecked, so a negative id would turn into a large one.
  LogicVarRefOfId(&ref, static_cast<uint32_t>(id));
  return ExprValNewRefApp(ref, type_args, args);
}

ExprVal *ExprValNewRefApp(LogicVarRef ref, PolyTypeList *type_args, ExprValList *args) {
  ExprVal *term = NewExprVal(EXPR_VAL_APP);
  term->app.ref = ref;
  term->app.type_args = type_args;
  term->app.args = args;
  return term;
}

ExprVal *ExprValNewIndex(ExprVal *list, ExprVal *index) {
  ExprVal *term = NewExprVal(EXPR_VAL_INDEX);
  term->index.list = list;
  term->index.index = index;
  return term;
}

ExprVal *ExprValNewTimeCost() { return NewExprVal(EXPR_VAL_TIME_COST); }

ExprVal *ExprValNewStringLit(const char *text) {
  ExprVal *term = NewExprVal(EXPR_VAL_STRING_LIT);
  term->string_text = xstrdup(text);
  return term;
}

// ---------------------------------------------------------------------------
// Copy, release, equality

ExprVal *ExprValDeepCopy(const ExprVal *term) {
  // Copies recursively, and absent children stay absent because null maps to null. Every known tag
  // returns from inside the switch, so the fatal call after it is reached only by an unknown tag.
  if (term == nullptr) return nullptr;
  switch (static_cast<ExprValTag>(term->tag)) {
    case EXPR_VAL_CONST:
      return ExprValNewConst(term->const_value);
    case EXPR_VAL_FLOAT_CONST: {
      // Not through the constructor: a copy leaves the reals-used flag alone.
      ExprVal *copy = NewExprVal(EXPR_VAL_FLOAT_CONST);
      memcpy(static_cast<void *>(&copy->float_value), &term->float_value, sizeof(FloatValue));
      return copy;
    }
    case EXPR_VAL_REAL_LIT: {
      // Built by hand for the same reason as the floating case: ExprValNewRealLit would set the
      // reals-used flag.
      ExprVal *copy = NewExprVal(EXPR_VAL_REAL_LIT);
      copy->real = RealLitCopy(term->real);
      return copy;
    }
    case EXPR_VAL_SIZEOF:
      return ExprValNewSizeOfStore(StoreCTypeDeepCopy(term->size_type));
    case EXPR_VAL_FIELD_ADDR:
      return ExprValNewFieldAddr(ExprValDeepCopy(term->field_addr.base),
                                 term->field_addr.field_id);
    case EXPR_VAL_PTR_OFFSET: {
      ExprVal *base = ExprValDeepCopy(term->ptr_offset.base);
      ExprVal *index = ExprValDeepCopy(term->ptr_offset.index);
      // Merging here could turn a nested offset into one with a summed index, and the copy would
      // then no longer be equal to its source under ExprValEqual.
      return RawPtrOffset(base, index, StoreCTypeDeepCopy(term->ptr_offset.element));
    }
    case EXPR_VAL_UNOP:
      return ExprValNewUnop(term->unop.op, ExprValDeepCopy(term->unop.operand));
    case EXPR_VAL_BINOP: {
      // C++ leaves the evaluation order of function arguments open; a statement of its own makes
      // the left side the first to be copied.
      ExprVal *left = ExprValDeepCopy(term->binop.left);
      return ExprValNewBinop(term->binop.op, left, ExprValDeepCopy(term->binop.right));
    }
    case EXPR_VAL_APP: {
      PolyTypeList *type_args = PolyTypeListDeepCopy(term->app.type_args);
      return ExprValNewRefApp(term->app.ref, type_args, ExprValListDeepCopy(term->app.args));
    }
    case EXPR_VAL_INDEX: {
      ExprVal *list = ExprValDeepCopy(term->index.list);
      return ExprValNewIndex(list, ExprValDeepCopy(term->index.index));
    }
    case EXPR_VAL_TIME_COST:
      return ExprValNewTimeCost();
    case EXPR_VAL_STRING_LIT:
      return ExprValNewStringLit(term->string_text);
  }
  FatalSymexecError("ExprValDeepCopy: unknown expression tag %d", static_cast<int>(term->tag));
}

// Children go before their node, because the node holds the only pointers to them. The recursion
// is as deep as the term, and null children need no test at the call sites.
void ExprValFree(ExprVal *term) {
  if (term == nullptr) return;
  switch (static_cast<ExprValTag>(term->tag)) {
    case EXPR_VAL_CONST:
    case EXPR_VAL_FLOAT_CONST:
    case EXPR_VAL_TIME_COST:
      free(term);
      return;
    case EXPR_VAL_REAL_LIT:
      RealLitFree(term->real);
      free(term);
      return;
    case EXPR_VAL_SIZEOF:
      StoreCTypeFree(term->size_type);
      free(term);
      return;
    case EXPR_VAL_FIELD_ADDR:
      ExprValFree(term->field_addr.base);
      free(term);
      return;
    case EXPR_VAL_PTR_OFFSET:
      ExprValFree(term->ptr_offset.base);
      ExprValFree(term->ptr_offset.index);
      StoreCTypeFree(term->ptr_offset.element);
      free(term);
      return;
    case EXPR_VAL_UNOP:
      ExprValFree(term->unop.operand);
      free(term);
      return;
    case EXPR_VAL_BINOP:
      ExprValFree(term->binop.left);
      ExprValFree(term->binop.right);
      free(term);
      return;
    case EXPR_VAL_APP:
      PolyTypeListFree(term->app.type_args);
      ExprValListFree(term->app.args);
      free(term);
      return;
    case EXPR_VAL_INDEX:
      ExprValFree(term->index.list);
      ExprValFree(term->index.index);
      free(term);
      return;
    case EXPR_VAL_STRING_LIT:
      free(term->string_text);
      free(term);
      return;
  }
  FatalSymexecError("ExprValFree: unknown expression tag %d", static_cast<int>(term->tag));
}

void ExprValFreeCallback(void *term) { ExprValFree(static_cast<ExprVal *>(term)); }

// Compares shape, not value: 1 + 2 differs from 3, and a + b differs from b + a.
bool ExprValEqual(const ExprVal *a, const ExprVal *b) {
  // This also makes two nulls equal; the next line then treats a single null as a difference.
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->tag != b->tag) return false;
  switch (static_cast<ExprValTag>(a->tag)) {
    case EXPR_VAL_CONST:
      return a->const_value == b->const_value;
    case EXPR_VAL_FLOAT_CONST:
      return FloatValueEqual(&a->float_value, &b->float_value);
    case EXPR_VAL_REAL_LIT:
      return RealLitEqual(a->real, b->real);
    case EXPR_VAL_SIZEOF:
      return StoreCTypeEqual(a->size_type, b->size_type);
    case EXPR_VAL_FIELD_ADDR:
      // The field id is compared first, which spares the walk down the base when it differs.
      return a->field_addr.field_id == b->field_addr.field_id &&
             ExprValEqual(a->field_addr.base, b->field_addr.base);
    case EXPR_VAL_PTR_OFFSET:
      return ExprValEqual(a->ptr_offset.base, b->ptr_offset.base) &&
             ExprValEqual(a->ptr_offset.index, b->ptr_offset.index) &&
             StoreCTypeEqual(a->ptr_offset.element, b->ptr_offset.element);
    case EXPR_VAL_UNOP:
      return a->unop.op == b->unop.op && ExprValEqual(a->unop.operand, b->unop.operand);
    case EXPR_VAL_BINOP:
      return a->binop.op == b->binop.op && ExprValEqual(a->binop.left, b->binop.left) &&
             ExprValEqual(a->binop.right, b->binop.right);
    case EXPR_VAL_APP: {
      if (!LogicVarRefEqual(&a->app.ref, &b->app.ref)) return false;
      // A variable, the commonest term, has two empty lists on each side.
      auto bare = [](const ExprVal *t) {
        // Both headers must exist. A null list is not bare and goes to ExprValListEqual, which
        // tells null from an empty header.
        return t->app.args != nullptr && t->app.args->head == nullptr &&
               t->app.type_args != nullptr && t->app.type_args->head == nullptr;
      };
      // The references were found equal above, so with nothing in any of the lists there is
      // nothing left to compare.
      if (bare(a) && bare(b)) return true;
      return ExprValListEqual(a->app.args, b->app.args) &&
             PolyTypeListEqual(a->app.type_args, b->app.type_args);
    }
    case EXPR_VAL_INDEX:
      return ExprValEqual(a->index.list, b->index.list) &&
             ExprValEqual(a->index.index, b->index.index);
    case EXPR_VAL_TIME_COST:
      return true;
    case EXPR_VAL_STRING_LIT:
      return StrEqual(a->string_text, b->string_text);
  }
  // Two distinct nodes sharing an unknown tag count as different; unlike copy and release, this
  // does not stop the run.
  return false;
}

// ---------------------------------------------------------------------------
// Substitution and occurrence

ExprVal *ExprValSubst(ExprVal *term, const ExprVal *pattern, const ExprVal *replacement) {
  // With any of the three null, the term comes back unchanged. Otherwise the caller must go on
  // with the returned pointer, since the root itself may be freed and replaced.
  if (term == nullptr || pattern == nullptr || replacement == nullptr) return term;
  // The whole term is tried before its children, and an inserted replacement is not searched
  // again. So x by x + 1 in x * x gives (x + 1) * (x + 1) and ends.
  if (ExprValEqual(term, pattern)) {
    // The term is gone before the replacement is copied, so neither pattern nor replacement may be
    // part of the term being changed.
    ExprValFree(term);
    return ExprValDeepCopy(replacement);
  }
  auto subst = [&](ExprVal *&child) { child = ExprValSubst(child, pattern, replacement); };
  switch (ExprValVisitChildren(term, subst)) {
    case EXPR_VAL_WALK_DONE:
      return term;
    case EXPR_VAL_WALK_APP:
      // Only the references are compared here, not the type arguments. If the replacement is no
      // application, the head stays and just the arguments change: f by 3 in (f f) gives (f 3).
      if (pattern->tag == EXPR_VAL_APP && ExprValListIsEmpty(pattern->app.args) &&
          replacement->tag == EXPR_VAL_APP && LogicVarRefEqual(&term->app.ref, &pattern->app.ref)) {
        return ReheadApplication(term, pattern, replacement);
      }
      ExprValListSubst(term->app.args, pattern, replacement);
      return term;
    case EXPR_VAL_WALK_UNKNOWN:
      break;
  }
  FatalSymexecError("ExprValSubst: unknown expression tag %d", static_cast<int>(term->tag));
}

bool ExprValContains(const ExprVal *term, const ExprVal *pattern) {
  if (term == nullptr) return false;
  // A null pattern equals no existing term, so it is never found.
  if (ExprValEqual(term, pattern)) return true;
  bool found = false;
  // Once a match is found, the remaining child is not searched.
  auto look = [&](ExprVal *const &child) { found = found || ExprValContains(child, pattern); };
  switch (ExprValVisitChildren(term, look)) {
    case EXPR_VAL_WALK_DONE:
      return found;
    case EXPR_VAL_WALK_APP:
      // The head alone is no occurrence: f is not found in (f x), although ExprValSubst would
      // re-head that term. The list is tested for null here because the search starts from a node,
      // not a header.
      return term->app.args != nullptr && ExprValListContains(term->app.args->head, pattern);
    case EXPR_VAL_WALK_UNKNOWN:
      break;
  }
  return false;
}

ExprVal *ExprValSubstPolyType(ExprVal *term, const PolyType *pattern, const PolyType *replacement) {
  if (term == nullptr || pattern == nullptr || replacement == nullptr) return term;
  // The result can be dropped, since this substitution edits type arguments inside nodes and
  // always returns the node it was given.
  auto subst = [&](ExprVal *child) { ExprValSubstPolyType(child, pattern, replacement); };
  switch (ExprValVisitChildren(term, subst)) {
    case EXPR_VAL_WALK_DONE:
      return term;
    case EXPR_VAL_WALK_APP:
      PolyTypeListSubst(term->app.type_args, pattern, replacement);
      ExprValListSubstPolyType(term->app.args, pattern, replacement);
      return term;
    case EXPR_VAL_WALK_UNKNOWN:
      break;
  }
  FatalSymexecError("ExprValSubstPolyType: unknown expression tag %d", static_cast<int>(term->tag));
}

// The caller owns the text and releases it with free, as ExprValFloatPrint does.
char *ExprValFloatText(const ExprVal *term) {
  if (term == nullptr || term->tag != EXPR_VAL_FLOAT_CONST) return nullptr;
  return FloatValueToText(&term->float_value);
}

void ExprValFloatPrint(const ExprVal *term, FILE *out) {
  char *text = ExprValFloatText(term);
  if (text == nullptr) return;
  fputs(text, out);
  free(text);
}

// Relies on the bitwise and shift codes being contiguous from AND to SHR; an operator numbered
// between them would count as bitwise too.
bool ExprBinopIsBitwise(int32_t op) { return op >= EXPR_BINOP_AND && op <= EXPR_BINOP_SHR; }

// ---------------------------------------------------------------------------
// Lists

template <>
struct list_scheme::Elements<ExprValListNode> {
  // These two hooks deal with the term only, leaving the node and its link alone. The
  // specialization has to stand ahead of the list calls below, because C++ requires it to be
  // declared before a use that would instantiate the template.
  static void Release(ExprValListNode *node) { ExprValFree(node->value); }
  static void Copy(ExprValListNode *to, const ExprValListNode *from) {
    to->value = ExprValDeepCopy(from->value);
  }
};

namespace {

ExprValListNode *NewNode(ExprVal *term) {
  ExprValListNode *node = list_scheme::NewNode<ExprValListNode>();
  node->value = term;
  return node;
}

}  // namespace

ExprValList *ExprValListNew() { return list_scheme::NewHeader<ExprValList>(); }

bool ExprValListIsEmpty(const ExprValList *list) { return list_scheme::IsEmpty(list); }

int32_t ExprValListLength(const ExprValList *list) { return list_scheme::Length(list); }

// Callers must keep the returned header: a null list is accepted as empty, and the new header is
// then known only through the result.
ExprValList *ExprValListPrepend(ExprVal *term, ExprValList *list) {
  return list_scheme::PrependNode(NewNode(term), list);
}

ExprValList *ExprValListAppend(ExprVal *term, ExprValList *list) {
  return list_scheme::AppendNode(NewNode(term), list);
}

ExprValList *ExprValListPrependNode(ExprValListNode *node, ExprValList *list) {
  return list_scheme::PrependNode(node, list);
}

ExprValList *ExprValListAppendNode(ExprValListNode *node, ExprValList *list) {
  return list_scheme::AppendNode(node, list);
}

void ExprValListRemoveNode(ExprValList *list, ExprValListNode *node) {
  list_scheme::RemoveNode(list, node);
}

ExprValListNode *ExprValListNodeCopy(const ExprValListNode *node) {
  return list_scheme::NodeCopy(node);
}

void ExprValListNodeFree(ExprValListNode *node) { list_scheme::NodeFree(node); }

// Order is kept, so [a] and [x, y] give [a, x, y]. Only the result may be used afterwards.
ExprValList *ExprValListConcat(ExprValList *first, ExprValList *second) {
  return list_scheme::Concat(first, second);
}

ExprValList *ExprValListReverse(ExprValList *list) { return list_scheme::Reverse(list); }

ExprValList *ExprValListDeepCopy(const ExprValList *list) { return list_scheme::Copy(list); }

void ExprValListFree(ExprValList *list) { list_scheme::Free(list); }

bool ExprValListEqual(const ExprValList *a, const ExprValList *b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  const ExprValListNode *x = a->head;
  const ExprValListNode *y = b->head;
  // Walks both lists in step and stops at the end of the shorter one or at the first difference.
  for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
    if (!ExprValEqual(x->value, y->value)) return false;
  }
  // Both must have ended together: [a] against [a, b] leaves y on b and gives false.
  return x == nullptr && y == nullptr;
}

ExprValList *ExprValListSubst(ExprValList *list, const ExprVal *pattern,
                              const ExprVal *replacement) {
  if (list == nullptr || pattern == nullptr || replacement == nullptr) return list;
  for (ExprValListNode *node = list->head; node != nullptr; node = node->next) {
    // The value is stored back because ExprValSubst may have freed the old term and returned
    // another one. Nodes and header stay the same.
    node->value = ExprValSubst(node->value, pattern, replacement);
  }
  return list;
}

bool ExprValListContains(const ExprValListNode *first, const ExprVal *pattern) {
  // Starting from a node lets a caller search just the rest of a list; a null start is an empty
  // one.
  for (const ExprValListNode *node = first; node != nullptr; node = node->next) {
    if (ExprValContains(node->value, pattern)) return true;
  }
  return false;
}

void ExprValListSubstPolyType(ExprValList *list, const PolyType *pattern,
                              const PolyType *replacement) {
  // Only the list is tested here; a null pattern or replacement makes each call below return its
  // term unchanged.
  if (list == nullptr) return;
  for (ExprValListNode *node = list->head; node != nullptr; node = node->next) {
    node->value = ExprValSubstPolyType(node->value, pattern, replacement);
  }
}
