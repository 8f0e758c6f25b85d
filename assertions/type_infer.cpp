// Type inference of logic terms and the type check of quantified propositions.
#include "assertions/type_infer.h"

#include <cstdint>
#include <cstdlib>
#include <deque>

#include "assertions/assertion.h"
#include "assertions/basic_format.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "compiler/real_lit.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// Built-in atype ids that the inference names.
constexpr int32_t kIdZ = 1;
constexpr int32_t kIdBool = 3;
constexpr int32_t kIdList = 4;
constexpr int32_t kIdProp = 6;
constexpr int32_t kIdString = 8;
// This id and the next are the ends of the range that IsNumericId accepts, so the floating-point
// ids have to stay contiguous between them.
constexpr int32_t kIdFp32 = 10;
constexpr int32_t kIdFp128 = 12;

// ---------------------------------------------------------------------------
// Term text: the basic format's plain-mode text, bound references named after
// the binders of the scope.

char *TermText(const ExprVal *term, SymbolEnv *env, const LexicalScope *scope) {
  PrintNameContext ctx;
  PrintNameContextInit(&ctx, nullptr, scope);
  return ExprValTextBasic(term, env, nullptr, &ctx);
}

// ---------------------------------------------------------------------------
// Inference

// A new reference on the end of the type's binding chain; releases type.
Atype *Followed(Atype *type) {
  if (type == nullptr) return nullptr;
  // The end of the chain gets its own reference before the start is released, because the start
  // may be what keeps the end alive.
  Atype *end = const_cast<Atype *>(AtypeFollow(type));
  AtypeRetain(end);
  AtypeRelease(type);
  return end;
}

// The atype id of a constant at the end of the bindings, else -1.
int32_t ConstId(const Atype *type) {
  // Bindings are followed first, so a type variable already bound to a constant counts as that
  // constant. An application, such as a list of some element type, or an arrow gives -1.
  type = AtypeFollow(type);
  if (type == nullptr || type->tag != ATYPE_CONST || type->cn.decl == nullptr) return -1;
  return type->cn.decl->id;
}

// Accepts 1 and 10 through 12. The -1 that ConstId gives for other types lies outside, so
// unresolved or compound types are not numeric.
bool IsNumericId(int32_t id) { return id == kIdZ || (id >= kIdFp32 && id <= kIdFp128); }

// Serves only the two ids the term cases ask for; any other id is an internal error even if it is
// named above.
Atype *BuiltinType(int32_t id, SymbolEnv *env) {
  switch (id) {
    case kIdZ:
      return EnvPolyTypeZ(&env->tables);
    case kIdString:
      return EnvPolyTypeString(&env->tables);
    default:
      break;
  }
  FatalInternalError("ExprValInferType: no built-in type %d", id);
}

Atype *FloatType(const ExprVal *term, SymbolEnv *env) {
  switch (term->float_value.kind) {
    case FP_KIND_FP32:
      return EnvPolyTypeFp32(&env->tables);
    case FP_KIND_FP64:
      return EnvPolyTypeFp64(&env->tables);
    case FP_KIND_FP128:
      break;
  }
  // The 128-bit type is also the answer for a kind that matches none of the cases.
  return EnvPolyTypeFp128(&env->tables);
}

// The result has the operand's own type, and the reference obtained for the operand is passed on
// to the caller. Operators other than negation, bitwise and logical not accept any operand type.
Atype *InferUnop(const ExprVal *term, SymbolEnv *env, const LexicalScope *scope) {
  Atype *type = Followed(ExprValInferType(term->unop.operand, env, scope));
  int32_t id = ConstId(type);
  bool ok = true;
  if (term->unop.op == EXPR_UNOP_NEG || term->unop.op == EXPR_UNOP_BNOT) {
    ok = IsNumericId(id);
  } else if (term->unop.op == EXPR_UNOP_NOT) {
    ok = id == kIdZ || id == kIdBool;
  }
  if (!ok) ExprValTypeError("unexpected unary operation type.", term, type, env, scope);
  return type;
}

