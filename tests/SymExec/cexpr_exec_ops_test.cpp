// The operator table: value, ordered conditions and normaliser by operator
// and result type; case splits; the selection's fatal paths.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/CexprExecOps.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/Witness.h"
#include "semantics/nimbratype.h"
#include "smt/entail.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/smt/entail_notation.h"

namespace {

// Lets a unique_ptr release a type through NimbratypeFree. The tests pass bare pointers from get()
// to the functions under test and still free the type here, so those calls must not take the type
// over.
struct TypeDeleter {
  void operator()(Nimbratype *t) const { NimbratypeFree(t); }
};
using TypePtr = std::unique_ptr<Nimbratype, TypeDeleter>;

// Returns a new type that the caller has to free. The numeric argument selects signedness, 0 for
// signed and 1 for unsigned. "ptr" is a pointer to signed int. An unlisted name gives nullptr,
// which the tests pass on unchecked, so a new type name needs its own line here first.
Nimbratype *MakeType(const std::string &name) {
  if (name == "bool") return NimbratypeBool();
  if (name == "char") return NimbratypeInt8(0);
  if (name == "uchar") return NimbratypeInt8(1);
  if (name == "short") return NimbratypeInt16(0);
  if (name == "ushort") return NimbratypeInt16(1);
  if (name == "int") return NimbratypeInt(0);
  if (name == "uint") return NimbratypeInt(1);
  if (name == "long") return NimbratypeInt64(0);
  if (name == "ulong") return NimbratypeInt64(1);
  if (name == "int128") return NimbratypeInt128(0);
  if (name == "uint128") return NimbratypeInt128(1);
  if (name == "float") return NimbratypeFloat();
  if (name == "double") return NimbratypeDouble();
  if (name == "ldouble") return NimbratypeLongDouble();
  if (name == "ptr") return NimbratypePointer(NimbratypeInt(0));
  if (name == "void") return NimbratypeVoid();
  return nullptr;
}

// Fixture for the operator tests. It turns short prefix texts such as "(+ l r)" into terms and
// formulas over the environment of LogicEnvTest, so expected values can be written as strings. The
// names l and r are integers, f and g are 32-bit floats; a text that uses another name must
// declare it first, as ComparisonCases does with h and k.
class OpsTest : public LogicEnvTest {
 protected:
  // The base set-up has to run first, because the builder keeps working on env. The finiteness
  // option is a global, so it is put to 0 here to give each test the same start.
  void SetUp() override {
    LogicEnvTest::SetUp();
    b_ = std::make_unique<entail_notation::Builder>(&env);
    b_->Declare("l", "Z", LOGIC_FREE);
    b_->Declare("r", "Z", LOGIC_FREE);
    b_->Declare("f", "fp32", LOGIC_FREE);
    b_->Declare("g", "fp32", LOGIC_FREE);
    ParasFloatFiniteVc = 0;
  }
  // Several tests leave the option at 1. Clearing it again keeps that setting from reaching tests
  // outside this fixture that run in the same process.
  void TearDown() override {
    ParasFloatFiniteVc = 0;
    LogicEnvTest::TearDown();
  }
  // Builds an owned term for use as an expected value, so it can be a temporary inside an EXPECT.
  // Terms handed to a builder under test are made with b_->Term instead, since the builder's
  // result takes them over.
  ExprPtr T(const std::string &s) { return ExprPtr(b_->Term(s)); }
  // Compares the two lists in step, so the order of conditions counts as well as their content. An
  // empty want therefore demands a null list. The function takes got over and frees it, which is
  // why callers pass the result of a side condition directly.
  void ExpectConds(PropList *got, const std::vector<std::string> &want) {
    PropList *p = got;
    for (const std::string &w : want) {
      // Stops before p is dereferenced when got is shorter than want. The ASSERT returns from this
      // helper, not from the test that called it.
      ASSERT_NE(p, nullptr) << "missing " << w;
      PropPtr wp(b_->Formula(w));
      EXPECT_TRUE(PropositionCheckEqual(p->prop, wp.get())) << "want " << w;
      p = p->next;
    }
    EXPECT_EQ(p, nullptr) << "extra conditions";
    PropListFree(got);
  }
  std::unique_ptr<entail_notation::Builder> b_;
};

// n, MAX and MIN texts of each signed width.
struct Width {
  // The minimum is spelled with neg because it is a term, not a C literal. The 128-bit limits are
  // written through Zpow, as 2 to the 127 does not fit a 64-bit constant.
  const char *sname, *uname;
  int n;
  const char *max, *min;
};
const Width kWidths[] = {
    {"char", "uchar", 8, "127", "(neg 128)"},
    {"short", "ushort", 16, "32767", "(neg 32768)"},
    {"int", "uint", 32, "2147483647", "(neg 2147483648)"},
    {"long", "ulong", 64, "9223372036854775807", "(neg 9223372036854775808)"},
    {"int128", "uint128", 128, "(- (Zpow 2 127) 1)", "(neg (Zpow 2 127))"},
};

// One operator of the table. The sym text serves both as the trace label and as the head of the
// expected term, so "+" gives "(+ l r)". The condition texts are templates that Fill completes for
// a width.
struct OpRow {
  int op;
  const char *sym;
  // Conditions with MAX, MIN, N1 (n - 1) substituted; "R" the result term.
  std::vector<std::string> signed_conds, unsigned_conds;
  // True where the unsigned result is reduced to its width at 8 to 64 bits as well. Operators with
  // false here still wrap at 128 bits, apart from the right shift; the test adds that case itself.
  bool wraps_below_128;
};

// Completes a condition template for one width. For char and "+", "(<= R MAX)" becomes "(<= (+ l
// r) 127)", and for a shift "(<= r N1)" becomes "(<= r 7)". Matching is plain text search, so a
// template must not contain a capital R or one of the other markers for another purpose.
std::string Fill(std::string s, const Width &w, const char *res) {
  auto rep = [&](const std::string &from, const std::string &to) {
    // The search resumes after the inserted text, so a replacement that held its own marker could
    // not make the loop run forever.
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  };
  rep("MAX", w.max);
  rep("MIN", w.min);
  rep("N1", std::to_string(w.n - 1));
  rep("R", res);
  return s;
}

// Runs the ten operators over five widths in both signednesses, 100 combinations, and checks for
// each the value term, the ordered side conditions and the normaliser.
TEST_F(OpsTest, IntegerTableConditionsInOrder) {
  // Signed division has one quotient out of range: for char, -128 / -1 is 128, above 127. The
  // first condition excludes exactly that pair, and the remainder shares it. Unsigned division
  // needs just the nonzero divisor. A signed left shift bounds the result, the left operand and
  // the count, while the unsigned one bounds the count and wraps the result.
  const OpRow rows[] = {
      {C_OP_ADD, "+", {"(<= R MAX)", "(<= MIN R)"}, {}, true},
      {C_OP_SUB, "-", {"(<= R MAX)", "(<= MIN R)"}, {}, true},
      {C_OP_MUL, "*", {"(<= R MAX)", "(<= MIN R)"}, {}, true},
      {C_OP_DIV, "/", {"(or (!= l MIN) (!= r (neg 1)))", "(!= r 0)"}, {"(!= r 0)"}, false},
      {C_OP_MOD, "%", {"(or (!= l MIN) (!= r (neg 1)))", "(!= r 0)"}, {"(!= r 0)"}, false},
      {C_OP_SHL, "<<",
       {"(<= R (- (Zpow 2 N1) 1))", "(<= (neg (Zpow 2 N1)) R)", "(<= 0 l)", "(<= r N1)", "(<= 0 r)"},
       {"(<= r N1)", "(<= 0 r)"}, true},
      {C_OP_SHR, ">>", {"(<= 0 l)", "(<= r N1)", "(<= 0 r)"}, {"(<= r N1)", "(<= 0 r)"}, false},
      {C_OP_BAND, "&", {}, {}, false},
      {C_OP_BOR, "|", {}, {}, false},
      {C_OP_XOR, "^", {}, {}, false},
  };
  for (const Width &w : kWidths) {
    for (const OpRow &row : rows) {
      for (int is_unsigned = 0; is_unsigned < 2; is_unsigned++) {
        const char *tname = is_unsigned ? w.uname : w.sname;
        SCOPED_TRACE(std::string(tname) + " " + row.sym);
        TypePtr t(MakeType(tname)), it(MakeType("int"));
        // Shifts get an int count whatever the width of the left operand. The expected bound still
        // follows the left operand: for char shifted by an int, the count must be at most 7, not
        // 31.
        const Nimbratype *rt = (row.op == C_OP_SHL || row.op == C_OP_SHR) ? it.get() : t.get();
        BinaryValueBuilder value;
        PtrArithValueBuilder ptr;
        BinarySideCondition side;
        Normaliser norm;
        GetBinaryOpCallbacks(row.op, t.get(), t.get(), rt, &env, &value, &ptr, &side, &norm);
        // One of the two value builders is set and the other is left empty. That is how a caller
        // tells plain arithmetic from pointer arithmetic, so both sides are checked.
        ASSERT_TRUE(value);
        EXPECT_FALSE(ptr);
        std::string res = std::string("(") + row.sym + " l r)";
        // New terms are made for the value and again for the conditions further down, because each
        // call takes its operands over.
        ExprPtr built(value(b_->Term("l"), b_->Term("r")));
        EXPECT_TRUE(ExprValEqual(built.get(), T(res).get()));
        std::vector<std::string> want;
        for (const std::string &c : is_unsigned ? row.unsigned_conds : row.signed_conds) want.push_back(Fill(c, w, res.c_str()));
        ExpectConds(side(b_->Term("l"), b_->Term("r")), want);
        // The normaliser: unsigned wrap where the table says so.
        bool wraps = is_unsigned && (row.wraps_below_128 || (w.n == 128 && row.op != C_OP_SHR));
        // Here l stands for a computed result that is to be normalised. For uchar "+" the answer
        // is "(unsigned_last_nbits l 8)". For uint "/" it is l itself, and for uint128 "/" it is
        // wrapped to 128 bits. Signed types get l back, their range being covered by side
        // conditions instead.
        ExprPtr normalised(norm(b_->Term("l"), &env));
        std::string want_norm = wraps ? "(unsigned_last_nbits l " + std::to_string(w.n) + ")" : "l";
        EXPECT_TRUE(ExprValEqual(normalised.get(), T(want_norm).get())) << want_norm;
      }
    }
  }
}

// A step by 0 or by 1 is the value it steps from, so a long chain of them
// keeps the value, and every step's overflow bound built from it, of one size.
TEST_F(OpsTest, StepsByZeroOrOneAreTheValueTheyStepFrom) {
  // The left operand is l in all rows, so a row gives the operator, the right operand and the term
  // expected from the builder.
  struct Row {
    int32_t op;
    const char *right;
    const char *want;
  };
  // The shortcut is narrow: adding or subtracting the constant 0 and multiplying by the constant
  // 1. Multiplying by 0 and dividing by 1 stay as written, and so does "(neg 0)", which equals 0
  // but is not the constant itself. A wider simplification would change these expected terms.
  const Row rows[] = {
      {C_OP_ADD, "0", "l"},           {C_OP_SUB, "0", "l"},
      {C_OP_MUL, "1", "l"},           {C_OP_ADD, "1", "(+ l 1)"},
      {C_OP_MUL, "0", "(* l 0)"},     {C_OP_DIV, "1", "(/ l 1)"},
      {C_OP_MUL, "2", "(* l 2)"},     {C_OP_SUB, "(neg 0)", "(- l (neg 0))"},
  };
  TypePtr t(MakeType("int"));
  for (const Row &row : rows) {
    SCOPED_TRACE(std::to_string(row.op) + " " + row.right);
    BinaryValueBuilder value;
    PtrArithValueBuilder ptr;
    BinarySideCondition side;
    Normaliser norm;
    GetBinaryOpCallbacks(row.op, t.get(), t.get(), t.get(), &env, &value, &ptr, &side, &norm);
    ExprPtr built(value(b_->Term("l"), b_->Term(row.right)));
    EXPECT_TRUE(ExprValEqual(built.get(), T(row.want).get())) << row.want;
  }
  // A chain of 10,000 steps by 0 stays one variable.
  BinaryValueBuilder value;
  PtrArithValueBuilder ptr;
  BinarySideCondition side;
  Normaliser norm;
  GetBinaryOpCallbacks(C_OP_ADD, t.get(), t.get(), t.get(), &env, &value, &ptr, &side, &norm);
  ExprVal *chain = b_->Term("l");
  // Each call takes over the previous chain and returns its replacement, so only the last value
  // has to be freed. Without the shortcut this would build a term nested 10,000 deep.
  for (int i = 0; i < 10000; i++) chain = value(chain, b_->Term("0"));
  ExprPtr held(chain);
  EXPECT_TRUE(ExprValEqual(held.get(), T("l").get()));
}

// A constant expression is left alone when its value fits the width, and it is not folded: 3 + 4
// stays "(+ 3 4)". 3 - 4 is -1, below the unsigned range, and 256 is one above the 8-bit maximum
// of 255, so both are wrapped. In the signed 8-bit case -128 is the lowest value that fits and 128
// the first that does not.
TEST_F(OpsTest, UnsignedWrapLeavesFittingConstants) {
  ExprPtr a(UnsignedWrapNormalise(b_->Term("(+ 3 4)"), 32, &env));
  EXPECT_TRUE(ExprValEqual(a.get(), T("(+ 3 4)").get()));
  ExprPtr b(UnsignedWrapNormalise(b_->Term("(- 3 4)"), 32, &env));
  EXPECT_TRUE(ExprValEqual(b.get(), T("(unsigned_last_nbits (- 3 4) 32)").get()));
  ExprPtr c(UnsignedWrapNormalise(b_->Term("256"), 8, &env));
  EXPECT_TRUE(ExprValEqual(c.get(), T("(unsigned_last_nbits 256 8)").get()));
  ExprPtr d(UnsignedWrapNormalise(b_->Term("1"), 128, &env));  // 128 always wraps
  EXPECT_TRUE(ExprValEqual(d.get(), T("(unsigned_last_nbits 1 128)").get()));
  ExprPtr e(SignedWrapNormalise(b_->Term("(neg 128)"), 8, &env));
  EXPECT_TRUE(ExprValEqual(e.get(), T("(neg 128)").get()));
  ExprPtr f(SignedWrapNormalise(b_->Term("128"), 8, &env));
  EXPECT_TRUE(ExprValEqual(f.get(), T("(signed_last_nbits 128 8)").get()));
}

// With the option off, floating arithmetic carries no side conditions. With it on, the result must
// be finite, and division first asks for a nonzero divisor. The value term is the same in both
// settings.
TEST_F(OpsTest, FloatingOperatorsAndTheOption) {
  struct Row {
    int op;
    const char *value;
    std::vector<std::string> conds;
  } rows[] = {
      {C_OP_ADD, "(fp32_add f g)", {"(fp32_isFinite (fp32_add f g))"}},
      {C_OP_SUB, "(fp32_sub f g)", {"(fp32_isFinite (fp32_sub f g))"}},
      {C_OP_MUL, "(fp32_mul f g)", {"(fp32_isFinite (fp32_mul f g))"}},
      {C_OP_DIV, "(fp32_div f g)", {"(fp32_ne g 0.0f)", "(fp32_isFinite (fp32_div f g))"}},
  };
  TypePtr t(MakeType("float"));
  for (int option = 0; option < 2; option++) {
    // Set before the callbacks are fetched and left unchanged until the side condition has run, so
    // the test does not depend on which of the two steps reads the option.
    ParasFloatFiniteVc = option;
    for (const Row &row : rows) {
      SCOPED_TRACE(std::string(row.value) + (option ? " with option" : ""));
      BinaryValueBuilder value;
      PtrArithValueBuilder ptr;
      BinarySideCondition side;
      Normaliser norm;
      GetBinaryOpCallbacks(row.op, t.get(), t.get(), t.get(), &env, &value, &ptr, &side, &norm);
      ExprPtr built(value(b_->Term("f"), b_->Term("g")));
      EXPECT_TRUE(ExprValEqual(built.get(), T(row.value).get()));
      // An empty list is expected while the option is 0, so the divisor condition of the division
      // row is dropped then too.
      ExpectConds(side(b_->Term("f"), b_->Term("g")), option ? row.conds : std::vector<std::string>{});
    }
  }
}

// Covers the three pointer forms: integer plus pointer, pointer minus integer, and pointer minus
// pointer. The type arguments of the selection are the result, the left operand and the right
// operand, in that order.
TEST_F(OpsTest, PointerArithmetic) {
  TypePtr p(MakeType("ptr")), i(MakeType("int"));
  BinaryValueBuilder value;
  PtrArithValueBuilder ptr;
  BinarySideCondition side;
  Normaliser norm;
  GetBinaryOpCallbacks(C_OP_ADD, p.get(), i.get(), p.get(), &env, &value, &ptr, &side, &norm);
  EXPECT_FALSE(value);
  ASSERT_TRUE(ptr);
  // This is integer plus pointer, so the first operand r is the index and the second, l, is the
  // pointer. The expected offset has l as its base, which shows that the builder swaps them.
  ExprPtr got(ptr(b_->Term("r"), b_->Term("l"), NimbratypeInt(0)));
  ExprPtr want(ExprValNewPtrOffset(b_->Term("l"), b_->Term("r"), NimbratypeInt(0)));
  EXPECT_TRUE(ExprValEqual(got.get(), want.get()));
  // Adding to a pointer yields no conditions here, yet side is still set and can be called.
  EXPECT_EQ(side(b_->Term("l"), b_->Term("r")), nullptr);
  // Subtracting an integer is expressed as an offset by the negated index, so there is no separate
  // term for moving backwards.
  GetBinaryOpCallbacks(C_OP_SUB, p.get(), p.get(), i.get(), &env, &value, &ptr, &side, &norm);
  ExprPtr sub(ptr(b_->Term("l"), b_->Term("r"), NimbratypeInt(0)));
  ExprPtr want_sub(ExprValNewPtrOffset(b_->Term("l"), b_->Term("(neg r)"), NimbratypeInt(0)));
  EXPECT_TRUE(ExprValEqual(sub.get(), want_sub.get()));
  // The call differs from the previous one only in the right operand type, and that alone turns
  // the offset into a difference. The byte distance l - r is divided by the size of the element:
  // for a 4-byte int, addresses 108 and 100 would be 2 elements apart.
  GetBinaryOpCallbacks(C_OP_SUB, p.get(), p.get(), p.get(), &env, &value, &ptr, &side, &norm);
  ExprPtr diff(ptr(b_->Term("l"), b_->Term("r"), NimbratypeInt(0)));
  ExprPtr want_diff(ExprValNewBinop(EXPR_BINOP_DIV, b_->Term("(- l r)"), ExprValNewSizeOf(NimbratypeInt(0))));
  EXPECT_TRUE(ExprValEqual(diff.get(), want_diff.get()));
}

// Signed negation excludes the minimum, since negating -2147483648 gives 2147483648, one above the
// int maximum. Unsigned negation and complement have no condition and wrap to the width instead.
// Unary plus returns its operand unchanged, and negation of a pointer has neither condition nor
// wrap.
TEST_F(OpsTest, UnaryTable) {
  struct Row {
    int op;
    const char *type;
    const char *value;
    std::vector<std::string> conds;
    const char *normalised;  // of the operand l
  } rows[] = {
      {C_UNOP_NEG, "int", "(neg l)", {"(!= l (neg 2147483648))"}, "l"},
      {C_UNOP_NEG, "int128", "(neg l)", {"(!= l (neg (Zpow 2 127)))"}, "l"},
      {C_UNOP_NEG, "uint", "(neg l)", {}, "(unsigned_last_nbits l 32)"},
      {C_UNOP_BNOT, "uchar", "(~ l)", {}, "(unsigned_last_nbits l 8)"},
      {C_UNOP_BNOT, "int", "(~ l)", {}, "l"},
      {C_UNOP_PLUS, "short", "l", {}, "l"},
      {C_UNOP_NEG, "ptr", "(neg l)", {}, "l"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.value);
    TypePtr t(MakeType(row.type));
    UnarySideCondition side;
    Normaliser norm;
    GetUnaryOpCallbacks(row.op, t.get(), &side, &norm);
    // The value builder comes from a function of its own, unlike the binary case, where one call
    // fills in everything. Both calls must be given the same operator and type to fit together.
    ExprPtr built(GetUnaryValueBuilder(row.op, t.get())(b_->Term("l")));
    EXPECT_TRUE(ExprValEqual(built.get(), T(row.value).get()));
    ExpectConds(side(b_->Term("l")), row.conds);
    ExprPtr n(norm(b_->Term("l"), &env));
    EXPECT_TRUE(ExprValEqual(n.get(), T(row.normalised).get()));
  }
  TypePtr f(MakeType("float"));
  UnarySideCondition side;
  Normaliser norm;
  // Negating a float has a side condition under the option, so it is switched on before the
  // callbacks are fetched.
  ParasFloatFiniteVc = 1;
  GetUnaryOpCallbacks(C_UNOP_NEG, f.get(), &side, &norm);
  ExpectConds(side(b_->Term("f")), {"(fp32_isFinite (fp32_neg f))"});
  ExprPtr neg(GetUnaryValueBuilder(C_UNOP_NEG, f.get())(b_->Term("f")));
  EXPECT_TRUE(ExprValEqual(neg.get(), T("(fp32_neg f)").get()));
}

// Cases as (value, condition text or "-").
void ExpectCases(OpsTest *t, ValueCase *cases, const std::vector<std::pair<int, std::string>> &want,
                 entail_notation::Builder *b) {
  // Walks the cases in step with want, so their order is checked too, and then frees the whole
  // list. Callers therefore pass the result of a case function directly.
  ValueCase *c = cases;
  for (const auto &w : want) {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->value->tag, EXPR_VAL_CONST);
    EXPECT_EQ(c->value->const_value, static_cast<uint64_t>(w.first));
    // A "-" stands for a decided comparison, whose case has a null condition list rather than a
    // proposition that is trivially true.
    if (w.second == "-") {
      EXPECT_EQ(c->cond, nullptr);
    } else {
      ASSERT_NE(c->cond, nullptr);
      PropPtr p(b->Formula(w.second));
      EXPECT_TRUE(PropositionCheckEqual(c->cond->prop, p.get())) << w.second;
      EXPECT_EQ(c->cond->next, nullptr);
    }
    c = c->next;
  }
  EXPECT_EQ(c, nullptr);
  (void)t;
  // The values and conditions have to be released here, because ValueCaseListFreeNodes frees the
  // nodes alone. It must come last, as this loop still reads k->next.
  for (ValueCase *k = cases; k != nullptr; k = k->next) {
    ExprValFree(k->value);
    PropListFree(k->cond);
  }
  ValueCaseListFreeNodes(cases);
}

