// Locally nameless traversals of terms, propositions and atoms.
//
// A free reference names a logic variable of the environment by id; a bound
// reference names an enclosing binder by de Bruijn index. Three primitive
// actions run over a structure at a binder depth k (the index under which the
// binder being handled is seen at the current position; entering a
// quantifier body adds one): close turns the free references to an id into
// the bound reference k; open replaces the bound reference k by a copy of a
// locally closed term; substitute replaces the free references to an id by a
// copy of a locally closed term. No other index is ever shifted, so the
// binders of one construct are handled one after another at their own
// indices; opening them all to variables may also be done in one pass.
// Everything works in place; the term forms return the new root.
//
// Binders of the larger constructs add to the depth for their contents: an
// Assertion its given variables, existentials and closed existentials
// together (the closed existential j is index c - 1 - j, the given variable i
// is c + g - 1 - i; open existentials keep their slots); a FuncSpec held by a
// function-pointer specification its With and parameter binders (one more
// for ensure when it returns a value) and, for type binders, its type
// binders. Every such addition is checked ("binder depth overflow").
//
// Type binders have their own depth and action (close or open only); the
// CoreTypes of binder declarations are closed and opened with the core-type
// forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Assertion;
struct AssertionList;
struct BinderGroup;
struct ExprVal;
struct FPSpec;
struct FuncSpec;
struct PolyType;
struct PolyTypeList;
struct Prop;
struct Sep;
struct SymbolEnv;

enum BinderMode : uint32_t {
  BINDER_CLOSE = 0,      // bind_id becomes the bound reference k
  BINDER_OPEN = 1,       // the bound reference k becomes a copy of replacement
  BINDER_SUBST = 2,      // the free reference id becomes a copy of replacement
  BINDER_OPEN_VARS = 3,  // the bound reference k + n - 1 - i becomes the variable vars.ids[i]
};

// BINDER_OPEN_VARS handles the n binders k .. k + n - 1 of one construct in
// a single pass, in place: the result is that of opening each in turn to its
// variable term (ExprValNewVar), without building and freeing a copy of the
// variable at every occurrence.
struct BinderAction {
  uint32_t mode;  // a BinderMode
  int32_t id;     // BINDER_SUBST: the variable to replace
  union {
    int32_t bind_id;              // BINDER_CLOSE
    const ExprVal *replacement;   // BINDER_OPEN, BINDER_SUBST: read only, locally closed
    struct {
      const int32_t *ids;  // read only
      uint64_t count;      // n
    } vars;                // BINDER_OPEN_VARS
  };
};

// A BINDER_OPEN_VARS action for n binders, with the storage of their ids
// (a few inline, more on the heap): set each of Id(0 .. n - 1), then apply
// Action().
class OpenVarsAction {
 public:
  explicit OpenVarsAction(size_t n);
  OpenVarsAction(const OpenVarsAction &) = delete;
  OpenVarsAction &operator=(const OpenVarsAction &) = delete;

  int32_t &Id(size_t i) { return ids_[i]; }
  const BinderAction *Action() const { return &action_; }

 private:
  static constexpr size_t kInlineIds = 16;
  int32_t inline_ids_[kInlineIds];
  std::vector<int32_t> more_ids_;
  int32_t *ids_;
  BinderAction action_{};
};

// depth + count; "binder depth overflow" past 2^64 - 1.
uint64_t BinderDepthAdd(uint64_t depth, uint64_t count);

// No bound reference anywhere (type arguments of terms included); null is closed.
bool PolyTypeIsLocallyClosed(const PolyType *type);
bool ExprValIsLocallyClosed(const ExprVal *term);

// The general forms, at binder depth k. A replaced reference that is applied
// takes the replacement's head and arguments in front of its own; predicates
// are traversed as applications of their reference.
ExprVal *ExprValBinderTraverse(ExprVal *term, uint64_t k, const BinderAction *action);
Prop *PropBinderTraverse(Prop *prop, uint64_t k, const BinderAction *action);
Sep *SepBinderTraverse(Sep *sep, uint64_t k, const BinderAction *action);

