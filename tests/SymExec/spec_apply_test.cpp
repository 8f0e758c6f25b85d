// Specification application before the solve: outcome records, internal
// specifications, the argument and type-argument checks of ApplyFuncSpec,
// WithArgCheck, the failure hints, prefill without annotation and the
// partial-solve count checks. Everything here stops before an entailment is
// attempted, or never needs one.
#include <gtest/gtest.h>

#include <string>

#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/nameless.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/settings.h"
#include "semantics/ctype.h"
#include "tests/SymExec/spec_apply_fixture.h"
#include "tests/common/child_run.h"

namespace {

using spec_apply_test::SpecWorld;
using spec_apply_test::WhereMapNew;
using spec_apply_test::WhereTerm;
using spec_apply_test::WhereType;

// Each text serves particular cases below. callee ties its With variable v to x; poly has a type
// parameter A that the int argument says nothing about, so a call has to bind it in the where map;
// two has two parameters for the count checks; caller supplies the state, with p and q as its
// opened parameters.
const char kSpecs[] = R"(
int callee(int x)
  /*@ With (v: Z)
      Require x == v
      Ensure __return == v */;

int poly(int x)
  /*@ With {A :: *} (l : list A) (n : Z)
      Require x == n
      Ensure __return == n */;

void two(int a, int b)
  /*@ Require a < b
      Ensure emp */;

void caller(int p, int q)
  /*@ Require p == 1 && q == 2
      Ensure emp */;
)";

// The proposition value == value is trivially true, so the state adds no real fact; the constant
// is a tag that Branches reads back. The callbacks are installed here because several tests use
// State without building a SpecWorld, whose constructor would otherwise do it.
Assertion *State(int32_t value) {
  InstallLocalListCallbacks();
  Assertion *a = AssertionNew();
  AssertionAddProp(a, PropNewCompare(PROP_EQ, ExprValNewConst(static_cast<uint64_t>(value)),
                                     ExprValNewConst(static_cast<uint64_t>(value))));
  return a;
}

// Reads the tags of State in list order with no separator, so tags need to stay single digits:
// State(1), State(2), State(1) gives "121". The first proposition must be a comparison with a
// constant on its left; a state without propositions counts as 0.
std::string Branches(const AssertionList *list) {
  std::string out;
  for (; list != nullptr; list = list->next) {
    out += std::to_string(static_cast<int>(list->assertion->prop_list != nullptr
                                               ? list->assertion->prop_list->prop->compare.left
                                                     ->const_value
                                               : 0));
  }
  return out;
}

// ---- ExecOutcomeMerge ---------------------------------------------------------

TEST(ExecOutcomeTest, MergeTable) {
  struct Case {
    const char *name;
    int first;   // states in the first record; -1 for none
    int second;  // -1 for none, -2 for the first record itself
    const char *want;
  };
  // In "Both" the first record holds tags 1 and 2 and the second restarts at 1, so "121" shows
  // that the first record's states come first. "Itself" wants "12" and not "1212". "EmptyFirst"
  // passes a real record with a null state list, which is a different input from no record at all.
  const Case cases[] = {
      {"BothNone", -1, -1, "none"},   {"FirstNone", -1, 2, "12"}, {"SecondNone", 2, -1, "12"},
      {"Both", 2, 1, "121"},          {"Itself", 2, -2, "12"},    {"EmptyFirst", 0, 1, "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto make = [](int n) -> ExecOutcome * {
      if (n < 0) return nullptr;
      AssertionList *list = nullptr;
      for (int i = 1; i <= n; i++) list = AssertionListAppend(State(i), list);
      WitnessSet *set = WitnessSetNew();
      // One safety witness goes into each record, even one with no states, so the witness count
      // below tells how many distinct records took part in the merge.
      set->safety = SafetyCheckerWitMake(State(9), nullptr, nullptr);
      return ExecOutcomeNew(list, set);
    };
    ExecOutcome *first = make(c.first);
    // The -2 case passes the very same pointer twice, so a merge that blindly appended the second
    // list to the first would link the list to itself.
    ExecOutcome *second = c.second == -2 ? first : make(c.second);
    ExecOutcome *merged = ExecOutcomeMerge(first, second);
    if (merged == nullptr) {
      EXPECT_STREQ(c.want, "none");
      continue;
    }
    EXPECT_EQ(Branches(merged->states), c.want);
    int safety = 0;
    for (SafetyCheckerWit *w = merged->witnesses->safety; w != nullptr; w = w->next) safety++;
    // Both -1 and -2 fail the >= 0 test, so "Itself" expects 1 + 0 = 1 witness and "Both" expects
    // 1 + 1 = 2.
    int want_safety = (c.first >= 0 ? 1 : 0) + (c.second >= 0 ? 1 : 0);
    EXPECT_EQ(safety, want_safety);
    // The two inputs are not freed separately: the test relies on the merged record having taken
    // over what they held.
    ExecOutcomeFree(merged);
  }
}

