// Constant folding and simplification of logic terms.
#include "assertions/const_fold.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "assertions/expr_val.h"
#include "assertions/poly_type.h"
#include "common/diag.h"
#include "common/settings.h"
#include "semantics/bigconst.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/renaming.h"

namespace {

// The innermost open capture, or null. Captures form a stack linked through outer_, and a stop
// raised while folding goes to the top one.
FoldStopCapture *OpenCapture = nullptr;

}  // namespace

// Opening pushes this capture and the destructor restores the one before it, so captures must be
// destroyed in reverse order of creation, as nested locals are.
FoldStopCapture::FoldStopCapture() : outer_(OpenCapture) { OpenCapture = this; }

FoldStopCapture::~FoldStopCapture() { OpenCapture = outer_; }

// Returns false when no capture is open, which sends the caller on to the operation itself.
// Otherwise the stop counts as taken, but its message and position are stored for the first one
// alone; later stops return true and leave the stored one as it was.
bool FoldStopCapture::Take(const char *message) {
  FoldStopCapture *open = OpenCapture;
  if (open == nullptr) return false;
  if (!open->caught_) {
    open->caught_ = true;
    open->message_ = message;
    // The position is saved now because the globals will have moved on by the time Raise reports
    // it.
    open->file_ = InternFileName(CurrentFileName);
    open->line_ = CurrentLine;
    open->column_ = CurrentColumn;
  }
  return true;
}

// Reports the stored stop at its stored position. It does not look at caught_, so the caller must
// know that a stop was taken. The message goes through "%s" so that a percent sign in it is not
// read as a format.
void FoldStopCapture::Raise() const {
  FatalErrorKindAt(DIAG_SYMEXEC, file_, line_, column_, "%s", message_.c_str());
}