// Entry points at depth 0. The open forms require a non-null, locally closed
// replacement.
ExprVal *ExprValClose(ExprVal *term, int32_t id);
ExprVal *ExprValOpen(ExprVal *term, const ExprVal *replacement);
Prop *PropClose(Prop *prop, int32_t id);
Prop *PropOpen(Prop *prop, const ExprVal *replacement);
Sep *SepClose(Sep *sep, int32_t id);
Sep *SepOpen(Sep *sep, const ExprVal *replacement);

FPSpec *FPSpecBinderTraverse(FPSpec *spec, uint64_t k, const BinderAction *action);
FPSpec *FPSpecClose(FPSpec *spec, int32_t id);
FPSpec *FPSpecOpen(FPSpec *spec, const ExprVal *replacement);

// ---- Assertions: term binders ---------------------------------------------

// Adds the assertion's own binder count to the outer depth, then applies.
Assertion *AsrtTermBinderTraverse(Assertion *assertion, uint64_t outer, const BinderAction *action);
// The contents at the given inner depth: closing or substituting an id also
// drops its declaration (closing: from context_binders; substituting: from
// context_binders, given_vars and exist_list); the local bindings go through
// the local-storage substitution slot.
Assertion *AsrtTermBinderApply(Assertion *assertion, uint64_t inner, const BinderAction *action);
Assertion *AsrtCloseVar(Assertion *assertion, int32_t id);  // becomes the binder just outside
Assertion *AsrtOpenOuter(Assertion *assertion, const ExprVal *replacement);
Assertion *AsrtSubstFreeVar(Assertion *assertion, int32_t id, const ExprVal *replacement);

// ---- Type binders ---------------------------------------------------------

enum TypeBinderMode : uint32_t {
  TYPE_BINDER_CLOSE = 0,  // the free atype id becomes the bound type reference k
  TYPE_BINDER_OPEN = 1,   // the bound type reference k becomes a copy of replacement
};

struct TypeBinderAction {
  uint32_t mode;                // a TypeBinderMode
  uint32_t id;                  // TYPE_BINDER_CLOSE: the atype id to bind
  const PolyType *replacement;  // TYPE_BINDER_OPEN: read only, locally closed
};

// Type forms return the new root; the open forms require a non-null,
// locally closed replacement.
PolyType *PolyTypeBinderTraverse(PolyType *type, uint64_t k, const TypeBinderAction *action);
PolyType *PolyTypeClose(PolyType *type, uint32_t id);
PolyType *PolyTypeOpen(PolyType *type, const PolyType *replacement);
PolyTypeList *PolyTypeListClose(PolyTypeList *list, uint32_t id);
PolyTypeList *PolyTypeListOpen(PolyTypeList *list, const PolyType *replacement);
ExprVal *ExprValTypeBinderTraverse(ExprVal *term, uint64_t k, const TypeBinderAction *action);
Prop *PropTypeBinderTraverse(Prop *prop, uint64_t k, const TypeBinderAction *action);
// The types of the term binders; closing also drops a type declaration of
// the closed id.
void BinderGroupTypeBinderTraverse(BinderGroup *group, uint64_t k, const TypeBinderAction *action);
Assertion *AsrtTypeBinderTraverse(Assertion *assertion, uint64_t k, const TypeBinderAction *action);
// The specification's own type binders are not counted: k is the index the
// handled binder has inside it.
FuncSpec *FuncSpecTypeBinderTraverse(FuncSpec *spec, uint64_t k, const TypeBinderAction *action);
Assertion *AsrtCloseTypeVar(Assertion *assertion, uint32_t id, uint64_t k);

// ---- Assertion binders ----------------------------------------------------

// Binds the given variables and the existentials (given i at e + g - 1 - i,
// existential j at e - 1 - j) and moves the existentials into closed_exists.
Assertion *AsrtCloseTermBinders(Assertion *assertion);
// Opens closed_exists into exist_list under ids (one per closed existential)
// and opens the given variables and existentials to their variable terms.
Assertion *AsrtOpenTermBinders(Assertion *assertion, const int32_t *ids);
// Opens binder i of group (one of the assertion's) at base + n - 1 - i to the
// variable term of its id.
Assertion *AsrtOpenGroup(Assertion *assertion, const BinderGroup *group, uint64_t base);
// Fresh LOGIC_FORALL variables for the given variables and LOGIC_USER_EXISTS
// variables for the closed existentials, then opened: what a closed
// specification branch needs before it joins a symbolic state.
void AsrtListFreshenBinders(AssertionList *list, SymbolEnv *env);