// ---- InternalSpecNew ----------------------------------------------------------

TEST(InternalSpecTest, ClosesOverWithAndKeepsTheLists) {
  SpecWorld w(kSpecs);
  Assertion *branch = w.Caller("caller");
  // The caller's parameters become the With variables of the new specification.
  BinderGroup with;
  BinderGroupInit(&with);
  // The group receives a copy of the binder, so the branch still has its own; the size checks
  // further down show that closing removes that one from the context.
  BinderGroupAddCopy(&with, BinderGroupAt(&branch->context_binders, 0));
  // Read now, because the branch itself is handed to the new specification below and its context
  // shrinks by one there.
  size_t context_before = BinderGroupSize(&branch->context_binders);
  // Require gets a deep copy and Ensure the original, so the two lists share no assertion. The
  // branch belongs to the specification from here on and is released with it, which is why the
  // test never frees it on its own.
  FuncSpec *spec = InternalSpecNew(&with, AssertionListPrepend(AssertionDeepCopy(branch), nullptr),
                                   AssertionListPrepend(branch, nullptr), ExprValNewConst(3));
  EXPECT_STREQ(spec->name, "default");
  EXPECT_EQ(ClosedBinderListSize(&spec->with_binders), 1u);
  EXPECT_EQ(spec->with_count, 1u);
  EXPECT_EQ(ClosedBinderListSize(&spec->type_binders), 0u);
  EXPECT_EQ(ClosedBinderListSize(&spec->param_binders), 0u);
  EXPECT_EQ(spec->post.ret.kind, static_cast<uint32_t>(SPEC_RETURN_EXPR));
  EXPECT_EQ(spec->derived_by, nullptr);
  EXPECT_EQ(spec->next, nullptr);
  // Closed: the With variable left the context of both branches.
  EXPECT_EQ(BinderGroupSize(&spec->require->assertion->context_binders), context_before - 1);
  EXPECT_EQ(BinderGroupSize(&spec->post.ensure->assertion->context_binders), context_before - 1);
  // A deep copy survives the original (ASan watches).
  FuncSpec *copy = FuncSpecDeepCopy(spec);
  // The original goes first so that the copy is read and freed after it; a node shared without a
  // reference of its own would be used after its release.
  FuncSpecFree(spec);
  EXPECT_EQ(ClosedBinderListSize(&copy->with_binders), 1u);
  FuncSpecFree(copy);
}

TEST(InternalSpecTest, NoReturnNoWith) {
  BinderGroup with;
  BinderGroupInit(&with);
  // A null return expression selects SPEC_RETURN_NONE, where the constant 3 in the test above
  // selected SPEC_RETURN_EXPR. An empty With group is accepted and simply gives a count of 0.
  FuncSpec *spec = InternalSpecNew(&with, AssertionListPrepend(State(1), nullptr),
                                   AssertionListPrepend(State(2), nullptr), nullptr);
  EXPECT_EQ(spec->post.ret.kind, static_cast<uint32_t>(SPEC_RETURN_NONE));
  EXPECT_EQ(spec->with_count, 0u);
  FuncSpecFree(spec);
}

