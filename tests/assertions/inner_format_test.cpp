// The PROP/LOCAL/SEP inner format: terms, types, propositions, atoms, blocks
// and whole assertions, in plain and prepared names.
#include "assertions/inner_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "SymExec/Paras.h"
#include "assertions/print_names.h"
#include "assertions/state_list.h"
#include "common/diag.h"
#include "frontend/partial_stmt.h"
#include "common/memory.h"
#include "tests/assertions/assertion_catalogue.h"

namespace {

using namespace catalogue;

// Takes ownership of a printer's text and frees it. A null result reads <null>, which stays
// distinct from the NULL some printers write themselves.
std::string Take(char *text) {
  std::string s = text != nullptr ? text : "<null>";
  free(text);
  return s;
}

// The helpers free what they print, so a test passes a fresh object each time. Expr and PropText
// use plain names, where a variable shows its id, while Whole goes through prepared names and
// prints a bare x when nothing else claims it.
class InnerFormatTest : public testing::Test {
 protected:
  CatalogueWorld w;
  void SetUp() override { CatalogueWorldInit(&w); }
  void TearDown() override { CatalogueWorldFree(&w); }

  // Builds the plain spelling from the actual id, so expectations do not depend on the order in
  // which the catalogue creates its variables.
  std::string Suffixed(const char *name, int32_t id) {
    return name + std::string("_") + std::to_string(id);
  }
  std::string Expr(ExprVal *e) {
    std::string s = Take(ExprValToStrInner(e, &w.env));
    ExprValFree(e);
    return s;
  }
  std::string PropText(Prop *p) {
    std::string s = Take(PropToStrInner(p, &w.env));
    PropFree(p);
    return s;
  }
  std::string Whole(Assertion *a) {
    std::string s = Take(AssertionToStrInner(a, &w.env));
    AssertionFree(a);
    return s;
  }
  Assertion *WithProps(std::initializer_list<Prop *> props) {
    Assertion *a = AssertionNew();
    for (Prop *p : props) AssertionAddProp(a, p);
    return a;
  }
  static PolyType *ListOf(PolyType *element) {
    return PolyTypeApp(4, PolyTypeListAppend(element, PolyTypeListNew()));
  }
  // Append adds at the end, so the inner call places a first and the outer one b second. The
  // printed order follows that of the arguments.
  static PolyType *Pair(PolyType *a, PolyType *b) {
    return PolyTypeApp(5, PolyTypeListAppend(b, PolyTypeListAppend(a, PolyTypeListNew())));
  }
};

using InnerFormatDeathTest = InnerFormatTest;

TEST_F(InnerFormatTest, TermsInPlainNames) {
  const std::string x = Suffixed("x", w.x);
  const std::string y = Suffixed("y", w.y);
  struct Case {
    const char *label;
    std::function<ExprVal *()> build;
    std::string want;
  };
  // A constant gets a symbolic name just when it equals a limit: 4294967295 prints as UINT_MAX,
  // while 4294967296 prints as digits. String contents are written as they are, so an inner quote
  // is not escaped.
  const Case cases[] = {
      {"null term", [] { return nullptr; }, "NULL"},
      {"INT_MAX", [] { return C(2147483647ULL); }, "INT_MAX"},
      {"UINT_MAX", [] { return C(4294967295ULL); }, "UINT_MAX"},
      {"one past UINT_MAX", [] { return C(4294967296ULL); }, "4294967296"},
      {"INT64_MAX", [] { return C(9223372036854775807ULL); }, "INT64_MAX"},
      {"UINT64_MAX", [] { return C(18446744073709551615ULL); }, "UINT64_MAX"},
      {"binop", [&] { return Add(V(w.x), C(1)); }, "(" + x + " + 1)"},
      {"unop", [&] { return ExprValNewUnop(EXPR_UNOP_NEG, V(w.y)); }, "(- " + y + ")"},
      {"index", [&] { return ExprValNewIndex(V(w.x), V(w.y)); }, "(" + x + "[" + y + "])"},
      {"time cost", [] { return ExprValNewTimeCost(); }, "__time_cost"},
      {"string unescaped", [] { return ExprValNewStringLit("a\"b"); }, "\"a\"b\""},
      {"pre-state", [&] { return V(w.n_pre); }, Suffixed("n", w.n_pre) + "_pre"},
      {"extern constant", [&] { return V(w.ext); }, "ext"},
      {"application",
       [&] {
         return ExprValNewApp(w.fun1, PolyTypeListAppend(TZ(), PolyTypeListNew()),
                              Args({V(w.x), C(2)}));
       },
       Take(LogicVarToStrInner(w.fun1, &w.env)) + "{Z_1}(" + x + ", 2)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Expr(c.build()), c.want);
  }
}

TEST_F(InnerFormatTest, AddressLimitsFollowTheDataModelInPlainNamesOnly) {
  for (const char *name : {"SIZE_MAX", "PTR_MAX", "ADDR_MAX"}) {
    SCOPED_TRACE(name);
    // The first letter of the name picks the id of the matching built-in constant.
    int32_t id = name[0] == 'S' ? 19 : name[0] == 'P' ? 20 : 21;
    // ParasArch is a global read while printing, so the same variable gives UINT64_MAX at 64 and
    // UINT_MAX at 32.
    ParasArch = 64;
    EXPECT_EQ(Expr(V(id)), "UINT64_MAX");
    ParasArch = 32;
    EXPECT_EQ(Expr(V(id)), "UINT_MAX");
    // Puts the global back to 64 before the last check, which is also the value the loop leaves
    // behind for later tests.
    ParasArch = 64;
    // Whole prints with prepared names, and there the constant keeps its symbolic name instead of
    // being resolved to a limit.
    EXPECT_EQ(Whole(WithProps({Eq(V(id), V(w.y))})),
              std::string("PROP[\n  ") + name + " == y ]\nLOCAL[]\nSEP[]\n");
  }
}

TEST_F(InnerFormatTest, LogicTypes) {
  PrintNameMap *map = PrintNameMapNew(&w.env);
  PrintNameContext prepared;
  PrintNameContextInit(&prepared, map, nullptr);
  struct Case {
    const char *label;
    std::function<PolyType *()> build;
    const char *plain;
    const char *prepared;
  };
  // Prepared names drop the id that plain ones carry: Z_1 becomes Z. Type arguments are followed
  // by a space, hence list(Z ). The pair type is written infix with exactly two arguments and
  // falls back to the general form with one.
  const Case cases[] = {
      {"null", [] { return nullptr; }, "!NULL!", "!NULL!"},
      {"Z", [] { return TZ(); }, "Z_1", "Z"},
      {"list of Z", [] { return ListOf(TZ()); }, "list_4(Z_1 )", "list(Z )"},
      {"pair", [] { return Pair(TZ(), ListOf(TZ())); }, "(Z_1 * list_4(Z_1 ))", "(Z * list(Z ))"},
      {"prod with one argument",
       [] { return PolyTypeApp(5, PolyTypeListAppend(TZ(), PolyTypeListNew())); }, "prod_5(Z_1 )",
       "prod(Z )"},
      {"arrow", [] { return PolyTypeNewArrow(TZ(), ListOf(TZ())); }, "(Z_1 -> list_4(Z_1 ))",
       "(Z -> list(Z ))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    PolyType *t = c.build();
    EXPECT_EQ(Take(PolyTypeToStrInner(t, &w.env)), c.plain);
    EXPECT_EQ(Take(PolyTypeTextInner(t, &w.env, &prepared)), c.prepared);
    PolyTypeFree(t);
  }
  PrintNameMapFree(map);
}

TEST_F(InnerFormatTest, ConnectivesParenthesiseNestedConnectivesAndQuantifiers) {
  // Builders, because PropText frees the whole tree it prints and the same parts are needed in
  // several of them.
  auto a = [&] { return Eq(V(w.x), C(1)); };
  auto b = [&] { return Eq(V(w.y), C(2)); };
  auto c = [&] { return PropNewPtrTest(PROP_NOT_NULL, V(w.v)); };
  const std::string ta = Suffixed("x", w.x) + " == 1";
  const std::string tb = Suffixed("y", w.y) + " == 2";
  const std::string tc = Suffixed("v", w.v) + PropPtrSpelling(PROP_NOT_NULL);
  const std::string or_ = PropBinarySpellingInner(PROP_OR);
  const std::string and_ = PropBinarySpellingInner(PROP_AND);
  // An operand that is itself a connective is wrapped whichever side it stands on and whatever its
  // precedence, so the reader needs no precedence rules. Simple comparisons stay bare.
  EXPECT_EQ(PropText(PropNewBinop(PROP_AND, PropNewBinop(PROP_OR, a(), b()), c())),
            "(" + ta + " " + or_ + " " + tb + ") " + and_ + " " + tc);
  EXPECT_EQ(PropText(PropNewBinop(PROP_OR, a(), PropNewBinop(PROP_AND, b(), c()))),
            ta + " " + or_ + " (" + tb + " " + and_ + " " + tc + ")");
  // Negation brings its own parentheses around its operand, and the conjunction adds no second
  // pair around the negation.
  EXPECT_EQ(PropText(PropNewBinop(PROP_AND, PropNewUnop(PROP_NOT, a()), b())),
            "!(" + ta + ") " + and_ + " " + tb);
  // A quantifier inside a connective is wrapped as a whole. Its binder prints as a bare x in the
  // head and in the body, although a free x would show its id in plain names.
  EXPECT_EQ(PropText(PropNewBinop(PROP_AND, PropNewQuant(PROP_EXISTS, w.x, "x", CZ(), a()), b())),
            "(exists (x : Z_1), x == 1) " + and_ + " " + tb);
  EXPECT_EQ(PropText(PropNewTrue()), "prop_true");
  EXPECT_EQ(PropText(PropNewFalse()), "prop_false");
  EXPECT_EQ(PropText(nullptr), "NULL");
}

TEST_F(InnerFormatTest, QuantifierBinderTakesANumberedNameWhenTheNameIsUsed) {
  // The free x is prepared as "x"; the bound x must differ from it.
  Assertion *a = WithProps({PropNewQuant(PROP_FORALL, w.x, "x", CZ(), Eq(V(w.x), V(w.x_other))),
                            PropNewQuant(PROP_EXISTS, w.y, "y", CZ(), Eq(V(w.y), C(0)))});
  // The suffix 2 is a running number and not an id. The bound y meets no other y, so it keeps its
  // name.
  EXPECT_EQ(Whole(a),
            "PROP[\n  forall (x_2 : Z), x_2 == x;\n  exists (y : Z), y == 0 ]\n"
            "LOCAL[]\nSEP[]\n");
}

TEST_F(InnerFormatTest, SeparationAtoms) {
  const std::string pred = EnvFindLogicVarById(w.pred, &w.env)->name;
  Sep *bare = SepNewPred(w.pred, PolyTypeListNew(), ExprValListNew());
  // The space after the predicate name is written even when no arguments follow. It shows up again
  // in the layout of a whole SEP block.
  EXPECT_EQ(Take(SepToStrInner(bare, &w.env)), pred + " ");
  SepFree(bare);
  Sep *with_args = SepNewPred(w.pred, PolyTypeListAppend(TZ(), PolyTypeListNew()), Args({V(w.y)}));
  EXPECT_EQ(Take(SepToStrInner(with_args, &w.env)), pred + " {Z_1}(" + Suffixed("y", w.y) + ")");
  SepFree(with_args);
  Sep *undef = SepNewUndefDataAt(V(w.v), NimbratypeInt(0));
  EXPECT_EQ(Take(SepToStrInner(undef, &w.env)), "has_permission(" + Suffixed("v", w.v) + ", I32)");
  SepFree(undef);
  // A null atom prints as nothing, unlike a null proposition or a null term, which print NULL.
  EXPECT_EQ(Take(SepToStrInner(nullptr, &w.env)), "");
}

TEST_F(InnerFormatTest, WholeAssertionLayout) {
  EXPECT_EQ(Whole(AssertionNew()), "PROP[]\nLOCAL[]\nSEP[]\n");
  // No assertion at all is NULL, while an assertion without content still prints its three empty
  // blocks.
  EXPECT_EQ(Take(AssertionToStrInner(nullptr, &w.env)), "NULL");
  EXPECT_EQ(Whole(WithProps({Eq(V(w.x), C(1)), Eq(V(w.y), C(2))})),
            "PROP[\n  x == 1;\n  y == 2 ]\nLOCAL[]\nSEP[]\n");
  Assertion *seps = AssertionNew();
  AssertionAddSep(seps, SepNewDataAt(V(w.v), NimbratypeInt(0), C(3)));
  AssertionAddSep(seps, SepNewPred(w.pred, PolyTypeListNew(), ExprValListNew()));
  // The two spaces before the closing bracket come from the trailing space of the bare predicate
  // and the one that belongs to the bracket.
  EXPECT_EQ(Whole(seps), "PROP[]\nLOCAL[]\nSEP[\n  store(v, 3, I32);\n  " +
                             std::string(EnvFindLogicVarById(w.pred, &w.env)->name) + "  ]\n");
}

TEST_F(InnerFormatTest, LocalEntriesOfEveryKind) {
  Assertion *a = AssertionNew();
  ExprVal *one = C(1);
  // The same value goes into all three entries and is released once afterwards, so the list must
  // hold on to it by itself.
  LocalInsert(w.i->id, one, a->local_list);
  LocalInsertAsm(w.p->id, T_ASM_VALUE, "r0", one, a->local_list);
  // The shifted id keeps this entry on a key apart from the previous one. Its printed name is the
  // given m0, so no program variable with that id is needed.
  LocalInsertAsm(w.p->id + 1000, T_ASM_MEM, "m0", one, a->local_list);
  ExprValFree(one);
  std::string text = Whole(a);
  // The pieces are searched for one by one, which leaves the order of the entries inside the block
  // open.
  EXPECT_NE(text.find("LOCAL[\n  "), std::string::npos) << text;
  EXPECT_NE(text.find("Temp i 1"), std::string::npos) << text;
  EXPECT_NE(text.find("AsmValue r0 1"), std::string::npos) << text;
  EXPECT_NE(text.find("AsmMem m0 1"), std::string::npos) << text;
  EXPECT_NE(text.find(" ]\nSEP[]\n"), std::string::npos) << text;
}

TEST_F(InnerFormatTest, MissingProgramVariableOfALocalEntryPrintsQuestionMark) {
  Assertion *a = AssertionNew();
  ExprVal *one = C(1);
  // No program variable has this id. The entry is printed with a question mark in place of the
  // name and is not treated as an error.
  LocalInsert(999999, one, a->local_list);
  ExprValFree(one);
  EXPECT_EQ(Whole(a), "PROP[]\nLOCAL[\n  Temp ? 1 ]\nSEP[]\n");
}

TEST_F(InnerFormatTest, JsonOutputHidesNameAndGivenLines) {
  // A builder, since the assertion is printed twice and Whole frees it each time.
  auto build = [&] {
    Assertion *a = WithProps({Eq(V(w.m), V(w.e_used))});
    a->branch_name = xstrdup("b1");
    a->next_branch_name = xstrdup("b2");
    a->spec_name = xstrdup("s");
    AssertionDeclareGivenVar(a, w.m, &w.env);
    AssertionDeclareExistVar(a, w.e_used, &w.env);
    return a;
  };
  // The part common to both modes. The EX line belongs to it, so existential variables remain
  // visible in JSON mode while the GIVEN line and the three name lines disappear.
  const std::string body = "EX e \nPROP[\n  m == e ]\nLOCAL[]\nSEP[]\n";
  EXPECT_EQ(Whole(build()),
            "branch name: b1\nnext branch name: b2\nspec name: s\nGIVEN m \n" + body);
  JsonOutput = 1;
  EXPECT_EQ(Whole(build()), body);
}

TEST_F(InnerFormatTest, ListsAndBodies) {
  AssertionList *list = AssertionListAppend(WithProps({Eq(V(w.x), C(1))}), nullptr);
  list = AssertionListAppend(WithProps({Eq(V(w.x_other), C(2))}), list);
  // One map for the list: the two x's print apart.
  EXPECT_EQ(Take(AssertionListToStrInner(list, &w.env)),
            "PROP[\n  x == 1 ]\nLOCAL[]\nSEP[]\n\nPROP[\n  x_2 == 2 ]\nLOCAL[]\nSEP[]\n");
  EXPECT_EQ(Take(AssertionListToStrInner(nullptr, &w.env)), "");
  Assertion *first = list->assertion;
  // Declared after the list was printed, so the EX line appears in the body text below and not in
  // the expectation above.
  AssertionDeclareExistVar(first, w.x, &w.env);
  PrintNameContext plain;
  // A context without a map selects plain names, so x carries its id here although the list
  // printed above used prepared ones.
  PrintNameContextInit(&plain, nullptr, nullptr);
  const std::string x = Suffixed("x", w.x);
  EXPECT_EQ(Take(AssertionBodyTextInner(first, &w.env, &plain)),
            "EX " + x + " \nPROP[\n  " + x + " == 1 ]\nLOCAL[]\nSEP[]\n");
  AssertionListFree(list);
  PropList *props = PropListPrepend(Eq(V(w.y), C(0)), PropListEmpty());
  EXPECT_EQ(Take(PropListToStrInner(props, &w.env)), "PROP[\n  y == 0 ]\n");
  PropListFree(props);
  // A missing SEP list still prints an empty block, whereas a missing assertion list gives an
  // empty string.
  EXPECT_EQ(Take(SepListToStrInner(nullptr, &w.env)), "SEP[]\n");
}

TEST_F(InnerFormatDeathTest, FatalErrors) {
  struct Case {
    const char *label;
    std::function<void(CatalogueWorld *)> run;
    const char *message;
  };
  const Case cases[] = {
      {"unknown proposition",
       [](CatalogueWorld *w) {
         Prop *p = PropNewTrue();
         // A valid node is built first and its tag overwritten with a value the printer does not
         // know, so nothing but the unknown tag can cause the failure.
         p->tag = 42;
         PropToStrInner(p, &w->env);
       },
       "Printing Error : proposition 42 not found\\."},
      {"unknown atom",
       [](CatalogueWorld *w) {
         Sep *s = SepNewPred(w->pred, PolyTypeListNew(), ExprValListNew());
         s->tag = 42;
         SepToStrInner(s, &w->env);
       },
       "Printing Error : separation 42 not found\\."},
      {"unknown type",
       [](CatalogueWorld *w) {
         PolyType *t = TZ();
         t->tag = 42;
         PolyTypeToStrInner(t, &w->env);
       },
       "Printing Error : poly type 42 not found\\."},
      {"unknown id", [](CatalogueWorld *w) { LogicVarToStrInner(999999, &w->env); },
       "Printing logic var failed\\.(.|\n)*ident 999999 : not find in env\\."},
      {"unknown id's type",
       [](CatalogueWorld *w) { FPrintLogicVarTypeInner(stdout, 999999, &w->env); },
       "Printing logic var type failed: ident 999999 not found\\."},
      {"unprepared id",
       [](CatalogueWorld *w) {
         // The map is created but no name is prepared in it. With a map in the context a missing
         // name is fatal; the printer does not fall back to the plain spelling.
         PrintNameMap *map = PrintNameMapNew(&w->env);
         PrintNameContext ctx;
         PrintNameContextInit(&ctx, map, nullptr);
         LogicVarTextInner(w->x, &w->env, &ctx);
       },
       "Assertion printer: missing prepared name for id [0-9]+"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EXIT(c.run(&w), testing::ExitedWithCode(1), c.message);
  }
}

TEST_F(InnerFormatTest, LogicVarTypeStream) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&buffer, &size);
  FPrintLogicVarTypeInner(stream, w.xs, &w.env);
  // Closing the stream flushes it and makes buffer and size valid. The buffer itself still has to
  // be freed by the caller.
  fclose(stream);
  const atype *a = EnvFindAtypeById(static_cast<int32_t>(w.type_a), &w.env);
  EXPECT_EQ(std::string(buffer),
            " : list_4(" + Suffixed(a->name, static_cast<int32_t>(w.type_a)) + " )");
  free(buffer);
}

}  // namespace

namespace {

TEST_F(InnerFormatTest, SpecificationPrintsAsAFreshInstance) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&buffer, &size);
  // The binders are printed by name, a and w, and not by index. The null specification on the next
  // line adds a bare NULL without a line break, which ends the expected text.
  FPrintFuncSpecInner(stream, w.g->specs, &w.env);
  FPrintFuncSpecInner(stream, nullptr, &w.env);
  fclose(stream);
  const std::string pred = EnvFindLogicVarById(w.pred, &w.env)->name;
  EXPECT_EQ(std::string(buffer), "WithT: With: Require:\nPROP[\n  " + pred +
                                     "(a, w) ]\nLOCAL[]\nSEP[]\nEnsure:\nPROP[]\nLOCAL[]\nSEP[]\n"
                                     "ret_value: void\nNULL");
  free(buffer);
}

}  // namespace

