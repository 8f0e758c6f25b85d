// The basic format: one formula per assertion, only the Props connected to
// the spatial part, program addresses as (&name).
#include "assertions/basic_format.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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

// The helpers share one pattern: print in the basic format, copy the text into a std::string, then
// free the argument. The call uses its argument up, so a test that prints one object twice calls
// the printer directly or builds the object again.
class BasicFormatTest : public FormatFixture {
 protected:
  // Prints as a whole assertion, with prepared names, so q comes out as plain q. Printers called
  // on a single part add the id to such a name, which is why their expected texts go through
  // Suffixed.
  std::string Whole(Assertion *assertion) {
    std::string s = Owned(AssertionToStrBasic(assertion, &w.env));
    AssertionFree(assertion);
    return s;
  }
  std::string Expr(ExprVal *e) {
    std::string s = Owned(ExprValToStrBasic(e, &w.env));
    ExprValFree(e);
    return s;
  }
  std::string PropText(Prop *p) {
    std::string s = Owned(PropToStrBasic(p, &w.env));
    PropFree(p);
    return s;
  }
  std::string SepText(Sep *s) {
    std::string text = Owned(SepToStrBasic(s, &w.env));
    SepFree(s);
    return text;
  }
  std::string TypeText(PolyType *t) {
    std::string s = Owned(PolyTypeToStrBasic(t, &w.env));
    PolyTypeFree(t);
    return s;
  }
};

using BasicFormatDeathTest = BasicFormatTest;

// The exists line does not follow the order in which names turn up: q comes before a here, and
// also in the address test below, where a is met first.
TEST_F(BasicFormatTest, KeepsOnlyThePropsConnectedToTheSpatialPart) {
  // a > 0 shares a with the atom; y == 1 does not; prop_true has no variable.
  EXPECT_EQ(Whole(Make({Gt(V(a), C(0)), Eq(V(w.y), C(1))}, {Store(V(q), V(a))})),
            "exists q a ,\n(a > 0) &&\nstore ( q , I32 , a )");
  // A dropped Prop takes its && with it, so the text equals the one above. When no Prop is left,
  // the atom follows the exists line at once.
  EXPECT_EQ(Whole(Make({PropNewTrue(), Gt(V(a), C(0))}, {Store(V(q), V(a))})),
            "exists q a ,\n(a > 0) &&\nstore ( q , I32 , a )");
  EXPECT_EQ(Whole(Make({PropNewTrue()}, {Store(V(q), V(a))})),
            "exists q a ,\nstore ( q , I32 , a )");
}

TEST_F(BasicFormatTest, PropsWithoutAtomsPrintEmp) {
  // With no atom there is nothing to connect to, so both Props go and the exists line with them.
  // The branch name stays, and emp ends in a newline, which a formula with atoms does not.
  Assertion *assertion = Make({Gt(V(a), C(0)), Eq(V(w.y), V(q))}, {});
  assertion->branch_name = xstrdup("b1");
  EXPECT_EQ(Whole(assertion), "branch name: b1\nemp\n");
  EXPECT_EQ(Whole(AssertionNew()), "emp\n");
  EXPECT_EQ(Owned(AssertionToStrBasic(nullptr, &w.env)), "NULL");
}

