// Casts on logic values (see the header).
#include "SymExec/SymExec/CexprExecCast.h"

#include <cstdlib>

#include "SymExec/SymExec/CexprExecWrap.h"
#include "assertions/expr_val.h"
#include "assertions/poly_type.h"
#include "common/diag.h"
#include "semantics/nimbratype.h"
#include "semantics/nimbratype_print.h"

namespace {

// Rewrites logic values for C casts and tells where a cast changes nothing. CastValue picks by
// target type first: an integer target becomes an application of the signed or unsigned last-bits
// function, a floating target an application of a conversion id that the tables give for the float
// kinds involved. CastNeedsConversion decides from tags, widths and signedness alone and builds no
// value; CastValue does not consult it.
bool IsIntTag(const Nimbratype *t) { return t != nullptr && t->t >= NT_INT8 && t->t <= NT_INT128; }
bool IsFloatTag(const Nimbratype *t) { return t != nullptr && t->t >= NT_FLOAT && t->t <= NT_LONGDOUBLE; }

ExprVal *App1(int32_t id, ExprVal *v) {
  ExprValList *args = ExprValListNew();
  ExprValListAppend(v, args);
  return ExprValNewApp(id, PolyTypeListNew(), args);
}

// Prelude ids of Z_to_fpN and of fpA_to_fpB, indexed by float kind.
constexpr int32_t kZToFp[3] = {32, 33, 34};
// Rows are the source kind and columns the target, so long double to float is [2][0], id 116. The
// zeros on the diagonal are not ids: CastValue returns a value of equal kind before it reads the
// table.
constexpr int32_t kFpToFp[3][3] = {{0, 112, 114}, {113, 0, 115}, {116, 117, 0}};

}  // namespace

int32_t FloatKindIndex(const Nimbratype *type) {
  if (type != nullptr) {
    if (type->t == NT_FLOAT) return 0;
    if (type->t == NT_DOUBLE) return 1;
    if (type->t == NT_LONGDOUBLE) return 2;
  }
  FatalSymexecError("Expected floating-point type");
}

int32_t NimbratypeIntWidth(const Nimbratype *type) {
  if (!IsIntTag(type)) return 0;
  // Relies on the integer tags being consecutive in order of width: NT_INT8 gives 8 << 0 = 8 and
  // NT_INT128 gives 8 << 4 = 128.
  return 8 << (type->t - NT_INT8);
}

int32_t CastNeedsConversion(const Nimbratype *from, const Nimbratype *to) {
  if (from == nullptr || to == nullptr) return 1;
  if (from->t == NT_BOOL || to->t == NT_BOOL) return from->t == NT_BOOL && to->t == NT_BOOL ? 0 : 1;
  if (!IsIntTag(from) || !IsIntTag(to)) return 1;
  if (from->t == NT_INT128 || to->t == NT_INT128) return 1;
  if (from->t == to->t) return from->is_unsigned == to->is_unsigned ? 0 : 1;
  if (from->t > to->t) return 1;
  // Widening: unsigned values fit any wider type; signed ones only a signed one.
  if (from->is_unsigned) return 0;
  // A signed source may hold -1, which no unsigned type represents, so this widening still
  // converts.
  return to->is_unsigned ? 1 : 0;
}

ExprVal *CastValue(ExprVal *value, const Nimbratype *from, const Nimbratype *to, SymbolEnv *env) {
  if (IsIntTag(to)) {
    if (IsFloatTag(from)) {
      char *f = NimbratypeToString(from, env);
      char *t = NimbratypeToString(to, env);
      FatalSymexecError("Unsupported cast from floating-point type %s to integer type %s", f, t);
    }
    int32_t id = to->is_unsigned ? kPreludeUnsignedLastNbits : kPreludeSignedLastNbits;
    return ExprValNewPreludeApp2(id, value, ExprValNewConst(static_cast<uint64_t>(NimbratypeIntWidth(to))));
  }
  if (IsFloatTag(to)) {
    int32_t target = FloatKindIndex(to);
    if (from != nullptr && (from->t == NT_BOOL || IsIntTag(from) || from->t == NT_ENUM)) {
      return App1(kZToFp[target], value);
    }
    if (IsFloatTag(from)) {
      int32_t source = FloatKindIndex(from);
      if (source == target) return value;
      return App1(kFpToFp[source][target], value);
    }
    char *text = from == nullptr ? nullptr : NimbratypeToString(from, env);
    FatalSymexecError("Unsupported cast from type %s to floating-point type", text == nullptr ? "(none)" : text);
  }
  return value;
}
