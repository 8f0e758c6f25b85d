// Type inference of logic terms and the type check of quantified propositions.
//
// Lowered terms carry no types; ExprValInferType gives a term's type back from
// the binder types of a LexicalScope and the signatures of the environment's
// logic symbols. Nothing is solved here: a polymorphic symbol is instantiated
// with fresh unification variables, its written type arguments fix them in
// order, and every argument must already equal (AtypeAlphaEqual) what the
// function expects. An ill-typed term ends the run with a symexec error that
// shows the term's text.
//
// Ownership: every Atype returned is a new reference that the caller
// releases (AtypeRelease). Terms, propositions, scopes and the environment are
// only read; the scope may be null, in which case any bound reference met is
// the internal error "unbound term index in lexical scope".
#pragma once

struct Assertion;
struct Atype;
struct ExprVal;
struct LexicalScope;
struct Prop;
struct SymbolEnv;

// Null for a null term.
Atype *ExprValInferType(const ExprVal *term, SymbolEnv *env, const LexicalScope *scope);
Atype *ExprValInferTypeTop(const ExprVal *term, SymbolEnv *env);  // no scope
// The logic type of a closed term, as the printers ask for it.
Atype *ExprValGetType(const ExprVal *term, SymbolEnv *env);
// Whether a type is the integers Z (after its bindings).
bool AtypeIsZ(const Atype *type);

// New text: the mangled name of the type, or "NULL" when it has none.
char *AtypeText(const Atype *type);

// Stops with "<message>\nthe expression is <term>\nthe type is <type>".
[[noreturn]] void ExprValTypeError(const char *message, const ExprVal *term, const Atype *type,
                                   SymbolEnv *env, const LexicalScope *scope);

// Checks the comparisons and predicate applications under quantifiers (where
// the binder types matter); at the top level, with a null scope, only the
// quantifiers inside are looked at.
void PropTypeCheck(const Prop *prop, SymbolEnv *env, const LexicalScope *scope);
// The quantified propositions of the assertion, then those of the Require and
// Ensure branches of the specifications that its function-pointer
// specifications hold. Null is accepted. A quantifier body sees, past its own
// binders, the slots of the enclosing closed constructs (an assertion's given
// variables and existentials, a held specification's With, parameter and
// return-value binders), so a branch that refers to them by index is checked
// against their types rather than stopping as unbound.
void AssertionTypeCheck(const Assertion *assertion, SymbolEnv *env);
