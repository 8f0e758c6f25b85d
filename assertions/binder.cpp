// Binder groups, closed binders and lexical scopes.
#include "assertions/binder.h"

#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"

#include <cstdlib>
#include <unordered_set>

namespace {

// A term binder needs a type and a type binder needs a kind. These two report a missing one, and
// since they do not return, the code after a check may use the pointer.
[[noreturn]] void Untyped() { FatalInternalError("untyped closed term binder"); }
[[noreturn]] void Unkinded() { FatalInternalError("type binder has no kind"); }

// The type or kind of a binder with one more reference, checked present.
void RetainPart(BinderSort sort, CoreType *type, CoreKind *kind, CoreType **type_out,
                CoreKind **kind_out) {
  // Writes just the output that matches the sort, so callers start from a zeroed binder. The added
  // reference belongs to the caller.
  if (sort == BINDER_TYPE) {
    if (kind == nullptr) Unkinded();
    *kind_out = CoreKindRetain(kind);
  } else {
    if (type == nullptr) Untyped();
    *type_out = CoreTypeRetain(type);
  }
}

// Counterpart of RetainPart: it drops the one reference that the sort says the binder holds.
void ReleasePart(BinderSort sort, CoreType *type, CoreKind *kind) {
  if (sort == BINDER_TYPE) {
    CoreKindRelease(kind);
  } else {
    CoreTypeRelease(type);
  }
}

// The name is duplicated while the type or kind is shared by reference count, so copy and original
// can be freed in either order.
BinderDecl CopyDecl(const BinderDecl *decl) {
  BinderDecl copy{};
  copy.sort = decl->sort;
  RetainPart(decl->sort, decl->type, decl->kind, &copy.type, &copy.kind);
  copy.name = xstrdup(decl->name);
  copy.id = decl->id;
  return copy;
}

// Releases what the declaration owns, not its slot in the group's vector.
void FreeDecl(BinderDecl *decl) {
  free(decl->name);
  ReleasePart(decl->sort, decl->type, decl->kind);
}

// The cast is there because vec_at wants a mutable Vec. The result points into the group's
// storage, so do not hold it across an insertion or removal.
BinderDecl *DeclAt(const BinderGroup *group, size_t i) {
  return static_cast<BinderDecl *>(vec_at(const_cast<Vec *>(&group->decls), i));
}

// A linear search. The signed result leaves room for -1, and a null group has size 0 and so gives
// -1 as well.
long IndexOfId(const BinderGroup *group, int32_t id) {
  size_t n = BinderGroupSize(group);
  for (size_t i = 0; i < n; i++) {
    if (DeclAt(group, i)->id == id) return static_cast<long>(i);
  }
  return -1;
}

// Same contract as DeclAt: a pointer into the list's own storage.
ClosedBinder *BinderAt(const ClosedBinderList *list, size_t i) {
  return static_cast<ClosedBinder *>(vec_at(const_cast<Vec *>(&list->binders), i));
}

// The frame of the (n+1)-th binder frame of a kind, counted from the innermost.
const ClosedBinder *NthBinder(const LexicalScope *scope, int32_t kind, uint64_t n) {
  // Counts just the frames of the wanted kind. With term a, type T and term b from the inside out,
  // term index 1 is b and type index 0 is T. Group frames use up no index.
  for (; scope != nullptr; scope = scope->outer) {
    if (scope->kind != kind) continue;
    if (n == 0) return scope->binder;
    n--;
  }
  // The index reaches past the outermost binder; the two callers turn this into a fatal error.
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Binder groups

void BinderGroupInit(BinderGroup *group) { vec_init(&group->decls, sizeof(BinderDecl)); }

// A null group counts as empty, so loops bounded by this size need no null check of their own.
size_t BinderGroupSize(const BinderGroup *group) {
  return group == nullptr ? 0 : vec_length(&group->decls);
}

BinderDecl *BinderGroupAt(BinderGroup *group, size_t i) { return DeclAt(group, i); }

// The declaration stays the group's; an absent id gives null instead of an error.
BinderDecl *BinderGroupFindById(BinderGroup *group, int32_t id) {
  long i = IndexOfId(group, id);
  return i < 0 ? nullptr : DeclAt(group, static_cast<size_t>(i));
}

namespace {

// A merge of at most this many binders in all searches the target directly.
constexpr size_t kSmallMerge = 64;

// Appends decl under id, which the caller has found absent.
void PushDecl(BinderGroup *group, int32_t id, BinderDecl decl) {
  // The given id replaces whatever id the declaration carried. Its name and its type or kind pass
  // to the group with the copied struct, so the caller must not free them afterwards.
  decl.id = id;
  vec_push(&group->decls, &decl);
}

}  // namespace

// Takes over the declaration's name and its type or kind. A duplicate id is fatal because lookups
// stop at the first match, and a second binder under that id could not be found.
void BinderGroupAddDecl(BinderGroup *group, int32_t id, BinderDecl decl) {
  if (IndexOfId(group, id) >= 0) FatalSymexecError("duplicate binder declaration %d", id);
  PushDecl(group, id, decl);
}

// Takes over the caller's reference to the type without retaining it, but copies the name. A
// caller that wants to keep the type must retain it first, as BinderGroupFromClosedTerms does.
void BinderGroupAddTerm(BinderGroup *group, int32_t id, const char *name, CoreType *type) {
  if (type == nullptr) Untyped();
  BinderDecl decl{};
  decl.sort = BINDER_TERM;
  decl.type = type;
  // Checked before the name is duplicated, so nothing has been allocated yet when the error is
  // raised.
  if (IndexOfId(group, id) >= 0) FatalSymexecError("duplicate binder declaration %d", id);
  decl.name = xstrdup(name);
  PushDecl(group, id, decl);
}

// Ownership is as for a term: the reference to the kind passes to the group and the name is
// copied.
void BinderGroupAddType(BinderGroup *group, int32_t id, const char *name, CoreKind *kind) {
  if (kind == nullptr) Unkinded();
  BinderDecl decl{};
  decl.sort = BINDER_TYPE;
  decl.kind = kind;
  if (IndexOfId(group, id) >= 0) FatalSymexecError("duplicate binder declaration %d", id);
  decl.name = xstrdup(name);
  PushDecl(group, id, decl);
}

// Leaves the caller's declaration alone, since the group gets its own name and its own reference.
void BinderGroupAddCopy(BinderGroup *group, const BinderDecl *decl) {
  if (IndexOfId(group, decl->id) >= 0) {
    FatalSymexecError("duplicate binder declaration %d", decl->id);
  }
  PushDecl(group, decl->id, CopyDecl(decl));
}

// Initialises the output itself, so out must not own binders already: they would be overwritten
// without being freed.
void BinderGroupCopy(BinderGroup *out, const BinderGroup *group) {
  BinderGroupInit(out);
  // A group's ids are distinct already: no search per binder.
  size_t n = BinderGroupSize(group);
  // The final size is known, so the storage is sized once.
  vec_reserve_exact(&out->decls, n);
  for (size_t i = 0; i < n; i++) {
    const BinderDecl *decl = DeclAt(group, i);
    PushDecl(out, decl->id, CopyDecl(decl));
  }
}

// Frees the contents and the storage but not the struct, which belongs to the caller.
void BinderGroupFree(BinderGroup *group) {
  if (group == nullptr) return;
  size_t n = BinderGroupSize(group);
  for (size_t i = 0; i < n; i++) FreeDecl(DeclAt(group, i));
  vec_free(&group->decls);
}

void BinderGroupShrink(BinderGroup *group) { vec_shrink(&group->decls); }

void BinderGroupRemoveById(BinderGroup *group, int32_t id) {
  long i = IndexOfId(group, id);
  // Removing an absent id does nothing.
  if (i < 0) return;
  // Must come before vec_remove: afterwards index i is another binder, or none, and this one's
  // name and reference would be out of reach.
  FreeDecl(DeclAt(group, static_cast<size_t>(i)));
  vec_remove(&group->decls, static_cast<size_t>(i));
}

void BinderGroupRename(BinderGroup *group, int32_t old_id, int32_t new_id) {
  // Must come first: for equal ids the check below would find the binder itself and report a
  // capture.
  if (old_id == new_id) return;
  // Renaming 3 to 5 while 5 is declared would give two binders one id and mix up their uses, so it
  // is fatal.
  if (IndexOfId(group, new_id) >= 0) FatalSymexecError("binder renaming captures %d", new_id);
  long i = IndexOfId(group, old_id);
  if (i < 0) FatalSymexecError("cannot rename missing binder %d", old_id);
  // The binder keeps its position, name and type or kind. Terms that mention the old id are not
  // touched here.
  DeclAt(group, static_cast<size_t>(i))->id = new_id;
}

// Compares position by position, so the ids 3, 4 and 4, 3 differ even with the same types. Names
// are not compared.
bool BinderGroupEqual(const BinderGroup *a, const BinderGroup *b) {
  size_t n = BinderGroupSize(a);
  if (n != BinderGroupSize(b)) return false;
  for (size_t i = 0; i < n; i++) {
    const BinderDecl *x = DeclAt(a, i);
    const BinderDecl *y = DeclAt(b, i);
    if (x->id != y->id || x->sort != y->sort) return false;
    // The sorts are known to agree here, so x's sort picks the part to compare for both.
    if (x->sort == BINDER_TYPE ? !CoreKindEqual(x->kind, y->kind)
                               : !CoreTypeEqual(x->type, y->type)) {
      return false;
    }
  }
  return true;
}

IdList *BinderGroupIdList(const BinderGroup *group) {
  IdList *ids = IdListNil();
  // Runs backwards because each cons goes in front: for the ids 4, 7, 9 it adds 9, then 7, then 4,
  // and the list reads 4, 7, 9. The test precedes the decrement, so the unsigned index is valid in
  // the body and the loop ends after 0.
  for (size_t i = BinderGroupSize(group); i-- > 0;) {
    ids = IdListCons(static_cast<uint32_t>(DeclAt(group, i)->id), ids);
  }
  return ids;
}

// Appends copies of the source's binders whose ids the target lacks, in source order. On a shared
// id the target's declaration stays, without any comparison of types. The source is unchanged.
void BinderGroupMerge(BinderGroup *target, const BinderGroup *source) {
  ORVO_CHECK_AT("assertions/binder", target != NULL);
  if (target == source) return;
  size_t n = BinderGroupSize(source);
  if (n == 0) return;
  size_t m = BinderGroupSize(target);
  // The limit is inclusive: 60 held and 4 offered are searched directly, 60 and 5 go through the
  // set.
  if (m + n <= kSmallMerge) {
    // Small groups, nearly all of them, are searched directly: a set would
    // cost more allocations than the merge itself. The new binders are
    // counted first, so the target grows once.
    size_t fresh[kSmallMerge];
    size_t k = 0;
    for (size_t i = 0; i < n; i++) {
      int32_t id = DeclAt(source, i)->id;
      bool held = IndexOfId(target, id) >= 0;
      // Looks through the picks made so far as well, so an id that occurs twice in the source is
      // taken once.
      for (size_t j = 0; j < k && !held; j++) held = DeclAt(source, fresh[j])->id == id;
      // At most n picks are made and n is at most kSmallMerge on this path, so the array cannot
      // overflow.
      if (!held) fresh[k++] = i;
    }
    if (k == 0) return;
    // The argument is the total after the merge, held plus fresh, not the number to add.
    vec_reserve(&target->decls, m + k);
    for (size_t j = 0; j < k; j++) {
      const BinderDecl *decl = DeclAt(source, fresh[j]);
      PushDecl(target, decl->id, CopyDecl(decl));
    }
    return;
  }
  // The target's ids in a set, so a merge of large groups stays linear.
  std::unordered_set<int32_t> held;
  for (size_t i = 0; i < m; i++) held.insert(DeclAt(target, i)->id);
  for (size_t i = 0; i < n; i++) {
    const BinderDecl *decl = DeclAt(source, i);
    // The insertion fails both for an id the target holds and for one taken earlier in this loop,
    // so each id is appended once.
    if (held.insert(decl->id).second) PushDecl(target, decl->id, CopyDecl(decl));
  }
}

// Puts the source's binders first and lets them win on a shared id, the reverse of
// BinderGroupMerge. Target ids 1, 2 and source ids 2, 3 give 2, 3, 1.
void BinderGroupMergeFront(BinderGroup *target, const BinderGroup *source) {
  ORVO_CHECK_AT("assertions/binder", target != NULL);
  if (target == source || BinderGroupSize(source) == 0) return;
  BinderGroup merged;
  BinderGroupCopy(&merged, source);
  BinderGroupMerge(&merged, target);
  // The target's binders have been copied by now, so its old contents can go. The assignment below
  // then hands over the storage of merged, which must not be freed as well.
  BinderGroupFree(target);
  *target = merged;
}

void BinderGroupSubstType(BinderGroup *group, const CoreType *pattern, CoreType *replacement) {
  // With no pattern or no replacement there is nothing to substitute, and the group stays as it
  // is.
  if (pattern == nullptr || replacement == nullptr) return;
  size_t n = BinderGroupSize(group);
  for (size_t i = 0; i < n; i++) {
    BinderDecl *decl = DeclAt(group, i);
    // Type declarations carry a kind instead of a type, so they are passed over.
    if (decl->sort != BINDER_TERM) continue;
    CoreType *old = decl->type;
    decl->type = CoreTypeSubst(old, pattern, replacement);
    // The old type is released after the substitution has read it. This relies on CoreTypeSubst
    // returning a reference of its own even when the pattern does not occur.
    CoreTypeRelease(old);
  }
}

// Gives each closed binder a free id by position, so ids must hold at least as many entries as the
// list, all distinct: a repeat is fatal in BinderGroupAddTerm.
void BinderGroupFromClosedTerms(BinderGroup *out, const ClosedBinderList *list,
                                const int32_t *ids) {
  BinderGroupInit(out);
  size_t n = ClosedBinderListSize(list);
  for (size_t i = 0; i < n; i++) {
    const ClosedBinder *binder = BinderAt(list, i);
    if (binder->sort != BINDER_TERM) FatalInternalError("expected a value binder");
    // BinderGroupAddTerm takes over a reference while the list keeps its own, hence the extra
    // retain.
    BinderGroupAddTerm(out, ids[i], binder->name, CoreTypeRetain(binder->type));
  }
}

// ---------------------------------------------------------------------------
// Closed binders

void ClosedBinderInitTerm(ClosedBinder *binder, const char *name, CoreType *type) {
  // The caller's reference to the type passes to the binder; the name is copied.
  if (type == nullptr) Untyped();
  binder->name = xstrdup(name);
  binder->sort = BINDER_TERM;
  binder->type = type;
}

// Takes over the reference to the kind, as the term version does with the type.
void ClosedBinderInitType(ClosedBinder *binder, const char *name, CoreKind *kind) {
  if (kind == nullptr) Unkinded();
  binder->name = xstrdup(name);
  binder->sort = BINDER_TYPE;
  binder->kind = kind;
}

// Builds the copy in a local and assigns it at the end, so out may be uninitialised. Anything it
// owned before is overwritten, not freed.
void ClosedBinderCopy(ClosedBinder *out, const ClosedBinder *binder) {
  ClosedBinder copy{};
  copy.sort = binder->sort;
  RetainPart(binder->sort, binder->type, binder->kind, &copy.type, &copy.kind);
  copy.name = xstrdup(binder->name);
  *out = copy;
}

void ClosedBinderFree(ClosedBinder *binder) {
  if (binder == nullptr) return;
  free(binder->name);
  ReleasePart(binder->sort, binder->type, binder->kind);
  binder->name = nullptr;
  binder->type = nullptr;
}

void ClosedBinderSubstType(ClosedBinder *binder, const CoreType *pattern, CoreType *replacement) {
  // A type binder has no type to rewrite and is left alone.
  if (pattern == nullptr || replacement == nullptr || binder->sort != BINDER_TERM) return;
  CoreType *old = binder->type;
  binder->type = CoreTypeSubst(old, pattern, replacement);
  CoreTypeRelease(old);
}

// Returns its argument, so a list can be initialised within an expression.
ClosedBinderList *ClosedBinderListInit(ClosedBinderList *list) {
  vec_init(&list->binders, sizeof(ClosedBinder));
  return list;
}

size_t ClosedBinderListSize(const ClosedBinderList *list) {
  return list == nullptr ? 0 : vec_length(&list->binders);
}

ClosedBinder *ClosedBinderListAt(ClosedBinderList *list, size_t i) { return BinderAt(list, i); }

// The list takes over the binder's name and its type or kind, so the caller must not free them.
void ClosedBinderListAppend(ClosedBinderList *list, ClosedBinder binder) {
  // The sort decides which part must be present. Refusing an incomplete binder here lets readers
  // of the list use that part unchecked.
  bool missing = binder.sort == BINDER_TYPE ? binder.kind == nullptr : binder.type == nullptr;
  if (binder.name == nullptr || missing) FatalInternalError("cannot append an incomplete binder");
  vec_push(&list->binders, &binder);
}

// Initialises out itself and fills it with copies of its own, so both lists can be freed
// independently.
void ClosedBinderListCopy(ClosedBinderList *out, const ClosedBinderList *list) {
  ClosedBinderListInit(out);
  size_t n = ClosedBinderListSize(list);
  vec_reserve_exact(&out->binders, n);
  for (size_t i = 0; i < n; i++) {
    ClosedBinder copy;
    ClosedBinderCopy(&copy, BinderAt(list, i));
    ClosedBinderListAppend(out, copy);
  }
}

// Drops the ids and keeps the order, so a binder is known by its position from here on. The group
// keeps its contents, as names are copied and types and kinds retained.
void ClosedBinderListFromGroup(ClosedBinderList *out, const BinderGroup *group) {
  ClosedBinderListInit(out);
  size_t n = BinderGroupSize(group);
  vec_reserve_exact(&out->binders, n);
  for (size_t i = 0; i < n; i++) {
    const BinderDecl *decl = DeclAt(group, i);
    ClosedBinder binder{};
    binder.sort = decl->sort;
    RetainPart(decl->sort, decl->type, decl->kind, &binder.type, &binder.kind);
    binder.name = xstrdup(decl->name);
    ClosedBinderListAppend(out, binder);
  }
}

void ClosedBinderListShrink(ClosedBinderList *list) { vec_shrink(&list->binders); }

void ClosedBinderListFree(ClosedBinderList *list) {
  if (list == nullptr) return;
  size_t n = ClosedBinderListSize(list);
  // Each binder releases what it owns before the storage that holds it goes.
  for (size_t i = 0; i < n; i++) ClosedBinderFree(BinderAt(list, i));
  vec_free(&list->binders);
}

// ---------------------------------------------------------------------------
// Lexical scopes

void LexicalScopeInitGroup(LexicalScope *frame, const BinderGroup *group,
                           const LexicalScope *outer) {
  // A frame borrows both pointers: the group and the outer frame must outlive it. Scopes are
  // chains walked from the innermost frame outwards, and a null outer ends the chain.
  frame->kind = LEXICAL_SCOPE_GROUP;
  frame->group = group;
  frame->outer = outer;
}

void LexicalScopeInitTerm(LexicalScope *frame, const ClosedBinder *binder,
                          const LexicalScope *outer) {
  // A term frame must hold a term binder, because lookups by term index read its type without
  // checking the sort.
  if (binder->sort != BINDER_TERM) FatalInternalError("expected a value binder");
  frame->kind = LEXICAL_SCOPE_TERM;
  frame->binder = binder;
  frame->outer = outer;
}

void LexicalScopeInitType(LexicalScope *frame, const ClosedBinder *binder,
                          const LexicalScope *outer) {
  // Likewise for type frames, whose binder is read for its kind.
  if (binder->sort != BINDER_TYPE) FatalInternalError("expected a type binder");
  frame->kind = LEXICAL_SCOPE_TYPE;
  frame->binder = binder;
  frame->outer = outer;
}

// Index 0 is the innermost term binder. An index without a binder is fatal, so callers use the
// result without a null check.
const ClosedBinder *LexicalScopeBoundTerm(const LexicalScope *scope, uint64_t n) {
  const ClosedBinder *binder = NthBinder(scope, LEXICAL_SCOPE_TERM, n);
  if (binder == nullptr) FatalInternalError("unbound term index in lexical scope");
  return binder;
}

// Counts type frames alone; term binders in between do not shift the index.
const ClosedBinder *LexicalScopeBoundType(const LexicalScope *scope, uint64_t n) {
  const ClosedBinder *binder = NthBinder(scope, LEXICAL_SCOPE_TYPE, n);
  if (binder == nullptr) FatalInternalError("unbound type index in lexical scope");
  return binder;
}

// The innermost group that declares the id wins and shadows outer ones. Frames for single binders
// carry no id and are skipped. Absence gives null, not an error, which lets LogicVarTextBasic go
// on to the environment.
const BinderDecl *LexicalScopeFindDecl(const LexicalScope *scope, int32_t id) {
  for (; scope != nullptr; scope = scope->outer) {
    if (scope->kind != LEXICAL_SCOPE_GROUP || scope->group == nullptr) continue;
    long i = IndexOfId(scope->group, id);
    if (i >= 0) return DeclAt(scope->group, static_cast<size_t>(i));
  }
  return nullptr;
}

// Returns the binder's type without a new reference, so a caller that keeps it must retain it. A
// free reference gives null, while a bound one without a binder is fatal.
CoreType *LexicalScopeBoundTermType(const LexicalScope *scope, LogicVarRef ref) {
  if (ref.kind != LOGIC_REF_BOUND) return nullptr;
  return LexicalScopeBoundTerm(scope, ref.value)->type;
}

CoreType *LexicalScopeFreeTermType(const LexicalScope *scope, LogicVarRef ref) {
  if (ref.kind != LOGIC_REF_FREE || scope == nullptr) return nullptr;
  const BinderDecl *decl = LexicalScopeFindDecl(scope, static_cast<int32_t>(ref.value));
  // An undeclared id gives null, whereas an id declared as a type is fatal: terms and types share
  // one id space within the groups.
  if (decl == nullptr) return nullptr;
  if (decl->sort != BINDER_TERM) FatalInternalError("type declaration used as a term");
  return decl->type;
}

// Resolves a bound reference by index and a free one by id. The name belongs to the binder; null
// means that the id is undeclared or has no name.
const char *LexicalScopeTermName(const LexicalScope *scope, LogicVarRef ref) {
  if (ref.kind == LOGIC_REF_BOUND) return LexicalScopeBoundTerm(scope, ref.value)->name;
  const BinderDecl *decl = LexicalScopeFindDecl(scope, static_cast<int32_t>(ref.value));
  return decl == nullptr ? nullptr : decl->name;
}

namespace {

// Type counterpart of the free term lookup: null for an undeclared id, fatal when the id is
// declared as a term.
const BinderDecl *FreeTypeDecl(const LexicalScope *scope, LogicTypeRef ref) {
  const BinderDecl *decl = LexicalScopeFindDecl(scope, static_cast<int32_t>(ref.value));
  if (decl != nullptr && decl->sort != BINDER_TYPE) {
    FatalInternalError("term declaration used as a type");
  }
  return decl;
}

}  // namespace

// The kind is borrowed from its binder. Null means a free type that no group in the scope
// declares.
CoreKind *LexicalScopeTypeKind(const LexicalScope *scope, LogicTypeRef ref) {
  if (ref.kind == LOGIC_REF_BOUND) return LexicalScopeBoundType(scope, ref.value)->kind;
  const BinderDecl *decl = FreeTypeDecl(scope, ref);
  return decl == nullptr ? nullptr : decl->kind;
}

// Names a type as LexicalScopeTermName does a term, but also checks the sort of a free
// declaration.
const char *LexicalScopeTypeName(const LexicalScope *scope, LogicTypeRef ref) {
  if (ref.kind == LOGIC_REF_BOUND) return LexicalScopeBoundType(scope, ref.value)->name;
  const BinderDecl *decl = FreeTypeDecl(scope, ref);
  return decl == nullptr ? nullptr : decl->name;
}

// Covers groups and single binders, terms and types alike, so a name is taken even when its holder
// is of the other sort or shadowed.
bool LexicalScopeHasName(const LexicalScope *scope, const char *name) {
  for (; scope != nullptr; scope = scope->outer) {
    if (scope->kind == LEXICAL_SCOPE_GROUP) {
      size_t n = BinderGroupSize(scope->group);
      for (size_t i = 0; i < n; i++) {
        if (StrEqual(DeclAt(scope->group, i)->name, name)) return true;
      }
    } else if (scope->binder != nullptr && StrEqual(scope->binder->name, name)) {
      return true;
    }
  }
  return false;
}

// Returns a new string on both paths. The name is not entered in the scope: a second call before
// its binder is added yields the same name again.
char *LexicalScopeFreshName(const LexicalScope *scope, const char *base) {
  if (!LexicalScopeHasName(scope, base)) return xstrdup(base);
  // Numbering starts at 2: with x and x_2 taken, base x gives "x_3". The loop ends because a scope
  // holds finitely many names.
  for (size_t k = 2;; k++) {
    char *candidate = xformat("%s_%zu", base, k);
    if (!LexicalScopeHasName(scope, candidate)) return candidate;
    free(candidate);
  }
}