// ---- ApplyFuncSpec checks before the solve -------------------------------------

struct ApplyCase {
  const char *name;
  const char *callee;
  // where entries: "t:NAME=Z", "t:NAME=list" (unapplied), "v:NAME=N" (a constant)
  std::vector<std::string> where;
  int args;        // number of arguments (constants 1, 2, ...); -1: none and no signature
  int signature;   // signature entries; -1 for none
  // Searched for anywhere in the child's error output, so it can be just a part of the message.
  const char *want;
};

PolyType *ListCtor(SymbolEnv *env) {
  // The list constructor without its argument has kind * -> *.
  atype *list = EnvLookupAtype("list", env);
  // The id is read straight from the lookup, so the environment has to know list already.
  return PolyTypeApp(static_cast<uint32_t>(list->id), PolyTypeListNew());
}

// Meant for a child process: the call at the end is expected to stop with a fatal error, so
// nothing built here is freed. The caller state comes from "caller", whatever specification is
// being applied.
void RunApply(SpecWorld &w, const ApplyCase &c) {
  Assertion *caller = w.Caller("caller");
  HashMap *where = WhereMapNew();
  for (const std::string &e : c.where) {
    // Splits an entry at its equals sign after the two-character kind prefix: "t:A=list" has the
    // sign at position 3, so the name is one character, "A", and the value is "list".
    std::string name = e.substr(2, e.find('=') - 2);
    std::string value = e.substr(e.find('=') + 1);
    if (e[0] == 't') {
      // A type value other than "Z" becomes the bare list constructor. That is what makes
      // IncompatibleKind fail, since A is declared with kind * and the constructor still waits for
      // an argument.
      WhereType(where, name.c_str(),
                value == "Z" ? PolyTypePrimitive(POLY_PRIM_Z) : ListCtor(w.env()));
    } else {
      WhereTerm(where, name.c_str(), ExprValNewConst(std::stoull(value)));
    }
  }
  ExprValList *args = ExprValListNew();
  for (int i = 1; i <= c.args; i++) args = ExprValListAppend(ExprValNewConst(i), args);
  CTypeList *sig = nullptr;
  // Consing builds the list back to front, which does not matter here because the entries are all
  // int.
  for (int i = 0; i < c.signature; i++) sig = CTypeListCons(CTypeBasic(CTYPE_INT), sig);
  ApplyFuncSpec(caller, w.env(), sig, w.Spec(c.callee), where, args, APPLY_MODE_CALL, nullptr);
}