namespace {

// Longest list the simplifier builds.
constexpr uint64_t kMaxBuiltList = 1024;
constexpr uint32_t kAtypeZ = 1;

// The values folding found for the subterms of one input of ExprValSimplify,
// null for none: the walk down the input asks for each subterm's value again,
// which folding a chain of n operations at every level made cost n^2. Only
// nodes of that input are keys; terms built during the walk are folded
// without the memo, since their storage may be reused for other terms.
using FoldMemo = std::unordered_map<const ExprVal *, BigConst *>;

// The result belongs to the caller and null means no value. A null memo folds without remembering.
// Declared early because folding is mutually recursive with the argument helpers below.
BigConst *Fold(const ExprVal *term, SymbolEnv *env, FoldMemo *memo);

// The name of a logic extern that may stand for a built-in: it has a name and
// the user gave it no Coq or Lean name of its own.
const char *BuiltinName(const LogicVar *var, SymbolEnv *env) {
  // A renamed symbol is rejected even if its name matches a built-in, since the rename gives it a
  // meaning of the user's own.
  if (var == nullptr || var->category != LOGIC_EXTERN || var->name == nullptr) return nullptr;
  if (EnvFindCoqRenaming(var->name, env) != nullptr) return nullptr;
  if (EnvFindLeanRenaming(var->name, env) != nullptr) return nullptr;
  return var->name;
}

// Null unless the term applies a free reference; a symbol referred to by bound index has no entry
// to look up and so cannot be a built-in.
const char *BuiltinAppName(const ExprVal *term, SymbolEnv *env) {
  if (term == nullptr || term->tag != EXPR_VAL_APP || term->app.ref.kind != LOGIC_REF_FREE) {
    return nullptr;
  }
  return BuiltinName(EnvFindLogicVarById(static_cast<int32_t>(term->app.ref.value), env), env);
}

bool IsBuiltin(const ExprVal *term, SymbolEnv *env, const char *name) {
  const char *found = BuiltinAppName(term, env);
  return found != nullptr && strcmp(found, name) == 0;
}

// Argument n of an application, or null when it has fewer.
const ExprVal *Arg(const ExprVal *app, int32_t n) {
  if (app->app.args == nullptr) return nullptr;
  const ExprValListNode *node = app->app.args->head;
  for (; node != nullptr && n > 0; node = node->next) --n;
  return node != nullptr ? node->value : nullptr;
}

// A missing argument and one without a constant value both give null, so callers that must tell
// them apart check Arg first.
BigConst *FoldArg(const ExprVal *app, int32_t n, SymbolEnv *env, FoldMemo *memo) {
  const ExprVal *arg = Arg(app, n);
  return arg != nullptr ? Fold(arg, env, memo) : nullptr;
}

using BinaryFold = BigConst *(*)(BigConst *, BigConst *);

// A stop of folding (its message, or null for none) taken by an open
// FoldStopCapture; frees the message.
bool TakeStop(char *message) {
  // False covers both no stop and a stop that no capture took; the message is freed in either case
  // where there is one.
  if (message == nullptr) return false;
  bool taken = FoldStopCapture::Take(message);
  free(message);
  return taken;
}

// No value for an operation whose stop a capture took; frees both operands.
BigConst *Captured(BigConst *a, BigConst *b) {
  BigConstFree(a);
  BigConstFree(b);
  return nullptr;
}

// signed_last_nbits and unsigned_last_nbits, their width stops taken by an
// open capture.
template <bool kSigned>
BigConst *LastNBitsCapturing(BigConst *value, BigConst *width) {
  // The width is tested before the operation runs, because the operation takes over both operands
  // and there would be nothing left to abandon cleanly.
  if (TakeStop(BigConstWidthStop(width, kSigned))) return Captured(value, width);
  return kSigned ? BigConstSignedLastNBits(value, width) : BigConstUnsignedLastNBits(value, width);
}

// A two-argument built-in: both arguments must fold.
BigConst *FoldPair(const ExprVal *app, SymbolEnv *env, FoldMemo *memo, BinaryFold fold) {
  // The second argument is looked for before the first is folded, so an application with too few
  // arguments does no work. Arguments past the second are ignored. The fold function takes over
  // both values, hence no free after the call.
  if (Arg(app, 1) == nullptr) return nullptr;
  BigConst *a = FoldArg(app, 0, env, memo);
  if (a == nullptr) return nullptr;
  BigConst *b = FoldArg(app, 1, env, memo);
  if (b == nullptr) {
    BigConstFree(a);
    return nullptr;
  }
  return fold(a, b);
}

// Sign and magnitude are kept apart so that 64-bit extremes fit: the magnitude of INT64_MIN is
// 2^63, one more than a signed 64-bit integer holds.
struct NamedConst {
  const char *name;
  uint64_t magnitude;
  bool negative;
};

const NamedConst kNamedConsts[] = {
    {"INT_MAX", 2147483647u, false},
    {"INT_MIN", 2147483648u, true},
    {"UINT_MAX", 4294967295u, false},
    {"INT64_MAX", 9223372036854775807u, false},
    {"INT64_MIN", 9223372036854775808u, true},
    {"UINT64_MAX", UINT64_MAX, false},
};

bool IsAddressMax(const char *name) {
  return strcmp(name, "SIZE_MAX") == 0 || strcmp(name, "PTR_MAX") == 0 ||
         strcmp(name, "ADDR_MAX") == 0;
}

// Gives the value of a built-in application, or null when the name is not one of those below or
// its arguments are not known well enough.
BigConst *FoldApp(const ExprVal *term, SymbolEnv *env, FoldMemo *memo) {
  // One symbol has one name, so trying the rules in turn is choosing by it.
  const char *name = BuiltinAppName(term, env);
  if (name == nullptr) return nullptr;
  if (strcmp(name, "Zpow") == 0) return FoldPair(term, env, memo, BigConstPow);
  for (const NamedConst &c : kNamedConsts) {
    if (strcmp(name, c.name) != 0) continue;
    BigConst *value = BigConstFromUint64(c.magnitude);
    return c.negative ? BigConstNegate(value) : value;
  }
  // The address limit follows the target, not the host: 2^64-1 when ParasArch is 64, otherwise
  // 2^32-1.
  if (IsAddressMax(name)) return BigConstFromUint64(ParasArch == 64 ? UINT64_MAX : 4294967295u);
  if (strcmp(name, "signed_last_nbits") == 0) {
    return FoldPair(term, env, memo, LastNBitsCapturing<true>);
  }
  if (strcmp(name, "unsigned_last_nbits") == 0) {
    return FoldPair(term, env, memo, LastNBitsCapturing<false>);
  }
  if (strcmp(name, "StringLength") == 0) {
    const ExprVal *s = Arg(term, 0);
    // The argument has to be a literal already; it is not simplified here. The length is in bytes.
    if (s == nullptr || s->tag != EXPR_VAL_STRING_LIT || s->string_text == nullptr) return nullptr;
    return BigConstFromUint64(strlen(s->string_text));
  }
  if (strcmp(name, "string_length") == 0) {
    const ExprVal *l = Arg(term, 0);
    uint64_t count = 0;
    // The list must be a cons chain ending in nil, though its elements may be unknown: cons(x,
    // cons(y, nil)) gives 2. With an unknown tail there is no length.
    if (l == nullptr || !ExprValConsListLength(l, env, &count)) return nullptr;
    return BigConstFromUint64(count);
  }
  if (strcmp(name, "AsciiToZ") == 0) {
    BigConst *c = FoldArg(term, 0, env, memo);
    uint64_t code = 0;
    // The value passes through unchanged when it lies in 0 to 255. A negative one fails the
    // conversion and 256 fails the range test; both are freed and leave the application unfolded.
    if (c != nullptr && (!BigConstToUint64IfFits(c, &code) || code > 255)) {
      BigConstFree(c);
      return nullptr;
    }
    return c;
  }
  return nullptr;
}

BigConst *FoldUnop(const ExprVal *term, SymbolEnv *env, FoldMemo *memo) {
  BigConst *value = Fold(term->unop.operand, env, memo);
  if (value == nullptr) return nullptr;
  // Each case hands value over to the operation, so it is freed here solely on the path where the
  // operator is unknown.
  switch (static_cast<ExprValUnop>(term->unop.op)) {
    case EXPR_UNOP_NEG:
      return BigConstNegate(value);
    case EXPR_UNOP_BNOT:
      return BigConstBitNot(value);
    case EXPR_UNOP_NOT:
      return BigConstLogicalNot(value);
  }
  BigConstFree(value);
  FatalSymexecError("ConstantFold: unknown unary operator %d", term->unop.op);
}

BigConst *FoldBinop(const ExprVal *term, SymbolEnv *env, FoldMemo *memo) {
  // Both sides first: an error on one side stops the run whatever the other.
  BigConst *left = Fold(term->binop.left, env, memo);
  BigConst *right = Fold(term->binop.right, env, memo);
  if (left == nullptr || right == nullptr) {
    BigConstFree(left);
    BigConstFree(right);
    return nullptr;
  }
  switch (static_cast<ExprValBinop>(term->binop.op)) {
    case EXPR_BINOP_ADD:
      return BigConstAdd(left, right);
    case EXPR_BINOP_SUB:
      return BigConstSub(left, right);
    case EXPR_BINOP_MUL:
      return BigConstMul(left, right);
    case EXPR_BINOP_DIV:
    case EXPR_BINOP_MOD:
      // The zero test comes first because Take records a stop as a side effect and must not run
      // for an ordinary divisor. If no capture is open, the division below is still called with
      // the zero.
      if (BigConstIsZero(right) &&
          FoldStopCapture::Take(term->binop.op == EXPR_BINOP_DIV
                                    ? "Constant folding division by zero"
                                    : "Constant folding modulo by zero")) {
        return Captured(left, right);
      }
      return term->binop.op == EXPR_BINOP_DIV ? BigConstDiv(left, right)
                                              : BigConstMod(left, right);
    case EXPR_BINOP_AND:
      return BigConstAnd(left, right);
    case EXPR_BINOP_OR:
      return BigConstOr(left, right);
    case EXPR_BINOP_XOR:
      return BigConstXor(left, right);
    case EXPR_BINOP_SHL:
      // As with the width stops, the shift count is checked while both operands are still owned
      // here.
      if (TakeStop(BigConstShiftStop(right, "left"))) return Captured(left, right);
      return BigConstShiftLeft(left, right);
    case EXPR_BINOP_SHR:
      if (TakeStop(BigConstShiftStop(right, "right"))) return Captured(left, right);
      return BigConstShiftRight(left, right);
  }
  BigConstFree(left);
  BigConstFree(right);
  FatalSymexecError("ConstantFold: unknown binary operator %d", term->binop.op);
}

// The unsigned value of a constant that fits 64 bits, or false.
bool FoldToUint64(const ExprVal *term, SymbolEnv *env, uint64_t *out, FoldMemo *memo = nullptr) {
  if (term == nullptr) return false;
  BigConst *value = Fold(term, env, memo);
  bool fits = BigConstToUint64IfFits(value, out);
  BigConstFree(value);
  return fits;
}

// Positions at or past the end read as 0. The cast keeps bytes above 127 positive: byte 0xE9 gives
// 233 instead of a huge sign-extended number.
uint64_t ByteAt(const char *text, uint64_t k) {
  return k < strlen(text) ? static_cast<unsigned char>(text[k]) : 0;
}

// Builds the single type argument that nil and cons get in a list of integers. It is made anew for
// each application because the application takes it over.
PolyTypeList *ZTypeArgs() {
  PolyTypeList *types = PolyTypeListNew();
  return PolyTypeListAppend(PolyTypeApp(kAtypeZ, PolyTypeListNew()), types);
}

// Returns a new term owned by the caller and leaves the input untouched; the parts of the result
// share no nodes with the input.
ExprVal *Simplify(const ExprVal *term, SymbolEnv *env, FoldMemo *memo);
ExprValList *SimplifyList(const ExprValList *list, SymbolEnv *env, FoldMemo *memo);

// Tries to write out StringToList and c_string as explicit lists. When a rule does not apply, its
// partial results are freed and the application is rebuilt from the original term with simplified
// arguments.
ExprVal *SimplifyApplication(const ExprVal *term, SymbolEnv *env, FoldMemo *memo) {
  if (IsBuiltin(term, env, "StringToList") && Arg(term, 0) != nullptr) {
    ExprVal *s = Simplify(Arg(term, 0), env, memo);
    uint64_t n = 0;
    ExprVal *list = nullptr;
    if (s != nullptr && s->tag == EXPR_VAL_STRING_LIT && s->string_text != nullptr &&
        FoldToUint64(Arg(term, 1), env, &n, memo) && n <= kMaxBuiltList) {
      // The count may exceed the text, which is then padded with zeros: "ab" with count 4 gives
      // 97, 98, 0, 0. A count of 0 gives nil.
      std::vector<uint64_t> codes(n);
      for (uint64_t k = 0; k < n; ++k) codes[k] = ByteAt(s->string_text, k);
      list = ExprValZListFromValues(codes.data(), n, env);
    }
    ExprValFree(s);
    if (list != nullptr) return list;
  } else if (IsBuiltin(term, env, "c_string") && Arg(term, 0) != nullptr) {
    // Simplifying first lets an inner StringToList turn into the cons chain that the length test
    // needs.
    ExprVal *l = Simplify(Arg(term, 0), env, memo);
    uint64_t m = 0;
    ExprVal *list = nullptr;
    // The limit is strict here because one more element is added: 1023 elements and the terminator
    // make the longest list of 1024.
    if (ExprValConsListLength(l, env, &m) && m < kMaxBuiltList) {
      // The extra last entry is not written by the loop and stays 0 as the terminator, so the list
      // 97, 98 becomes 97, 98, 0.
      std::vector<uint64_t> codes(m + 1, 0);
      bool known = true;
      for (uint64_t k = 0; k < m && known; ++k) {
        ExprVal *element = ExprValListElementAt(l, k, env);
        // One element that is not a plain constant stops the rewrite. That includes negative
        // numbers, which are represented as a negation applied to a constant.
        known = element != nullptr && element->tag == EXPR_VAL_CONST;
        if (known) codes[k] = element->const_value;
        // The element is a copy, so it is freed whether or not it was a constant.
        ExprValFree(element);
      }
      if (known) list = ExprValZListFromValues(codes.data(), m + 1, env);
    }
    ExprValFree(l);
    // The list is also null when the environment has no nil or cons to build it from.
    if (list != nullptr) return list;
  }
  return ExprValNewRefApp(term->app.ref, PolyTypeListDeepCopy(term->app.type_args),
                          SimplifyList(term->app.args, env, memo));
}

// Reads an element out when the index is a constant and the list is known far enough; otherwise
// the index term is rebuilt around its simplified parts.
ExprVal *SimplifyIndex(const ExprVal *term, SymbolEnv *env, FoldMemo *memo) {
  ExprVal *list = Simplify(term->index.list, env, memo);
  ExprVal *index = Simplify(term->index.index, env, memo);
  if (index != nullptr && index->tag == EXPR_VAL_CONST && list != nullptr) {
    uint64_t k = index->const_value;
    ExprVal *result = nullptr;
    if (list->tag == EXPR_VAL_STRING_LIT) {
      // Unlike StringToList, indexing a literal at or past its end gives no zero; the term stays
      // as it is.
      if (list->string_text != nullptr && k < strlen(list->string_text)) {
        uint64_t code = static_cast<unsigned char>(list->string_text[k]);
        // An element of a string is a character, so its code is wrapped in ZToAscii where the
        // environment has that symbol. Without it the bare code stands for the character.
        LogicVar *to_ascii = EnvFindBuiltinExtern("ZToAscii", env);
        result = to_ascii == nullptr
                     ? ExprValNewConst(code)
                     : ExprValNewApp(to_ascii->id, PolyTypeListNew(),
                                     ExprValListAppend(ExprValNewConst(code), ExprValListNew()));
      }
    } else {
      result = ExprValListElementAt(list, k, env);
    }
    if (result != nullptr) {
      // The result is a separate copy, so the list it came from can go.
      ExprValFree(list);
      ExprValFree(index);
      return result;
    }
  }
  return ExprValNewIndex(list, index);
}

// Computes one node's value without consulting the memo for the node itself; the memo is handed
// down for its subterms.
BigConst *FoldNode(const ExprVal *term, SymbolEnv *env, FoldMemo *memo) {
  switch (static_cast<ExprValTag>(term->tag)) {
    case EXPR_VAL_CONST:
      return BigConstFromUint64(term->const_value);
    case EXPR_VAL_SIZEOF:
      return BigConstFromUint64(static_cast<uint32_t>(StoreCTypeSizeOf(term->size_type, env)));
    case EXPR_VAL_PTR_OFFSET: {
      // The lowered term is a temporary, freed below. Folding it with the memo would leave keys
      // pointing at freed nodes, and a later node at the same address would get the wrong value.
      ExprVal *lowered = ExprValLowerPtrOffset(term, env);
      BigConst *value = Fold(lowered, env, nullptr);
      ExprValFree(lowered);
      return value;
    }
    case EXPR_VAL_UNOP:
      return FoldUnop(term, env, memo);
    case EXPR_VAL_BINOP:
      return FoldBinop(term, env, memo);
    case EXPR_VAL_APP:
      return FoldApp(term, env, memo);
    case EXPR_VAL_FLOAT_CONST:
    case EXPR_VAL_REAL_LIT:
    case EXPR_VAL_FIELD_ADDR:
    case EXPR_VAL_INDEX:
    case EXPR_VAL_TIME_COST:
    case EXPR_VAL_STRING_LIT:
      return nullptr;
  }
  // An unknown tag has no value either: the simplifier folds before it
  // looks at the tag, and gives null for such a term itself.
  return nullptr;
}

// A subterm's value is the same each time it is asked for, and asking again
// cannot fail where the first time did not: the memo answers the repeats.
BigConst *Fold(const ExprVal *term, SymbolEnv *env, FoldMemo *memo) {
  if (term == nullptr) return nullptr;
  if (memo == nullptr) return FoldNode(term, env, nullptr);
  auto found = memo->find(term);
  // Operations consume their operands, so the caller receives a copy and the memo keeps its own. A
  // stored null is an answer too: the term is known to have no value.
  if (found != memo->end()) return found->second != nullptr ? BigConstCopy(found->second) : nullptr;
  BigConst *value = FoldNode(term, env, memo);
  // Folding the subterms may have added entries and rehashed the table, so the iterator from the
  // look-up is not reused.
  memo->emplace(term, value != nullptr ? BigConstCopy(value) : nullptr);
  return value;
}

// Tries to replace the whole term by its value, and goes into its parts when there is none or it
// is too large.
ExprVal *Simplify(const ExprVal *term, SymbolEnv *env, FoldMemo *memo) {
  if (term == nullptr) return nullptr;
  BigConst *value = Fold(term, env, memo);
  if (value != nullptr) {
    // A constant term holds 64 bits, which is eight bytes of magnitude. The value 2^64 needs nine,
    // so such a term keeps its operators while its parts are still simplified.
    if (value->count <= 8) return ExprValFromConstant(value);
    BigConstFree(value);
  }
  switch (static_cast<ExprValTag>(term->tag)) {
    case EXPR_VAL_FIELD_ADDR:
      return ExprValNewFieldAddr(Simplify(term->field_addr.base, env, memo),
                                 term->field_addr.field_id);
    // The offset keeps its form and element type here; scaling by the element size is left to
    // ExprValLowerPtrOffset.
    case EXPR_VAL_PTR_OFFSET:
      return ExprValNewPtrOffsetStore(Simplify(term->ptr_offset.base, env, memo),
                                      Simplify(term->ptr_offset.index, env, memo),
                                      StoreCTypeDeepCopy(term->ptr_offset.element));
    case EXPR_VAL_UNOP:
      return ExprValNewUnop(term->unop.op, Simplify(term->unop.operand, env, memo));
    case EXPR_VAL_BINOP:
      return ExprValNewBinop(term->binop.op, Simplify(term->binop.left, env, memo),
                             Simplify(term->binop.right, env, memo));
    case EXPR_VAL_APP:
      return SimplifyApplication(term, env, memo);
    case EXPR_VAL_INDEX:
      return SimplifyIndex(term, env, memo);
    case EXPR_VAL_CONST:
    case EXPR_VAL_FLOAT_CONST:
    case EXPR_VAL_REAL_LIT:
    case EXPR_VAL_SIZEOF:
    case EXPR_VAL_TIME_COST:
    case EXPR_VAL_STRING_LIT:
      return ExprValDeepCopy(term);
  }
  return nullptr;
}

// A null list stays null and an empty one stays empty. Elements keep their order and number.
ExprValList *SimplifyList(const ExprValList *list, SymbolEnv *env, FoldMemo *memo) {
  if (list == nullptr) return nullptr;
  ExprValList *result = ExprValListNew();
  for (const ExprValListNode *n = list->head; n != nullptr; n = n->next) {
    ExprValListAppend(Simplify(n->value, env, memo), result);
  }
  return result;
}

// Frees the values the memo kept, whichever way the walk ends.
struct FoldMemoOwner {
  // The memo owns its values but borrows its keys, so this object must not outlive the use of the
  // input it was filled from.
  FoldMemo memo;
  ~FoldMemoOwner() {
    for (auto &entry : memo) BigConstFree(entry.second);
  }
};

}  // namespace