namespace {

// Runs a printer that writes to a stream and returns what it wrote. The text is read after fclose,
// since the buffer is not complete before that.
std::string Captured(const std::function<void(FILE *)> &write) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&buffer, &size);
  write(stream);
  fclose(stream);
  std::string text = buffer;
  free(buffer);
  return text;
}

TEST_F(InnerFormatTest, ReturnStatesPrintLastFirst) {
  Assertion *first = WithProps({Eq(V(w.y), C(1))});
  Assertion *second = WithProps({Eq(V(w.y), C(2))});
  ReturnStateList *states = ReturnStateListAppend(first, C(1), ReturnStateListEmpty());
  // Appended last and therefore printed first. Its value is null, as for a return without a value,
  // and prints as NULL.
  states = ReturnStateListAppend(second, nullptr, states);
  EXPECT_EQ(Take(ReturnStatesToStrInner(states, &w.env)),
            "Return Value: NULL\nPROP[\n  y == 2 ]\nLOCAL[]\nSEP[]\n"
            "Return Value: 1\nPROP[\n  y == 1 ]\nLOCAL[]\nSEP[]\n");
  ReturnStateListFree(states);
  EXPECT_EQ(Take(ReturnStatesToStrInner(nullptr, &w.env)), "");
}

TEST_F(InnerFormatTest, InvariantCaseStatesPrintBodiesInPlainNames) {
  AssertionList *list = AssertionListAppend(WithProps({Eq(V(w.y), C(1))}), nullptr);
  Assertion *named = WithProps({});
  // The branch name is set to show that it is left out: just the bodies are printed, with an empty
  // line between them.
  named->branch_name = xstrdup("b");
  list = AssertionListAppend(named, list);
  InvCase *cases = InvCaseNew(xstrdup("c"), nullptr, 1, nullptr, nullptr);
  cases->states = BranchGroupListAppend(BranchGroupNew("b", list), BranchGroupListEmpty());
  // Although the states are whole assertions, this printer uses plain names, so y carries its id
  // here.
  std::string y = Suffixed("y", w.y);
  EXPECT_EQ(Take(InvariantCaseStatesToStrInner(cases, &w.env)),
            "PROP[\n  " + y + " == 1 ]\nLOCAL[]\nSEP[]\n\nPROP[]\nLOCAL[]\nSEP[]\n");
  EXPECT_EQ(Captured([&](FILE *f) { FPrintInvariantCaseStatesInner(f, cases, &w.env); }),
            "PROP[\n  " + y + " == 1 ]\nLOCAL[]\nSEP[]\n\nPROP[]\nLOCAL[]\nSEP[]\n");
  BranchGroupListFree(cases->states);
  // The groups have just been freed, so the pointer is cleared before the case itself is released.
  cases->states = nullptr;
  InvCaseListFree(cases);
  EXPECT_EQ(Take(InvariantCaseStatesToStrInner(nullptr, &w.env)), "");
}