TEST_F(BasicFormatTest, ProgramAddressesPrintAsAddressesAndAreNotQuantified) {
  // p bound to r, the way the addressable form binds a local to its address.
  Assertion *assertion = Make({Gt(V(a), C(0))}, {Store(V(r), V(a)), Store(V(q), V(w.v))});
  // The binding makes r the address of p. a > 0 is still kept, because the atom at that address
  // holds a.
  Bind(assertion, w.p, V(r));
  // r is left out of the exists line as an address, v as a free variable.
  EXPECT_EQ(Whole(assertion),
            "exists q a ,\n(a > 0) &&\nstore ( (&p) , I32 , a ) *\nstore ( q , I32 , v )");

  // Only a bare variable is an address; a binding to a term is not.
  Assertion *term = Make({}, {Store(V(r), V(a))});
  // r + 1 is not a bare variable, so r keeps its own name and its place in the exists line, and
  // the binding leaves no trace in the text.
  Bind(term, w.p, Add(V(r), C(1)));
  EXPECT_EQ(Whole(term), "exists a r ,\nstore ( r , I32 , a )");

  LocalList *locals = LocalListNew();
  ExprVal *value = V(r);
  // The value is freed straight after the insert and the lookups below still match r, so the list
  // does not rely on the caller's reference.
  LocalInsert(w.p->id, value, locals);
  ExprValFree(value);
  // The lookup runs backwards, from a value's id to the local bound to it. It gives the bare &p,
  // and LogicVarTextBasic adds the parentheses. A miss gives the word null, and a null list counts
  // as a miss.
  EXPECT_EQ(Owned(LocalAddressTextBasic(locals, &w.env, r)), "&p");
  EXPECT_EQ(Owned(LocalAddressTextBasic(locals, &w.env, a)), "null");
  EXPECT_EQ(Owned(LocalAddressTextBasic(nullptr, &w.env, r)), "null");
  PrintNameContext plain;
  PrintNameContextInit(&plain, nullptr, nullptr);
  EXPECT_EQ(Owned(LogicVarTextBasic(r, &w.env, locals, &plain)), "(&p)");
  LocalListFree(locals);
}

TEST_F(BasicFormatTest, FreeVariablesAreNeverQuantified) {
  // v is free but still connects v > 0 to the atom. As neither name is quantified, the exists line
  // is left out altogether rather than printed empty.
  EXPECT_EQ(Whole(Make({Gt(V(w.v), C(0))}, {Store(V(w.w), V(w.v))})),
            "(v > 0) &&\nstore ( w , I32 , v )");
}

// Without a map of prepared names, x, g and even the type constant Z carry their id, so id 1 gives
// Z_1. n@pre and ext print without one.
TEST_F(BasicFormatTest, NamesInPlainMode) {
  EXPECT_EQ(Owned(LogicVarToStrBasic(w.n_pre, &w.env)), "n@pre");
  EXPECT_EQ(Expr(Add(V(w.n_pre), V(w.x))), "(n@pre + " + Suffixed("x", w.x) + ")");
  EXPECT_EQ(Owned(LogicVarToStrBasic(w.ext, &w.env)), "ext");
  EXPECT_EQ(Owned(LogicVarToStrBasic(1, &w.env)), "Z_1");
  EXPECT_EQ(Owned(LogicVarToStrBasic(w.g->id, &w.env)), Suffixed("g", w.g->id));
}