// The result may be of any size, unlike the constants ExprValSimplify builds. A single fold
// without simplification asks for each subterm once, so it needs no memo.
BigConst *ConstantFold(const ExprVal *term, SymbolEnv *env) { return Fold(term, env, nullptr); }

// Rewrites base + index on a pointer as base + index * sizeof(element). With base 1000, index 3
// and an element of 4 bytes, folding the result gives 1000 + 3 * 4 = 1012. Other terms are copied
// as they are.
ExprVal *ExprValLowerPtrOffset(const ExprVal *term, SymbolEnv *env) {
  if (term == nullptr) return nullptr;
  if (term->tag != EXPR_VAL_PTR_OFFSET) return ExprValDeepCopy(term);
  ExprVal *size = ExprValNewSizeOfStore(StoreCTypeDeepCopy(term->ptr_offset.element));
  // Without an environment the size stays a symbolic sizeof. With one it is simplified to a
  // number, and this cannot come back here because a sizeof term contains no pointer offset.
  if (env != nullptr) {
    ExprVal *simplified = ExprValSimplify(size, env);
    if (simplified != nullptr) {
      ExprValFree(size);
      size = simplified;
    }
  }
  ExprVal *scaled =
      ExprValNewBinop(EXPR_BINOP_MUL, ExprValDeepCopy(term->ptr_offset.index), size);
  // The base is lowered in turn, so a chain of offsets becomes a chain of sums. The index is
  // copied without lowering.
  return ExprValNewBinop(EXPR_BINOP_ADD, ExprValLowerPtrOffset(term->ptr_offset.base, env),
                         scaled);
}

