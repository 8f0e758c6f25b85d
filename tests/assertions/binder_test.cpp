/*
 * Checks how variables and types are declared, looked up and typed. Binder groups hold
 * declarations by id and closed binder lists hold them by position; the tests open a list into a
 * group by supplying ids and close it again. Lexical scope frames chain both kinds from the
 * innermost outwards and resolve a reference by index or by id. The signature tests turn a logic
 * variable's working type into a frozen CoreType and instantiate it again, using an environment
 * whose type ids match the free references. Misuse is expected to end the process with exit code 1
 * and a fixed message.
 */
#include "assertions/binder.h"

#include "common/list.h"
#include "semantics/ctype.h"
#include "semantics/env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each call makes a new reference, which the binder it is given to takes over. The tests release
// just those they keep themselves, such as z and nat.
CoreType *Ref(uint32_t id) { return CoreTypeNewFreeRef(id); }

// The order of the result is the order of the group, so comparing ids also checks placement. The
// const_cast is there because BinderGroupAt takes a mutable group; nothing is changed through it.
std::vector<int32_t> Ids(const BinderGroup *group) {
  std::vector<int32_t> ids;
  for (size_t i = 0; i < BinderGroupSize(group); i++) {
    ids.push_back(BinderGroupAt(const_cast<BinderGroup *>(group), i)->id);
  }
  return ids;
}

TEST(BinderGroupTest, MergeFrontPutsTheSourceFirst) {
  BinderGroup target, source;
  BinderGroupInit(&target);
  BinderGroupInit(&source);
  BinderGroupAddTerm(&target, 1, "x", Ref(1));
  BinderGroupAddTerm(&target, 2, "y", Ref(1));
  BinderGroupAddTerm(&source, 2, "y2", Ref(3));
  BinderGroupAddTerm(&source, 3, "z", Ref(1));
  // Target {1, 2} and source {2, 3} give {2, 3, 1}: the source's binders come first in their own
  // order, and the target keeps what the source does not declare. The source stays intact and is
  // freed separately.
  BinderGroupMergeFront(&target, &source);
  EXPECT_EQ(Ids(&target), (std::vector<int32_t>{2, 3, 1}));
  EXPECT_STREQ(BinderGroupFindById(&target, 2)->name, "y2");  // the source's binder wins
  EXPECT_EQ(CoreTypeFreeId(BinderGroupFindById(&target, 2)->type), 3u);

  // A group merged into itself already holds each id, so nothing is added and the size stays 3.
  BinderGroupMerge(&target, &target);
  EXPECT_EQ(BinderGroupSize(&target), 3u);
  BinderGroupFree(&target);
  BinderGroupFree(&source);
}

// A group of term binders with the ids given, each named after its id and
// tagged (in its type) with the group it came from.
void FillGroup(BinderGroup *group, const std::vector<int32_t> &ids, uint32_t tag) {
  BinderGroupInit(group);
  // The temporary string dies at the end of the statement, while the names are read back much
  // later, so the group must hold its own copy.
  for (int32_t id : ids) BinderGroupAddTerm(group, id, std::to_string(id).c_str(), Ref(tag));
}

// The upper end is excluded: Range(30, 54) gives the 24 ids 30 to 53.
std::vector<int32_t> Range(int32_t from, int32_t to) {
  std::vector<int32_t> ids;
  for (int32_t id = from; id < to; id++) ids.push_back(id);
  return ids;
}

