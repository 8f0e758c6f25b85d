// Whole annotations from C text, lowered: specifications (branches, With
// variables for globals, the return variable, "pre"), statement-level
// annotations, which-implies steps, expressions, and a lowered specification
// instantiated again. Every session releases everything it lowered (LSan).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "SymExec/SymExec/VcCheck.h"
#include "assertions/spec_instance.h"
#include "frontend/parsed_assertion.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/assertions/lower_spec_support.h"

namespace {

using lower_spec_test::LowerSession;
using sem_test::FatalOf;
using sem_test::Kept;

// REQ and ENS give way to the texts that each test passes to Load. With no extra binders, n is #2,
// x is #1 and p is #0 in Require. In Ensure the return binder takes #0, so p is #1, x is #2 and n
// is #3.
const char kProto[] = "int f(int x, int *p) /*@ s With (n : Z) Require REQ Ensure ENS */;\n";
// No return value means no extra binder, so x keeps index #1 in Ensure, where kProto would give it
// #2.
const char kVoid[] = "void h(int x, int *p) /*@ s With (n : Z) Require REQ Ensure ENS */;\n";
// The result is a struct, yet the expected dump still binds retval as a single Z; `__return.f` is
// then a cell at field_addr f of that binder.
const char kRecord[] = "struct S mk(int x, int *p) /*@ s With (n : Z) Require REQ Ensure ENS */;\n";

// One lowering: proto picks the return type and want is the whole dump. In the case with `*p == n
// + 1 && __return == 0`, the closed p_v is #0, retval #1, p #2, x #3 and n #4, which is why n + 1
// appears as an add of #4 and 1.
struct SpecCase {
  const char *name;
  const char *proto;
  const char *require;
  const char *ensure;
  // A global that becomes a With variable joins after n and moves n up by one. For `g == 1 || g ==
  // 2` the binders are n #3, g #2, x #1 and p #0; in a branch that also closes u, g becomes #3.
  const char *want;
};

// Inside Require, with w With and p parameter binders, With i is #(w+p-1-i)
// and parameter j is #(p-1-j); Ensure and the return value shift by one
// when there is a return binder (#0), closed existentials by their count.
const SpecCase kSpecs[] = {
    {"a disjunction gives two named Require branches", kProto, "x > 0 || x < 0",
     "__return == x",
     "func_spec s with_count=1\n"
     "  with n : Z\n"
     "  params x : Z, p : Z\n"
     "  require\n"
     "    assertion spec=s\n"
     "      gt\n"
     "        app #1\n"
     "        const 0\n"
     "    assertion spec=s\n"
     "      lt\n"
     "        app #1\n"
     "        const 0\n"
     "  return value retval : Z\n"
     "  ensure\n"
     "    assertion\n"
     "      eq\n"
     "        app #0\n"
     "        app #2\n"},
    {"a cell read compared with a With variable leaves one cell", kProto, "*p == n", "emp",
     "func_spec s with_count=1\n"
     "  with n : Z\n"
     "  params x : Z, p : Z\n"
     "  require\n"
     "    assertion spec=s\n"
     "      data_at I32\n"
     "        app #0\n"
     "        app #2\n"
     "  return value retval : Z\n"
     "  ensure\n"
     "    assertion\n"},
    {"a global constrained in two branches gets one With variable", kProto,
     "g == 1 || g == 2", "emp",
     "func_spec s with_count=1\n"
     "  with n : Z, g : Z\n"
     "  params x : Z, p : Z\n"
     "  require\n"
     "    assertion spec=s\n"
     "      eq\n"
     "        app #2\n"
     "        const 1\n"
     "      data_at I32\n"
     "        app g_p\n"
     "        app #2\n"
     "    assertion spec=s\n"
     "      eq\n"
     "        app #2\n"
     "        const 2\n"
     "      data_at I32\n"
     "        app g_p\n"
     "        app #2\n"
     "  return value retval : Z\n"
     "  ensure\n"
     "    assertion\n"},
    {"a global holding the same With variable everywhere stays as written", kProto,
     "g == n && x > 0 || g == n && x < 0", "emp",
     "func_spec s with_count=1\n"
     "  with n : Z\n"
     "  params x : Z, p : Z\n"
     "  require\n"
     "    assertion spec=s\n"
     "      gt\n"
     "        app #1\n"
     "        const 0\n"
     "      data_at I32\n"
     "        app g_p\n"
     "        app #2\n"
     "    assertion spec=s\n"
     "      lt\n"
     "        app #1\n"
     "        const 0\n"
     "      data_at I32\n"
     "        app g_p\n"
     "        app #2\n"
     "  return value retval : Z\n"
     "  ensure\n"
     "    assertion\n"},
    {"a global a branch has no cell for is left alone", kProto, "g == 1 || x == 2", "emp",
     "func_spec s with_count=1\n"
     "  with n : Z\n"
     "  params x : Z, p : Z\n"
     "  require\n"
     "    assertion spec=s\n"
     "      closed g : Z\n"
     "      eq\n"
     "        app #0\n"
     "        const 1\n"
     "      data_at I32\n"
     "        app g_p\n"
     "        app #0\n"
     "    assertion spec=s\n"
     "      eq\n"
     "        app #1\n"
     "        const 2\n"
     "  return value retval : Z\n"
     "  ensure\n"
     "    assertion\n"},
    {"the postcondition reads the result and fresh cells", kProto, "*p == n && x > 0",
     "*p == n + 1 && __return == 0",
     "func_spec s with_count=1\n"
     "  with n : Z\n"
     "  params x : Z, p : Z\n"
     "  require\n"
     "    assertion spec=s\n"
     "      gt\n"
     "        app #1\n"
     "        const 0\n"
     "      data_at I32\n"
     "        app #0\n"
     "        app #2\n"
     "  return value retval : Z\n"
     "  ensure\n"
     "    assertion\n"
     "      closed p_v : Z\n"
     "      eq\n"
     "        app #0\n"
     "        add\n"
     "          app #4\n"
     "          const 1\n"
     "      eq\n"
     "        app #1\n"
     "        const 0\n"
     "      data_at I32\n"
     "        app #2\n"
     "        app #0\n"},
    {"an equality keeps what a global held when it was not generated", kProto,
     "exists u, g == u || g == 2", "emp",
     "func_spec s with_count=1\n"
     "  with n : Z, g : Z\n"
     "  params x : Z, p : Z\n"
     "  require\n"
     "    assertion spec=s\n"
     "      closed u : Z\n"
     "      eq\n"
     "        app #3\n"
     "        app #0\n"
     "      data_at I32\n"
     "        app g_p\n"
     "        app #3\n"
     "    assertion spec=s\n"
     "      eq\n"
     "        app #2\n"
     "        const 2\n"
     "      data_at I32\n"
     "        app g_p\n"
     "        app #2\n"
     "  return value retval : Z\n"
     "  ensure\n"
     "    assertion\n"},
    {"a global pointer read through", kProto, "*gp == 1 || *gp == 2", "emp",
     "func_spec s with_count=1\n"
     "  with n : Z, gp : Z\n"
     "  params x : Z, p : Z\n"
     "  require\n"
     "    assertion spec=s\n"
     "      closed gp_v : Z\n"
     "      eq\n"
     "        app #0\n"
     "        const 1\n"
     "      data_at PTR\n"
     "        app gp_p\n"
     "        app #3\n"
     "      data_at I32\n"
     "        app #3\n"
     "        app #0\n"
     "    assertion spec=s\n"
     "      closed gp_v : Z\n"
     "      eq\n"
     "        app #0\n"
     "        const 2\n"
     "      data_at PTR\n"
     "        app gp_p\n"
     "        app #3\n"
     "      data_at I32\n"
     "        app #3\n"
     "        app #0\n"
     "  return value retval : Z\n"
     "  ensure\n"
     "    assertion\n"},
    {"a void function has no return part", kVoid, "emp", "x == 1",
     "func_spec s with_count=1\n"
     "  with n : Z\n"
     "  params x : Z, p : Z\n"
     "  require\n"
     "    assertion spec=s\n"
     "  ensure\n"
     "    assertion\n"
     "      eq\n"
     "        app #1\n"
     "        const 1\n"},
    {"a struct result is an address of type Z", kRecord, "emp", "__return.f == 1",
     "func_spec s with_count=1\n"
     "  with n : Z\n"
     "  params x : Z, p : Z\n"
     "  require\n"
     "    assertion spec=s\n"
     "  return value retval : Z\n"
     "  ensure\n"
     "    assertion\n"
     "      closed retval_f : Z\n"
     "      eq\n"
     "        app #0\n"
     "        const 1\n"
     "      data_at I32\n"
     "        field_addr f\n"
     "          app #1\n"
     "        app #0\n"},
    {"a user existential replaces the cell it is equated with", kProto, "exists u, *p == u",
     "emp",
     "func_spec s with_count=1\n"
     "  with n : Z\n"
     "  params x : Z, p : Z\n"
     "  require\n"
     "    assertion spec=s\n"
     "      closed u : Z\n"
     "      data_at I32\n"
     "        app #1\n"
     "        app #0\n"
     "  return value retval : Z\n"
     "  ensure\n"
     "    assertion\n"},
};

// The dump is compared as one string, so the order of branches, propositions and cells counts as
// much as their content. A global is promoted when both branches have a cell for it: `g == 1 || g
// == 2` gets the With variable g, while `g == 1 || x == 2` keeps a closed g in its first branch.
// When both branches already store n in the cell, no variable is added.
TEST(LowerFuncSpecTest, Specifications) {
  for (const SpecCase &c : kSpecs) {
    SCOPED_TRACE(c.name);
    // A new session for each case keeps the variables and ids of one specification out of the
    // next.
    LowerSession s;
    s.Load(c.proto, c.require, c.ensure);
    FuncSpec *spec = s.Lower();
    EXPECT_EQ(s.Dump(spec), c.want);
  }
}

// The constants the branches compare x with, branch by branch.
std::string BranchConstants(const AssertionList *list) {
  // Each branch becomes one bracketed group in list order, with a space between constants; a
  // branch without propositions would give [].
  std::string out;
  for (; list != nullptr; list = list->next) {
    out += "[";
    for (const PropList *p = list->assertion->prop_list; p != nullptr; p = p->next) {
      // Reads compare.right as a constant without looking at its kind, so the helper fits only
      // branches built from comparisons such as `x == 3`.
      out += std::to_string(p->prop->compare.right->const_value) + (p->next ? " " : "");
    }
    out += "]";
  }
  return out;
}

// A plain chain of || keeps the written order, but combining two parts reverses it even when one
// part has a single branch: `x == 1 && (x == 2 || x == 3)` gives [1 3] before [1 2]. The dumps in
// the Specifications test depend on branch order too.
TEST(LowerFuncSpecTest, BranchesFollowTheSplitOrder) {
  struct Case {
    const char *require;
    const char *want;
  };
  const Case cases[] = {
      {"x == 1 || x == 2 || x == 3", "[1][2][3]"},
      // A product lists its combinations last first.
      {"(x == 1 || x == 2) * (x == 3 || x == 4)", "[2 4][2 3][1 4][1 3]"},
      {"x == 1 && (x == 2 || x == 3)", "[1 3][1 2]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.require);
    LowerSession s;
    s.Load(kProto, c.require, "emp");
    EXPECT_EQ(BranchConstants(s.Lower()->require), c.want);
  }
}

TEST(LowerFuncSpecTest, ManyBranches) {
  // A product of two chains of ten disjuncts: the hundred branches a
  // function head accepts at most, all lowered.
  std::string chain = "(x == 0";
  // The string already holds the disjunct for 0, so i = 1 to 9 brings the chain to ten.
  for (int i = 1; i < 10; i++) chain += " || x == " + std::to_string(i);
  chain += ")";
  std::string require = chain + " * " + chain;
  LowerSession s;
  s.Load(kProto, require, "emp");
  FuncSpec *spec = s.Lower();
  int branches = 0;
  for (AssertionList *l = spec->require; l != nullptr; l = l->next) branches++;
  // Ten disjuncts on each side give 10 * 10 = 100 combinations. Repeats such as x == 0 with x ==
  // 0, and contradictions such as x == 0 with x == 1, must not be merged or dropped, or the count
  // falls short.
  EXPECT_EQ(branches, 100);
}

// The return variable has one binder, held in post.ret and shared by the branches of Ensure. A
// second declaration inside a branch would bind it twice and shift the indices used there.
TEST(LowerFuncSpecTest, ReturnVariableIsNeitherExistentialNorContextInEnsure) {
  LowerSession s;
  s.Load(kProto, "emp", "__return == x || __return == n");
  FuncSpec *spec = s.Lower();
  // Stops the test on another kind, because ret.binder is read next.
  ASSERT_EQ(spec->post.ret.kind, SPEC_RETURN_VALUE);
  EXPECT_STREQ(spec->post.ret.binder.name, "retval");
  int branches = 0;
  // The loop also counts the branches, so an empty Ensure list cannot pass by running no checks.
  for (AssertionList *l = spec->post.ensure; l != nullptr; l = l->next, branches++) {
    EXPECT_EQ(BinderGroupSize(&l->assertion->exist_list), 0u);
    EXPECT_EQ(ClosedBinderListSize(&l->assertion->closed_exists), 0u);
    // Closed specifications keep no open context declarations.
    EXPECT_EQ(BinderGroupSize(&l->assertion->context_binders), 0u);
  }
  EXPECT_EQ(branches, 2);
  // The line its comment ends on: the prototype's, after the declarations.
  EXPECT_EQ(spec->end_line,
            static_cast<uint32_t>(std::count(lower_test::kDecls,
                                             lower_test::kDecls + strlen(lower_test::kDecls),
                                             '\n') + 1));
  // A specification straight from lowering stands alone: its fp_spec_id is 0, it is derived from
  // no other, and it has no successor in a list.
  EXPECT_EQ(spec->fp_spec_id, 0u);
  EXPECT_EQ(spec->derived_by, nullptr);
  EXPECT_EQ(spec->next, nullptr);
}

// Instantiation opens the closed binders: where the lowered form has #2 for n, an instance has a
// named variable with its own id. The variables in scope are listed as context, and retval is in
// the context of Ensure but not of Require, where there is no result yet.
TEST(LowerFuncSpecTest, InstantiatedAgainOverFreshVariables) {
  LowerSession s;
  s.Load(kProto, "*p == n && x > 0 || x < 0", "__return == n");
  FuncSpec *spec = s.Lower();
  // Every variable the specification was written with is older than this.
  int32_t fresh_from = static_cast<int32_t>(s.env()->tables.next_id);
  FuncSpecInstance first;
  FuncSpecInstance second;
  // Both instances come from the same specification, so the first call must leave it usable for
  // the second.
  FuncSpecInstantiate(&first, spec, s.env());
  FuncSpecInstantiate(&second, spec, s.env());
  EXPECT_EQ(DumpFuncSpecInstance(&first, s.env()),
            "instance\n"
            "  with n : Z\n"
            "  params x : Z, p : Z\n"
            "  return retval : Z\n"
            "  ret\n"
            "    app retval\n"
            "  require\n"
            "    assertion spec=s\n"
            "      context n : Z, x : Z, p : Z\n"
            "      gt\n"
            "        app x\n"
            "        const 0\n"
            "      data_at I32\n"
            "        app p\n"
            "        app n\n"
            "    assertion spec=s\n"
            "      context n : Z, x : Z, p : Z\n"
            "      lt\n"
            "        app x\n"
            "        const 0\n"
            "  ensure\n"
            "    assertion\n"
            "      context n : Z, x : Z, p : Z, retval : Z\n"
            "      eq\n"
            "        app retval\n"
            "        app n\n");
  // Fresh every time, and never the variables the specification was written with.
  int32_t n1 = BinderGroupAt(&first.with_group, 0)->id;
  int32_t n2 = BinderGroupAt(&second.with_group, 0)->id;
  EXPECT_GE(n1, fresh_from);
  EXPECT_NE(n1, n2);
  // Index 1 in the parameter group is p, since x comes first. Parameters have to be renewed just
  // as With variables are.
  EXPECT_NE(BinderGroupAt(&first.param_group, 1)->id, BinderGroupAt(&second.param_group, 1)->id);
  // The test releases both instances itself, but not spec, which Lower leaves with the session.
  FuncSpecInstanceFree(&first);
  FuncSpecInstanceFree(&second);
}

// The logic variable of the last lowered specification's parameter name
// that carries an array declaration.
LogicVar *ArrayParam(const char *name, int32_t from, SymbolEnv *env) {
  LogicVar *found = nullptr;
  // New ids come from a rising counter, so the range from `from` up to next_id covers what was
  // created since the caller read that counter. An id with no logic variable, or with an unnamed
  // one, is skipped.
  for (int32_t id = from; id < static_cast<int32_t>(env->tables.next_id); id++) {
    LogicVar *var = EnvFindLogicVarById(id, env);
    if (var != nullptr && var->name != nullptr && strcmp(var->name, name) == 0 &&
        var->array_length != nullptr) {
      // There is no break, so a later match replaces an earlier one and the highest id wins.
      found = var;
    }
  }
  return found;
}

// The length kept on the logic variable names x directly instead of using an index: `x + 1`
// becomes an add of app x and 1.
TEST(LowerFuncSpecTest, ArrayLengthsAreExpressions) {
  LowerSession s;
  s.Load("int f(int x, int *p) /*@ s Declare (p : (int) [x + 1]) Require REQ Ensure ENS */;\n",
         "emp", "emp");
  // Must be read after Load and before Lower. Any earlier, variables made while loading would fall
  // into the searched range; any later, the range would miss the p that lowering creates.
  int32_t from = static_cast<int32_t>(s.env()->tables.next_id);
  s.Lower();
  LogicVar *p = ArrayParam("p", from, s.env());
  // ArrayParam returns null when no variable of that name carries a length, so the test stops
  // before dereferencing it.
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DumpExprVal(p->array_length, s.env()),
            "add\n"
            "  app x\n"
            "  const 1\n");
  ASSERT_NE(p->array_ctype, nullptr);
  EXPECT_EQ(sem_test::TypeText(p->array_ctype), "int32");
}

// The two `(x + 1)@pre` cases differ by one bound. With only x > 0, x may be the largest int and x
// + 1 overflows; with x < 10 added, x is at most 9 and the sum at most 10, so the condition can be
// proved.
TEST(LowerFuncSpecTest, Failures) {
  struct Case {
    const char *name;
    const char *require;
    const char *ensure;
    const char *want;
  };
  // `pre` refers to what Require establishes, so it can be used in Ensure but not while Require
  // itself is being lowered. The result `<exit 0>` marks the cases where the lambda runs to its
  // end with no fatal message.
  const Case cases[] = {
      {"a named reference in the precondition", "x@pre == 1", "emp",
       "Named assertion `pre' is not available while defining Require"},
      {"a named reference in the postcondition is evaluated", "x > 0", "__return == x@pre",
       "<exit 0>"},
      // x + 1 may overflow under x > 0: its safety condition stays unproved.
      {"an unsafe named reference", "x > 0", "__return == (x + 1)@pre",
       "cannot prove safe evaluation in named assertion `pre'"},
      {"a safe named reference", "x > 0 && x < 10", "__return == (x + 1)@pre", "<exit 0>"},
      {"an unknown name in the postcondition", "x > 0", "__return == x@loop",
       "No such named assertion `loop'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FatalOf([&] {
                VcCheckInstallHooks();  // named references are checked as in a run
                // The session is allocated on the heap and handed to Kept because a fatal error
                // ends the process inside the lambda, before a local session could be destroyed.
                LowerSession *s = Kept(new LowerSession);
                s->Load(kProto, c.require, c.ensure);
                s->Lower();
              }),
              c.want);
  }
}

