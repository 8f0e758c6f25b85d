// Closing and instantiating function specifications.
#include "assertions/spec_instance.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/nameless.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/memory.h"
#include "common/vec.h"
#include "compiler/logic_type.h"
#include "semantics/env.h"

namespace {

constexpr uint32_t kAtypeZ = 1;

// Moves a pointer out and nulls its slot, so that freeing the old owner afterwards does not touch
// the object that was taken.
template <typename T>
T *TakeSlot(T **slot) {
  T *taken = *slot;
  *slot = nullptr;
  return taken;
}

// A struct copy alone would leave two owners of the same binder or expression, so the source is
// reset to no return.
SpecReturn TakeReturn(SpecReturn *ret) {
  SpecReturn taken = *ret;
  SpecReturnInitNone(ret);
  return taken;
}

BinderGroup TakeGroup(BinderGroup *group) {
  BinderGroup taken = *group;
  BinderGroupInit(group);
  return taken;
}

size_t TypeCount(const FuncSpec *spec) { return ClosedBinderListSize(&spec->type_binders); }
size_t WithCount(const FuncSpec *spec) { return ClosedBinderListSize(&spec->with_binders); }
size_t ParamCount(const FuncSpec *spec) { return ClosedBinderListSize(&spec->param_binders); }

// True only for a return binder. A spec that returns an expression has no binder for the result
// and so adds no depth to ensure.
bool ReturnsValue(const FuncSpec *spec) { return spec->post.ret.kind == SPEC_RETURN_VALUE; }

// The depths at which the term binders are seen: b inside require, e inside
// the return term and ensure (one more under a return value).
struct TermDepths {
  uint64_t require;
  uint64_t ensure;
};

// For two With binders, one parameter and a return value, require is 3 and ensure is 4. The first
// With binder is then index 2 in require and index 3 in ensure, and index 0 in ensure is the
// result.
TermDepths DepthsOf(uint64_t with, uint64_t params, bool returns_value) {
  TermDepths d{};
  d.require = BinderDepthAdd(with, params);
  d.ensure = returns_value ? BinderDepthAdd(d.require, 1) : d.require;
  return d;
}

// Applies one action to the term binder seen at require_index in require and
// at ensure_index in the return term and ensure.
void ApplyToTermBinder(AssertionList *require, SpecReturnPart *post, uint64_t require_index,
                       uint64_t ensure_index, const BinderAction *action) {
  for (AssertionList *n = require; n != nullptr; n = n->next) {
    AsrtTermBinderTraverse(n->assertion, require_index, action);
  }
  // The return term exists only in this kind and has no return binder around it, so it shares its
  // index with ensure. The traversal's result is stored back, because it may be a different node.
  if (post->ret.kind == SPEC_RETURN_EXPR) {
    post->ret.expr = ExprValBinderTraverse(post->ret.expr, ensure_index, action);
  }
  for (AssertionList *n = post->ensure; n != nullptr; n = n->next) {
    AsrtTermBinderTraverse(n->assertion, ensure_index, action);
  }
}

// Requires a locally closed replacement, since a dangling index inside it would be captured by
// binders around the place where it lands. The replacement stays with the caller.
void OpenTermBinder(AssertionList *require, SpecReturnPart *post, uint64_t require_index,
                    uint64_t ensure_index, const ExprVal *replacement) {
  if (replacement == nullptr || !ExprValIsLocallyClosed(replacement)) {
    FatalInternalError("opening a term binder requires a locally closed replacement");
  }
  BinderAction action{};
  action.mode = BINDER_OPEN;
  action.replacement = replacement;
  ApplyToTermBinder(require, post, require_index, ensure_index, &action);
}

// The type counterpart of OpenTermBinder, with the same rule on the replacement. One index is
// enough here, because term binders, including the return value, do not shift type indices.
void OpenTypeBinder(FuncSpec *spec, uint64_t index, const PolyType *replacement) {
  if (replacement == nullptr || !PolyTypeIsLocallyClosed(replacement)) {
    FatalInternalError("opening a type binder requires a locally closed replacement");
  }
  TypeBinderAction action{};
  action.mode = TYPE_BINDER_OPEN;
  action.replacement = replacement;
  FuncSpecTypeBinderTraverse(spec, index, &action);
}

// Opens the With and parameter binders to the variables of two groups, all
// in one pass.
void OpenTermGroups(AssertionList *require, SpecReturnPart *post, const BinderGroup *with,
                    const BinderGroup *params) {
  size_t w = BinderGroupSize(with);
  size_t n = w + BinderGroupSize(params);
  if (n == 0) return;
  // With ids 10 and 11 in the With group and 12 among the parameters, the slots are 10, 11, 12,
  // outermost first. One traversal then replaces all three instead of walking each assertion three
  // times.
  OpenVarsAction open(n);
  for (size_t i = 0; i < n; i++) {
    const BinderGroup *group = i < w ? with : params;
    open.Id(i) = BinderGroupAt(const_cast<BinderGroup *>(group), i < w ? i : i - w)->id;
  }
  // The binders' indices counted from the innermost one.
  TermDepths base = DepthsOf(0, 0, post->ret.kind == SPEC_RETURN_VALUE);
  // The base is 0 in require but 1 in ensure under a return value, where index 0 is the result.
  // That binder stays closed here and is opened later, once a result variable has been chosen.
  ApplyToTermBinder(require, post, base.require, base.ensure, open.Action());
}

// FuncSpecPostWithResult for a result variable (null for none), done on the
// part's own ensure list, which it takes.
AssertionList *TakePostWithVar(SpecReturnPart *part, const int32_t *result_id) {
  // The kind and the presence of a result must agree: a return value needs an id, and the other
  // kinds must not get one.
  if ((result_id != nullptr) != (part->ret.kind == SPEC_RETURN_VALUE)) {
    FatalInternalError("result arity does not match the postcondition");
  }
  AssertionList *ensure = TakeSlot(&part->ensure);
  if (result_id == nullptr) return ensure;
  OpenVarsAction open(1);
  open.Id(0) = *result_id;
  for (AssertionList *n = ensure; n != nullptr; n = n->next) {
    // With and parameter binders are already open by now, so the return binder is the innermost
    // one left, at index 0.
    AsrtTermBinderTraverse(n->assertion, 0, open.Action());
  }
  return ensure;
}

// Merges the groups in order into the context of every branch, which grows
// once for all of them.
void MergeIntoContexts(AssertionList *list, std::initializer_list<const BinderGroup *> groups) {
  size_t total = 0;
  for (const BinderGroup *group : groups) total += BinderGroupSize(group);
  // Stopping here avoids touching the branches when there is nothing to add, for instance for a
  // spec with no return value.
  if (total == 0) return;
  for (; list != nullptr; list = list->next) {
    if (list->assertion == nullptr) continue;
    BinderGroup *context = &list->assertion->context_binders;
    // Reserves room for the old declarations plus all groups: a context of two that gains groups
    // of one, two and one reserves five more than nothing and ends with six entries, so the merges
    // need not grow it step by step.
    vec_reserve(&context->decls, BinderGroupSize(context) + total);
    for (const BinderGroup *group : groups) BinderGroupMerge(context, group);
  }
}

// A new variable of the category typed with the binder's closed type.
LogicVar *FreshVar(LogicVarCategory category, const ClosedBinder *binder, SymbolEnv *env) {
  // The type must have no open binder left, which is why callers open a spec's type binders before
  // making variables for its term binders.
  if (binder->sort != BINDER_TERM || binder->type == nullptr ||
      !CoreTypeIsLocallyClosed(binder->type)) {
    FatalInternalError("cannot open an uninstantiated term-binder type");
  }
  LogicVar *var = EnvNewLogicVar(category, binder->name, env);
  // The variable consumes one reference, and the retain leaves the binder with its own.
  LogicVarTypeSetMono(var, CoreTypeRetain(binder->type));
  return var;
}

bool IsZ(const CoreType *type) {
  return type != nullptr && type->tag == CORE_TYPE_FREE_REF && type->free.id == kAtypeZ;
}

// Accepts only a bare symbol without term or type arguments. An application such as f(x) is
// refused even though it has the same tag.
bool IsPlainRef(const ExprVal *term) {
  return term != nullptr && term->tag == EXPR_VAL_APP && ExprValListIsEmpty(term->app.args) &&
         PolyTypeListIsEmpty(term->app.type_args);
}

// result is the return binder seen inside a; candidate must be a Z-typed
// variable of the context that the branch does not bind itself.
const ExprVal *EquationSide(const Assertion *a, const ExprVal *result, const ExprVal *candidate,
                            uint64_t index, SymbolEnv *env) {
  if (!IsPlainRef(result) || result->app.ref.kind != LOGIC_REF_BOUND ||
      result->app.ref.value != index) {
    return nullptr;
  }
  if (!IsPlainRef(candidate) || candidate->app.ref.kind != LOGIC_REF_FREE) return nullptr;
  int32_t id = static_cast<int32_t>(candidate->app.ref.value);
  Assertion *held = const_cast<Assertion *>(a);
  // A variable bound by the branch has no meaning outside it, so it could not serve as the return
  // term shared by the whole spec.
  if (BinderGroupFindById(&held->given_vars, id) != nullptr ||
      BinderGroupFindById(&held->exist_list, id) != nullptr) {
    return nullptr;
  }
  LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr || var->category == LOGIC_EXTERN) return nullptr;
  // Asking for the core type freezes a type that is still pending, and is fatal if it cannot be
  // resolved.
  return IsZ(LogicVarCoreType(var)) ? candidate : nullptr;
}

