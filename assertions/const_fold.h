// Constant folding and simplification of logic terms.
//
// ConstantFold gives the exact value of an integer term, computed with
// BigConst under the target data model (SIZE_MAX follows "--arch");
// ExprValSimplify gives a copy in which every known integer subterm that fits
// 64 bits is a constant, string and list built-ins over literal data are
// expanded, and element access into known lists and strings is evaluated.
// Built-in symbols of the prelude are recognised by name: a logic extern
// that the user renamed for Coq or Lean is never taken for the built-in.
//
// Nothing here changes its arguments; every result is new and the caller's.
// Division or modulo by zero and out-of-range shifts or widths inside a term
// stop the run with the BigConst messages, even when the rest of the term has
// no value; while a FoldStopCapture is open, each of these stops leaves its
// term without a value instead, and is remembered.
#pragma once

#include <cstdint>
#include <string>

struct BigConst;
struct ExprVal;
struct ExprValList;
struct LogicVar;
struct SymbolEnv;

// A check of a path that may not be taken can meet a division by zero (or a
// shift amount or bit width out of range) that only that path's facts
// produce: while one of these is open, such an operation has no value, and
// the first one met is kept with the current location of that moment, for
// the opener to judge the path and, if it is taken, to stop the run exactly
// as folding would have. Captures nest: an inner one keeps its own and hides
// it from the outer one.
class FoldStopCapture {
 public:
  FoldStopCapture();
  ~FoldStopCapture();
  FoldStopCapture(const FoldStopCapture &) = delete;
  FoldStopCapture &operator=(const FoldStopCapture &) = delete;

  bool Caught() const { return caught_; }
  const std::string &Message() const { return message_; }
  // The stop folding would have made: the message at the location it had.
  [[noreturn]] void Raise() const;
  // Called by folding; false when no capture is open.
  static bool Take(const char *message);

 private:
  FoldStopCapture *outer_;
  bool caught_ = false;
  std::string message_;
  const char *file_ = nullptr;  // pooled
  int32_t line_ = 0;
  int32_t column_ = -1;
};

// Null when the term (or null) has no constant value.
BigConst *ConstantFold(const ExprVal *term, SymbolEnv *env);
// Null for a null term or a tag outside the known ones.
ExprVal *ExprValSimplify(const ExprVal *term, SymbolEnv *env);
// Null for a null list; an empty list gives a new empty list.
ExprValList *ExprValListSimplify(const ExprValList *list, SymbolEnv *env);
// Writes a top-level chain of pointer offsets as base + index * size. The size
// is the constant byte size when an environment is given, else a size term.
ExprVal *ExprValLowerPtrOffset(const ExprVal *term, SymbolEnv *env);
// Takes the constant over; a negative value becomes the negation of its
// magnitude. A magnitude above 64 bits is fatal. Null gives null.
ExprVal *ExprValFromConstant(BigConst *value);

bool ExprValIsBuiltinApp(const ExprVal *term, SymbolEnv *env, const char *name);
// The newest logic extern of that name with no Coq or Lean renaming.
LogicVar *EnvFindBuiltinExtern(const char *name, SymbolEnv *env);
// Whether var is the built-in of that name (an extern that nobody renamed).
bool LogicVarIsBuiltinNamed(const LogicVar *var, SymbolEnv *env, const char *name);
// True with the value for a constant in [0, 2^64); the constant is kept.
bool BigConstToUint64IfFits(const BigConst *value, uint64_t *out);
// Counts the "cons" cells along the tail; true only when the chain ends in
// "nil".
bool ExprValConsListLength(const ExprVal *term, SymbolEnv *env, uint64_t *count);
// Element index of a known list (string expansion, repeat, replace, cons
// chain), or null when it cannot be told.
ExprVal *ExprValListElementAt(const ExprVal *list, uint64_t index, SymbolEnv *env);
// A "cons"/"nil" list over Z of constants in array order; null when "nil" or
// "cons" is missing.
ExprVal *ExprValZListFromValues(const uint64_t *values, uint64_t count, SymbolEnv *env);
