/*
 * Collects facts about terms, propositions, separation atoms and assertions: the logic variables
 * and type parameters they use, and the types for which list indexing needs a default element
 * value. The traversal is written once, in the templates from WalkExprVal to WalkSepList, and a
 * visitor supplies the result type, the joins and the cases that involve names or binders.
 * Assertion-level functions wrap those walks with the binder groups and the function pointer
 * specifications, whose nested assertions lead back to the same functions. Pruning runs the walk
 * with marks instead of lists and then removes existentials left unmarked. Buffer, identifier and
 * type-shape helpers come first and stand apart from the walks.
 */
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SymExec/SymExec/LocalList.h"
#include "SymExec/Trans/Cexpr.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "assertions/spec_instance.h"
#include "assertions/state_list.h"
#include "assertions/type_infer.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"

// Callers dereference the result without a test, because a null environment and an unknown id both
// end in a fatal error. The name argument is the operation shown at the front of the message, not
// the name of the variable.
LogicVar *EnvLogicVarOrFail(int32_t id, SymbolEnv *env, const char *name) {
  if (env == nullptr) FatalSymexecError("%s: null environment", name);
  LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr) FatalSymexecError("%s: cannot find logic variable %d", name, id);
  return var;
}

namespace {

// Ids 4 and 5 fall in the gap between 3 and 6 on purpose: they are the list and pair constructors
// below, which PolyTypeIsBuiltinBase accepts only when they are applied to arguments.
bool IsBaseAtypeId(uint32_t id) {
  return id == 1 || id == 2 || id == 3 || (id >= 6 && id <= 13) || id == 111;
}

// Compared directly with the ids of free type references, so these numbers must agree with the ids
// the environment uses. DefaultTypeVisitor::Index relies on the first two as well.
constexpr uint32_t kAtypeZ = 1;
constexpr uint32_t kAtypeList = 4;
constexpr uint32_t kAtypeProd = 5;

}  // namespace

// Decides by shape and id alone, without an environment. A function type is judged by its result,
// a list is accepted whatever its elements are, and a pair needs both components to pass. For
// example, A -> list B passes because the loop moves to list B, while a pair of Z and a type with
// id 200 fails on its second component. Null gives false. AssertionCollectAllVars and pruning use
// the answer to decide which unused existentials must stay.
bool PolyTypeIsBuiltinBase(const CoreType *type) {
  // Iterative along the result side and the second pair component; the
  // first component recurses once per nesting level of pairs on the left.
  while (type != nullptr) {
    switch (CoreTypeTag(type)) {
      case CORE_TYPE_FREE_REF:
        return IsBaseAtypeId(CoreTypeFreeId(type));
      case CORE_TYPE_BOUND_REF:
        return false;
      case CORE_TYPE_ARROW:
        type = CoreTypeArrowTo(type);
        continue;
      // Applications are curried: a pair of A and B is ((prod A) B), so the outer node holds B and
      // the node in its function position holds A. A list has one argument, so its constructor is
      // found one level down, and the pair constructor two levels down.
      case CORE_TYPE_APP: {
        const CoreType *function = CoreTypeAppFunction(type);
        if (CoreTypeTag(function) == CORE_TYPE_FREE_REF) return CoreTypeFreeId(function) == kAtypeList;
        if (CoreTypeTag(function) != CORE_TYPE_APP) return false;
        const CoreType *inner = CoreTypeAppFunction(function);
        if (CoreTypeTag(inner) != CORE_TYPE_FREE_REF || CoreTypeFreeId(inner) != kAtypeProd) {
          return false;
        }
        // The first component sits in the inner application and is tested by recursion; the second
        // becomes the new loop value, so a long chain of pairs nested on the right uses no extra
        // stack.
        if (!PolyTypeIsBuiltinBase(CoreTypeAppArgument(function))) return false;
        type = CoreTypeAppArgument(type);
        continue;
      }
    }
    // Each case above either returns or continues the loop, so control gets here only with a tag
    // the switch does not list.
    FatalInternalError("PolyTypeIsBuiltinBase: unknown core type tag %u", CoreTypeTag(type));
  }
  return false;
}

bool CoreTypeIsBoundIndex(const CoreType *type, uint64_t n) {
  return type != nullptr && CoreTypeTag(type) == CORE_TYPE_BOUND_REF && CoreTypeBoundIndex(type) == n;
}

// Matches ((head #a) #b), where #n is a bound reference with index n, and returns head, borrowed
// from type. Null means that the shape differs. The outer application carries the last argument,
// which is why b is tested before a. The head itself may be anything; ProgramMonadAtype checks it
// afterwards.
const CoreType *CoreTypeHeadOfBoundApp(const CoreType *type, uint64_t a, uint64_t b) {
  if (type == nullptr || CoreTypeTag(type) != CORE_TYPE_APP) return nullptr;
  if (!CoreTypeIsBoundIndex(CoreTypeAppArgument(type), b)) return nullptr;
  const CoreType *inner = CoreTypeAppFunction(type);
  if (CoreTypeTag(inner) != CORE_TYPE_APP) return nullptr;
  if (!CoreTypeIsBoundIndex(CoreTypeAppArgument(inner), a)) return nullptr;
  return CoreTypeAppFunction(inner);
}

// Recognises the monad operations by name, arity and full type shape, so an unrelated constant
// that happens to be called "bind" or "return" is refused. On success it returns the atype named
// "program" that heads the monadic types; every mismatch gives null and not an error, so callers
// can use it as a test.
atype *ProgramMonadAtype(LogicVar *var, int32_t arity, SymbolEnv *env) {
  if (var == nullptr || var->category != LOGIC_EXTERN || var->name == nullptr) return nullptr;
  bool is_bind = std::strcmp(var->name, "bind") == 0 && arity == 3;
  bool is_return = std::strcmp(var->name, "return") == 0 && arity == 2;
  if (!is_bind && !is_return) return nullptr;
  const CoreType *body = LogicVarCoreType(var);
  if (body == nullptr || var->signature == nullptr) return nullptr;
  // The bound indices tested below make sense only for a signature with exactly this many
  // parameters: 1 and 0 for "return", 2, 1 and 0 for "bind".
  if (ClosedBinderListSize(&var->signature->params) != static_cast<size_t>(arity)) return nullptr;
  if (CoreTypeTag(body) != CORE_TYPE_ARROW) return nullptr;
  const CoreType *from = CoreTypeArrowFrom(body);
  const CoreType *to = CoreTypeArrowTo(body);
  const CoreType *head = nullptr;
  // The accepted shape for "return" is #0 -> M #1 #0: a plain value goes in, and a computation
  // over the same value type comes out.
  if (is_return) {
    if (!CoreTypeIsBoundIndex(from, 0)) return nullptr;
    head = CoreTypeHeadOfBoundApp(to, 1, 0);
  } else {
    // The accepted shape for "bind" is M #2 #1 -> (#1 -> M #2 #0) -> M #2 #0. Index 2 must be the
    // same in all three computations, while the value type changes from #1 to #0 through the
    // continuation.
    head = CoreTypeHeadOfBoundApp(from, 2, 1);
    if (head == nullptr || CoreTypeTag(to) != CORE_TYPE_ARROW) return nullptr;
    const CoreType *cont = CoreTypeArrowFrom(to);
    if (CoreTypeTag(cont) != CORE_TYPE_ARROW || !CoreTypeIsBoundIndex(CoreTypeArrowFrom(cont), 1)) {
      return nullptr;
    }
    const CoreType *g2 = CoreTypeHeadOfBoundApp(CoreTypeArrowTo(cont), 2, 0);
    const CoreType *g3 = CoreTypeHeadOfBoundApp(CoreTypeArrowTo(to), 2, 0);
    // The three computations must share one head; otherwise the types of the argument, the
    // continuation and the result could belong to different constructors and still match the index
    // pattern.
    if (g2 == nullptr || g3 == nullptr || !CoreTypeEqual(head, g2) || !CoreTypeEqual(head, g3)) {
      return nullptr;
    }
  }
  // The environment is needed only now, to turn the head's id into an atype, so a null environment
  // gives null here and is not an error.
  if (head == nullptr || CoreTypeTag(head) != CORE_TYPE_FREE_REF || env == nullptr) return nullptr;
  atype *program = EnvFindAtypeById(static_cast<int32_t>(CoreTypeFreeId(head)), env);
  if (program == nullptr || program->name == nullptr || std::strcmp(program->name, "program") != 0) {
    return nullptr;
  }
  return program;
}

