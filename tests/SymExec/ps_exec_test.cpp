// PSExec over real function bodies (assignments, initializers, declarations,
// string initialisation), each file run in a child process, and the
// dispatcher's protocol on hand-built statements.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/Trans/Cexpr.h"
#include "SymExec/middle_end/AssignExec.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/expr_val.h"
#include "assertions/prop.h"
#include "common/list.h"
#include "frontend/parse_tree.h"
#include "semantics/nimbratype.h"
#include "semantics/prelude.h"
#include "tests/SymExec/ps_exec_run.h"
#include "tests/common/temp_dir.h"

namespace {

// Each test hands C source to RunSource, which writes it to one file in the fixture's temporary
// directory and returns the child's exit status, standard output and standard error. A test
// therefore judges a run only by its status and printed text and never touches the executor's
// data. The rows of a table run one after another, so they can share the file name.
class PSExecTest : public TempDirTest {
 protected:
  PSExecTest() : TempDirTest("ps_exec") {}
  // The name t.c is part of what the tests expect: InitializerObligationsAreChecked looks for
  // "t.c:6:" in the diagnostics. A second call overwrites the file of the first, so a source must
  // have been run before the next one is written.
  ChildResult RunSource(const std::string &src, const ps_run::Options &options = {}) {
    Write("t.c", src);
    return ps_run::Run(Path("t.c"), options);
  }
};

// A row: the body of `f` (with its parameters and specification), the
// texts the transcript must hold and must not hold, the exit status and a
// text of standard error.
struct BodyCase {
  const char *name;
  std::string src;
  std::vector<std::string> want;
  // These texts are searched for in the whole standard output, not just in the final state, so a
  // text that appears at any step of the run fails the row.
  std::vector<std::string> absent;
  int exit_code;
  // A null pointer skips the check of standard error. A row that expects exit status 1 with a null
  // text accepts any reason for the failure.
  const char *err;
};

// The runner comes in as a callable because RunSource is a protected member, which a free function
// cannot call; a lambda written inside a test body can. The checks are EXPECT rather than ASSERT,
// so one bad row does not hide those after it, and SCOPED_TRACE puts the row's name on each
// failure.
void CheckRows(PSExecTest *test, const std::vector<BodyCase> &rows,
               std::function<ChildResult(const std::string &)> run) {
  for (const BodyCase &c : rows) {
    SCOPED_TRACE(c.name);
    ChildResult r = run(c.src);
    EXPECT_EQ(r.exitCode, c.exit_code) << r.out << r.err;
    for (const std::string &w : c.want) EXPECT_NE(r.out.find(w), std::string::npos) << w << "\n" << r.out << r.err;
    for (const std::string &w : c.absent) EXPECT_EQ(r.out.find(w), std::string::npos) << w << "\n" << r.out;
    if (c.err != nullptr) { EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err; }
  }
  (void)test;
}

std::string Fn(const std::string &params, const std::string &spec, const std::string &body,
               const std::string &types = "") {
  return "struct pt { int x; int y; };\n" + types +
         "void f(" + params + ")\n  /*@ " + spec + "\n      Ensure emp */\n{\n" + body + "}\n";
}

// ---- Assignments -------------------------------------------------------------------------

TEST_F(PSExecTest, CompoundOperatorsOnIntUnsignedAndPointerTargets) {
  // One target of each kind shares a parameter list, so a row differs from its neighbours only in
  // the statement it runs.
  const std::string ints = "int *p, unsigned int *u, int *q, char *c";
  // The cell of p is fixed to 6, which lets the range obligations be proved: 6 * 2 is 12 and 6 + 3
  // is 9. The stored value is still expected in terms of p_v, not as the folded number.
  const std::string spec = "Require *p == 6 && 0 <= *u && *c == 3 && *q == 0";
  // Only the upper bound on *p is gone compared with the specification above. With p_v =
  // 1073741824 the product p_v * 2 is 2147483648, one past the limit, so the obligation must be
  // reported as unproved. The run still ends with status 0, because an unproved obligation is only
  // recorded here.
  const std::string free = "Require 0 <= *p && 0 <= *u && *c == 3 && *q == 0";
  std::vector<BodyCase> rows = {
      {"IntMul", Fn(ints, spec, "  *p *= 2;\n"), {"store(p, (p_v * 2), I32)", "safety proved p_v * 2 <= 2147483647"}, {}, 0, nullptr},
      // False twins: without a bound on *p the results' ranges stay unproved.
      {"IntMulUnbounded", Fn(ints, free, "  *p *= 2;\n"), {"safety unproved p_v * 2 <= 2147483647"}, {"safety proved p_v * 2"}, 0, nullptr},
      {"IntAddUnbounded", Fn(ints, free, "  *p += 3;\n"), {"safety unproved p_v + 3 <= 2147483647"}, {"safety proved p_v + 3"}, 0, nullptr},
      {"IntDiv", Fn(ints, spec, "  *p /= 3;\n"), {"store(p, (p_v / 3), I32)", "3 != 0"}, {}, 0, nullptr},
      {"IntMod", Fn(ints, spec, "  *p %= 3;\n"), {"store(p, (p_v % 3), I32)"}, {}, 0, nullptr},
      {"IntAdd", Fn(ints, spec, "  *p += 3;\n"), {"store(p, (p_v + 3), I32)", "safety proved p_v + 3 <= 2147483647"}, {}, 0, nullptr},
      {"IntSub", Fn(ints, spec, "  *p -= 3;\n"), {"store(p, (p_v - 3), I32)"}, {}, 0, nullptr},
      {"IntShl", Fn(ints, spec, "  *p <<= 1;\n"), {"store(p, (p_v << 1), I32)"}, {}, 0, nullptr},
      {"IntShr", Fn(ints, spec, "  *p >>= 1;\n"), {"store(p, (p_v >> 1), I32)"}, {}, 0, nullptr},
      {"IntAnd", Fn(ints, spec, "  *p &= 1;\n"), {"store(p, (p_v & 1), I32)"}, {}, 0, nullptr},
      {"IntOr", Fn(ints, spec, "  *p |= 2;\n"), {"store(p, (p_v | 2), I32)"}, {}, 0, nullptr},
      {"IntXor", Fn(ints, spec, "  *p ^= 1;\n"), {"store(p, (p_v ^ 1), I32)"}, {}, 0, nullptr},
      // Unsigned results wrap; no range obligation on the result.
      {"UnsignedSub", Fn(ints, spec, "  *u -= 7;\n"), {"store(u, unsigned_last_nbits((u_v - 7), 32), U32)"},
       {"safety proved u_v - 7"}, 0, nullptr},
      {"UnsignedAdd", Fn(ints, spec, "  *u += 7;\n"), {"store(u, unsigned_last_nbits((u_v + 7), 32), U32)"}, {}, 0, nullptr},
      {"UnsignedMul", Fn(ints, spec, "  *u *= 7;\n"), {"store(u, unsigned_last_nbits((u_v * 7), 32), U32)"}, {}, 0, nullptr},
      // A char computes in int (the operation type) and is cast back.
      {"CharAddComputesInInt", Fn(ints, spec, "  *c += 1;\n"), {"store(c, (c_v + 1), I8)", "safety proved c_v + 1 <= 2147483647"}, {}, 0, nullptr},
      // A pointer target steps over its pointee type.
      {"PointerAdd", Fn(ints, spec, "  q += 2;\n"), {"store(q_p, pointer_offset(q, 2, I32), PTR)"}, {}, 0, nullptr},
      {"PointerSub", Fn(ints, spec, "  q -= 1;\n"), {"store(q_p, pointer_offset(q, (- 1), I32), PTR)"}, {}, 0, nullptr},
  };
  CheckRows(this, rows, [this](const std::string &src) { return RunSource(src); });
}

// The increment rows tell the value of the expression apart from the value left in the variable.
// With x = 4, "z = y++ + 1" reads 4, adds 1 and stores 5 in z, while y also becomes 5; if the
// postfix form gave the new value, z would be 6. The prefix row drops the "+ 1" and reaches the
// same two stores.
TEST_F(PSExecTest, AssignmentsAndIncrements) {
  // Where a write is expected to succeed, the state must hold the new cell; where it is refused,
  // the status is 1 and the message names the missing permission. Reading *p as a statement of its
  // own must leave its cell as it was.
  std::vector<BodyCase> rows = {
      {"PlainWriteReplacesTheCell", Fn("int *p", "Require *p == 1", "  *p = 5;\n"), {"store(p, 5, I32)"}, {"store(p, p_v, I32)"}, 0, nullptr},
      {"PostfixLeavesTheOldValue", Fn("int x", "Require 0 <= x && x < 10", "  int y;\n  int z;\n  y = x;\n  z = y++ + 1;\n"),
       {"store(z_p, (x + 1), I32)", "store(y_p, (x + 1), I32)"}, {}, 0, nullptr},
      {"PrefixLeavesTheNewValue", Fn("int x", "Require 0 <= x && x < 10", "  int y;\n  int z;\n  y = x;\n  z = ++y;\n"),
       {"store(z_p, (x + 1), I32)", "store(y_p, (x + 1), I32)"}, {}, 0, nullptr},
      {"PostfixDecrement", Fn("int x", "Require 0 <= x && x < 10", "  int y;\n  int z;\n  y = x;\n  z = y--;\n"),
       {"store(z_p, x, I32)", "store(y_p, (x - 1), I32)"}, {}, 0, nullptr},
      {"IncrementStatement", Fn("int x", "Require 0 <= x && x < 10", "  x++;\n"), {"store(x_p, (x + 1), I32)", "safety proved x + 1"}, {}, 0, nullptr},
      // False twin: without a bound the range of x + 1 stays unproved.
      {"IncrementUnbounded", Fn("int x", "Require emp", "  x++;\n"), {"safety unproved x + 1"}, {"safety proved x + 1"}, 0, nullptr},
      {"FieldWriteSplitsUndefinedRecord", Fn("int x", "Require emp", "  struct pt b;\n  b.x = 1;\n"),
       {"UndefStructPredpt (b_p)", "store(&(b_p->x), 1, I32)", "has_permission(&(b_p->y), I32)"}, {}, 0, nullptr},
      {"ExpressionStatement", Fn("int *p", "Require *p == 1", "  *p;\n"), {"piece 6 0 -> 1", "store(p, p_v, I32)"}, {}, 0, nullptr},
      {"WriteWithoutPermission", Fn("int *p", "Require emp", "  *p = 1;\n"), {}, {}, 1,
       "cannot derive writable memory permission for the assignment target"},
      // A char write into an int cell is refused, never a direct update.
      {"PunnedWriteRefused", Fn("int *p", "Require *p == 300", "  *(char *)p = 0;\n"), {}, {"store(p, 0"}, 1,
       "cannot derive writable memory permission for the assignment target"},
      // The same storage type through a cast pointer is still a direct write.
      {"SameStorageThroughCast", Fn("int *p", "Require *p == 300", "  *(int *)p = 7;\n"), {"store(p, 7, I32)"}, {}, 0, nullptr},
  };
  CheckRows(this, rows, [this](const std::string &src) { return RunSource(src); });
}

// A table row holds a single text of standard error, so the further hints of the refused char
// write are checked here. They give both storage types, the address and the need for writable
// memory.
TEST_F(PSExecTest, PunnedWriteHintsNameBothStorageTypes) {
  ChildResult r = RunSource(Fn("int *p", "Require *p == 300", "  *(char *)p = 0;\n"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("The cell at the write address holds storage type I32, the write stores I8"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Write address: p"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("The assignment target needs writable memory"), std::string::npos) << r.err;
}

// Builds the command for ++ and -- directly, without parsing. The operand and result types are 8
// bits wide while the operation type is int, so a command that mixed up the operation type and the
// target type would fail the comparisons.
TEST(IncDecCommandTest, Shape) {
  struct Row {
    const char *name;
    int increment;
    // When set, the command is given a type for the constant one and must wrap the constant in a
    // cast to it; otherwise a null type is passed and the bare constant is expected.
    bool one_type;
  } rows[] = {{"Increment", 1, false}, {"Decrement", 0, false}, {"IncrementCastOne", 1, true}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Cexpr *operand = CexprNewVar(3, NimbratypeInt8(0));
    Nimbratype *op = NimbratypeInt(0);
    Nimbratype *one = r.one_type ? NimbratypeInt64(0) : nullptr;
    Nimbratype *result = NimbratypeInt8(0);
    CSimpleCommand *c = IncDecCommandNew(r.increment, operand, op, one, result);
    EXPECT_EQ(c->t, C_Assign);
    // An increment of 1 must give operator 1 and an increment of 0 operator 2. The step is the
    // constant 1 in both cases, so the direction lies in the operator alone.
    EXPECT_EQ(c->op, r.increment ? 1 : 2);
    // The command must own a copy of the operand. Both are freed separately at the end of the
    // loop, and a shared node would be freed twice. This is an ASSERT so that the row stops before
    // reaching that point.
    ASSERT_NE(c->assign.target, operand);
    EXPECT_EQ(c->assign.target->t, C_VAR);
    EXPECT_EQ(c->assign.target->var.id, 3);
    const Cexpr *value = c->assign.value;
    if (r.one_type) {
      ASSERT_EQ(value->t, C_CAST);
      EXPECT_TRUE(NimbratypeEqual(value->type, one));
      // Steps through the cast so that the same checks on the constant serve all three rows: under
      // a cast to the 64-bit type the constant itself stays a signed 32-bit 1.
      value = value->cast.arg;
    }
    ASSERT_EQ(value->t, C_CONST);
    EXPECT_EQ(value->constant.value, 1u);
    EXPECT_EQ(value->type->t, NT_INT32);
    EXPECT_EQ(value->type->is_unsigned, 0);
    // The operation type must be a copy as well, for the same reason as the operand: the caller
    // still holds its own and frees it below.
    ASSERT_NE(c->assign.op_type, op);
    EXPECT_TRUE(NimbratypeEqual(c->assign.op_type, op));
    EXPECT_TRUE(NimbratypeEqual(c->assign.target_type, result));
    CSimpleCommandFree(c);
    CexprFree(operand);
    NimbratypeFree(op);
    NimbratypeFree(one);
    NimbratypeFree(result);
  }
}

// Calls StoreToAddress directly on a nearly empty state. The call is expected to end the process
// with status 1, which is why it runs in a child and nothing after it is released.
TEST(StoreToAddressDeathTest, RegisterAndMissingValue) {
  struct Row {
    const char *name;
    bool asm_binding;
    const char *want;
  } rows[] = {
      {"RegisterLocation", true, "A register location is not a C memory address"},
      {"MissingValue", false, "Write to Address : a_"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ChildResult c = RunPlainInChild([&] {
      SymbolEnv env;
      EnvInitBuiltin(&env);
      InstallLocalListCallbacks();
      LogicVar *a = EnvNewLogicVar(LOGIC_FREE, "a", &env);
      Assertion *state = AssertionNew();
      ExprVal *addr = ExprValNewVar(a->id);
      // Binds the address expression itself to the register, so the address passed to the store is
      // found as a register location. This row passes a real value, the constant 1, to keep the
      // missing-value complaint out of play.
      if (r.asm_binding) LocalInsertAsm(9, T_ASM_VALUE, "rax", addr, state->local_list);
      ExecOutcome out{};
      Nimbratype *t = NimbratypeInt(0);
      StoreToAddress(&out, state, addr, t, r.asm_binding ? ExprValNewConst(1) : nullptr, &env, nullptr);
    });
    EXPECT_EQ(c.exitCode, 1);
    EXPECT_NE(c.err.find(r.want), std::string::npos) << c.err;
    // The row without a value has an empty assertion, which prints as emp. The message must show
    // the state and the likely cause as well as the address.
    if (!r.asm_binding) {
      EXPECT_NE(c.err.find("Current Assertion : emp"), std::string::npos) << c.err;
      EXPECT_NE(c.err.find("cannot write null value to memory, maybe you try to read from an uninitialized "
                           "program variable"),
                std::string::npos)
          << c.err;
    }
  }
}

// ---- Initializers --------------------------------------------------------------------------

TEST_F(PSExecTest, Initializers) {
  // struct outer nests a record to exercise brace elision, and struct all has a field of each kind
  // that needs a default of its own: integer, pointer, float, double, array and record. Fn places
  // these after struct pt, which two of them use.
  const std::string types =
      "struct s3 { int a; int b; int c; };\n"
      "struct outer { struct pt p; int z; };\n"
      "struct all { int i; int *q; float f; double d; int arr[3]; struct pt s; };\n";
  // The parameters are left unbounded and the precondition is emp, so the initial values stay
  // symbolic and the positions of x, y and z can be read off the resulting list.
  auto body = [&](const std::string &b) { return Fn("int x, int y, int z", "Require emp", b, types); };
  // The array rows fix how a list is written. For a[5] = {x, y} two values are followed by 5 - 2 =
  // 3 zeros as one repeat. Leading zeros form a run joined by app, as the four before z in {[4] =
  // z}. A lone explicit zero between values is a plain cons, but a tail left to the default is a
  // repeat even at length 1, as in a[4] = {-0, -0, x}. With elided braces, {1, 2, 3} gives 1 and 2
  // to the inner record and 3 to z.
  std::vector<BodyCase> rows = {
      {"TwoValuesThenZeros", body("  int a[5] = {x, y};\n"), {"IntArray.full (a_p, 5, cons{Z}(x, cons{Z}(y, repeat_Z{Z}(0, 3))))"}, {}, 0, nullptr},
      {"ZeroInitializer", body("  int a[5] = {0};\n"), {"IntArray.full (a_p, 5, repeat_Z{Z}(0, 5))"}, {"safety"}, 0, nullptr},
      {"OnlyTheLastPosition", body("  int a[5] = {[4] = z};\n"),
       {"IntArray.full (a_p, 5, app{Z}(repeat_Z{Z}(0, 4), cons{Z}(z, nil{Z})))"}, {}, 0, nullptr},
      {"NegativeZeroIsZero", body("  int a[4] = {-0, -0, x};\n"),
       {"IntArray.full (a_p, 4, app{Z}(repeat_Z{Z}(0, 2), cons{Z}(x, repeat_Z{Z}(0, 1))))"}, {}, 0, nullptr},
      {"SingleZeroRun", body("  int a[3] = {x, 0, y};\n"),
       {"IntArray.full (a_p, 3, cons{Z}(x, cons{Z}(0, cons{Z}(y, nil{Z}))))"}, {}, 0, nullptr},
      {"DesignatedField", body("  struct s3 v = {.b = 1};\n"), {"StructPreds3 (v_p, make_record_s3(0, 1, 0))"}, {}, 0, nullptr},
      {"BraceElision", body("  struct outer o = {1, 2, 3};\n"),
       {"StructPredouter (o_p, make_record_outer(make_record_pt(1, 2), 3))"}, {}, 0, nullptr},
      {"DefaultOfEachFieldKind", body("  struct all v = {.i = 1};\n"),
       {"store(&(v_p->i), 1, I32)", "store(&(v_p->q), 0, PTR)", "store(&(v_p->f), 0.0f, float)",
        "store(&(v_p->d), 0.0, double)", "IntArray.full (&(v_p->arr), 3, repeat_Z{Z}(0, 3))",
        "StructPredpt (&(v_p->s), zero_record_pt)"},
       {}, 0, nullptr},
      {"ScalarAfterDeclaration", body("  int w = x;\n"), {"store(w_p, x, I32)"}, {}, 0, nullptr},
      {"UndefinedArray", body("  int a[4];\n"), {"IntArray.undef_full (a_p, 4)"}, {}, 0, nullptr},
      {"DesignatorOutOfBounds", body("  int a[5] = {[7] = 1};\n"), {}, {}, 1, "array initializer designator is out of bounds"},
      {"NestedDesignatorRefused", body("  struct outer o = {.p.x = 1};\n"), {}, {}, 1, "unsupported record initializer designator"},
      {"TooManyStructElements", body("  struct pt v = {1, 2, 3};\n"), {}, {}, 1, "too many"},
      {"TooManyArrayElements", body("  int a[2] = {1, 2, 3};\n"), {}, {}, 1, "too many"},
      {"UnionFieldInitializer", Fn("int x", "Require emp", "  struct w v = {{1}, 2};\n",
                                       "union u { int a; char b; };\nstruct w { union u m; int k; };\n"),
       {}, {}, 1, "union initializer is not supported yet"},
      {"CompoundLiteral", body("  int w = ((struct pt){x, 2}).y;\n"),
       {"store(w_p, 2, I32)", "record_return", "frame 1\n", "compound literal scope 1\n"}, {}, 0, nullptr},
  };
  CheckRows(this, rows, [this](const std::string &src) { return RunSource(src); });
}

TEST_F(PSExecTest, RecordAssignment) {
  std::vector<BodyCase> rows = {
      // The copy goes through the copy specification; the temporary record
      // the right side was materialised into is released again.
      {"CopyThroughSpecification", Fn("int x", "Require 0 <= x && x < 10", "  struct pt a = {x, 2};\n  struct pt b;\n  b = a;\n"),
       {"piece 8 0 -> 1", "store(&(b_p->x), x, I32)", "store(&(b_p->y), 2, I32)"}, {}, 0, nullptr},
      {"ExpressionInitializer", Fn("int x", "Require 0 <= x && x < 10", "  struct pt a = {x, 2};\n  struct pt b = a;\n"),
       {"piece 7 28 -> 1"}, {}, 0, nullptr},
      {"CopyOfUndefinedSourceStaysUndefined", Fn("int x", "Require emp", "  struct pt a;\n  struct pt b;\n  b = a;\n"),
       {"piece 8 0 -> 1"}, {"make_record_pt"}, 0, nullptr},
      {"CompoundAssignmentRefused", Fn("int x", "Require emp", "  struct pt a;\n  struct pt b;\n  b += a;\n"), {}, {}, 1, nullptr},
  };
  CheckRows(this, rows, [this](const std::string &src) { return RunSource(src); });
  // Temporaries are gone from the state after the statement.
  ChildResult r = RunSource(Fn("int x", "Require 0 <= x && x < 10", "  struct pt a = {x, 2};\n  struct pt b;\n  b = a;\n"));
  // Searches from the end to get the state after the assignment; an earlier state may rightly
  // still hold the temporary.
  size_t last = r.out.rfind("piece 8 0 -> 1");
  ASSERT_NE(last, std::string::npos) << r.out;
  // Cuts the text at the next "partial". If there is none, find returns npos, the length becomes
  // huge and substr stops at the end of the output, so the check still covers everything after the
  // piece.
  std::string state = r.out.substr(last, r.out.find("partial", last) - last);
  EXPECT_EQ(state.find("record_return"), std::string::npos) << state;
}

// Two declarations give two new records, and the reused record is searched for only after the
// second of them. The order is thus part of the test: a reuse printed before both records exist
// would not count.
TEST_F(PSExecTest, DeclarationRecordsAndScopeRelease) {
  ps_run::Options twice;
  twice.twice = true;
  ChildResult r = RunSource(Fn("int x", "Require emp", "  int a[2] = {1, 2};\n  int y;\n"), twice);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  size_t first = r.out.find("decl record new");
  ASSERT_NE(first, std::string::npos) << r.out;
  size_t second = r.out.find("decl record new", first + 1);
  ASSERT_NE(second, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("decl record reused", second), std::string::npos) << r.out;
  // The compound literal goes with the frame that created it, like the locals.
  ps_run::Options release;
  // The transcript before the release rightly mentions both w_p and record_return, as the
  // CompoundLiteral row of the Initializers test shows. Only the text from the "released" line on
  // is searched, and neither name may be left there.
  release.release_scope = true;
  r = RunSource(Fn("int x", "Require 0 <= x && x < 10", "  int w = ((struct pt){x, 2}).y;\n"), release);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  size_t released = r.out.find("released\n");
  ASSERT_NE(released, std::string::npos) << r.out;
  std::string after = r.out.substr(released);
  EXPECT_EQ(after.find("record_return"), std::string::npos) << after;
  EXPECT_EQ(after.find("w_p"), std::string::npos) << after;
}

// Decision: the obligations of an initializer are checked like any step's.
TEST_F(PSExecTest, InitializerObligationsAreChecked) {
  // Without a bound x may be 2147483647, and x + 1 would be 2147483648, out of range for int. The
  // bounded twin allows at most 9 + 1 = 10. The element expression is the same in both, so the
  // precondition alone decides the outcome.
  const std::string unbounded = Fn("int x", "Require emp", "  int a[2] = {x + 1, 0};\n");
  const std::string bounded = Fn("int x", "Require 0 <= x && x < 10", "  int a[2] = {x + 1, 0};\n");
  ChildResult r = RunSource(unbounded);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("safety unproved x + 1 <= 2147483647"), std::string::npos) << r.out;
  r = RunSource(bounded);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("safety proved x + 1 <= 2147483647"), std::string::npos) << r.out;
  ps_run::Options full;
  full.full_auto = true;
  r = RunSource(unbounded, full);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Safety Check Failed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("t.c:6:"), std::string::npos) << r.err;
  r = RunSource(bounded, full);
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---- Declarations and string initialisation ------------------------------------------------------

TEST_F(PSExecTest, DeclarationsAndStrings) {
  // The length limit is tested on both sides: "abc" has three characters, so it fits arrays of 4
  // and of 3 and fails for 2. The byte \xff alone would fit its array of 2, so that refusal is not
  // about length. For "ab" in an unsigned array of 1 the expected text goes on with "in" rather
  // than a colon, which tells the length message from the one about unsigned elements.
  std::vector<BodyCase> rows = {
      {"TwoDimensionalArray", Fn("int x", "Require emp", "  int a[2][3];\n"), {}, {}, 1,
       "Error: multidimensional local array declarations are not supported until dedicated predicates are available"},
      // A union assigned from a call stops at the record copy, before any
      // piece completes.
      {"UnionFromCall",
       "union u { int a; char b; };\nunion u mk(int x)\n  /*@ Require emp\n      Ensure emp */;\n"
       "void f(union u *q, int x)\n  /*@ Require emp\n      Ensure emp */\n{\n  *q = mk(x);\n}\n",
       {}, {"piece 9 0"}, 1, "whole record value initializer currently supports struct only"},
      {"LocalUnion", Fn("int x", "Require emp", "  union u v;\n", "union u { int a; char b; };\n"), {}, {}, 1,
       "Error: local union declaration is not supported in this phase. Please switch to manual annotation by "
       "pointer-based APIs first."},
      {"StringFits", Fn("int x", "Require emp", "  char s[4] = \"abc\";\n"),
       {"CharArray.full (s_p, 4, StringToList(\"abc\", 4))"}, {"GlobalStrings_missing"}, 0, nullptr},
      // The terminating byte is not counted.
      {"StringFillsTheArray", Fn("int x", "Require emp", "  char s[3] = \"abc\";\n"),
       {"CharArray.full (s_p, 3, StringToList(\"abc\", 3))"}, {}, 0, nullptr},
      {"StringTooLong", Fn("int x", "Require emp", "  char s[2] = \"abc\";\n"), {}, {}, 1, "Invalid char array initialization"},
      {"StringWithGlobalStrings", Fn("int x", "With l\n      Require GlobalStrings(l)", "  char s[4] = \"abc\";\n"),
       {"store_stringLit (l(\"abc\"), \"abc\")", "GlobalStrings_missing (l, cons{String}(\"abc\", nil{String}))",
        "CharArray.full (s_p, 4, StringToList(\"abc\", 4))"},
       {}, 0, nullptr},
      // Bytes above 127 would read back unsigned from StringToList.
      {"HighByteRefused", Fn("int x", "Require emp", "  char s[2] = \"\\xff\";\n"), {}, {"CharArray.full"}, 1,
       "Invalid char array initialization: a string literal with a byte above 127 (\\x80 to \\xff) as the "
       "initialiser of a char array is not supported"},
      {"UnsignedElementRefused", Fn("int x", "Require emp", "  unsigned char s[4] = \"ab\";\n"), {}, {}, 1,
       "Invalid char array initialization: a string literal as the initialiser of an unsigned char array is not "
       "supported"},
      // Too long is said first, whatever else the array is.
      {"UnsignedTooLong", Fn("int x", "Require emp", "  unsigned char s[1] = \"ab\";\n"), {}, {}, 1,
       "Invalid char array initialization in"},
  };
  CheckRows(this, rows, [this](const std::string &src) { return RunSource(src); });
}

TEST_F(PSExecTest, ReturnsAndTrace) {
  std::vector<BodyCase> rows = {
      {"ReturnWithValue", "int f(int x)\n  /*@ Require emp\n      Ensure emp */\n{\n  return x;\n}\n", {"piece 5 5 -> 0", "returns 1"}, {}, 0, nullptr},
      {"ReturnWithoutValue", "void f(int x)\n  /*@ Require emp\n      Ensure emp */\n{\n  return;\n}\n", {"piece 5 5 -> 0", "returns 1"}, {}, 0, nullptr},
  };
  CheckRows(this, rows, [this](const std::string &src) { return RunSource(src); });
  // Two named branches reach each return: a record-typed value gives its
  // return states in reverse branch order, any other value in branch order.
  const std::string names =
      "  /*@ Require 0 < x && x < 10 || -10 < x && x < 0\n      Ensure emp */\n{\n"
      "  /*@ Branch name pos : x > 0; neg : x < 0 */\n";
  // Each expected order is one string spanning several lines, so a single search checks the count,
  // the order and that nothing is printed in between.
  const struct {
    const char *name;
    std::string src;
    const char *order;
  } orders[] = {
      {"RecordReversed",
       "struct pt { int x; int y; };\nstruct pt f(int x)\n" + names + "  struct pt r = {x, 1};\n  return r;\n}\n",
       "returns 2\nreturn branch neg\nreturn branch pos\n"},
      {"ScalarInOrder", "int f(int x)\n" + names + "  return x;\n}\n",
       "returns 2\nreturn branch pos\nreturn branch neg\n"},
  };
  for (const auto &o : orders) {
    SCOPED_TRACE(o.name);
    ChildResult r = RunSource(o.src);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(o.order), std::string::npos) << r.out;
  }
  ps_run::Options trace;
  trace.trace = true;
  ChildResult r = RunSource(Fn("int *p", "Require *p == 1", "  *p = 2;\n"), trace);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("### Stmt `(*p) = 2;` [L6]("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("#L6)\n\nPre state:\n```text\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("After PSExec:\n```text\n"), std::string::npos) << r.out;
}

}  // namespace
