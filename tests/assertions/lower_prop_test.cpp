// Branch splitting and the lowering of propositions and atoms, over
// annotations of C text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "SymExec/Paras.h"
#include "assertions/record_names.h"
#include "common/memory.h"
#include "frontend/parse_render.h"
#include "semantics/prelude.h"
#include "tests/assertions/lower_support.h"
#include "tests/semantics/semantic_support.h"

namespace {

using lower_test::Lowering;
using lower_test::LowerSession;
using sem_test::FatalOf;

// Logic symbols of the tests: a Prop predicate, a spatial one, StructPred
// aliases of struct S (under its tag) and of no record, and store_union.
void DeclareSymbols(SymbolEnv *env) {
  // The result type given here decides where an application ends up: P has a Prop result, so P(x)
  // is expected as a pure pred, while Q has an assertion result and Q(x) is expected as a
  // sep_pred. The Atoms table checks both in one row.
  lower_test::DeclarePredicate("P", 1, EnvPolyTypeProp(&env->tables), env);
  lower_test::DeclarePredicate("Q", 1, EnvPolyTypeAssertion(&env->tables), env);
  lower_test::DeclarePredicate("StructPredS", 2, EnvPolyTypeAssertion(&env->tables), env);
  lower_test::DeclarePredicate("StructPredNone", 2, EnvPolyTypeAssertion(&env->tables), env);
  lower_test::DeclarePredicate("store_union", 2, EnvPolyTypeAssertion(&env->tables), env);
}

// The branches of an elaborated Require, one per line.
std::string Branches(LowerSession *s) {
  // The session keeps its own Require, so a copy is split. From here on this function holds the
  // chain and must dispose of it.
  ParsedAssertion *chain = SplitBranches(ParsedAssertionCopy(s->Require()));
  std::string out;
  // Each link holds one branch in left and the next link in right, with a null right ending the
  // chain. The chain links are therefore not operators of the annotation itself.
  for (ParsedAssertion *link = chain; link != nullptr; link = link->right) {
    char *text = ParsedAssertionToString(link->left);
    out += std::string(text) + "\n";
    free(text);
  }
  // The chain is turned back into a tree before it is released, and chain must not be used after
  // this call.
  ParsedAssertion *tree = BranchChainToTree(chain);
  ParsedAssertionFree(tree);
  return out;
}

// Pins the order of the branches as well as their number. A bare disjunction keeps the source
// order, but a product reverses the branches of each operand, with the left operand varying
// slowest: (1 || 2) && (3 || 4) comes out as 2,4 then 2,3 then 1,4 then 1,3. An exists is
// distributed over its branches in source order, whereas a forall or a negation is never split in
// these rows, since neither distributes over a disjunction as it stands.
TEST(LowerPropTest, BranchOrder) {
  struct Row {
    const char *name;
    const char *require;
    const char *want;
  };
  const Row rows[] = {
      {"Disjunction", "x == 1 || x == 2",
       "x == 1\n"
       "x == 2\n"},
      {"LeftDisjunctionTimesAtom", "(x == 1 || x == 2) * (x == 3)",
       "(x == 2) * (x == 3)\n"
       "(x == 1) * (x == 3)\n"},
      {"AtomTimesRightDisjunction", "(x == 1) * (x == 2 || x == 3)",
       "(x == 1) * (x == 3)\n"
       "(x == 1) * (x == 2)\n"},
      {"ProductOfTwoDisjunctions", "(x == 1 || x == 2) && (x == 3 || x == 4)",
       "x == 2 && x == 4\n"
       "x == 2 && x == 3\n"
       "x == 1 && x == 4\n"
       "x == 1 && x == 3\n"},
      {"ExistsDistributes", "exists u, u == 1 || u == x",
       "exists (u : u), u == 1\n"
       "exists (u : u), u == x\n"},
      {"ForallStaysOneBranch", "forall (u : Z), u == 1 || u == x",
       "forall (u : Z), u == 1 || u == x\n"},
      {"NegationIsOneBranch", "!(x == 1 || x == 2)", "!(x == 1 || x == 2)\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    LowerSession s;
    s.Load(r.require);
    EXPECT_EQ(Branches(&s), r.want);
  }
}

TEST(LowerPropTest, ExistentialBranchesBindOneVariable) {
  LowerSession s;
  s.Load("exists u, u == 1 || u == x");
  ParsedAssertion *chain = SplitBranches(ParsedAssertionCopy(s.Require()));
  // This has to stop the test on failure, because the next line dereferences chain->right.
  ASSERT_NE(chain->right, nullptr);
  // Splitting repeats the exists in front of both branches but must not make a new variable for
  // the second one, or the two would no longer speak of the same binder.
  EXPECT_EQ(chain->left->bound_var, chain->right->left->bound_var);
  // Goes from chain to tree, through a second split, and back to a tree. Each call takes over the
  // result of the one before, so a single free at the end covers everything.
  ParsedAssertionFree(SplitBranchesToTree(BranchChainToTree(chain)));
}

// One annotation and the text it must give. In the Atoms table want is the printed assertion, in
// AtomErrors it is the message of the fatal error.
struct AtomRow {
  const char *name;
  const char *require;
  int32_t mode;
  const char *want;
};

// Runs one row from source text to printed assertion in a session of its own, so that created
// variables and marks on records do not carry over to the next row. DeclareSymbols is handed to
// Load so that names such as Q or StructPredS can be resolved in the annotation.
std::string LowerAtoms(const AtomRow &r) {
  LowerSession s;
  s.Load(r.require, "emp", DeclareSymbols);
  // Declared after the session it points to, so it is destroyed first. The returned string is a
  // value and outlives both.
  Lowering l(&s, r.mode);
  return l.Atom(s.Require());
}

// Compares the complete printed assertion, so an additional, missing or reordered line fails the
// row. Pure propositions print before separation predicates, and a later conjunct prints ahead of
// an earlier one: the Connectives row is written as imply, iff, not and is expected as not, iff,
// imply. A variable bound by forall prints as an index, #0 for the innermost, while an exists is
// lifted to a declaration at the top of the assertion.
TEST(LowerPropTest, Atoms) {
  const AtomRow rows[] = {
      {"Emp", "emp", 1, "assertion\n"},
      {"StoreOfIntArray", "store(p, int[4], l)", 1,
       "assertion\n"
       "  sep_pred IntArray.full\n"
       "    app p\n"
       "    const 4\n"
       "    app l\n"},
      {"PermissionOfIntArray", "has_permission(p, int[4])", 1,
       "assertion\n"
       "  sep_pred IntArray.undef_full\n"
       "    app p\n"
       "    const 4\n"},
      {"StoreOfScalar", "store(p, x)", 1,
       "assertion\n"
       "  data_at I32\n"
       "    app p\n"
       "    app x\n"},
      // The cell's own content is a fresh existential, not a read of that cell.
      {"StoreOfOwnContent", "store(p, *p)", 1,
       "assertion\n"
       "  exists p_v : Z\n"
       "  data_at I32\n"
       "    app p\n"
       "    app p_v\n"
       "created: p_v\n"},
      {"PermissionOfScalar", "has_permission(p, int)", 1,
       "assertion\n"
       "  undef_data_at I32\n"
       "    app p\n"},
      {"ArrOfInt", "Arr(p, int, n, l)", 1,
       "assertion\n"
       "  sep_pred IntArray.full\n"
       "    app p\n"
       "    app n\n"
       "    app l\n"},
      {"ExistentialIsDeclared", "exists u, store(p, u)", 1,
       "assertion\n"
       "  exists u : Z\n"
       "  data_at I32\n"
       "    app p\n"
       "    app u\n"},
      {"PropPredicateIsPure", "P(x) * Q(x)", 1,
       "assertion\n"
       "  pred P\n"
       "    app x\n"
       "  sep_pred Q\n"
       "    app x\n"},
      {"StructPredOfRecord", "StructPredS(x, m)", 1,
       "assertion\n"
       "  sep_pred StructPredS\n"
       "    app x\n"
       "    app m\n"},
      {"StructPredOfNoRecord", "StructPredNone(x, m)", 1,
       "assertion\n"
       "  sep_pred StructPredNone\n"
       "    app x\n"
       "    app m\n"},
      {"Connectives", "(x == 1 => x > 0) * (x == 1 <=> x > 0) * !(x == 2)", 1,
       "assertion\n"
       "  not\n"
       "    eq\n"
       "      app x\n"
       "      const 2\n"
       "  iff\n"
       "    eq\n"
       "      app x\n"
       "      const 1\n"
       "    gt\n"
       "      app x\n"
       "      const 0\n"
       "  imply\n"
       "    eq\n"
       "      app x\n"
       "      const 1\n"
       "    gt\n"
       "      app x\n"
       "      const 0\n"},
      {"Forall", "forall (u : Z), u > x", 1,
       "assertion\n"
       "  forall u : Z\n"
       "    gt\n"
       "      app #0\n"
       "      app x\n"},
  };
  for (const AtomRow &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(LowerAtoms(r), r.want);
  }
}

// The constant propositions have no written form: their nodes are built by hand.
TEST(LowerPropTest, ConstantPropositions) {
  LowerSession s;
  // The annotation is irrelevant here; loading emp merely gives Lowering an environment to work
  // in. True must add nothing to the assertion, while false must leave an explicit entry.
  s.Load("emp");
  ParsedAssertion *truth = ParsedAssertionTrue();
  ParsedAssertion *falsity = ParsedAssertionFalse();
  {
    // The inner scope ends the life of the Lowering before the two nodes it was given are freed.
    Lowering l(&s, 0);
    EXPECT_EQ(l.Atom(truth), "assertion\n");
    EXPECT_EQ(l.Atom(falsity),
              "assertion\n"
              "  false\n");
  }
  // These nodes were built by the test and are not part of the session's annotation, so the test
  // has to free them.
  ParsedAssertionFree(truth);
  ParsedAssertionFree(falsity);
}

// StructPred followed by a struct's tag is that struct's generated predicate
// (whose name it coincides with): the record's value predicates get marked.
TEST(LowerPropTest, StructPredAliasMarksTheRecord) {
  struct Row {
    const char *require;
    bool marked;
  };
  // Both names are declared in the same way with two arguments. Only the part after StructPred
  // differs: S is the tag of a record in the session, None is not.
  const Row rows[] = {{"StructPredS(x, m)", true}, {"StructPredNone(x, m)", false}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.require);
    LowerSession s;
    s.Load(r.require, "emp", DeclareSymbols);
    RecordInfo *record = EnvLookupRecordTag("S", s.env());
    ASSERT_NE(record, nullptr);
    Lowering l(&s, 1);
    // The printed text is ignored, as the Atoms table already covers it; this call is made for its
    // side effect on the record.
    l.Atom(s.Require());
    // The mark stays on the record, which is why each row loads a new session: with a shared one,
    // the mark set by the first row would still be visible in the second.
    EXPECT_EQ(RecordValuesUsed(record), r.marked);
  }
}

// The expected text is the whole message. A negation demands an operand that says nothing about
// memory, so !emp is refused although emp alone lowers without trouble.
TEST(LowerPropTest, AtomErrors) {
  const AtomRow rows[] = {
      {"ArrOfDouble", "Arr(p, double, n, l)", 1, "Unsupported array predicate"},
      {"NegatedEmp", "!emp", 1, "Expected memory-unrelated proposition"},
      {"StoreUnionAlias", "store_union(x, m)", 1,
       "store_union alias is registered, but union expansion is deferred until union active-branch "
       "semantics are finalized."},
  };
  for (const AtomRow &r : rows) {
    SCOPED_TRACE(r.name);
    // Loading happens inside the lambda too, so an unexpected failure while parsing or checking
    // the annotation would also show up as a wrong message.
    EXPECT_EQ(FatalOf([&] { LowerAtoms(r); }), r.want);
  }
}

// 1 + 2 reaches splitting only as a hand-taken subterm: the checker refuses it as an assertion.
TEST(LowerPropTest, ArithmeticIsNoProposition) {
  std::string out = FatalOf([] {
    LowerSession s;
    s.Load("1 + 2 == x");
    ParsedAssertion *sum = s.Require()->left;
    // Detaches 1 + 2 from the equality before it is passed on, so that the session's tree and
    // SplitBranches do not both hold the node.
    s.Require()->left = nullptr;
    SplitBranches(sum);
  });
  EXPECT_EQ(out,
            "Expected proposition\n"
            "Annotation expression: 1 + 2\n"
            "This annotation position expects a proposition or separation assertion. Use a "
            "comparison such as `x == y`, a function pointer specification, or a separation "
            "assertion such as `emp`/`data_at(...)`.\n");
}

// The ids run without gaps from 81 for bool to 89 for unsigned long long, and the undef variant is
// always 20 higher, so int gives 86 and 106. Long has no id of its own: it shares the one of int
// on a 32-bit target and the one of long long on a 64-bit target.
TEST(LowerPropTest, ArrayPredicateIds) {
  struct Row {
    CTypeBasicKind kind;
    int32_t arch;
    int32_t full;
  };
  const Row rows[] = {
      {CTYPE_BOOL, 32, 81},  {CTYPE_CHAR, 32, 82},     {CTYPE_UCHAR, 32, 83},
      {CTYPE_SHORT, 32, 84}, {CTYPE_USHORT, 32, 85},   {CTYPE_INT, 32, 86},
      {CTYPE_UINT, 32, 87},  {CTYPE_LONGLONG, 32, 88}, {CTYPE_ULONGLONG, 32, 89},
      {CTYPE_LONG, 32, 86},  {CTYPE_ULONG, 32, 87},    {CTYPE_LONG, 64, 88},
      {CTYPE_ULONG, 64, 89},
  };
  // ParasArch is a global that the id lookup reads. It is put back after the loop, as later tests
  // in the process would otherwise run with the last row's 64. The EXPECT checks do not leave the
  // loop early, so the restore is reached even when a row fails.
  int32_t saved = ParasArch;
  for (const Row &r : rows) {
    SCOPED_TRACE(std::to_string(r.kind) + "/" + std::to_string(r.arch));
    ParasArch = r.arch;
    CType *type = CTypeBasic(r.kind);
    // Takes the reference that CTypeRelease gives up at the end of the iteration.
    type->references++;
    EXPECT_EQ(ArrayPredIdForElemType(type), r.full);
    EXPECT_EQ(UndefArrayPredIdForElemType(type), r.full + 20);
    CTypeRelease(type);
  }
  ParasArch = saved;
  // The pointee does not matter: an array of double has no predicate, as the ArrOfDouble row
  // shows, yet an array of pointers to double gets the pointer ids 90 and 110.
  CType *pointer = CTypePointer(CTypeBasic(CTYPE_DOUBLE));
  pointer->references++;
  EXPECT_EQ(ArrayPredIdForElemType(pointer), 90);
  EXPECT_EQ(UndefArrayPredIdForElemType(pointer), 110);
  CTypeRelease(pointer);
  EXPECT_EQ(FatalOf([] { ArrayPredIdForElemType(nullptr); }),
            "Unsupported array predicate: missing element type.");
  EXPECT_EQ(FatalOf([] { UndefArrayPredIdForElemType(nullptr); }),
            "Unsupported undef array predicate: missing element type.");
  EXPECT_EQ(FatalOf([] { ArrayPredIdForElemType(CTypeBasic(CTYPE_INT128)); }),
            "Unsupported array predicate");
}

}  // namespace

