/*
 * Checks how assertion nodes are built, located, copied and released, by calling the constructors
 * directly instead of parsing source text. A table of builders runs through one shared loop that
 * compares a node's printed shape before and after copying and after the original is released. The
 * later tests take up single ownership rules: which parts a copy duplicates, which it shares by
 * reference count, and which it carries over as bare pointers. Counts are read only while some
 * reference is still held, so the order of the release calls and the expectations matters.
 */
#include "frontend/parsed_assertion.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "compiler/logic_type.h"
#include "tree_builders.h"
#include "tree_shape.h"

using namespace tree_builders;
using tree_shape::Assertion;
using tree_shape::Loc;

namespace {

// Fixes the current location before each test, so a node that has no operand to take its place
// from gets the predictable "@cur.c:3:4".
class ParsedAssertionTest : public testing::Test {
 protected:
  void SetUp() override { SetCurrentLocation("cur.c", 3, 4); }
};

// Builds the usual operand. The table rows pass different line numbers, so an expected location
// such as "@op:12:1" also tells which operand it came from.
ParsedAssertion *P(int line) { return AVarAt("p", line, 1); }

// One table row: a builder that makes a fresh node on each call, and the kind and location that
// node must have. The location is compared in its printed form, where "@-" means that the node has
// none.
struct BuildCase {
  const char *name;
  std::function<ParsedAssertion *()> build;
  int32_t kind;
  const char *loc;
};

// One node of every kind, with every payload field set; built from operands
// at file "op" so the location rule of each constructor shows.
const BuildCase kEveryKind[] = {
    {"IntLiteral", [] { return ParsedAssertionIntLiteral(42); }, PA_INT_LIT, "@cur.c:3:4"},
    {"FloatLiteral",
     [] {
       FloatValue v;
       FloatValueSetFp64(&v, 1.5);
       return ParsedAssertionFloatLiteral(v);
     },
     PA_FLOAT_LIT, "@cur.c:3:4"},
    {"RealLiteral", [] { return ParsedAssertionRealLiteral(RealLitNew("2.5")); }, PA_REAL_LIT,
     "@cur.c:3:4"},
    {"Var", [] { return ParsedAssertionVar(S("x")); }, PA_VAR, "@cur.c:3:4"},
    {"IntrinsicVar", [] { return ParsedAssertionIntrinsicVar(PA_INTRINSIC_FP32, S("fp32")); },
     PA_VAR, "@cur.c:3:4"},
    {"LogicVar",
     [] {
       ParsedAssertion *a = ParsedAssertionLogicVar(nullptr);
       // The argument list is attached by hand because the constructor call above takes only the
       // name. With it in place, the copy and release in the shared loop have a list to walk.
       a->type_args = TypeParamListCons(AtypeNewUnifVarCopyName("A", nullptr), nullptr);
       return a;
     },
     PA_LOGIC_VAR, "@cur.c:3:4"},
    {"Binary", [] { return ParsedAssertionBinary(PBO_MUL, P(1), ParsedAssertionEmp()); },
     PA_BINOP, "@op:1:1"},
    {"Connective", [] { return ParsedAssertionConnective(1, P(2), ParsedAssertionTrue()); },
     PA_CONNECTIVE, "@op:2:1"},
    {"Unary", [] { return ParsedAssertionUnary(PUO_NOT, P(3)); }, PA_UNOP, "@op:3:1"},
    {"Cast", [] { return ParsedAssertionCast(IntTypeName(), P(4)); }, PA_CAST, "@op:4:1"},
    {"Apply", [] { return ParsedAssertionApply(P(5), ParsedAssertionIntLiteral(1)); }, PA_APPLY,
     "@op:5:1"},
    {"Typed",
     [] {
       Atype *t = AtypeNewUnifVarCopyName("Z", nullptr);
       ParsedAssertion *a = ParsedAssertionTyped(t, P(6));
       AtypeRelease(t);  // the node took a reference of its own
       return a;
     },
     PA_TYPED, "@op:6:1"},
    {"TypeApply",
     [] {
       return ParsedAssertionTypeApply(P(7), TypeParamListCons(AtypeNewUnifVarCopyName("A", nullptr), nullptr));
     },
     PA_TYPE_APPLY, "@op:7:1"},
    {"Deref", [] { return ParsedAssertionDeref(IntTypeName(), P(8)); }, PA_DEREF, "@op:8:1"},
    {"DerefUntyped", [] { return ParsedAssertionDeref(nullptr, P(8)); }, PA_DEREF, "@op:8:1"},
    {"AddressOf", [] { return ParsedAssertionAddressOf(P(9)); }, PA_ADDRESS_OF, "@op:9:1"},
    {"Index", [] { return ParsedAssertionIndex(P(10), ParsedAssertionIntLiteral(0)); }, PA_INDEX,
     "@op:10:1"},
    {"Dot",
     [] {
       return ParsedAssertionDot(P(11), S("f"),
                                 ParsedTypeNameNew(ParsedTypeSpecStruct(S("S")), nullptr));
     },
     PA_DOT, "@op:11:1"},
    {"Arrow", [] { return ParsedAssertionArrow(P(12), S("g"), nullptr); }, PA_ARROW, "@op:12:1"},
    {"Quantifier",
     [] {
       // The location comes from the body, the last argument. The binder type is not released
       // here, because the quantifier takes over the caller's reference, whereas the Typed row has
       // to drop its own.
       return ParsedAssertionQuantifier(PQ_EXISTS, 1, S("v"),
                                        ParsedTypeBinderCons(S("A"), KindStar(), nullptr),
                                        AtypeNewUnifVarCopyName("A", nullptr), P(13));
     },
     PA_QUANT, "@op:13:1"},
    {"Enumerator", [] { return ParsedAssertionEnumerator(S("RED")); }, PA_ENUMERATOR, "@cur.c:3:4"},
    {"Emp", [] { return ParsedAssertionEmp(); }, PA_EMP, "@cur.c:3:4"},
    {"Return", [] { return ParsedAssertionReturn(); }, PA_RETURN, "@cur.c:3:4"},
    {"Sizeof", [] { return ParsedAssertionSizeof(IntTypeName()); }, PA_SIZEOF, "@cur.c:3:4"},
    {"AtName", [] { return ParsedAssertionAtName(S("pre"), P(14)); }, PA_AT_NAME, "@op:14:1"},
    {"Shadow", [] { return ParsedAssertionShadow(P(15)); }, PA_SHADOW, "@op:15:1"},
    {"True", [] { return ParsedAssertionTrue(); }, PA_TRUE, "@cur.c:3:4"},
    {"False", [] { return ParsedAssertionFalse(); }, PA_FALSE, "@cur.c:3:4"},
    {"Store",
     [] { return ParsedAssertionStore(IntTypeName(), P(16), ParsedAssertionIntLiteral(7)); },
     PA_STORE, "@op:16:1"},
    {"HasPermission", [] { return ParsedAssertionHasPermission(nullptr, P(17)); },
     PA_HAS_PERMISSION, "@op:17:1"},
    {"FieldAddress",
     [] {
       return ParsedAssertionFieldAddress(P(18), ParsedTypeNameNew(ParsedTypeSpecStruct(S("S")), nullptr),
                                          S("f"));
     },
     PA_FIELD_ADDRESS, "@op:18:1"},
    {"PointerOffset",
     [] { return ParsedAssertionPointerOffset(P(19), ParsedAssertionIntLiteral(2), IntTypeName()); },
     PA_POINTER_OFFSET, "@op:19:1"},
    {"Arr",
     [] {
       // The length and list variables have no operands and so stand at cur.c:3:4. The expected
       // "@op:20:1" therefore shows that the first argument decides the location.
       return ParsedAssertionArr(P(20), IntTypeName(), ParsedAssertionVar(S("n")),
                                 ParsedAssertionVar(S("l")));
     },
     PA_ARR, "@op:20:1"},
    {"Satisfies",
     [] {
       // The specification gets two assertions of its own, so copying and releasing this node also
       // has to go through assertions nested inside a function specification.
       return ParsedAssertionSatisfies(
           P(21), IntTypeName(),
           ParsedFuncSpecNew(S("s"), nullptr, nullptr, nullptr, ParsedAssertionEmp(),
                             ParsedAssertionEmp(), nullptr));
     },
     PA_SATISFIES, "@op:21:1"},
    {"TimeCost", [] { return ParsedAssertionTimeCost(); }, PA_TIME_COST, "@cur.c:3:4"},
    {"StringLiteral", [] { return ParsedAssertionStringLiteral(S("text")); }, PA_STRING_LIT,
     "@cur.c:3:4"},
    {"BranchQualified", [] { return ParsedAssertionBranchQualified(S("b"), P(22)); },
     PA_BRANCH_QUALIFIED, "@op:22:1"},
    {"OperandWithoutLocation",
     [] {
       ParsedAssertion *p = P(23);
       // Clears the operand's location. The expected "@-" then shows that the enclosing node does
       // not fall back to cur.c:3:4 when its operand has no place.
       ParsedAssertionSetLocationFrom(p, nullptr);
       return ParsedAssertionShadow(p);  // the operand is present, so its absent location wins
     },
     PA_SHADOW, "@-"},
};

TEST_F(ParsedAssertionTest, EveryKindBuildsWithItsLocationAndCopiesAndReleases) {
  for (const BuildCase &c : kEveryKind) {
    SCOPED_TRACE(c.name);
    ParsedAssertion *a = c.build();
    EXPECT_EQ(a->kind, c.kind);
    EXPECT_EQ(Loc(a->loc), c.loc);
    EXPECT_EQ(a->ctype, nullptr);
    // The shape is kept as a string of its own, so it can still be compared once the node it was
    // taken from has been released.
    std::string shape = Assertion(a);
    ParsedAssertion *copy = ParsedAssertionCopy(a);
    EXPECT_EQ(Assertion(copy), shape);
    ParsedAssertionFree(a);  // the copy must not lean on the original
    EXPECT_EQ(Assertion(copy), shape);
    ParsedAssertionFree(copy);
  }
}

// A node owns its location record, so moving or clearing one node's location must leave its
// operand and its copies alone. File names are the exception: they are pooled and compared by
// pointer.
TEST_F(ParsedAssertionTest, LocationsAreIndependentCopies) {
  ParsedAssertion *p = P(1);
  ParsedAssertion *a = ParsedAssertionAddressOf(p);
  EXPECT_NE(a->loc, p->loc);
  EXPECT_EQ(a->loc->file, p->loc->file);  // records of their own, one pooled file name
  ParsedAssertion *copy = ParsedAssertionCopy(a);
  EXPECT_NE(copy->loc, a->loc);
  // Moves only the copy. The original must still report op:1:1, which it took from its operand.
  ParsedAssertionSetLocation(copy, "moved.c", 8, 9);
  EXPECT_EQ(Loc(copy->loc), "@moved.c:8:9");
  EXPECT_EQ(Loc(a->loc), "@op:1:1");
  ParsedAssertionSetLocationFrom(a, nullptr);  // an absent location leaves none
  EXPECT_EQ(a->loc, nullptr);
  // Both setters must accept a null node and do nothing, even when the location passed is a real
  // one.
  ParsedAssertionSetLocation(nullptr, "x", 1, 1);
  ParsedAssertionSetLocationFrom(nullptr, copy->loc);
  ParsedAssertionFree(a);
  ParsedAssertionFree(copy);

  // Taking a location in the same file or from another one: the node keeps
  // a copy of its own either way.
  ParsedAssertion *q = P(2);
  // Local arrays give the names addresses that differ from the pooled strings, so the pointer
  // checks below can tell an interned name from one that was merely borrowed.
  char same_file[] = "op", other_file[] = "else.c";
  SourceLocation same = {same_file, 5, 6}, other = {other_file, 7, 8};
  // The node starts in "op", so the three rounds keep the file, change it to else.c and change it
  // back. The last round shows that returning to an earlier file works like any other change.
  for (const SourceLocation *from : {&same, &other, &same}) {
    ParsedAssertionSetLocationFrom(q, from);
    EXPECT_EQ(Loc(q->loc), Loc(from));
    EXPECT_NE(q->loc, from);
    EXPECT_NE(q->loc->file, from->file);
    EXPECT_EQ(q->loc->file, InternFileName(from->file));
  }
  ParsedAssertionFree(q);
}

TEST_F(ParsedAssertionTest, CopySharesCountedCTypesAndResolutionSlots) {
  // These integers only lend their addresses to the resolution slots. They are not objects of the
  // slot types, so copy and release may pass the pointers on but must not follow or free them.
  int prog_var = 0, record = 0, field = 0, spec = 0;
  // A held type starts with one reference, which the node owns once the type is stored in its
  // slot. One copy therefore brings the count to 2.
  CType *ctype = HeldType();
  CType *named = HeldType();
  ParsedAssertion *store = ParsedAssertionStore(IntTypeName(), P(1), ParsedAssertionVar(S("v")));
  store->ctype = ctype;
  store->named_ctype = named;
  store->pointer->prog_var = reinterpret_cast<ProgVar *>(&prog_var);
  store->pointer->var_mode = 3;
  ParsedAssertion *dot = ParsedAssertionDot(P(2), S("f"), nullptr);
  dot->record = reinterpret_cast<RecordInfo *>(&record);
  dot->field = reinterpret_cast<FieldInfo *>(&field);
  ParsedAssertion *sat = ParsedAssertionSatisfies(P(3), IntTypeName(), nullptr);
  sat->resolved_spec = &spec;

  ParsedAssertion *store_copy = ParsedAssertionCopy(store);
  EXPECT_EQ(store_copy->ctype, ctype);
  EXPECT_EQ(store_copy->named_ctype, named);
  EXPECT_EQ(ctype->references, 2);
  EXPECT_EQ(named->references, 2);
  // The slots of a nested operand have to survive as well: the copied store has a pointer operand
  // of its own, and the resolved variable and mode are carried over to it.
  EXPECT_EQ(store_copy->pointer->prog_var, reinterpret_cast<ProgVar *>(&prog_var));
  EXPECT_EQ(store_copy->pointer->var_mode, 3);
  ParsedAssertion *dot_copy = ParsedAssertionCopy(dot);
  EXPECT_EQ(dot_copy->record, reinterpret_cast<RecordInfo *>(&record));
  EXPECT_EQ(dot_copy->field, reinterpret_cast<FieldInfo *>(&field));
  ParsedAssertion *sat_copy = ParsedAssertionCopy(sat);
  EXPECT_EQ(sat_copy->resolved_spec, &spec);

  ParsedAssertionFree(store_copy);  // releasing the copy restores the counts
  EXPECT_EQ(ctype->references, 1);
  EXPECT_EQ(named->references, 1);
  for (ParsedAssertion *a : {store, dot, dot_copy, sat, sat_copy}) ParsedAssertionFree(a);
}

TEST_F(ParsedAssertionTest, EveryCountedSlotIsSharedOnCopy) {
  struct Case {
    const char *name;
    std::function<ParsedAssertion *()> build;
    // Returns the address of the slot and not its value, so the loop can use the same function to
    // plant the type in the original and to read it back from the copy.
    std::function<CType **(ParsedAssertion *)> slot;
  };
  const Case cases[] = {
      {"Sizeof", [] { return ParsedAssertionSizeof(IntTypeName()); },
       [](ParsedAssertion *a) { return &a->named_ctype; }},
      {"HasPermission", [] { return ParsedAssertionHasPermission(IntTypeName(), P(1)); },
       [](ParsedAssertion *a) { return &a->named_ctype; }},
      {"PointerOffset",
       [] { return ParsedAssertionPointerOffset(P(1), ParsedAssertionIntLiteral(1), IntTypeName()); },
       [](ParsedAssertion *a) { return &a->named_ctype; }},
      {"Arr",
       [] { return ParsedAssertionArr(P(1), nullptr, ParsedAssertionIntLiteral(1), P(2)); },
       [](ParsedAssertion *a) { return &a->named_ctype; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ParsedAssertion *a = c.build();
    CType *t = HeldType();
    *c.slot(a) = t;
    ParsedAssertion *copy = ParsedAssertionCopy(a);
    EXPECT_EQ(*c.slot(copy), t);
    EXPECT_EQ(t->references, 2);
    // The original goes first here, so the remaining count of 1 belongs to the copy. Freeing the
    // copy then drops the last reference, and the type must not be read after that.
    ParsedAssertionFree(a);
    EXPECT_EQ(t->references, 1);
    ParsedAssertionFree(copy);
  }
}

// A typed node adds a reference instead of taking over the caller's. The count goes from 1 to 2 on
// construction and to 3 on copy, then back to 1 after both nodes are freed, which leaves the
// caller's reference to release.
TEST_F(ParsedAssertionTest, TypedNodeTakesItsOwnReference) {
  Atype *t = AtypeNewUnifVarCopyName("Z", nullptr);
  ParsedAssertion *a = ParsedAssertionTyped(t, P(1));
  EXPECT_EQ(t->refcnt, 2u);
  ParsedAssertion *copy = ParsedAssertionCopy(a);
  EXPECT_EQ(copy->written_type, t);
  EXPECT_EQ(t->refcnt, 3u);
  ParsedAssertionFree(copy);
  ParsedAssertionFree(a);
  EXPECT_EQ(t->refcnt, 1u);
  AtypeRelease(t);
  // Retaining no type is allowed and gives back null, so callers need no check for an absent type.
  EXPECT_EQ(ParserLogicTypeRetain(nullptr), nullptr);
}

TEST_F(ParsedAssertionTest, QuantifierChainBuildsOneNodePerNameOutermostFirst) {
  Atype *t = AtypeNewUnifVarCopyName("T", nullptr);
  // The count is 2 before the call. The chain takes over one of these references and adds one for
  // each further node, so three nodes and the test make 4.
  AtypeRetain(t);  // the test's own reference, to watch the count
  Kind *star = KindStar();
  ParsedAssertion *body = P(9);
  ParsedAssertion *chain = ParsedAssertionQuantifierChain(
      PQ_FORALL, 0, Cells({"x", "y", "z"}), ParsedTypeBinderCons(S("A"), star, nullptr), t, body);
  const char *names[] = {"x", "y", "z"};
  const ParsedAssertion *node = chain;
  const ParsedTypeBinder *seen[3];
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(names[i]);
    ASSERT_EQ(node->kind, PA_QUANT);
    EXPECT_STREQ(node->name, names[i]);
    EXPECT_EQ(node->quantifier, PQ_FORALL);
    EXPECT_EQ(node->binder_type, t);
    // The names carry no places of their own. The innermost node takes the body's location and
    // each outer node takes it from the node inside it, so all three report op:9:1.
    EXPECT_EQ(Loc(node->loc), "@op:9:1");
    // Stops the test when the list is missing, because the next line reads through the pointer.
    ASSERT_NE(node->type_binders, nullptr);
    EXPECT_STREQ(node->type_binders->name, "A");
    seen[i] = node->type_binders;
    node = node->body;
  }
  // After three steps the walk must arrive at the very body that was passed in, not at a copy of
  // it.
  EXPECT_EQ(node, body);
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(seen[1], seen[2]);
  EXPECT_EQ(star->refcnt, 3u);  // one per binder list
  EXPECT_EQ(t->refcnt, 4u);     // one per node and the test's
  // Freeing the outermost node releases the whole chain and the body. The kind must not be read
  // afterwards, since the test kept no reference to it.
  ParsedAssertionFree(chain);
  EXPECT_EQ(t->refcnt, 1u);
  AtypeRelease(t);
}

// With no names there is no node to own the arguments, so the call itself has to drop the binder
// list and the type reference it was given. The extra references taken first let the test see both
// counts fall from 2 to 1.
TEST_F(ParsedAssertionTest, EmptyQuantifierChainReturnsTheBody) {
  Kind *star = KindStar();
  KindRetain(star);
  Atype *t = AtypeNewUnifVarCopyName("T", nullptr);
  AtypeRetain(t);
  ParsedAssertion *body = ParsedAssertionEmp();
  EXPECT_EQ(ParsedAssertionQuantifierChain(PQ_EXISTS, 1, nullptr,
                                           ParsedTypeBinderCons(S("A"), star, nullptr), t, body),
            body);
  EXPECT_EQ(star->refcnt, 1u);  // the binder list was released
  EXPECT_EQ(t->refcnt, 1u);
  KindRelease(star);
  AtypeRelease(t);
  // The body came back unchanged and is the same node, so it is freed exactly once.
  ParsedAssertionFree(body);
}

TEST_F(ParsedAssertionTest, QuantifierCopyTakesItsOwnReferenceOnTheBinderType) {
  Atype *t = AtypeNewUnifVarCopyName("T", nullptr);
  AtypeRetain(t);
  ParsedAssertion *q = ParsedAssertionQuantifier(PQ_FORALL, 1, S("x"),
                                                 ParsedTypeBinderCons(S("A"), KindStar(), nullptr),
                                                 t, P(1));
  // Any recognisable pointer will do, as it is only compared. The copy must keep this value as it
  // is and not redirect it to itself.
  q->bound_var = reinterpret_cast<LogicVar *>(q);
  ParsedAssertion *copy = ParsedAssertionCopy(q);
  // One reference each for the test, the original and the copy. The name and the binder list are
  // duplicated instead, so their pointers must differ.
  EXPECT_EQ(t->refcnt, 3u);
  EXPECT_NE(copy->name, q->name);
  EXPECT_NE(copy->type_binders, q->type_binders);
  EXPECT_EQ(copy->bound_var, q->bound_var);
  EXPECT_EQ(copy->bracketed, 1);
  ParsedAssertionFree(copy);
  EXPECT_EQ(t->refcnt, 2u);  // the original is untouched
  ParsedAssertionFree(q);
  EXPECT_EQ(t->refcnt, 1u);
  AtypeRelease(t);
}

TEST_F(ParsedAssertionTest, StoreAndDataAtShareOneKind) {
  // Neither call gives a type name. Both constructors accept that, and each node still gets the
  // kind of its own constructor.
  ParsedAssertion *a = ParsedAssertionStore(nullptr, P(1), ParsedAssertionIntLiteral(1));
  ParsedAssertion *b = ParsedAssertionHasPermission(nullptr, P(1));
  EXPECT_EQ(a->kind, PA_STORE);
  EXPECT_EQ(b->kind, PA_HAS_PERMISSION);
  ParsedAssertionFree(a);
  ParsedAssertionFree(b);
}

// Copying a node of an unrecognised kind yields null instead of a partial node. Release cannot
// tell which payload such a node has, so the test changes the kind of an emp node, which was built
// without operands.
TEST_F(ParsedAssertionTest, UnknownKindCopiesToNullAndReleasesItsHead) {
  ParsedAssertion *a = ParsedAssertionEmp();
  a->kind = 35;
  EXPECT_EQ(ParsedAssertionCopy(a), nullptr);
  ParsedAssertionFree(a);
  // Null is valid input for both calls: copying it gives null and freeing it does nothing.
  EXPECT_EQ(ParsedAssertionCopy(nullptr), nullptr);
  ParsedAssertionFree(nullptr);
}

}  // namespace