// A null list gives false but an empty list gives true, since the loop then finds nothing to
// object to. A node without text counts as a mismatch.
bool ScopeListIsCoreOnly(const StringList *list) {
  if (list == nullptr) return false;
  for (const StringListNode *node = list->head; node != nullptr; node = node->next) {
    if (node->str == nullptr || std::strcmp(node->str, "core") != 0) return false;
  }
  return true;
}

// Appends text to a growing string and returns the place in the buffer where it begins; that
// pointer holds only until a later call moves the buffer. The capacity leaves out the terminator,
// so the allocation is one byte larger. Starting from a null buffer with zero capacity and length,
// a text of 25 characters grows 20 to 40, allocates 41 bytes and sets the length to 25. The text
// must not lie inside the buffer, which may move before the copy.
char *WriteAndExtendInNeed(char **buf, int32_t *capacity, uint32_t *length, const char *text) {
  if (buf == nullptr || capacity == nullptr || length == nullptr || text == nullptr) {
    FatalSymexecError("WriteAndExtendInNeed: null input");
  }
  int32_t cap = *capacity;
  uint32_t len = *length;
  // A null buffer is accepted only with zero capacity and zero length, and the length may not
  // exceed the capacity. The subtraction and the pointer arithmetic below depend on both.
  if (cap < 0 || len > static_cast<uint32_t>(cap) || (*buf == nullptr && (cap != 0 || len != 0))) {
    FatalSymexecError("WriteAndExtendInNeed: inconsistent buffer state");
  }
  size_t text_len = std::strlen(text);
  // Compares with the room left instead of adding first, so the test itself cannot wrap. It keeps
  // the new length within 2147483647, which the signed capacity can hold.
  if (static_cast<size_t>(2147483647u - len) < text_len) {
    FatalSymexecError("WriteAndExtendInNeed: result is too large");
  }
  uint32_t new_len = len + static_cast<uint32_t>(text_len);
  // A null buffer is allocated even for an empty text, because the copy below still writes a
  // terminator.
  if (*buf == nullptr || static_cast<uint32_t>(cap) < new_len) {
    int64_t grown = cap == 0 ? 20 : cap;
    while (grown < new_len) {
      // Doubling a value above 1073741823 would no longer fit the 32-bit capacity, so the size
      // then jumps to exactly what is needed. The largest value that is still doubled gives
      // 2147483646.
      if (grown > 1073741823) {
        grown = new_len;
        break;
      }
      grown *= 2;
    }
    *buf = static_cast<char *>(xrealloc(*buf, static_cast<size_t>(grown) + 1));
    if (len == 0) (*buf)[0] = '\0';
    *capacity = static_cast<int32_t>(grown);
  }
  char *at = *buf + len;
  // Copies the terminator along with the text. It fits even when the new length equals the
  // capacity, thanks to the extra byte in the allocation.
  std::memcpy(at, text, text_len + 1);
  *length = new_len;
  return at;
}

// Writes text with one fill character in front for each newer variable of the same name that hides
// var. If x is declared three times, the oldest is at depth 2, so fill '_' and text "x" give
// "__x"; the newest gets plain "x". A null argument, or a variable that is not on the chain, also
// gives plain text.
char *WriteShadowedProgVarName(char **buf, int32_t *capacity, uint32_t *length, char fill,
                               const char *text, const ProgVar *var, SymbolEnv *env) {
  int32_t depth = -1;
  if (var != nullptr && var->name != nullptr && env != nullptr) {
    int32_t i = 0;
    // The lookup starts at the newest declaration and follows the shadowed links to older ones.
    // The match is by address, since the variables on the chain share a name.
    for (const ProgVar *v = EnvLookupProgVar(var->name, env); v != nullptr; v = v->shadowed, ++i) {
      if (v == var) {
        depth = i;
        break;
      }
    }
  }
  if (depth <= 0) return WriteAndExtendInNeed(buf, capacity, length, text);
  char *fills = static_cast<char *>(xmalloc(static_cast<size_t>(depth) + 1));
  std::memset(fills, fill, static_cast<size_t>(depth));
  fills[depth] = '\0';
  char *at = WriteAndExtendInNeed(buf, capacity, length, fills);
  std::free(fills);
  WriteAndExtendInNeed(buf, capacity, length, text);
  return at;
}

namespace {

bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Bytes from 128 up count as letters, so names in UTF-8 pass without being decoded. The two-byte
// quotation marks below pass this test too, so callers have to look for them separately.
bool IsIdentStart(unsigned char c) { return IsLetter(c) || c == '_' || c >= 128; }
bool IsIdentRest(unsigned char c) { return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '\''; }

constexpr const char kOpenQuote[] = "\xC2\xAB";   // «
constexpr const char kCloseQuote[] = "\xC2\xBB";  // »

// Past the plain segment at p; null when none begins there.
const char *SkipPlainSegment(const char *p) {
  // A digit or an apostrophe may continue a segment but not start one. The terminating zero byte
  // belongs to neither class, so the scan stops at the end of the string at the latest.
  if (!IsIdentStart(static_cast<unsigned char>(*p))) return nullptr;
  ++p;
  while (IsIdentRest(static_cast<unsigned char>(*p))) ++p;
  return p;
}

}  // namespace

// Accepts one unquoted segment and nothing else: "x1'" passes, while "A.b", " x" and the empty
// string fail, because a dot or a space leaves text after the segment or prevents one from
// starting.
bool IsPlainIdent(const char *text) {
  const char *end = text != nullptr ? SkipPlainSegment(text) : nullptr;
  // The quotes of a quoted segment are bytes past 127 too, but no letters.
  return end != nullptr && *end == '\0' && std::strstr(text, kOpenQuote) == nullptr &&
         std::strstr(text, kCloseQuote) == nullptr;
}

// Accepts segments joined by dots, with white space allowed only around the whole. "A.b'" passes;
// "A..b" and "A.1" fail, because a dot must be followed by the start of another segment. Between
// quotes any text is allowed, dots included, so «a.b».c has two segments.
bool IsQualifiedIdent(const char *text) {
  if (text == nullptr) return false;
  const char *p = text;
  while (IsSpace(static_cast<unsigned char>(*p))) ++p;
  for (;;) {
    // The quoted form has to be tried first: its opening bytes are above 127, and SkipPlainSegment
    // would take them for letters. Both quotes are two bytes long, hence the steps of 2.
    if (std::strncmp(p, kOpenQuote, 2) == 0) {
      const char *close = std::strstr(p + 2, kCloseQuote);
      if (close == nullptr) return false;
      p = close + 2;
    } else {
      p = SkipPlainSegment(p);
      if (p == nullptr) return false;
    }
    if (*p != '.') break;
    ++p;
  }
  while (IsSpace(static_cast<unsigned char>(*p))) ++p;
  return *p == '\0';
}

