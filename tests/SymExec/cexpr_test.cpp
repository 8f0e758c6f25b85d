// Cexpr and CSimpleCommand records: constructors, deep copy, release (ASan
// and LSan watch every kind), the travelling records and the printers.
#include "SymExec/Trans/Cexpr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "assertions/poly_type.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/prelude.h"
#include "tests/common/printed.h"

namespace {

// Called again for each use, since a node owns the type it is given; handing one result to two
// nodes would make both of them release it.
Nimbratype *Int() { return NimbratypeInt(0); }

// Collects what CexprPrint writes to a stream into a string. The env may be null, which the copy
// tests use because they compare two outputs with each other and not with fixed text.
std::string Printed(const Cexpr *e, SymbolEnv *env) {
  return PrintedText([&](FILE *out) { CexprPrint(e, env, out); });
}

// Each name is duplicated, so the list holds heap strings of its own and not pointers to literals.
StringList *Names(std::initializer_list<const char *> names) {
  StringList *list = StringListNew();
  for (const char *n : names) StringListAppend(xstrdup(n), list);
  return list;
}

FloatLit Float(const char *text) {
  FloatLit lit;
  FloatLitFromText(&lit, text);
  return lit;
}

// Builds a chain of two annotations. The first has every part filled, while the second has just a
// spec name, so that a copy is tested on null parts as well. The second belongs to the first
// through next, so the caller releases the head alone.
CexprCallAnnot *SampleAnnot() {
  CexprTypeArgList *types = CexprTypeArgListAppend(xstrdup("T"), PolyTypeNewProp(), nullptr);
  CexprWithArgList *withs =
      CexprWithArgListAppend(xstrdup("n"), PolyTypePrimitive(POLY_PRIM_Z),
                             ParsedAssertionIntLiteral(3), nullptr);
  CexprCallAnnot *second =
      CexprCallAnnotNew(nullptr, nullptr, xstrdup("spec2"), nullptr, nullptr, nullptr, nullptr);
  CexprCallAnnot *first = CexprCallAnnotNew(types, withs, xstrdup("spec1"), xstrdup("m"),
                                            Names({"s1"}), Names({"b1", "b2"}), second);
  // The constructor has no parameter for this field, so it is set afterwards, with a heap string
  // like the other names.
  first->caller_spec_name = xstrdup("caller");
  return first;
}

// One tree that holds every kind; the compound literal borrows init.
Cexpr *EveryKind(ParsedInitializer *init) {
  // Appending to a null list creates one, so the result of this first call must be kept. The later
  // appends change that same list in place, which is why their results can be dropped.
  CexprList *args = CexprListAppend(CexprNewString("s", NimbratypePointer(NimbratypeInt8(0))),
                                    nullptr);
  CexprListAppend(CexprNewFloatConst(Float("1.5f"), NimbratypeFloat()), args);
  CexprListAppend(CexprNewCompoundLiteral(init, NimbratypeStruct(1)), args);
  CexprListAppend(CexprNewSizeof(NimbratypeArray(Int(), 2), NimbratypeInt64(1)), args);
  // Operator 5 is the postfix increment. The constructor does not take the three extra types, so
  // they are filled in by hand; otherwise the deep copy would have no such types to duplicate
  // here.
  Cexpr *step = CexprNewUnop(5, CexprNewVar(2, Int()), Int());
  step->unop.op_type = Int();
  step->unop.one_type = Int();
  step->unop.arg_type = Int();
  CexprListAppend(step, args);
  CexprListAppend(CexprNewUnionField(CexprNewVar(3, NimbratypeUnion(4)), 5, Int()), args);
  // A field of a dereference of an address of a variable: four kinds nested in one argument, so
  // copy and release have to recurse through them.
  Cexpr *record = CexprNewStructField(
      CexprNewDeref(CexprNewAddrOf(CexprNewVar(6, NimbratypeStruct(1)),
                                   NimbratypePointer(NimbratypeStruct(1))),
                    NimbratypeStruct(1)),
      7, Int());
  CexprListAppend(record, args);
  // The -1 does not stay a constant: CexprNewConst turns it into a negation of 1, so the cast
  // wraps a C_UNOP node.
  Cexpr *index = CexprNewIndex(CexprNewVar(8, NimbratypePointer(Int())),
                               CexprNewCast(CexprNewConst(-1, Int()), NimbratypeInt64(0)), Int());
  // The condition needs the raw constructor, because UINT64_MAX passed as a signed value would be
  // -1 and become a negation of 1.
  Cexpr *cond = CexprNewCond(CexprNewRawConst(UINT64_MAX, NimbratypeInt64(1)), index,
                             CexprNewBinop(0, CexprNewVar(9, Int()), CexprNewConst(2, Int()), Int()),
                             Int());
  CexprListAppend(cond, args);
  return CexprNewCall(CexprNewVar(10, NimbratypePointer(NimbratypeFunction(Int(), nullptr))), args,
                      Int(), SampleAnnot());
}

class CexprTest : public testing::Test {
 protected:
  // A node without operands takes its origin from the current location, so a known one is set
  // before any node is built.
  void SetUp() override { SetCurrentLocation("cur.c", 4, 2); }
  // The current location outlives the fixture, so it is cleared to keep later tests from
  // inheriting cur.c.
  void TearDown() override { SetCurrentLocation(nullptr, 0, 0); }
};

TEST_F(CexprTest, OriginsAndLabels) {
  Cexpr *leaf = CexprNewVar(1, Int());
  ASSERT_NE(leaf->origin, nullptr);
  EXPECT_STREQ(leaf->origin->file, "cur.c");
  EXPECT_EQ(leaf->origin->line, 4);
  EXPECT_EQ(leaf->label, nullptr);
  // From here three files are in play: cur.c from construction, a.c set on the leaf, and other.c
  // as the current location. The checks below can therefore tell which source an origin came from.
  CexprSetLocation(leaf, "a.c", 9, 3);
  SetCurrentLocation("other.c", 1, 0);
  // A node with operands starts at its first operand, not at the current location.
  Cexpr *sum = CexprNewBinop(0, leaf, CexprNewConst(1, Int()), Int());
  EXPECT_STREQ(sum->origin->file, "a.c");
  EXPECT_EQ(sum->origin->line, 9);
  EXPECT_EQ(sum->origin->column, 3);
  EXPECT_STREQ(sum->binop.right->origin->file, "other.c");
  // A null origin clears the stored one and is not ignored.
  CexprSetOrigin(sum, nullptr);
  EXPECT_EQ(sum->origin, nullptr);
  // The location lives on the stack and its file is a literal, hence the cast. The node must
  // duplicate the name, because CexprFree releases the node's origin and must not touch this one.
  SourceLocation loc{const_cast<char *>("b.c"), 2, 1};
  CexprSetOrigin(sum, &loc);
  EXPECT_STREQ(sum->origin->file, "b.c");
  EXPECT_NE(sum->origin->file, loc.file);
  CexprFree(sum);
  // A null expression is accepted and nothing happens.
  CexprSetOrigin(nullptr, &loc);
}

// A negative value is stored as operator 0, the minus, over its unsigned magnitude: -3 becomes a
// C_UNOP whose argument is the constant 3. Code that looks for C_CONST will not see negative
// numbers directly.
TEST_F(CexprTest, NegativeConstantsBecomeNegations) {
  Cexpr *minus3 = CexprNewConst(-3, Int());
  ASSERT_EQ(minus3->t, C_UNOP);
  EXPECT_EQ(minus3->unop.op, 0);
  ASSERT_EQ(minus3->unop.arg->t, C_CONST);
  EXPECT_EQ(minus3->unop.arg->constant.value, 3u);
  EXPECT_TRUE(NimbratypeEqual(minus3->type, minus3->unop.arg->type));
  EXPECT_NE(minus3->type, minus3->unop.arg->type);  // each node owns its type
  EXPECT_EQ(minus3->unop.op_type, nullptr);
  CexprFree(minus3);

  // The magnitude of INT64_MIN is 2^63, one more than INT64_MAX, so it has to be computed in
  // unsigned arithmetic; negating the signed value would overflow.
  Cexpr *lowest = CexprNewConst(INT64_MIN, NimbratypeInt64(0));
  EXPECT_EQ(lowest->unop.arg->constant.value, uint64_t{1} << 63);
  CexprFree(lowest);

  // The raw constructor skips the sign test, so 2^64 - 1 remains a single constant.
  Cexpr *raw = CexprNewRawConst(18446744073709551615u, NimbratypeInt64(1));
  EXPECT_EQ(raw->t, C_CONST);
  EXPECT_EQ(raw->constant.value, UINT64_MAX);
  CexprFree(raw);
  // Zero is the boundary case and stays a plain constant, with no negation around it.
  Cexpr *zero = CexprNewConst(0, Int());
  EXPECT_EQ(zero->t, C_CONST);
  CexprFree(zero);
}

TEST_F(CexprTest, DeepCopyOfEveryKind) {
  // The test owns the initializer. Both trees only point to it, so it must outlive them and is
  // released once, after both.
  ParsedInitializer *init = ParsedInitializerExpr(ParsedExprIntLiteral(1, 0, 0, 0));
  Cexpr *tree = EveryKind(init);
  // Constructors leave the label null, so one is added by hand to show that the copy duplicates
  // it.
  tree->call.args->head->data->label = xstrdup("w");
  Cexpr *copy = CexprDeepCopy(tree);
  // Equal text compares the two trees without walking them, but the printer drops grouping and
  // some details, so the pointer and field checks below are still needed.
  EXPECT_EQ(Printed(copy, nullptr), Printed(tree, nullptr));
  EXPECT_STREQ(copy->call.args->head->data->label, "w");
  EXPECT_NE(copy->call.args->head->data->label, tree->call.args->head->data->label);
  ASSERT_NE(copy->origin, nullptr);
  EXPECT_NE(copy->origin, tree->origin);
  EXPECT_STREQ(copy->origin->file, tree->origin->file);
  // The compound literal's initializer is shared, everything else is not.
  const Cexpr *literal = tree->call.args->head->next->next->data;
  const Cexpr *literal_copy = copy->call.args->head->next->next->data;
  EXPECT_EQ(literal_copy->compound.init, init);
  EXPECT_EQ(literal->compound.init, init);
  // Arguments keep the order in which EveryKind appended them: string, float, compound literal,
  // sizeof, increment. Two next links reach the literal and four reach this increment.
  const Cexpr *step = copy->call.args->head->next->next->next->next->data;
  ASSERT_EQ(step->t, C_UNOP);
  EXPECT_NE(step->unop.op_type, nullptr);
  EXPECT_NE(step->unop.arg_type, tree->call.args->head->next->next->next->next->data->unop.arg_type);
  ASSERT_NE(copy->call.annot, nullptr);
  EXPECT_STREQ(copy->call.annot->caller_spec_name, "caller");
  EXPECT_STREQ(copy->call.annot->next->spec_name, "spec2");
  // The source goes first on purpose: if the copy shared any released part, reading or freeing it
  // later would be a use after free under ASan. The pointer literal dangles from here on, while
  // literal_copy stays valid.
  CexprFree(tree);
  // Releasing the source left the copy and the initializer intact.
  EXPECT_EQ(literal_copy->compound.init->expr->int_lit.value, 1u);
  CexprFree(copy);
  ParsedInitializerFree(init);
  EXPECT_EQ(CexprDeepCopy(nullptr), nullptr);
  CexprFree(nullptr);
}

TEST_F(CexprTest, CallAnnotationsCopyEveryPart) {
  CexprCallAnnot *annot = SampleAnnot();
  CexprCallAnnot *copy = CexprCallAnnotCopy(annot);
  // Released before the checks, so every field read below has to come from the copy's own memory.
  CexprCallAnnotFree(annot);
  EXPECT_STREQ(copy->caller_spec_name, "caller");
  EXPECT_STREQ(copy->spec_name, "spec1");
  EXPECT_STREQ(copy->mark_name, "m");
  EXPECT_EQ(StringListLength(copy->by_names), 1);
  EXPECT_EQ(StringListLength(copy->branch_selectors), 2);
  ASSERT_EQ(CexprTypeArgListLength(copy->type_args), 1);
  EXPECT_STREQ(copy->type_args->head->name, "T");
  ASSERT_EQ(CexprWithArgListLength(copy->with_args), 1);
  EXPECT_EQ(copy->with_args->head->value->int_value, 3u);
  ASSERT_NE(copy->next, nullptr);
  // Parts that were null in the second annotation stay null in the copy and do not turn into empty
  // lists.
  EXPECT_EQ(copy->next->caller_spec_name, nullptr);
  EXPECT_EQ(copy->next->type_args, nullptr);
  EXPECT_EQ(copy->next->by_names, nullptr);
  EXPECT_EQ(copy->next->next, nullptr);
  CexprCallAnnotFree(copy);
  EXPECT_EQ(CexprCallAnnotCopy(nullptr), nullptr);
  CexprCallAnnotFree(nullptr);
}

TEST_F(CexprTest, ArgumentListScheme) {
  CexprList *list = CexprListNew();
  EXPECT_TRUE(CexprListIsEmpty(list));
  // The three calls give 2, then 1 2, then 1 2 3, so both ends are exercised.
  CexprListAppend(CexprNewConst(2, Int()), list);
  CexprListPrepend(CexprNewConst(1, Int()), list);
  CexprListAppend(CexprNewConst(3, Int()), list);
  EXPECT_EQ(CexprListLength(list), 3);
  CexprList *copy = CexprListCopy(list);
  // Reversing the copy to 3 2 1 must update head and tail alike, and it leaves the source list in
  // its order.
  CexprListReverse(copy);
  EXPECT_EQ(copy->head->data->constant.value, 3u);
  EXPECT_EQ(copy->tail->data->constant.value, 1u);
  // Removing the middle node leaves 1 3, with the tail still on the last node.
  CexprListRemoveNode(list, list->head->next);
  EXPECT_EQ(CexprListLength(list), 2);
  EXPECT_EQ(list->tail->data->constant.value, 3u);
  // The result has 2 + 3 = 5 elements and takes over both inputs, so neither list nor copy may be
  // freed separately afterwards.
  CexprList *both = CexprListConcat(list, copy);
  EXPECT_EQ(CexprListLength(both), 5);
  CexprListFree(both);
  CexprListFree(nullptr);
  EXPECT_TRUE(CexprListIsEmpty(nullptr));
}

TEST_F(CexprTest, CommandsOfEveryKind) {
  // Assignment and increment each appear with their types present and with them null, because a
  // copy must keep a missing type missing.
  CSimpleCommand *commands[] = {
      CSimpleCommandNewSkip(),
      CSimpleCommandNewAssign(1, CexprNewVar(1, Int()), CexprNewConst(2, Int()), Int(), Int()),
      CSimpleCommandNewAssign(0, CexprNewVar(1, Int()), CexprNewConst(2, Int()), nullptr, nullptr),
      // A pointer increment leaves all three types empty.
      CSimpleCommandNewIncDec(1, CexprNewVar(2, NimbratypePointer(Int())), nullptr, nullptr,
                              nullptr),
      CSimpleCommandNewIncDec(2, CexprNewVar(2, Int()), Int(), Int(), Int()),
      CSimpleCommandNewEval(CexprNewCall(CexprNewVar(3, Int()), nullptr, Int(), nullptr)),
  };
  for (CSimpleCommand *c : commands) {
    SCOPED_TRACE(c->t);
    CSimpleCommand *copy = CSimpleCommandDeepCopy(c);
    EXPECT_EQ(copy->t, c->t);
    EXPECT_EQ(copy->op, c->op);
    // Only the part that belongs to the kind in t is examined.
    switch (c->t) {
      case C_Assign:
        // Comparing nullness on both sides lets one check serve the typed and the untyped
        // assignment.
        EXPECT_EQ(copy->assign.op_type == nullptr, c->assign.op_type == nullptr);
        EXPECT_EQ(Printed(copy->assign.value, nullptr), Printed(c->assign.value, nullptr));
        break;
      case C_IncDec:
        EXPECT_EQ(copy->incdec.one_type == nullptr, c->incdec.one_type == nullptr);
        EXPECT_NE(copy->incdec.target, c->incdec.target);
        break;
      case C_Eval:
        EXPECT_EQ(copy->eval.expr->t, C_CALL);
        break;
      case C_Skip:
        break;
    }
    CSimpleCommandFree(c);
    CSimpleCommandFree(copy);
  }
  EXPECT_EQ(CSimpleCommandDeepCopy(nullptr), nullptr);
  CSimpleCommandFree(nullptr);
}

TEST_F(CexprTest, LocalEntriesAndHolders) {
  CVarEntry *a = CVarEntryNew(1, nullptr, Int());
  ParsedInitializer *init = ParsedInitializerExpr(ParsedExprIntLiteral(5, 0, 0, 0));
  // The entry borrows the initializer: CVarEntryFree leaves it alone, and the test releases it at
  // the end.
  CVarEntry *b = CVarEntryNewInit(2, nullptr, NimbratypeArray(Int(), 3), init);
  EXPECT_EQ(a->init, nullptr);
  EXPECT_EQ(b->init, init);
  CVarEntryList *first = CVarEntryListCons(a, CVarEntryListEmpty());
  CVarEntryList *second = CVarEntryListCons(b, nullptr);
  EXPECT_EQ(CVarEntryListConcat(nullptr, second), second);
  // The lists are joined in place and the first cell is returned, so all and first are the same
  // list and must be released once.
  CVarEntryList *all = CVarEntryListConcat(first, second);
  EXPECT_EQ(all, first);
  EXPECT_EQ(all->next->entry, b);
  CVarEntryListShellFree(all);  // the entries stay with their owner
  CVarEntryFree(a);
  CVarEntryFree(b);
  CVarEntryFree(nullptr);
  ParsedInitializerFree(init);

  // Just the address matters. As a stack variable it also shows that releasing a holder does not
  // release its user.
  int user = 0;
  CexprHolderList *cells = nullptr;
  for (int i = 0; i < 3; i++) {
    // The cells are built by hand, each put in front of the last, giving 2 1 0.
    // CexprHolderListFree then releases cells, holders and expressions together.
    CexprHolderList *cell = static_cast<CexprHolderList *>(malloc(sizeof(CexprHolderList)));
    cell->holder = CexprHolderNew(&user, CexprNewConst(i, Int()));
    cell->next = cells;
    cells = cell;
  }
  CexprHolderListFree(cells);
  CexprHolderListFree(nullptr);
  // A holder without an expression can be released too.
  CexprHolderFree(CexprHolderNew(&user, nullptr));
}

class CexprPrintTest : public testing::Test {
 protected:
  void SetUp() override {
    EnvInitBuiltin(&env_);
    for (const char *name : {"a", "b", "c", "i", "p", "f"}) {
      // Ids are stored under the variable's letter. The cast to unsigned char keeps the index
      // within 0 to 255 where plain char is signed.
      ids_[static_cast<unsigned char>(name[0])] = EnvNewLocalProgVar(name, CTypeBasic(CTYPE_INT), &env_)->id;
    }
    RecordInfo *s = EnvNewStructRecord("S", &env_);
    field_ = EnvAddField("x", CTypeBasic(CTYPE_INT), s, nullptr, &env_)->id;
  }
  void TearDown() override { EnvFree(&env_); }
  // Valid only for the letters registered in SetUp; any other letter yields id 0 from the zeroed
  // table.
  Cexpr *V(char name) { return CexprNewVar(ids_[static_cast<unsigned char>(name)], Int()); }

