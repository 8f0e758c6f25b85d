// Operations of the statement executor that the inline-asm model calls and
// whose own modules have not landed yet. Each stops with "<name> is not
// available yet", except StoreToAddress, which already performs the writes
// that need no solving (see its comment). When the real operations land,
// this header and its source go and the callers include the real modules.
#pragma once

#include <cstdint>

struct Assertion;
struct ExecOutcome;
struct ExprVal;
struct Nimbratype;
struct PartialStmt;
struct SourceLocation;
struct SymState;
struct SymbolEnv;
struct WitnessSet;

// Runs one statement piece on a NORMAL state (consumed); the post state goes
// to *post and the statement's witnesses join *witnesses. 1 when execution
// continues.
int32_t PSExec(SymState *pre, SymState **post, PartialStmt *stmt, SymbolEnv *env,
               WitnessSet **witnesses);
// The states that reached a loop-invariant statement without a matching
// case, as a NORMAL state (an empty one when none).
SymState *InvariantTakeUnmatched(PartialStmt *stmt);
// Takes over assertion, address and value: writes value at address. An
// address bound as an asm register value and a missing value are refused as
// the real write refuses them; a data_at or undef_data_at cell of the
// assertion at the address takes the value directly (the outcome of the
// write specification on such a cell); any other shape needs the solver and
// stops with "StoreToAddress is not available yet".
void StoreToAddress(ExecOutcome *out, Assertion *assertion, ExprVal *address,
                    const Nimbratype *type, ExprVal *value, SymbolEnv *env,
                    const SourceLocation *location);
// Takes over assertion: it without the storage of the temporary record at
// address. An assertion that does not mention the address comes back
// unchanged; anything else stops with "ReleaseTempRecord is not available yet".
Assertion *ReleaseTempRecord(Assertion *assertion, const ExprVal *address, const Nimbratype *type,
                             SymbolEnv *env);