TEST_F(BasicFormatTest, Terms) {
  const std::string x = Suffixed("x", w.x);
  struct Case {
    const char *label;
    std::function<ExprVal *()> build;
    std::string want;
  };
  // The null row's lambda returns nullptr_t, which std::function converts to ExprVal *. The two
  // large constants are 2^32 - 1 and 2^64 - 1; the second would come out as -1 if it went through
  // a signed 64-bit type.
  const Case cases[] = {
      {"null term", [] { return nullptr; }, "NULL"},
      {"no limit names", [] { return C(4294967295ULL); }, "4294967295"},
      {"largest constant", [] { return C(18446744073709551615ULL); }, "18446744073709551615"},
      {"unop", [&] { return ExprValNewUnop(EXPR_UNOP_NEG, V(w.x)); }, "(- " + x + ")"},
      {"modulo", [&] { return ExprValNewBinop(EXPR_BINOP_MOD, V(w.x), C(2)); }, "(" + x + " % 2)"},
      {"type arguments alone",
       [&] {
         // Type arguments are not printed, yet they change the text: with them and no value
         // arguments the result is P(), while the atom test below expects a bare P when both lists
         // are empty.
         return ExprValNewApp(w.pred, PolyTypeListAppend(TZ(), PolyTypeListNew()),
                              ExprValListNew());
       },
       "P()"},
      {"application",
       [&] {
         return ExprValNewApp(w.pred, PolyTypeListNew(), Args({V(w.x), C(1)}));
       },
       "P(" + x + ", 1)"},
      {"index", [&] { return ExprValNewIndex(V(w.xs), C(0)); },
       "(" + Suffixed("xs", w.xs) + "[0])"},
      {"time cost", [] { return ExprValNewTimeCost(); }, "__time_cost"},
      {"string", [] { return ExprValNewStringLit("hi"); }, "\"hi\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Expr(c.build()), c.want);
  }
}

TEST_F(BasicFormatTest, PropsAreFullyParenthesised) {
  const std::string x = Suffixed("x", w.x);
  const std::string y = Suffixed("y", w.y);
  struct Case {
    const char *label;
    std::function<Prop *()> build;
    std::string want;
  };
  // A binary connective relies on the parentheses its operands bring, but negation adds a pair: in
  // (!((x > 0))) they belong to the whole Prop, the negation and the comparison. In the quantifier
  // row the bound x prints under its declared name, while the free y carries its id.
  const Case cases[] = {
      {"null", [] { return nullptr; }, "NULL"},
      {"true", [] { return PropNewTrue(); }, "(prop_true)"},
      {"false", [] { return PropNewFalse(); }, "(prop_false)"},
      {"negation", [&] { return PropNewUnop(PROP_NOT, Gt(V(w.x), C(0))); }, "(!((" + x + " > 0)))"},
      {"implication", [&] { return PropNewBinop(PROP_IMPLY, Eq(V(w.x), C(1)), Eq(V(w.y), C(2))); },
       "((" + x + " == 1) => (" + y + " == 2))"},
      {"iff", [&] { return PropNewBinop(PROP_IFF, PropNewTrue(), PropNewFalse()); },
       "((prop_true) <=> (prop_false))"},
      {"pointer test", [&] { return PropNewPtrTest(PROP_NOT_NULL, V(w.x)); }, "(" + x + " != 0)"},
      {"predicate", [&] { return Pred(w.pred, {V(w.x)}); }, "(P(" + x + "))"},
      {"predicate without arguments", [&] { return Pred(w.pred, {}); }, "(P)"},
      {"quantifier", [&] { return PropNewQuant(PROP_EXISTS, w.x, "x", CZ(), Eq(V(w.x), V(w.y))); },
       "(exists (x : Z_1), (x == " + y + "))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(PropText(c.build()), c.want);
  }
}

TEST_F(BasicFormatTest, AtomsPutTheStorageTypeBetweenAddressAndValue) {
  const std::string x = Suffixed("x", w.x);
  const std::string y = Suffixed("y", w.y);
  EXPECT_EQ(SepText(Store(V(w.x), V(w.y))), "store ( " + x + " , I32 , " + y + " )");
  EXPECT_EQ(SepText(SepNewUndefDataAt(V(w.x), NimbratypeInt(0))),
            "has_permission ( " + x + " , I32 )");
  // The printed order is address, length, contents, type, while the constructor takes address,
  // type, contents, length.
  EXPECT_EQ(SepText(SepNewArr(V(w.x), NimbratypeInt(0), V(w.xs), C(3))),
            "Arr " + x + " 3 " + Suffixed("xs", w.xs) + " I32");
  EXPECT_EQ(SepText(SepNewPred(w.pred, PolyTypeListNew(), Args({V(w.x), C(1)}))),
            "P(" + x + ", 1)");
  EXPECT_EQ(SepText(SepNewPred(w.pred, PolyTypeListNew(), ExprValListNew())), "P");
  // A null atom prints as nothing, unlike a null Prop or term, which prints as NULL.
  EXPECT_EQ(Owned(SepToStrBasic(nullptr, &w.env)), "");
  // The inner format keeps the value before the type.
  Sep *s = Store(V(w.x), V(w.y));
  EXPECT_EQ(Owned(SepToStrInner(s, &w.env)), "store(" + x + ", " + y + ", I32)");
  SepFree(s);
}

TEST_F(BasicFormatTest, Types) {
  EXPECT_EQ(TypeText(ListOf(TZ())), "list_4(Z_1)");
  EXPECT_EQ(TypeText(Pair(TZ(), TZ())), "(Z_1 * Z_1)");
  EXPECT_EQ(TypeText(nullptr), "!NULL!");
  // Prepared, as inside a whole assertion: type constants keep their names.
  PropList *props = PropListPrepend(
      PropNewQuant(PROP_FORALL, w.xs, "xs", CoreTypeNewApp(CoreTypeNewFreeRef(4), CZ()),
                   Eq(V(w.xs), V(w.xs))),
      PropListEmpty());
  // The list printer works with prepared names, so a list of Z reads list(Z) here and not
  // list_4(Z_1) as above.
  EXPECT_EQ(Owned(PropListToStrBasic(props, &w.env)), "(forall (xs : list(Z)), (xs == xs))");
  PropListFree(props);
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintLogicVarTypeBasic(out, w.y, &w.env); }), " : Z_1");
}

