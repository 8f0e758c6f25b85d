// The expression executor's stack operations and dispatcher on hand-built
// states: direct reads (cells, string literals, arrays), variable reads,
// operators, splits, callee lookup and string-literal resources.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/QuickFacts.h"
#include "SymExec/Paras.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Trans/Cexpr.h"
#include "assertions/assertion.h"
#include "assertions/const_fold.h"
#include "assertions/func_spec.h"
#include "assertions/inner_format.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/semantics/semantic_support.h"
#include "tests/smt/entail_notation.h"

namespace {

using sem_test::FatalOf;

// Fixture for the tests that run to completion. Its helpers build terms, atoms and one-state sets
// by hand in the inherited env and turn results back into text, so the tables below can state
// expectations as strings. The death tests do not use it: they build their own SymbolEnv inside
// FatalOf, where execution is expected to stop with a message.
class ExecTest : public LogicEnvTest {
 public:
  // The base set-up comes first because the builder is bound to its env. The five names are
  // declared as free Z variables, so p and q, which serve as addresses below, are ordinary
  // integers to the term language.
  void SetUp() override {
    LogicEnvTest::SetUp();
    b_ = std::make_unique<entail_notation::Builder>(&env);
    for (const char *v : {"p", "q", "i", "x", "y"}) b_->Declare(v, "Z", LOGIC_FREE);
  }
  // The caller owns the returned term. Tests either free it or hand it to a constructor or a
  // stack, which then owns it.
  ExprVal *T(const std::string &s) { return b_->Term(s); }
  // Inner-format texts without the ids that follow names.
  static std::string Strip(char *text) {
    // Drops an underscore followed by digits wherever it occurs, so a name printed as x_12 reads
    // x. Names such as fp32_to_fp64 or signed_last_nbits pass unchanged because no digit comes
    // right after an underscore. The text is released here, so it has to come from malloc.
    std::string out = std::regex_replace(text, std::regex("_[0-9]+"), "");
    free(text);
    return out;
  }
  // A null expression becomes "none", which lets a table row say that no value is expected.
  std::string Text(const ExprVal *e) { return e == nullptr ? "none" : Strip(ExprValToStrInner(e, &env)); }
  // Joins the propositions with "; " from the head of the list on. A null list gives the empty
  // string, so "no condition" is written "" in the tables.
  std::string Props(const PropList *list) {
    std::string out;
    for (const PropList *n = list; n != nullptr; n = n->next) {
      out += std::string(out.empty() ? "" : "; ") + Strip(PropTextInner(n->prop, &env, nullptr));
    }
    return out;
  }
  // The safety witnesses' conditions, one line each, newest first.
  std::string Safety(const WitnessSet *w) {
    // The newline closes one witness and "; " separates the conditions inside it. "0 <= i; i <
    // 3\n" is thus one witness with two conditions, not two witnesses.
    std::string out;
    for (const SafetyCheckerWit *s = w->safety; s != nullptr; s = s->next) out += Props(s->target) + "\n";
    return out;
  }
  // The lookup result is dereferenced without a check, so the name must be a registered builtin.
  int32_t Builtin(const char *name) { return EnvFindBuiltinExtern(name, &env)->id; }
  // The append's result is not used, so the list made by ExprValListNew has to remain the head
  // while it grows. The arguments keep the order in which they are written.
  ExprValList *Args(std::initializer_list<ExprVal *> args) {
    ExprValList *list = ExprValListNew();
    for (ExprVal *a : args) ExprValListAppend(a, list);
    return list;
  }
  Sep *Pred(const char *name, std::initializer_list<ExprVal *> args) {
    return SepNewPred(Builtin(name), PolyTypeListNew(), Args(args));
  }
  // Null for the types means no type arguments, as for a builtin that is not polymorphic.
  ExprVal *App(const char *name, PolyTypeList *types, std::initializer_list<ExprVal *> args) {
    return ExprValNewApp(Builtin(name), types != nullptr ? types : PolyTypeListNew(), Args(args));
  }
  // A type argument list with one entry: the type with this id, itself applied to no arguments.
  // The id 8 used below prints as String in the expected texts.
  PolyTypeList *OneType(uint32_t id) {
    return PolyTypeListAppend(PolyTypeApp(id, PolyTypeListNew()), PolyTypeListNew());
  }
  ExprVal *ZList(std::initializer_list<uint64_t> values) {
    std::vector<uint64_t> v(values);
    return ExprValZListFromValues(v.data(), v.size(), &env);
  }
  // Builds the list from its last item backwards, since a cons needs its tail first. A closed
  // {"cd"} gives cons("cd", nil). An open one ends in the variable q instead, so what follows the
  // given items is unknown to the executor.
  ExprVal *StringList(std::initializer_list<const char *> items, bool closed) {
    ExprVal *tail = closed ? App("nil", OneType(8), {}) : T("q");
    std::vector<const char *> v(items);
    for (auto it = v.rbegin(); it != v.rend(); ++it) tail = App("cons", OneType(8), {ExprValNewStringLit(*it), tail});
    return tail;
  }
  // A set of one state holding the atoms.
  CexprExecStateSet *One(std::initializer_list<Sep *> atoms) {
    // Prepending to a null list makes a list of one assertion. The set built from it owns the
    // assertion and its atoms, so callers free just the set.
    Assertion *a = AssertionNew();
    for (Sep *s : atoms) AssertionAddSep(a, s);
    return CexprExecStateSetFromAssertions(AssertionListPrepend(a, nullptr));
  }
  // The witnesses are freed apart from the states. The pointer is cleared in between so that
  // freeing the set does not meet a witness set that is already gone.
  void Release(CexprExecStateSet *set) {
    WitnessSetFree(set->witnesses);
    set->witnesses = nullptr;
    CexprExecStateSetFree(set);
  }
  std::unique_ptr<entail_notation::Builder> b_;
};

// The flag is 0 for signed and 1 for unsigned. These helpers make a new type on each call, which
// the caller frees or passes on. As plain functions they also fit into the rows of the tables as
// pointers.
Nimbratype *Char() { return NimbratypeInt8(0); }
Nimbratype *UChar() { return NimbratypeInt8(1); }
Nimbratype *Int() { return NimbratypeInt(0); }
Nimbratype *UInt() { return NimbratypeInt(1); }

// ---- Direct reads -------------------------------------------------------------------

struct ReadRow {
  const char *name;
  int atoms;        // which state (see ReadState)
  const char *at;   // the address term
  int offset_type;  // 0: the address as written; 1 char steps; 4 int steps
  // A function rather than a type, so that the loop can create the type for its row and free it
  // afterwards without touching the table.
  Nimbratype *(*type)();
  const char *want;    // the value, or "none" (the "Deref" specification decides)
  const char *bounds;  // the bounds condition of a symbolic offset
};

TEST_F(ExecTest, DirectReadsRespectTypeAndBounds) {
  // The literal "ab" occupies three characters, 97, 98 and 0, so indexes 0 to 2 are readable and 3
  // is not. The symbolic index i therefore yields an element of that list, cut to 8 bits, under 0
  // <= i and i < 3. The byte 0xff is 255 as unsigned char and 255 - 256 = -1 as signed char. The
  // array has three int elements, so index 2 reads 3 and index 3 has no value.
  const ReadRow rows[] = {
      {"CellOfTheReadType", 0, "p", 0, Int, "5", ""},
      // A punned read is not served by the cell: the specification decides.
      {"PunnedCell", 0, "p", 0, Char, "none", ""},
      {"PunnedUnsigned", 0, "p", 0, UInt, "none", ""},
      {"LiteralSecond", 1, "1", 1, Char, "98", ""},
      {"LiteralTerminator", 1, "2", 1, Char, "0", ""},
      {"LiteralPastTheEnd", 1, "3", 1, Char, "none", ""},
      {"LiteralFarPastTheEnd", 1, "5", 1, Char, "none", ""},
      {"LiteralBelowTheStart", 1, "(neg 1)", 1, Char, "none", ""},
      {"LiteralSymbolic", 1, "i", 1, Char, "signed_last_nbits((cons{Z}(97, cons{Z}(98, cons{Z}(0, nil{Z})))[i]), 8)", "0 <= i; i < 3"},
      {"LiteralReadAsInt", 1, "0", 1, Int, "none", ""},
      // A step of int size counts bytes, not characters: no direct read.
      {"LiteralIntSteps", 1, "1", 4, Char, "none", ""},
      {"HighByteAsChar", 2, "0", 1, Char, "(- 1)", ""},
      {"HighByteAsUChar", 2, "0", 1, UChar, "255", ""},
      {"ArrayElement", 3, "2", 4, Int, "3", ""},
      {"ArrayPastTheEnd", 3, "3", 4, Int, "none", ""},
      {"ArrayOtherType", 3, "1", 4, UInt, "none", ""},
      {"StringTerminator", 4, "2", 1, Char, "0", ""},
      {"StringFirst", 4, "0", 1, Char, "104", ""},
      {"StringPastTheEnd", 4, "3", 1, Char, "none", ""},
  };
  for (const ReadRow &r : rows) {
    SCOPED_TRACE(r.name);
    Assertion *a = AssertionNew();
    // States 1 and 2 hold a string literal, state 4 a string given by its character list. That
    // list is {104, 105} without a zero, yet index 2 reads 0: the terminator belongs to the
    // predicate and not to its argument.
    switch (r.atoms) {
      case 0:
        AssertionAddSep(a, SepNewDataAt(T("p"), Int(), ExprValNewConst(5)));
        break;
      case 1:
        AssertionAddSep(a, Pred("store_stringLit", {T("p"), ExprValNewStringLit("ab")}));
        break;
      case 2:
        AssertionAddSep(a, Pred("store_stringLit", {T("p"), ExprValNewStringLit("\xff")}));
        break;
      case 3:
        AssertionAddSep(a, SepNewArr(T("p"), Int(), ZList({1, 2, 3}), ExprValNewConst(3)));
        break;
      case 4:
        AssertionAddSep(a, Pred("store_string", {T("p"), ZList({104, 105})}));
        break;
    }
    // With offset type 0 the term is the address itself. Otherwise it counts steps from p, of one
    // char for 1 and of one int for other values, so "2" with type 4 means p[2] of an int array.
    ExprVal *addr = r.offset_type == 0 ? T(r.at)
                                       : ExprValNewPtrOffset(T("p"), T(r.at), r.offset_type == 1 ? Char() : Int());
    Nimbratype *type = r.type();
    // Must start as null: rows with a constant offset are expected to leave it so, and Props then
    // gives the empty string.
    PropList *bounds = nullptr;
    ExprVal *v = AssertionValueAt(a, addr, type, &env, &bounds);
    EXPECT_EQ(Text(v), r.want);
    EXPECT_EQ(Props(bounds), r.bounds);
    // Without a place for the bounds a symbolic offset is not read.
    if (bounds != nullptr) {
      ExprVal *again = AssertionValueAt(a, addr, type, &env, nullptr);
      EXPECT_EQ(again, nullptr);
    }
    PropListFree(bounds);
    // The value is freed apart from the assertion, so the read has to return a term of its own and
    // not a pointer into an atom. In the "none" rows the free receives null.
    ExprValFree(v);
    NimbratypeFree(type);
    ExprValFree(addr);
    AssertionFree(a);
  }
}

TEST_F(ExecTest, AddressOffsets) {
  struct Row {
    const char *name;
    // A captureless lambda, as a function pointer cannot carry the fixture. It receives the test
    // as its argument and reaches T through it.
    ExprVal *(*a)(ExecTest *);
    const char *want;
  };
  // The offset is counted in units of the byte type passed below. A sum p + i * 1 matches that
  // unit and gives i, while p + i * 4 does not and has no offset. Two constant steps are added but
  // not folded, hence "(1 + 2)" and not 3.
  const Row rows[] = {
      {"Same", [](ExecTest *t) { return t->T("p"); }, "0"},
      {"Step", [](ExecTest *t) { return ExprValNewPtrOffset(t->T("p"), t->T("i"), Char()); }, "i"},
      {"TwoConstantSteps",
       [](ExecTest *t) {
         return ExprValNewPtrOffset(ExprValNewPtrOffset(t->T("p"), ExprValNewConst(1), Char()),
                                    ExprValNewConst(2), Char());
       },
       "(1 + 2)"},
      {"ByteSum", [](ExecTest *t) { return t->T("(+ p i)"); }, "i"},
      {"ScaledSum", [](ExecTest *t) { return t->T("(+ p (* i 1))"); }, "i"},
      {"WrongScale", [](ExecTest *t) { return t->T("(+ p (* i 4))"); }, "none"},
      {"OtherBase", [](ExecTest *t) { return t->T("q"); }, "none"},
  };
  StoreCType *byte = StoreCTypeInt8(1);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ExprVal *a = r.a(this);
    ExprVal *b = T("p");
    ExprVal *off = AddressOffsetFrom(a, b, byte, &env);
    EXPECT_EQ(Text(off), r.want);
    // For "WrongScale" and "OtherBase" this is null, as no offset exists.
    ExprValFree(off);
    ExprValFree(a);
    ExprValFree(b);
  }
  StoreCTypeFree(byte);
}

