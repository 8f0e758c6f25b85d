// The primary format: the basic format's formula laid out in LOCAL, PROP and
// SEP blocks, propositions spelled by their enumerator names.
#include "assertions/primary_format.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "assertions/basic_format.h"
#include "assertions/inner_format.h"
#include "assertions/state_list.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "tests/assertions/format_fixture.h"
#include "tests/common/printed.h"

namespace {

using namespace catalogue;
using dump::Owned;

// Each helper prints its argument and then frees it, so tests can build the value inside the call.
// Tests that print one object several times call the printers directly and free it themselves.
class PrimaryFormatTest : public FormatFixture {
 protected:
  std::string Whole(Assertion *assertion) {
    std::string s = Owned(AssertionToStrPrimary(assertion, &w.env));
    AssertionFree(assertion);
    return s;
  }
  // The null row of the table below passes through here too, so both the printer and PropFree are
  // given null.
  std::string PropText(Prop *p) {
    std::string s = Owned(PropToStrPrimary(p, &w.env));
    PropFree(p);
    return s;
  }
  std::string SepText(Sep *s) {
    std::string text = Owned(SepToStrPrimary(s, &w.env));
    SepFree(s);
    return text;
  }
};

using PrimaryFormatDeathTest = PrimaryFormatTest;

TEST_F(PrimaryFormatTest, AnEmptyAssertionPrintsEmptyBlocksAndEmp) {
  Assertion *assertion = AssertionNew();
  assertion->branch_name = xstrdup("b1");
  assertion->spec_name = xstrdup("s");
  EXPECT_EQ(Whole(assertion), "branch name: b1\nspec name: s\nLOCAL[]\nPROP[]\nSEP[]\nemp\n");
  EXPECT_EQ(Owned(AssertionToStrPrimary(nullptr, &w.env)), "NULL");
  // With this flag set the branch name line disappears, although branch_name is filled in again.
  JsonOutput = 1;
  assertion = AssertionNew();
  assertion->branch_name = xstrdup("b1");
  EXPECT_EQ(Whole(assertion), "LOCAL[]\nPROP[]\nSEP[]\nemp\n");
}

TEST_F(PrimaryFormatTest, KeepsOnlyConnectedPropsAndPrintsDataAt) {
  // Only a PROP_GT 0 stays, because a also occurs in the SEP atom. The equation on y shares no
  // variable with that atom, and the constant true is dropped as well.
  EXPECT_EQ(Whole(Make({Gt(V(a), C(0)), Eq(V(w.y), C(1)), PropNewTrue()}, {Store(V(q), V(a))})),
            "exists q a ,\nLOCAL[]\nPROP[\n  (a PROP_GT 0)\n]\nSEP[\n  data_at(q, I32, a)\n]\n");
  // Props alone are all left out.
  EXPECT_EQ(Whole(Make({Gt(V(a), C(0))}, {})), "LOCAL[]\nPROP[]\nSEP[]\nemp\n");
}

TEST_F(PrimaryFormatTest, LocalBlockAndProgramAddresses) {
  Assertion *assertion = Make({Gt(V(a), C(0)), PropNewPtrTest(PROP_NOT_NULL, V(r))},
                              {Store(V(r), V(a)), Store(V(q), V(w.v))});
  // The order of the two bindings shows in the expected text: p is bound last and so is listed
  // first.
  Bind(assertion, w.i, Add(V(w.y), C(1)));
  // Since p holds r, other uses of r are written as the address of p: Store of r and a prints as
  // data_at((&p), I32, a).
  Bind(assertion, w.p, V(r));
  // Newest binding first; the LOCAL values show the address variable itself.
  EXPECT_EQ(Whole(assertion),
            "exists q a ,\n"
            "LOCAL[r (y + 1),\n"
            "  (&p == r) &&\n"
            "  (&i == (y + 1))\n"
            "]\n"
            "PROP[\n"
            "  (a PROP_GT 0) &&\n"
            "  (PROP_NOT_NULL (&p))\n"
            "]\n"
            "SEP[\n"
            "  data_at((&p), I32, a) *\n"
            "  data_at(q, I32, v)\n"
            "]\n");
}

TEST_F(PrimaryFormatTest, PropsUseEnumeratorNames) {
  // A proposition printed alone shows its free variables with an id suffix, so the expected
  // strings are put together from the ids the fixture handed out.
  const std::string x = Suffixed("x", w.x);
  const std::string y = Suffixed("y", w.y);
  const std::string p = Suffixed("p", w.p_logic);
  struct Case {
    const char *label;
    std::function<Prop *()> build;
    std::string want;
  };
  // Rows hold builders, not finished propositions, because PropText frees what it prints. In the
  // quantifier row the bound x prints bare while the free y keeps its suffix.
  const Case cases[] = {
      {"null", [] { return nullptr; }, "NULL"},
      {"true", [] { return PropNewTrue(); }, "(prop_true)"},
      {"comparison", [&] { return Eq(V(w.x), V(w.y)); }, "(" + x + " PROP_EQ " + y + ")"},
      {"pointer test", [&] { return PropNewPtrTest(PROP_IS_NULL, V(w.p_logic)); },
       "(PROP_IS_NULL " + p + ")"},
      {"conjunction",
       [&] {
         // Each operand brings its own brackets and the conjunction adds another pair around both.
         return PropNewBinop(PROP_AND, Eq(V(w.x), V(w.y)),
                             PropNewPtrTest(PROP_IS_NULL, V(w.p_logic)));
       },
       "((" + x + " PROP_EQ " + y + ") PROP_AND (PROP_IS_NULL " + p + "))"},
      {"negation", [&] { return PropNewUnop(PROP_NOT, PropNewCompare(PROP_LE, V(w.x), C(1))); },
       "(PROP_NOT((" + x + " PROP_LE 1)))"},
      {"predicate", [&] { return Pred(w.pred, {V(w.x)}); },
       "(" + Suffixed("P", w.pred) + "(" + x + "))"},
      {"quantifier", [&] { return PropNewQuant(PROP_FORALL, w.x, "x", CZ(), Eq(V(w.x), V(w.y))); },
       "(forall (x : Z_1), (x PROP_EQ " + y + "))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(PropText(c.build()), c.want);
  }
}

TEST_F(PrimaryFormatTest, Atoms) {
  const std::string x = Suffixed("x", w.x);
  EXPECT_EQ(SepText(Store(V(w.x), C(7))), "data_at(" + x + ", I32, 7)");
  // An undefined cell has no value to show, so only the address and the type are printed.
  EXPECT_EQ(SepText(SepNewUndefDataAt(V(w.x), NimbratypeInt(0))), "undef_data_at(" + x + ", I32)");
  // A predicate atom keeps its blank even without arguments.
  EXPECT_EQ(SepText(SepNewPred(w.pred, PolyTypeListNew(), ExprValListNew())), "P ");
  // The head is plain P in an atom, whereas the same predicate as a proposition carries its id
  // suffix.
  EXPECT_EQ(SepText(SepNewPred(w.pred, PolyTypeListNew(), Args({V(w.x)}))), "P (" + x + ")");
  EXPECT_EQ(Owned(SymbolNameToStrPrimary(w.pred, &w.env)), "P");
}

TEST_F(PrimaryFormatTest, TypesFollowTheInnerFormat) {
  PolyType *list = ListOf(TZ());
  EXPECT_EQ(Owned(PolyTypeToStrPrimary(list, &w.env)), Owned(PolyTypeToStrInner(list, &w.env)));
  // Every argument is followed by a blank, including the last, which leaves one before the closing
  // bracket.
  EXPECT_EQ(Owned(PolyTypeToStrPrimary(list, &w.env)), "list_4(Z_1 )");
  // An unknown tag prints as empty text here instead of ending the process.
  list->tag = 42;
  EXPECT_EQ(Owned(PolyTypeToStrPrimary(list, &w.env)), "");
  // The tag must be put back before freeing, because PolyTypeFree exits on a tag it does not know.
  list->tag = POLY_TYPE_APP;
  PolyTypeFree(list);
}

TEST_F(PrimaryFormatTest, AnAssertionWithAsmBindingsPrintsItsInnerText) {
  Assertion *assertion = Make({Gt(V(a), C(0))}, {Store(V(q), V(a))});
  ExprVal *one = C(1);
  LocalInsertAsm(w.i->id, T_ASM_MEM, "m0", one, assertion->local_list);
  // The value is freed before anything is printed, so the binding has to hold its own copy for the
  // 1 to appear below.
  ExprValFree(one);
  std::string inner = Owned(AssertionToStrInner(assertion, &w.env));
  // Without this check the comparisons below would also pass if both formats left the binding out.
  EXPECT_NE(inner.find("AsmMem m0 1"), std::string::npos) << inner;
  // One asm binding switches the whole assertion to the inner format, so the expected text is
  // taken from that printer.
  EXPECT_EQ(Owned(AssertionToStrPrimary(assertion, &w.env)), inner);
  // The stored parts too, as in the basic format.
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintAssertionBodyPrimary(out, assertion, &w.env); }),
            inner);
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintAssertionFullPrimary(out, assertion, &w.env); }),
            inner);
  AssertionFree(assertion);
}