// Strips outer white space, parentheses and one leading "@", then returns the remaining name as a
// new string for the caller to free, or null when it is not a qualified identifier. For example,
// "( (@A.b) )" loses two pairs of parentheses and the "@" to give "A.b".
char *QualifiedIdentOfText(const char *text) {
  if (text == nullptr) return nullptr;
  const char *begin = text;
  const char *end = text + std::strlen(text);
  auto trim = [&]() {
    while (begin < end && IsSpace(static_cast<unsigned char>(*begin))) ++begin;
    while (end > begin && IsSpace(static_cast<unsigned char>(end[-1]))) --end;
  };
  trim();
  // Only the first and last characters are compared, without matching parentheses. That is enough:
  // "(a) (b)" becomes "a) (b", which the check at the end refuses. The length test keeps a lone
  // parenthesis from serving as both ends.
  while (end - begin > 1 && *begin == '(' && end[-1] == ')') {
    ++begin;
    --end;
    trim();
  }
  if (begin < end && *begin == '@') {
    ++begin;
    trim();
  }
  char *copy = xstrndup(begin, static_cast<int>(end - begin));
  if (IsQualifiedIdent(copy)) return copy;
  std::free(copy);
  return nullptr;
}

// ---- Free variables -------------------------------------------------------

namespace {

// Whether the free reference id counts as a variable used: a binder of the
// scope does, a constant of the environment outside it does not.
bool CountsAsUse(int32_t id, SymbolEnv *env, const LexicalScope *scope, const char *operation) {
  // The scope is asked before the environment, so a binder declared there needs no environment
  // entry. An id that is in neither is a fatal error, reported under the name of the operation.
  if (scope != nullptr && LexicalScopeFindDecl(scope, id) != nullptr) return true;
  LogicVar *var = EnvLogicVarOrFail(id, env, operation);
  return var->category != LOGIC_EXTERN && var->category != LOGIC_PROJ &&
         var->category != LOGIC_SEPDEF;
}

// Yields a list of one id, or null, the empty list. A bound reference contributes nothing, as it
// points at a binder by position and carries no id to report.
IdList *HeadVar(const LogicVarRef &ref, SymbolEnv *env, const LexicalScope *scope,
                const char *operation) {
  if (ref.kind == LOGIC_REF_BOUND) return nullptr;
  int32_t id = static_cast<int32_t>(LogicVarRefId(&ref));
  return CountsAsUse(id, env, scope, operation) ? IdListCons(static_cast<uint32_t>(id), nullptr)
                                                : nullptr;
}

// The arguments must not be used after the call; callers keep the returned list in their place.
// Removing duplicates at each step keeps the intermediate lists as short as the set of distinct
// ids.
IdList *Join(IdList *a, IdList *b) { return IdListDedupe(IdListConcat(a, b)); }

IdList *ApplicationVars(const LogicVarRef &ref, const ExprValList *args, SymbolEnv *env,
                        const LexicalScope *scope, const char *operation) {
  IdList *head = HeadVar(ref, env, scope, operation);
  return Join(head, ExprValListCollectAllVars(args, env, scope));
}

// One walk over terms, propositions and separation atoms serves every
// collector in this file. The visitor gives the empty result and the joins,
// and handles the cases where collectors differ: applications, predicates,
// pointer tests, quantifier binders, indexing and unknown tags. A visitor
// with Done() ends the walk of a list once it has what it looks for.
template <typename V>
bool WalkDone(const V &v) {
  // Only a visitor that defines Done can stop early; for the others this is a compile-time false,
  // and the lists are walked to the end.
  if constexpr (requires { v.Done(); }) {
    return v.Done();
  } else {
    return false;
  }
}

// A null term gives the empty result, so callers need no test for optional subterms. Children are
// walked before their results are combined, and both operands are visited even when the first has
// already settled the matter; early exit happens between list elements.
template <typename V>
typename V::Result WalkExprVal(const ExprVal *expr, const V &v) {
  if (expr == nullptr) return v.Empty();
  switch (static_cast<ExprValTag>(expr->tag)) {
    case EXPR_VAL_CONST:
    case EXPR_VAL_FLOAT_CONST:
    case EXPR_VAL_REAL_LIT:
    case EXPR_VAL_SIZEOF:
    case EXPR_VAL_TIME_COST:
    case EXPR_VAL_STRING_LIT:
      return v.Empty();
    case EXPR_VAL_FIELD_ADDR:
      return WalkExprVal(expr->field_addr.base, v);
    case EXPR_VAL_PTR_OFFSET:
      return v.Combine(WalkExprVal(expr->ptr_offset.base, v),
                       WalkExprVal(expr->ptr_offset.index, v));
    case EXPR_VAL_UNOP:
      return WalkExprVal(expr->unop.operand, v);
    case EXPR_VAL_BINOP:
      return v.Combine(WalkExprVal(expr->binop.left, v), WalkExprVal(expr->binop.right, v));
    case EXPR_VAL_APP:
      return v.App(expr);
    // The visitor receives the node as well as the combined result of its operands, because an
    // index may need something for itself, as it does in DefaultTypeVisitor.
    case EXPR_VAL_INDEX:
      return v.Index(expr, v.Combine(WalkExprVal(expr->index.list, v),
                                     WalkExprVal(expr->index.index, v)));
  }
  // The switch has no default, so an unlisted tag arrives here. Unknown must not return in any
  // visitor, as no value follows this call.
  v.Unknown(expr);
}

template <typename V>
typename V::Result WalkExprValList(const ExprValList *list, const V &v) {
  typename V::Result result = v.Empty();
  for (const ExprValListNode *n = list == nullptr ? nullptr : list->head; n != nullptr;
       n = n->next) {
    if (WalkDone(v)) break;
    result = v.Combine(result, WalkExprVal(n->value, v));
  }
  return result;
}

// Unlike a term, a proposition of an unlisted kind is not an error and gives the empty result.
// Binary nodes and comparisons use PropCombine, which lets TypeVarVisitor join them more cheaply
// than Combine does.
template <typename V>
typename V::Result WalkProp(const Prop *prop, const V &v) {
  if (prop == nullptr) return v.Empty();
  switch (prop->tag) {
    case PROP_KIND_UNARY:
      return WalkProp(prop->unary.operand, v);
    case PROP_KIND_BINARY:
      return v.PropCombine(WalkProp(prop->binary.left, v), WalkProp(prop->binary.right, v));
    case PROP_KIND_PTR:
      return v.Ptr(prop);
    case PROP_KIND_COMPARE:
      return v.PropCombine(WalkExprVal(prop->compare.left, v), WalkExprVal(prop->compare.right, v));
    case PROP_KIND_QUANT:
      return v.Quant(prop);
    case PROP_KIND_PRED:
      return v.PropPred(prop);
    default:
      return v.Empty();  // true, false and any other kind hold nothing
  }
}

template <typename V>
typename V::Result WalkPropList(const PropList *first, const V &v) {
  typename V::Result result = v.Empty();
  for (const PropList *n = first; n != nullptr; n = n->next) {
    if (WalkDone(v)) break;
    result = v.Combine(result, WalkProp(n->prop, v));
  }
  return result;
}

template <typename V>
typename V::Result WalkSep(const Sep *sep, const V &v) {
  if (sep == nullptr) return v.Empty();
  switch (sep->tag) {
    case SEP_DATA_AT:
      return v.Combine(WalkExprVal(sep->data_at.addr, v), WalkExprVal(sep->data_at.value, v));
    case SEP_UNDEF_DATA_AT:
      return WalkExprVal(sep->undef_data_at.addr, v);
    case SEP_ARR: {
      typename V::Result result = WalkExprVal(sep->arr.addr, v);
      result = v.Combine(result, WalkExprVal(sep->arr.length, v));
      return v.Combine(result, WalkExprVal(sep->arr.value, v));
    }
    case SEP_PRED:
      return v.SepPred(sep);
    default:
      return v.Empty();
  }
}

template <typename V>
typename V::Result WalkSepList(const SepList *first, const V &v) {
  typename V::Result result = v.Empty();
  for (const SepList *n = first; n != nullptr; n = n->next) {
    if (WalkDone(v)) break;
    result = v.Combine(result, WalkSep(n->sep, v));
  }
  return result;
}

[[noreturn]] void UnsupportedExpr(const ExprVal *expr) {
  FatalSymexecError("unsupported expression type %d at %s %d", static_cast<int>(expr->tag),
                    __FILE__, __LINE__);
}

// Logic variables used, binders of the scope included.
struct FreeVarVisitor {
  using Result = IdList *;
  // Messages name the public collector for the kind of node in hand, whichever function started
  // the walk. A null scope is allowed and leaves the decision on each free reference to the
  // environment.
  SymbolEnv *env;
  const LexicalScope *scope;

