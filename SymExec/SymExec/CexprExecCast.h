// Casts between C types on logic values: integer targets wrap to their
// width, floating targets convert through the prelude's conversion
// functions, and CastNeedsConversion tells where C's conversion is the
// identity on every value of the source type.
#pragma once

#include <cstdint>

struct ExprVal;
struct Nimbratype;
struct SymbolEnv;

// 0 float, 1 double, 2 long double; any other type is fatal.
int32_t FloatKindIndex(const Nimbratype *type);
// Bit width of an integer tag (2-6), else 0.
int32_t NimbratypeIntWidth(const Nimbratype *type);
// 0 only when the conversion never changes a value of from; 1 otherwise
// (also when either type is null).
int32_t CastNeedsConversion(const Nimbratype *from, const Nimbratype *to);
// Takes value over. Floating-to-integer casts are refused: C leaves
// out-of-range conversions undefined and the logic has no truncation.
ExprVal *CastValue(ExprVal *value, const Nimbratype *from, const Nimbratype *to, SymbolEnv *env);