// A comparison of constants, or of a term with itself, is decided and gives a single case.
// Otherwise there are two, with value 0 under the complement first and value 1 under the
// comparison second.
TEST_F(OpsTest, ComparisonCases) {
  TypePtr i(MakeType("int")), f(MakeType("float")), d(MakeType("double"));
  ExpectCases(this, GetCompareCases(C_OP_LT, i.get(), i.get())(b_->Term("3"), b_->Term("5")), {{1, "-"}}, b_.get());
  ExpectCases(this, GetCompareCases(C_OP_GE, i.get(), i.get())(b_->Term("3"), b_->Term("5")), {{0, "-"}}, b_.get());
  ExpectCases(this, GetCompareCases(C_OP_NE, i.get(), i.get())(b_->Term("l"), b_->Term("l")), {{0, "-"}}, b_.get());
  ExpectCases(this, GetCompareCases(C_OP_EQ, i.get(), i.get())(b_->Term("l"), b_->Term("l")), {{1, "-"}}, b_.get());
  ExpectCases(this, GetCompareCases(C_OP_LT, i.get(), i.get())(b_->Term("l"), b_->Term("r")),
              {{0, "(>= l r)"}, {1, "(< l r)"}}, b_.get());
  ExpectCases(this, GetCompareCases(C_OP_LE, i.get(), i.get())(b_->Term("l"), b_->Term("r")),
              {{0, "(> l r)"}, {1, "(<= l r)"}}, b_.get());
  // Without the option the false case of a floating < is the negation: NaN
  // takes the false branch in C.
  ExpectCases(this, GetCompareCases(C_OP_LT, f.get(), f.get())(b_->Term("f"), b_->Term("g")),
              {{0, "(not (fp32_lt f g))"}, {1, "(fp32_lt f g)"}}, b_.get());
  // Equality can use fp32_ne for its false case even without the option. A NaN operand makes ==
  // false and != true, so the two are exact opposites, which < and >= are not.
  ExpectCases(this, GetCompareCases(C_OP_EQ, f.get(), f.get())(b_->Term("f"), b_->Term("g")),
              {{0, "(fp32_ne f g)"}, {1, "(fp32_eq f g)"}}, b_.get());
  // From here on the false case of < is >= itself. That step needs operands that are not NaN, and
  // the side conditions checked below demand finite ones.
  ParasFloatFiniteVc = 1;
  ExpectCases(this, GetCompareCases(C_OP_LT, f.get(), f.get())(b_->Term("f"), b_->Term("g")),
              {{0, "(fp32_ge f g)"}, {1, "(fp32_lt f g)"}}, b_.get());
  ExpectConds(GetCompareSideCondition(f.get(), f.get())(b_->Term("f"), b_->Term("g")),
              {"(fp32_isFinite f)", "(fp32_isFinite g)"});
  // Mixed float and double compares at fp64.
  b_->Declare("h", "fp64", LOGIC_FREE);
  b_->Declare("k", "fp64", LOGIC_FREE);
  ExpectCases(this, GetCompareCases(C_OP_GT, f.get(), d.get())(b_->Term("h"), b_->Term("k")),
              {{0, "(fp64_le h k)"}, {1, "(fp64_gt h k)"}}, b_.get());
  // Logical not compares with 0: the constant 0 gives 1, a nonzero constant such as 7 gives 0, and
  // a symbolic operand is split with the 0 result first.
  ExpectCases(this, GetLogicalNotCases()(b_->Term("0")), {{1, "-"}}, b_.get());
  ExpectCases(this, GetLogicalNotCases()(b_->Term("7")), {{0, "-"}}, b_.get());
  ExpectCases(this, GetLogicalNotCases()(b_->Term("l")), {{0, "(!= l 0)"}, {1, "(== l 0)"}}, b_.get());
}