TEST(ApplyFuncSpecDeathTest, InternalSpecificationWithArguments) {
  ChildResult r = RunPlainInChild([] {
    SymbolEnv env{};
    BinderGroup with;
    BinderGroupInit(&with);
    // The specification has no parameters, so the single argument below already breaks the count,
    // 0 against 1. The null signature does not exempt the call from that check.
    FuncSpec *spec = InternalSpecNew(&with, AssertionListPrepend(State(1), nullptr),
                                     AssertionListPrepend(State(1), nullptr), nullptr);
    ExprValList *args = ExprValListAppend(ExprValNewConst(1), ExprValListNew());
    ApplyFuncSpec(State(1), &env, nullptr, spec, nullptr, args, APPLY_MODE_MEMORY, nullptr);
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "fatal error: Function argument count does not match the selected specification and "
            "signature\n");
}

TEST(ApplyFuncSpecDeathTest, ChecksBeforeTheSolve) {
  const char *count =
      "Function argument count does not match the selected specification and signature";
  // The count cases separate two comparisons. TooManyArguments gives callee two arguments and two
  // signature entries, and TooFewArguments gives two one of each, so there the signature agrees
  // with the arguments but not with the specification. SignatureShorter and SignatureLonger pass
  // the right single argument with 0 or 2 signature entries. All three lengths therefore have to
  // be equal.
  const ApplyCase cases[] = {
      {"TypeArgumentMissing", "poly", {}, 1, 1, "Need to Fill the Type Arguments: A"},
      {"UnknownTypeParameter", "poly", {"t:B=Z"}, 1, 1,
       "Cannot find the type parameter B in the selected spec"},
      {"IncompatibleKind", "poly", {"t:A=list"}, 1, 1, "Type argument A has incompatible kind"},
      {"UnknownWithVariable", "callee", {"v:zz=1"}, 1, 1,
       "Cannot find the With variable zz in the selected spec"},
      {"TooManyArguments", "callee", {}, 2, 2, count},
      {"TooFewArguments", "two", {}, 1, 1, count},
      {"SignatureShorter", "callee", {}, 1, 0, count},
      {"SignatureLonger", "callee", {}, 1, 2, count},
      {"ConflictingArgument", "callee", {"v:x=1"}, 1, 1, "Conflicting function argument x"},
  };
  for (const ApplyCase &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunInChild([&] {
      // The world is built inside the child because the fatal stop ends that process; the parent's
      // table of functions stays untouched and the next case starts afresh.
      SpecWorld w(kSpecs);
      ApplyCase shifted = c;
      // ConflictingArgument: the bound value 1 against the argument 2.
      if (std::string(c.name) == "ConflictingArgument") {
        Assertion *caller = w.Caller("caller");
        HashMap *where = WhereMapNew();
        WhereTerm(where, "x", ExprValNewConst(1));
        // RunApply numbers its arguments from 1, so it would pass 1 for x, equal to the bound
        // value, and no conflict would arise. This branch passes 2 instead.
        ExprValList *args = ExprValListAppend(ExprValNewConst(2), ExprValListNew());
        CTypeList *sig = CTypeListCons(CTypeBasic(CTYPE_INT), nullptr);
        ApplyFuncSpec(caller, w.env(), sig, w.Spec("callee"), where, args, APPLY_MODE_CALL,
                      nullptr);
      } else {
        RunApply(w, shifted);
      }
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.want), std::string::npos) << r.err;
  }
}

// ---- WithArgCheck ----------------------------------------------------------------

LogicVar *NewVar(SymbolEnv *env, const char *name, int32_t prim) {
  // This registers the variable in the environment but puts it in no assertion's binders, so a
  // value that uses it stays out of scope until a test declares it in the caller or in an extra
  // group.
  LogicVar *var = EnvNewLogicVar(LOGIC_USER_EXISTS, name, env);
  PolyType *type = PolyTypePrimitive(prim);
  LogicVarTypeSetMono(var, CoreTypeFromPolyType(type));
  // The PolyType was needed just to build the core type that the variable now keeps, so it is
  // released here.
  PolyTypeFree(type);
  return var;
}

TEST(WithArgCheckTest, AssignsAWellTypedValueOfTheCaller) {
  SpecWorld w(kSpecs);
  Assertion *caller = w.Caller("caller");
  // Slot 0 belongs to the With variable v, as the messages of the next test show; slot 1 follows
  // it.
  SpecArgs *args = SpecArgsNew(w.Spec("callee"));
  ExprVal *p = w.Param(0);
  WithArgCheck(args, 0, p, caller, nullptr, w.env());
  ASSERT_NE(args->terms[0], nullptr);
  EXPECT_TRUE(ExprValEqual(args->terms[0], p));
  // The same value again is no conflict; an address variable needs no binder.
  WithArgCheck(args, 0, p, caller, nullptr, w.env());
  // A variable of the extra group is in scope.
  LogicVar *extra_var = NewVar(w.env(), "e", POLY_PRIM_Z);
  BinderGroup extra;
  BinderGroupInit(&extra);
  // The variable keeps its own reference to the type, so the group has to retain another one;
  // BinderGroupFree below would otherwise release a type that the variable still uses.
  BinderGroupAddTerm(&extra, extra_var->id, "e", CoreTypeRetain(LogicVarCoreType(extra_var)));
  ExprVal *e = ExprValNewVar(extra_var->id);
  // The extra group is what makes this pass. With a null group the same kind of variable is
  // refused, as in OutOfScopeValue below.
  WithArgCheck(args, 1, e, caller, &extra, w.env());
  EXPECT_TRUE(ExprValEqual(args->terms[1], e));
  // The argument slot still holds this value while the test gives up its own hold on it, so the
  // two are released independently, here and in SpecArgsFree.
  ExprValFree(e);
  BinderGroupFree(&extra);
  ExprValFree(p);
  SpecArgsFree(args);
  AssertionFree(caller);
}

TEST(WithArgCheckDeathTest, FiveMessages) {
  struct Case {
    const char *name;
    int kind;
    const char *want;
  };
  const Case cases[] = {
      {"UnboundIndex", 0, "fatal error: With argument v contains an unbound index\n"},
      {"OutOfScopeValue", 1, "fatal error: With argument v references out-of-scope value "},
      {"OutOfScopeType", 2, "fatal error: With argument l references out-of-scope type "},
      {"IncompatibleType", 3,
       "fatal error: With argument v has incompatible type: expected Z, got bool\n"},
      {"ConflictingAssignment", 4, "fatal error: Conflicting assignment for spec argument v\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] {
      SpecWorld w(kSpecs);
      Assertion *caller = w.Caller("caller");
      SetCurrentFileName(nullptr);
      // The checked C text may leave a current file and line behind. Both are cleared so that the
      // output begins with "fatal error:", which the comparisons below rely on.
      CurrentLine = 0;
      // The type case needs a With variable whose type mentions a type parameter. In poly slot 0
      // is l of type list A; in callee it is v of type Z.
      SpecArgs *args = SpecArgsNew(w.Spec(c.kind == 2 ? "poly" : "callee"));
      LogicVar *z = NewVar(w.env(), "zz", POLY_PRIM_Z);
      switch (c.kind) {
        case 0:
          // Closing over z turns the variable into a bound index, and since no binder is wrapped
          // around the result the index refers to nothing.
          WithArgCheck(args, 0, ExprValClose(ExprValNewVar(z->id), z->id), caller, nullptr,
                       w.env());
          break;
        case 1:
          // The variable exists in the environment and has the expected type Z, so scope is the
          // single reason to refuse it.
          WithArgCheck(args, 0, ExprValNewVar(z->id), caller, nullptr, w.env());
          break;
        case 2: {
          atype *b = EnvAddQuantifiedAtype("B", KindStar(), w.env());
          PolyTypeList *targs = PolyTypeListNew();
          PolyTypeListAppend(PolyTypeApp(static_cast<uint32_t>(b->id), PolyTypeListNew()), targs);
          LogicVar *nil = EnvLookupLogicVar("nil", w.env());
          // The value is nil applied to the type variable B. The constant nil itself needs no
          // binder, but B is not declared in the caller, so the type argument is what falls out of
          // scope.
          WithArgCheck(args, 0, ExprValNewApp(nil->id, targs, ExprValListNew()), caller, nullptr,
                       w.env());
          break;
        }
        case 3: {
          LogicVar *flag = NewVar(w.env(), "flag", POLY_PRIM_BOOL);
          // Declaring the variable in the caller lets it pass the scope check, so that the type
          // check is reached and reports bool against Z.
          AssertionDeclareExistVar(caller, flag->id, w.env());
          WithArgCheck(args, 0, ExprValNewVar(flag->id), caller, nullptr, w.env());
          break;
        }
        case 4: {
          ExprVal *one = ExprValNewConst(1);
          // The slot is filled with 1 beforehand, so the value 2 conflicts. Assigning an equal
          // value again is accepted, as the test above shows.
          SpecArgsSetTerm(args, 0, one);
          WithArgCheck(args, 0, ExprValNewConst(2), caller, nullptr, w.env());
          break;
        }
      }
    });
    EXPECT_EQ(r.exitCode, 1);
    std::string want = c.want;
    // A message ending in a line feed is the whole output; others end in an id.
    if (want.back() == '\n') {
      EXPECT_EQ(r.err, want);
    } else {
      // A search from the end limited to position 0 can match at the very start of the text and
      // nowhere else, so this is a prefix test.
      EXPECT_EQ(r.err.rfind(want, 0), 0u) << r.err;
    }
  }
}