TEST_F(BasicFormatTest, JsonOutputHidesTheNameLines) {
  // Whole frees what it prints, so the assertion is built anew for each setting.
  auto build = [&] {
    Assertion *assertion = Make({}, {Store(V(q), V(a))});
    assertion->branch_name = xstrdup("b1");
    assertion->next_branch_name = xstrdup("b2");
    assertion->spec_name = xstrdup("s");
    return assertion;
  };
  const std::string formula = "exists q a ,\nstore ( q , I32 , a )";
  EXPECT_EQ(Whole(build()), "branch name: b1\nnext branch name: b2\nspec name: s\n" + formula);
  // The switch acts at print time, so the check that expects the name lines has to run before it
  // is set.
  JsonOutput = 1;
  EXPECT_EQ(Whole(build()), formula);
}

TEST_F(BasicFormatTest, AnAssertionWithAsmBindingsPrintsItsInnerText) {
  Assertion *assertion = Make({Gt(V(a), C(0))}, {Store(V(q), V(a))});
  ExprVal *one = C(1);
  // One assembly binding is enough to turn the whole output, and the body text too, into the inner
  // format.
  LocalInsertAsm(w.i->id, T_ASM_VALUE, "r0", one, assertion->local_list);
  ExprValFree(one);
  std::string inner = Owned(AssertionToStrInner(assertion, &w.env));
  // Makes sure the binding shows in the inner text; otherwise the comparisons below would also
  // hold for a text that had lost it.
  EXPECT_NE(inner.find("AsmValue r0 1"), std::string::npos) << inner;
  // Called directly because Whole would free the assertion, which the body and entry checks still
  // need.
  EXPECT_EQ(Owned(AssertionToStrBasic(assertion, &w.env)), inner);
  PrintNameContext plain;
  PrintNameContextInit(&plain, nullptr, nullptr);
  EXPECT_EQ(Owned(AssertionBodyTextBasic(assertion, &w.env, &plain)), inner);
  const LocalListEntry *entry = assertion->local_list->head;
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintLocalEntryBasic(out, entry, &w.env); }),
            "AsmValue r0 1");
  AssertionFree(assertion);
}

TEST_F(BasicFormatTest, FunctionPointerPredicatesFollowTheFormula) {
  Assertion *assertion = Make({}, {Store(V(q), V(a))});
  // The predicates print in the order they are appended, and q and a appear under the same names
  // as in the exists line. Their presence also adds a final newline.
  FPSpecListAppend(CreateFPSpecPred(w.pred, PolyTypeListNew(), Args({V(q)})),
                   assertion->fp_spec_list);
  FPSpecListAppend(CreateFPSpecPred(w.pred, PolyTypeListNew(), Args({V(a)})),
                   assertion->fp_spec_list);
  EXPECT_EQ(Whole(assertion), "exists q a ,\nstore ( q , I32 , a ) &&\n(P(q)) &&\n(P(a))\n");
  Assertion *alone = AssertionNew();
  FPSpecListAppend(CreateFPSpecPred(w.pred, PolyTypeListNew(), ExprValListNew()),
                   alone->fp_spec_list);
  // With a function-pointer predicate to print, the empty spatial part no longer gives emp.
  EXPECT_EQ(Whole(alone), "(P)\n");
}

