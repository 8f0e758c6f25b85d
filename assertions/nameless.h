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
// indices. Everything works in place; the term forms return the new root.
#pragma once

#include <cstdint>

struct ExprVal;
struct PolyType;
struct Prop;
struct Sep;

enum BinderMode : uint32_t {
  BINDER_CLOSE = 0,  // bind_id becomes the bound reference k
  BINDER_OPEN = 1,   // the bound reference k becomes a copy of replacement
  BINDER_SUBST = 2,  // the free reference id becomes a copy of replacement
};

struct BinderAction {
  uint32_t mode;  // a BinderMode
  int32_t id;     // BINDER_SUBST: the variable to replace
  union {
    int32_t bind_id;              // BINDER_CLOSE
    const ExprVal *replacement;   // BINDER_OPEN, BINDER_SUBST: read only, locally closed
  };
};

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