Atype *InferBinop(const ExprVal *term, SymbolEnv *env, const LexicalScope *scope) {
  Atype *left = Followed(ExprValInferType(term->binop.left, env, scope));
  Atype *right = Followed(ExprValInferType(term->binop.right, env, scope));
  int32_t id = ConstId(left);
  // Both operands need the same numeric constant, with no promotion: Z with Z passes, while Z with
  // 32-bit float compares 1 with 10 and stops. Two list types would both give -1 and compare
  // equal, which is why the numeric test is needed as well.
  if (id != ConstId(right) || !IsNumericId(id)) {
    FatalSymexecError("%s\nthe expression is %s\nthe type is %s %s",
                      "unexpected binary operation type.", TermText(term, env, scope),
                      AtypeText(left), AtypeText(right));
  }
  AtypeRelease(right);
  return left;
}

// The index is checked before the sequence. A list applied to an element type gives that element
// type, and a string gives the ascii type.
Atype *InferIndex(const ExprVal *term, SymbolEnv *env, const LexicalScope *scope) {
  Atype *index = Followed(ExprValInferType(term->index.index, env, scope));
  if (ConstId(index) != kIdZ) {
    ExprValTypeError("unexpected array index type.", term, index, env, scope);
  }
  AtypeRelease(index);
  Atype *sequence = Followed(ExprValInferType(term->index.list, env, scope));
  if (sequence != nullptr && sequence->tag == ATYPE_APP &&
      ConstId(sequence->app.function) == kIdList) {
    Atype *element = sequence->app.argument;
    // The element belongs to the application, so it is retained before the sequence that holds it
    // is released.
    AtypeRetain(element);
    AtypeRelease(sequence);
    return Followed(element);
  }
  if (ConstId(sequence) == kIdString) {
    AtypeRelease(sequence);
    return EnvPolyTypeAscii(&env->tables);
  }
  ExprValTypeError("unexpected array type.", term, sequence, env, scope);
}

// Does not return. The expected type is known only when the function type is an arrow; too many
// arguments, for instance, leave a non-arrow type here and the expected type stays null in the
// message. The tag is printed as -1 when there is no function type at all.
[[noreturn]] void ArgumentTypeError(const ExprVal *term, const Atype *function,
                                    const ExprVal *argument, const Atype *argument_type,
                                    SymbolEnv *env, const LexicalScope *scope) {
  const Atype *expected = nullptr;
  if (function != nullptr && function->tag == ATYPE_ARROW) expected = function->arrow.from;
  int equal = expected != nullptr && AtypeAlphaEqual(expected, argument_type) ? 1 : 0;
  FatalSymexecError(
      "unexpected function argument type.\nthe function expression is %s\nthe function type is "
      "%s\nthe type of type is %d\nthe atype_equal result : %d\nthe argument expression is "
      "%s\nthe argument type is %s\nthe argument type should be %s",
      TermText(term, env, scope), AtypeText(function),
      function != nullptr ? static_cast<int>(function->tag) : -1, equal,
      TermText(argument, env, scope), AtypeText(argument_type), AtypeText(expected));
}