// ---- Failure hints ------------------------------------------------------------------

TEST(FailureHintsDeathTest, WithoutTexts) {
  ChildResult call = RunPlainInChild([] {
    // Without recorded texts the hints shrink to the general sentence. The hints are asked for
    // before the fatal error yet appear after its message, so printing them merely queues them for
    // the stop.
    CallFailureTextsClear();
    CallFailureHintsPrint();
    FatalSymexecError("Cannot derive the precondition of function f for spec default");
  });
  EXPECT_EQ(call.exitCode, 1);
  EXPECT_EQ(call.err,
            "fatal error: Cannot derive the precondition of function f for spec default\n"
            "Function call failed because the caller assertion does not entail the callee "
            "Require assertion after substituting actual arguments.\n");
  ChildResult memory = RunPlainInChild([] {
    // A null label falls back to "Internal specification application"; the label given in the next
    // child takes its place at the start of the same sentence.
    MemoryFailureHintsPrint(nullptr);
    FatalSymexecError("stop");
  });
  EXPECT_EQ(memory.err,
            "fatal error: stop\n"
            "Internal specification application failed because the current assertion does not "
            "entail the required memory assertion.\n");
  ChildResult named = RunPlainInChild([] {
    MemoryFailureHintsPrint("Memory write");
    FatalSymexecError("stop");
  });
  EXPECT_EQ(named.err,
            "fatal error: stop\n"
            "Memory write failed because the current assertion does not entail the required "
            "memory assertion.\n");
}