TEST_F(PrimaryFormatTest, FunctionPointerBlocks) {
  Assertion *assertion = Make({}, {Store(V(q), V(a))});
  // One entry has an argument and the next has none, which shows the blank after P in both cases.
  FPSpecListAppend(CreateFPSpecPred(w.pred, PolyTypeListNew(), Args({V(q)})),
                   assertion->fp_spec_list);
  FPSpecListAppend(CreateFPSpecPred(w.pred, PolyTypeListNew(), ExprValListNew()),
                   assertion->fp_spec_list);
  // Inside an assertion the entries follow each other on indented lines and q has its plain name.
  EXPECT_EQ(Owned(AssertionToStrPrimary(assertion, &w.env)),
            "exists q a ,\nLOCAL[]\nPROP[]\nSEP[\n  data_at(q, I32, a)\n]\nFP_SPEC[P (q)\n  P ]\n");
  // Printed on its own, the list uses suffixed names and puts an empty line between entries.
  const std::string qv = Suffixed("q", q);
  EXPECT_EQ(PrintedText([&](FILE *out) {
              FPrintFPSpecListNlPrimary(out, assertion->fp_spec_list, &w.env);
            }),
            "FP_SPEC[\nP (" + qv + ")\n\nP \n]\n");
  // A null list prints nothing at all, not even the FP_SPEC heading.
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintFPSpecListPrimary(out, nullptr, &w.env); }), "");
  AssertionFree(assertion);
}