  Result Empty() const { return nullptr; }
  Result Combine(Result a, Result b) const { return Join(a, b); }
  Result PropCombine(Result a, Result b) const { return Join(a, b); }
  Result Index(const ExprVal *, Result operands) const { return operands; }
  [[noreturn]] void Unknown(const ExprVal *expr) const { UnsupportedExpr(expr); }
  Result App(const ExprVal *expr) const {
    return ApplicationVars(expr->app.ref, expr->app.args, env, scope, "ExprValCollectAllVars");
  }
  Result Ptr(const Prop *prop) const { return WalkExprVal(prop->ptr.term, *this); }
  Result Quant(const Prop *prop) const {
    // The frame lives on this stack and links to the outer scope. The copy of the visitor that
    // points at it is finished before the call returns, and the result holds plain ids, so nothing
    // keeps a pointer to the frame.
    LexicalScope frame;
    LexicalScopeInitTerm(&frame, &prop->quant.binder, scope);
    return WalkProp(prop->quant.body, FreeVarVisitor{env, &frame});
  }
  Result PropPred(const Prop *prop) const {
    return ApplicationVars(prop->pred.ref, prop->pred.args, env, scope, "PropCollectAllVars");
  }
  Result SepPred(const Sep *sep) const {
    return ApplicationVars(sep->pred.ref, sep->pred.args, env, scope, "SepCollectAllVars");
  }
};

// A few ids looked for, each marked once it is seen. Most states have one
// or two existentials, and every branch is pruned at every block it leaves:
// up to kInline ids live in place and are searched in order.
class WantedIds {
 public:
  // Calls must come in the order Add, then Seal, then Open, Mark and AllSeen. The ninth id moves
  // the search to the vector: the eight stored in place are copied there first, then the ninth is
  // appended, and later ids go straight to the vector.
  void Add(int32_t id) {
    if (count_ < kInline) {
      inline_[count_++] = id;
      return;
    }
    if (count_ == kInline) spill_.assign(inline_.begin(), inline_.end());
    spill_.push_back(id);
    count_++;
  }
  // Removes duplicates and starts the count of ids still missing. Without this, ids 5, 7, 5 would
  // leave 3 to be found although only two marks can happen, and AllSeen would stay false. The
  // count is zero until Seal runs, so asking earlier would report that everything was seen.
  void Seal() {
    if (count_ > kInline) {
      // Sorting serves both the removal of duplicates and the binary search in Seen. The value of
      // count_ is left alone here: nine copies of one id shrink to a single entry, but count_
      // stays 9 and still sends lookups to the vector.
      std::sort(spill_.begin(), spill_.end());
      spill_.erase(std::unique(spill_.begin(), spill_.end()), spill_.end());
      seen_.assign(spill_.size(), 0);
      left_ = spill_.size();
      return;
    }
    size_t unique = 0;
    for (size_t i = 0; i < count_; i++) {
      if (std::find(inline_.begin(), inline_.begin() + unique, inline_[i]) ==
          inline_.begin() + unique) {
        inline_[unique++] = inline_[i];
      }
    }
    count_ = unique;
    inline_seen_.fill(0);
    left_ = unique;
  }
  // Whether id is wanted and not seen yet.
  bool Open(int32_t id) const {
    const char *seen = Seen(id);
    return seen != nullptr && *seen == 0;
  }
  void Mark(int32_t id) {
    // Seen is const so that Open can share it. Taking the const away is allowed because Mark
    // itself runs on a non-const object. Ids that are not wanted or already marked return early,
    // so left_ drops once per distinct id and callers may pass whatever they meet.
    char *seen = const_cast<char *>(Seen(id));
    if (seen == nullptr || *seen != 0) return;
    *seen = 1;
    left_--;
  }
  bool AllSeen() const { return left_ == 0; }

 private:
  static constexpr size_t kInline = 8;
  // The seen flag of a wanted id, null when it is not wanted.
  const char *Seen(int32_t id) const {
    if (count_ <= kInline) {
      for (size_t i = 0; i < count_; i++) {
        if (inline_[i] == id) return &inline_seen_[i];
      }
      return nullptr;
    }
    auto at = std::lower_bound(spill_.begin(), spill_.end(), id);
    if (at == spill_.end() || *at != id) return nullptr;
    return &seen_[at - spill_.begin()];
  }
  std::array<int32_t, kInline> inline_{};
  std::array<char, kInline> inline_seen_{};
  size_t count_ = 0;
  std::vector<int32_t> spill_;
  std::vector<char> seen_;
  size_t left_ = 0;
};

// Marks the wanted ids the walk uses, counted as FreeVarVisitor counts them;
// a list's walk ends once every wanted id is seen. Pruning asks only whether
// each existential is used, and the first use found answers that.
struct UseVisitor {
  using Result = bool;  // unused: the marks are the answer
  WantedIds *wanted;
  SymbolEnv *env;
  const LexicalScope *scope;

  Result Empty() const { return false; }
  Result Combine(Result, Result) const { return false; }
  Result PropCombine(Result, Result) const { return false; }
  Result Index(const ExprVal *, Result) const { return false; }
  bool Done() const { return wanted->AllSeen(); }
  [[noreturn]] void Unknown(const ExprVal *expr) const { UnsupportedExpr(expr); }
  Result Application(const LogicVarRef &ref, const ExprValList *args, const char *operation) const {
    if (ref.kind != LOGIC_REF_BOUND) {
      int32_t id = static_cast<int32_t>(LogicVarRefId(&ref));
      // Open comes first because it is cheap and spares the environment lookup for ids nobody
      // asked about. As a result, an unknown id that is not wanted causes no error here, whereas
      // FreeVarVisitor would stop on it.
      if (wanted->Open(id) && CountsAsUse(id, env, scope, operation)) wanted->Mark(id);
    }
    // The arguments are walked whether or not the head was marked. If that mark was the last one
    // missing, the list walk ends before its first element.
    return WalkExprValList(args, *this);
  }
  Result App(const ExprVal *expr) const {
    return Application(expr->app.ref, expr->app.args, "ExprValCollectAllVars");
  }
  Result Ptr(const Prop *prop) const { return WalkExprVal(prop->ptr.term, *this); }
  Result Quant(const Prop *prop) const {
    LexicalScope frame;
    LexicalScopeInitTerm(&frame, &prop->quant.binder, scope);
    return WalkProp(prop->quant.body, UseVisitor{wanted, env, &frame});
  }
  Result PropPred(const Prop *prop) const {
    return Application(prop->pred.ref, prop->pred.args, "PropCollectAllVars");
  }
  Result SepPred(const Sep *sep) const {
    return Application(sep->pred.ref, sep->pred.args, "SepCollectAllVars");
  }
};

}  // namespace