// Takes over value and turns it into a term, with -5 becoming the negation of the constant 5. The
// magnitude must fit 64 bits; Simplify checks that before calling.
ExprVal *ExprValFromConstant(BigConst *value) {
  if (value == nullptr) return nullptr;
  uint64_t magnitude = BigConstMagnitudeToInt64(value);
  // A sign field of 0 means negative. It has to be read before the value is freed.
  bool negative = value->sign == 0;
  BigConstFree(value);
  ExprVal *term = ExprValNewConst(magnitude);
  return negative ? ExprValNewUnop(EXPR_UNOP_NEG, term) : term;
}

ExprVal *ExprValSimplify(const ExprVal *term, SymbolEnv *env) {
  FoldMemoOwner owner;
  return Simplify(term, env, &owner.memo);
}

// One memo serves the whole list, which works because all its elements stay alive during the walk.
ExprValList *ExprValListSimplify(const ExprValList *list, SymbolEnv *env) {
  FoldMemoOwner owner;
  return SimplifyList(list, env, &owner.memo);
}

bool ExprValIsBuiltinApp(const ExprVal *term, SymbolEnv *env, const char *name) {
  return IsBuiltin(term, env, name);
}

LogicVar *EnvFindBuiltinExtern(const char *name, SymbolEnv *env) {
  // Ids grow with every new entry, so walking them down goes newest first.
  for (uint32_t id = env->tables.next_id; id-- > 0;) {
    LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(id), env);
    const char *found = BuiltinName(var, env);
    if (found != nullptr && strcmp(found, name) == 0) return var;
  }
  return nullptr;
}