// Peels one arrow off the function's type for each argument. With f of type Z -> Z -> Prop, the
// arguments 1 and 2 leave first Z -> Prop and then Prop; a single argument gives Z -> Prop, so
// partial application is accepted, and no arguments give the type of f itself.
Atype *InferApp(const ExprVal *term, SymbolEnv *env, const LexicalScope *scope) {
  LogicVarRef ref = term->app.ref;
  Atype *function = nullptr;
  TypeParamList *fresh = nullptr;
  // The scope is asked first and a type found there is used as it stands. Only when it has none is
  // the variable looked up by id in the environment.
  CoreType *core = ref.kind == LOGIC_REF_BOUND ? LexicalScopeBoundTermType(scope, ref)
                                               : LexicalScopeFreeTermType(scope, ref);
  if (core != nullptr) {
    function = AtypeFromCoreType(core, env);
  } else {
    LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(LogicVarRefId(&ref)), env);
    if (var == nullptr) FatalSymexecError("unknown free function in expression type inference");
    // The type is instantiated anew for every use, and fresh lists the atypes put in for its type
    // parameters, so written type arguments bind this use and not the variable's declaration.
    function = LogicVarInstantiateType(var, &fresh, 0, env);
  }

  TypeParamList *next_fresh = fresh;
  const PolyTypeListNode *written =
      term->app.type_args != nullptr ? term->app.type_args->head : nullptr;
  for (; written != nullptr; written = written->next, next_fresh = next_fresh->next) {
    // Written arguments are matched to the fresh atypes in order. Fewer than the parameters is
    // allowed here, but one more is an error. A variable typed by the scope has an empty fresh
    // list, so any written type argument on it is rejected.
    if (next_fresh == nullptr) {
      FatalSymexecError(
          "too many type arguments in function expression.\nthe function expression "
          "is %s",
          TermText(term, env, scope));
    }
    Atype *argument = PolyTypeToAtype(written->type, env);
    AtypeUnifyChecked(next_fresh->type, argument);
    AtypeRelease(argument);
  }

  Atype *current = function;
  // A second reference lets the loop release each intermediate type while function keeps the
  // original one until the end.
  AtypeRetain(current);
  const ExprValListNode *node = term->app.args != nullptr ? term->app.args->head : nullptr;
  for (; node != nullptr; node = node->next) {
    Atype *argument = Followed(ExprValInferType(node->value, env, scope));
    if (argument == nullptr) {
      ExprValTypeError("unexpected function argument type.", term, nullptr, env, scope);
    }
    // A result type may itself be a type variable bound to an arrow, so the bindings are followed
    // before the tag is tested.
    current = Followed(current);
    if (current == nullptr || current->tag != ATYPE_ARROW ||
        !AtypeAlphaEqual(current->arrow.from, argument)) {
      ArgumentTypeError(term, current, node->value, argument, env, scope);
    }
    Atype *result = current->arrow.to;
    // The remaining type is part of the arrow, so it needs its own reference before the arrow is
    // released.
    AtypeRetain(result);
    AtypeRelease(current);
    AtypeRelease(argument);
    current = result;
  }
  // The result is followed while the function type and the fresh atypes are still held; both are
  // released only after it has its own reference.
  current = Followed(current);
  AtypeRelease(function);
  TypeParamListFree(fresh);
  return current;
}

// quantified: whether p stands under a quantifier of the walk, which is when
// comparisons and predicates are checked.
void CheckProp(const Prop *prop, SymbolEnv *env, const LexicalScope *scope, bool quantified) {
  if (prop == nullptr) return;
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
    case PROP_KIND_FALSE:
    case PROP_KIND_PTR:
      return;
    case PROP_KIND_UNARY:
      CheckProp(prop->unary.operand, env, scope, quantified);
      return;
    case PROP_KIND_BINARY:
      CheckProp(prop->binary.left, env, scope, quantified);
      CheckProp(prop->binary.right, env, scope, quantified);
      return;
    case PROP_KIND_QUANT: {
      // The frame lives in this call and links to the enclosing scope, so it is valid just for the
      // walk of the body. Passing true turns on the checks for everything beneath, including
      // nested connectives.
      LexicalScope frame;
      LexicalScopeInitTerm(&frame, &prop->quant.binder, scope);
      CheckProp(prop->quant.body, env, &frame, true);
      return;
    }
    case PROP_KIND_COMPARE: {
      // Outside a quantifier the comparison is accepted without inferring its sides, so a type
      // error in them goes unreported by this walk.
      if (!quantified) return;
      Atype *left = ExprValInferType(prop->compare.left, env, scope);
      Atype *right = ExprValInferType(prop->compare.right, env, scope);
      if (!AtypeAlphaEqual(left, right)) {
        FatalSymexecError("quantified comparison has incompatible types %s and %s", AtypeText(left),
                          AtypeText(right));
      }
      AtypeRelease(left);
      AtypeRelease(right);
      return;
    }
    case PROP_KIND_PRED: {
      if (!quantified) return;
      // The predicate is rebuilt as a temporary application so that InferApp checks its arguments.
      // Its lists are deep copies because the temporary is freed below and the proposition must
      // keep its own.
      ExprVal *app = ExprValNewRefApp(prop->pred.ref, PolyTypeListDeepCopy(prop->pred.type_args),
                                      ExprValListDeepCopy(prop->pred.args));
      Atype *type = ExprValInferType(app, env, scope);
      if (ConstId(type) != kIdProp) {
        FatalSymexecError("quantified predicate has type %s instead of Prop", AtypeText(type));
      }
      AtypeRelease(type);
      ExprValFree(app);
      return;
    }
  }
  // Every case above returns, so only a tag outside the known kinds gets here.
  FatalInternalError("PropTypeCheck: unknown proposition tag %u", prop->tag);
}