// The result belongs to the caller, and null stands for no variables. With a scope, ids declared
// by its binders are reported as well; ExprValFreeVars passes none and so relies on the
// environment alone.
IdList *ExprValCollectAllVars(const ExprVal *expr, SymbolEnv *env, const LexicalScope *scope) {
  return WalkExprVal(expr, FreeVarVisitor{env, scope});
}

IdList *ExprValFreeVars(const ExprVal *expr, SymbolEnv *env) {
  return ExprValCollectAllVars(expr, env, nullptr);
}

IdList *ExprValListCollectAllVars(const ExprValList *list, SymbolEnv *env,
                                  const LexicalScope *scope) {
  return WalkExprValList(list, FreeVarVisitor{env, scope});
}

IdList *ExprValListFreeVars(const ExprValList *list, SymbolEnv *env) {
  return ExprValListCollectAllVars(list, env, nullptr);
}

IdList *PropCollectAllVars(const Prop *prop, SymbolEnv *env, const LexicalScope *scope) {
  return WalkProp(prop, FreeVarVisitor{env, scope});
}

IdList *PropFreeVars(const Prop *prop, SymbolEnv *env) {
  return PropCollectAllVars(prop, env, nullptr);
}

IdList *PropNodeListFreeVars(const PropList *first, SymbolEnv *env) {
  return WalkPropList(first, FreeVarVisitor{env, nullptr});
}

IdList *PropListFreeVars(const PropList *list, SymbolEnv *env) {
  return PropNodeListFreeVars(list, env);
}

IdList *SepCollectAllVars(const Sep *sep, SymbolEnv *env, const LexicalScope *scope) {
  return WalkSep(sep, FreeVarVisitor{env, scope});
}

IdList *SepFreeVars(const Sep *sep, SymbolEnv *env) { return SepCollectAllVars(sep, env, nullptr); }

IdList *SepListFreeVars(const SepList *list, SymbolEnv *env) {
  return WalkSepList(list, FreeVarVisitor{env, nullptr});
}

namespace {

// An assertion's own groups as scopes: context, given, then existentials.
struct AssertionScopes {
  LexicalScope context;
  LexicalScope given;
  LexicalScope exists;
  // Builds the chain from the outside in, so a lookup that starts at exists goes on to given and
  // then to context. The frames borrow the assertion's binder groups, which must outlive them.
  explicit AssertionScopes(const Assertion *assertion) {
    LexicalScopeInitGroup(&context, &assertion->context_binders, nullptr);
    LexicalScopeInitGroup(&given, &assertion->given_vars, &context);
    LexicalScopeInitGroup(&exists, &assertion->exist_list, &given);
  }
  // The frames point at one another inside the object. A copy would still be chained to the frames
  // of the original, so copying is ruled out.
  AssertionScopes(const AssertionScopes &) = delete;
  AssertionScopes &operator=(const AssertionScopes &) = delete;
};

IdList *AssertionListExceptExists(AssertionList *list, SymbolEnv *env) {
  IdList *result = nullptr;
  for (AssertionList *n = list; n != nullptr; n = n->next) {
    if (n->assertion != nullptr) {
      result = Join(result, AssertionFreeVarsExceptExists(n->assertion, env));
    }
  }
  return result;
}

// The scope covers the address, the returned expression and predicate arguments. The assertions of
// a specification do not receive it: they go through AssertionFreeVarsExceptExists, which builds
// scopes from their own binder groups and removes their own existentials. An unlisted kind gives
// the empty list.
IdList *FPSpecVars(const FPSpec *spec, SymbolEnv *env, const LexicalScope *scope) {
  if (spec == nullptr) return nullptr;
  switch (spec->kind) {
    case FP_SPEC_FUNC: {
      IdList *result = ExprValCollectAllVars(spec->func.addr, env, scope);
      for (const FuncSpec *fs = spec->func.info == nullptr ? nullptr : spec->func.info->specs;
           fs != nullptr; fs = fs->next) {
        result = Join(result, AssertionListExceptExists(fs->require, env));
        result = Join(result, AssertionListExceptExists(fs->post.ensure, env));
        if (fs->post.ret.kind == SPEC_RETURN_EXPR) {
          result = Join(result, ExprValCollectAllVars(fs->post.ret.expr, env, scope));
        }
      }
      return result;
    }
    case FP_SPEC_PRED:
      return ApplicationVars(spec->pred.ref, spec->pred.args, env, scope, "FPSpecCollectAllVars");
    default:
      return nullptr;
  }
}

}  // namespace

// Walks the propositions, the separation atoms and the function pointer specifications under the
// assertion's own binders; the values of locals are not included. An existential whose type is not
// built in is reported even when nothing uses it: of two unused ones, of types Z and A with A a
// type parameter, only the second appears.
IdList *AssertionCollectAllVars(Assertion *assertion, SymbolEnv *env) {
  if (assertion == nullptr) return nullptr;
  AssertionScopes scopes(assertion);
  FreeVarVisitor visitor{env, &scopes.exists};
  IdList *result = WalkPropList(assertion->prop_list, visitor);
  result = Join(result, WalkSepList(assertion->sep_list, visitor));
  for (const FPSpecListNode *n = assertion->fp_spec_list == nullptr ? nullptr
                                                                    : assertion->fp_spec_list->head;
       n != nullptr; n = n->next) {
    result = Join(result, IdListDedupe(FPSpecVars(n->spec, env, &scopes.exists)));
  }
  size_t count = BinderGroupSize(&assertion->exist_list);
  for (size_t i = 0; i < count; ++i) {
    const BinderDecl *decl = BinderGroupAt(&assertion->exist_list, i);
    if (decl->sort == BINDER_TERM && !PolyTypeIsBuiltinBase(decl->type)) {
      result = IdListCons(static_cast<uint32_t>(decl->id), result);
    }
  }
  return IdListDedupe(result);
}

// The existentials are taken out after collection, including those AssertionCollectAllVars added
// merely because of their type. Context and given variables stay in the result when they are used.
IdList *AssertionFreeVarsExceptExists(Assertion *assertion, SymbolEnv *env) {
  IdList *result = AssertionCollectAllVars(assertion, env);
  if (assertion == nullptr) return result;
  size_t count = BinderGroupSize(&assertion->exist_list);
  for (size_t i = 0; i < count; ++i) {
    result = IdListRemove(static_cast<uint32_t>(BinderGroupAt(&assertion->exist_list, i)->id),
                          result);
  }
  return result;
}

IdList *AssertionListFreeVarsExceptExists(AssertionList *list, SymbolEnv *env) {
  return AssertionListExceptExists(list, env);
}

// ---- Pruning ----------------------------------------------------------------

