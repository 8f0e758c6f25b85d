// Folding and simplification of logic terms over the prelude's built-ins.
#include "assertions/const_fold.h"

#include <functional>
#include <vector>

#include "SymExec/Paras.h"
#include "common/memory.h"
#include "semantics/bigconst.h"
#include "semantics/renaming.h"
#include "tests/assertions/logic_fixture.h"

namespace {

// Builds small logic terms, runs them through constant folding, simplification, pointer-offset
// lowering and the list helpers, and compares the outcome as text. Values are compared as hex text
// through Fold, whole terms as a structural dump through Simplified. Both helpers take over the
// term they are given and free it, so a term can be passed to them just once. Table rows hold
// builder functions, so a term comes into being only when its row runs. Cases that end the program
// run under EXPECT_EXIT in a child process.
class ConstFoldTest : public LogicEnvTest {
 protected:
  // ParasArch is global and one test switches it to 64, so the parameters are reset after each
  // test. Without this the 32-bit expectations, such as SIZE_MAX being 0xFFFFFFFF, would depend on
  // the order of the tests.
  void TearDown() override {
    ParasReset();
    LogicEnvTest::TearDown();
  }

  // An application of the prelude's built-in of that name.
  ExprVal *B(const char *name, std::initializer_list<ExprVal *> args) {
    // The built-in is found through the environment, so this works only while the name still
    // resolves there. A test that renames a built-in has to build its terms before the renaming.
    LogicVar *var = EnvFindBuiltinExtern(name, &env);
    EXPECT_NE(var, nullptr) << name;
    return ExprValNewApp(var->id, PolyTypeListNew(), List(args));
  }
  // The explicit type argument Z makes the dump read "app nil [Z]", the same text that ListDump
  // writes.
  ExprVal *Nil() { return ExprValNewApp(EnvFindBuiltinExtern("nil", &env)->id, Types({TZ()}), List({})); }
  // Lists are nested from the right: Cons(C(1), Cons(C(2), Nil())) is the list 1, 2. Ending in a
  // variable instead of Nil gives an open list whose length is unknown.
  ExprVal *Cons(ExprVal *h, ExprVal *t) {
    return ExprValNewApp(EnvFindBuiltinExtern("cons", &env)->id, Types({TZ()}), List({h, t}));
  }
  // Negative operands are written as a negation over a positive constant, so Neg(C(7)) stands for
  // -7. Simplified results have the same shape.
  static ExprVal *Neg(ExprVal *e) { return ExprValNewUnop(EXPR_UNOP_NEG, e); }
  static ExprVal *Bin(int32_t op, ExprVal *a, ExprVal *b) { return ExprValNewBinop(op, a, b); }
  static ExprVal *S(const char *text) { return ExprValNewStringLit(text); }

