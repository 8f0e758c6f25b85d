// Substitution of one free logic variable inside terms, propositions,
// separation atoms and logic types, as rule actions and the unification
// solver need it.
//
// Every operation changes the tree in place and only reads the value, which
// is deep-copied at each occurrence. A free reference to the variable that is
// applied to arguments takes the value's head: when the value is itself an
// application its arguments come first (x := f(a) in x(b) gives f(a, b)); any
// other value is fatal "Complex function". Type arguments of a replaced
// reference are not carried over and no type substitution happens. Bound
// references are never touched, so a value under a quantifier must be
// locally closed for the result to mean what it says; the callers ensure it.
#pragma once

#include <cstdint>

struct ExprVal;
struct PolyType;
struct Prop;
struct SepList;

// Changes the term held in *slot in place (the root may be replaced).
void substExprVal(ExprVal **slot, int32_t id, const ExprVal *value);
// Changes the type held in *slot in place: every free type variable id (a
// bare reference, or a reference applied to no arguments) becomes a copy of
// type.
void substPolyType(PolyType **slot, int32_t id, const PolyType *type);
// Changes prop in place: every term of it, predicate arguments included.
void substProp(Prop *prop, int32_t id, const ExprVal *value);
// Changes every atom of the list in place: data_at address and value,
// undef_data_at address, array address, length and value, predicate arguments.
void substSep(SepList *list, int32_t id, const ExprVal *value);
