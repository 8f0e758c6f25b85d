// Brace initializers of local arrays and structs, and struct compound
// literals.
//
// Every scalar initializer expression is evaluated once (the last in source
// order first, so the first ends on top of the stack); the values are then
// folded into one logic value for the whole object: a list for an array
// ("cons", "app", "repeat_Z", "nil"), a record constructor application for a
// struct. Elements without an initializer take the zero value of their type.
//
// Brace elision rewrites the parse tree's initializer in place (a flat run of
// items that initialises a sub-aggregate gets its own brace item); the
// rewrite is idempotent, so a declaration executed again sees the same tree.
// Unions are refused.
#pragma once

#include <cstdint>

struct AssertionList;
struct CType;
struct Cexpr;
struct CexprExecState;
struct CexprExecStateSet;
struct CexprList;
struct ExecOutcome;
struct ExprVal;
struct Nimbratype;
struct ParsedInitializer;
struct PolyType;
struct RecordInfo;
struct SymbolEnv;

// Consumes set; reads the rest. The set with the initialized storage added
// to every state.
CexprExecStateSet *AggregateInitEval(CexprExecStateSet *set, const ExprVal *addr,
                                     const Nimbratype *type, ParsedInitializer *init,
                                     SymbolEnv *env);
// Consumes branches; fills out (states in reverse order).
void AggregateInitExec(ExecOutcome *out, AssertionList *branches, const ExprVal *addr,
                       const Nimbratype *type, ParsedInitializer *init, SymbolEnv *env);

// Changes init in place.
void InitBraceElide(const Nimbratype *type, ParsedInitializer *init, SymbolEnv *env);
// Prepends the translated scalar expressions to *out (new Cexprs).
void InitCollectExprs(const Nimbratype *type, const ParsedInitializer *init, CexprList **out,
                      SymbolEnv *env);
// Pops the evaluated values from state's stack in source order. init may be null.
ExprVal *InitValueBuild(const Nimbratype *type, const ParsedInitializer *init,
                        CexprExecState *state, SymbolEnv *env);
int32_t InitIsZero(const Nimbratype *type, const ParsedInitializer *init, SymbolEnv *env);
// 1 for the brace list {0}.
int32_t InitIsZeroInitializer(const ParsedInitializer *init);
ExprVal *ZeroValueOf(const Nimbratype *type, SymbolEnv *env);  // null for other kinds
ExprVal *FieldDefaultValue(CType *field_type, SymbolEnv *env);
PolyType *ElemLogicType(const Nimbratype *element, SymbolEnv *env);

// Applications of the list and record symbols; values taken over, the
// element type read.
ExprVal *RepeatValue(const Nimbratype *element, ExprVal *value, int64_t count, SymbolEnv *env);
ExprVal *ConsValue(const Nimbratype *element, ExprVal *head, ExprVal *tail, SymbolEnv *env);
ExprVal *AppValue(const Nimbratype *element, ExprVal *first, ExprVal *second, SymbolEnv *env);
ExprVal *NilValue(const Nimbratype *element, SymbolEnv *env);
ExprVal *RecordZeroValue(RecordInfo *record, SymbolEnv *env);