// The false case of a floating comparison must keep the NaN that C sends
// down that path: after `if (f < 0) return 0; return f;` the return value is
// not known to be >= 0. Each row: the comparison, the complement the false
// case would otherwise assume.
TEST_F(OpsTest, FloatFalseCaseKeepsNaN) {
  TypePtr f(MakeType("float"));
  struct Row {
    int op;
    const char *complement;
  } rows[] = {
      {C_OP_LT, "(fp32_ge f 0.0f)"},
      {C_OP_LE, "(fp32_gt f 0.0f)"},
      {C_OP_GT, "(fp32_le f 0.0f)"},
      {C_OP_GE, "(fp32_lt f 0.0f)"},
  };
  // Asks the solver whether sources prove goal; a status of 1 means proved. The status is read
  // before the result is freed. The sources are borrowed, so the same list can serve several
  // questions and the caller frees it.
  auto entails = [&](const PropList *sources, const std::string &goal) {
    PropList *targets = PropListPrepend(b_->Formula(goal), nullptr);
    PropEntailResult *res = PropEntail(sources, targets, &env);
    int32_t status = res->status;
    PropEntailResultFree(res);
    PropListFree(targets);
    return status;
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.complement);
    ValueCase *cases = GetCompareCases(row.op, f.get(), f.get())(b_->Term("f"), b_->Term("0.0f"));
    ASSERT_NE(cases, nullptr);
    // The rest of the loop relies on the first case being the false one, so its value is checked
    // before its condition is used.
    ASSERT_EQ(cases->value->const_value, 0u);
    // A deep copy gives the condition a lifetime of its own, apart from the case list that is
    // released at the end of the loop.
    PropList *false_case = PropListDeepCopy(cases->cond);
    // f may be NaN on the false path: the complement is not proved.
    EXPECT_NE(entails(false_case, row.complement), 1);
    // Twin: once f is known not to be NaN the same false case proves it, so
    // the refusal above comes from NaN alone.
    PropList *not_nan = PropListPrepend(b_->Formula("(fp32_eq f f)"), PropListDeepCopy(false_case));
    // For the first row the sources are "not f < 0" and "f == f". The second fails for NaN, so f
    // is ordered against 0 and f >= 0 follows.
    EXPECT_EQ(entails(not_nan, row.complement), 1);
    PropListFree(not_nan);
    PropListFree(false_case);
    for (ValueCase *k = cases; k != nullptr; k = k->next) {
      ExprValFree(k->value);
      PropListFree(k->cond);
    }
    ValueCaseListFreeNodes(cases);
  }
  // With the option the operands carry finiteness obligations and the false
  // case is the complement itself.
  ParasFloatFiniteVc = 1;
  ExpectCases(this, GetCompareCases(C_OP_LT, f.get(), f.get())(b_->Term("f"), b_->Term("0.0f")),
              {{0, "(fp32_ge f 0.0f)"}, {1, "(fp32_lt f 0.0f)"}}, b_.get());
}