// The existentials kept are those AssertionCollectAllVars, the extra term or
// a local's value uses. Each is looked for until its first use, the places
// that stay small (locals, the heap) before the path condition, so a long
// path costs nothing when every existential is an address or a heap value.
void AssertionPruneUnusedExistsWith(Assertion *assertion, const ExprVal *extra, SymbolEnv *env) {
  if (assertion == nullptr) return;
  size_t count = BinderGroupSize(&assertion->exist_list);
  if (count == 0) return;
  WantedIds wanted;
  // All ids go in before Seal, as WantedIds requires. From here on, an id that is still open
  // counts as an unused existential.
  for (size_t i = 0; i < count; ++i) wanted.Add(BinderGroupAt(&assertion->exist_list, i)->id);
  wanted.Seal();
  for (size_t i = 0; i < count; ++i) {
    const BinderDecl *decl = BinderGroupAt(&assertion->exist_list, i);
    // This condition must stay the same as the one in AssertionCollectAllVars; it keeps
    // existentials whose type is not built in without looking for a use.
    if (decl->sort == BINDER_TERM && !PolyTypeIsBuiltinBase(decl->type)) wanted.Mark(decl->id);
  }
  // Locals and the extra term are walked without a scope, so a wanted id found in them is
  // classified by the environment and has to be known there.
  UseVisitor unscoped{&wanted, env, nullptr};
  if (assertion->local_list != nullptr) {
    for (const LocalListEntry *e = assertion->local_list->head;
         e != nullptr && !wanted.AllSeen(); e = e->next) {
      WalkExprVal(e->value, unscoped);
    }
  }
  // The extra term may be null, as it is when AssertionPruneUnusedExists calls; the walk then does
  // nothing.
  if (!wanted.AllSeen()) WalkExprVal(extra, unscoped);
  if (!wanted.AllSeen()) {
    AssertionScopes scopes(assertion);
    UseVisitor scoped{&wanted, env, &scopes.exists};
    WalkSepList(assertion->sep_list, scoped);
    for (const FPSpecListNode *n = assertion->fp_spec_list == nullptr
                                       ? nullptr
                                       : assertion->fp_spec_list->head;
         n != nullptr && !wanted.AllSeen(); n = n->next) {
      // Specifications contain whole assertions with scopes of their own, so they are collected as
      // a list instead of being marked during the walk. Mark ignores the ids in it that are not
      // wanted, and the temporary list is freed at once.
      IdList *vars = FPSpecVars(n->spec, env, &scopes.exists);
      for (const IdList *v = vars; v != nullptr; v = v->next) {
        wanted.Mark(static_cast<int32_t>(v->id));
      }
      IdListFree(vars);
    }
    if (!wanted.AllSeen()) WalkPropList(assertion->prop_list, scoped);
  }
  // Going from the last index down keeps the remaining indices valid while entries are removed.
  // With three existentials and the middle one unused, index 1 is removed after index 2 was
  // checked, and index 0 has not moved.
  for (size_t i = count; i > 0; --i) {
    int32_t id = BinderGroupAt(&assertion->exist_list, i - 1)->id;
    if (wanted.Open(id)) BinderGroupRemoveById(&assertion->exist_list, id);
  }
}

void AssertionPruneUnusedExists(Assertion *assertion, SymbolEnv *env) {
  AssertionPruneUnusedExistsWith(assertion, nullptr, env);
}

void AssertionListPruneUnusedExists(AssertionList *list, SymbolEnv *env) {
  for (AssertionList *n = list; n != nullptr; n = n->next) AssertionPruneUnusedExists(n->assertion, env);
}

void AssertionPruneUnusedExistsOfReturn(ReturnStateList *state, SymbolEnv *env) {
  if (state == nullptr) return;
  // The returned value lies outside the assertion but may mention its existentials. Passing it as
  // the extra term keeps those from being dropped.
  AssertionPruneUnusedExistsWith(state->assertion, state->value, env);
}

// ---- Type variables -----------------------------------------------------------

namespace {

// [id] when the free type reference id is a type parameter, else empty.
IdList *TypeParamOf(uint32_t id, SymbolEnv *env) {
  if (env == nullptr) FatalSymexecError("%s: null environment", "PolyTypeCollectTypeVars");
  atype *found = EnvFindAtypeById(static_cast<int32_t>(id), env);
  if (found == nullptr) {
    FatalSymexecError("%s: cannot find assertion type %d", "PolyTypeCollectTypeVars",
                      static_cast<int>(id));
  }
  // A constant type contributes nothing, so for a type like list A the constructor drops out and
  // only A is reported. An unknown id was already fatal above.
  return found->is_const == 0 ? IdListCons(id, nullptr) : nullptr;
}

IdList *CoreTypeVars(const CoreType *type, SymbolEnv *env) {
  if (type == nullptr) return nullptr;
  // Converts to a temporary PolyType so that one collector serves both representations. The result
  // is made of plain ids and survives the release of the temporary.
  PolyType *poly = PolyTypeFromCoreType(type);
  IdList *result = PolyTypeCollectTypeVars(poly, env);
  PolyTypeFree(poly);
  return result;
}

IdList *ClosedBinderListTypeVars(const ClosedBinderList *list, SymbolEnv *env) {
  IdList *result = nullptr;
  // ClosedBinderListAt takes a non-const list; the binders are only read here. Those of a sort
  // other than BINDER_TERM are skipped.
  ClosedBinderList *mutable_list = const_cast<ClosedBinderList *>(list);
  for (size_t i = 0; i < ClosedBinderListSize(list); ++i) {
    const ClosedBinder *binder = ClosedBinderListAt(mutable_list, i);
    if (binder->sort == BINDER_TERM) result = Join(result, CoreTypeVars(binder->type, env));
  }
  return result;
}

}  // namespace

IdList *PolyTypeCollectTypeVars(const PolyType *type, SymbolEnv *env) {
  if (type == nullptr) return nullptr;
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_ARROW:
      return Join(PolyTypeCollectTypeVars(type->arrow.from, env),
                  PolyTypeCollectTypeVars(type->arrow.to, env));
    case POLY_TYPE_APP: {
      // The arguments are collected before the head is examined, because a bound head has no id to
      // report while its arguments may still mention type parameters.
      IdList *args = PolyTypeListCollectTypeVars(type->args, env);
      if (type->head.kind == LOGIC_REF_BOUND) return args;
      IdList *head = TypeParamOf(LogicTypeRefId(&type->head), env);
      return Join(head, args);
    }
    case POLY_TYPE_REF:
      if (type->head.kind == LOGIC_REF_BOUND) return nullptr;
      return TypeParamOf(LogicTypeRefId(&type->head), env);
  }
  FatalInternalError("PolyTypeCollectTypeVars: unknown type tag %u", type->tag);
}

IdList *PolyTypeListCollectTypeVars(const PolyTypeList *list, SymbolEnv *env) {
  IdList *result = nullptr;
  for (const PolyTypeListNode *n = list == nullptr ? nullptr : list->head; n != nullptr;
       n = n->next) {
    result = Join(result, PolyTypeCollectTypeVars(n->type, env));
  }
  return result;
}

namespace {

// Type parameters mentioned; propositions are joined without deduplication
// (callers deduplicate).
struct TypeVarVisitor {
  using Result = IdList *;
  SymbolEnv *env;

  Result Empty() const { return nullptr; }
  Result Combine(Result a, Result b) const { return Join(a, b); }
  Result PropCombine(Result a, Result b) const { return IdListConcat(a, b); }
  Result Index(const ExprVal *, Result operands) const { return operands; }
  [[noreturn]] void Unknown(const ExprVal *expr) const { UnsupportedExpr(expr); }
  Result App(const ExprVal *expr) const {
    // The head variable is left out here, since its own type is not part of the term.
    // CollectTypeVars makes up for this by adding the types of the variables that
    // AssertionCollectAllVars finds.
    return Join(WalkExprValList(expr->app.args, *this),
                PolyTypeListCollectTypeVars(expr->app.type_args, env));
  }
  Result Ptr(const Prop *) const { return nullptr; }
  Result Quant(const Prop *prop) const {
    const ClosedBinder &binder = prop->quant.binder;
    // The binder's type is written in the proposition itself, so its parameters count even when
    // the body does not use the bound variable.
    IdList *head = binder.sort == BINDER_TERM ? CoreTypeVars(binder.type, env) : nullptr;
    return IdListConcat(head, WalkProp(prop->quant.body, *this));
  }
  Result PropPred(const Prop *prop) const {
    return IdListConcat(PolyTypeListCollectTypeVars(prop->pred.type_args, env),
                        WalkExprValList(prop->pred.args, *this));
  }
  Result SepPred(const Sep *sep) const {
    return Join(WalkExprValList(sep->pred.args, *this),
                PolyTypeListCollectTypeVars(sep->pred.type_args, env));
  }
};

}  // namespace