// StackReadMemory over a direct read: the value, no solve, and the bounds
// witness of a symbolic index checked like an operator's condition.
TEST_F(ExecTest, ReadMemoryDirect) {
  struct Row {
    const char *name;
    bool literal;
    // Null means that the address is p itself, without an offset.
    const char *index;
    const char *want;
    const char *safety;
  };
  const Row rows[] = {
      {"Cell", false, nullptr, "5", ""},
      {"LiteralConstant", true, "1", "98", ""},
      {"LiteralSymbolic", true, "i", "signed_last_nbits((cons{Z}(97, cons{Z}(98, cons{Z}(0, nil{Z})))[i]), 8)", "0 <= i; i < 3\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Sep *atom = r.literal ? Pred("store_stringLit", {T("p"), ExprValNewStringLit("ab")})
                          : SepNewDataAt(T("p"), Int(), ExprValNewConst(5));
    CexprExecStateSet *set = One({atom});
    ExprVal *addr = r.index != nullptr ? ExprValNewPtrOffset(T("p"), T(r.index), Char()) : T("p");
    // The address moves to the state's stack and is not freed by the test. The read then replaces
    // it on top with the value found there.
    StackPush(set->states, addr);
    Nimbratype *type = r.literal ? Char() : Int();
    // Stack operations return the set to go on with, so the result must be assigned back before
    // the states are looked at.
    set = StackReadMemory(set, type, &env);
    NimbratypeFree(type);
    // An assertion that ends the test, because the checks below dereference the first state.
    ASSERT_NE(set->states, nullptr);
    EXPECT_EQ(set->states->next, nullptr);
    EXPECT_EQ(Text(StackTop(set->states)), r.want);
    EXPECT_EQ(Safety(set->witnesses), r.safety);
    EXPECT_EQ(set->witnesses->partial_solve, nullptr);
    Release(set);
  }
}

// ---- Variables -------------------------------------------------------------------------

TEST_F(ExecTest, ReadVarValueFromItsCell) {
  // The variable has two ids: id names it in the program, addr_id is the logic variable for its
  // address. Cells are keyed by the latter, while ReadVarValue takes the former.
  ProgVar *g = EnvNewGlobalProgVar("g", CTypeBasic(CTYPE_INT), &env);
  ProgVar *arr = EnvNewGlobalProgVar("ga", CTypeArray(CTypeBasic(CTYPE_INT), 4), &env);
  Assertion *a = AssertionNew();
  AssertionAddSep(a, SepNewDataAt(ExprValNewVar(g->addr_id), Int(), ExprValNewConst(7)));
  ExprVal *v = ReadVarValue(a, g->id, &env);
  EXPECT_EQ(Text(v), "7");
  ExprValFree(v);
  // An array reads as its address, whatever the cells say.
  ExprVal *addr = ReadVarValue(a, arr->id, &env);
  // A variable is represented as an application whose reference is the variable's id, so the tag
  // is checked before the reference is read. No cell was added for the array, which shows that
  // reading it needs none.
  EXPECT_EQ(addr->tag, EXPR_VAL_APP);
  EXPECT_EQ(static_cast<int32_t>(addr->app.ref.value), arr->addr_id);
  ExprValFree(addr);
  AssertionFree(a);
}

TEST(CexprExecDeathTest, ReadVarValueMessages) {
  struct Row {
    const char *name;
    int kind;  // 0 global without cell, 1 global with a char cell, 2 unbound local
    const char *want;
  };
  const Row rows[] = {
      {"NoCell", 0,
       "cannot read variable `g` because the current assertion has no data_at predicate for its address. "
       "Initialize the variable before reading it or add a Require/Assert predicate that owns the memory "
       "cell.\nResolved variable address: g_p"},
      // A cell of another type is no cell of the variable.
      {"CellOfAnotherType", 1,
       "cannot read variable `g` because the current assertion has no data_at predicate for its address."},
      {"LocalNotBound", 2, "cannot find the program variable l("},
  };
  // The rows compare only the beginning of the message, since the rest can hold generated ids, as
  // after "l(" for the local variable.
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string out = FatalOf([&] {
      SymbolEnv env;
      EnvInitBuiltin(&env);
      InstallLocalListCallbacks();
      ProgVar *g = EnvNewGlobalProgVar("g", CTypeBasic(CTYPE_INT), &env);
      ProgVar *l = EnvNewLocalProgVar("l", CTypeBasic(CTYPE_INT), &env);
      Assertion *a = AssertionNew();
      // The variable is an int and this cell a char at the right address, so the row shows that
      // the address alone does not make a cell match.
      if (r.kind == 1) {
        AssertionAddSep(a, SepNewDataAt(ExprValNewVar(g->addr_id), Char(), ExprValNewConst(7)));
      }
      // The local variable exists in the environment, but the assertion binds no value or address
      // to it. That makes the lookup fail earlier than for the global one and with another
      // message.
      ReadVarValue(a, r.kind == 2 ? l->id : g->id, &env);
    });
    EXPECT_EQ(out.rfind(r.want, 0), 0u) << out;
  }
}