TEST_F(BasicFormatTest, LocalsBodiesAndEveryPart) {
  Assertion *assertion = Make({Gt(V(a), C(0)), Eq(V(w.y), C(1))}, {Store(V(r), V(a))});
  // i is bound before p, so p leads in the local listings below.
  Bind(assertion, w.i, Add(V(w.y), C(1)));
  Bind(assertion, w.p, V(r));
  // Puts a on the assertion's own list of existentials, which the full printer writes first. r is
  // not declared, so it is absent there.
  AssertionDeclareExistVar(assertion, a, &w.env);
  // The local listing opens with the values that are not addresses, then gives one equation per
  // local, each closed by && so that more can follow. r keeps its own name there, while the body
  // shows it as (&p).
  const std::string y = Suffixed("y", w.y);
  const std::string av = Suffixed("a", a);
  const std::string rv = Suffixed("r", r);
  // Newest binding first; values without addresses.
  EXPECT_EQ(
      PrintedText([&](FILE *out) { FPrintLocalListBasic(out, assertion->local_list, &w.env); }),
      rv + " (" + y + " + 1) ,\n( &p == " + rv + " ) &&\n( &i == (" + y + " + 1) ) &&\n");
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintLocalListBasic(out, nullptr, &w.env); }), "");
  // The body keeps every Prop.
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintAssertionBodyBasic(out, assertion, &w.env); }),
            "(" + av + " > 0) &&\n(" + y + " == 1) &&\nstore ( (&p) , I32 , " + av + " )");
  // The parts run on without separators of their own: existentials, Props, locals, atoms. So the
  // name of r comes right after the closing parenthesis of y == 1.
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintAssertionFullBasic(out, assertion, &w.env); }),
            av + " (" + av + " > 0) &&\n(" + y + " == 1)" + rv + " (" + y + " + 1) ,\n( &p == " +
                rv + " ) &&\n( &i == (" + y + " + 1) ) &&\nstore ( (&p) , I32 , " + av + " )");
  // From here the assertion is reached through the list and released once, by AssertionListFree.
  AssertionList *list = AssertionListAppend(assertion, nullptr);
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintAssertionBodiesBasic(out, list, &w.env); }),
            "-------Assertion begin---------\n(" + av + " > 0) &&\n(" + y +
                " == 1) &&\nstore ( (&p) , I32 , " + av + " )-------Assertion end ----------\n");
  AssertionListFree(list);
}

TEST_F(BasicFormatTest, ListsAndReturnedStates) {
  // AssertionListAppend puts the new state last, so the state with x prints first and keeps the
  // plain name, and x_other becomes x_2.
  AssertionList *list = AssertionListAppend(Make({}, {Store(V(q), V(w.x))}), nullptr);
  list = AssertionListAppend(Make({}, {Store(V(q), V(w.x_other))}), list);
  // One map for the list: the two x's print apart.
  EXPECT_EQ(Owned(AssertionListToStrBasic(list, &w.env)),
            "exists q ,\nstore ( q , I32 , x )\nexists q ,\nstore ( q , I32 , x_2 )");
  EXPECT_EQ(Owned(AssertionListToStrBasic(nullptr, &w.env)), "");
  AssertionListFree(list);

  ReturnStateList *states = ReturnStateListAppend(Make({}, {}), C(1), nullptr);
  // Unlike AssertionListAppend, this call puts the new state in front, so the state returning a
  // prints before the one returning 1. Its formula ends without a newline, so the next Return
  // Value follows on the same line.
  states = ReturnStateListAppend(Make({}, {Store(V(q), V(a))}), V(a), states);
  EXPECT_EQ(Owned(ReturnStatesToStrBasic(states, &w.env)),
            "Return Value: a\nexists q a ,\nstore ( q , I32 , a )Return Value: 1\nemp\n");
  ReturnStateListFree(states);
}