IdList *ExprValCollectTypeVars(const ExprVal *expr, SymbolEnv *env) {
  return WalkExprVal(expr, TypeVarVisitor{env});
}

IdList *ExprValListCollectTypeVars(const ExprValList *list, SymbolEnv *env) {
  return WalkExprValList(list, TypeVarVisitor{env});
}

IdList *PropCollectTypeVars(const Prop *prop, SymbolEnv *env) {
  return WalkProp(prop, TypeVarVisitor{env});
}

IdList *PropListCollectTypeVars(const PropList *list, SymbolEnv *env) {
  return WalkPropList(list, TypeVarVisitor{env});
}

IdList *SepCollectTypeVars(const Sep *sep, SymbolEnv *env) {
  return WalkSep(sep, TypeVarVisitor{env});
}

IdList *SepListCollectTypeVars(const SepList *list, SymbolEnv *env) {
  return WalkSepList(list, TypeVarVisitor{env});
}

namespace {

IdList *FPSpecTypeVars(const FPSpec *spec, SymbolEnv *env) {
  if (spec == nullptr) return nullptr;
  switch (spec->kind) {
    case FP_SPEC_FUNC: {
      IdList *result = ExprValCollectTypeVars(spec->func.addr, env);
      // Each specification adds the types of its binders and of its return value, then its
      // assertions. Those go through CollectTypeVars again, so function pointers inside a
      // specification are followed to any depth.
      for (const FuncSpec *fs = spec->func.info == nullptr ? nullptr : spec->func.info->specs;
           fs != nullptr; fs = fs->next) {
        result = Join(result, ClosedBinderListTypeVars(&fs->with_binders, env));
        result = Join(result, ClosedBinderListTypeVars(&fs->param_binders, env));
        if (fs->post.ret.kind == SPEC_RETURN_VALUE && fs->post.ret.binder.sort == BINDER_TERM) {
          result = Join(result, CoreTypeVars(fs->post.ret.binder.type, env));
        } else if (fs->post.ret.kind == SPEC_RETURN_EXPR) {
          result = Join(result, ExprValCollectTypeVars(fs->post.ret.expr, env));
        }
        result = Join(result, AssertionListCollectTypeVars(fs->require, env));
        result = Join(result, AssertionListCollectTypeVars(fs->post.ensure, env));
      }
      return result;
    }
    case FP_SPEC_PRED:
      return Join(PolyTypeListCollectTypeVars(spec->pred.type_args, env),
                  ExprValListCollectTypeVars(spec->pred.args, env));
    default:
      return nullptr;
  }
}

}  // namespace

IdList *CollectTypeVars(Assertion *assertion, SymbolEnv *env) {
  if (assertion == nullptr || env == nullptr) {
    FatalSymexecError("CollectTypeVars: null assertion or environment");
  }
  // Type parameters come from two places: type arguments written in the formulas, and the types of
  // the variables used. With x of type list A, a predicate applied to x need not mention A itself;
  // the loop over vars below finds it.
  IdList *result = PropListCollectTypeVars(assertion->prop_list, env);
  result = Join(result, SepListCollectTypeVars(assertion->sep_list, env));
  for (const FPSpecListNode *n = assertion->fp_spec_list == nullptr ? nullptr
                                                                    : assertion->fp_spec_list->head;
       n != nullptr; n = n->next) {
    result = Join(result, FPSpecTypeVars(n->spec, env));
  }
  IdList *vars = AssertionCollectAllVars(assertion, env);
  for (const IdList *n = vars; n != nullptr; n = n->next) {
    int32_t id = static_cast<int32_t>(n->id);
    const BinderDecl *decl = AssertionFindBinder(assertion, id);
    const CoreType *type = nullptr;
    // A term binder of the assertion supplies the type directly. For other ids the environment
    // must know the variable, otherwise the lookup is fatal.
    if (decl != nullptr && decl->sort == BINDER_TERM) {
      type = decl->type;
    } else {
      type = LogicVarCoreType(EnvLogicVarOrFail(id, env, "CollectTypeVars"));
    }
    PolyType *poly = type == nullptr ? nullptr : PolyTypeFromCoreType(type);
    if (poly == nullptr) {
      IdListFree(vars);
      IdListFree(result);
      FatalSymexecError("CollectTypeVars: cannot resolve type of logic variable %d", id);
    }
    result = Join(result, PolyTypeCollectTypeVars(poly, env));
    PolyTypeFree(poly);
  }
  IdListFree(vars);
  return IdListDedupe(result);
}

IdList *AssertionListCollectTypeVars(AssertionList *list, SymbolEnv *env) {
  IdList *result = nullptr;
  for (AssertionList *n = list; n != nullptr; n = n->next) {
    if (n->assertion != nullptr) result = Join(result, CollectTypeVars(n->assertion, env));
  }
  return result;
}

// ---- Default-value types ------------------------------------------------------

bool PolyTypeMentionsIds(const PolyType *type, const IdList *ids) {
  if (type == nullptr) return false;
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_ARROW:
      return PolyTypeMentionsIds(type->arrow.from, ids) || PolyTypeMentionsIds(type->arrow.to, ids);
    case POLY_TYPE_APP:
      // The arguments are tried first, then the fall-through tests the head, so both list A and an
      // application headed by A mention A. Bound heads do not match, as the ids describe free
      // references.
      for (const PolyTypeListNode *n = type->args == nullptr ? nullptr : type->args->head;
           n != nullptr; n = n->next) {
        if (PolyTypeMentionsIds(n->type, ids)) return true;
      }
      [[fallthrough]];
    case POLY_TYPE_REF:
      return type->head.kind == LOGIC_REF_FREE && IdListMember(LogicTypeRefId(&type->head), ids);
  }
  FatalInternalError("PolyTypeMentionsIds: unknown type tag %u", type->tag);
}

namespace {

// Consumes both; later structural duplicates are dropped.
PolyTypeList *JoinTypes(PolyTypeList *a, PolyTypeList *b) {
  // A null first list is replaced by a new one, so the result can be read without a test. Joining
  // A, B with B, A, C keeps the earlier entries and gives A, B, C.
  PolyTypeList *result = PolyTypeListConcat(a == nullptr ? PolyTypeListNew() : a, b);
  for (PolyTypeListNode *n = result->head; n != nullptr; n = n->next) {
    PolyTypeListNode *m = n->next;
    while (m != nullptr) {
      // The successor is read before the comparison because removal frees the node m. The outer
      // node n stays valid, as only nodes after it are removed.
      PolyTypeListNode *next = m->next;
      if (PolyTypeEqual(n->type, m->type)) {
        PolyTypeListRemoveNode(result, m);  // frees the node
      }
      m = next;
    }
  }
  return result;
}

}  // namespace

namespace {

// Types whose default value a term needs.
struct DefaultTypeVisitor {
  using Result = PolyTypeList *;
  SymbolEnv *env;
  const LexicalScope *scope;