// A length may use parameters, as `x + 1` does in the test above, but `*p` would have to read a
// memory cell, so the run ends with a fatal message instead of a stored length.
TEST(LowerFuncSpecTest, LengthThatReadsMemory) {
  EXPECT_EQ(FatalOf([&] {
              LowerSession *s = Kept(new LowerSession);
              s->Load("int f(int x, int *p) /*@ s Declare (p : (int) [*p]) Require REQ "
                      "Ensure ENS */;\n",
                      "emp", "emp");
              s->Lower();
            }),
            "Expected expression");
}

}  // namespace
namespace {

// Which-implies steps and statement annotations are lowered in mode 0: the
// parameters are the function's locals, read through their cells.
TEST(LowerWhichImpliesTest, PostconditionReadsWhatThePreconditionEstablished) {
  // The With list is n, p, p_v, x and there are no parameters, so their indices are #3, #2, #1 and
  // #0. `*p == x` is therefore eq #1 #0, and the postcondition `*p == x + 1` uses the same #1 and
  // #0: it reuses the values of the precondition and creates none of its own.
  LowerSession s;
  s.Load(kProto, "*p == x", "*p == x + 1");
  // LowerWhichImplies is called directly and not through Lower, so the test has to run the checks
  // on both parts before lowering them.
  s.Check(s.Require());
  s.Check(s.Ensure());
  // Copies go in because the session keeps its own With list and parts; the test does not free the
  // copies afterwards.
  FuncSpec *spec = LowerWhichImplies(IdListCopy(s.WithIds()), ParsedAssertionCopy(s.Require()),
                                     ParsedAssertionCopy(s.Ensure()), nullptr, s.env());
  // The cells the postcondition read became With variables (after n).
  EXPECT_EQ(s.Dump(spec),
            "func_spec default with_count=4\n"
            "  with n : Z, p : Z, p_v : Z, x : Z\n"
            "  require\n"
            "    assertion\n"
            "      eq\n"
            "        app #1\n"
            "        app #0\n"
            "      local x\n"
            "        app x_p\n"
            "      local p\n"
            "        app p_p\n"
            "      data_at PTR\n"
            "        app p_p\n"
            "        app #2\n"
            "      data_at I32\n"
            "        app #2\n"
            "        app #1\n"
            "      data_at I32\n"
            "        app x_p\n"
            "        app #0\n"
            "  ensure\n"
            "    assertion\n"
            "      eq\n"
            "        app #1\n"
            "        add\n"
            "          app #0\n"
            "          const 1\n"
            "      local x\n"
            "        app x_p\n"
            "      local p\n"
            "        app p_p\n"
            "      data_at PTR\n"
            "        app p_p\n"
            "        app #2\n"
            "      data_at I32\n"
            "        app #2\n"
            "        app #1\n"
            "      data_at I32\n"
            "        app x_p\n"
            "        app #0\n");
  // With no return binder, an index means the same variable in Require and in Ensure.
  EXPECT_EQ(spec->post.ret.kind, SPEC_RETURN_NONE);
  // This specification did not come through the session's Lower, so the test frees it.
  FuncSpecFree(spec);
}

// A disjunction counts where it would split the precondition into branches: at the top, inside `*`
// or `&&`, or beneath exists. Beneath forall or `!` it stays part of one proposition and is
// accepted.
TEST(LowerWhichImpliesTest, MultiBranchPreconditionsAreRejected) {
  const char *const kMessage =
      "which-implies precondition cannot be multi-branch (`||`); write a separate "
      "branch-qualified annotation for each branch";
  struct Case {
    const char *pre;
    bool rejected;
  };
  const Case cases[] = {
      {"x > 0 || x < 0", true},
      {"(x > 0 || x < 0) * emp", true},
      {"emp * (x > 0 || x < 0) && *p == 1", true},
      {"exists u, (u > 0 || u < 0)", true},
      {"x > 0 && *p == 1", false},
      {"forall u, (u > 0 || u <= 0)", false},
      {"!(x > 0 || x < 0)", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pre);
    LowerSession s;
    s.Load(kProto, c.pre, "emp");
    s.Check(s.Require());
    // An accepted precondition is checked in the test process itself. A fatal error would end the
    // run, so simply returning is the pass.
    if (!c.rejected) {
      CheckWhichImpliesPrecondition(s.Require());
      continue;
    }
    // The check is tried alone and then through LowerWhichImplies, which has to make it by itself.
    // Ensure was not put through Check here, so the message must come from the precondition.
    EXPECT_EQ(FatalOf([&] { CheckWhichImpliesPrecondition(s.Require()); }), kMessage);
    EXPECT_EQ(FatalOf([&] {
                LowerWhichImplies(IdListCopy(s.WithIds()), ParsedAssertionCopy(s.Require()),
                                  ParsedAssertionCopy(s.Ensure()), nullptr, s.env());
              }),
              kMessage);
  }
}

// There is one result branch for each disjunct, and each declares both c1 and c2: declarations are
// gathered over the states, not paired with them by position.
TEST(LowerAssertionAnnotationTest, BranchesInheritTheStatesDeclarations) {
  LowerSession s;
  s.Load(kProto, "x == 1 || x == 2", "emp");
  // Two states that bind x to its address and declare context and given
  // variables of their own.
  ProgVar *x = EnvLookupProgVar("x", s.env());
  AssertionList *states = nullptr;
  for (const char *name : {"c1", "c2"}) {
    Assertion *a = AssertionNew();
    LogicVar *var = EnvNewLogicVar(LOGIC_FREE, name, s.env());
    LogicVarTypeSetMono(var, CoreTypeNewFreeRef(1));
    // Each name is declared in one state only, so a branch that shows both must have drawn on both
    // states.
    AssertionDeclareBinder(a, &a->context_binders, var->id, s.env());
    ExprVal *addr = ExprValNewVar(x->addr_id);
    // LocalInsert does not take addr over, which is why the test frees it on the next line.
    LocalInsert(x->id, addr, a->local_list);
    ExprValFree(addr);
    states = AssertionListAppend(a, states);
  }
  AssertionList *list = s.LowerStatement(states);
  std::string want;
  // The expected branches are equal but for the constant, 1 and then 2, in the order of the
  // disjuncts. The states give x an address but no cell, so its value appears as an existential.
  for (int i = 1; i <= 2; i++) {
    want += "assertion\n"
            "  context c1 : Z, c2 : Z\n"
            "  exists x : Z\n"
            "  eq\n"
            "    app x\n"
            "    const " + std::to_string(i) + "\n"
            "  local x\n"
            "    app x_p\n"
            "  data_at I32\n"
            "    app x_p\n"
            "    app x\n";
  }
  EXPECT_EQ(s.Dump(list), want);
  // Lowering only borrowed the states, so they are still the test's to free; the lowered list is
  // left to the session.
  AssertionListFree(states);
}

// With no states to consult, x and p get local entries bound to x_p and p_p. The global g has a
// cell at g_p but no local entry.
TEST(LowerAssertionAnnotationTest, WithoutStatesLocalsUseTheirOwnAddresses) {
  LowerSession s;
  s.Load(kProto, "*p == x && g == 3", "emp");
  s.Check(s.Require());
  // The owning pointer is needed because this call bypasses the session, which therefore cannot
  // release the list.
  AssertionListPtr list(LowerAssertionAnnotationNoStates(s.Require(), s.env()));
  // p_v and x are both created: neither replaces the other.
  EXPECT_EQ(s.Dump(list.get()),
            "assertion\n"
            "  exists p : Z, p_v : Z, x : Z, g : Z\n"
            "  eq\n"
            "    app p_v\n"
            "    app x\n"
            "  eq\n"
            "    app g\n"
            "    const 3\n"
            "  local x\n"
            "    app x_p\n"
            "  local p\n"
            "    app p_p\n"
            "  data_at PTR\n"
            "    app p_p\n"
            "    app p\n"
            "  data_at I32\n"
            "    app p\n"
            "    app p_v\n"
            "  data_at I32\n"
            "    app x_p\n"
            "    app x\n"
            "  data_at I32\n"
            "    app g_p\n"
            "    app g\n");
}

// Require supplies the state and Ensure the proposition, so one session provides both texts; they
// are not used as a specification here.
TEST(LowerAssertionAnnotationTest, PropositionAgainstOneStateReadsItsCells) {
  LowerSession s;
  s.Load(kProto, "x == 5", "x > 0");
  // Lowering `x == 5` gives a cell at x_p that holds the variable x, plus a separate equation of x
  // with 5. The proposition `x > 0` then speaks about that variable, and the equation is not
  // carried into the result.
  AssertionList *state = s.LowerStatement();
  s.Check(s.Ensure());
  AssertionListPtr list(LowerPropAgainstState(s.Ensure(), state->assertion, s.env()));
  // The cell is copied from the state and its value is no longer existential.
  EXPECT_EQ(s.Dump(list.get()),
            "assertion\n"
            "  gt\n"
            "    app x\n"
            "    const 0\n"
            "  local x\n"
            "    app x_p\n"
            "  data_at I32\n"
            "    app x_p\n"
            "    app x\n");
  // The category belongs to the variable and not to the dumped text, so it is looked up in env.
  // Taking the first sep works because this state has a single cell, whose value is a variable.
  const ExprVal *value = state->assertion->sep_list->sep->data_at.value;
  EXPECT_EQ(EnvFindLogicVarById(static_cast<int32_t>(value->app.ref.value), s.env())->category,
            LOGIC_FREE);
}

// Reading x yields the variable stored in its cell, not the constant 5 that the state equates it
// with.
TEST(LowerCallAnnotationExprTest, TermsReadTheCurrentState) {
  LowerSession s;
  s.Load(kProto, "x == 5", "x + 1");
  AssertionList *state = s.LowerStatement();
  ParsedAssertion *term = s.Ensure();
  // `x + 1` is a term and not an assertion, so Check is not used and the passes are run one by
  // one: type names, name resolution, Z type check, then C types. Lowering comes after all four.
  AsrtConvertTypeNames(term);
  ResolveAnnotationNames(term, s.env());
  TypeCheckZExpr(term, s.env());
  AsrtComputeCTypes(term);
  // The target is a new assertion, kept apart from the state that is read.
  AssertionPtr target(AssertionNew());
  ExprVal *v = LowerCallAnnotationExpr(term, target.get(), state->assertion, s.env());
  EXPECT_EQ(DumpExprVal(v, s.env()),
            "add\n"
            "  app x\n"
            "  const 1\n");
  // The caller owns the returned term and frees it, while the target is released by its pointer.
  ExprValFree(v);
}

}  // namespace