// ---- Operators and pushes -------------------------------------------------------------------

TEST_F(ExecTest, PushesAndArithmetic) {
  CexprExecStateSet *set = One({});
  Nimbratype *i = Int();
  // A signed constant is checked against the range of its type, so the push records a witness with
  // both bounds. The unsigned push below leaves the witness text as it was.
  set = StackPushIntConst(set, 5, i, &env);
  EXPECT_EQ(Safety(set->witnesses), "5 <= INT_MAX; (- 2147483648) <= 5\n");
  Nimbratype *u = UInt();
  set = StackPushIntConst(set, 4, u, &env);
  EXPECT_EQ(Safety(set->witnesses), "5 <= INT_MAX; (- 2147483648) <= 5\n") << "no range for unsigned";
  // Removes both constants so that the addition below works on x and y alone. StackPop gives the
  // popped value to the caller, which has to free it.
  ExprValFree(StackPop(set->states));
  ExprValFree(StackPop(set->states));
  // The left operand is pushed first, so the right one is on top when the operator pops them. The
  // expected "(x + y)" depends on this order.
  StackPush(set->states, T("x"));
  StackPush(set->states, T("y"));
  BinaryValueBuilder value;
  PtrArithValueBuilder ptr;
  BinarySideCondition side;
  Normaliser normalise;
  // Chooses the functions that build the value, its side condition and its normal form from the
  // operator and the three types. The pointer builder is filled through the same call but not
  // needed for two integers.
  GetBinaryOpCallbacks(C_OP_ADD, i, i, i, &env, &value, &ptr, &side, &normalise);
  // Starts with empty witnesses, so that the next check sees the condition of the addition without
  // the one of the constant 5.
  WitnessSetFree(set->witnesses);
  set->witnesses = WitnessSetNew();
  set = StackBinaryOp(set, value, side, normalise, &env);
  EXPECT_EQ(Text(StackTop(set->states)), "(x + y)");
  EXPECT_EQ(Safety(set->witnesses), "(x + y) <= INT_MAX; (- 2147483648) <= (x + y)\n");
  EXPECT_EQ(ExprValListLength(set->states->stack), 1);
  // Unsigned constants that fold into range keep no wrapper.
  StackPush(set->states, ExprValNewConst(3));
  StackPush(set->states, ExprValNewConst(4));
  GetBinaryOpCallbacks(C_OP_ADD, u, u, u, &env, &value, &ptr, &side, &normalise);
  // The operands 3 and 4 lie above the earlier sum, which stays underneath. The normaliser sees
  // that 7 fits the unsigned type and leaves the sum as written. No witness is added either, since
  // unsigned addition wraps and has no overflow condition.
  set = StackBinaryOp(set, value, side, normalise, &env);
  EXPECT_EQ(Text(StackTop(set->states)), "(3 + 4)");
  EXPECT_EQ(Safety(set->witnesses), "(x + y) <= INT_MAX; (- 2147483648) <= (x + y)\n");
  NimbratypeFree(i);
  NimbratypeFree(u);
  Release(set);
}

TEST(CexprExecDeathTest, Underflow) {
  std::string out = FatalOf([] {
    SymbolEnv env;
    EnvInitBuiltin(&env);
    CexprExecStateSet *set = CexprExecStateSetFromAssertions(AssertionListPrepend(AssertionNew(), nullptr));
    // One value for an operator that takes two: the first pop succeeds and the second finds the
    // stack empty.
    StackPush(set->states, ExprValNewConst(1));
    Nimbratype *i = NimbratypeInt(0);
    BinaryValueBuilder value;
    PtrArithValueBuilder ptr;
    BinarySideCondition side;
    Normaliser normalise;
    GetBinaryOpCallbacks(C_OP_ADD, i, i, i, &env, &value, &ptr, &side, &normalise);
    StackBinaryOp(set, value, side, normalise, &env);
  });
  EXPECT_EQ(out, "StackPop: stack underflow");
}

// ---- Splits --------------------------------------------------------------------------------

TEST_F(ExecTest, ShortCircuitSplitKeepsDecidedTops) {
  CexprExecStateSet *set = CexprExecStateSetNew();
  // Makes three states whose stacks hold one constant each. With 1 as the deciding value, the
  // first and third are decided and the second goes on to the next operand.
  for (uint64_t bit : {1u, 0u, 1u}) {
    BinderGroup g;
    BinderGroupInit(&g);
    set->states = CexprExecStateAppend(set->states, AssertionNew(),
                                       ExprValListPrepend(ExprValNewConst(bit), ExprValListNew()), nullptr, g);
  }
  ShortCircuitPair pair;
  // The last argument is the value that settles the operator, 1 as for a logical or. Decided
  // states keep it as their result. The call takes over the set, so afterwards only the two halves
  // are released.
  StackShortCircuitSplit(set, &pair, 1);
  int decided = 0;
  for (CexprExecState *s = pair.decided->states; s != nullptr; s = s->next, decided++) {
    EXPECT_EQ(Text(StackTop(s)), "1");
  }
  int continuing = 0;
  for (CexprExecState *s = pair.continuing->states; s != nullptr; s = s->next, continuing++) {
    EXPECT_EQ(ExprValListLength(s->stack), 0) << "the undecided top is popped";
  }
  EXPECT_EQ(decided, 2);
  EXPECT_EQ(continuing, 1);
  Release(pair.decided);
  Release(pair.continuing);
}

TEST(CexprExecDeathTest, SplitsNeedConstantTops) {
  struct Row {
    const char *name;
    int op;  // 0 true/false split, 1 short-circuit split
    const char *want;
  };
  const Row rows[] = {
      // Never sorted as false: that would drop the true path.
      {"TrueFalse", 0, "StackSplitTrueFalse: the condition is not an integer constant"},
      {"ShortCircuit", 1, "Error: StackShortCircuitSplit expects boolean EZ_VAL on stack top."},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string out = FatalOf([&] {
      SymbolEnv env;
      EnvInitBuiltin(&env);
      LogicVar *x = EnvNewLogicVar(LOGIC_FREE, "x", &env);
      CexprExecStateSet *set = CexprExecStateSetFromAssertions(AssertionListPrepend(AssertionNew(), nullptr));
      // A free variable is neither 0 nor 1, so both splits have to stop instead of choosing a
      // side.
      StackPush(set->states, ExprValNewVar(x->id));
      if (r.op == 0) {
        ConditionResult result;
        StackSplitTrueFalse(set, &result, &env);
      } else {
        ShortCircuitPair pair;
        StackShortCircuitSplit(set, &pair, 0);
      }
    });
    EXPECT_NE(out.find(r.want), std::string::npos) << out;
  }
}

// ---- Dispatcher ------------------------------------------------------------------------------

TEST_F(ExecTest, EmptySetPassesThrough) {
  // The test registers no variable with the id 12345, so the set has to be returned before any
  // variable is looked up.
  Cexpr *expr = CexprNewBinop(C_OP_LT, CexprNewVar(12345, Int()), CexprNewRawConst(3, Int()), Int());
  CexprExecStateSet *set = CexprExecStateSetNew();
  CexprExecStateSet *out = ExprExecRightValue(set, expr, &env);
  // The same object comes back, so it is released once, through out.
  EXPECT_EQ(out, set);
  EXPECT_EQ(out->states, nullptr);
  EXPECT_EQ(ExprExecRightValue(nullptr, expr, &env), nullptr);
  Release(out);
  CexprFree(expr);
}