  // An empty result is a real list and not null; code that reads the head of a finished result,
  // such as TypeNames, depends on this.
  Result Empty() const { return PolyTypeListNew(); }
  Result Combine(Result a, Result b) const { return JoinTypes(a, b); }
  Result PropCombine(Result a, Result b) const { return JoinTypes(a, b); }
  // Indexing a list needs a default value of its element type, unless that is Z.
  Result Index(const ExprVal *expr, Result operands) const {
    // The scope lets the type of a list under a quantifier be inferred from the binders around it.
    // Take l[i][j] with l of type list (list Z): the inner index needs a default of type list Z,
    // the outer one indexes a list Z and needs none, so the result holds just list Z.
    Atype *list_type = ExprValInferType(expr->index.list, env, scope);
    PolyType *type = AnnotTypeToPolyType(list_type);
    AtypeRelease(list_type);
    if (type == nullptr || type->tag != POLY_TYPE_APP || type->head.kind != LOGIC_REF_FREE ||
        LogicTypeRefId(&type->head) != kAtypeList || PolyTypeListLength(type->args) != 1) {
      FatalSymexecError("Znth expects a list type");
    }
    const PolyType *element = type->args->head->type;
    bool is_z = element != nullptr && element->tag == POLY_TYPE_APP &&
                element->head.kind == LOGIC_REF_FREE && LogicTypeRefId(&element->head) == kAtypeZ &&
                PolyTypeListIsEmpty(element->args);
    PolyTypeList *needed = PolyTypeListNew();
    // The element is copied because it belongs to type, which is freed on the next line.
    if (!is_z) PolyTypeListAppend(PolyTypeDeepCopy(element), needed);
    PolyTypeFree(type);
    return JoinTypes(operands, needed);
  }
  [[noreturn]] void Unknown(const ExprVal *expr) const {
    // No format prints a term of an unknown tag, hence "?" for its text.
    FatalSymexecError("unsupported expr for type var collect.\nthe expr is: %s\nthe type is: %d",
                      "?", static_cast<int>(expr->tag));
  }
  Result App(const ExprVal *expr) const { return WalkExprValList(expr->app.args, *this); }
  Result Ptr(const Prop *prop) const { return WalkExprVal(prop->ptr.term, *this); }
  Result Quant(const Prop *prop) const {
    LexicalScope frame;
    LexicalScopeInitTerm(&frame, &prop->quant.binder, scope);
    return WalkProp(prop->quant.body, DefaultTypeVisitor{env, &frame});
  }
  Result PropPred(const Prop *prop) const { return WalkExprValList(prop->pred.args, *this); }
  Result SepPred(const Sep *sep) const { return WalkExprValList(sep->pred.args, *this); }
};

}  // namespace

PolyTypeList *ExprValDefaultValueTypes(const ExprVal *expr, SymbolEnv *env,
                                       const LexicalScope *scope) {
  return WalkExprVal(expr, DefaultTypeVisitor{env, scope});
}

PolyTypeList *ExprValListDefaultValueTypes(const ExprValList *list, SymbolEnv *env,
                                           const LexicalScope *scope) {
  return WalkExprValList(list, DefaultTypeVisitor{env, scope});
}

PolyTypeList *PropDefaultValueTypes(const Prop *prop, SymbolEnv *env, const LexicalScope *scope) {
  return WalkProp(prop, DefaultTypeVisitor{env, scope});
}

PolyTypeList *PropListDefaultValueTypes(const PropList *list, SymbolEnv *env,
                                        const LexicalScope *scope) {
  return WalkPropList(list, DefaultTypeVisitor{env, scope});
}

PolyTypeList *SepDefaultValueTypes(const Sep *sep, SymbolEnv *env, const LexicalScope *scope) {
  return WalkSep(sep, DefaultTypeVisitor{env, scope});
}

PolyTypeList *SepListDefaultValueTypes(const SepList *list, SymbolEnv *env,
                                       const LexicalScope *scope) {
  return WalkSepList(list, DefaultTypeVisitor{env, scope});
}

namespace {

PolyTypeList *FuncSpecDefaultValueTypes(const FuncSpec *spec, SymbolEnv *env) {
  FuncSpecInstance instance;
  // Instantiating replaces the specification's own type parameters with fresh ones, whose ids can
  // be recognised in the collected types afterwards.
  FuncSpecInstantiate(&instance, spec, env);
  PolyTypeList *types = JoinTypes(AssertionListDefaultValueTypes(instance.require, env),
                                  AssertionListDefaultValueTypes(instance.ensure, env));
  // Types over the instance's fresh type parameters mean nothing outside it.
  IdList *fresh = nullptr;
  for (size_t i = 0; i < BinderGroupSize(&instance.type_group); ++i) {
    // If the specification is generic in A, indexing a list A inside it asks for a default of A,
    // which is dropped, while a request for list Z is kept. The ids must be read before the
    // instance is freed.
    fresh = IdListCons(static_cast<uint32_t>(BinderGroupAt(&instance.type_group, i)->id), fresh);
  }
  PolyTypeListNode *n = types->head;
  while (n != nullptr) {
    PolyTypeListNode *next = n->next;
    if (PolyTypeMentionsIds(n->type, fresh)) {
      PolyTypeListRemoveNode(types, n);  // frees the node
    }
    n = next;
  }
  IdListFree(fresh);
  FuncSpecInstanceFree(&instance);
  return types;
}

}  // namespace

PolyTypeList *AssertionDefaultValueTypes(Assertion *assertion, SymbolEnv *env) {
  // The result exists even for a null assertion, so callers can join or free it without a test.
  // Types accumulate in the order propositions, separation atoms, function pointer specifications,
  // with repeats removed at each join.
  PolyTypeList *result = PolyTypeListNew();
  if (assertion == nullptr) return result;
  result = JoinTypes(result, PropListDefaultValueTypes(assertion->prop_list, env, nullptr));
  result = JoinTypes(result, SepListDefaultValueTypes(assertion->sep_list, env, nullptr));
  for (const FPSpecListNode *n = assertion->fp_spec_list == nullptr ? nullptr
                                                                    : assertion->fp_spec_list->head;
       n != nullptr; n = n->next) {
    const FPSpec *spec = n->spec;
    if (spec == nullptr) continue;
    if (spec->kind == FP_SPEC_FUNC) {
      result = JoinTypes(result, ExprValDefaultValueTypes(spec->func.addr, env, nullptr));
      for (const FuncSpec *fs = spec->func.info == nullptr ? nullptr : spec->func.info->specs;
           fs != nullptr; fs = fs->next) {
        result = JoinTypes(result, FuncSpecDefaultValueTypes(fs, env));
      }
    } else if (spec->kind == FP_SPEC_PRED) {
      result = JoinTypes(result, ExprValListDefaultValueTypes(spec->pred.args, env, nullptr));
    }
  }
  return result;
}

PolyTypeList *AssertionListDefaultValueTypes(AssertionList *list, SymbolEnv *env) {
  PolyTypeList *result = PolyTypeListNew();
  for (AssertionList *n = list; n != nullptr; n = n->next) {
    result = JoinTypes(result, AssertionDefaultValueTypes(n->assertion, env));
  }
  return result;
}

namespace {

StringList *TypeNames(PolyTypeList *types, SymbolEnv *env) {
  // Consumes types. Sorting the names makes the output independent of the order in which the walk
  // met the types, and types with the same mangled text share one entry.
  StringList *names = StringListNew();
  for (const PolyTypeListNode *n = types->head; n != nullptr; n = n->next) {
    Atype *type = PolyTypeToAtype(n->type, env);
    StringListAppend(AtypeMangledName(type), names);
    AtypeRelease(type);
  }
  PolyTypeListFree(types);
  StringListSortUnique(names);
  return names;
}

}  // namespace

StringList *AssertionDefaultValueTypeNames(Assertion *assertion, SymbolEnv *env) {
  return TypeNames(AssertionDefaultValueTypes(assertion, env), env);
}

StringList *AssertionListDefaultValueTypeNames(AssertionList *list, SymbolEnv *env) {
  return TypeNames(AssertionListDefaultValueTypes(list, env), env);
}

StringList *CheckArrayTypeChain(const Cexpr *node) {
  // A loop, not recursion: a chain of any length is walked in constant stack.
  while (node != nullptr && (node->t == C_STRUCTFIELD || node->t == C_UNIONFIELD)) {
    node = node->field.arg;
  }
  if (node == nullptr || (node->t != C_VAR && node->t != C_INDEX)) {
    FatalSymexecError("unsupported array type at %s %d", __FILE__, __LINE__);
  }
  return StringListNew();
}