TEST_F(BasicFormatTest, IdListsReportWhetherTheyPrinted) {
  IdList *free_only = IdListCons(static_cast<uint32_t>(w.x), nullptr);
  IdList *exists = IdListCons(static_cast<uint32_t>(q), nullptr);
  // A result of 1 means that a name was written. The plain list prints x although it is free; the
  // exists list below skips it and returns 0, so a list with entries can still print nothing.
  EXPECT_EQ(
      PrintedText([&](FILE *out) { EXPECT_EQ(FPrintIdListBasic(out, free_only, &w.env), 1); }),
      Suffixed("x", w.x) + " ");
  EXPECT_EQ(PrintedText([&](FILE *out) { EXPECT_EQ(FPrintIdListBasic(out, nullptr, &w.env), 0); }),
            "");
  EXPECT_EQ(
      PrintedText([&](FILE *out) { EXPECT_EQ(FPrintExistListBasic(out, free_only, &w.env), 0); }),
      "");
  EXPECT_EQ(
      PrintedText([&](FILE *out) { EXPECT_EQ(FPrintExistListBasic(out, exists, &w.env), 1); }),
      Suffixed("q", q) + " ");
  IdListFree(free_only);
  IdListFree(exists);
}

TEST_F(BasicFormatTest, SpecificationPrintsAsAFreshInstance) {
  // The Require Prop touches no atom, so both lists print emp.
  EXPECT_EQ(PrintedText([&](FILE *out) {
              // Both calls write to the same stream, so the NULL for the null spec comes straight
              // after the first text.
              FPrintFuncSpecBasic(out, w.g->specs, &w.env);
              FPrintFuncSpecBasic(out, nullptr, &w.env);
            }),
            "WithT: With: Require:\nemp\nEnsure:\nemp\nret_value: void\nNULL");
}

TEST_F(BasicFormatTest, StandardOutputForms) {
  Prop *prop = Eq(V(w.x), C(1));
  PropList *props = PropListPrepend(Eq(V(w.x), C(2)), PropListEmpty());
  // These printers take no FILE, so the capture must start before the first call. A single Prop
  // prints with its id suffix, a list with prepared names, and neither adds a newline.
  testing::internal::CaptureStdout();
  PrintPropBasic(prop, &w.env);
  PrintPropListBasic(props, &w.env);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "(" + Suffixed("x", w.x) + " == 1)(x == 2)");
  PropFree(prop);
  PropListFree(props);
}