TEST(CexprExecDeathTest, DispatcherChecks) {
  struct Row {
    const char *name;
    int which;
    const char *want;
  };
  // The texts are searched for anywhere in the output and not compared whole, because the internal
  // checks go on after the file name with details the rows leave open.
  const Row rows[] = {
      {"AddressOfConstant", 0,
       "Internal check failed: expr->t == C_DEREF || expr->t == C_VAR || expr->t == C_STRUCTFIELD || "
       "expr->t == C_UNIONFIELD || expr->t == C_INDEX || expr->t == C_COMPOUND_LITERAL "
       "(SymExec/SymExec/CexprExec:"},
      {"LeftValueOfNothing", 1, "Internal check failed: expr != NULL (SymExec/SymExec/CexprExec:"},
      {"RecordAddressOfInt", 2, "ExprExecRecordAddress expects a record expression"},
      {"RecordAddressOfConstant", 3, "record expression materialization is not supported for expression type 0"},
      {"UnknownUnary", 4, "HandleUnaryExpr: unknown unary op 9"},
      {"IncrementOfConstant", 5,
       "Internal check failed: expr->t == C_DEREF || expr->t == C_VAR || expr->t == C_STRUCTFIELD || "
       "expr->t == C_UNIONFIELD || expr->t == C_INDEX || expr->t == C_COMPOUND_LITERAL "
       "(SymExec/SymExec/CexprExec:"},
      {"CalleeNotFound", 6, "FindFuncInfo: func_info not found"},
      {"RecordValueOfUnknownRecord", 7, "expected struct/union type"},
      {"CompoundLiteralOfInt", 8, "compound literal execution requires a record expression"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string out = FatalOf([&] {
      SymbolEnv env;
      EnvInitBuiltin(&env);
      InstallLocalListCallbacks();
      // One state without atoms is enough here, but an empty set would not do: it is passed
      // through, as the test above shows, and the checks would not be reached.
      CexprExecStateSet *set = CexprExecStateSetFromAssertions(AssertionListPrepend(AssertionNew(), nullptr));
      switch (r.which) {
        case 0:
          ExprExecRightValue(set, CexprNewAddrOf(CexprNewRawConst(1, Int()), NimbratypePointer(Int())), &env);
          break;
        case 1:
          ExprExecLeftValue(set, nullptr, &env);
          break;
        case 2:
          ExprExecRecordAddress(set, CexprNewRawConst(1, Int()), &env);
          break;
        case 3:
          // The constant is given a struct type so that it gets past the check that stops the int
          // in case 2. It then fails because a constant is no kind of expression that has a record
          // address.
          ExprExecRecordAddress(set, CexprNewRawConst(1, NimbratypeStruct(1)), &env);
          break;
        case 4:
          ExprExecRightValue(set, CexprNewUnop(9, CexprNewRawConst(1, Int()), Int()), &env);
          break;
        case 5:
          // Like the address-of in case 0, this operator needs a left value, so the constant
          // operand ends at the same check.
          ExprExecRightValue(set, CexprNewUnop(4, CexprNewRawConst(1, Int()), Int()), &env);
          break;
        case 6: {
          LogicVar *f = EnvNewLogicVar(LOGIC_FREE, "f", &env);
          // A free variable that is not the address of a registered function, in a state that says
          // nothing about it, so neither source can provide the function.
          ExprVal *callee = ExprValNewVar(f->id);
          FindFuncInfo(callee, set->states->assertion, &env);
          break;
        }
        case 7:
          // The pointer type names a struct that this test does not register, so the dereference
          // has a record type without a definition behind it.
          ExprExecRightValue(set, CexprNewDeref(CexprNewRawConst(8, NimbratypePointer(NimbratypeStruct(1))),
                                                NimbratypeStruct(1)),
                             &env);
          break;
        case 8:
          ExprExecRightValue(set, CexprNewCompoundLiteral(nullptr, Int()), &env);
          break;
      }
    });
    EXPECT_NE(out.find(r.want), std::string::npos) << out;
  }
}

// The two lookups differ in failure: FuncInfoByAddress returns null for a term that is no function
// address, while FindFuncInfo stops with a message, as "CalleeNotFound" above expects.
TEST_F(ExecTest, FuncInfoByAddressOfAFunction) {
  CType *fn = CTypeFunction(CTypeBasic(CTYPE_INT), nullptr);
  func_info *info = EnvNewFuncInfo(const_cast<char *>("fn"), CTypeBasic(CTYPE_INT), nullptr, nullptr, &env);
  ProgVar *var = EnvNewFunctionProgVar("fn", fn, info, &env);
  ExprVal *addr = ExprValNewVar(var->addr_id);
  EXPECT_EQ(FuncInfoByAddress(addr, &env), info);
  // The address itself identifies the function here, so no assertion is needed and null is
  // accepted.
  EXPECT_EQ(FindFuncInfo(addr, nullptr, &env), info);
  ExprVal *other = T("x");
  EXPECT_EQ(FuncInfoByAddress(other, &env), nullptr);
  // A term that merely contains a variable is not the address of a function, so this has to give
  // null and not look at the inner x.
  ExprVal *applied = T("(+ x 1)");
  EXPECT_EQ(FuncInfoByAddress(applied, &env), nullptr);
  ExprValFree(applied);
  ExprValFree(other);
  ExprValFree(addr);
}

// ---- String literals -----------------------------------------------------------------------------

TEST_F(ExecTest, StringLiteralResources) {
  LogicVar *map = EnvNewLogicVar(LOGIC_FREE, "LitMap", &env);
  // The map goes from strings to addresses: the value of the literal "ab" is the term
  // LitMap("ab"), and its storage atom is placed at that address.
  LogicVarTypeSetMono(map, CoreTypeNewArrow(CoreTypeNewFreeRef(8), CoreTypeNewFreeRef(1)));
  struct Row {
    const char *name;
    int resource;  // 0 GlobalStrings, 1 closed missing list, 2 open missing list
    const char *seps;
    const char *safety;
  };
  // Using a literal takes its storage out of the global resource and puts the literal at the front
  // of the missing list: {"cd"} becomes {"ab", "cd"}. With a closed list the executor can see that
  // "ab" was not taken before. With the open tail q it cannot, so the absence of "ab" has to be
  // proved as a safety condition.
  const Row rows[] = {
      {"FirstUse", 0,
       "SEP[\n  store_stringLit (LitMap(\"ab\"), \"ab\");\n"
       "  GlobalStrings_missing (LitMap, cons{String}(\"ab\", nil{String})) ]\n",
       ""},
      {"ClosedChain", 1,
       "SEP[\n  store_stringLit (LitMap(\"ab\"), \"ab\");\n"
       "  GlobalStrings_missing (LitMap, cons{String}(\"ab\", cons{String}(\"cd\", nil{String}))) ]\n",
       ""},
      {"OpenList", 2,
       "SEP[\n  store_stringLit (LitMap(\"ab\"), \"ab\");\n"
       "  GlobalStrings_missing (LitMap, cons{String}(\"ab\", cons{String}(\"cd\", q))) ]\n",
       "forall"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Sep *resource = r.resource == 0 ? Pred("GlobalStrings", {ExprValNewVar(map->id)})
                                    : Pred("GlobalStrings_missing",
                                           {ExprValNewVar(map->id), StringList({"cd"}, r.resource == 1)});
    CexprExecStateSet *set = One({resource});
    // The same expression is evaluated twice and freed once after the loop body's checks, so
    // execution must leave it with the caller.
    Cexpr *lit = CexprNewString("ab", NimbratypePointer(Char()));
    set = ExprExecRightValue(set, lit, &env);
    EXPECT_EQ(Text(StackTop(set->states)), "LitMap(\"ab\")");
    std::string text = Strip(SepListTextInner(set->states->assertion->sep_list, &env, nullptr));
    EXPECT_EQ(text, r.seps);
    std::string safety = Safety(set->witnesses);
    // The row's safety text works as a flag: empty means no witness, anything else that the two
    // fragments below occur in the condition. The exact wording of that condition is not compared.
    if (r.safety[0] == 0) {
      EXPECT_EQ(safety, "");
    } else {
      EXPECT_NE(safety.find("string_index"), std::string::npos) << safety;
      EXPECT_NE(safety.find("Znth"), std::string::npos) << safety;
    }
    // A second use finds the literal's storage and changes nothing.
    set = ExprExecRightValue(set, lit, &env);
    EXPECT_EQ(Strip(SepListTextInner(set->states->assertion->sep_list, &env, nullptr)), text);
    EXPECT_EQ(Safety(set->witnesses), safety);
    CexprFree(lit);
    Release(set);
  }
}

TEST(CexprExecDeathTest, StringLiteralMessages) {
  struct Row {
    const char *name;
    int which;
    const char *want;
  };
  const Row rows[] = {
      {"NoMap", 0, "GlobalStrings(LitMap) or GlobalStrings_missing(LitMap, l) not found in separation list"},
      {"AlreadyMissing", 1,
       "String literal is already in GlobalStrings_missing but no matching store_stringLit resource is "
       "available"},
      {"BadArity", 2, "Invalid GlobalStrings_missing arguments"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string out = FatalOf([&] {
      SymbolEnv env;
      EnvInitBuiltin(&env);
      InstallLocalListCallbacks();
      LogicVar *map = EnvNewLogicVar(LOGIC_FREE, "LitMap", &env);
      auto id = [&](const char *n) { return EnvFindBuiltinExtern(n, &env)->id; };
      auto types = [] { return PolyTypeListAppend(PolyTypeApp(8, PolyTypeListNew()), PolyTypeListNew()); };
      Assertion *a = AssertionNew();
      // Row 0 gets no string resource at all. Row 1 gets a missing list that already holds "ab"
      // while no storage for it exists. Row 2 gets the predicate with the map as its single
      // argument, where two are expected.
      if (r.which >= 1) {
        ExprValList *args = ExprValListAppend(ExprValNewVar(map->id), ExprValListNew());
        if (r.which == 1) {
          ExprVal *nil = ExprValNewApp(id("nil"), types(), ExprValListNew());
          // The inner append runs first, so the arguments of cons are "ab" and then nil.
          ExprValList *cell = ExprValListAppend(nil, ExprValListAppend(ExprValNewStringLit("ab"), ExprValListNew()));
          ExprValListAppend(ExprValNewApp(id("cons"), types(), cell), args);
        }
        AssertionAddSep(a, SepNewPred(id("GlobalStrings_missing"), PolyTypeListNew(), args));
      }
      CexprExecStateSet *set = CexprExecStateSetFromAssertions(AssertionListPrepend(a, nullptr));
      ExprExecRightValue(set, CexprNewString("ab", NimbratypePointer(NimbratypeInt8(0))), &env);
    });
    EXPECT_EQ(out, r.want);
  }
}

// ---- Contradictions (the solver decides) --------------------------------------------------------

class SolveTest : public ExecTest {
 public:
  // Collects parsed formulas as pure facts without memory atoms. An empty list is used too, as a
  // start to which rows add their own facts.
  Assertion *With(std::initializer_list<const char *> props) {
    Assertion *a = AssertionNew();
    for (const char *p : props) AssertionAddProp(a, b_->Formula(p));
    return a;
  }
  int32_t Count(const SafetyCheckerWit *w) {
    int32_t n = 0;
    for (; w != nullptr; w = w->next) n++;
    return n;
  }
  int32_t Count(const EntailWit *w) {
    int32_t n = 0;
    for (; w != nullptr; w = w->next) n++;
    return n;
  }
};

TEST_F(SolveTest, OnlyARefutationIsInconsistent) {
  struct Row {
    const char *name;
    std::vector<const char *> props;
    int32_t want;
  };
  // In the last row (x - y)(x + y) = 2 would have to hold. Both factors have the same parity, so
  // their product is odd or a multiple of 4 and cannot be 2. The result 0 therefore means "not
  // refuted" and must not be read as "has a model".
  const std::vector<Row> rows = {
      {"Refuted", {"(< x 0)", "(> x 0)"}, 1},
      {"Consistent", {"(< x 0)"}, 0},
      {"Empty", {}, 0},
      // No integer solution, but the solver cannot tell: not inconsistent.
      {"Undecided", {"(== (* x x) (+ (* y y) 2))"}, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Assertion *a = AssertionNew();
    for (const char *p : r.props) AssertionAddProp(a, b_->Formula(p));
    EXPECT_EQ(AssertionIsInconsistent(a, &env), r.want);
    AssertionFree(a);
  }
}

// Facts with a model settle a state without its solve only when it has no
// memory atoms; with cells the solve still runs and gives the same answers.
TEST_F(SolveTest, FactsWithAModelAreConsistentWithOrWithoutCells) {
  struct Row {
    const char *name;
    std::vector<const char *> props;
    bool cells;
    int32_t want;
  };
  // In the excluded rows 0 <= x < 2 leaves the values 0 and 1, and both are ruled out by the two
  // inequalities, so the state is refuted. In the last row the fact p = 0 about the address of a
  // cell is not taken as a contradiction.
  const std::vector<Row> rows = {
      {"Bounds", {"(<= 0 x)", "(< x 100)", "(!= x 7)"}, false, 0},
      {"BoundsWithCells", {"(<= 0 x)", "(< x 100)", "(!= x 7)"}, true, 0},
      {"Excluded", {"(<= 0 x)", "(< x 2)", "(!= x 0)", "(!= x 1)"}, false, 1},
      {"ExcludedWithCells", {"(<= 0 x)", "(< x 2)", "(!= x 0)", "(!= x 1)"}, true, 1},
      {"NullFactWithCells", {"(== p 0)"}, true, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Assertion *a = AssertionNew();
    for (const char *p : r.props) AssertionAddProp(a, b_->Formula(p));
    if (r.cells) {
      AssertionAddSep(a, SepNewDataAt(T("p"), Int(), ExprValNewConst(5)));
      AssertionAddSep(a, SepNewDataAt(T("q"), Int(), T("x")));
    }
    EXPECT_EQ(AssertionIsInconsistent(a, &env), r.want);
    AssertionFree(a);
  }
}

// A state's reading: its facts' answer, and whether the facts' model also
// fits its cells. Only cells of program objects of integer types whose
// values the model keeps in range fit; anything else leaves the state to
// the solver (model false), whatever the facts say.
TEST_F(SolveTest, QuickStateReadModelsPlainCells) {
  // Two different program objects, so that cells at their addresses can be told apart without a
  // fact saying so.
  ProgVar *objects[] = {EnvNewLocalProgVar("a", CTypeBasic(CTYPE_INT), &env),
                        EnvNewLocalProgVar("b", CTypeBasic(CTYPE_INT), &env)};
  struct Cell {
    int object;  // 0 or 1; -1: at p, a plain variable
    Nimbratype *(*type)();
    const char *value;  // null: undefined
  };
  using Type = Nimbratype *(*)();
  const Type i32 = [] { return NimbratypeInt(0); };
  const Type i8 = [] { return NimbratypeInt8(0); };
  const Type u8 = [] { return NimbratypeInt8(1); };
  const Type ptr = [] { return NimbratypePointer(NimbratypeInt(0)); };
  struct Row {
    const char *name;
    std::vector<const char *> facts;
    std::vector<Cell> cells;
    // The answer to "are the facts refuted": QUICK_YES for a contradiction, QUICK_NO when they
    // have a model and QUICK_UNKNOWN when the quick reading cannot tell. The model flag below also
    // takes the cells into account, so it can be false with QUICK_NO.
    int32_t facts_answer;
    bool model;
  };
  // One variable in two cells must fit both types. With y >= 100 the values 100 to 127 fit signed
  // and unsigned char. With y >= 128 the signed cell, which ends at 127, has none left. The
  // constant 256 is one above the unsigned char range. The sum x + 1 is neither a variable nor a
  // constant, and x + y < 0 ties two variables together, so the one gives no model and the other
  // no answer.
  const std::vector<Row> rows = {
      {"NoCells", {"(<= 0 x)", "(< x 100)"}, {}, QUICK_NO, true},
      {"LocalsInRange", {"(<= 0 x)", "(< x 100)", "(!= x 7)"}, {{0, i32, "x"}, {1, i32, "5"}}, QUICK_NO,
       true},
      {"UndefinedCell", {"(== x 3)"}, {{0, i32, nullptr}}, QUICK_NO, true},
      {"UnconstrainedValue", {"(== x 3)"}, {{0, i8, "y"}, {1, u8, "y"}}, QUICK_NO, true},
      // The facts' model has no value of an int: the cell makes the state false.
      {"ValueBeyondType", {"(> x 2147483647)"}, {{0, i32, "x"}}, QUICK_NO, false},
      {"ValueBeyondNarrowType", {"(>= y 200)"}, {{0, i8, "y"}}, QUICK_NO, false},
      {"SharedValueOfTwoTypes", {"(>= y 100)"}, {{0, i8, "y"}, {1, u8, "y"}}, QUICK_NO, true},
      {"SharedValueBeyondOne", {"(>= y 128)"}, {{0, i8, "y"}, {1, u8, "y"}}, QUICK_NO, false},
      {"ConstantBeyondType", {}, {{0, u8, "256"}}, QUICK_NO, false},
      {"OneObjectTwice", {}, {{0, i32, "1"}, {0, i32, "2"}}, QUICK_NO, false},
      {"AddressNotAnObject", {}, {{-1, i32, "1"}}, QUICK_NO, false},
      {"PointerCell", {}, {{0, ptr, "0"}}, QUICK_NO, false},
      {"TermValue", {}, {{0, i32, "(+ x 1)"}}, QUICK_NO, false},
      {"RefutedFacts", {"(< x 0)", "(> x 0)"}, {{0, i32, "x"}}, QUICK_YES, false},
      {"FactsWithoutModel", {"(< (+ x y) 0)"}, {}, QUICK_UNKNOWN, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Assertion *a = With({});
    for (const char *f : r.facts) AssertionAddProp(a, b_->Formula(f));
    for (const Cell &c : r.cells) {
      // Cells of an object use its address variable, looked up from the object's id. With -1 the
      // cell is at p, which belongs to no program object, so the reader cannot rely on it being
      // separate from others.
      ExprVal *addr = c.object < 0 ? T("p") : ExprValNewVar(EnvAddressVar(objects[c.object], &env)->id);
      AssertionAddSep(a, c.value != nullptr ? SepNewDataAt(addr, c.type(), T(c.value))
                                            : SepNewUndefDataAt(addr, c.type()));
    }
    QuickStateAnswer got = QuickStateRead(a->prop_list, nullptr, a->sep_list, &env);
    EXPECT_EQ(got.facts, r.facts_answer);
    EXPECT_EQ(got.model, r.model);
    // A split's reader reads the state once and each case's facts on top:
    // the first fact as the case, the others as the state, answer the same.
    if (a->prop_list != nullptr) {
      PropList *rest = a->prop_list->next;
      // Cuts the first fact off so that it forms a list of its own, while the reader holds the
      // remaining ones. The link is restored below, before the assertion is freed, or the rest of
      // the list would no longer be reachable from it.
      a->prop_list->next = nullptr;
      QuickStateReader reader(rest, a->sep_list, &env);
      QuickStateAnswer split = reader.With(a->prop_list);
      EXPECT_EQ(split.facts, r.facts_answer);
      EXPECT_EQ(split.model, r.model);
      // Each case starts again from the state's own reading.
      EXPECT_EQ(reader.With(a->prop_list).model, r.model);
      a->prop_list->next = rest;
    }
    // A model settles the state as consistent; without one the solve decides.
    if (r.model) {
      EXPECT_EQ(AssertionIsInconsistent(a, &env), 0);
    }
    AssertionFree(a);
  }
}

// A model is found by evaluation, exactly: a found one makes every fact
// true; none found says nothing (parity, facts of other shapes).
TEST_F(SolveTest, QuickFactsHaveModelByValues) {
  struct Row {
    const char *name;
    std::vector<const char *> facts;
    int32_t want;
  };
  const char *const box[] = {"(<= (neg 100) x)", "(<= x 100)", "(<= (neg 100) y)", "(<= y 100)"};
  // Puts the fact first and then limits x and y to -100 to 100, so that the two sum rows differ in
  // nothing but the right-hand side.
  auto boxed = [&box](const char *fact) {
    return std::vector<const char *>{fact, box[0], box[1], box[2], box[3]};
  };
  // For 2x + 2y = 8 the values 0 and 4 do, while 7 is odd and has no solution. In the chain p = x
  // + 2, so p runs from 2 to 51 and p > 60 fails. In "Halved" y - 200 is at least 49: x = 100
  // gives 50 and passes, but x <= 12 gives at most 6. For -1 the low 32 bits are 4294967295. In
  // the last row x = 1 would do, yet the result is 0 because the bitwise operator is not
  // evaluated.
  const std::vector<Row> rows = {
      {"Empty", {}, 1},
      {"Bounds", {"(<= 0 x)", "(< x 10)", "(!= x 0)"}, 1},
      {"Contradiction", {"(< x 0)", "(> x 0)"}, 0},
      {"EvenSum", boxed("(== (+ (* 2 x) (* 2 y)) 8)"), 1},
      {"OddSum", boxed("(== (+ (* 2 x) (* 2 y)) 7)"), 0},
      // Unbounded variables tied to a bounded one take its values' images.
      {"Chain", {"(== p (+ q 1))", "(== q (+ x 1))", "(<= 0 x)", "(< x 50)"}, 1},
      {"ChainOffTheBounds", {"(== p (+ q 1))", "(== q (+ x 1))", "(<= 0 x)", "(< x 50)",
                             "(> p 60)"}, 0},
      {"Halved", {"(> (/ x 2) (- y 200))", "(<= 0 x)", "(<= x 112)", "(<= 249 y)", "(<= y 255)"}, 1},
      {"HalvedDead", {"(> (/ x 2) (- y 200))", "(<= 0 x)", "(<= x 12)", "(<= 249 y)", "(<= y 255)"},
       0},
      {"Wrapped", {"(== x (neg 1))", "(== (unsigned_last_nbits x 32) 4294967295)"}, 1},
      {"WrappedOffByOne", {"(== x (neg 1))", "(== (unsigned_last_nbits x 32) 4294967294)"}, 0},
      {"SignedWrap", {"(== x 2147483648)", "(< (signed_last_nbits x 32) 0)"}, 1},
      {"ZeroDivisor", {"(== x 0)", "(== (/ 5 x) 1)"}, 0},
      {"BitwiseUnread", {"(== (& x 1) 1)"}, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Assertion *a = With({});
    for (const char *f : r.facts) AssertionAddProp(a, b_->Formula(f));
    EXPECT_EQ(QuickFactsHaveModel(a->prop_list, &env), r.want);
    AssertionFree(a);
  }
}

// Bounds answer for certain or not at all; the Follow form leaves a refuted
// source to its caller.
TEST_F(SolveTest, QuickTargetsFromBounds) {
  struct Row {
    const char *name;
    std::vector<const char *> facts, targets;
    // The results of the two forms. They differ in the row with contradictory facts, from which
    // any target follows.
    int32_t hold, follow;
  };
  // From x < 10 follows x != 12, but not x < 9, as x may be 9. A target that does not follow gives
  // QUICK_UNKNOWN and not QUICK_NO, even for the closed falsehood 2 < 1, so the caller still has
  // to ask the solver.
  const std::vector<Row> rows = {
      {"Follows", {"(<= 0 x)", "(< x 10)"}, {"(< x 10)", "(!= x 12)"}, QUICK_YES, QUICK_YES},
      {"OneShort", {"(<= 0 x)", "(< x 10)"}, {"(< x 9)"}, QUICK_UNKNOWN, QUICK_UNKNOWN},
      {"RefutedSource", {"(< x 0)", "(> x 0)"}, {"(== y 3)"}, QUICK_YES, QUICK_UNKNOWN},
      {"ClosedTrue", {}, {"(< 1 2)"}, QUICK_YES, QUICK_YES},
      {"ClosedFalse", {}, {"(< 2 1)"}, QUICK_UNKNOWN, QUICK_UNKNOWN},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Assertion *facts = With({});
    for (const char *f : r.facts) AssertionAddProp(facts, b_->Formula(f));
    Assertion *targets = With({});
    for (const char *t : r.targets) AssertionAddProp(targets, b_->Formula(t));
    EXPECT_EQ(QuickTargetsHold(facts->prop_list, targets->prop_list, &env), r.hold);
    EXPECT_EQ(QuickTargetsFollow(facts->prop_list, targets->prop_list, &env), r.follow);
    // A check's reader answers from the reading its state answer came from.
    QuickStateReader reader(facts->prop_list, nullptr, &env);
    EXPECT_EQ(reader.TargetsHold(targets->prop_list), r.hold);
    AssertionFree(facts);
    AssertionFree(targets);
  }
}

TEST_F(SolveTest, DiscardFalseBranches) {
  struct Row {
    const char *name;
    bool refuted_middle;
    int32_t full_auto;
    int32_t kept, safety, entail;
  };
  const Row rows[] = {
      {"OneRefuted", true, 0, 2, 1, 1},
      // Under --full-auto the entailment from all to the kept ones is not recorded.
      {"OneRefutedFullAuto", true, 1, 2, 1, 0},
      {"NoneRefuted", false, 0, 3, 0, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // A global setting that outlives the row. It is put back to 0 after the loop, since later
    // tests would otherwise run with the last row's value.
    ParasFullAuto = r.full_auto;
    AssertionList *list = AssertionListAppend(With({"(< x 0)"}), nullptr);
    list = AssertionListAppend(r.refuted_middle ? With({"(< x 0)", "(> x 0)"}) : With({"(== x 1)"}), list);
    list = AssertionListAppend(With({"(> x 5)"}), list);
    WitnessSet *w = WitnessSetNew();
    // Takes over the list: from here on the test reaches the assertions through the kept ones and
    // frees only those.
    AssertionList *kept = DiscardFalseBranches(list, &env, w);
    int32_t n = 0;
    for (AssertionList *k = kept; k != nullptr; k = k->next) n++;
    EXPECT_EQ(n, r.kept);
    // The kept ones stay in order: the last is x > 5.
    AssertionList *last = kept;
    while (last->next != nullptr) last = last->next;
    EXPECT_EQ(Props(last->assertion->prop_list), "x > 5");
    EXPECT_EQ(Count(w->safety), r.safety);
    // The witness has False as its target: it records that the dropped state's facts are
    // contradictory, which is what justifies leaving it out.
    if (r.safety > 0) { EXPECT_EQ(w->safety->target->prop->tag, PROP_KIND_FALSE); }
    EXPECT_EQ(Count(w->entail), r.entail);
    AssertionListFree(kept);
    WitnessSetFree(w);
  }
  ParasFullAuto = 0;
}

// A compare splits its state into the cases that can hold. A state found
// not refuted (marked) is not asked again where a case is the state itself:
// one that adds no fact, or one whose complement its facts' bounds refute.
// The contradictory rows' facts (x + y > 3 and x + y < 2, which only the
// solver sees) make every case asked refuted: a case kept was not asked.
TEST_F(SolveTest, CompareSplitsAndDrops) {
  struct Row {
    const char *name;
    const char *left, *right;
    int op;
    std::vector<const char *> props;
    const char *want;  // per state: value and side propositions
    int32_t dropped;   // false-target witnesses
    bool contradictory = false;
    bool marked = false;           // after props
    bool fact_after_mark = false;  // y > 0
  };
  // Each dropped case counts one witness. An open comparison gives two states, the false one
  // first. With x == 3 known, the case x != 3 is refuted and one remains. Comparing x with itself
  // adds no fact, so there is a single case, and unmarked it is still asked, hence one drop and no
  // state. A fact added after the mark makes the mark void, so both cases are asked again and both
  // are dropped.
  const std::vector<Row> rows = {
      {"SameOperandsEqual", "x", "x", C_OP_EQ, {}, "1 []\n", 0},
      {"SameOperandsDiffer", "x", "x", C_OP_NE, {}, "0 []\n", 0},
      {"Open", "x", "3", C_OP_EQ, {}, "0 [x != 3]\n1 [x == 3]\n", 0},
      {"ImpliedTrue", "x", "3", C_OP_EQ, {"(== x 3)"}, "1 [x == 3]\n", 1},
      {"ImpliedFalse", "x", "3", C_OP_EQ, {"(== x 2)"}, "0 [x != 3]\n", 1},
      {"Constants", "3", "5", C_OP_LT, {}, "1 []\n", 0},
      {"MarkedComplementRefuted", "x", "3", C_OP_EQ, {"(== x 3)"}, "1 [x == 3]\n", 1, true, true},
      {"MarkedOtherOrder", "x", "3", C_OP_NE, {"(== x 3)"}, "0 [x == 3]\n", 1, true, true},
      {"MarkedNoFactAdded", "x", "x", C_OP_EQ, {}, "1 []\n", 0, true, true},
      {"UnmarkedAsked", "x", "3", C_OP_EQ, {"(== x 3)"}, "", 2, true},
      {"UnmarkedNoFactAddedAsked", "x", "x", C_OP_EQ, {}, "", 1, true},
      {"FactAddedSinceMark", "x", "3", C_OP_EQ, {"(== x 3)"}, "", 2, true, true, true},
      // Neither case refuted by bounds: both asked, both refuted.
      {"MarkedNoComplementRefuted", "x", "3", C_OP_EQ, {}, "", 2, true, true},
  };
  Nimbratype *i = Int();
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Assertion *start = r.contradictory ? With({"(> (+ x y) 3)", "(< (+ x y) 2)"}) : With({});
    CexprExecStateSet *set = CexprExecStateSetFromAssertions(AssertionListPrepend(start, nullptr));
    for (const char *p : r.props) AssertionAddProp(set->states->assertion, b_->Formula(p));
    // The mark covers the facts present at this point, so the order matters: the row's props go in
    // before it and y > 0 after it.
    if (r.marked) CexprExecStateMarkChecked(set->states);
    if (r.fact_after_mark) AssertionAddProp(set->states->assertion, b_->Formula("(> y 0)"));
    StackPush(set->states, T(r.left));
    StackPush(set->states, T(r.right));
    set = StackCompareOp(set, GetCompareCases(r.op, i, i), GetCompareSideCondition(i, i), &env);
    std::string got;
    for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
      got += Text(StackTop(s)) + " [" + Props(s->side_props) + "]\n";
      EXPECT_EQ(ExprValListLength(s->stack), 1);
    }
    EXPECT_EQ(got, r.want);
    EXPECT_EQ(Count(set->witnesses->safety), r.dropped);
    Release(set);
  }
  NimbratypeFree(i);
}

// Short circuits list the decided states first; conditionals the true
// states first, each evaluating only its own operand.
TEST_F(SolveTest, ShortCircuitAndConditionalOrder) {
  ProgVar *g = EnvNewGlobalProgVar("g", CTypeBasic(CTYPE_INT), &env);
  ProgVar *h = EnvNewGlobalProgVar("h", CTypeBasic(CTYPE_INT), &env);
  // Builds a fresh set for each row because evaluation takes over the one it gets. The cell of g
  // holds x and that of h holds y, so the expected texts speak of x for the left operand and y for
  // the right.
  auto state = [&]() {
    Assertion *a = AssertionNew();
    AssertionAddSep(a, SepNewDataAt(ExprValNewVar(g->addr_id), Int(), T("x")));
    AssertionAddSep(a, SepNewDataAt(ExprValNewVar(h->addr_id), Int(), T("y")));
    return CexprExecStateSetFromAssertions(AssertionListPrepend(a, nullptr));
  };
  struct Row {
    const char *name;
    Cexpr *(*expr)(int32_t, int32_t);
    const char *want;
  };
  // The side propositions shown are those of the step that settled the state: "1 [y != 0]" for the
  // conjunction does not repeat that x is nonzero. With the constant 0 on the left, the result is
  // decided without a split, so there is one state and y does not appear.
  const Row rows[] = {
      {"And",
       [](int32_t a, int32_t b) { return CexprNewBinop(C_OP_LAND, CexprNewVar(a, Int()), CexprNewVar(b, Int()), Int()); },
       "0 [x == 0]\n1 [y != 0]\n0 [y == 0]\n"},
      {"Or",
       [](int32_t a, int32_t b) { return CexprNewBinop(C_OP_LOR, CexprNewVar(a, Int()), CexprNewVar(b, Int()), Int()); },
       "1 [x != 0]\n1 [y != 0]\n0 [y == 0]\n"},
      {"AndOfConstantZero",
       [](int32_t, int32_t b) {
         return CexprNewBinop(C_OP_LAND, CexprNewRawConst(0, Int()), CexprNewVar(b, Int()), Int());
       },
       "0 []\n"},
      {"Conditional",
       [](int32_t a, int32_t b) {
         return CexprNewCond(CexprNewVar(a, Int()), CexprNewVar(b, Int()), CexprNewRawConst(2, Int()), Int());
       },
       "y [x != 0]\n2 [x == 0]\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Cexpr *e = r.expr(g->id, h->id);
    CexprExecStateSet *set = ExprExecRightValue(state(), e, &env);
    std::string got;
    for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
      got += Text(StackTop(s)) + " [" + Props(s->side_props) + "]\n";
    }
    EXPECT_EQ(got, r.want);
    Release(set);
    CexprFree(e);
  }
}

// A case of a short circuit or a _Bool cast that the state refutes is
// dropped with a false-target witness; an undecided one stays.
TEST_F(SolveTest, RefutedBoolCasesAreDropped) {
  ProgVar *g = EnvNewGlobalProgVar("g", CTypeBasic(CTYPE_INT), &env);
  ProgVar *h = EnvNewGlobalProgVar("h", CTypeBasic(CTYPE_INT), &env);
  struct Row {
    const char *name;
    int32_t op;  // C_OP_LAND, C_OP_LOR, or -1 for a cast of g to _Bool
    std::vector<const char *> props;
    const char *want;
    int32_t dropped;
  };
  // With x > 0 the case x == 0 of the conjunction is refuted, leaving the two cases of y. In
  // "OrBothRefuted" x == 0 removes the decided state and y > 0 removes the case y == 0, so two
  // witnesses stand beside one state. The cast splits in the same way, and x < 0 rules out its
  // zero case.
  const std::vector<Row> rows = {
      {"AndLeftRefuted", C_OP_LAND, {"(> x 0)"}, "1 [y != 0]\n0 [y == 0]\n", 1},
      {"AndRightRefuted", C_OP_LAND, {"(< y 0)"}, "0 [x == 0]\n1 [y != 0]\n", 1},
      {"OrBothRefuted", C_OP_LOR, {"(== x 0)", "(> y 0)"}, "1 [y != 0]\n", 2},
      {"OrNoneRefuted", C_OP_LOR, {"(< x 5)"}, "1 [x != 0]\n1 [y != 0]\n0 [y == 0]\n", 0},
      // x == 0 leaves y * y = -2, which the solver does not decide: kept.
      {"Undecided", C_OP_LAND, {"(== (* x x) (+ (* y y) 2))"},
       "0 [x == 0]\n1 [y != 0]\n0 [y == 0]\n", 0},
      {"CastRefuted", -1, {"(< x 0)"}, "1 [x != 0]\n", 1},
      {"CastOpen", -1, {}, "1 [x != 0]\n0 [x == 0]\n", 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Assertion *a = With({});
    for (const char *p : r.props) AssertionAddProp(a, b_->Formula(p));
    AssertionAddSep(a, SepNewDataAt(ExprValNewVar(g->addr_id), Int(), T("x")));
    AssertionAddSep(a, SepNewDataAt(ExprValNewVar(h->addr_id), Int(), T("y")));
    CexprExecStateSet *set = CexprExecStateSetFromAssertions(AssertionListPrepend(a, nullptr));
    Cexpr *e = r.op >= 0 ? CexprNewBinop(r.op, CexprNewVar(g->id, Int()), CexprNewVar(h->id, Int()), Int())
                         : CexprNewCast(CexprNewVar(g->id, Int()), NimbratypeBool());
    set = ExprExecRightValue(set, e, &env);
    std::string got;
    for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
      got += Text(StackTop(s)) + " [" + Props(s->side_props) + "]\n";
    }
    EXPECT_EQ(got, r.want);
    EXPECT_EQ(Count(set->witnesses->safety), r.dropped);
    for (const SafetyCheckerWit *w = set->witnesses->safety; w != nullptr; w = w->next) {
      EXPECT_EQ(w->target->prop->tag, PROP_KIND_FALSE);
    }
    Release(set);
    CexprFree(e);
  }
}

TEST_F(SolveTest, CastsConvertTheTop) {
  struct Row {
    const char *name;
    Nimbratype *(*from)();
    Nimbratype *(*to)();
    int32_t finite;
    const char *want;  // per state: value
    const char *safety;
  };
  // An unsigned char fits an int, so the value stays as it is. The casts to and from float types
  // wrap it in a conversion function, and the finite setting adds a witness about the converted
  // result without changing the value. A cast to _Bool splits, and as nothing is known of x, both
  // 1 and 0 remain.
  const Row rows[] = {
      {"NoConversion", UChar, Int, 0, "x\n", ""},
      {"BoolToInt", [] { return NimbratypeBool(); }, Int, 0, "x\n", ""},
      {"IntToFloat", Int, [] { return NimbratypeFloat(); }, 0, "Z_to_fp32(x)\n", ""},
      {"IntToFloatFinite", Int, [] { return NimbratypeFloat(); }, 1, "Z_to_fp32(x)\n", "fp32_isFinite(Z_to_fp32(x))\n"},
      {"FloatToDouble", [] { return NimbratypeFloat(); }, [] { return NimbratypeDouble(); }, 0,
       "fp32_to_fp64(x)\n", ""},
      {"FloatToDoubleFinite", [] { return NimbratypeFloat(); }, [] { return NimbratypeDouble(); }, 1,
       "fp32_to_fp64(x)\n", "fp64_isFinite(fp32_to_fp64(x))\n"},
      {"DoubleToFloat", [] { return NimbratypeDouble(); }, [] { return NimbratypeFloat(); }, 0,
       "fp64_to_fp32(x)\n", ""},
      {"DoubleToFloatFinite", [] { return NimbratypeDouble(); }, [] { return NimbratypeFloat(); }, 1,
       "fp64_to_fp32(x)\n", "fp32_isFinite(fp64_to_fp32(x))\n"},
      {"IntToBool", Int, [] { return NimbratypeBool(); }, 0, "1\n0\n", ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // Another global that the rows switch. It is cleared after the loop so that no later test gets
    // the extra finiteness witnesses.
    ParasFloatFiniteVc = r.finite;
    CexprExecStateSet *set = CexprExecStateSetFromAssertions(AssertionListPrepend(With({}), nullptr));
    StackPush(set->states, T("x"));
    Nimbratype *from = r.from();
    Nimbratype *to = r.to();
    set = StackCast(set, from, to, &env);
    std::string got;
    for (CexprExecState *s = set->states; s != nullptr; s = s->next) got += Text(StackTop(s)) + "\n";
    EXPECT_EQ(got, r.want);
    EXPECT_EQ(Safety(set->witnesses), r.safety);
    NimbratypeFree(from);
    NimbratypeFree(to);
    Release(set);
  }
  ParasFloatFiniteVc = 0;
}

TEST_F(SolveTest, ConditionSortsAssertions) {
  ProgVar *g = EnvNewGlobalProgVar("g", CTypeBasic(CTYPE_INT), &env);
  struct Row {
    const char *name;
    std::vector<const char *> props;
    int32_t yes, no, dropped;
  };
  // The condition is g < 3 and the cell of g holds x. A state with x < 0 can only be true and one
  // with x = 7 only false. The refuted side then has an empty list and leaves a witness. Without
  // facts both lists get one assertion.
  const std::vector<Row> rows = {
      {"Open", {}, 1, 1, 0},
      {"OnlyTrue", {"(< x 0)"}, 1, 0, 1},
      {"OnlyFalse", {"(== x 7)"}, 0, 1, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Assertion *a = AssertionNew();
    for (const char *p : r.props) AssertionAddProp(a, b_->Formula(p));
    AssertionAddSep(a, SepNewDataAt(ExprValNewVar(g->addr_id), Int(), T("x")));
    Cexpr *cond = CexprNewBinop(C_OP_LT, CexprNewVar(g->id, Int()), CexprNewRawConst(3, Int()), Int());
    ConditionResult out;
    ExprExecConditionFromAssertions(&out, AssertionListPrepend(a, nullptr), cond, &env);
    int32_t yes = 0, no = 0;
    for (AssertionList *n = out.true_list; n != nullptr; n = n->next) yes++;
    for (AssertionList *n = out.false_list; n != nullptr; n = n->next) no++;
    EXPECT_EQ(yes, r.yes);
    EXPECT_EQ(no, r.no);
    // Pushing the signed constant 3 records its range witness in every row, so one is subtracted
    // before the count is compared with the dropped cases.
    EXPECT_EQ(Count(out.witnesses->safety) - 1, r.dropped) << "one range witness for the constant";
    AssertionListFree(out.true_list);
    AssertionListFree(out.false_list);
    WitnessSetFree(out.witnesses);
    CexprFree(cond);
  }
}

TEST(CexprExecDeathTest, CallStepMessages) {
  struct Row {
    const char *name;
    int which;
    const char *want;
  };
  const Row rows[] = {
      {"SpecWithoutName", 0, "function specification has no name"},
      {"LabelWithoutFunction", 1, "where (fn) on an argument requires a registered function address"},
      {"LabelNamesNoSpec", 2, "Cannot find the function spec name other for argument target"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::string out = FatalOf([&] {
      SymbolEnv env;
      EnvInitBuiltin(&env);
      InstallLocalListCallbacks();
      // The zeroed allocation leaves the fields not set below null. The name is copied with strdup
      // and may be null, which row 0 uses to get a specification without a name.
      auto spec = [](const char *name) {
        FuncSpec *s = static_cast<FuncSpec *>(calloc(1, sizeof(FuncSpec)));
        s->name = name != nullptr ? strdup(name) : nullptr;
        s->require = AssertionListPrepend(AssertionNew(), nullptr);
        s->post.ensure = AssertionListPrepend(AssertionNew(), nullptr);
        s->fp_spec_id = 999;
        return s;
      };
      auto function = [&](const char *name, FuncSpec *s) {
        CType *type = CTypeFunction(CTypeBasic(CTYPE_INT), nullptr);
        func_info *info = EnvNewFuncInfo(const_cast<char *>(name), CTypeBasic(CTYPE_INT), nullptr, nullptr, &env);
        info->specs = s;
        return EnvNewFunctionProgVar(name, type, info, &env);
      };
      // In row 0 the argument carries a label too, one that would fail as in row 1. The expected
      // message is nevertheless about the callee's specification, so that is examined before the
      // label of the argument.
      ProgVar *callee = function("callee", spec(r.which == 0 ? nullptr : "default"));
      ProgVar *target = function("target", spec("default"));
      ProgVar *fp = EnvNewGlobalProgVar("fp", CTypePointer(CTypeFunction(CTypeBasic(CTYPE_INT), nullptr)), &env);
      LogicVar *value = EnvNewLogicVar(LOGIC_FREE, "fv", &env);
      Assertion *a = AssertionNew();
      // The pointer's cell holds the free variable fv, which is not the address of a registered
      // function. In row 1 the label on fp therefore has no function whose specifications could be
      // searched.
      AssertionAddSep(a, SepNewDataAt(ExprValNewVar(fp->addr_id), NimbratypePointer(NimbratypeVoid()),
                                      ExprValNewVar(value->id)));
      Nimbratype *fn_type = NimbratypeFunction(NimbratypeInt(0), nullptr);
      // In row 2 the argument is a registered function, so its specifications are found. They
      // contain "default" and not the requested "other". The type is copied for the argument
      // because the original goes to the callee expression below.
      Cexpr *arg = r.which == 2 ? CexprNewVar(target->id, NimbratypeDeepCopy(fn_type))
                                : CexprNewVar(fp->id, NimbratypePointer(NimbratypeDeepCopy(fn_type)));
      arg->label = strdup(r.which == 2 ? "other" : "fn");
      CexprList *args = CexprListAppend(arg, CexprListNew());
      Cexpr *call = CexprNewCall(CexprNewVar(callee->id, fn_type), args, NimbratypeInt(0), nullptr);
      ExprExecRightValue(CexprExecStateSetFromAssertions(AssertionListPrepend(a, nullptr)), call, &env);
    });
    EXPECT_NE(out.find(r.want), std::string::npos) << out;
  }
}

}  // namespace
