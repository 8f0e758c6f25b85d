// Helpers shared by the expression executor's source files; no other
// module includes this header.
#pragma once

#include <cstdint>

struct Assertion;
struct ExprVal;
struct FuncCallExecRes;
struct Nimbratype;
struct Sep;
struct SymbolEnv;

// Switches the progress trace off for an internal solver call and restores
// it on every exit, an unwinding one included.
class QuietTrace {
 public:
  QuietTrace();
  ~QuietTrace();
  QuietTrace(const QuietTrace &) = delete;
  QuietTrace &operator=(const QuietTrace &) = delete;

 private:
  int32_t saved_;
};

// Whether sep applies the built-in predicate of that name (arity -1: any).
bool IsBuiltinPred(const Sep *sep, const char *name, int32_t arity, SymbolEnv *env);
const ExprVal *PredArg(const Sep *sep, int32_t k);  // borrowed; null past the end

// Reads assertion: the outcomes of applying the internal "Deref"
// specification (one data_at cell of type at addr, its value returned) to a
// copy of it; null when the cell cannot be found.
FuncCallExecRes *DerefApply(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                            SymbolEnv *env);