TEST_F(BasicFormatDeathTest, FatalErrors) {
  // The rows take the world as a parameter because their lambdas capture nothing.
  struct Case {
    const char *label;
    std::function<void(CatalogueWorld *)> run;
    const char *message;
  };
  // The messages are regular expressions matched against standard error, hence the escaped dots.
  // In the unknown id row, (.|\n)* lets further lines stand between the two parts.
  const Case cases[] = {
      {"predicate naming nothing",
       [](CatalogueWorld *w) { PropToStrBasic(Pred(999999, {}), &w->env); },
       "Printing Error : predicate 999999 not found\\. \n"},
      {"atom naming nothing",
       [](CatalogueWorld *w) {
         SepToStrBasic(SepNewPred(999999, PolyTypeListNew(), ExprValListNew()), &w->env);
       },
       "Printing Error : separation 999999 not found\\.  \n"},
      {"function-pointer predicate naming nothing",
       [](CatalogueWorld *w) {
         // An unknown predicate is reported here in the words used for an atom, so the message
         // alone does not tell the two apart.
         FPrintFPSpecBasic(stdout, CreateFPSpecPred(999999, PolyTypeListNew(), ExprValListNew()),
                           &w->env);
       },
       "Printing Error : separation 999999 not found\\.  \n"},
      {"unknown id", [](CatalogueWorld *w) { LogicVarToStrBasic(999999, &w->env); },
       "Printing logic var failed\\.\n(.|\n)*ident 999999 : not find in env\\."},
      {"unknown type tag",
       [](CatalogueWorld *w) {
         PolyType *t = TZ();
         t->tag = 42;
         PolyTypeToStrBasic(t, &w->env);
       },
       "UnSupported PolyType in BasicPolyTypeToString 42\n"},
      {"unknown id's type",
       [](CatalogueWorld *w) { FPrintLogicVarTypeBasic(stdout, 999999, &w->env); },
       "Printing basic logic var type failed: ident 999999 not found\\.\n"},
      {"unprepared id",
       [](CatalogueWorld *w) {
         // The map exists but x was not prepared in it. Once a context has a map, a name absent
         // from it is fatal, while a context without a map falls back to the plain form.
         PrintNameMap *map = PrintNameMapNew(&w->env);
         PrintNameContext ctx;
         PrintNameContextInit(&ctx, map, nullptr);
         LogicVarTextBasic(w->x, &w->env, nullptr, &ctx);
       },
       "Assertion printer: missing prepared name for id [0-9]+\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // The call runs in a child process, so its exit and whatever it leaves unfreed do not touch
    // the next row.
    EXPECT_EXIT(c.run(&w), testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace

namespace {

TEST_F(BasicFormatTest, InvariantCaseStatesAreFramedInPlainNames) {
  AssertionList *states = AssertionListAppend(Make({}, {Store(V(q), V(a))}), nullptr);
  states = AssertionListAppend(AssertionNew(), states);
  InvCase *c = CaseWithStates(states);
  // The states are quantified like whole assertions, yet their names carry ids. The end marker
  // follows an atom directly but starts a new line after emp, which brings its own newline.
  EXPECT_EQ(Owned(InvariantCaseStatesToStrBasic(c, &w.env)),
            "-------Assertion begin---------\nexists " + Suffixed("q", q) + " " + Suffixed("a", a) +
                " ,\nstore ( " + Suffixed("q", q) + " , I32 , " + Suffixed("a", a) +
                " )-------Assertion end ----------\n-------Assertion begin---------\nemp\n"
                "-------Assertion end ----------\n");
  EXPECT_EQ(Owned(InvariantCaseStatesToStrBasic(nullptr, &w.env)), "");
  FreeCase(c);
}

}  // namespace

namespace {

TEST_F(BasicFormatTest, AnAddressableStateShowsItsLocalsByAddress) {
  // i holds a, p holds 5; the executor's conversion binds each to its
  // address variable and stores the value there.
  Assertion *assertion = Make({Gt(V(a), C(0))}, {});
  Bind(assertion, w.i, V(a));
  Bind(assertion, w.p, C(5));
  // Before this call there is no atom, so a > 0 would be dropped and the text would be emp. The
  // conversion works in place: i becomes a store of a, which connects the Prop, and p a store of
  // 5.
  ToAddressable(assertion, &w.env);
  EXPECT_EQ(Whole(assertion),
            "exists a ,\n(a > 0) &&\nstore ( (&i) , I32 , a ) *\nstore ( (&p) , I32 , 5 )");
}

}  // namespace

namespace {

TEST_F(BasicFormatTest, StatementExitsInBraceBlocksWithPlainNames) {
  // The second field, for break, is null and prints as an empty block, while the continue list
  // holds one empty assertion and prints emp. A list with no states and an empty state thus stay
  // distinct.
  AsrtTuple tuple{AssertionListAppend(Make({}, {Store(V(q), V(a))}), nullptr), nullptr,
                  AssertionListAppend(AssertionNew(), nullptr)};
  const std::string qn = Suffixed("q", q), an = Suffixed("a", a);
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintAsrtTupleBasic(out, &tuple, &w.env); }),
            "<Asrt Tuple>\n\"Assertion normal\": {\nexists " + qn + " " + an + " ,\nstore ( " +
                qn + " , I32 , " + an +
                " )},\n\"Assertion break\": {\n},\n\"Assertion continue\": {\nemp\n}\n"
                "</Asrt Tuple>\n");
  EXPECT_EQ(PrintedText([&](FILE *out) { FPrintAsrtTupleBasic(out, nullptr, &w.env); }), "NULL");
  AssertionListFree(tuple.normal);
  AssertionListFree(tuple.continue_list);
}

}  // namespace