// ---- Prefill --------------------------------------------------------------------------

TEST(PrefillTest, WithoutAnnotationOneEmptyOutcome) {
  InstallLocalListCallbacks();
  HashMap *where = WhereMapNew();
  SymbolEnv env{};
  // Without an annotation there is exactly one outcome and it is empty. The state passed in has a
  // proposition, so the null prop_list below shows that the caller's facts are not copied into the
  // outcome.
  FuncCallExecRes *res = PrefillEvaluate(State(1), nullptr, where, &env);
  ASSERT_NE(res->outcomes, nullptr);
  EXPECT_EQ(res->outcomes->next, nullptr);
  EXPECT_EQ(res->outcomes->assertion->prop_list, nullptr);
  EXPECT_EQ(res->outcomes->assertion->sep_list, nullptr);
  EXPECT_EQ(res->outcomes->ret, nullptr);
  EXPECT_EQ(res->outcomes->side_props, nullptr);
  EXPECT_EQ(BinderGroupSize(&res->outcomes->binders), 0u);
  EXPECT_EQ(where->count, 0u);
  FuncCallExecResFree(res);
  HashMapFree(where);
}

// ---- Partial solves without a solve -----------------------------------------------------

TEST(GenExistsToWithTest, MovesGeneratedExistentialsOnly) {
  SpecWorld w(kSpecs);
  Assertion *a = w.Caller("caller");
  LogicVar *gen1 = EnvNewLogicVar(LOGIC_GEN_EXISTS, "g1", w.env());
  LogicVar *user = EnvNewLogicVar(LOGIC_USER_EXISTS, "u", w.env());
  LogicVar *gen2 = EnvNewLogicVar(LOGIC_GEN_EXISTS, "g2", w.env());
  // The user variable is declared between the two generated ones, so the result shows both that
  // the order g1, g2 is kept and that removing entries around u leaves u in place.
  for (LogicVar *v : {gen1, user, gen2}) {
    PolyType *z = PolyTypePrimitive(POLY_PRIM_Z);
    LogicVarTypeSetMono(v, CoreTypeFromPolyType(z));
    PolyTypeFree(z);
    AssertionDeclareExistVar(a, v->id, w.env());
  }
  BinderGroup out;
  BinderGroupInit(&out);
  GenExistsToWith(&out, a, w.env());
  // A hard assertion, because the lines after it index into the group.
  ASSERT_EQ(BinderGroupSize(&out), 2u);
  EXPECT_EQ(BinderGroupAt(&out, 0)->id, gen1->id);
  EXPECT_EQ(BinderGroupAt(&out, 1)->id, gen2->id);
  ASSERT_EQ(BinderGroupSize(&a->exist_list), 1u);
  EXPECT_EQ(BinderGroupAt(&a->exist_list, 0)->id, user->id);
  BinderGroupFree(&out);
  AssertionFree(a);
}