  SymbolEnv env_;
  int32_t ids_[256] = {};
  int32_t field_ = 0;
};

TEST_F(CexprPrintTest, Examples) {
  struct Case {
    const char *name;
    std::function<Cexpr *()> build;
    const char *want;
  };
  // A constant prints as its type name directly followed by its value, so uint64 and
  // 18446744073709551615 run together. Binary operands get no parentheses: a + (b * c) and (a + b)
  // * c both print as a + b * c. Quotes inside strings are not escaped, and ids that the
  // environment lacks print as placeholders.
  const Case cases[] = {
      {"IntConstant", [] { return CexprNewConst(5, Int()); }, "int5"},
      {"NegativeConstant", [] { return CexprNewConst(-3, Int()); }, "-int3"},
      {"UnsignedLong", [] { return CexprNewRawConst(UINT64_MAX, NimbratypeInt64(1)); },
       "uint6418446744073709551615"},
      {"ProductOnTheRight",
       [&] { return CexprNewBinop(0, V('a'), CexprNewBinop(2, V('b'), V('c'), Int()), Int()); },
       "a + b * c"},
      {"SumOnTheLeft",
       [&] { return CexprNewBinop(2, CexprNewBinop(0, V('a'), V('b'), Int()), V('c'), Int()); },
       "a + b * c"},
      {"Remainder", [&] { return CexprNewBinop(4, V('a'), V('b'), Int()); }, "a % b"},
      {"BitwiseOr", [&] { return CexprNewBinop(14, V('a'), V('b'), Int()); }, "a | b"},
      {"PostfixIncrement", [&] { return CexprNewUnop(5, V('i'), Int()); }, "(i)++"},
      {"PostfixDecrement", [&] { return CexprNewUnop(7, V('i'), Int()); }, "(i)--"},
      {"PrefixDecrement", [&] { return CexprNewUnop(6, V('i'), Int()); }, "--i"},
      {"Not", [&] { return CexprNewUnop(2, V('i'), Int()); }, "!i"},
      {"Deref", [&] { return CexprNewDeref(V('p'), Int()); }, "*(p)"},
      {"AddressOf", [&] { return CexprNewAddrOf(V('a'), NimbratypePointer(Int())); }, "&(a)"},
      {"Cast", [&] { return CexprNewCast(V('a'), NimbratypeInt64(1)); }, "(uint64)a"},
      {"Field",
       [&] { return CexprNewStructField(CexprNewDeref(V('p'), NimbratypeStruct(1)), field_, Int()); },
       "*(p).x"},
      {"UnknownField", [&] { return CexprNewUnionField(V('a'), 99999, Int()); },
       "a.<unknown field:99999>"},
      {"UnknownVar", [] { return CexprNewVar(99999, Int()); }, "<unknown var:99999>"},
      {"Sizeof", [] { return CexprNewSizeof(NimbratypeArray(Int(), 4), NimbratypeInt(1)); },
       "sizeof(int [4])"},
      {"Index", [&] { return CexprNewIndex(V('p'), CexprNewConst(1, Int()), Int()); }, "p[int1]"},
      {"Call",
       [&] {
         CexprList *args = CexprListAppend(V('a'), nullptr);
         CexprListAppend(V('b'), args);
         return CexprNewCall(V('f'), args, Int(), nullptr);
       },
       "f(a, b)"},
      {"CallWithoutArguments", [&] { return CexprNewCall(V('f'), nullptr, Int(), nullptr); },
       "f()"},
      {"Conditional", [&] { return CexprNewCond(V('a'), V('b'), V('c'), Int()); },
       "a ? b : c"},
      {"String", [] { return CexprNewString("a\"b", NimbratypePointer(NimbratypeInt8(0))); },
       "\"a\"b\""},
      {"Float", [] { return CexprNewFloatConst(Float("2f"), NimbratypeFloat()); }, "float 2.0f"},
      {"Double", [] { return CexprNewFloatConst(Float("1e3"), NimbratypeDouble()); },
       "double 1e3"},
      {"CompoundLiteral", [] { return CexprNewCompoundLiteral(nullptr, NimbratypeStruct(1)); },
       "<compound literal>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Cexpr *e = c.build();
    EXPECT_EQ(Printed(e, &env_), c.want);
    CexprFree(e);
  }
}

TEST(CexprOperatorPrintTest, Spellings) {
  // The position is the operator code. Codes 4 and 5 share one spelling, as do 6 and 7, because
  // CUnOpPrint writes the bare symbol and CexprPrint decides the side: 5 gives (i)++ and 6 gives
  // --i. Code 8 is past the last operator and prints nothing.
  const char *const unary[] = {"-", "+", "!", "~", "++", "++", "--", "--", ""};
  for (int op = 0; op < 9; op++) {
    EXPECT_EQ(PrintedText([&](FILE *out) { CUnOpPrint(op, out); }), unary[op]) << op;
  }
  // Indexed by operator code as well, for example 2 for *, 4 for % and 14 for |. Code 18 is out of
  // range and prints nothing, so the loop bound must grow with the table.
  const char *const binary[] = {"+",  "-",  "*",  "/", "%", "<", ">",  "<=", ">=", "==",
                                "!=", "&&", "||", "&", "|", "^", "<<", ">>", ""};
  for (int op = 0; op < 19; op++) {
    EXPECT_EQ(PrintedText([&](FILE *out) { CBinOpPrint(op, out); }), binary[op]) << op;
  }
  EXPECT_EQ(PrintedText([&](FILE *out) { CBinOpPrint(-1, out); }), "");
}

TEST(CexprDeathTest, UnknownKinds) {
  struct Case {
    const char *name;
    std::function<void()> call;
    const char *message;
  };
  // Each case builds a valid object and then overwrites its kind with a number that is not one.
  // The copy functions report the bare message, while the free functions put their own name in
  // front.
  const Case cases[] = {
      {"FreeExpression",
       [] {
         Cexpr *e = CexprNewVar(1, Int());
         e->t = static_cast<CexprKind>(16);
         CexprFree(e);
       },
       "CexprFree: unknown Cexpr type 16"},
      {"CopyExpression",
       [] {
         Cexpr *e = CexprNewVar(1, Int());
         e->t = static_cast<CexprKind>(16);
         CexprDeepCopy(e);
       },
       "unknown Cexpr type 16"},
      {"FreeCommand",
       [] {
         CSimpleCommand *c = CSimpleCommandNewSkip();
         c->t = static_cast<CSimpleCommandKind>(4);
         CSimpleCommandFree(c);
       },
       "CSimpleCommandFree: unknown CSimpleCommand type 4"},
      {"CopyCommand",
       [] {
         CSimpleCommand *c = CSimpleCommandNewSkip();
         c->t = static_cast<CSimpleCommandKind>(4);
         CSimpleCommandDeepCopy(c);
       },
       "unknown CSimpleCommand type 4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The statement runs in a child process, so the exit and the change to PlainOutput do not
    // reach the other cases. The pattern is anchored at the start, and its ending requires " in "
    // or a newline after the number, so 16 cannot match 160.
    EXPECT_EXIT(
        {
          PlainOutput = 1;
          c.call();
        },
        testing::ExitedWithCode(1), std::string("^fatal error: ") + c.message + "( in |\n)");
  }
}

// The kind is checked before anything is released: the operand of the
// damaged node is still intact when the error is raised, so a hook that runs
// on the fatal path can still read it.
const Cexpr *damaged_operand = nullptr;
// The hook receives only an integer, so the operand reaches it through the file-level pointer. If
// the operand had already been released, this read would be a use after free.
void ReadOperand(int32_t) {
  fprintf(stderr, "operand kind %d\n", damaged_operand->t);
}

TEST(CexprDeathTest, UnknownKindReleasesNothing) {
  // The operand is saved and the hook installed before CexprFree, which does not return. The
  // pattern wants the error message first and the hook's line later, with any text between; 2 is
  // the number of the variable kind, so renumbering the kinds changes it.
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        Cexpr *e = CexprNewDeref(CexprNewVar(1, Int()), Int());
        damaged_operand = e->deref.arg;
        e->t = static_cast<CexprKind>(16);
        SetFatalErrorHook(ReadOperand);
        CexprFree(e);
      },
      testing::ExitedWithCode(1), "CexprFree: unknown Cexpr type 16\n(.|\n)*operand kind 2\n");
}

}  // namespace