TEST_F(InnerFormatTest, StatementExitsBetweenRules) {
  // The lists stand in the order normal, break, continue. The null break list prints its heading
  // alone, while the continue list holds one empty assertion and prints three empty blocks.
  AsrtTuple tuple{AssertionListAppend(WithProps({Eq(V(w.y), C(1))}), nullptr), nullptr,
                  AssertionListAppend(WithProps({}), nullptr)};
  const std::string rule(52, '-');
  EXPECT_EQ(Captured([&](FILE *f) { FPrintAsrtTupleInner(f, &tuple, &w.env); }),
            rule + "\n---------Assertion normal---------------\nPROP[\n  y == 1 ]\nLOCAL[]\nSEP[]\n"
                   "---------Assertion break----------------\n"
                   "---------Assertion continue-------------\nPROP[]\nLOCAL[]\nSEP[]\n" +
                rule + "\n");
  // The tuple sits on the stack and does not own its lists, so the two that were built are freed
  // one by one.
  AssertionListFree(tuple.normal);
  AssertionListFree(tuple.continue_list);
}

TEST_F(InnerFormatTest, FunctionPointerSpecificationsInAnnotationSyntax) {
  PrintNameContext plain;
  PrintNameContextInit(&plain, nullptr, nullptr);
  FPSpec *func = CreateFPSpec(V(w.v), w.g);
  FPSpec *pred = CreateFPSpecPred(w.pred, PolyTypeListNew(), Args({V(w.y)}));
  // The user format names a free variable by its own name.
  EXPECT_EQ(Take(FPSpecFuncToStr(func, &w.env, &plain)),
            "v |= int (int)\n  spec\n  Require P(a, w)\n  Ensure emp");
  // A predicate form or a null gives an empty string, so a caller that prints a mixed list has to
  // handle predicate forms separately.
  EXPECT_EQ(Take(FPSpecFuncToStr(pred, &w.env, &plain)), "");
  EXPECT_EQ(Take(FPSpecFuncToStr(nullptr, &w.env, &plain)), "");
  FPSpecList *list = FPSpecListNew();
  FPSpecListAppend(func, list);
  FPSpecListAppend(pred, list);
  // The block mixes two spellings: the function form names its address v, while the predicate
  // argument shows y with its id. Entries are separated by line breaks, and the closing bracket
  // has a line of its own.
  EXPECT_EQ(Captured([&](FILE *f) { FPrintFPSpecListBlockInner(f, list, &w.env); }),
            "FP_SPEC[v |= int (int)\n  spec\n  Require P(a, w)\n  Ensure emp\nP (" + Suffixed("y", w.y) +
                ")\n]\n");
  FPSpecListFree(list);
}

}  // namespace