// Small merges search the target, large ones a set: both keep the target's
// binders first and unchanged, then append the source's new ones in order.
TEST(BinderGroupTest, MergeAppendsOnlyTheNewBindersInSourceOrder) {
  struct Case {
    const char *name;
    std::vector<int32_t> target;
    std::vector<int32_t> source;
  };
  // The two limit rows add 24 and 25 ids to a target of 40. Ids 30 to 39 are already held, so 14
  // and 15 binders are appended. LargeBothWays holds 150 of its 450 source ids and appends the
  // other 300.
  const Case cases[] = {
      {"EmptyTarget", {}, {4, 2, 9}},
      {"EmptySource", {1, 2}, {}},
      {"Overlap", {1, 2, 3}, {3, 7, 1, 5}},
      {"AllHeld", {5, 6, 7}, {7, 5}},
      {"SmallAtTheLimit", Range(0, 40), Range(30, 54)},
      {"JustPastTheLimit", Range(0, 40), Range(30, 55)},
      {"LargeBothWays", Range(0, 300), Range(150, 600)},
      {"LargeAllHeld", Range(0, 100), Range(0, 100)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BinderGroup target, source;
    FillGroup(&target, c.target, 1);
    FillGroup(&source, c.source, 2);
    // Builds the expected order by plain search, whichever way the merge itself takes. For the
    // Overlap row, {1, 2, 3} with {3, 7, 1, 5} gives 1, 2, 3, 7, 5. Searching the original target
    // is enough, since no source row repeats an id.
    std::vector<int32_t> want = c.target;
    for (int32_t id : c.source) {
      if (std::find(c.target.begin(), c.target.end(), id) == c.target.end()) want.push_back(id);
    }
    BinderGroupMerge(&target, &source);
    EXPECT_EQ(Ids(&target), want);
    for (size_t i = 0; i < want.size(); i++) {
      const BinderDecl *decl = BinderGroupAt(&target, i);
      EXPECT_EQ(std::string(decl->name), std::to_string(want[i]));
      // Positions below the target's old size must still carry tag 1; those after it came from the
      // source and carry tag 2.
      bool held = i < c.target.size();
      EXPECT_EQ(CoreTypeFreeId(decl->type), held ? 1u : 2u);  // the target's binder wins
    }
    // The copies are the target's own: the source goes first.
    BinderGroupFree(&source);
    EXPECT_EQ(Ids(&target), want);
    BinderGroupFree(&target);
  }
}

TEST(BinderGroupTest, CopyEqualityRemovalAndRenaming) {
  BinderGroup group, copy;
  BinderGroupInit(&group);
  BinderGroupAddTerm(&group, 5, "x", Ref(1));
  BinderGroupAddType(&group, 6, "T", CoreKindNewStar());
  // BinderGroupCopy sets up its destination, so copy needs no BinderGroupInit first.
  BinderGroupCopy(&copy, &group);
  EXPECT_TRUE(BinderGroupEqual(&group, &copy));
  BinderGroupRename(&copy, 5, 9);
  EXPECT_FALSE(BinderGroupEqual(&group, &copy));
  // Renaming an id to itself is accepted and does not count as a capture, although id 9 is already
  // held. The id list below also shows that a renamed binder keeps its position.
  BinderGroupRename(&copy, 9, 9);
  IdList *ids = BinderGroupIdList(&copy);
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(ids->id, 9u);
  EXPECT_EQ(ids->next->id, 6u);
  IdListFree(ids);
  BinderGroupRemoveById(&copy, 9);
  // Removing an id that is not held does nothing, while renaming one is fatal.
  BinderGroupRemoveById(&copy, 42);
  EXPECT_EQ(Ids(&copy), (std::vector<int32_t>{6}));
  BinderGroup empty;
  BinderGroupInit(&empty);
  // A null group counts as empty, both for equality and for lookup.
  EXPECT_TRUE(BinderGroupEqual(&empty, nullptr));
  EXPECT_EQ(BinderGroupFindById(nullptr, 5), nullptr);

  CoreType *z = Ref(1), *nat = Ref(2);
  // Rewrites the type of binder 5 from reference 1 to reference 2. The test still owns both
  // arguments and releases them afterwards.
  BinderGroupSubstType(&group, z, nat);
  EXPECT_EQ(CoreTypeFreeId(BinderGroupFindById(&group, 5)->type), 2u);
  CoreTypeRelease(z);
  CoreTypeRelease(nat);
  BinderGroupFree(&group);
  BinderGroupFree(&copy);
  BinderGroupFree(&empty);
  BinderGroupFree(nullptr);
}

TEST(BinderGroupTest, OpensAndClosesTermLists) {
  ClosedBinderList list;
  ClosedBinderListInit(&list);
  ClosedBinder a, b;
  ClosedBinderInitTerm(&a, "a", Ref(1));
  ClosedBinderInitTerm(&b, "b", Ref(3));
  // The list takes the binder over, so a and b are not freed on their own; only the lists are.
  ClosedBinderListAppend(&list, a);
  ClosedBinderListAppend(&list, b);
  const int32_t ids[] = {40, 41};
  BinderGroup group;
  // Ids are matched to binders by position, a with 40 and b with 41, so the array needs one id for
  // each binder in the list.
  BinderGroupFromClosedTerms(&group, &list, ids);
  EXPECT_EQ(Ids(&group), (std::vector<int32_t>{40, 41}));
  ClosedBinderList back;
  ClosedBinderListFromGroup(&back, &group);
  ASSERT_EQ(ClosedBinderListSize(&back), 2u);
  EXPECT_STREQ(ClosedBinderListAt(&back, 1)->name, "b");
  EXPECT_EQ(ClosedBinderListAt(&back, 1)->type, ClosedBinderListAt(&list, 1)->type);  // shared
  ClosedBinderList copy;
  ClosedBinderListCopy(&copy, &back);
  EXPECT_EQ(ClosedBinderListSize(&copy), 2u);
  ClosedBinderListFree(&list);
  ClosedBinderListFree(&back);
  ClosedBinderListFree(&copy);
  BinderGroupFree(&group);
}

TEST(LexicalScopeTest, ResolvesBoundAndFreeReferences) {
  ClosedBinder a, b, t;
  ClosedBinderInitTerm(&a, "a", Ref(1));
  ClosedBinderInitTerm(&b, "b", Ref(3));
  ClosedBinderInitType(&t, "T", CoreKindNewStar());
  BinderGroup group;
  BinderGroupInit(&group);
  BinderGroupAddTerm(&group, 5, "x", Ref(2));
  BinderGroupAddType(&group, 6, "U", CoreKindNewStar());
  // Innermost first: a, the type frame T, the group {5, 6}, b.
  LexicalScope fb, fg, ft, fa;
  // Frames are built from the outside in, because each one points to its parent. They also point
  // to the binders and the group, which must outlive them and are freed by the test.
  LexicalScopeInitTerm(&fb, &b, nullptr);
  LexicalScopeInitGroup(&fg, &group, &fb);
  LexicalScopeInitType(&ft, &t, &fg);
  LexicalScopeInitTerm(&fa, &a, &ft);

  LogicVarRef ref;
  EXPECT_EQ(LexicalScopeBoundTerm(&fa, 0), &a);
  // Term and type frames are counted apart, and the group is passed over when counting. So b has
  // term index 1 although two frames lie between it and a, and T has type index 0.
  EXPECT_EQ(LexicalScopeBoundTerm(&fa, 1), &b);
  EXPECT_EQ(LexicalScopeBoundType(&fa, 0), &t);
  // The helper fills ref and hands back its address, so one variable serves each call in turn.
  EXPECT_EQ(LexicalScopeBoundTermType(&fa, *LogicVarRefOfIndex(&ref, 1)), b.type);
  // An id is not a bound reference, so this lookup gives null; the free lookup on the next line
  // finds the same id in the group.
  EXPECT_EQ(LexicalScopeBoundTermType(&fa, *LogicVarRefOfId(&ref, 5)), nullptr);
  EXPECT_EQ(CoreTypeFreeId(LexicalScopeFreeTermType(&fa, *LogicVarRefOfId(&ref, 5))), 2u);
  // An undeclared id gives null and is not an error, in contrast to an index out of range, which
  // is fatal.
  EXPECT_EQ(LexicalScopeFreeTermType(&fa, *LogicVarRefOfId(&ref, 99)), nullptr);
  EXPECT_EQ(LexicalScopeFreeTermType(nullptr, *LogicVarRefOfId(&ref, 5)), nullptr);
  EXPECT_STREQ(LexicalScopeTermName(&fa, *LogicVarRefOfIndex(&ref, 0)), "a");
  EXPECT_STREQ(LexicalScopeTermName(&fa, *LogicVarRefOfId(&ref, 5)), "x");
  LogicTypeRef tref;
  EXPECT_STREQ(LexicalScopeTypeName(&fa, *LogicTypeRefOfIndex(&tref, 0)), "T");
  EXPECT_STREQ(LexicalScopeTypeName(&fa, *LogicTypeRefOfId(&tref, 6)), "U");
  EXPECT_EQ(LexicalScopeTypeKind(&fa, *LogicTypeRefOfId(&tref, 77)), nullptr);
  EXPECT_TRUE(LexicalScopeHasName(&fa, "U"));
  EXPECT_FALSE(LexicalScopeHasName(&fa, "nothing"));

  ClosedBinderFree(&a);
  ClosedBinderFree(&b);
  ClosedBinderFree(&t);
  BinderGroupFree(&group);
}

TEST(LexicalScopeTest, FreshNamesSkipVisibleOnes) {
  BinderGroup group;
  BinderGroupInit(&group);
  BinderGroupAddTerm(&group, 1, "x", Ref(1));
  BinderGroupAddTerm(&group, 2, "x_2", Ref(1));
  LexicalScope frame;
  LexicalScopeInitGroup(&frame, &group, nullptr);
  // x and x_2 are both visible, so the search goes on to x_3; y is unused and comes back
  // unchanged. The result is a heap string that the caller frees.
  char *fresh = LexicalScopeFreshName(&frame, "x");
  EXPECT_STREQ(fresh, "x_3");
  free(fresh);
  fresh = LexicalScopeFreshName(&frame, "y");
  EXPECT_STREQ(fresh, "y");
  free(fresh);
  BinderGroupFree(&group);
}

// run is a plain function pointer, so the lambdas in the table cannot capture anything and each
// builds its own data when called.
struct DeathCase {
  const char *name;
  void (*run)();
  const char *message;
};

const DeathCase kDeathCases[] = {
    {"DuplicateDecl",
     [] {
       BinderGroup g;
       BinderGroupInit(&g);
       BinderGroupAddTerm(&g, 7, "a", CoreTypeNewFreeRef(1));
       BinderGroupAddTerm(&g, 7, "b", CoreTypeNewFreeRef(1));
     },
     "duplicate binder declaration 7"},
    {"RenameCaptures",
     [] {
       BinderGroup g;
       BinderGroupInit(&g);
       BinderGroupAddTerm(&g, 1, "a", CoreTypeNewFreeRef(1));
       BinderGroupAddTerm(&g, 2, "b", CoreTypeNewFreeRef(1));
       // Id 2 is already declared, so renaming 1 to 2 would merge two binders into one.
       BinderGroupRename(&g, 1, 2);
     },
     "binder renaming captures 2"},
    {"RenameMissing",
     [] {
       BinderGroup g;
       BinderGroupInit(&g);
       BinderGroupRename(&g, 3, 4);
     },
     "cannot rename missing binder 3"},
    {"UntypedTerm", [] { ClosedBinder b; ClosedBinderInitTerm(&b, "a", nullptr); },
     "untyped closed term binder"},
    {"UnkindedType", [] { BinderGroup g; BinderGroupInit(&g); BinderGroupAddType(&g, 1, "T", nullptr); },
     "type binder has no kind"},
    {"IncompleteAppend",
     [] {
       ClosedBinderList l;
       ClosedBinderListInit(&l);
       // The empty braces zero the binder, leaving it without a name or a type.
       ClosedBinder b{};
       ClosedBinderListAppend(&l, b);
     },
     "cannot append an incomplete binder"},
    {"TypeFrameForTerm",
     [] {
       ClosedBinder b;
       ClosedBinderInitTerm(&b, "a", CoreTypeNewFreeRef(1));
       LexicalScope f;
       // The kind of binder is checked when the frame is set up, so a mismatch is caught before
       // any lookup.
       LexicalScopeInitType(&f, &b, nullptr);
     },
     "expected a type binder"},
    {"TermFrameForType",
     [] {
       ClosedBinder b;
       ClosedBinderInitType(&b, "T", CoreKindNewStar());
       LexicalScope f;
       LexicalScopeInitTerm(&f, &b, nullptr);
     },
     "expected a value binder"},
    {"UnboundTermIndex",
     [] {
       LogicVarRef r;
       LexicalScopeBoundTermType(nullptr, *LogicVarRefOfIndex(&r, 0));
     },
     "unbound term index in lexical scope"},
    {"UnboundTypeIndex", [] { LexicalScopeBoundType(nullptr, 2); },
     "unbound type index in lexical scope"},
    {"TypeDeclAsTerm",
     [] {
       BinderGroup g;
       BinderGroupInit(&g);
       BinderGroupAddType(&g, 1, "T", CoreKindNewStar());
       LexicalScope f;
       LexicalScopeInitGroup(&f, &g, nullptr);
       LogicVarRef r;
       // Id 1 is declared, but as a type. A declaration of the wrong sort is fatal, where a
       // missing one would give null.
       LexicalScopeFreeTermType(&f, *LogicVarRefOfId(&r, 1));
     },
     "type declaration used as a term"},
    {"TermDeclAsType",
     [] {
       BinderGroup g;
       BinderGroupInit(&g);
       BinderGroupAddTerm(&g, 1, "x", CoreTypeNewFreeRef(1));
       LexicalScope f;
       LexicalScopeInitGroup(&f, &g, nullptr);
       LogicTypeRef r;
       LexicalScopeTypeKind(&f, *LogicTypeRefOfId(&r, 1));
     },
     "term declaration used as a type"},
};

TEST(BinderDeathTest, MisuseStopsWithItsMessage) {
  for (const DeathCase &c : kDeathCases) {
    SCOPED_TRACE(c.name);
    // The statement runs in a child process, so the table can go on after an exit.
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

// Signatures and logic-variable types need atype declarations.
class SignatureTest : public testing::Test {
 protected:
  // The ids are fixed so that free references in the tests name these types: 1 is Z, 3 is bool and
  // 4 is list.
  void SetUp() override {
    EnvInit(&env_);
    z_ = EnvAddAtypeWithId("Z", KindStar(), 1, &env_);
    bool_ = EnvAddAtypeWithId("bool", KindStar(), 3, &env_);
    list_ = EnvAddAtypeWithId("list", KindArrow(KindStar(), KindStar()), 4, &env_);
  }
  void TearDown() override { EnvFree(&env_); }

  LogicVar *NewVar(LogicVarCategory category, const char *name) {
    return EnvNewLogicVar(category, name, &env_);
  }

  SymbolEnv env_;
  atype *z_ = nullptr;
  atype *bool_ = nullptr;
  atype *list_ = nullptr;
};

TEST_F(SignatureTest, FreezingAPolymorphicType) {
  Atype *alpha = AtypeNewQuantVar("alpha", KindStar());
  // alpha is used in three places, so it is retained for both ends of the arrow and the original
  // reference goes to the parameter list. LogicVarTypeSet then takes over the list and the type.
  Atype *type = AtypeNewArrow(AtypeRetain(alpha), AtypeRetain(alpha));
  TypeParamList *params = TypeParamListCons(alpha, nullptr);
  LogicVar *var = NewVar(LOGIC_EXTERN, "id");
  CoreType *body = LogicVarTypeSet(var, params, type);
  ASSERT_NE(body, nullptr);
  // With one parameter, both uses of alpha become bound index 0.
  CoreType *want = CoreTypeNewArrow(CoreTypeNewBoundRef(0), CoreTypeNewBoundRef(0));
  EXPECT_TRUE(CoreTypeEqual(body, want));
  CoreTypeRelease(want);
  ASSERT_EQ(ClosedBinderListSize(&var->signature->params), 1u);
  EXPECT_STREQ(ClosedBinderListAt(&var->signature->params, 0)->name, "alpha");
  // Once the type is frozen, no working type remains.
  EXPECT_EQ(var->pending, nullptr);

  // Each use gets its own unification variable for the parameter.
  TypeParamList *fresh = nullptr;
  Atype *use = LogicVarInstantiateType(var, &fresh, 0, &env_);
  ASSERT_NE(fresh, nullptr);
  // Both ends are the same object as the list entry, so solving the variable at one end settles
  // the other.
  EXPECT_EQ(use->arrow.from, fresh->type);
  EXPECT_EQ(use->arrow.to, fresh->type);
  EXPECT_TRUE(AtypeIsUnifVar(fresh->type));
  EXPECT_STREQ(fresh->type->var.name, "alpha");
  AtypeRelease(use);
  TypeParamListFree(fresh);
}

TEST_F(SignatureTest, TwoParametersMapInOrder) {
  LogicSignature signature;
  LogicSignatureInit(&signature);
  ClosedBinder a, b;
  ClosedBinderInitType(&a, "A", CoreKindNewStar());
  ClosedBinderInitType(&b, "B", CoreKindNewStar());
  ClosedBinderListAppend(&signature.params, a);
  ClosedBinderListAppend(&signature.params, b);
  // Indices count back from the last parameter: 0 is B and 1 is A. With A as Z and B as bool, the
  // body becomes Z -> bool; counting from the front would swap them.
  signature.body = CoreTypeNewArrow(CoreTypeNewBoundRef(1), CoreTypeNewBoundRef(0));
  Atype *z = AtypeNewConst(z_), *bl = AtypeNewConst(bool_);
  // The list gets references of its own, so z and bl stay valid for the pointer comparisons and
  // are released at the end.
  TypeParamList *args = TypeParamListCons(AtypeRetain(z), TypeParamListCons(AtypeRetain(bl), nullptr));
  Atype *t = LogicSignatureInstantiate(&signature, args, &env_);
  EXPECT_EQ(t->arrow.from, z);
  EXPECT_EQ(t->arrow.to, bl);
  AtypeRelease(t);
  TypeParamListFree(args);
  LogicSignatureClear(&signature);
  AtypeRelease(z);
  AtypeRelease(bl);
}

TEST_F(SignatureTest, UserExistentialsShareOnePendingType) {
  LogicVar *var = NewVar(LOGIC_USER_EXISTS, "x");
  // No type was set for x. A user existential then gets a pending type that later uses share,
  // where an extern variable without a type is fatal.
  Atype *first = LogicVarInstantiateType(var, nullptr, 0, &env_);
  Atype *second = LogicVarInstantiateType(var, nullptr, 0, &env_);
  ASSERT_NE(var->pending, nullptr);
  Atype *z = AtypeNewConst(z_), *b = AtypeNewConst(bool_);
  // Solving the first use as Z also settles the second, so the attempt to read it as bool must
  // fail.
  EXPECT_EQ(AtypeUnify(first, z, nullptr), 1);
  UnifyFailure report;
  EXPECT_EQ(AtypeUnify(second, b, &report), 0);  // used as Z, then as bool
  EXPECT_EQ(report.reason, UNIFY_TYPE_MISMATCH);
  CoreType *body = LogicVarCoreType(var);  // resolved now, so it freezes
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(CoreTypeFreeId(body), 1u);
  EXPECT_EQ(var->pending, nullptr);
  for (Atype *t : {first, second, z, b}) AtypeRelease(t);
}

TEST_F(SignatureTest, MatchingAndCopying) {
  LogicVar *var = NewVar(LOGIC_EXTERN, "f");
  LogicVarTypeSetMono(var, CoreTypeNewArrow(CoreTypeNewFreeRef(1), CoreTypeNewFreeRef(3)));
  Atype *same = AtypeNewArrow(AtypeNewConst(z_), AtypeNewConst(bool_));
  // Differs from same in the result alone, so the match has to look past the argument.
  Atype *other = AtypeNewArrow(AtypeNewConst(z_), AtypeNewConst(z_));
  EXPECT_TRUE(LogicVarTypeMatches(var, nullptr, same));
  EXPECT_FALSE(LogicVarTypeMatches(var, nullptr, other));
  LogicVar *copy = NewVar(LOGIC_EXTERN, "g");
  LogicVarCopyType(copy, var);
  EXPECT_TRUE(CoreTypeEqual(LogicVarCoreType(copy), LogicVarCoreType(var)));
  // Clearing the copy leaves it without a type, and asking for one gives null here.
  LogicVarTypeClear(copy);
  EXPECT_EQ(LogicVarCoreType(copy), nullptr);
  AtypeRelease(same);
  AtypeRelease(other);
}

TEST_F(SignatureTest, FreshVarsFollowTheParameters) {
  ClosedBinderList params;
  ClosedBinderListInit(&params);
  ClosedBinder a, f;
  ClosedBinderInitType(&a, "A", CoreKindNewStar());
  ClosedBinderInitType(&f, "F", CoreKindNewArrow(CoreKindNewStar(), CoreKindNewStar()));
  ClosedBinderListAppend(&params, a);
  ClosedBinderListAppend(&params, f);
  TypeParamList *vars = LogicSignatureFreshVars(&params, 1);
  ClosedBinderListFree(&params);  // the variables keep their own names
  ASSERT_NE(vars, nullptr);
  ASSERT_NE(vars->next, nullptr);
  EXPECT_TRUE(AtypeIsQuantVar(vars->type));
  EXPECT_STREQ(vars->type->var.name, "A");
  EXPECT_STREQ(vars->next->type->var.name, "F");
  // The fresh variable for F keeps its arrow kind, so it can still be applied to a type.
  EXPECT_TRUE(KindIsArrow(vars->next->type->var.kind));
  TypeParamListFree(vars);
}

using SignatureDeathTest = SignatureTest;

TEST_F(SignatureDeathTest, UnresolvableTypesStopTheRun) {
  // Nothing ever solves beta, so the inferred type cannot be frozen, and the message names the
  // variable.
  EXPECT_EXIT(
      {
        LogicVar *var = NewVar(LOGIC_USER_EXISTS, "lonely");
        LogicVarTypeSetInferred(var, nullptr, AtypeNewUnifVarCopyName("beta", KindStar()));
        LogicVarCoreType(var);
      },
      testing::ExitedWithCode(1), "Cannot resolve the type of logic variable lonely");
  EXPECT_EXIT(
      {
        LogicVar *var = NewVar(LOGIC_EXTERN, "nothing");
        LogicVarInstantiateType(var, nullptr, 0, &env_);
      },
      testing::ExitedWithCode(1), "missing type for logic symbol nothing");
  // The type is set without parameters, so bound index 0 has nothing to refer to.
  EXPECT_EXIT(
      {
        LogicVar *var = NewVar(LOGIC_EXTERN, "open");
        LogicVarTypeSetMono(var, CoreTypeNewBoundRef(0));
      },
      testing::ExitedWithCode(1), "unbound type in signature of open");
  // The signature has no parameters but is given one argument, so the counts 0 and 1 disagree.
  EXPECT_EXIT(
      {
        LogicSignature s;
        LogicSignatureInit(&s);
        TypeParamList *one = TypeParamListCons(AtypeNewConst(z_), nullptr);
        LogicSignatureInstantiate(&s, one, &env_);
      },
      testing::ExitedWithCode(1), "signature argument count mismatch");
  // With one argument, 0 is the only valid index, and the type asks for index 1.
  EXPECT_EXIT(
      {
        CoreType *t = CoreTypeNewBoundRef(1);
        Atype *arg = AtypeNewConst(z_);
        CoreTypeInstantiate(t, &arg, 1, &env_);
      },
      testing::ExitedWithCode(1), "invalid signature binder index");
}

}  // namespace
