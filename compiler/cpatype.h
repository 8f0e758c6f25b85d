// Type checking of annotations before they are lowered.
//
// The input is an annotation tree whose names are already resolved. Every
// node gets an inferred Atype by unification; what the lowering reads is left
// in the tree: the fresh type arguments of each logic-variable use, the
// used-as-a-list mark (var_mode) of program variables, the field found for
// `.` and `->`, and projections rewritten into applications. A final pass
// requires every type left in the tree to be resolved and freezes the
// pending types of the logic variables used. Errors end the run.
//
// Nothing is kept between calls. Inferred types are new references for the
// caller; C types answered by AnnotCTypeOfTerm and AnnotPointeeCType are
// borrowed from the tree.
#pragma once

#include <cstdint>

#include "frontend/parsed_assertion.h"

struct AssertionList;
struct Atype;
struct ClosedBinderList;
struct CType;
struct IdList;
struct LogicVar;
struct ParsedExpr;
struct SepDefInfo;
struct SymbolEnv;

// Modes of InferAnnotType: a node denoting a value, or a formula.
enum AnnotTypeMode : int32_t {
  ANNOT_MODE_TERM = 0,
  ANNOT_MODE_ASSERTION = 1,
};

// Types a tree as an assertion: a Prop or FpSpec result is accepted, any
// other is unified with Assertion; then the final pass.
void TypeCheckAsrtExpr(ParsedAssertion *a, SymbolEnv *env);
// Types a tree as a term of type Z; then the final pass.
void TypeCheckZExpr(ParsedAssertion *a, SymbolEnv *env);
// Types the `where` term bindings of every call annotation inside x and checks
// the kinds of their explicit type arguments.
void TypeCheckCmdAnnotations(ParsedExpr *x, SymbolEnv *env);

// The inference of one node; list_flag is set when the expected type is a
// list. Returns a new reference.
Atype *InferAnnotType(ParsedAssertion *node, int32_t mode, int32_t list_flag, SymbolEnv *env);
// Infers the node against expected (taken over) and returns the inferred type.
Atype *CheckAnnotType(ParsedAssertion *node, Atype *expected, int32_t mode, SymbolEnv *env);

// The C type a term denotes and the C type a pointer term points to; null
// when there is none.
CType *AnnotCTypeOfTerm(const ParsedAssertion *node);
CType *AnnotPointeeCType(const ParsedAssertion *node);

// Generalises a separation-predicate definition over its type parameters
// (atype ids in declaration order): its own variable, its parameters and the
// term binders of its body get the parameters as signature binders, the body
// is closed over them and the temporary atypes leave the environment. Takes
// over type_params and body; the body is stored in the definition, which is
// marked complete.
void SepDefBindTypeParams(SepDefInfo *def, IdList *type_params, AssertionList *body,
                          SymbolEnv *env);
// The signature of var closed over the ids (the first id outermost) with the
// binders in front of its own type parameters; unless always is set, a type
// that does not change leaves the variable as it was.
void LogicVarGeneralize(LogicVar *var, const IdList *ids, const ClosedBinderList *binders,
                        int32_t always);
// LogicVarGeneralize (flag clear) on the variables of every term binder of the
// assertions, function-pointer specifications included.
void AsrtListGeneralizeBinderTypes(AssertionList *list, const IdList *ids,
                                   const ClosedBinderList *binders, SymbolEnv *env);