// The order of the two bounds depends on the type: bool gives the lower bound first, char the
// upper one. Unsigned int and pointers give no conditions. The value v is passed to several calls
// and freed once by its ExprPtr, so these functions borrow it.
TEST_F(OpsTest, ConstantRanges) {
  TypePtr bo(MakeType("bool")), c(MakeType("char")), u(MakeType("uint")), p(MakeType("ptr"));
  ExprPtr v = T("l");
  ExpectConds(ConstRangeConditions(v.get(), bo.get()), {"(<= 0 l)", "(<= l 1)"});
  ExpectConds(ConstRangeConditions(v.get(), c.get()), {"(<= l 127)", "(<= (neg 128) l)"});
  EXPECT_EQ(ConstRangeConditions(v.get(), u.get()), nullptr);
  EXPECT_EQ(ConstRangeConditions(v.get(), p.get()), nullptr);
  Assertion *a = AssertionNew();
  // A type without range conditions gives no witness at all, while char, which has two bounds,
  // gives one. The witness is released as a list.
  EXPECT_EQ(ConstRangeWit(v.get(), u.get(), a, &env), nullptr);
  SafetyCheckerWit *w = ConstRangeWit(v.get(), c.get(), a, &env);
  ASSERT_NE(w, nullptr);
  SafetyCheckerWitListFree(w);
  AssertionFree(a);
}