TEST_F(PrimaryFormatTest, BodiesAndEveryPart) {
  Assertion *assertion = Make({Gt(V(a), C(0)), Eq(V(w.y), C(1))}, {Store(V(r), V(a))});
  Bind(assertion, w.p, V(r));
  // The declared variable is what the full printer writes in front of the PROP block; the body
  // printer leaves it out.
  AssertionDeclareExistVar(assertion, a, &w.env);
  const std::string y = Suffixed("y", w.y);
  const std::string av = Suffixed("a", a);
  const std::string rv = Suffixed("r", r);
  // The equation on y is expected here although y is not connected to the SEP atom: these two
  // printers show the stored parts without dropping any.
  const std::string props = "PROP[\n  (" + av + " PROP_GT 0) &&\n  (" + y + " PROP_EQ 1)\n]\n";
  const std::string seps = "SEP[\n  data_at((&p), I32, " + av + ")\n]\n";
  // The body has no LOCAL block and joins PROP and SEP with a conjunction sign.
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintAssertionBodyPrimary(out, assertion, &w.env); }),
            props + " &&\n" + seps);
  // The full form puts PROP before LOCAL, the reverse of the order in the text of a whole
  // assertion.
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintAssertionFullPrimary(out, assertion, &w.env); }),
            av + " " + props + "LOCAL[" + rv + ",\n  (&p == " + rv + ")\n]\n" + seps);
  AssertionFree(assertion);
}

TEST_F(PrimaryFormatTest, ReturnedStatesPrintLastFirst) {
  // Appending to null starts the list. The state returning 1 is added first, so it is printed
  // after the one returning a.
  ReturnStateList *states = ReturnStateListAppend(Make({}, {}), C(1), nullptr);
  states = ReturnStateListAppend(Make({}, {Store(V(q), V(a))}), V(a), states);
  EXPECT_EQ(Owned(ReturnStatesToStrPrimary(states, &w.env)),
            "Return Value: a\nexists q a ,\nLOCAL[]\nPROP[]\nSEP[\n  data_at(q, I32, a)\n]\n"
            "Return Value: 1\nLOCAL[]\nPROP[]\nSEP[]\nemp\n");
  // The list took over the assertions and the return values, so nothing else has to be freed here.
  ReturnStateListFree(states);
}

TEST_F(PrimaryFormatTest, SpecificationListsUsePreparedNames) {
  // Empty conditions still print their blocks and emp, and a specification without a return value
  // reads void.
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintFuncSpecPrimary(out, w.g->specs, &w.env); }),
            "WithT: With: Require:\nLOCAL[]\nPROP[]\nSEP[]\nemp\nEnsure:\nLOCAL[]\nPROP[]\nSEP[]\n"
            "emp\nret_value: void\n");
}

