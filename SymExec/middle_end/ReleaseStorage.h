// Release of storage when an object's lifetime ends: the queries that find
// the atoms describing an object at an address.
//
// Arguments are borrowed unless said otherwise.
#pragma once

#include <cstdint>

struct Assertion;
struct ExprVal;
struct SymbolEnv;

// 1 when the term equals the address or contains it as a sub-term (through
// field addresses, pointer offsets, unary and binary operators, application
// arguments and element accesses).
int32_t ExprValMentions(const ExprVal *term, const ExprVal *addr);
// 1 when a data_at, undef_data_at or Arr atom has an address that mentions
// the address, or a predicate atom has an argument that mentions it.
int32_t AssertionMentionsAddress(const Assertion *assertion, const ExprVal *addr);
// Removes the first predicate atom over the address (first argument) whose
// predicate is a whole-record one ("StructPred", "UnionPred",
// "UndefStructPred" or "UndefUnionPred" names); answers the assertion, or
// null (the assertion unchanged) when there is none.
Assertion *RecordWholePredRemove(Assertion *assertion, const ExprVal *addr, SymbolEnv *env);

struct AssertionList;
struct CType;
struct CexprExecStateSet;
struct ExecStateScope;
struct FieldInfo;
struct FuncSpec;
struct Nimbratype;
struct ReturnStateList;
struct Sep;
struct TempRecordEntry;
struct WitnessSet;

// ---- Releasing storage when a lifetime ends -----------------------------------
//
// Storage leaves a state by removing the atoms that describe it or, when the
// state holds it in a less direct shape, by applying an internal
// specification that requires it and ensures nothing. The witnesses of such
// an application (side conditions a strategy assumed to reshape the storage)
// are checked at once; an unproved one makes that attempt fail. Failures that
// leave nothing to try are fatal symexec errors with hints.

// Takes the assertion over and answers the released one: the frame's
// compound literals, then (frame given) its locals newest first, each losing
// its storage and its local-table binding. frame may be null.
Assertion *ReleaseScopeStorage(Assertion *assertion, const ExecStateScope *frame,
                               SymbolEnv *env);
// ReleaseScopeStorage, then the existentials that no longer occur are dropped.
Assertion *ReleaseScopeInAssertion(Assertion *assertion, const ExecStateScope *frame,
                                   SymbolEnv *env);
// In the returned state's assertion (one node, changed in place); the
// existentials that occur neither there nor in the returned value go.
void ReleaseScopeInReturnState(ReturnStateList *state, const ExecStateScope *frame,
                               SymbolEnv *env);
// Every branch of list (changed in place, returned) released, then the
// frame's Given variables become existentials again, in front of EX. A
// frame listing a Given id twice is fatal.
AssertionList *ReleaseScopeInList(AssertionList *list, const ExecStateScope *frame,
                                  SymbolEnv *env);

// Takes the assertion over: the answer without the storage of local
// variable id (its table binding stays).
Assertion *RemoveMemPermission(Assertion *assertion, int32_t id, SymbolEnv *env);
// RemoveMemPermission, then the binding leaves the table.
Assertion *LocalRelease(Assertion *assertion, int32_t id, SymbolEnv *env);
// In place: every local bound in the table, newest first, loses its storage
// and its binding until the table is empty. Null is ignored.
void LocalsReleaseAll(Assertion *assertion, SymbolEnv *env);

// Takes the assertion over: the answer without the storage of a temporary
// record at addr (unchanged when nothing mentions addr).
Assertion *ReleaseTempRecord(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                             SymbolEnv *env);
// Every state loses the storage of its own temporary records, whose list is
// emptied.
void ReleaseStateTemps(CexprExecStateSet *set, SymbolEnv *env);
// The same over explicit lists: the assertion taken over (null gives null),
// the list changed in place and returned.
Assertion *ReleaseTempsInAssertion(Assertion *assertion, const TempRecordEntry *temps,
                                   SymbolEnv *env);
AssertionList *ReleaseTempsInList(AssertionList *list, const TempRecordEntry *temps,
                                  SymbolEnv *env);

// ---- Finding record storage ---------------------------------------------------

// The id of "%s.%s" (the record's array predicate name and the shape word)
// for an element record type.
int32_t RecordArrayShapeId(CType *element, SymbolEnv *env, const char *shape);
// 1 when the atom is the record's predicate or undefined predicate with a
// first argument equal to addr (mode 0) or mentioning it (mode 1).
int32_t RecordPredAt(const Sep *sep, CType *record, const ExprVal *addr, int32_t mode,
                     SymbolEnv *env);
// 1 when the atom is a record-array shape predicate of the element record
// ("%s.%s" or "%s::%s" with any of the twelve shape words) at addr.
int32_t RecordArrayShapeAt(const Sep *sep, CType *element, const ExprVal *addr, SymbolEnv *env);
// Copies of the source's atoms that hold an object of that type at addr go
// in front of the target's separation list.
void RecordCellsCollect(Assertion *target, const Assertion *source, const ExprVal *addr,
                        CType *type, SymbolEnv *env);

// The internal releases. Each reads the assertion and answers a new one, or
// null when the specification does not apply or one of its witnesses is not
// proved. RecordCellsFreeSpec with nothing collected answers null when strict
// and a copy of the assertion otherwise. RecordFieldsFreeSpec in place
// consumes the assertion on success instead; field null means every field.
Assertion *RecordCellsFreeSpec(const Assertion *assertion, const ExprVal *addr, CType *type,
                               SymbolEnv *env, int32_t strict);
Assertion *RecordPredFreeSpec(const Assertion *assertion, const ExprVal *addr, CType *type,
                              SymbolEnv *env, int32_t initialized);
Assertion *RecordFieldsFreeSpec(Assertion *assertion, const ExprVal *addr, CType *type,
                                const FieldInfo *field, SymbolEnv *env, int32_t in_place,
                                int32_t initialized);

// Reads spec; applies it in memory mode to a copy of the assertion and
// checks the application's witnesses at once (--full-auto off meanwhile).
// The first post state when every witness is proved, else null.
Assertion *ReleaseSpecApply(const Assertion *assertion, const FuncSpec *spec, SymbolEnv *env);