using OpsDeathTest = OpsTest;

// Each EXPECT_EXIT runs its statement in a child process, so the exit does not end the test. The
// messages are regular expressions, hence the escaped brackets and the digit pattern in place of a
// fixed source position.
TEST_F(OpsDeathTest, SelectionFatalPaths) {
  TypePtr i(MakeType("int")), p(MakeType("ptr")), f(MakeType("float")), bo(MakeType("bool")), d(MakeType("double"));
  BinaryValueBuilder value;
  PtrArithValueBuilder ptr;
  BinarySideCondition side;
  Normaliser norm;
  // The types are given as result, left operand, right operand, the same order that
  // GetBinaryOpCallbacks takes.
  auto get = [&](int op, Nimbratype *r, Nimbratype *l, Nimbratype *rr) {
    GetBinaryOpCallbacks(op, r, l, rr, &env, &value, &ptr, &side, &norm);
  };
  // Comparisons and the logical operators have no entry in this table. Comparisons are handled by
  // GetCompareCases, which splits into cases instead of building one value.
  EXPECT_EXIT(get(C_OP_LT, i.get(), i.get(), i.get()), testing::ExitedWithCode(1), "Unknown binary operator");
  EXPECT_EXIT(get(C_OP_LOR, i.get(), i.get(), i.get()), testing::ExitedWithCode(1), "Unknown binary operator");
  EXPECT_EXIT(get(C_OP_ADD, i.get(), f.get(), i.get()), testing::ExitedWithCode(1),
              "Internal check failed: NimbratypeIsIntType\\(expr1_type\\) && NimbratypeIsIntType\\(expr2_type\\) "
              "\\(SymExec/SymExec/CexprExec:[0-9]+\\)");
  EXPECT_EXIT(get(C_OP_ADD, p.get(), p.get(), f.get()), testing::ExitedWithCode(1),
              "Internal check failed: NimbratypeIsIntType\\(expr2_type\\)");
  EXPECT_EXIT(get(C_OP_ADD, p.get(), f.get(), p.get()), testing::ExitedWithCode(1),
              "Internal check failed: NimbratypeIsIntType\\(expr1_type\\)");
  // A pointer result needs a pointer among the operands; with two integers none of the pointer
  // forms applies.
  EXPECT_EXIT(get(C_OP_ADD, p.get(), i.get(), i.get()), testing::ExitedWithCode(1),
              "ExprExecRightValue: unknown pointer type");
  EXPECT_EXIT(get(C_OP_ADD, bo.get(), i.get(), i.get()), testing::ExitedWithCode(1), "ExprExecRightValue: type error");
  EXPECT_EXIT(get(C_OP_SUB, bo.get(), i.get(), i.get()), testing::ExitedWithCode(1), "type : _Bool");
  EXPECT_EXIT(get(C_OP_MUL, p.get(), i.get(), i.get()), testing::ExitedWithCode(1), "ExprExecRightValue: unknown type");
  // Remainder, bitwise and shift operators have no floating form, so a floating result type is
  // refused for them.
  EXPECT_EXIT(get(C_OP_MOD, f.get(), f.get(), f.get()), testing::ExitedWithCode(1), "ExprExecRightValue: unknown type");
  EXPECT_EXIT(get(C_OP_BAND, d.get(), d.get(), d.get()), testing::ExitedWithCode(1), "type : double");
  EXPECT_EXIT(get(C_OP_SHR, f.get(), f.get(), i.get()), testing::ExitedWithCode(1), "ExprExecRightValue: unknown type");
  // A float result with an int operand is an error: the selection does no conversion, so operands
  // must already have the floating type.
  EXPECT_EXIT(get(C_OP_ADD, f.get(), f.get(), i.get()), testing::ExitedWithCode(1), "ExprExecRightValue: type error");
}

}  // namespace
