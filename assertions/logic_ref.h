// References of the locally nameless representation.
//
// A reference names either a free entity of the symbol environment by id or
// an enclosing binder by de Bruijn index (innermost is 0). LogicTypeRef names
// type constants and type binders inside PolyTypes; LogicVarRef names logic
// variables and term binders inside terms and formulas. Both are held by value.
#pragma once

#include <cstdint>

enum LogicRefKind : uint32_t {
  LOGIC_REF_FREE = 0,   // value: 32-bit id in the low half, high half zero
  LOGIC_REF_BOUND = 1,  // value: 64-bit de Bruijn index
};

struct LogicTypeRef {
  uint64_t kind;  // a LogicRefKind
  uint64_t value;
};

struct LogicVarRef {
  uint32_t kind;  // a LogicRefKind
  uint64_t value;
};

LogicTypeRef *LogicTypeRefOfId(LogicTypeRef *ref, uint32_t id);
LogicTypeRef *LogicTypeRefOfIndex(LogicTypeRef *ref, uint64_t index);
bool LogicTypeRefEqual(const LogicTypeRef *a, const LogicTypeRef *b);
uint32_t LogicTypeRefId(const LogicTypeRef *ref);  // a bound reference is an internal error

LogicVarRef *LogicVarRefOfId(LogicVarRef *ref, uint32_t id);
LogicVarRef *LogicVarRefOfIndex(LogicVarRef *ref, uint64_t index);
bool LogicVarRefEqual(const LogicVarRef *a, const LogicVarRef *b);
uint32_t LogicVarRefId(const LogicVarRef *ref);  // a bound reference is an internal error