// The first prop of a whose equation term equals v, or null.
PropList *EquationNode(Assertion *a, const ExprVal *v, SymbolEnv *env) {
  // Goes through AsrtReturnEquationTerm, so both orders of the equation are found, and the
  // branch's own binders are taken into account for each branch separately.
  for (PropList *n = a->prop_list; n != nullptr; n = n->next) {
    const ExprVal *term = AsrtReturnEquationTerm(a, n->prop, env);
    if (term != nullptr && ExprValEqual(term, v)) return n;
  }
  return nullptr;
}

// An empty rest gives true, so a postcondition with a single branch needs no further agreement. A
// branch without an assertion gives false.
bool EveryBranchStates(AssertionList *rest, const ExprVal *v, SymbolEnv *env) {
  for (; rest != nullptr; rest = rest->next) {
    if (rest->assertion == nullptr || EquationNode(rest->assertion, v, env) == nullptr) return false;
  }
  return true;
}

void RequireSpec(const FuncSpec *spec, const void *env) {
  if (spec == nullptr || env == nullptr) {
    FatalInternalError("cannot instantiate a null function specification");
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Closing

FuncSpec *FuncSpecCloseBinders(FuncSpec *spec, const BinderGroup *types, const BinderGroup *with,
                               const BinderGroup *params, int32_t ret_id) {
  // Edits the spec in place and returns the same pointer. The counts come from the given groups,
  // so the binder lists held by the spec must agree with them in number and order, or a later
  // opening would use other indices.
  if (spec == nullptr) return nullptr;
  size_t t = BinderGroupSize(types);
  for (size_t i = 0; i < t; i++) {
    TypeBinderAction action{};
    action.mode = TYPE_BINDER_CLOSE;
    action.id = static_cast<uint32_t>(BinderGroupAt(const_cast<BinderGroup *>(types), i)->id);
    // The first type is the outermost binder. With three types, i = 0 closes to index 2 and i = 2
    // closes to index 0, and the opening code below uses the same numbering.
    FuncSpecTypeBinderTraverse(spec, t - 1 - i, &action);
  }
  size_t w = BinderGroupSize(with);
  size_t p = BinderGroupSize(params);
  TermDepths d = DepthsOf(w, p, ReturnsValue(spec));
  for (size_t i = 0; i < w + p; i++) {
    const BinderGroup *group = i < w ? with : params;
    BinderAction action{};
    action.mode = BINDER_CLOSE;
    action.bind_id = BinderGroupAt(const_cast<BinderGroup *>(group), i < w ? i : i - w)->id;
    // With two With variables, one parameter and a return value, the parameter at i = 2 gets index
    // 0 in require and index 1 in ensure, which leaves index 0 there for the result.
    ApplyToTermBinder(spec->require, &spec->post, d.require - 1 - i, d.ensure - 1 - i, &action);
  }
  // Only ensure is closed over the result, because require has no return binder. The ret_id
  // argument is not read for the other return kinds.
  if (ReturnsValue(spec)) {
    for (AssertionList *n = spec->post.ensure; n != nullptr; n = n->next) {
      AsrtCloseVar(n->assertion, ret_id);
    }
  }
  for (AssertionList *n = spec->require; n != nullptr; n = n->next) {
    AsrtCloseTermBinders(n->assertion);
  }
  for (AssertionList *n = spec->post.ensure; n != nullptr; n = n->next) {
    AsrtCloseTermBinders(n->assertion);
  }
  return spec;
}

// ---------------------------------------------------------------------------
// Opening

void BinderGroupOpenFresh(BinderGroup *out, const ClosedBinderList *binders, SymbolEnv *env) {
  // The group is initialised without freeing what it held, so it must not own anything on entry.
  // Variables are added in binder order, which OpenTermGroups needs to match them with indices.
  BinderGroupInit(out);
  size_t n = ClosedBinderListSize(binders);
  for (size_t i = 0; i < n; i++) {
    const ClosedBinder *binder = ClosedBinderListAt(const_cast<ClosedBinderList *>(binders), i);
    LogicVar *var = FreshVar(LOGIC_FREE, binder, env);
    BinderGroupAddTerm(out, var->id, binder->name, CoreTypeRetain(binder->type));
  }
}

void FuncSpecOpen(OpenedFuncSpec *out, const FuncSpec *spec, SymbolEnv *env) {
  FuncSpecOpenShared(out, spec, nullptr, env);
}

void FuncSpecOpenShared(OpenedFuncSpec *out, const FuncSpec *spec, const BinderGroup *params,
                        SymbolEnv *env) {
  RequireSpec(spec, env);
  // The arity is checked before anything is allocated. The shared variables are matched with
  // parameter binders by position alone.
  if (params != nullptr && BinderGroupSize(params) != ParamCount(spec)) {
    FatalInternalError("shared function-spec parameter context has wrong arity");
  }
  // The record is overwritten without being released, so it must be new or already freed.
  memset(static_cast<void *>(out), 0, sizeof(*out));
  BinderGroupInit(&out->type_group);
  // Opening rewrites terms in place, so it works on a deep copy and the caller's spec stays closed
  // and can be opened again.
  out->spec = FuncSpecDeepCopy(spec);
  FuncSpec *copy = out->spec;

  size_t t = TypeCount(copy);
  for (size_t i = 0; i < t; i++) {
    const ClosedBinder *binder = ClosedBinderListAt(&copy->type_binders, i);
    atype *decl = EnvNewAnonymousAtype(binder->name, KindFromCoreKind(binder->kind), &env->tables);
    decl->is_const = 0;  // a quantified type parameter
    BinderGroupAddType(&out->type_group, decl->id, binder->name, CoreKindRetain(binder->kind));
    PolyType *replacement = PolyTypeApp(static_cast<uint32_t>(decl->id), PolyTypeListNew());
    // Going from the outermost binder inwards keeps the remaining indices unchanged. With two
    // types, i = 0 opens index 1 and i = 1 opens index 0.
    OpenTypeBinder(copy, t - 1 - i, replacement);
    PolyTypeFree(replacement);
  }

  // This has to follow the type loop: a term binder whose type still mentions a type binder would
  // be refused by FreshVar.
  BinderGroupOpenFresh(&out->with_group, &copy->with_binders, env);
  if (params != nullptr) {
    // The group is copied under the same variable ids, so several specs opened with one parameter
    // group speak about the same variables.
    BinderGroupCopy(&out->param_group, params);
  } else {
    BinderGroupOpenFresh(&out->param_group, &copy->param_binders, env);
  }
  // The bodies move out of the copy: its users read only its name and
  // binders, and a second copy of every assertion would double the memory
  // each function definition holds.
  out->require = TakeSlot(&copy->require);
  out->post.ret = TakeReturn(&copy->post.ret);
  out->post.ensure = TakeSlot(&copy->post.ensure);
  // Must run before the merges below, and with the groups in the order With, then parameters,
  // which is the order used for closing.
  OpenTermGroups(out->require, &out->post, &out->with_group, &out->param_group);
  // Only require is freshened at this point. FuncSpecInstantiateWith and FuncSpecOpenReturn do the
  // same for the ensure lists they hand out.
  AsrtListFreshenBinders(out->require, env);
  for (AssertionList *list : {out->require, out->post.ensure}) {
    MergeIntoContexts(list, {&out->type_group, &out->with_group, &out->param_group});
  }
}

// Releases the contents but not the record, which belongs to the caller. Zeroing it afterwards
// leaves no stale pointers behind.
void OpenedFuncSpecFree(OpenedFuncSpec *opened) {
  if (opened == nullptr) return;
  FuncSpecFree(opened->spec);
  BinderGroupFree(&opened->type_group);
  BinderGroupFree(&opened->with_group);
  BinderGroupFree(&opened->param_group);
  AssertionListFree(opened->require);
  SpecReturnPartDispose(&opened->post);
  memset(static_cast<void *>(opened), 0, sizeof(*opened));
}

// ---------------------------------------------------------------------------
// Instances

void FuncSpecInstantiate(FuncSpecInstance *out, const FuncSpec *spec, SymbolEnv *env) {
  FuncSpecInstantiateWith(out, spec, nullptr, nullptr, env);
}

void FuncSpecInstantiateShared(FuncSpecInstance *out, const FuncSpec *spec,
                               const BinderGroup *params, const BinderGroup *ret, SymbolEnv *env) {
  // Null would mean "make fresh variables" in FuncSpecInstantiateWith, so it is refused here. A
  // spec without a return value needs an empty group for ret, not null.
  if (params == nullptr || ret == nullptr) {
    FatalInternalError("shared function-spec inputs must be explicit contexts");
  }
  FuncSpecInstantiateWith(out, spec, params, ret, env);
}

// A null params or ret asks for fresh variables, while a group supplies existing ones. The output
// is overwritten without being released, so it must own nothing on entry, and FuncSpecInstanceFree
// releases it later.
void FuncSpecInstantiateWith(FuncSpecInstance *out, const FuncSpec *spec,
                             const BinderGroup *params, const BinderGroup *ret, SymbolEnv *env) {
  OpenedFuncSpec opened;
  FuncSpecOpenShared(&opened, spec, params, env);
  memset(static_cast<void *>(out), 0, sizeof(*out));
  out->spec = TakeSlot(&opened.spec);
  out->type_group = TakeGroup(&opened.type_group);
  out->with_group = TakeGroup(&opened.with_group);
  out->param_group = TakeGroup(&opened.param_group);
  out->require = TakeSlot(&opened.require);

  // An expression return counts as having no result variable, so a shared ret group must be empty
  // for it.
  bool value = opened.post.ret.kind == SPEC_RETURN_VALUE;
  if (ret != nullptr) {
    if (BinderGroupSize(ret) != (value ? 1u : 0u)) {
      FatalInternalError("shared return context has wrong arity");
    }
    BinderGroupCopy(&out->return_group, ret);
  } else {
    BinderGroupInit(&out->return_group);
    if (value) {
      // The result gets a different category from the With and parameter variables, which
      // BinderGroupOpenFresh makes as LOGIC_FREE.
      LogicVar *var = FreshVar(LOGIC_USER_EXISTS, &opened.post.ret.binder, env);
      BinderGroupAddTerm(&out->return_group, var->id, opened.post.ret.binder.name,
                         CoreTypeRetain(opened.post.ret.binder.type));
    }
  }
  // The opened parts are taken, not copied: the opened record is freed next.
  bool has_result = BinderGroupSize(&out->return_group) > 0;
  int32_t result_id = has_result ? BinderGroupAt(&out->return_group, 0)->id : 0;
  // The return expression was opened together with ensure and has no result binder, so both can be
  // moved out as they are.
  if (opened.post.ret.kind == SPEC_RETURN_EXPR) {
    out->ret = TakeSlot(&opened.post.ret.expr);
    out->ensure = TakeSlot(&opened.post.ensure);
  } else {
    out->ret = has_result ? ExprValNewVar(result_id) : nullptr;
    // The return kind is checked inside this call, so the return part must still be intact here
    // and the opened record can be freed only afterwards.
    out->ensure = TakePostWithVar(&opened.post, has_result ? &result_id : nullptr);
  }
  OpenedFuncSpecFree(&opened);
  AsrtListFreshenBinders(out->ensure, env);
  // The other groups were merged when the spec was opened. The result variable is added to ensure
  // alone, since require cannot mention it.
  MergeIntoContexts(out->ensure, {&out->return_group});
}

void FuncSpecInstanceFree(FuncSpecInstance *instance) {
  if (instance == nullptr) return;
  FuncSpecFree(instance->spec);
  BinderGroupFree(&instance->type_group);
  BinderGroupFree(&instance->with_group);
  BinderGroupFree(&instance->param_group);
  BinderGroupFree(&instance->return_group);
  ExprValFree(instance->ret);
  AssertionListFree(instance->require);
  AssertionListFree(instance->ensure);
  memset(static_cast<void *>(instance), 0, sizeof(*instance));
}

// ---------------------------------------------------------------------------
// Return parts

AssertionList *FuncSpecPostWithResult(const SpecReturnPart *part, const ExprVal *result) {
  // Works on a copy and leaves the part closed, so one postcondition can be given several results.
  // The result term is only read and stays with the caller; a spec without a return value takes
  // null.
  if (part->ret.kind == SPEC_RETURN_EXPR) {
    FatalInternalError("expression-return specs are execution contracts");
  }
  if ((result != nullptr) != (part->ret.kind == SPEC_RETURN_VALUE)) {
    FatalInternalError("result arity does not match the postcondition");
  }
  AssertionList *ensure = AssertionListDeepCopy(part->ensure);
  if (result == nullptr) return ensure;
  for (AssertionList *n = ensure; n != nullptr; n = n->next) AsrtOpenOuter(n->assertion, result);
  return ensure;
}

namespace {

// The return term and the ensure copy of an opened return part.
void OpenReturnPart(SpecReturnOpen *out, const SpecReturnPart *part, SymbolEnv *env) {
  // Relies on FuncSpecOpenReturn having zeroed the record and initialised its group. With no
  // return value, ret therefore stays null and the group stays empty.
  switch (static_cast<SpecReturnKind>(part->ret.kind)) {
    case SPEC_RETURN_VALUE: {
      LogicVar *var = FreshVar(LOGIC_USER_EXISTS, &part->ret.binder, env);
      BinderGroupAddTerm(&out->group, var->id, part->ret.binder.name,
                         CoreTypeRetain(part->ret.binder.type));
      out->ret = ExprValNewVar(var->id);
      out->ensure = FuncSpecPostWithResult(part, out->ret);
      return;
    }
    case SPEC_RETURN_EXPR:
      // The expression may still mention With or parameter binders if the spec was not opened
      // first, and such a term would have no meaning on its own.
      if (!ExprValIsLocallyClosed(part->ret.expr)) {
        FatalInternalError("cannot open an uninstantiated return expression");
      }
      out->ret = ExprValDeepCopy(part->ret.expr);
      out->ensure = AssertionListDeepCopy(part->ensure);
      return;
    case SPEC_RETURN_NONE:
      out->ensure = AssertionListDeepCopy(part->ensure);
      return;
  }
  FatalInternalError("invalid spec return kind");
}

}  // namespace

// Leaves the part unchanged and gives the caller a separate return term and ensure list, to be
// released with SpecReturnOpenFree. The record must own nothing on entry, because it is
// overwritten.
void FuncSpecOpenReturn(SpecReturnOpen *out, const SpecReturnPart *part, SymbolEnv *env) {
  memset(static_cast<void *>(out), 0, sizeof(*out));
  BinderGroupInit(&out->group);
  OpenReturnPart(out, part, env);
  AsrtListFreshenBinders(out->ensure, env);
  // The return variable becomes an existential of every postcondition branch.
  for (AssertionList *n = out->ensure; n != nullptr; n = n->next) {
    if (n->assertion != nullptr) BinderGroupMergeFront(&n->assertion->exist_list, &out->group);
  }
}

void SpecReturnOpenFree(SpecReturnOpen *opened) {
  if (opened == nullptr) return;
  ExprValFree(opened->ret);
  BinderGroupFree(&opened->group);
  AssertionListFree(opened->ensure);
  memset(static_cast<void *>(opened), 0, sizeof(*opened));
}

// Returns the other side of an equation between the result and a suitable variable, or null. The
// term is borrowed from the prop, so it must be copied before the prop is freed.
const ExprVal *AsrtReturnEquationTerm(const Assertion *a, const Prop *prop, SymbolEnv *env) {
  if (a == nullptr || prop == nullptr || prop->tag != PROP_KIND_COMPARE ||
      prop->compare.op != PROP_EQ) {
    return nullptr;
  }
  // The result lies outside the branch's own binders and is seen past all of them. With one given
  // variable, one existential and two closed existentials it has index 4.
  uint64_t index = BinderDepthAdd(BinderGroupSize(&a->given_vars), BinderGroupSize(&a->exist_list));
  index = BinderDepthAdd(index, ClosedBinderListSize(&a->closed_exists));
  const ExprVal *side = EquationSide(a, prop->compare.left, prop->compare.right, index, env);
  if (side != nullptr) return side;
  // The equation is symmetric, so x == result is accepted as well as result == x.
  return EquationSide(a, prop->compare.right, prop->compare.left, index, env);
}

// Turns a return value into a return expression when the branches agree on one variable. If both
// branches of a postcondition state result == x, the spec returns x and both equations go. If one
// states only result == y, nothing is changed and the answer is false.
bool FuncSpecReturnToFreeVar(SpecReturnPart *part, SymbolEnv *env) {
  if (part->ret.kind != SPEC_RETURN_VALUE || part->ensure == nullptr ||
      !IsZ(part->ret.binder.type)) {
    return false;
  }
  Assertion *first = part->ensure->assertion;
  if (first == nullptr) return false;
  ExprVal *v = nullptr;
  // Candidates come from the first branch alone: a variable that each branch must equate with the
  // result has to appear there too.
  for (PropList *n = first->prop_list; n != nullptr && v == nullptr; n = n->next) {
    const ExprVal *candidate = AsrtReturnEquationTerm(first, n->prop, env);
    if (candidate != nullptr && EveryBranchStates(part->ensure->next, candidate, env)) {
      // A deep copy is needed, since the candidate lives inside a prop that the loop below frees.
      v = ExprValDeepCopy(candidate);
    }
  }
  if (v == nullptr) return false;
  for (AssertionList *n = part->ensure; n != nullptr; n = n->next) {
    Assertion *a = n->assertion;
    // The lookup cannot fail, because the candidate was found in the first branch and checked in
    // the rest. It must come before AsrtOpenOuter, which replaces the result index the lookup
    // searches for.
    PropList *node = EquationNode(a, v, env);
    a->prop_list = PropListUnlink(node, a->prop_list);
    PropListFree(node);
    AsrtOpenOuter(a, v);
  }
  SpecReturnDispose(&part->ret);
  // The old return binder is released first, and v then belongs to the return part, so it is not
  // freed here.
  SpecReturnInitExpr(&part->ret, v);
  return true;
}

// ---------------------------------------------------------------------------
// SpecArgs

SpecArgs *SpecArgsNew(const FuncSpec *spec) {
  if (spec == nullptr) FatalInternalError("cannot instantiate a null function specification");
  SpecArgs *args = static_cast<SpecArgs *>(xmalloc(sizeof(SpecArgs)));
  // The spec is borrowed and is read again for its counts, even by SpecArgsFree, so it must
  // outlive the arguments.
  args->spec = spec;
  size_t t = TypeCount(spec);
  // Terms share one array, With arguments first. With two With binders and one parameter, index 2
  // is the parameter.
  size_t d = WithCount(spec) + ParamCount(spec);
  // At least one slot is requested, so a spec without binders does not ask for zero bytes.
  args->types = static_cast<CoreType **>(xmalloc(sizeof(CoreType *) * (t > 0 ? t : 1)));
  args->terms = static_cast<ExprVal **>(xmalloc(sizeof(ExprVal *) * (d > 0 ? d : 1)));
  // A null slot means not assigned yet, which the setters and SpecArgsIsComplete test for.
  for (size_t i = 0; i < t; i++) args->types[i] = nullptr;
  for (size_t i = 0; i < d; i++) args->terms[i] = nullptr;
  return args;
}

// Types are shared by reference and terms are copied deeply, so filling in or freeing one set of
// arguments does not affect the other. Both borrow the same spec.
SpecArgs *SpecArgsCopy(const SpecArgs *args) {
  if (args == nullptr) return nullptr;
  SpecArgs *copy = SpecArgsNew(args->spec);
  for (size_t i = 0; i < TypeCount(args->spec); i++) copy->types[i] = CoreTypeRetain(args->types[i]);
  size_t d = WithCount(args->spec) + ParamCount(args->spec);
  for (size_t i = 0; i < d; i++) copy->terms[i] = ExprValDeepCopy(args->terms[i]);
  return copy;
}

void SpecArgsFree(SpecArgs *args) {
  if (args == nullptr) return;
  for (size_t i = 0; i < TypeCount(args->spec); i++) CoreTypeRelease(args->types[i]);
  size_t d = WithCount(args->spec) + ParamCount(args->spec);
  for (size_t i = 0; i < d; i++) ExprValFree(args->terms[i]);
  free(args->types);
  free(args->terms);
  free(args);
}

// An argument can be assigned once. A later call succeeds only if it repeats an equal type, so
// false can also mean a conflict between two uses. The caller keeps its own reference.
bool SpecArgsSetType(SpecArgs *args, size_t index, CoreType *type) {
  if (type == nullptr || index >= TypeCount(args->spec) || !CoreTypeIsLocallyClosed(type)) {
    return false;
  }
  if (args->types[index] != nullptr) return CoreTypeEqual(args->types[index], type);
  args->types[index] = CoreTypeRetain(type);
  return true;
}

// Follows the same rule as SpecArgsSetType: the first term is copied, and later ones must equal
// it. The index runs over With binders, then parameters.
bool SpecArgsSetTerm(SpecArgs *args, size_t index, const ExprVal *term) {
  size_t d = WithCount(args->spec) + ParamCount(args->spec);
  if (term == nullptr || index >= d || !ExprValIsLocallyClosed(term)) return false;
  if (args->terms[index] != nullptr) return ExprValEqual(args->terms[index], term);
  args->terms[index] = ExprValDeepCopy(term);
  return true;
}

bool SpecArgsIsComplete(const SpecArgs *args) {
  for (size_t i = 0; i < TypeCount(args->spec); i++) {
    if (args->types[i] == nullptr) return false;
  }
  size_t d = WithCount(args->spec) + ParamCount(args->spec);
  for (size_t i = 0; i < d; i++) {
    if (args->terms[i] == nullptr) return false;
  }
  return true;
}

// Gives the type a term argument must have under the chosen type arguments, so all of those must
// be assigned first, even ones this binder does not mention. The index must be in range, and the
// caller releases the result.
CoreType *SpecArgsTermType(const SpecArgs *args, size_t index) {
  FuncSpec *spec = const_cast<FuncSpec *>(args->spec);
  size_t w = WithCount(spec);
  const ClosedBinder *binder = index < w ? ClosedBinderListAt(&spec->with_binders, index)
                                         : ClosedBinderListAt(&spec->param_binders, index - w);
  CoreType *type = CoreTypeRetain(binder->type);
  size_t t = TypeCount(spec);
  for (size_t j = 0; j < t; j++) {
    if (args->types[j] == nullptr) {
      CoreTypeRelease(type);
      FatalInternalError("spec type argument is not assigned");
    }
    // The outermost type binder goes first: with two types, j = 0 opens index 1 and j = 1 opens
    // index 0. Each step yields a new type, so the previous one is released.
    CoreType *opened = CoreTypeOpen(type, t - 1 - j, args->types[j]);
    CoreTypeRelease(type);
    type = opened;
  }
  return type;
}

// Puts the arguments into a copy of the spec and leaves both the spec and the arguments unchanged.
// The return binder stays closed in the result, so a caller still has to open it, for instance
// through FuncSpecOpenReturn.
SpecPreInstance *SpecArgsInstantiate(const SpecArgs *args, SymbolEnv *) {
  if (!SpecArgsIsComplete(args)) FatalInternalError("cannot instantiate an incomplete spec");
  FuncSpec *copy = FuncSpecDeepCopy(args->spec);
  size_t t = TypeCount(copy);
  for (size_t i = 0; i < t; i++) {
    PolyType *replacement = PolyTypeFromCoreType(args->types[i]);
    OpenTypeBinder(copy, t - 1 - i, replacement);
    PolyTypeFree(replacement);
  }
  size_t d = WithCount(copy) + ParamCount(copy);
  TermDepths depth = DepthsOf(WithCount(copy), ParamCount(copy), ReturnsValue(copy));
  for (size_t i = 0; i < d; i++) {
    // Unlike OpenTermGroups, this opens one binder at a time, outermost first. With two binders
    // and a return value, i = 0 uses indices 1 and 2, and i = 1 uses 0 and 1, so index 0 in ensure
    // is not touched.
    OpenTermBinder(copy->require, &copy->post, depth.require - 1 - i, depth.ensure - 1 - i,
                   args->terms[i]);
  }
  SpecPreInstance *instance = static_cast<SpecPreInstance *>(xmalloc(sizeof(SpecPreInstance)));
  instance->require = TakeSlot(&copy->require);
  // The struct copy makes two owners for a moment. The next two statements empty the copy's side,
  // so that freeing it does not release what the instance now holds.
  instance->post = copy->post;
  copy->post.ensure = nullptr;
  SpecReturnInitNone(&copy->post.ret);
  FuncSpecFree(copy);
  return instance;
}

// Also frees the struct, which SpecArgsInstantiate allocated, whereas OpenedFuncSpecFree and
// FuncSpecInstanceFree leave theirs to the caller.
void SpecPreInstanceFree(SpecPreInstance *instance) {
  if (instance == nullptr) return;
  AssertionListFree(instance->require);
  SpecReturnPartDispose(&instance->post);
  free(instance);
}
