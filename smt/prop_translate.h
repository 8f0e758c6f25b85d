// The bridge from the assertion language to the solver: Props become
// SmtProps and ExprVals become SmtTerms.
//
// The translation is syntactic. Integer arithmetic becomes linear terms, fp32
// and fp64 arithmetic and comparisons become floating-point terms and atoms
// (chosen by the inferred type of the operands), and everything else
// (functions, predicates, bit operations, list indexing, field addresses,
// types, quantified propositions) becomes an uninterpreted application.
//
// Names. The solver gives some names a meaning (limits, conversions, "true")
// and generates others (v_a<n>, f_e<n>, x_<n> ...). A name that comes from the
// program (logic symbols, type constructors, records, fields, string and
// sizeof texts) and equals such a name, or begins with the escape prefix, is
// written with the escape prefix, so that a user function named Oand is never
// bitwise and. The prelude's own symbols keep their names.
//
// Inputs are only read; every result is new and the caller's. Malformed input
// ends the process with a symexec error.
#pragma once

#include <cstdint>

#include "common/vec.h"
#include "smt/smt_term.h"

struct ExprVal;
struct LexicalScope;
struct Nimbratype;
struct PolyType;
struct PolyTypeList;
struct Prop;
struct PropList;
struct SymbolEnv;

// One quantified proposition met during a check, abstracted over its closed
// subterms; its index in the registry is its number in the atom name.
struct SmtQuantEntry {
  Prop *prop;            // owned
  PolyTypeList *types;   // owned: the types of the abstracted terms
};

// The quantified propositions of one entailment call. Each registry takes a
// fresh namespace number, so atoms of different calls never share a name.
struct SmtQuantRegistry {
  Vec entries;  // SmtQuantEntry
  uint64_t ns;
};

// Names the solver does not interpret that stand for floating facts the
// integer reading would get wrong: the logic's FLT_MIN and DBL_MIN (their
// meaning is not settled), and comparisons that are no fp32 or fp64 atom
// (mixed formats, fp128 equality, one floating side), written as
// application(l, r) = True.
extern const char *const kSmtFltMinName;
extern const char *const kSmtDblMinName;
extern const char *const kSmtFpOtherLe;
extern const char *const kSmtFpOtherGe;
extern const char *const kSmtFpOtherLt;
extern const char *const kSmtFpOtherGt;
extern const char *const kSmtFpOtherEq;
// Prefix of escaped program names.
extern const char *const kSmtProgramNamePrefix;

// Fatal "Quantified proposition namespace identifiers exhausted" when the
// namespace counter is spent.
void SmtQuantRegistryInit(SmtQuantRegistry *registry);
void SmtQuantRegistryFree(SmtQuantRegistry *registry);
// The namespace counter: the number the next registry takes.
uint64_t SmtQuantNamespaceNext();
void SmtQuantNamespaceSet(uint64_t next);  // for tests
void SmtQuantNamespaceReset();             // back to 0

// Null for a comparison or pointer-test operator outside its range; a null
// part makes the whole result null. A null prop gives TT.
SmtProp *PropTransSmtProp(const Prop *prop, SymbolEnv *env, const LexicalScope *scope,
                          SmtQuantRegistry *registry);
SmtProp *PropTransSmtPropNoScope(const Prop *prop, SymbolEnv *env, SmtQuantRegistry *registry);
// A null expr gives the constant 0.
SmtTerm *ExprValTransSmtTerm(const ExprVal *expr, SymbolEnv *env, const LexicalScope *scope);
SmtTerm *ExprValTransSmtTermNoScope(const ExprVal *expr, SymbolEnv *env);
// A null type gives the constant 0.
SmtTerm *PolyTypeTransSmtTerm(const PolyType *type, SymbolEnv *env);
// One node per element in order, each translated without scope; a null
// translation leaves a node without proposition.
SmtPropList *PropListTransSmtPropList(const PropList *list, SymbolEnv *env,
                                      SmtQuantRegistry *registry);

// 1 with *format 0 (fp32), 1 (fp64) or 2 (fp128) when expr infers that
// floating type, else 0.
int32_t ExprValFpFormat(const ExprVal *expr, SymbolEnv *env, const LexicalScope *scope,
                        int32_t *format);
// 1 when expr is (Znth i l 0) over a list of Z, which is what l[i] means:
// *list = l and *index = i (borrowed). Any other Znth keeps its default.
int32_t ExprValZnthParts(const ExprVal *expr, SymbolEnv *env, const LexicalScope *scope,
                         const ExprVal **list, const ExprVal **index);
// The written name of a program entity as the solver sees it (new text).
char *SmtProgramName(const char *name);
// New text naming a C type as a sort; null gives null.
char *NimbratypeToStr(const Nimbratype *type);
