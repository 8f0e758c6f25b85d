// Internal commands, statements and cases: construction, release and the
// debug printers.
#include "semantics/internal_stmt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/assertion.h"
#include "assertions/func_spec.h"
#include "assertions/unicode_print.h"
#include "common/diag.h"
#include "common/memory.h"
#include "frontend/parse_print.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/prelude.h"

namespace {

// Runs print while gtest redirects stdout and returns the text it wrote. gtest allows one stdout
// capture at a time, so print must not call Printed itself.
std::string Printed(const std::function<void()> &print) {
  testing::internal::CaptureStdout();
  print();
  // The printers write through C stdio, so bytes still in its buffer are pushed into the capture
  // before it is read.
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// Environment records and types the expressions borrow; every CType keeps
// the fixture's own reference, so the counts below are exact.
class InternalFormTest : public testing::Test {
 protected:
  void SetUp() override {
    for (CType *t : {int_type, uint_type, long_type, ulong_type, ll_type, ull_type, uint128_type,
                     ulong_alias}) {
      // A new CType starts with a count of zero. This reference brings it to 1, so releasing the
      // last node that uses the type cannot destroy it while a test still reads its count.
      t->references++;
    }
    // The alias record was built with a null type. It gets its target here without counting a
    // reference, which is why TearDown still expects 1 for ulong_type.
    ulong_name.ctype = ulong_type;
    // The names are string literals and the records are members of the fixture, so expression
    // nodes may only point to them; releasing a node must leave them alone.
    a.name = const_cast<char *>("a");
    // Only a needs a declared type, because the declaration case prints it as "int32 a;". The
    // other variables appear only inside expressions, where Var sets the type on the node.
    a.ctype = int_type;
    b.name = const_cast<char *>("b");
    c.name = const_cast<char *>("c");
    s.name = const_cast<char *>("s");
    field.name = const_cast<char *>("f");
  }
  void TearDown() override {
    for (CType *t : {int_type, uint_type, long_type, ulong_type, ll_type, ull_type, uint128_type,
                     ulong_alias}) {
      // This runs after each test of the fixture, so a test need not check for leaked or doubly
      // released references itself. A count above 1 means a node kept one, and a count below 1
      // means one was released too often.
      EXPECT_EQ(t->references, 1) << "a printed or released node kept a reference";
    }
    // The alias goes first, while the type it names through ulong_name still exists.
    CTypeRelease(ulong_alias);
    for (CType *t : {int_type, uint_type, long_type, ulong_type, ll_type, ull_type, uint128_type}) {
      CTypeRelease(t);
    }
    // The indent level is a global that outlives the fixture. Later tests compare text that starts
    // at the left margin, so a level left at 2 would break them.
    PrintIndentLevel = 0;
  }

  // Setting the type takes a counted reference, which freeing the node gives back. Returning the
  // node lets calls nest inside the builders.
  InternalExpr *Typed(InternalExpr *e, CType *type) {
    InternalExprSetType(e, type);
    return e;
  }
  // A non-static member cannot be a default argument, so null stands for int_type here.
  InternalExpr *Int(uint64_t v, CType *type = nullptr) {
    return Typed(InternalExprInt(v), type != nullptr ? type : int_type);
  }
  InternalExpr *Var(ProgVar *v) { return Typed(InternalExprVar(v), int_type); }

  CType *int_type = CTypeBasic(CTYPE_INT);
  CType *uint_type = CTypeBasic(CTYPE_UINT);
  CType *long_type = CTypeBasic(CTYPE_LONG);
  CType *ulong_type = CTypeBasic(CTYPE_ULONG);
  CType *ll_type = CTypeBasic(CTYPE_LONGLONG);
  CType *ull_type = CTypeBasic(CTYPE_ULONGLONG);
  CType *uint128_type = CTypeBasic(CTYPE_UINT128);
  // Members are initialised in declaration order, so this record must stay above ulong_alias,
  // which is made from its address.
  TypeAliasInfo ulong_name{0, const_cast<char *>("UL"), nullptr};
  CType *ulong_alias = CTypeAlias(&ulong_name);
  ProgVar a{}, b{}, c{}, s{};
  FieldInfo field{};
};

TEST_F(InternalFormTest, Expressions) {
  // This record lives on the stack and the enumerator node only points to it, so the node must be
  // freed before the test returns.
  EnumeratorInfo red{0, const_cast<char *>("RED"), 0, nullptr, nullptr};
  struct Case {
    const char *name;
    std::function<InternalExpr *()> build;
    const char *want;
  };
  // Each case holds a builder instead of a node, so nothing is allocated until its turn comes.
  // Operators print their own parentheses, giving "(a + (b * c))". A literal's suffix comes from
  // its type with aliases resolved, so 7 of type UL prints as "7ul", while sizeof keeps the alias
  // name and prints "(sizeof(UL))".
  const Case cases[] = {
      {"UnsignedLong", [&] { return Int(10, ulong_type); }, "10ul"},
      {"Int", [&] { return Int(10); }, "10"},
      {"Unsigned", [&] { return Int(10, uint_type); }, "10u"},
      {"Unsigned128", [&] { return Int(10, uint128_type); }, "10u"},
      {"Long", [&] { return Int(10, long_type); }, "10l"},
      {"LongLong", [&] { return Int(10, ll_type); }, "10ll"},
      {"UnsignedLongLong", [&] { return Int(18446744073709551615u, ull_type); },
       "18446744073709551615ull"},
      {"SuffixThroughAlias", [&] { return Int(7, ulong_alias); }, "7ul"},
      {"Nested", [&] {
         return InternalExprBinop(PBO_ADD, Var(&a), InternalExprBinop(PBO_MUL, Var(&b), Var(&c)));
       },
       "(a + (b * c))"},
      {"PostfixIncrement", [&] { return InternalExprUnop(PUO_POST_INC, Var(&a)); }, "(a++)"},
      {"PostfixDecrement", [&] { return InternalExprUnop(PUO_POST_DEC, Var(&a)); }, "(a--)"},
      {"PrefixDecrement", [&] { return InternalExprUnop(PUO_PRE_DEC, Var(&a)); }, "(--a)"},
      {"Negation", [&] { return InternalExprUnop(PUO_NEG, Var(&a)); }, "(-a)"},
      {"Cast", [&] { return InternalExprCast(long_type, Var(&a)); }, "((long)a)"},
      {"Sizeof", [&] { return InternalExprSizeof(ulong_alias); }, "(sizeof(UL))"},
      {"String", [] { return InternalExprString(xstrdup("a\"b\n")); }, "\"a\\\"b\\n\""},
      {"MissingString", [] { return InternalExprString(nullptr); }, "\"<null>\""},
      {"Float", [] { return InternalExprFloat(xstrdup("1.5e3")); }, "1.5e3"},
      {"Call",
       [&] {
         return InternalExprCall(Var(&s), InternalExprListCons(Var(&a), InternalExprListCons(
                                                                             Int(1), nullptr)),
                                 nullptr);
       },
       "(s(a, 1))"},
      {"CallWithoutArguments", [&] { return InternalExprCall(Var(&s), nullptr, nullptr); },
       "(s())"},
      {"Deref", [&] { return InternalExprDeref(Var(&a)); }, "(*a)"},
      {"Address", [&] { return InternalExprAddress(Var(&a)); }, "(&a)"},
      {"Index", [&] { return InternalExprIndex(Var(&a), Int(2)); }, "(a[2])"},
      {"Member", [&] { return InternalExprMember(Var(&s), &field); }, "(s.f)"},
      {"PtrMember", [&] { return InternalExprPtrMember(Var(&s), &field); }, "(s->f)"},
      {"Enumerator", [&] { return InternalExprEnumerator(&red); }, "RED"},
      {"Conditional", [&] { return InternalExprConditional(Var(&c), Var(&a), Var(&b)); },
       "(c ? a : b)"},
      {"CompoundLiteral", [] { return InternalExprCompoundLiteral(nullptr); },
       "<compound literal>"},
      {"Null", [] { return static_cast<InternalExpr *>(nullptr); }, "<null expr>"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    InternalExpr *e = k.build();
    EXPECT_EQ(Printed([&] { InternalExprPrint(e, nullptr); }), k.want);
    // The last case passes null to both the printer and the release, so both must accept it.
    InternalExprFree(e);
  }
}

// The separator goes only between elements, with none before the first or after the last, and an
// empty list prints nothing.
TEST_F(InternalFormTest, ExpressionListsUseTheSeparator) {
  InternalExprList *list = InternalExprListCons(Var(&a), InternalExprListCons(Var(&b), nullptr));
  EXPECT_EQ(Printed([&] { InternalExprListPrint(list, " | ", nullptr); }), "a | b");
  EXPECT_EQ(Printed([&] { InternalExprListPrint(nullptr, " | ", nullptr); }), "");
  // Releasing the list releases its elements too; otherwise TearDown would find their references
  // still on int_type.
  InternalExprListFree(list);
}

TEST_F(InternalFormTest, CommandsHoldAReferenceInEverySlot) {
  InternalCommand *assign =
      InternalCommandAssign(PAO_ADD, Var(&a), Int(1), long_type, int_type);
  // One reference is the fixture's and one belongs to the command's slot.
  EXPECT_EQ(long_type->references, 2);
  InternalCommand *incdec = InternalCommandIncDec(3, Var(&a), uint_type, uint_type, int_type);
  // The same type fills two slots and is counted once for each: 1 for the fixture plus 2 makes 3.
  EXPECT_EQ(uint_type->references, 3);
  EXPECT_EQ(Printed([&] { InternalCommandPrint(assign, nullptr); }), "a += 1");
  EXPECT_EQ(Printed([&] { InternalCommandPrint(incdec, nullptr); }), "a--");
  InternalCommandFree(assign);
  InternalCommandFree(incdec);
  InternalCommandFree(nullptr);
  // TearDown checks that every count is back to the fixture's own.

  struct Case {
    int32_t code;
    const char *want;
  };
  // The codes behave like two bits: the low one selects the postfix form and the high one selects
  // decrement. So 2 is "--a" and 3 is "a--".
  for (Case k : {Case{0, "++a"}, Case{1, "a++"}, Case{2, "--a"}, Case{3, "a--"}}) {
    SCOPED_TRACE(k.want);
    // The type slots may be null, and both the printer and the release must cope with that.
    InternalCommand *cmd = InternalCommandIncDec(k.code, Var(&a), nullptr, nullptr, nullptr);
    EXPECT_EQ(Printed([&] { InternalCommandPrint(cmd, nullptr); }), k.want);
    InternalCommandFree(cmd);
  }
  // An expression used as a command keeps the parentheses of the expression printer, giving
  // "(b++)", while an increment command prints a bare "b++" form.
  InternalCommand *expr = InternalCommandExpr(InternalExprUnop(PUO_POST_INC, Var(&b)));
  EXPECT_EQ(Printed([&] { InternalCommandPrint(expr, nullptr); }), "(b++)");
  InternalCommandFree(expr);
}

TEST_F(InternalFormTest, TranslatedCommandsKeepTheCheckedSlots) {
  // Builds a variable node as if it had already been checked, with its record and type filled in
  // by hand. A plain assignment to type counts nothing, so the reference is added explicitly;
  // releasing the parsed command gives it back.
  auto typed_var = [&](ProgVar *v) {
    ParsedExpr *e = ParsedExprVar(xstrdup(v->name));
    e->var.prog_var = v;
    e->type = int_type;
    int_type->references++;
    return e;
  };
  ParsedExpr *one = ParsedExprIntLiteral(1, 0, 0, 0);
  one->type = int_type;
  int_type->references++;
  ParsedCommand *assign = ParsedCommandAssign(PAO_SHL, typed_var(&a), one);
  assign->assign.op_type = long_type;
  assign->assign.target_type = long_type;
  // Both slots were assigned directly, so their two references are added by hand.
  long_type->references += 2;
  InternalCommand *translated = TranslateParsedCommand(assign);
  EXPECT_EQ(translated->kind, IC_ASSIGN);
  EXPECT_EQ(translated->types[0], long_type);
  // The fixture holds 1, the parsed command 2 and the translated one 2, which makes 5. The
  // translation takes references of its own instead of taking over those of its input.
  EXPECT_EQ(long_type->references, 5);
  EXPECT_EQ(Printed([&] { InternalCommandPrint(translated, nullptr); }), "a <<= 1");
  // The two forms are released separately, since translating does not consume the parsed command.
  InternalCommandFree(translated);
  ParsedCommandFree(assign);

  ParsedCommand *incdec = ParsedCommandIncDec(2, typed_var(&a));
  // Only the step type is set, so the translation must put it in the first slot and leave the
  // second one null.
  incdec->incdec.step_type = uint_type;
  uint_type->references++;
  translated = TranslateParsedCommand(incdec);
  EXPECT_EQ(translated->types[0], uint_type);
  EXPECT_EQ(translated->types[1], nullptr);
  EXPECT_EQ(Printed([&] { InternalCommandPrint(translated, nullptr); }), "--a");
  InternalCommandFree(translated);
  ParsedCommandFree(incdec);

  ParsedCommand *plain = ParsedCommandFromExpr(typed_var(&b));
  translated = TranslateParsedCommand(plain);
  EXPECT_EQ(Printed([&] { InternalCommandPrint(translated, nullptr); }), "b");
  InternalCommandFree(translated);
  ParsedCommandFree(plain);
}

// The statement runs in a child process, so setting PlainOutput there does not affect other tests.
// The pattern lets the message be followed either by a place or directly by the end of the line.
TEST(InternalStmtDeathTest, MissingCommand) {
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        TranslateParsedCommand(nullptr);
      },
      testing::ExitedWithCode(1),
      "^fatal error: Missing parsed simple command while translating command( in |\n)");
}

// A list of one branch with no assertion in it. That is enough for the brief printer, which shows
// a fixed placeholder; the statement built on the list releases it, so it must come from the heap.
AssertionList *OneBranch() {
  auto *list = static_cast<AssertionList *>(xmalloc(sizeof(AssertionList)));
  list->assertion = nullptr;
  list->next = nullptr;
  return list;
}

// Zeroed memory leaves every other part of the specification null. The name is a heap copy because
// the specification's release frees it.
FuncSpec *EmptySpec(const char *name) {
  auto *spec = static_cast<FuncSpec *>(calloc(1, sizeof(FuncSpec)));
  spec->name = xstrdup(name);
  return spec;
}

TEST_F(InternalFormTest, StatementsOfEveryKind) {
  // Linked records are declared from last to first, since each one stores the address of its
  // successor: y before x here, and B before A below.
  FieldInfo y{0, const_cast<char *>("y"), int_type, 4, nullptr, nullptr, nullptr, nullptr};
  FieldInfo x{0, const_cast<char *>("x"), int_type, 0, nullptr, &y, nullptr, nullptr};
  RecordInfo point{};
  point.name = const_cast<char *>("S");
  point.fields = &x;
  RecordInfo either{};
  either.is_union = 1;
  either.name = const_cast<char *>("U");
  FieldInfo i{0, const_cast<char *>("i"), long_type, 0, nullptr, nullptr, nullptr, nullptr};
  either.fields = &i;
  EnumeratorInfo second{0, const_cast<char *>("B"), 1, nullptr, nullptr};
  EnumeratorInfo first{0, const_cast<char *>("A"), 0, nullptr, &second};
  EnumInfo color{0, 1, const_cast<char *>("E"), &first};
  TypeAliasInfo alias{0, const_cast<char *>("T"), uint_type};

  struct Case {
    const char *name;
    std::function<InternalStmt *()> build;
    const char *want;
  };
  // Cases start at indent level 2 and nested bodies move two columns further right. A block prints
  // its braces two columns left of the current level and its contents at that level, so a
  // top-level block has braces at column 0, while a block under a while lines its braces up with
  // the keyword.
  const Case cases[] = {
      {"Declaration", [&] { return InternalStmtDecl(&a); }, "  int32 a;\n"},
      {"Typedef", [&] { return InternalStmtTypedef(&alias); }, "  typedef uint32 T;\n"},
      {"Command",
       [&] { return InternalStmtCommand(InternalCommandAssign(PAO_ASSIGN, Var(&a), Int(1),
                                                               nullptr, nullptr)); },
       "  a = 1;\n"},
      {"Sequence",
       [&] {
         return InternalStmtSeq(InternalStmtBreak(),
                                InternalStmtSeq(InternalStmtContinue(), InternalStmtSkip()));
       },
       "  break;\n  continue;\n  ;\n"},
      {"IfElse", [&] { return InternalStmtIf(Var(&a), InternalStmtBreak(), InternalStmtContinue()); },
       "  if (a)\n    break;\n  else\n    continue;\n"},
      {"IfWithoutElse", [&] { return InternalStmtIf(Var(&a), InternalStmtBreak(), nullptr); },
       "  if (a)\n    break;\n"},
      {"Switch",
       [&] {
         return InternalStmtSwitch(
             Var(&a), InternalCaseListCons(
                          InternalCaseNew(Int(1), InternalStmtSkip()),
                          InternalCaseListCons(InternalCaseDefault(InternalStmtReturn(Var(&a))),
                                               nullptr)));
       },
       "  switch (a) {\n    case 1:\n      ;\n    default:\n      return a;\n  }\n"},
      {"WhileWithInvariant",
       [&] {
         return InternalStmtWhile(OneBranch(), 0, Var(&a),
                                  InternalStmtBlock(InternalStmtCommand(InternalCommandIncDec(
                                      1, Var(&a), nullptr, nullptr, nullptr))));
       },
       "  /**** loop invariant here ****/\n  while (a)\n  {\n    a++;\n  }\n"},
      {"WhileWithoutInvariant", [&] { return InternalStmtWhile(nullptr, 1, Var(&a), InternalStmtSkip()); },
       "  while (a)\n    ;\n"},
      {"DoWhile",
       [&] {
         return InternalStmtDoWhile(OneBranch(), 1, Var(&a), InternalStmtCommand(InternalCommandIncDec(
                                                                 2, Var(&a), nullptr, nullptr, nullptr)));
       },
       "  do\n    --a;\n  /**** loop invariant here ****/\n  while (a)\n"},
      {"For",
       [&] {
         return InternalStmtFor(
             nullptr, 0, InternalCommandAssign(PAO_ASSIGN, Var(&a), Int(0), nullptr, nullptr),
             InternalExprBinop(PBO_LT, Var(&a), Int(3)),
             InternalCommandIncDec(0, Var(&a), nullptr, nullptr, nullptr), InternalStmtSkip());
       },
       "  for (a = 0; (a < 3); ++a)\n    ;\n"},
      {"ForWithoutParts",
       [&] { return InternalStmtFor(OneBranch(), 0, nullptr, nullptr, nullptr, InternalStmtBreak()); },
       "  /**** loop invariant here ****/\n  for (; ; )\n    break;\n"},
      {"Return", [] { return InternalStmtReturn(nullptr); }, "  return;\n"},
      {"Assertion", [] { return InternalStmtAssert(1, OneBranch()); },
       "  /**** assertion here ****/\n"},
      {"LocalSpecification",
       [] {
         FuncSpec *specs = EmptySpec("s1");
         specs->next = EmptySpec("s2");
         return InternalStmtLocalSpec(specs);
       },
       "  /**** partial here ****/"},
      {"DoAnnotation", [] { return InternalStmtDoAnnot(xstrdup("simp")); }, "  /*@ do simp */\n"},
      {"ProofMarker", [] { return InternalStmtProofMarker(xstrdup("p1")); },
       "  /**** proof p1 here ****/\n"},
      {"Block", [] { return InternalStmtBlock(InternalStmtSkip()); }, "{\n  ;\n}\n"},
      {"StructDefinition", [&] { return InternalStmtStructDef(&point); },
       "  struct S {\n    int32 x;\n    int32 y;\n  };\n"},
      {"StructDeclaration", [&] { return InternalStmtStructDecl(&point); }, "  struct S;\n"},
      {"UnionDefinition", [&] { return InternalStmtUnionDef(&either); },
       "  union U {\n    long i;\n  };\n"},
      {"UnionDeclaration", [&] { return InternalStmtUnionDecl(&either); }, "  union U;\n"},
      {"EnumDefinition", [&] { return InternalStmtEnumDef(&color); },
       "  enum E {\n    A,\n    B,\n  };\n"},
      {"EnumDeclaration", [&] { return InternalStmtEnumDecl(&color); }, "  enum E;\n"},
      {"Null", [] { return static_cast<InternalStmt *>(nullptr); }, ""},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    InternalStmt *stmt = k.build();
    // Set again for each case, so a printer that fails to restore the level spoils only its own
    // case.
    PrintIndentLevel = 2;
    EXPECT_EQ(Printed([&] { InternalStmtPrint(stmt, 0, nullptr); }), k.want);
    // Printers raise the level for nested bodies and must put it back before they return.
    EXPECT_EQ(PrintIndentLevel, 2);
    InternalStmtFree(stmt);
  }
}

// With no specifications, the verbose form prints its begin and end lines with no case heading
// between them.
TEST_F(InternalFormTest, VerboseLocalSpecificationWithoutSpecifications) {
  InternalStmt *stmt = InternalStmtLocalSpec(nullptr);
  EXPECT_EQ(Printed([&] { InternalStmtPrint(stmt, 1, nullptr); }),
            "/**** local spec begin ****\n ****  local spec end  ****/\n");
  InternalStmtFree(stmt);
}

TEST(InternalStmtTest, LongSequencesAreWalkedWithoutRecursion) {
  InternalStmt *seq = nullptr;
  // The chain grows from its tail: the first sequence has a null second part, and each later one
  // wraps the chain so far. Recursing into the second part would need about 200000 nested calls
  // and could overflow the stack, in the printer as well as in the release.
  for (int i = 0; i < 200000; i++) seq = InternalStmtSeq(InternalStmtSkip(), seq);
  std::string text = Printed([&] { InternalStmtPrint(seq, 0, nullptr); });
  // Each skip prints a semicolon and a newline, 2 bytes, so the total is 400000. This holds only
  // at indent level 0.
  EXPECT_EQ(text.size(), 2u * 200000u);
  InternalStmtFree(seq);
}

TEST(InternalStmtTest, FuncSpecDispose) {
  FuncSpecDispose(nullptr);
  FuncSpecDispose(EmptySpec("s"));  // LSan checks that it is gone
}

// Branches a, b and an unnamed one, as an assertion or a loop invariant.
AssertionList *ThreeBranches() {
  Assertion *a = AssertionNew();
  a->branch_name = xstrdup("a");
  Assertion *b = AssertionNew();
  b->branch_name = xstrdup("b");
  // Prepending from the end gives the order a, b, unnamed.
  return AssertionListPrepend(a, AssertionListPrepend(b, AssertionListPrepend(AssertionNew(), nullptr)));
}

TEST(InternalStmtTest, VerboseAnnotationsListTheirCases) {
  InstallLocalListCallbacks();
  SymbolEnv env{};
  EnvInitBuiltin(&env);
  PrintIndentLevel = 2;
  // The expected branch text comes from the assertion printer itself, at the level the listing
  // uses for its branches. The test thus checks the frame and the headings, and need not change
  // when the assertion format does.
  std::string branch = Printed([&] {
    Assertion *empty = AssertionNew();
    UnicodePrintAssertion(empty, true, &env);
    AssertionFree(empty);
  });
  PrintIndentLevel = 0;
  // Named branches are listed by name; the unnamed one appears as case 0, although it stands
  // third.
  std::string cases = "3 cases\ncase a:\n" + branch + "case b:\n" + branch + "case 0:\n" + branch;

  // The flag 1 shows up as "(partial)" in the verbose heading; the brief form prints the same
  // placeholder without it.
  InternalStmt *assertion = InternalStmtAssert(1, ThreeBranches());
  EXPECT_EQ(Printed([&] { InternalStmtPrint(assertion, 1, &env); }),
            "/**** assertion begin (partial) ****\n" + cases + " ****  assertion end  ****/\n");
  InternalStmtFree(assertion);

  InternalStmt *loop = InternalStmtWhile(ThreeBranches(), 0, nullptr, InternalStmtSkip());
  std::string text = Printed([&] { InternalStmtPrint(loop, 1, &env); });
  // Only the text before the loop keyword is compared, so the null condition's printed form does
  // not matter.
  EXPECT_EQ(text.substr(0, text.find("while")),
            "/**** loop invariant begin ****\n" + cases + " ****  loop invariant end  ****/\n");
  InternalStmtFree(loop);
  EnvFree(&env);
}

TEST(InternalStmtTest, VerboseLocalSpecificationsAreNumbered) {
  SymbolEnv env{};
  EnvInitBuiltin(&env);
  FuncSpec *specs = EmptySpec("s");
  specs->next = EmptySpec("t");
  PrintIndentLevel = 2;
  // Both expected texts must be printed before the statement is freed, because it owns the
  // specifications and releases them. Their headings are numbers counted from 1, not the names s
  // and t.
  std::string first = Printed([&] { UnicodePrintFuncSpecTop(specs, &env); });
  std::string second = Printed([&] { UnicodePrintFuncSpecTop(specs->next, &env); });
  PrintIndentLevel = 0;
  InternalStmt *stmt = InternalStmtLocalSpec(specs);
  EXPECT_EQ(Printed([&] { InternalStmtPrint(stmt, 1, &env); }),
            "/**** local spec begin ****\ncase 1:\n" + first + "case 2:\n" + second +
                " ****  local spec end  ****/\n");
  InternalStmtFree(stmt);
  EnvFree(&env);
}

}  // namespace