// Term frames over the binders that the contents of a closed construct see,
// pushed outermost first. Frames and binder views stay where they are made.
class ScopeStack {
 public:
  explicit ScopeStack(const LexicalScope *outer) : top_(outer) {}
  const LexicalScope *Top() const { return top_; }
  void Push(const ClosedBinder *binder) {
    // Growing a deque at its end does not move existing elements, so the parent pointers between
    // frames and top_ stay valid. A vector would break them when it reallocates, and copying a
    // ScopeStack would leave top_ pointing into the original.
    frames_.emplace_back();
    LexicalScopeInitTerm(&frames_.back(), binder, top_);
    top_ = &frames_.back();
  }
  // A declaration of an open group seen as the binder of its slot.
  void PushDecl(const BinderDecl *decl) {
    // The view borrows the declaration's name and type, so the declaration must outlive the stack.
    // It is kept in views_ rather than in a local because the frame is used after this function
    // returns.
    ClosedBinder view{};
    view.name = decl->name;
    view.sort = decl->sort;
    view.type = decl->type;
    views_.push_back(view);
    Push(&views_.back());
  }
  // The declarations are pushed in order, so the last one becomes the innermost frame. The cast
  // only satisfies the accessor's signature; nothing is modified here.
  void PushGroup(const BinderGroup *group) {
    for (size_t i = 0; i < BinderGroupSize(group); i++) {
      PushDecl(BinderGroupAt(const_cast<BinderGroup *>(group), i));
    }
  }
  void PushList(const ClosedBinderList *list) {
    for (size_t i = 0; i < ClosedBinderListSize(list); i++) {
      Push(ClosedBinderListAt(const_cast<ClosedBinderList *>(list), i));
    }
  }

 private:
  const LexicalScope *top_;
  std::deque<LexicalScope> frames_;
  std::deque<ClosedBinder> views_;
};

// Declared early because the two checks call each other: an assertion can hold function
// specifications, whose branches are assertions again.
void CheckAssertion(const Assertion *assertion, SymbolEnv *env, const LexicalScope *outer);

// The branches of a held specification see its With and parameter binders
// and, in the postcondition, the return-value binder innermost.
void CheckFuncSpec(const FuncSpec *spec, SymbolEnv *env, const LexicalScope *outer) {
  ScopeStack pre(outer);
  // With binder x and parameters a and b, the branches see b innermost, then a, then x, then
  // whatever the outer scope offers. The order must match how bound references were numbered when
  // the specification was closed.
  pre.PushList(&spec->with_binders);
  pre.PushList(&spec->param_binders);
  for (const AssertionList *n = spec->require; n != nullptr; n = n->next) {
    CheckAssertion(n->assertion, env, pre.Top());
  }
  // The postcondition extends the frames of pre instead of rebuilding them, so pre has to stay
  // alive until the last ensure branch is checked.
  ScopeStack post(pre.Top());
  if (spec->post.ret.kind == SPEC_RETURN_VALUE) post.Push(&spec->post.ret.binder);
  for (const AssertionList *n = spec->post.ensure; n != nullptr; n = n->next) {
    CheckAssertion(n->assertion, env, post.Top());
  }
}