// Tags follow the position: {"a", "b", nullptr} gives states 1, 2 and 3, the last without a branch
// name. The names are duplicated because an assertion frees its own branch name.
AssertionList *Named(std::initializer_list<const char *> names) {
  AssertionList *list = nullptr;
  int i = 1;
  for (const char *n : names) {
    Assertion *a = State(i++);
    a->branch_name = n != nullptr ? xstrdup(n) : nullptr;
    list = AssertionListAppend(a, list);
  }
  return list;
}

TEST(PartialSolveDeathTest, CountMessages) {
  struct Case {
    const char *name;
    int which;  // 0 invariant, 1 assert, 2 which-implies
    int states;
    int branches;
    const char *want;
  };
  // The counts differ in both directions, three states against two and two against three, so a
  // check for too few branches alone would not pass the table.
  const Case cases[] = {
      {"InvariantThreeAgainstTwo", 0, 3, 2,
       "fatal error: The number of now assertions and loop inv pre assertions does not "
       "match.\n"},
      {"AssertTwoAgainstThree", 1, 2, 3,
       "fatal error: The number of now assertions and partial assertions does not match. \n"},
      {"WhichImpliesTwoAgainstThree", 2, 2, 3,
       "fatal error: The number of now assertions and which implies pre assertions does not "
       "match.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] {
      SymbolEnv env{};
      AssertionList *states = nullptr;
      for (int i = 1; i <= c.states; i++) states = AssertionListAppend(State(i), states);
      AssertionList *branches = nullptr;
      for (int i = 1; i <= c.branches; i++) branches = AssertionListAppend(State(i), branches);
      if (c.which == 0) PartialInvariantSolve(states, branches, nullptr, &env);
      if (c.which == 1) PartialAssertSolve(states, branches, nullptr, &env);
      if (c.which == 2) {
        FuncSpec *specs = nullptr;
        for (int i = 0; i < c.branches; i++) {
          BinderGroup with;
          BinderGroupInit(&with);
          FuncSpec *f = InternalSpecNew(&with, AssertionListPrepend(State(1), nullptr),
                                        AssertionListPrepend(State(1), nullptr), nullptr);
          // For which-implies the count is that of the chained specifications, each with one
          // Require branch. They are alike, so prepending them in reverse makes no difference.
          f->next = specs;
          specs = f;
        }
        WhichImpliesPartialSolve(states, specs, nullptr, nullptr, nullptr, &env);
      }
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.want);
  }
}

TEST(PartialSolveTest, WhichImpliesPassesUnselectedStatesOnInPlace) {
  SymbolEnv env{};
  AssertionList *states = Named({"a", "b", nullptr});
  BinderGroup with;
  BinderGroupInit(&with);
  FuncSpec *spec = InternalSpecNew(&with, AssertionListPrepend(State(7), nullptr),
                                   AssertionListPrepend(State(7), nullptr), nullptr);
  // The selector matches neither "a" nor "b" nor the unnamed state, so the specification is
  // applied to none of them. Its tag 7 must therefore be missing from the "123" below, and no
  // partial-solve witness appears.
  StringList *selectors = StringListAppend(xstrdup("zz"), StringListNew());
  ExecOutcome *out = WhichImpliesPartialSolve(states, spec, nullptr, selectors, nullptr, &env);
  EXPECT_EQ(Branches(out->states), "123");
  std::string names;
  for (AssertionList *n = out->states; n != nullptr; n = n->next) {
    names += n->assertion->branch_name != nullptr ? n->assertion->branch_name : "-";
  }
  EXPECT_EQ(names, "ab-");
  ASSERT_NE(out->witnesses, nullptr);
  EXPECT_EQ(out->witnesses->partial_solve, nullptr);
  ExecOutcomeFree(out);
  StringListFree(selectors);
  FuncSpecFree(spec);
  // The input states are freed by the test after the outcome, so the states passed on must not be
  // owned twice.
  AssertionListFree(states);
}