TEST_F(PrimaryFormatDeathTest, FatalErrors) {
  struct Case {
    const char *label;
    std::function<void(CatalogueWorld *)> run;
    const char *message;
  };
  // Messages are matched anywhere in the error output, and the group in the third pattern lets
  // further lines stand between its two parts.
  const Case cases[] = {
      {"symbol naming nothing", [](CatalogueWorld *w) { SymbolNameToStrPrimary(999999, &w->env); },
       "Printing Error : predicate 999999 not found\\. \n"},
      {"atom naming nothing",
       [](CatalogueWorld *w) {
         // The atom is never freed, as the printer is expected to end the child process first.
         SepToStrPrimary(SepNewPred(999999, PolyTypeListNew(), ExprValListNew()), &w->env);
       },
       "Printing Error : separation 999999 not found\\.  \n"},
      {"predicate head naming nothing",
       [](CatalogueWorld *w) { PropToStrPrimary(Pred(999999, {}), &w->env); },
       "Printing logic var failed\\.\n(.|\n)*ident 999999 : not find in env\\."},
      {"unknown id's type",
       [](CatalogueWorld *w) { FPrintLogicVarTypePrimary(stdout, 999999, &w->env); },
       "Printing primary logic var type failed: ident 999999 not found\\.\n"},
      {"unprepared id",
       [](CatalogueWorld *w) {
         // The map is created but nothing is prepared in it, so looking up the name of y must fail
         // even though y itself is a known id.
         PrintNameMap *map = PrintNameMapNew(&w->env);
         PrintNameContext ctx;
         PrintNameContextInit(&ctx, map, nullptr);
         PropTextPrimary(Pred(w->y, {}), &w->env, nullptr, &ctx);
       },
       "Assertion printer: missing prepared name for id [0-9]+\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EXIT(c.run(&w), testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace

namespace {

TEST_F(PrimaryFormatTest, InvariantCaseStatesAreFramedInPlainNames) {
  // The case holds a single state. Its q prints with the id suffix, unlike in
  // AssertionToStrPrimary, which writes a plain q for the same kind of atom.
  InvCase *c = CaseWithStates(AssertionListAppend(Make({}, {Store(V(q), C(1))}), nullptr));
  EXPECT_EQ(Owned(InvariantCaseStatesToStrPrimary(c, &w.env)),
            "-------Assertion begin---------\nexists " + Suffixed("q", q) +
                " ,\nLOCAL[]\nPROP[]\nSEP[\n  data_at(" + Suffixed("q", q) +
                ", I32, 1)\n]\n-------Assertion end ----------\n");
  FreeCase(c);
}

}  // namespace

namespace {

TEST_F(PrimaryFormatTest, AnAddressableStateShowsItsLocalsByAddress) {
  Assertion *assertion = Make({}, {});
  Bind(assertion, w.p, V(a));
  // Before this call p is bound directly to a. Afterwards its local value is the address p_p, and
  // a has moved into a SEP atom stored at that address.
  ToAddressable(assertion, &w.env);
  EXPECT_EQ(Whole(assertion),
            "exists a ,\nLOCAL[p_p,\n  (&p == p_p)\n]\nPROP[]\nSEP[\n  "
            "data_at((&p), I32, a)\n]\n");
}

}  // namespace

namespace {

TEST_F(PrimaryFormatTest, StatementExitsInBraceBlocksWithPreparedNames) {
  // The lists are given in the order normal, break, continue. A null list prints as empty braces,
  // while a list holding one empty assertion prints that assertion's blocks and emp.
  AsrtTuple tuple{nullptr, AssertionListAppend(Make({}, {Store(V(q), V(a))}), nullptr),
                  AssertionListAppend(AssertionNew(), nullptr)};
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintAsrtTuplePrimary(out, &tuple, &w.env); }),
            "<Asrt Tuple>\n\"Assertion normal\": {\n},\n\"Assertion break\": {\nexists q a ,\n"
            "LOCAL[]\nPROP[]\nSEP[\n  data_at(q, I32, a)\n]\n},\n\"Assertion continue\": {\n"
            "LOCAL[]\nPROP[]\nSEP[]\nemp\n}\n</Asrt Tuple>\n");
  // No tuple at all reads as in the basic format instead of failing.
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintAsrtTuplePrimary(out, nullptr, &w.env); }), "NULL");
  // The tuple is on the stack and its normal list is null, so only these two lists need freeing.
  AssertionListFree(tuple.break_list);
  AssertionListFree(tuple.continue_list);
}

}  // namespace