namespace {

// For a struct type the permission becomes the record's own undef predicate applied to the
// address, in contrast to the undef_data_at of a scalar. No symbols are declared by the test, so
// the predicate must come from the session's C text.
TEST(LowerPropTest, RecordPermission) {
  LowerSession s;
  s.Load("has_permission(s, struct S)");
  Lowering l(&s, 1);
  EXPECT_EQ(l.Atom(s.Require()),
            "assertion\n"
            "  sep_pred UndefStructPredS\n"
            "    app s\n");
}

TEST(LowerPropTest, MemoryUnrelatedSeps) {
  struct Row {
    const char *name;
    LogicVarCategory category;
    const char *want;
  };
  const Row rows[] = {
      {"ExistentialValue", LOGIC_GEN_EXISTS, "fine"},
      {"QuantifiedValueInAPredicate", LOGIC_FORALL, "Expected memory-unrelated proposition"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    // The two rows differ only in the category of u. The variable sits below a field address
    // inside the argument list, so the check has to descend into the arguments to find it.
    std::string out = FatalOf([&] {
      SymbolEnv env;
      EnvInitBuiltin(&env);
      LogicVar *u = EnvNewLogicVar(r.category, "u", &env);
      Assertion *a = AssertionNew();
      ExprVal *inner = ExprValNewApp(u->id, nullptr, ExprValListNew());
      ExprValList *args = ExprValListAppend(ExprValNewFieldAddr(inner, 1), ExprValListNew());
      // 86 is the id of the full int array predicate, as in ArrayPredicateIds.
      a->sep_list = SepListPrepend(SepNewPred(86, PolyTypeListNew(), args), a->sep_list);
      CheckMemoryUnrelatedSeps(a, &env);
      // An accepted assertion produces no output, so the test prints a word of its own and exits
      // to give FatalOf something to return. On a rejection these lines are not reached.
      fprintf(stderr, "fine");
      exit(1);
    });
    EXPECT_EQ(out, r.want);
  }
}

TEST(LowerPropTest, RecordArraysMarkedByPredicateName) {
  struct Row {
    const char *suffix;
    bool marked;
  };
  // Both separators, :: and a dot, are recognised before a known suffix. An unknown suffix or the
  // bare prefix must leave the record unmarked.
  const Row rows[] = {{"::full", true},
                      {".seg", true},
                      {".mixed_missing_i", true},
                      {"::other", false},
                      {"", false}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.suffix);
    LowerSession s;
    s.Load("emp");
    RecordInfo *record = EnvLookupRecordTag("S", s.env());
    char *prefix = RecordArrayPredName(record, s.env());
    // The prefix is copied into the string before it is freed.
    std::string name = std::string(prefix) + r.suffix;
    free(prefix);
    MarkRecordArraysByPredName(name.c_str(), s.env());
    EXPECT_EQ(RecordArraysUsed(record), r.marked);
  }
}

TEST(LowerPropTest, MakeRecordApplication) {
  LowerSession s;
  s.Load("emp");
  RecordInfo *record = EnvLookupRecordTag("S", s.env());
  char *make = RecordMakeFuncName(record, s.env());
  LogicVar *var = lower_test::DeclarePredicate(make, 2, EnvPolyTypeZ(&s.env()->tables), s.env());
  free(make);
  // Application is curried, so make(1, 2) is built as (make 1) 2 and the function symbol lies two
  // levels down the function side.
  ParsedAssertion *app = ParsedAssertionApply(
      ParsedAssertionApply(ParsedAssertionLogicVar(var), ParsedAssertionIntLiteral(1)),
      ParsedAssertionIntLiteral(2));
  EXPECT_EQ(RecordOfMakeRecordApp(app, s.env()), record);
  // app->function->argument is the literal 1, which is no application and so yields null rather
  // than an error.
  EXPECT_EQ(RecordOfMakeRecordApp(app->function->argument, s.env()), nullptr);
  ParsedAssertionFree(app);
}

// Each digit stands for one operator, counted from PBO_ADD at position 0 up to and including
// PBO_SHR at 17. Comparisons occupy positions 5 to 10 and connectives 2, 11 and 12, so inserting
// or moving an enumerator changes these strings.
TEST(LowerPropTest, SmallQueries) {
  std::string comparisons, connectives;
  for (int32_t op = PBO_ADD; op <= PBO_SHR; op++) {
    comparisons += std::to_string(ParsedBinOpIsComparison(op));
    connectives += std::to_string(ParsedBinOpIsAssertionConnective(op));
  }
  EXPECT_EQ(comparisons, "000001111110000000");
  EXPECT_EQ(connectives, "001000000001100000");

  // The ids probe the edges of the ranges: 90 is the last full array id, 101 the first undef one
  // (81 + 20), and 91 lies just past the full range.
  Sep *full = SepNewPred(90, PolyTypeListNew(), ExprValListNew());
  Sep *undef = SepNewPred(101, PolyTypeListNew(), ExprValListNew());
  Sep *other = SepNewPred(91, PolyTypeListNew(), ExprValListNew());
  EXPECT_TRUE(SepIsArrayPredAtom(full));
  EXPECT_TRUE(SepIsArrayPredAtom(undef));
  EXPECT_FALSE(SepIsArrayPredAtom(other));
  SepFree(full);
  SepFree(undef);
  SepFree(other);
}

TEST(LowerPropTest, BinderGroupDropFreeVars) {
  SymbolEnv env;
  EnvInitBuiltin(&env);
  BinderGroup group;
  BinderGroupInit(&group);
  for (LogicVarCategory c : {LOGIC_FREE, LOGIC_GEN_EXISTS, LOGIC_FREE, LOGIC_USER_EXISTS}) {
    LogicVar *var = EnvNewLogicVar(c, LogicVarCategoryName(c), &env);
    BinderGroupAddTerm(&group, var->id, var->name, CoreTypeNewFreeRef(1));
  }
  // The group was given only an id, a name and a type for each variable, so the category has to be
  // looked up in the environment. The two free variables sit at positions 0 and 2, which checks
  // that removing one does not skip its neighbour and that the others keep their order.
  BinderGroupDropFreeVars(&group, &env);
  std::string names;
  for (size_t i = 0; i < BinderGroupSize(&group); i++) {
    names += std::string(BinderGroupAt(&group, i)->name) + " ";
  }
  EXPECT_EQ(names, "LOGIC_GEN_EXISTS LOGIC_USER_EXISTS ");
  BinderGroupFree(&group);
  EnvFree(&env);
}

}  // namespace