TEST(PartialSolveTest, EmptyCurrentListGivesAnEmptyOutcome) {
  SymbolEnv env{};
  AssertionList *branch = AssertionListPrepend(State(1), nullptr);
  // Zero states against one branch would be a count mismatch, yet no fatal error is raised: an
  // empty current list is answered before the counts are compared.
  ExecOutcome *out = PartialInvariantSolve(nullptr, branch, nullptr, &env);
  EXPECT_EQ(out->states, nullptr);
  ExecOutcomeFree(out);
  AssertionListFree(branch);
}

// ---- Library helpers -----------------------------------------------------------

TEST(LibraryHelpersTest, NonExternVariable) {
  SpecWorld w(kSpecs);
  LogicVar *user = NewVar(w.env(), "u", POLY_PRIM_Z);
  LogicVar *ext = EnvNewLogicVar(LOGIC_EXTERN, "ext", w.env());
  struct Case {
    const char *name;
    ExprVal *value;
    int32_t want;
  };
  ExprValList *args = ExprValListAppend(ExprValNewConst(1), ExprValListNew());
  // The "Applied" case has the same user variable as its head, but with an argument it is no
  // longer a bare variable and gives 0. The null case also runs through ExprValFree below.
  const Case cases[] = {
      {"UserVariable", ExprValNewVar(user->id), 1},
      {"ExternVariable", ExprValNewVar(ext->id), 0},
      {"Constant", ExprValNewConst(3), 0},
      {"Applied", ExprValNewApp(user->id, PolyTypeListNew(), args), 0},
      {"Null", nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExprValIsNonExternVar(c.value, w.env()), c.want);
    ExprValFree(c.value);
  }
}

TEST(LibraryHelpersTest, PrefillPrinters) {
  ChildResult r = RunPlainInChild([] {
    SpecWorld w(kSpecs);
    AssertionFormat = 1;
    HashMap *by_name = WhereMapNew();
    // WhereTerm stores the key as "v:v", the kind prefix followed by the name, which is why the
    // printed line reads "v:v: 4".
    WhereTerm(by_name, "v", ExprValNewConst(4));
    PrefillPrintByName(by_name, w.env());
    // This map has no function to free its values, so the constant stays with the test and is
    // freed separately after the map.
    HashMap *by_index = HashMapNew(IntKeyHash, IntKeyEqual, IntKeyNoFree, nullptr);
    ExprVal *seven = ExprValNewConst(7);
    HashMapInsert(by_index, IntToHashKey(2), seven);
    PrefillPrintByIndex(by_index, w.env());
    fflush(stdout);
    HashMapFree(by_index);
    ExprValFree(seven);
    HashMapFree(by_name);
  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "Prefill:\nv:v: 4\nPrefill:\n2: 7\n");
  PointerPair *pair = PointerPairNew(&r, nullptr);
  EXPECT_EQ(pair->first, &r);
  EXPECT_EQ(pair->second, nullptr);
  // A plain free suffices because the pair just stores the two pointers; the first one is the
  // address of a local variable, which must not be freed along with it.
  free(pair);
}

TEST(SymExecutorResetTest, ClearsCheckingSwitch) {
  // The switch is shared by the whole process, so it is set to a nonzero value first to make the
  // effect of the reset visible.
  VcCheckingActive = 1;
  SymExecutorReset();
  EXPECT_EQ(VcCheckingActive, 0);
  EXPECT_EQ(CallFailureCallerText(), nullptr);
}

}  // namespace