// An assertion's own slots: the given variables, then the existentials
// innermost (open or closed, the branch holds one form), each group in order.
void CheckAssertion(const Assertion *assertion, SymbolEnv *env, const LexicalScope *outer) {
  if (assertion == nullptr) return;
  ScopeStack scope(outer);
  scope.PushGroup(&assertion->given_vars);
  scope.PushGroup(&assertion->exist_list);
  scope.PushList(&assertion->closed_exists);
  for (const PropList *node = assertion->prop_list; node != nullptr; node = node->next) {
    // The assertion's own variables do not count as quantified, so comparisons and predicates
    // directly in the proposition list are skipped until the walk enters a quantifier.
    CheckProp(node->prop, env, scope.Top(), false);
  }
  const FPSpecListNode *spec =
      assertion->fp_spec_list != nullptr ? assertion->fp_spec_list->head : nullptr;
  for (; spec != nullptr; spec = spec->next) {
    // Only function entries that carry specifications are descended into; each specification in
    // the chain is checked under this assertion's variables.
    if (spec->spec == nullptr || spec->spec->kind != FP_SPEC_FUNC) continue;
    if (spec->spec->func.info == nullptr) continue;
    for (const FuncSpec *f = spec->spec->func.info->specs; f != nullptr; f = f->next) {
      CheckFuncSpec(f, env, scope.Top());
    }
  }
}

}  // namespace

// Gives a reference that the caller releases, or null for a null term. Address, offset, size and
// cost terms are Z by their tag alone, so their subterms are not inferred and errors inside them
// do not show up.
Atype *ExprValInferType(const ExprVal *term, SymbolEnv *env, const LexicalScope *scope) {
  if (term == nullptr) return nullptr;
  switch (static_cast<ExprValTag>(term->tag)) {
    case EXPR_VAL_CONST:
    case EXPR_VAL_SIZEOF:
    case EXPR_VAL_FIELD_ADDR:
    case EXPR_VAL_PTR_OFFSET:
    case EXPR_VAL_TIME_COST:
      return BuiltinType(kIdZ, env);
    case EXPR_VAL_FLOAT_CONST:
      return FloatType(term, env);
    case EXPR_VAL_REAL_LIT:
      return EnvPolyTypeReal(&env->tables);
    case EXPR_VAL_STRING_LIT:
      return BuiltinType(kIdString, env);
    case EXPR_VAL_UNOP:
      return InferUnop(term, env, scope);
    case EXPR_VAL_BINOP:
      return InferBinop(term, env, scope);
    case EXPR_VAL_APP:
      return InferApp(term, env, scope);
    case EXPR_VAL_INDEX:
      return InferIndex(term, env, scope);
  }
  // Tags beyond the known ones count as integers.
  return BuiltinType(kIdZ, env);
}

Atype *ExprValInferTypeTop(const ExprVal *term, SymbolEnv *env) {
  return ExprValInferType(term, env, nullptr);
}

Atype *ExprValGetType(const ExprVal *term, SymbolEnv *env) {
  return ExprValInferTypeTop(term, env);
}

// Also true for a type variable bound to Z, since ConstId follows the bindings.
bool AtypeIsZ(const Atype *type) { return ConstId(type) == kIdZ; }

// The text is a string for the caller to own, and a type without a name reads "NULL", so the error
// messages can print absent types.
char *AtypeText(const Atype *type) {
  char *name = AtypeMangledName(type);
  return name != nullptr ? name : xstrdup("NULL");
}

void ExprValTypeError(const char *message, const ExprVal *term, const Atype *type, SymbolEnv *env,
                      const LexicalScope *scope) {
  FatalSymexecError("%s\nthe expression is %s\nthe type is %s", message, TermText(term, env, scope),
                    AtypeText(type));
}

void PropTypeCheck(const Prop *prop, SymbolEnv *env, const LexicalScope *scope) {
  // A given scope means the proposition already stands under binders, so its outermost comparisons
  // and predicates are checked at once; with a null scope checking begins at the first quantifier.
  CheckProp(prop, env, scope, scope != nullptr);
}

void AssertionTypeCheck(const Assertion *assertion, SymbolEnv *env) {
  CheckAssertion(assertion, env, nullptr);
}