bool LogicVarIsBuiltinNamed(const LogicVar *var, SymbolEnv *env, const char *name) {
  const char *found = BuiltinName(var, env);
  return found != nullptr && strcmp(found, name) == 0;
}

bool BigConstToUint64IfFits(const BigConst *value, uint64_t *out) {
  // The count is in bytes, so eight is the most that 64 bits hold. On failure out is not written.
  if (value == nullptr || value->sign == 0 || value->count > 8) return false;
  *out = BigConstMagnitudeToInt64(value);
  return true;
}

// The count is written even when the result is false: cons(1, cons(2, xs)) with an unknown xs
// stores 2 and returns false. Callers must test the result before relying on it.
bool ExprValConsListLength(const ExprVal *term, SymbolEnv *env, uint64_t *count) {
  uint64_t cells = 0;
  while (IsBuiltin(term, env, "cons") && Arg(term, 1) != nullptr) {
    ++cells;
    term = Arg(term, 1);
  }
  *count = cells;
  return IsBuiltin(term, env, "nil");
}

// Returns a copy of the element at index, or null when it lies outside the list or cannot be
// determined. The caller owns the copy. Cons cells are walked in the loop; replace_Znth recurses
// into its list.
ExprVal *ExprValListElementAt(const ExprVal *list, uint64_t index, SymbolEnv *env) {
  for (;;) {
    if (list == nullptr || IsBuiltin(list, env, "nil")) return nullptr;
    if (IsBuiltin(list, env, "StringToList")) {
      // Having exactly two arguments also guarantees that the literal and the count read below
      // exist.
      if (ExprValListLength(list->app.args) != 2) return nullptr;
      const ExprVal *s = Arg(list, 0);
      uint64_t n = 0;
      if (s->tag != EXPR_VAL_STRING_LIT || s->string_text == nullptr ||
          !FoldToUint64(Arg(list, 1), env, &n) || n <= index) {
        return nullptr;
      }
      // An index inside the count but past the text gives the zero padding, matching the list
      // SimplifyApplication would build.
      return ExprValNewConst(ByteAt(s->string_text, index));
    }
    if (IsBuiltin(list, env, "repeat_Z")) {
      const ExprVal *n = Arg(list, 1);
      // The arguments are the value and then the count, which must be a plain constant: repeating
      // 7 three times has an element at index 2 but none at 3.
      if (n == nullptr || n->tag != EXPR_VAL_CONST || n->const_value <= index) return nullptr;
      return ExprValDeepCopy(Arg(list, 0));
    }
    if (IsBuiltin(list, env, "replace_Znth")) {
      const ExprVal *p = Arg(list, 0);
      // The arguments are position, new value and list. An unknown position might be the very
      // index asked for, so nothing can be said about the element then.
      if (Arg(list, 2) == nullptr || p->tag != EXPR_VAL_CONST) return nullptr;
      // Only positions inside the list's known length are replaced.
      ExprVal *old = ExprValListElementAt(Arg(list, 2), index, env);
      // The old element is fetched first to prove that index is in range. Replacing position 5 of
      // a three-element list therefore gives null at index 5, not the new value.
      if (old == nullptr || index != p->const_value) return old;
      ExprValFree(old);
      return ExprValDeepCopy(Arg(list, 1));
    }
    if (IsBuiltin(list, env, "cons") && Arg(list, 1) != nullptr) {
      // Past the first cell, index is counted from the rest of the list, so it drops by one with
      // each step.
      if (index == 0) return ExprValDeepCopy(Arg(list, 0));
      list = Arg(list, 1);
      --index;
      continue;
    }
    return nullptr;
  }
}

// Borrows values and returns a new list, or null if a needed constructor is absent. An empty list
// needs nil alone.
ExprVal *ExprValZListFromValues(const uint64_t *values, uint64_t count, SymbolEnv *env) {
  LogicVar *nil = EnvFindBuiltinExtern("nil", env);
  if (nil == nullptr) return nullptr;
  // One look-up serves every cell: the walk changes nothing in the table.
  LogicVar *cons = count > 0 ? EnvFindBuiltinExtern("cons", env) : nullptr;
  if (count > 0 && cons == nullptr) return nullptr;
  ExprVal *list = ExprValNewApp(nil->id, ZTypeArgs(), ExprValListNew());
  // The list grows from its tail: for values 1, 2 it first makes cons(2, nil) and then cons(1,
  // cons(2, nil)). Each new cell takes over the list built so far.
  for (uint64_t k = count; k-- > 0;) {
    ExprValList *args = ExprValListAppend(ExprValNewConst(values[k]), ExprValListNew());
    list = ExprValNewApp(cons->id, ZTypeArgs(), ExprValListAppend(list, args));
  }
  return list;
}
