// What each C operator means on logic values: its value builder, its
// ordered safety conditions, the normaliser applied to the built value and,
// for comparisons and logical not, its case split. The selection functions
// choose them by operator and C type.
//
// Integer arithmetic is mathematical: signed results carry range
// conditions, unsigned ones wrap with `unsigned_last_nbits`. Every callback
// takes its term arguments over; conditions and cases are new.
#pragma once

#include <cstdint>
#include <functional>

struct Assertion;
struct ExprVal;
struct Nimbratype;
struct PropList;
struct SafetyCheckerWit;
struct SymbolEnv;
struct ValueCase;

// C operator codes shared with the front end.
enum COpCode : int32_t {
  C_OP_ADD = 0, C_OP_SUB = 1, C_OP_MUL = 2, C_OP_DIV = 3, C_OP_MOD = 4,
  C_OP_LT = 5, C_OP_GT = 6, C_OP_LE = 7, C_OP_GE = 8, C_OP_EQ = 9, C_OP_NE = 10,
  C_OP_LAND = 11, C_OP_LOR = 12,
  C_OP_BAND = 13, C_OP_BOR = 14, C_OP_XOR = 15, C_OP_SHL = 16, C_OP_SHR = 17,
};
enum CUnopCode : int32_t { C_UNOP_NEG = 0, C_UNOP_PLUS = 1, C_UNOP_NOT = 2, C_UNOP_BNOT = 3 };

using BinaryValueBuilder = std::function<ExprVal *(ExprVal *left, ExprVal *right)>;
using PtrArithValueBuilder = std::function<ExprVal *(ExprVal *left, ExprVal *right, Nimbratype *pointee)>;
using UnaryValueBuilder = std::function<ExprVal *(ExprVal *operand)>;
// Null or an empty list: no condition.
using BinarySideCondition = std::function<PropList *(ExprVal *left, ExprVal *right)>;
using UnarySideCondition = std::function<PropList *(ExprVal *operand)>;
using Normaliser = std::function<ExprVal *(ExprVal *value, SymbolEnv *env)>;
using BinaryCaseCallback = std::function<ValueCase *(ExprVal *left, ExprVal *right)>;
using UnaryCaseCallback = std::function<ValueCase *(ExprVal *operand)>;

// Clears both builders, then fills the one that applies with the side
// condition and normaliser. Types are read only.
void GetBinaryOpCallbacks(int32_t op, const Nimbratype *result, const Nimbratype *left,
                          const Nimbratype *right, SymbolEnv *env, BinaryValueBuilder *value,
                          PtrArithValueBuilder *ptr_value, BinarySideCondition *side, Normaliser *normalise);
void GetUnaryOpCallbacks(int32_t op, const Nimbratype *type, UnarySideCondition *side, Normaliser *normalise);
UnaryValueBuilder GetUnaryValueBuilder(int32_t op, const Nimbratype *type);

// Comparisons (operators 5-10) by operand types; the side condition is the
// floating finiteness one (with --float-finite-vc) or none.
BinaryCaseCallback GetCompareCases(int32_t op, const Nimbratype *left, const Nimbratype *right);
BinarySideCondition GetCompareSideCondition(const Nimbratype *left, const Nimbratype *right);
UnaryCaseCallback GetLogicalNotCases();

// The unsigned wrap of width n (8-128) and the unused signed one.
ExprVal *UnsignedWrapNormalise(ExprVal *value, int32_t width, SymbolEnv *env);
ExprVal *SignedWrapNormalise(ExprVal *value, int32_t width, SymbolEnv *env);

// Range conditions of a constant of that type ([0 <= v, v <= 1] for _Bool,
// [v <= MAX, MIN <= v] signed, else none). Reads value.
PropList *ConstRangeConditions(const ExprVal *value, const Nimbratype *type);
// The range of _Bool, of a signed type of 8 or 16 bits and of an unsigned
// type up to 64 bits as [lower <= v, v <= upper]; null for other types.
// Signed int and long long are left out: their bounds rarely decide
// anything, every value would carry them into every solve, and the rules of
// the "local" scope state them for their cells. Reads value.
PropList *TypeRangeConditions(const ExprVal *value, const Nimbratype *type);
// Adds the type's range of value to assertion's propositions: C's types
// guarantee it for a parameter, a value read from a typed cell and a
// callee's result (every store converts to the cell's type first). Nothing
// is added for a constant or a bound the assertion already states. Reads
// value.
void AssertionAddTypeRange(Assertion *assertion, const ExprVal *value, const Nimbratype *type,
                           SymbolEnv *env);
// One safety witness on a copy of assertion with those conditions, or null
// when the type has none. Reads value and assertion.
SafetyCheckerWit *ConstRangeWit(const ExprVal *value, const Nimbratype *type, Assertion *assertion,
                                SymbolEnv *env);