  // The fold as hex text, "none" without a value.
  std::string Fold(ExprVal *term) {
    // Ownership passes to this pointer first, so the term is freed on both return paths.
    ExprPtr owned(term);
    BigConst *value = ConstantFold(term, &env);
    if (value == nullptr) return "none";
    // The hex string and the value are separate allocations: Owned frees the string, and the value
    // is freed below. The text puts the sign in front and pads to whole bytes, so 1024 reads
    // 0x0400 and -2 reads -0x02.
    std::string text = dump::Owned(BigConstToHexString(value));
    BigConstFree(value);
    return text;
  }
  std::string Simplified(ExprVal *term) {
    ExprPtr owned(term);
    // The simplified term is owned apart from the input, and both are released when the helper
    // returns.
    ExprPtr result(ExprValSimplify(term, &env));
    EXPECT_TRUE(ExprValEqual(term, owned.get()));
    return D(result.get());
  }
  // The dump of a list over Z of those constants, as the simplifier builds it.
  static std::string ListDump(std::vector<uint64_t> values, int depth = 0) {
    // The tail of a cons is its second child, so each element moves the rest one level deeper. For
    // 7, 8 the text is a cons with const 7 at indent two, then a cons at indent two with const 8
    // and the nil at indent four. An empty vector leaves just the nil line.
    std::string out;
    for (uint64_t v : values) {
      out += std::string(depth * 2, ' ') + "app cons [Z]\n";
      out += std::string(depth * 2 + 2, ' ') + "const " + std::to_string(v) + "\n";
      ++depth;
    }
    return out + std::string(depth * 2, ' ') + "app nil [Z]\n";
  }
};

// The expected text is hex or "none" in the folding table and a full dump in the simplification
// table.
struct Row {
  const char *name;
  std::function<ExprVal *()> build;
  std::string expected;
};

// Missing knowledge gives "none" and does not stop the run: a variable operand, an open list, an
// absent argument or a negative exponent. A list's length needs only its spine, so a list holding
// 1 and x still has length 2. The name alone does not make a built-in, as the INT_MAX term made by
// App has no value while the one made by B does.
TEST_F(ConstFoldTest, FoldsIntegerTermsAndBuiltins) {
  // Signed cases fix the rounding: -7 / 2 truncates to -3 and leaves remainder -1, since -3 * 2 -
  // 1 = -7, while shifting -5 right by one rounds down to -3. The low 8 bits of 255 read as signed
  // give 255 - 256 = -1, and the low 4 bits of -1 read as unsigned give 15. The pointer offset is
  // 8 + 2 * 4 = 16.
  const Row rows[] = {
      {"IntMin", [&] { return B("INT_MIN", {}); }, "-0x80000000"},
      {"IntMaxIgnoresArguments", [&] { return B("INT_MAX", {V("x")}); }, "0x7FFFFFFF"},
      {"UintMax", [&] { return B("UINT_MAX", {}); }, "0xFFFFFFFF"},
      {"Int64Min", [&] { return B("INT64_MIN", {}); }, "-0x8000000000000000"},
      {"SizeMaxUnder32Bits", [&] { return B("SIZE_MAX", {}); }, "0xFFFFFFFF"},
      {"AddrMaxUnder32Bits", [&] { return B("ADDR_MAX", {}); }, "0xFFFFFFFF"},
      {"Pow", [&] { return B("Zpow", {C(2), C(10)}); }, "0x0400"},
      {"PowOfZeroExponent", [&] { return B("Zpow", {C(7), C(0)}); }, "0x01"},
      {"PowOfNegativeExponent", [&] { return B("Zpow", {C(2), Neg(C(1))}); }, "none"},
      {"PowMissingArgument", [&] { return B("Zpow", {C(2)}); }, "none"},
      {"PowOfVariable", [&] { return B("Zpow", {V("x"), C(2)}); }, "none"},
      {"SignedLastBits", [&] { return B("signed_last_nbits", {C(255), C(8)}); }, "-0x01"},
      {"UnsignedLastBits", [&] { return B("unsigned_last_nbits", {Neg(C(1)), C(4)}); }, "0x0F"},
      {"StringLength", [&] { return B("StringLength", {S("abc")}); }, "0x03"},
      {"StringLengthOfVariable", [&] { return B("StringLength", {V("s")}); }, "none"},
      {"ConsListLength", [&] { return B("string_length", {Cons(C(1), Cons(V("x"), Nil()))}); },
       "0x02"},
      {"OpenListLength", [&] { return B("string_length", {Cons(C(1), V("l"))}); }, "none"},
      {"AsciiToZ", [&] { return B("AsciiToZ", {C(65)}); }, "0x41"},
      {"AsciiToZOutOfRange", [&] { return B("AsciiToZ", {C(300)}); }, "none"},
      {"NotABuiltin", [&] { return App("INT_MAX", {}); }, "none"},
      {"Subtraction", [&] { return Bin(EXPR_BINOP_SUB, C(3), C(5)); }, "-0x02"},
      {"DivisionTruncates", [&] { return Bin(EXPR_BINOP_DIV, Neg(C(7)), C(2)); }, "-0x03"},
      {"ModuloTakesDividendSign", [&] { return Bin(EXPR_BINOP_MOD, Neg(C(7)), C(2)); }, "-0x01"},
      {"ArithmeticShiftRight", [&] { return Bin(EXPR_BINOP_SHR, Neg(C(5)), C(1)); }, "-0x03"},
      {"BitNot", [&] { return ExprValNewUnop(EXPR_UNOP_BNOT, C(5)); }, "-0x06"},
      {"LogicalNot", [&] { return ExprValNewUnop(EXPR_UNOP_NOT, C(0)); }, "0x01"},
      {"DivisionOfVariableByZero", [&] { return Bin(EXPR_BINOP_DIV, V("x"), C(0)); }, "none"},
      {"SizeOf", [&] { return ExprValNewSizeOfStore(StoreCTypeInt64(0)); }, "0x08"},
      {"PointerOffset",
       [&] { return ExprValNewPtrOffsetStore(C(8), C(2), StoreCTypeInt32(0)); }, "0x10"},
      {"StringLiteral", [&] { return S("abc"); }, "none"},
      {"Null", [&] { return nullptr; }, "none"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Fold(row.build()), row.expected);
  }
}

TEST_F(ConstFoldTest, AddressMaximaFollowTheDataModel) {
  for (int32_t arch : {32, 64}) {
    SCOPED_TRACE(arch);
    // The data model is read when folding happens, so setting it here affects the terms built and
    // folded below. TearDown puts it back.
    ParasArch = arch;
    std::string expected = arch == 64 ? "0xFFFFFFFFFFFFFFFF" : "0xFFFFFFFF";
    for (const char *name : {"SIZE_MAX", "PTR_MAX", "ADDR_MAX"}) {
      EXPECT_EQ(Fold(B(name, {})), expected) << name;
    }
    // UINT_MAX keeps 32 bits under both settings, unlike the three address-sized maxima above.
    EXPECT_EQ(Fold(B("UINT_MAX", {})), "0xFFFFFFFF");
  }
}

// A term that cannot be evaluated as a whole keeps its shape, but its operands are still
// simplified: the StringToList row past the limit stays an application while 1024 + 1 inside it
// becomes 1025.
TEST_F(ConstFoldTest, SimplifiesTerms) {
  // A constant node holds 64 bits, so 2^63 folds but 2^64 stays an application. StringToList pads
  // with zeros up to the requested length, so "ab" with 4 gives 97, 98, 0, 0. c_string appends one
  // zero, and only when each element is a known constant and the list is closed: 104 and 100 + 5
  // give 104, 105, 0. A character picked from a literal is wrapped in ZToAscii, so index 1 of
  // "abc" gives code 98.
  const Row rows[] = {
      {"PowNeedingNineDigitsStays", [&] { return B("Zpow", {C(2), C(64)}); },
       "app Zpow\n  const 2\n  const 64\n"},
      {"PowOf63Folds", [&] { return B("Zpow", {C(2), C(63)}); }, "const 9223372036854775808\n"},
      {"NegativeDifference", [&] { return Bin(EXPR_BINOP_SUB, C(3), C(5)); }, "neg\n  const 2\n"},
      {"KnownPartsOfOpenSum", [&] { return Add(V("x"), Bin(EXPR_BINOP_MUL, C(2), C(3))); },
       "add\n  app x\n  const 6\n"},
      {"StringToList", [&] { return B("StringToList", {S("ab"), C(4)}); },
       ListDump({97, 98, 0, 0})},
      {"StringToListOfHighBytes", [&] { return B("StringToList", {S("\xff"), C(1)}); },
       ListDump({255})},
      {"StringToListAtTheLimit", [&] { return B("StringToList", {S(""), C(1024)}); },
       ListDump(std::vector<uint64_t>(1024, 0))},
      {"StringToListPastTheLimit",
       [&] { return B("StringToList", {S("ab"), Add(C(1024), C(1))}); },
       "app StringToList\n  string \"ab\"\n  const 1025\n"},
      {"StringToListOfZero", [&] { return B("StringToList", {S("ab"), C(0)}); }, ListDump({})},
      {"StringToListOfVariable", [&] { return B("StringToList", {S("ab"), V("n")}); },
       "app StringToList\n  string \"ab\"\n  app n\n"},
      {"CString", [&] { return B("c_string", {Cons(C(104), Cons(Add(C(100), C(5)), Nil()))}); },
       ListDump({104, 105, 0})},
      {"CStringOfOpenElement", [&] { return B("c_string", {Cons(V("x"), Nil())}); },
       "app c_string\n  app cons [Z]\n    app x\n    app nil [Z]\n"},
      {"CStringOfOpenList", [&] { return B("c_string", {Cons(C(1), V("l"))}); },
       "app c_string\n  app cons [Z]\n    const 1\n    app l\n"},
      {"StringElement", [&] { return ExprValNewIndex(S("abc"), C(1)); },
       "app ZToAscii\n  const 98\n"},
      {"StringElementPastTheEnd", [&] { return ExprValNewIndex(S("abc"), C(3)); },
       "index\n  string \"abc\"\n  const 3\n"},
      {"ReplacedElement",
       [&] {
         // The list is five zeros with position 2 replaced by x. Asking for position 2 hits the
         // replacement, so x comes back although it has no constant value.
         return ExprValNewIndex(B("replace_Znth", {C(2), V("x"), B("repeat_Z", {C(0), C(5)})}),
                                C(2));
       },
       "app x\n"},
      {"KeptElement",
       [&] {
         // Position 4 differs from the replaced position 2, so the lookup goes on into the repeat,
         // where 4 is below the length 5 and gives 0.
         return ExprValNewIndex(B("replace_Znth", {C(2), V("x"), B("repeat_Z", {C(0), C(5)})}),
                                C(4));
       },
       "const 0\n"},
      {"ElementPastTheRepeat",
       [&] {
         // Position 7 lies outside the five elements, so the index term stays whole, with its list
         // as it was.
         return ExprValNewIndex(B("replace_Znth", {C(2), V("x"), B("repeat_Z", {C(0), C(5)})}),
                                C(7));
       },
       "index\n  app replace_Znth\n    const 2\n    app x\n    app repeat_Z\n      const 0\n"
       "      const 5\n  const 7\n"},
      {"ConsElement", [&] { return ExprValNewIndex(Cons(V("x"), Cons(Add(C(1), C(1)), Nil())), C(1)); },
       "const 2\n"},
      {"ExpandedStringElement",
       [&] { return ExprValNewIndex(B("StringToList", {S("ab"), C(4)}), C(3)); }, "const 0\n"},
      {"ElementOfOpenIndex", [&] { return ExprValNewIndex(Cons(C(1), Nil()), V("i")); },
       "index\n  app cons [Z]\n    const 1\n    app nil [Z]\n  app i\n"},
      {"Null", [&] { return nullptr; }, "null\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Simplified(row.build()), row.expected);
  }
}

TEST_F(ConstFoldTest, RenamedBuiltinsStayUnevaluated) {
  // Both terms must be built before the renamings, because afterwards the lookup inside B no
  // longer finds Zpow. The applications keep their ids and so remain valid terms.
  ExprVal *pow = B("Zpow", {C(2), C(3)});
  ExprVal *open_pow = B("Zpow", {C(2), Add(C(1), C(2))});
  EnvAddCoqRenaming(xstrdup("Zpow"), xstrdup("Z.pow"), &env);
  EnvAddLeanRenaming("ZToAscii", "Char.ofNat", &env);
  EXPECT_EQ(Fold(pow), "none");
  // The exponent 1 + 2 still becomes 3, but the application is not evaluated to 8, since the
  // renamed symbol no longer counts as the built-in.
  EXPECT_EQ(Simplified(open_pow), "app Zpow\n  const 2\n  const 3\n");
  // A renaming for either prover, Coq or Lean, is enough to hide the built-in from the lookup.
  EXPECT_EQ(EnvFindBuiltinExtern("Zpow", &env), nullptr);
  EXPECT_EQ(EnvFindBuiltinExtern("ZToAscii", &env), nullptr);
  // Without the character built-in the code itself is the element.
  EXPECT_EQ(Simplified(ExprValNewIndex(S("abc"), C(1))), "const 98\n");
}

TEST_F(ConstFoldTest, ListsOfSimplifiedElements) {
  // A null list and an empty list are kept apart: null gives null, while an empty list gives a new
  // empty list.
  EXPECT_EQ(ExprValListSimplify(nullptr, &env), nullptr);
  ExprValList *none = List({});
  ExprValList *empty = ExprValListSimplify(none, &env);
  EXPECT_NE(empty, none);
  ExprValList *source = List({Add(C(1), C(2)), V("x")});
  ExprValList *result = ExprValListSimplify(source, &env);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(ExprValListIsEmpty(empty));
  // This is an assertion that leaves the test on failure, because the lines below follow the nodes
  // of the result.
  ASSERT_EQ(ExprValListLength(result), 2);
  EXPECT_EQ(D(result->head->value), "const 3\n");
  EXPECT_EQ(D(result->head->next->value), "app x\n");
  // The source element still dumps as an addition, which shows that simplifying built new elements
  // and left the source list alone.
  EXPECT_EQ(D(source->head->value), "add\n  const 1\n  const 2\n");
  // Source and result lists share no ownership, so all four are freed one by one.
  ExprValListFree(none);
  ExprValListFree(empty);
  ExprValListFree(source);
  ExprValListFree(result);
}

TEST_F(ConstFoldTest, LowersPointerOffsets) {
  // A chain of two offsets with different element types: p moved by i 32-bit elements, then by j
  // 64-bit elements.
  ExprPtr offset(ExprValNewPtrOffsetStore(
      ExprValNewPtrOffsetStore(V("p"), V("i"), StoreCTypeInt32(0)), V("j"), StoreCTypeInt64(0)));
  // With an environment the element sizes are known, so the chain becomes (p + i * 4) + j * 8.
  ExprPtr with_env(ExprValLowerPtrOffset(offset.get(), &env));
  EXPECT_EQ(D(with_env.get()),
            "add\n  add\n    app p\n    mul\n      app i\n      const 4\n"
            "  mul\n    app j\n    const 8\n");
  // Without an environment no size can be computed, so the factors stay symbolic sizeof terms over
  // the two element types. The expected text takes those types from the original chain.
  ExprPtr without_env(ExprValLowerPtrOffset(offset.get(), nullptr));
  EXPECT_EQ(D(without_env.get()),
            "add\n  add\n    app p\n    mul\n      app i\n      sizeof " +
                dump::StoreText(offset->ptr_offset.base->ptr_offset.element, &env) +
                "\n  mul\n    app j\n    sizeof " +
                dump::StoreText(offset->ptr_offset.element, &env) + "\n");
  // Only a top-level chain is lowered.
  ExprPtr inner(Add(V("q"), ExprValNewPtrOffsetStore(V("p"), C(1), StoreCTypeInt32(0))));
  // The root here is an addition, so the offset below it is copied unchanged.
  ExprPtr copy(ExprValLowerPtrOffset(inner.get(), &env));
  EXPECT_TRUE(ExprValEqual(copy.get(), inner.get()));
  EXPECT_EQ(ExprValLowerPtrOffset(nullptr, &env), nullptr);
}

TEST_F(ConstFoldTest, BuildsListsAndReadsValues) {
  const uint64_t values[] = {7, 8};
  ExprPtr list(ExprValZListFromValues(values, 2, &env));
  EXPECT_EQ(D(list.get()), ListDump({7, 8}));
  // The start value differs from the true length, so the check below passes only if the call
  // writes the count.
  uint64_t count = 99;
  EXPECT_TRUE(ExprValConsListLength(list.get(), &env, &count));
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(ExprValIsBuiltinApp(list.get(), &env, "cons"));
  EXPECT_FALSE(ExprValIsBuiltinApp(list.get(), &env, "nil"));
  // Position 2 is one past the last element of a two-element list, which gives null and not a
  // failure.
  ExprPtr past(ExprValListElementAt(list.get(), 2, &env));
  EXPECT_EQ(past, nullptr);

  uint64_t out = 0;
  // The value -1 is below the unsigned range. From here on each result replaces big, and only the
  // last one is freed at the end.
  BigConst *big = BigConstNegate(BigConstFromUint64(1));
  EXPECT_FALSE(BigConstToUint64IfFits(big, &out));
  // Negating -1 gives 1, and 1 * UINT64_MAX is the largest value that fits.
  big = BigConstMul(BigConstNegate(big), BigConstFromUint64(UINT64_MAX));
  EXPECT_TRUE(BigConstToUint64IfFits(big, &out));
  EXPECT_EQ(out, UINT64_MAX);
  // One more gives 2^64, the first value that does not fit.
  big = BigConstAdd(big, BigConstFromUint64(1));
  EXPECT_FALSE(BigConstToUint64IfFits(big, &out));
  EXPECT_FALSE(BigConstToUint64IfFits(nullptr, &out));
  // The sign goes into a separate negation node, so the magnitude may use all 64 bits, beyond the
  // range of a signed 64-bit integer.
  ExprPtr huge_neg(ExprValFromConstant(BigConstNegate(BigConstFromUint64(UINT64_MAX))));
  EXPECT_EQ(D(huge_neg.get()), "neg\n  const 18446744073709551615\n");
  EXPECT_EQ(ExprValFromConstant(nullptr), nullptr);
  BigConstFree(big);
}

TEST_F(ConstFoldTest, ConstantErrorsEndTheRun) {
  // The message is matched against the child's error output, where it may be just a part of the
  // text.
  struct Case {
    const char *name;
    std::function<ExprVal *()> build;
    const char *message;
  };
  // A variable beside the division does not hide the error: the sum with y has no value anyway,
  // yet folding reaches 1 / 0 and stops. The operator codes 7 and 12 lie outside the known unary
  // and binary operators, and the message must name the code.
  const Case cases[] = {
      {"DivisionByZero", [&] { return Bin(EXPR_BINOP_DIV, C(1), C(0)); },
       "Constant folding division by zero"},
      {"DivisionByZeroBesideAVariable",
       [&] { return Add(V("y"), Bin(EXPR_BINOP_DIV, C(1), C(0))); },
       "Constant folding division by zero"},
      {"ModuloByZero", [&] { return Bin(EXPR_BINOP_MOD, C(1), C(0)); },
       "Constant folding modulo by zero"},
      {"UnknownUnary", [&] { return ExprValNewUnop(7, C(1)); },
       "ConstantFold: unknown unary operator 7"},
      {"UnknownBinary", [&] { return Bin(12, C(1), C(2)); },
       "ConstantFold: unknown binary operator 12"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The term is built inside the statement, so the child process makes it and exits with code 1,
    // while the test process goes on to the next row.
    EXPECT_EXIT(
        {
          ExprVal *term = c.build();
          ExprValFree(ExprValSimplify(term, &env));
        },
        testing::ExitedWithCode(1), c.message);
  }
  // Direct conversion of 2^64 ends the run, whereas the simplifier leaves Zpow of 2 and 64 as it
  // is.
  EXPECT_EXIT(ExprValFree(ExprValFromConstant(BigConstPow(BigConstFromUint64(2),
                                                            BigConstFromUint64(64)))),
              testing::ExitedWithCode(1), "Constant size is too large");
}

// While a capture is open a division or modulo by zero, and a shift amount
// or bit width out of range, leaves its term without a value and is kept,
// with the location of that moment, for the opener to raise or drop; an
// inner capture hides its own from the outer one.
TEST_F(ConstFoldTest, CapturedFoldingStopHasNoValue) {
  struct Case {
    const char *name;
    std::function<ExprVal *()> build;  // the operation that stops
    const char *message;
  };
  // The amounts appear in the messages in hex: 300 is 0x012C and 256 is 0x0100. Negative amounts
  // are reported without their value.
  const Case cases[] = {
      {"Division", [&] { return Bin(EXPR_BINOP_DIV, C(5), C(0)); }, "Constant folding division by zero"},
      {"Modulo", [&] { return Bin(EXPR_BINOP_MOD, C(5), C(0)); }, "Constant folding modulo by zero"},
      {"LeftShiftTooLarge", [&] { return Bin(EXPR_BINOP_SHL, C(1), C(300)); },
       "Constant folding left shift amount is too large: 0x012C"},
      {"RightShiftNegative", [&] { return Bin(EXPR_BINOP_SHR, C(1), Neg(C(3))); },
       "Constant folding right shift amount is negative"},
      {"SignedWidthNegative", [&] { return B("signed_last_nbits", {C(1), Neg(C(1))}); },
       "Constant folding signed_last_nbits width is negative"},
      {"UnsignedWidthTooLarge", [&] { return B("unsigned_last_nbits", {C(1), C(256)}); },
       "Constant folding unsigned_last_nbits width is too large: 0x0100"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The capture lives for one round of the loop, so each row starts with nothing caught.
    FoldStopCapture capture;
    // The stop spreads upwards: 2 plus an operand without a value has no value either.
    EXPECT_EQ(Fold(Add(C(2), c.build())), "none");
    EXPECT_TRUE(capture.Caught());
    EXPECT_EQ(capture.Message(), c.message);
    // The term stays as it was where it has no value; the rest still folds.
    EXPECT_EQ(Simplified(Add(c.build(), Add(C(1), C(1)))),
              D(ExprPtr(Add(c.build(), C(2))).get()));
  }
  {
    FoldStopCapture outer;
    {
      // The inner capture closes at the end of this block, before the outer one is asked.
      FoldStopCapture inner;
      EXPECT_EQ(Fold(Bin(EXPR_BINOP_MOD, C(1), C(0))), "none");
      EXPECT_TRUE(inner.Caught());
    }
    EXPECT_FALSE(outer.Caught());
    // Ordinary folding goes on while a capture is open: 7 / 2 gives 3 and records nothing.
    EXPECT_EQ(Fold(Bin(EXPR_BINOP_DIV, C(7), C(2))), "0x03");
    EXPECT_FALSE(outer.Caught());
  }
  // Closed again: folding stops the run as before.
  EXPECT_EXIT(ExprValFree(ExprValSimplify(ExprPtr(Bin(EXPR_BINOP_DIV, C(1), C(0))).get(), &env)),
              testing::ExitedWithCode(1), "Constant folding division by zero");
}

TEST_F(ConstFoldTest, CapturedStopIsRaisedWhereItWasMet) {
  // The capture is opened inside the child process, since Raise ends that process. The location
  // moves to later.c before the raise, yet the message must name where.c:7:3, the location when
  // the modulo was folded.
  EXPECT_EXIT(
      {
        FoldStopCapture capture;
        SetCurrentFileName("where.c");
        SetCurrentLocation(InternFileName("where.c"), 7, 3);
        ExprValFree(ExprValSimplify(ExprPtr(Bin(EXPR_BINOP_MOD, C(1), C(0))).get(), &env));
        SetCurrentFileName("later.c");
        SetCurrentLocation(InternFileName("later.c"), 9, 1);
        capture.Raise();
      },
      testing::ExitedWithCode(1), "Constant folding modulo by zero in where.c:7:3\n");
}

}  // namespace
