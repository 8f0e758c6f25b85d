// Lowering of annotation terms: values, addresses, cells, arrays, parameter
// bindings, references and branch-qualified values, over annotations of C text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "SymExec/Trans/Cexpr.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/prelude.h"
#include "tests/assertions/lower_support.h"
#include "tests/semantics/semantic_support.h"

namespace {

using lower_test::IndexFromDeref;
using lower_test::Lowering;
using lower_test::LowerSession;
using sem_test::FatalOf;

// Chooses what a row lowers: an operand of the parsed comparison as a value, or the whole
// annotation as a proposition added to the target.
enum Part { LEFT, RIGHT, ATOM };

struct TermRow {
  const char *name;
  const char *require;
  // 0 lowers as a statement annotation, where a variable is read through its memory cell; 1 lowers
  // as a specification, where a parameter stands for its own variable. So x gives a data_at cell
  // in mode 0 and a bare `app x' in mode 1.
  int32_t mode;
  Part part;
  // For LEFT and RIGHT this is the value's dump, a `--' line, then the target's dump; for ATOM it
  // is the target alone, since the proposition ends up inside it.
  const char *want;
};

std::string LowerRow(const TermRow &r) {
  // A new session per row keeps generated names such as p_v and the target's cells independent of
  // the rows before. It is declared ahead of the Lowering that points to it, so it is destroyed
  // after it.
  LowerSession s;
  s.Load(r.require);
  Lowering l(&s, r.mode);
  switch (r.part) {
    case LEFT:
      return l.Value(s.Require()->left);
    case RIGHT:
      return l.Value(s.Require()->right);
    case ATOM:
      return l.Atom(s.Require());
  }
  // Reached only if part holds a value outside the enumerators, since each case above returns.
  return "";
}

// Pointer arithmetic is expected in units of elements. p + 1 gives ptr_offset I32 with index 1,
// and p + 4 * sizeof(int) gives index 4, because the factor sizeof(int) equals the element size. p
// - 2 is an offset by the negation of 2, and p - q is the byte difference divided by sizeof I32.
TEST(LowerExprTest, TermsOfCText) {
  // In the wanted text p_p is the address of p, p its content and p_v the content of *p. Reading
  // *p therefore needs a PTR cell from p_p to p and an I32 cell from p to p_v. Later conjuncts and
  // cells are listed first, so `*p == 1 && *p == 2' shows const 2 before const 1.
  const TermRow rows[] = {
      // An empty target: p's address is bound, then the cells of p and of *p appear.
      {"DerefCreatesCells", "*p == 1", 0, ATOM,
       "assertion\n"
       "  exists p : Z, p_v : Z\n"
       "  eq\n"
       "    app p_v\n"
       "    const 1\n"
       "  local p\n"
       "    app p_p\n"
       "  data_at I32\n"
       "    app p\n"
       "    app p_v\n"
       "  data_at PTR\n"
       "    app p_p\n"
       "    app p\n"
       "created: p p_v\n"},
      {"SecondDerefReusesTheCell", "*p == 1 && *p == 2", 0, ATOM,
       "assertion\n"
       "  exists p : Z, p_v : Z\n"
       "  eq\n"
       "    app p_v\n"
       "    const 2\n"
       "  eq\n"
       "    app p_v\n"
       "    const 1\n"
       "  local p\n"
       "    app p_p\n"
       "  data_at I32\n"
       "    app p\n"
       "    app p_v\n"
       "  data_at PTR\n"
       "    app p_p\n"
       "    app p\n"
       "created: p p_v\n"},
      {"PointerPlusInt", "p + 1 == q", 0, LEFT,
       "ptr_offset I32\n"
       "  app p\n"
       "  const 1\n"
       "--\n"
       "assertion\n"
       "  exists p : Z\n"
       "  local p\n"
       "    app p_p\n"
       "  data_at PTR\n"
       "    app p_p\n"
       "    app p\n"
       "created: p\n"},
      {"PointerDifference", "p - q == 0", 0, LEFT,
       "div\n"
       "  sub\n"
       "    app p\n"
       "    app q\n"
       "  sizeof I32\n"
       "--\n"
       "assertion\n"
       "  exists p : Z, q : Z\n"
       "  local q\n"
       "    app q_p\n"
       "  local p\n"
       "    app p_p\n"
       "  data_at PTR\n"
       "    app q_p\n"
       "    app q\n"
       "  data_at PTR\n"
       "    app p_p\n"
       "    app p\n"
       "created: p q\n"},
      {"SizeofFactorCancels", "p + 4 * sizeof(int) == q", 0, LEFT,
       "ptr_offset I32\n"
       "  app p\n"
       "  const 4\n"
       "--\n"
       "assertion\n"
       "  exists p : Z\n"
       "  local p\n"
       "    app p_p\n"
       "  data_at PTR\n"
       "    app p_p\n"
       "    app p\n"
       "created: p\n"},
      {"IntPlusPointer", "1 + p == q", 0, LEFT,
       "ptr_offset I32\n"
       "  app p\n"
       "  const 1\n"
       "--\n"
       "assertion\n"
       "  exists p : Z\n"
       "  local p\n"
       "    app p_p\n"
       "  data_at PTR\n"
       "    app p_p\n"
       "    app p\n"
       "created: p\n"},
      {"PointerMinusInt", "p - 2 == q", 0, LEFT,
       "ptr_offset I32\n"
       "  app p\n"
       "  neg\n"
       "    const 2\n"
       "--\n"
       "assertion\n"
       "  exists p : Z\n"
       "  local p\n"
       "    app p_p\n"
       "  data_at PTR\n"
       "    app p_p\n"
       "    app p\n"
       "created: p\n"},
      {"ArrowFieldCell", "s->f == 1", 0, ATOM,
       "assertion\n"
       "  exists s : Z, s_f : Z\n"
       "  eq\n"
       "    app s_f\n"
       "    const 1\n"
       "  local s\n"
       "    app s_p\n"
       "  data_at I32\n"
       "    field_addr f\n"
       "      app s\n"
       "    app s_f\n"
       "  data_at PTR\n"
       "    app s_p\n"
       "    app s\n"
       "created: s s_f\n"},
      {"GlobalCell", "g == 1", 0, ATOM,
       "assertion\n"
       "  exists g : Z\n"
       "  eq\n"
       "    app g\n"
       "    const 1\n"
       "  data_at I32\n"
       "    app g_p\n"
       "    app g\n"
       "created: g\n"},
      {"GlobalArrayIsItsAddress", "*ga == 1", 0, ATOM,
       "assertion\n"
       "  exists ga_p_v : Z\n"
       "  eq\n"
       "    app ga_p_v\n"
       "    const 1\n"
       "  data_at I32\n"
       "    app ga_p\n"
       "    app ga_p_v\n"
       "created: ga_p_v\n"},
      {"LocalCell", "k0 == 1", 0, ATOM,
       "assertion\n"
       "  exists k0 : Z\n"
       "  eq\n"
       "    app k0\n"
       "    const 1\n"
       "  local k0\n"
       "    app k0_p\n"
       "  data_at I32\n"
       "    app k0_p\n"
       "    app k0\n"
       "created: k0\n"},
      {"FieldAddress", "&s->g == &s->f", 0, LEFT,
       "field_addr g\n"
       "  app s\n"
       "--\n"
       "assertion\n"
       "  exists s : Z\n"
       "  local s\n"
       "    app s_p\n"
       "  data_at PTR\n"
       "    app s_p\n"
       "    app s\n"
       "created: s\n"},
      {"Sizeof", "sizeof(struct S) == 8", 0, LEFT,
       "sizeof struct S\n"
       "--\n"
       "assertion\n"},
      {"ArithmeticAndNegation", "x % 3 == -x", 0, ATOM,
       "assertion\n"
       "  exists x : Z\n"
       "  eq\n"
       "    mod\n"
       "      app x\n"
       "      const 3\n"
       "    neg\n"
       "      app x\n"
       "  local x\n"
       "    app x_p\n"
       "  data_at I32\n"
       "    app x_p\n"
       "    app x\n"
       "created: x\n"},
      {"UnaryPlusIsTransparent", "+x == ~x", 0, ATOM,
       "assertion\n"
       "  exists x : Z\n"
       "  eq\n"
       "    app x\n"
       "    bnot\n"
       "      app x\n"
       "  local x\n"
       "    app x_p\n"
       "  data_at I32\n"
       "    app x_p\n"
       "    app x\n"
       "created: x\n"},
      // Enumerator values are signed: -1 is the negation of 1, not 2^64 - 1.
      {"NegativeEnumerator", "EN == x", 0, LEFT,
       "neg\n"
       "  const 1\n"
       "--\n"
       "assertion\n"},
      {"PositiveEnumerator", "E1 == x", 0, LEFT,
       "const 7\n"
       "--\n"
       "assertion\n"},
      // Casts are transparent: the logic's integers are mathematical.
      {"TransparentCast", "(unsigned char)300 == x", 0, LEFT,
       "const 300\n"
       "--\n"
       "assertion\n"},
      {"LogicApplication", "l == cons(m, nil)", 0, RIGHT,
       "app cons [Z]\n"
       "  app m\n"
       "  app nil [Z]\n"
       "--\n"
       "assertion\n"},
      // In a specification, parameters are their parameter variables.
      {"ParameterInSpec", "x == 1 && *p == x", 1, ATOM,
       "assertion\n"
       "  exists p_v : Z\n"
       "  eq\n"
       "    app p_v\n"
       "    app x\n"
       "  eq\n"
       "    app x\n"
       "    const 1\n"
       "  data_at I32\n"
       "    app p\n"
       "    app p_v\n"
       "created: p_v\n"},
      {"StructParameterField", "v.f == 1", 1, ATOM,
       "assertion\n"
       "  exists v_f : Z\n"
       "  eq\n"
       "    app v_f\n"
       "    const 1\n"
       "  data_at I32\n"
       "    field_addr f\n"
       "      app v\n"
       "    app v_f\n"
       "created: v_f\n"},
  };
  for (const TermRow &r : rows) {
    SCOPED_TRACE(r.name);
    // The whole text is compared, so an extra cell, a missing existential or a changed order fails
    // the row even when the value itself is right.
    EXPECT_EQ(LowerRow(r), r.want);
  }
}

TEST(LowerExprTest, ReturnValueInPostcondition) {
  LowerSession s;
  s.Load("emp", "__return == x");
  // The test makes this variable itself, so the expected target lists it neither under `exists'
  // nor under `created'.
  LogicVar *ret_var = EnvNewLogicVar(LOGIC_GEN_EXISTS, "retval", s.env());
  // The second field starts at 0 and is the flag checked below; lowering sets it when the
  // annotation mentions __return.
  ReturnBinding ret{ExprValNewVar(ret_var->id), 0};
  {
    // The binding is passed by address and must outlive the Lowering, which is why the Lowering
    // has a block of its own and ret does not.
    Lowering l(&s, 1, nullptr, &ret, 1);
    EXPECT_EQ(l.Atom(s.Ensure()),
              "assertion\n"
              "  eq\n"
              "    app retval\n"
              "    app x\n");
  }
  EXPECT_EQ(ret.used, 1);
  // Lowering only borrowed the bound value, so the test still has to free it.
  ExprValFree(ret.value);
}

// Indexed program variables (hand-built index nodes: see IndexFromDeref).
struct IndexRow {
  const char *name;
  const char *require;  // `*e == k', giving e[k]
  // Mode 0 covers the local array a, whose length 4 comes from its type; mode 1 covers the
  // parameter p, which needs a length declared on its variable.
  int32_t mode;
  bool address;
  bool declare_length;  // p is declared an array of length n
  const char *want;
};

TEST(LowerExprTest, IndexedProgramVariables) {
  const IndexRow rows[] = {
      // The address of element 0 (a literal) is the array's own address.
      {"AddressOfElementZero", "*a == 0", 0, true, false,
       "app a_p\n"
       "--\n"
       "assertion\n"
       "  local a\n"
       "    app a_p\n"},
      {"AddressOfElementI", "*a == i", 0, true, false,
       "ptr_offset I32\n"
       "  app a_p\n"
       "  app i\n"
       "--\n"
       "assertion\n"
       "  exists i : Z\n"
       "  local a\n"
       "    app a_p\n"
       "  local i\n"
       "    app i_p\n"
       "  data_at I32\n"
       "    app i_p\n"
       "    app i\n"
       "created: i\n"},
      // An indexed array variable is element access of its contents.
      {"ArrayVariableInStatement", "*a == i", 0, false, false,
       "index\n"
       "  app a_l\n"
       "  app i\n"
       "--\n"
       "assertion\n"
       "  exists a_l : list Z, i : Z\n"
       "  local i\n"
       "    app i_p\n"
       "  local a\n"
       "    app a_p\n"
       "  data_at I32\n"
       "    app i_p\n"
       "    app i\n"
       "  sep_pred IntArray.full\n"
       "    app a_p\n"
       "    const 4\n"
       "    app a_l\n"
       "created: i\n"},
      {"DeclaredArrayParameter", "*p == i", 1, false, true,
       "index\n"
       "  app p_l\n"
       "  app i\n"
       "--\n"
       "assertion\n"
       "  exists p_l : list Z\n"
       "  sep_pred IntArray.full\n"
       "    app p\n"
       "    app n\n"
       "    app p_l\n"},
  };
  for (const IndexRow &r : rows) {
    SCOPED_TRACE(r.name);
    LowerSession s;
    s.Load(r.require);
    // The index node is separate from the session's tree, hence the explicit free at the end of
    // the loop body.
    ParsedAssertion *index = IndexFromDeref(s.Require());
    // Without this step p is a plain pointer parameter with no known length, and reading p[i] as
    // an array value stops, as IndexWithoutLengthStops shows.
    if (r.declare_length) {
      LogicVar *p = s.ParamVar("p");
      p->array_ctype = CTypeBasic(CTYPE_INT);
      // The variable keeps a pointer to the type, so the count is raised by hand to match that
      // extra holder.
      p->array_ctype->references++;
      // The length is the term n, not a number, so the expected IntArray.full carries `app n'
      // where the local array a carries `const 4'.
      p->array_length = ExprValNewVar(s.ParamVar("n")->id);
    }
    {
      // The inner block ends the Lowering before the index node it worked on is freed.
      Lowering l(&s, r.mode);
      EXPECT_EQ(r.address ? l.Address(index) : l.Value(index), r.want);
    }
    ParsedAssertionFree(index);
  }
}

// Lowers the same term twice: first with nothing to start from, which creates the cells, then with
// the first result as source. The second run must find p_p, p and p_v there and copy them, so its
// target has no `exists' line and no new p_v.
TEST(LowerExprTest, CellsComeFromTheSource) {
  LowerSession s;
  s.Load("*p == 1");
  // An empty placeholder that is replaced as soon as the first run has produced cells.
  Assertion *source = AssertionNew();
  {
    Lowering first(&s, 0);
    first.Atom(s.Require());
    AssertionFree(source);
    // Copied because the source must stay usable after `first' and its target go out of scope at
    // the end of this block.
    source = AssertionDeepCopy(first.target());
  }
  Assertion *target = AssertionNew();
  LoweringContext ctx;
  // Source and target are separate assertions here, so a cell appearing in the target shows that
  // it was carried over from the source.
  LoweringContextInit(&ctx, nullptr, source, target, nullptr, s.env(), nullptr, 0, 0);
  ExprVal *value = LowerValue(s.Require()->left, &ctx);
  EXPECT_EQ(DumpExprVal(value, s.env()) + DumpAssertion(target, s.env()),
            "app p_v\n"
            "assertion\n"
            "  local p\n"
            "    app p_p\n"
            "  data_at I32\n"
            "    app p\n"
            "    app p_v\n"
            "  data_at PTR\n"
            "    app p_p\n"
            "    app p\n");
  // The existentials of copied cells are no longer existential in the target.
  ASSERT_EQ(value->tag, EXPR_VAL_APP);
  LogicVar *copied = EnvFindLogicVarById(static_cast<int32_t>(value->app.ref.value), s.env());
  EXPECT_EQ(copied->category, LOGIC_FREE);
  ExprValFree(value);
  // The context points at both assertions, so it is disposed of before they are freed.
  LoweringContextDispose(&ctx);
  AssertionFree(target);
  AssertionFree(source);
}

struct ErrorRow {
  const char *name;
  const char *require;
  int32_t mode;
  Part part;
  // The complete fatal output, including any second line, and not merely a fragment to search for.
  const char *want;
};

// Each row has to stop inside lowering. Several differ from working rows only in mode or context:
// x@pre gives one message in mode 1, where Require is being defined, and another in mode 0, where
// no current state exists.
TEST(LowerExprTest, Errors) {
  const ErrorRow rows[] = {
      {"ReturnOutsidePostcondition", "__return == 1", 0, ATOM,
       "`__return' is not available in this annotation context\n"
       "`__return` is only available in the Ensure clause of a function with a non-void return "
       "type.\n"},
      {"AddressOfScalarParameter", "&x == p", 1, LEFT, "Address of variable is inaccessible"},
      {"StructValue", "v == v", 0, LEFT,
       "Cannot use a struct or union program expression as a value in an assertion"},
      {"NamedAssertionInRequire", "x@pre == 1", 1, LEFT,
       "Named assertion `pre' is not available while defining Require"},
      {"NamedAssertionWithoutState", "x@pre == 1", 0, LEFT,
       "named assertion reference is unavailable without a current symbolic state"},
      {"ComparisonIsNoValue", "(x == 1) == (x == 1)", 0, LEFT,
       "Cannot use a comparison or logical operator (`==') as a value in an assertion; state "
       "the cases as propositions, such as (a < b && __return == 1) || (a >= b && __return == "
       "0)"},
      {"LogicalOperatorIsNoValue", "(x > 0 || x < 0) == 1", 0, LEFT,
       "Cannot use a comparison or logical operator (`||') as a value in an assertion; state "
       "the cases as propositions, such as (a < b && __return == 1) || (a >= b && __return == "
       "0)"},
  };
  for (const ErrorRow &r : rows) {
    SCOPED_TRACE(r.name);
    // The wanted text is left empty because LowerRow does not read it; the comparison is made
    // against the captured fatal message instead.
    TermRow row{r.name, r.require, r.mode, r.part, ""};
    // The test goes on after the closure has exited, so the closure runs in a process of its own,
    // and what it wrote to stderr comes back as a string.
    EXPECT_EQ(FatalOf([&] { LowerRow(row); }), r.want);
  }
}

TEST(LowerExprTest, IndexWithoutLengthStops) {
  std::string out = FatalOf([] {
    LowerSession s;
    // This is the annotation of the DeclaredArrayParameter row, but with no length put on p, so
    // nothing tells how many elements the array holds.
    s.Load("*p == i");
    ParsedAssertion *index = IndexFromDeref(s.Require());
    Lowering l(&s, 1);
    l.Value(index);
  });
  EXPECT_EQ(out, "Cannot infer size of array");
}

// Branch-qualified values are built by hand around an elaborated term.
ParsedAssertion *QualifiedLeft(LowerSession *s) {
  ParsedAssertion *x = s->Require()->left;
  // The operand is detached from the session's tree because the new node takes it over; left in
  // place it would have two owners. After this call the left side of Require is null and the
  // caller must free the returned node.
  s->Require()->left = nullptr;
  return ParsedAssertionBranchQualified(xstrdup("b"), x);
}

// Builds the current states that a qualified term is looked up in. A count of 0 gives a null list,
// so cell may be true only with a count of at least 1, because the cell is added to the first
// state.
AssertionList *StatesOfB(int32_t count, bool cell, SymbolEnv *env) {
  AssertionList *states = nullptr;
  for (int32_t k = 0; k < count; k++) states = AssertionListConcat(lower_test::StateNamed("b"), states);
  if (cell) {
    ProgVar *g = EnvLookupProgVar("g", env);
    // The cell sits at g's address variable and holds 7, a number that appears in no annotation of
    // these tests, so finding it in a result shows that it came from the state.
    AssertionAddSep(states->assertion, SepNewDataAt(ExprValNewVar(g->addr_id), NimbratypeInt(0),
                                                    ExprValNewConst(7)));
  }
  return states;
}

// Rows fail at successive stages: no state list at all, two states that both match b, and one
// matching state that lacks what the read needs. The last stage differs by variable: global g has
// an address but no cell, while x has no binding in the state.
TEST(LowerExprTest, BranchQualifiedValueFailures) {
  struct Row {
    const char *name;
    const char *require;  // its left side is the qualified term
    int32_t states;       // 0: none; 2: two states of branch b; 1: one state
    const char *want;   // the fatal line
    const char *hint;   // a hint that must follow it, or null
  };
  const Row rows[] = {
      {"NoStates", "x == 1", 0, "Branch-qualified current value `b' is not in scope", nullptr},
      {"TwoStatesOfTheBranch", "x == 1", 2, "current assertion at branch `b' is not determined",
       nullptr},
      // The state owns no cell of g: reading it stops, even inside an annotation.
      {"NoCell", "g == 1", 1,
       "cannot read variable `g` because the current assertion has no data_at predicate for its "
       "address. Initialize the variable before reading it or add a Require/Assert predicate that "
       "owns the memory cell.",
       "\nResolved variable address: g_p_"},
      {"ParameterNotBound", "x == 1", 1,
       "cannot find the program variable x(XID) in assertion, please check the @pre or related "
       "which implies",
       nullptr},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string xid;
    // Everything is built inside the closure, which is expected to stop inside l.Value, so no line
    // after that call frees the states or the qualified node.
    std::string out = FatalOf([&] {
      LowerSession s;
      s.Load(r.require);
      AssertionList *states = StatesOfB(r.states, false, s.env());
      Lowering l(&s, 0, states);
      l.Value(QualifiedLeft(&s));
    });
    std::string want = r.want;
    // The message prints the variable's id, which the row cannot know, so the id is taken from the
    // output. For `x(12)' open is the position of x, the id starts at open + 2 and its length is
    // close - open - 2, here 2.
    size_t at = want.find("XID");
    if (at != std::string::npos) {
      size_t open = out.find("x(");
      size_t close = out.find(')', open);
      // If the output has no such text, XID stays in the wanted string and the comparison below
      // fails with both strings shown.
      if (open != std::string::npos && close != std::string::npos) {
        want.replace(at, 3, out.substr(open + 2, close - open - 2));
      }
    }
    // Only the first line is compared, because hints may follow it. Without a newline find returns
    // npos and substr then yields the whole output.
    EXPECT_EQ(out.substr(0, out.find('\n')), want);
    // Searched as a substring that ends at `g_p_', so whatever follows that prefix in the address
    // name is left open.
    if (r.hint != nullptr) { EXPECT_NE(out.find(r.hint), std::string::npos) << out; }
  }
}

TEST(LowerExprTest, BranchQualifiedValueOfTheState) {
  struct Row {
    const char *name;
    const char *require;
    const char *want;  // the value's dump and what the target gained
  };
  const Row rows[] = {
      {"Cell", "g == 1", "const 7\n--\nassertion\n"},
      // The sum's range obligation belongs to an annotation the program never
      // runs: it is dropped, and the target gains nothing.
      {"SumOverTheCell", "g + 1 == 1", "add\n  const 7\n  const 1\n--\nassertion\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    LowerSession s;
    s.Load(r.require);
    // One state of branch b owning the cell g = 7, which is the set-up that the failing rows above
    // lack.
    AssertionList *states = StatesOfB(1, true, s.env());
    std::string got;
    {
      Lowering l(&s, 0, states);
      ParsedAssertion *q = QualifiedLeft(&s);
      // The read is answered from the state, so g becomes const 7 and `g + 1' becomes add 7 1,
      // unevaluated, while the target stays empty.
      got = l.Value(q);
      // QualifiedLeft detached this term from the session, so it is not released with the
      // session's tree and must be freed here.
      ParsedAssertionFree(q);
    }
    EXPECT_EQ(got, r.want);
    // Looks into the state itself, because a read that changed or consumed the cell could still
    // have produced the right value.
    EXPECT_EQ(states->assertion->sep_list->sep->data_at.value->const_value, 7u) << "the state is read only";
    // Freed after the Lowering that was given the list has ended.
    AssertionListFree(states);
  }
}

TEST(LowerExprTest, SelectBranchByName) {
  struct Row {
    const char *name;
    // A null name selects from all states, as "all" does, and succeeds only when a single state is
    // left; "unnamed" picks the state that has no branch name.
    const char *select;
    const char *want;  // the selected state's branch name, or the error
  };
  const Row rows[] = {
      {"ByName", "b", "b"},
      {"Unnamed", "unnamed", "(unnamed)"},
      {"AllWithOneState", nullptr, "b"},
      {"Missing", "z", "No branch `z' found for current assertion"},
      {"AllIsAmbiguous", "all", "current assertion at branch `all' is not determined"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string out = FatalOf([&] {
      // The list holds b first and an unnamed state second, so "all" has two candidates and is
      // ambiguous.
      AssertionList *states =
          AssertionListConcat(lower_test::StateNamed("b"), lower_test::StateNamed(nullptr));
      // For the null row the second state is removed, leaving b as the sole candidate. The tail is
      // freed before the link is cleared, since the link is the way to reach it.
      if (r.select == nullptr) {
        AssertionListFree(states->next);
        states->next = nullptr;
      }
      AssertionList *selected = SelectBranchByName(states, r.select);
      const char *name = selected->assertion->branch_name;
      // Success is reported the same way as failure, on stderr followed by exit, so that one
      // FatalOf call can capture either outcome.
      fprintf(stderr, "%s", name != nullptr ? name : "(unnamed)");
      exit(1);
    });
    EXPECT_EQ(out, r.want);
  }
  // A missing list has its own message, distinct from a list in which the name is not found.
  EXPECT_EQ(FatalOf([] { SelectBranchByName(nullptr, "b"); }), "current assertion does not exist");
}

TEST(LowerExprTest, SpecBindings) {
  LowerSession s;
  s.Load("emp");
  std::string out;
  // Walks the parameters in a fixed order, so the joined text checks both their bindings and that
  // order. The struct parameter v is the one expected with pre=0.
  for (const char *name : lower_test::kParams) {
    LogicVar *var = s.ParamVar(name);
    out += std::string(var->name) + " " + LogicVarCategoryName(var->category) +
           " pre=" + std::to_string(var->pre_state) + " : " +
           dump::CoreText(LogicVarCoreType(var), s.env()) + "\n";
  }
  EXPECT_EQ(out,
            "x LOGIC_FREE pre=1 : Z\n"
            "p LOGIC_FREE pre=1 : Z\n"
            "q LOGIC_FREE pre=1 : Z\n"
            "n LOGIC_FREE pre=1 : Z\n"
            "i LOGIC_FREE pre=1 : Z\n"
            "s LOGIC_FREE pre=1 : Z\n"
            "v LOGIC_FREE pre=0 : Z\n"
            "w LOGIC_FREE pre=1 : Z\n");
  // a is a local array, so it has a program variable but no entry among the parameter bindings.
  EXPECT_EQ(FatalOf([&] { SpecParamBindingLookup(s.Bindings(), s.Var("a"), s.env()); }),
            "Program variable `a' is not a parameter of this function specification");
  // Null bindings are reported before the variable matters, with a message different from the one
  // for an unknown parameter.
  EXPECT_EQ(FatalOf([&] { SpecParamBindingLookup(nullptr, s.Var("a"), s.env()); }),
            "Function specification parameter binding is unavailable");
  EXPECT_EQ(FatalOf([&] {
              ProgVar *bare = s.Var("x");
              CType *saved = bare->ctype;
              // A parameter without a C type is made by clearing the type of x for a moment.
              // Binding is expected to stop there, so the line that restores the type runs only if
              // it did not.
              bare->ctype = nullptr;
              PtrList *params = PtrListAppend(bare, PtrListNew());
              SpecBindingsNew(params, s.env());
              bare->ctype = saved;
            }),
            "Malformed function parameter while binding its specification");
}

}  // namespace

namespace {

// Statement annotations read a local's address from every current state.
TEST(LowerExprTest, LocalAddressesFromStates) {
  struct Row {
    const char *name;
    // 0 binds k0 to `here', 1 binds it to `there', and -1 leaves the state without an address for
    // k0.
    int32_t first;  // address variable id offsets given to the two states; -1: unbound
    int32_t second;
    const char *want;
  };
  const Row rows[] = {
      {"SameInBothStates", 0, 0,
       "assertion\n"
       "  exists k0 : Z\n"
       "  eq\n"
       "    app k0\n"
       "    const 1\n"
       "  local k0\n"
       "    app here\n"
       "  data_at I32\n"
       "    app here\n"
       "    app k0\n"
       "created: k0\n"},
      {"DifferentAddresses", 0, 1,
       "Local variable `k0' has different addresses in the current branches"},
      {"MissingInOneState", 0, -1, "Local variable `k0' is unavailable in the current branch"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string out = FatalOf([&] {
      LowerSession s;
      s.Load("k0 == 1");
      LogicVar *here = EnvNewLogicVar(LOGIC_FREE, "here", s.env());
      LogicVar *there = EnvNewLogicVar(LOGIC_FREE, "there", s.env());
      AssertionList *states = nullptr;
      // States are put in front of the list, so going through second and then first leaves first
      // at the head, matching the order of the row.
      for (int32_t which : {r.second, r.first}) {
        AssertionList *state = lower_test::StateNamed(nullptr);
        if (which >= 0) {
          // When both states use `here', the expected target reads the cell at `here' and no
          // address variable k0_p appears; the states settle the address.
          ExprVal *address = ExprValNewVar(which == 0 ? here->id : there->id);
          LocalInsert(s.Var("k0")->id, address, state->assertion->local_list);
          // The table keeps its own copy, so the address made for the insert is released here.
          ExprValFree(address);
        }
        states = AssertionListConcat(state, states);
      }
      Lowering l(&s, 0, states);
      // Prints the target on stderr so that the successful row is compared by the same path as the
      // two that stop.
      fprintf(stderr, "%s", l.Atom(s.Require()).c_str());
      exit(1);
    });
    EXPECT_EQ(out, r.want);
  }
}

TEST(LowerExprTest, GivenVariablesBelongToTheirBranch) {
  struct Row {
    const char *name;
    bool declared;
    const char *want;
  };
  const Row rows[] = {
      {"Declared", true,
       "assertion\n"
       "  eq\n"
       "    app m\n"
       "    const 1\n"},
      {"NotDeclared", false, "Using given variable that does not belong to this branch"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string out = FatalOf([&] {
      LowerSession s;
      s.Load("m == 1");
      LogicVar *m = EnvLookupLogicVar("m", s.env());
      // Set by hand, which turns the ordinary logic variable m into a given one that the branch
      // has to declare before an annotation may use it.
      m->is_given = 1;
      AssertionList *states = lower_test::StateNamed(nullptr);
      // The declaration is the sole difference between the rows: with it `m == 1' lowers to a
      // plain equation, without it the same text stops.
      if (r.declared) AssertionDeclareGivenVar(states->assertion, m->id, s.env());
      Lowering l(&s, 0, states);
      fprintf(stderr, "%s", l.Atom(s.Require()).c_str());
      exit(1);
    });
    EXPECT_EQ(out, r.want);
  }
}

// Writes a C expression as nested tags, so that its whole shape can be compared as one string.
// Kinds without a case of their own print just their tag, and a null expression prints `-'.
std::string CexprText(const Cexpr *e) {
  if (e == nullptr) return "-";
  // An `@' marks a node that has an origin. The expected text for -1 is 5@(0 0@(1)), which shows
  // that both the negation and its constant carry one.
  std::string head = std::to_string(e->t) + (e->origin != nullptr ? "@" : "");
  switch (e->t) {
    case C_CONST:
      return head + "(" + std::to_string(e->constant.value) + ")";
    case C_VAR:
      return head + "(v)";
    case C_DEREF:
      return head + "(" + CexprText(e->deref.arg) + ")";
    case C_ADDROF:
      return head + "(" + CexprText(e->addrof.arg) + ")";
    case C_UNOP:
      return head + "(" + std::to_string(e->unop.op) + " " + CexprText(e->unop.arg) + ")";
    case C_BINOP:
      return head + "(" + CexprText(e->binop.left) + " " + std::to_string(e->binop.op) + " " +
             CexprText(e->binop.right) + ")";
    case C_CAST:
      return head + "(" + CexprText(e->cast.arg) + ")";
    case C_STRUCTFIELD:
    case C_UNIONFIELD:
      return head + "(" + CexprText(e->field.arg) + ")";
    default:
      return head;
  }
}

// s->f is expected as a field of a dereference, 8@(3@(2@(v))), with no separate arrow form. The
// enumerator EN is expected as a unary operator applied to 1, since its value is negative.
TEST(LowerExprTest, AnnotToCexpr) {
  struct Row {
    const char *name;
    const char *require;
    const char *want;
  };
  const Row rows[] = {
      {"FieldThroughPointer", "s->f + 1 == x", "6@(8@(3@(2@(v))) 0 0@(1))"},
      {"CastDerefAndEnumerator", "(char)*p - EN == x", "6@(7@(3@(2@(v))) 1 5@(0 0@(1)))"},
      {"AddressOfField", "&v.g == p", "4@(8@(2@(v)))"},
      {"LogicVariableIsNoCExpression", "l == nil",
       "Expected C expression\n"
       "Now parsing : l with type :4"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string out = FatalOf([&] {
      LowerSession s;
      s.Load(r.require);
      Cexpr *e = AnnotToCexpr(s.Require()->left);
      fprintf(stderr, "%s", CexprText(e).c_str());
      // Reached only when the translation succeeded; the row with logic variable l stops in
      // AnnotToCexpr and its message is captured instead.
      CexprFree(e);
      exit(1);
    });
    EXPECT_EQ(out, r.want);
  }
  EXPECT_EQ(FatalOf([] { AnnotToCexpr(nullptr); }),
            "Cannot translate missing assertion expression");
}

// The clone is a new tree whose nodes point at the same resolved variable, enumerator and type as
// the original, but carry no names. Code that walks a clone must therefore go by the resolutions
// and not by the spelling.
TEST(LowerExprTest, CloneResolvedSharesResolutionsWithoutNames) {
  LowerSession s;
  s.Load("x + EN == *p");
  ParsedAssertion *original = s.Require();
  ParsedAssertion *clone = ParsedAssertionCloneResolved(original);
  EXPECT_EQ(clone->left->left->name, nullptr);
  // Compares pointers, so an equal but separate variable would fail as well.
  EXPECT_EQ(clone->left->left->prog_var, original->left->left->prog_var);
  EXPECT_EQ(clone->left->right->name, nullptr);
  EXPECT_EQ(clone->left->right->enumerator, original->left->right->enumerator);
  EXPECT_EQ(clone->right->ctype, original->right->ctype);
  ParsedAssertionFree(clone);
  // Read after the clone is gone, to show that freeing it did not release the original's name.
  EXPECT_STREQ(original->left->left->name, "x");
}

TEST(LowerExprTest, IdListAppendUnique) {
  IdList *list = IdListAppendUnique(IdListAppendUnique(nullptr, 1), 2);
  // 1 is already present, so the list stays 1 2; the next call puts 3 at the end, which gives 1 2
  // 3. The result is assigned back because appending to a null list has to return a new head.
  list = IdListAppendUnique(list, 1);
  list = IdListAppendUnique(list, 3);
  std::string out;
  for (IdList *n = list; n != nullptr; n = n->next) out += std::to_string(n->id) + " ";
  EXPECT_EQ(out, "1 2 3 ");
  IdListFree(list);
}

// An index multiplied by the size of the element type counts bytes, so dropping that factor gives
// the element count: sizeof I32 * 3 becomes 3. The factor may stand on either side or below a
// negation, but a size of another type has to stay.
TEST(LowerExprTest, CancelSizeofFactor) {
  SymbolEnv env;
  EnvInitBuiltin(&env);
  // The element size against which the factor is matched. It is passed to each call and freed once
  // after the loop, so the calls must leave it intact.
  StoreCType *i32 = StoreCTypeInt32(0);
  auto product = [](StoreCType *size, uint64_t n, bool size_first) {
    ExprVal *s = ExprValNewSizeOfStore(size);
    ExprVal *k = ExprValNewConst(n);
    // Puts the size on the left or the right of the product, so that both operand orders are tried
    // with otherwise equal terms.
    return ExprValNewBinop(EXPR_BINOP_MUL, size_first ? s : k, size_first ? k : s);
  };
  struct Row {
    const char *name;
    ExprVal *index;
    const char *want;
  };
  const Row rows[] = {
      {"SizeFirst", product(StoreCTypeInt32(0), 3, true), "const 3\n"},
      {"SizeSecond", product(StoreCTypeInt32(0), 3, false), "const 3\n"},
      {"UnderNegation", ExprValNewUnop(EXPR_UNOP_NEG, product(StoreCTypeInt32(0), 2, true)),
       "neg\n  const 2\n"},
      {"OtherSizeStays", product(StoreCTypeInt64(0), 5, true), "mul\n  sizeof I64\n  const 5\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ExprVal *out = CancelSizeofFactor(r.index, i32);
    EXPECT_EQ(DumpExprVal(out, &env), r.want);
    // Only the result is freed. The index was handed over to the call and must not be touched
    // afterwards.
    ExprValFree(out);
  }
  StoreCTypeFree(i32);
  EnvFree(&env);
}

TEST(LowerExprTest, MemoryLvalues) {
  struct Row {
    const char *require;
    int32_t mode;
    int32_t want;
  };
  // The same `x' is an lvalue in mode 0, where it has a cell, and is not in mode 1, where it is
  // the parameter's value. *p and s->f stay lvalues in mode 1, because the memory behind the
  // pointer is still read; a logic variable or a sum has no cell in either row.
  const Row rows[] = {
      {"x == 1", 0, 1},    {"x == 1", 1, 0},   {"*p == 1", 1, 1},
      {"s->f == 1", 1, 1}, {"l == nil", 0, 0}, {"x + 1 == 1", 0, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.require) + " mode " + std::to_string(r.mode));
    LowerSession s;
    s.Load(r.require);
    Lowering l(&s, r.mode);
    // The context is passed along because the term alone does not settle the answer; the first two
    // rows differ only in mode.
    EXPECT_EQ(AnnotIsMemoryLvalue(s.Require()->left, l.ctx()), r.want);
  }
}

}  // namespace

namespace {

// References to named assertions in statement annotations need one
// specification across the states and a function being verified.
TEST(LowerExprTest, NamedAssertionsInStatements) {
  struct Row {
    const char *name;
    const char *first;  // specification names of the two states
    const char *second;
    const char *want;
  };
  // Both rows use x@pre, and the pair of names decides how far it gets. With one and two, the
  // states disagree on the specification; with one and one that check passes, and lowering stops
  // at the next condition, the function being verified.
  const Row rows[] = {
      {"Ambiguous", "one", "two",
       "named assertion reference is ambiguous across function specifications"},
      {"NoVerifiedFunction", "one", "one",
       "Named assertions require a function verification context"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string out = FatalOf([&] {
      LowerSession s;
      s.Load("x@pre == 1");
      AssertionList *states =
          AssertionListConcat(lower_test::StateNamed(nullptr), lower_test::StateNamed(nullptr));
      // The names go on the states by hand, as heap copies, so the row's literals are not handed
      // to the assertions.
      states->assertion->spec_name = xstrdup(r.first);
      states->next->assertion->spec_name = xstrdup(r.second);
      Lowering l(&s, 0, states);
      l.Value(s.Require()->left);
    });
    EXPECT_EQ(out, r.want);
  }
}

}  // namespace
