// The Unicode debug view of the assertion language: terms, types,
// propositions, atoms, assertions and specifications in mathematical
// notation ("∀", "↦", "⊨", "∃", "＊", "ƒ", "⋀"), written to standard output.
//
// Free logic variables print as their name with the id in subscript digits
// (x₁₂), so two variables of one name stay apart without any name
// preparation. Bound references print by the binder names a LexicalScope
// chain holds; every printer takes that chain (null: no enclosing binder),
// and the Top forms start from an empty one. Binders met while printing get a
// name made fresh against the chain. Multi-line output is indented through
// the front end's process-wide print indentation (PrintIndentStdout), raised
// by 2 for the lines of a nested section and lowered again after it.
//
// A stored function specification is closed; it prints as a fresh instance
// (FuncSpecInstantiate) would, read straight from the stored form: its
// binder lines and their occurrences show the variables the instance would
// make, name and subscript. No entity enters the environment, but the ids
// the instance would take are handed out all the same, so the ids after
// them do not depend on how a specification was printed.
#pragma once

#include <cstdint>

struct Assertion;
struct AssertionList;
struct ExprVal;
struct ExprValList;
struct FPSpec;
struct FuncSpec;
struct Kind;
struct LexicalScope;
struct PolyType;
struct PolyTypeList;
struct Prop;
struct Sep;
struct SymbolEnv;

void UnicodePrintExprVal(const ExprVal *term, SymbolEnv *env, const LexicalScope *scope);
void UnicodePrintExprValTop(const ExprVal *term, SymbolEnv *env);
// The terms separated by ", ".
void UnicodePrintExprValList(const ExprValList *list, SymbolEnv *env, const LexicalScope *scope);
void UnicodePrintExprValListTop(const ExprValList *list, SymbolEnv *env);

void UnicodePrintPolyType(const PolyType *type, SymbolEnv *env, const LexicalScope *scope);
void UnicodePrintPolyTypeTop(const PolyType *type, SymbolEnv *env);
// With braces: "{", the types separated by ",", "}"; otherwise the types one
// after another, separated by a blank when blanks is set.
void UnicodePrintPolyTypeList(const PolyTypeList *list, SymbolEnv *env, bool braces, bool blanks,
                              const LexicalScope *scope);
void UnicodePrintPolyTypeListTop(const PolyTypeList *list, SymbolEnv *env, bool braces,
                                 bool blanks);

// Name and subscript id ("v" for an unknown id); typed: "(x₁₂ : Z)", and
// "(v₁₂ : ?)" for an id that is no logic variable or a variable without type.
void UnicodePrintLogicVar(int32_t id, bool typed, SymbolEnv *env);

void UnicodePrintProp(const Prop *prop, SymbolEnv *env, const LexicalScope *scope);
void UnicodePrintPropTop(const Prop *prop, SymbolEnv *env);
void UnicodePrintSep(const Sep *sep, SymbolEnv *env, const LexicalScope *scope);
void UnicodePrintSepTop(const Sep *sep, SymbolEnv *env);

// One indented line; a function's first specification follows, indented by 2.
void UnicodePrintFPSpec(const FPSpec *spec, SymbolEnv *env, const LexicalScope *scope);
void UnicodePrintFPSpecTop(const FPSpec *spec, SymbolEnv *env);

// The sections "∃", the local bindings, "＊", "ƒ" and "⋀", each line
// indented; address marks plain bindings as bound to addresses ("← &").
void UnicodePrintAssertion(const Assertion *assertion, bool address, SymbolEnv *env);

// Name, derived-by, type, With and parameter lines, the precondition, the
// return part and the postcondition, as of a fresh instance of spec (one
// specification; its next is not followed).
void UnicodePrintFuncSpec(const FuncSpec *spec, SymbolEnv *env, const LexicalScope *scope);
void UnicodePrintFuncSpecTop(const FuncSpec *spec, SymbolEnv *env);
// A "case" section per non-null branch: its Given and exists binders, local
// bindings ("<-"), Props, atoms and function-pointer specifications.
void UnicodePrintSpecBranches(const AssertionList *list, SymbolEnv *env,
                              const LexicalScope *scope);

// "⋆", "(k ⇒ k)"; a bound kind variable as its binding, an unresolved one "?".
void UnicodePrintKind(const Kind *kind);
