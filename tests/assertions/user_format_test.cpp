// The user format: assertions, returned states and specifications rebuilt
// as annotation trees, type names, and the entailment-failure lines.
#include "assertions/user_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/print_names.h"
#include "assertions/state_list.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "frontend/annot_print.h"
#include "frontend/parse_render.h"
#include "tests/assertions/assertion_catalogue.h"
#include "tests/common/process_state.h"

namespace {

using namespace catalogue;

// Takes ownership of the tree: it is printed into a memory stream and then freed, so a caller must
// not touch it afterwards. Conversions can therefore be nested directly in an expectation without
// leaking their result.
std::string Rendered(ParsedAssertion *tree) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&buffer, &size);
  ParsedAssertionPrint(stream, tree);
  // With open_memstream, buffer is only dependable after a flush or close, so the stream is closed
  // before the text is read. The buffer itself then belongs to the caller and is released with
  // free.
  fclose(stream);
  std::string text = buffer;
  free(buffer);
  ParsedAssertionFree(tree);
  return text;
}

// Consumes the type name in the same way as Rendered consumes a tree. A null string from the
// printer becomes the visible text "<null>", because building a std::string from a null pointer is
// undefined and would hide which row failed.
std::string TypeText(ParsedTypeName *name) {
  char *text = ParsedTypeNameToString(name);
  std::string s = text != nullptr ? text : "<null>";
  free(text);
  ParsedTypeNameFree(name);
  return s;
}

// Everything written to standard output while run runs.
std::string CapturedStdout(const std::function<void()> &run) {
  testing::internal::CaptureStdout();
  run();
  // The printers may go through stdio, so buffered text is pushed out before the capture is
  // collected.
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// Adds a reference and returns the same pointer, so it can wrap a constructor inside an
// initializer. Each call has to be paired with one CTypeRelease.
CType *Hold(CType *type) {
  type->references++;
  return type;
}

// Gives each test its own catalogue world, built in SetUp and torn down in TearDown, so variables
// and scopes added by one test do not reach another. The helpers One, List and WithReturn print an
// assertion and also free it, which keeps the test bodies down to building a state and comparing
// its text.
class UserFormatTest : public testing::Test {
 protected:
  CatalogueWorld w;
  void SetUp() override { CatalogueWorldInit(&w); }
  void TearDown() override { CatalogueWorldFree(&w); }

  // A Z existential of the assertion, named name.
  int32_t Exist(Assertion *a, const char *name) {
    // The variable needs an id in the environment before it can be listed as an existential. The
    // returned id is what the tests wrap with V to mention it in cells and propositions.
    int32_t id = NewVar(&w, name, CZ());
    Declare(&a->exist_list, id, &w.env);
    return id;
  }
  // Builds one signed int cell holding value at addr. The tests give each call fresh expressions
  // and never free them; they go away with the assertion the cell is added to.
  Sep *Store(ExprVal *addr, ExprVal *value) { return SepNewDataAt(addr, NimbratypeInt(0), value); }
  std::string List(std::initializer_list<Assertion *> items) {
    AssertionList *list = nullptr;
    // Appending keeps the argument order, which becomes the order of the printed branches. With no
    // items the list stays null, and that is the empty case tested with List({}).
    for (Assertion *a : items) list = AssertionListAppend(a, list);
    std::string text = Rendered(AssertionListToUserAnnot(list, &w.env));
    // Frees the assertions along with the list, so pointers passed to List or One are dead once it
    // returns.
    AssertionListFree(list);
    return text;
  }
  std::string One(Assertion *a) { return List({a}); }
  // Consumes both arguments. A null ret is accepted and means there is no return value to show, as
  // LocalsShowByValue uses it.
  std::string WithReturn(Assertion *a, ExprVal *ret) {
    std::string text = Rendered(AssertionWithReturnToUserAnnot(a, ret, &w.env));
    AssertionFree(a);
    ExprValFree(ret);
    return text;
  }
};

using UserFormatDeathTest = UserFormatTest;

// ---- Cells, existentials, return values ------------------------------------------

TEST_F(UserFormatTest, CellValuesShowAsDereferences) {
  {
    SCOPED_TRACE("a generated value with a Prop");
    Assertion *a = AssertionNew();
    int32_t v = Exist(a, "v");
    // The cell makes v the content of p, so v can be written *p. The proposition v > 0 then reads
    // *p > 0, and neither the cell nor the existential needs to be printed separately.
    AssertionAddSep(a, Store(V(w.p_logic), V(v)));
    AssertionAddProp(a, PropNewCompare(PROP_GT, V(v), C(0)));
    EXPECT_EQ(One(a), "*p > 0");
  }
  {
    SCOPED_TRACE("the cell alone reads as itself");
    Assertion *a = AssertionNew();
    int32_t v = Exist(a, "v");
    // Nothing but the cell mentions v here. Replacing v with *p would leave no trace of the cell,
    // so it is printed as the equation *p == *p, which still says that p can be dereferenced.
    AssertionAddSep(a, Store(V(w.p_logic), V(v)));
    EXPECT_EQ(One(a), "*p == *p");
  }
  {
    SCOPED_TRACE("a second cell at the same address");
    Assertion *a = AssertionNew();
    // Only one cell can be described by the dereference *p. The first gives *p == 3, and the
    // second stays an explicit store(p, 4), joined by the separating star so that the two are not
    // read as facts about one cell.
    AssertionAddSep(a, Store(V(w.p_logic), C(3)));
    AssertionAddSep(a, Store(V(w.p_logic), C(4)));
    EXPECT_EQ(One(a), "(*p == 3) * store(p, 4)");
  }
  {
    SCOPED_TRACE("a chain of cells");
    Assertion *a = AssertionNew();
    int32_t u = Exist(a, "u");
    int32_t v = Exist(a, "v");
    // The substitution has to be followed through: u is the content of p, so it reads *p, and v is
    // the content of u, so it reads **p.
    AssertionAddSep(a, Store(V(w.p_logic), V(u)));
    AssertionAddSep(a, Store(V(u), V(v)));
    AssertionAddProp(a, PropNewCompare(PROP_GT, V(v), C(0)));
    EXPECT_EQ(One(a), "**p > 0");
  }
  {
    SCOPED_TRACE("a cycle of cells: one of them keeps its existential");
    Assertion *a = AssertionNew();
    int32_t u = Exist(a, "u");
    int32_t v = Exist(a, "v");
    // Here v can be written *u, but u is the content of v, so writing it the same way would give
    // **u, a term that mentions u itself. The replacement has to stop somewhere: u keeps its
    // quantifier and the second cell becomes **u == u.
    AssertionAddSep(a, Store(V(u), V(v)));
    AssertionAddSep(a, Store(V(v), V(u)));
    EXPECT_EQ(One(a), "exists u, **u == u");
  }
}

TEST_F(UserFormatTest, ExistentialsKeptOrDropped) {
  Assertion *a = AssertionNew();
  // None of the propositions mentions this variable, yet it is kept and shown with its type in
  // parentheses. The next one is equally unmentioned, has no explicit type and is dropped; the
  // last is kept because the equation uses it, and is printed bare.
  Declare(&a->exist_list, w.e_rec, &w.env, CoreTypeNewFreeRef(w.record_type));
  Declare(&a->exist_list, w.e_unused, &w.env);
  Declare(&a->exist_list, w.e_used, &w.env);
  AssertionAddProp(a, Eq(V(w.y), V(w.e_used)));
  // The type name is read from the environment, so the expectation follows whatever name the
  // catalogue gave the record type.
  const atype *record = EnvFindAtypeById(static_cast<int32_t>(w.record_type), &w.env);
  EXPECT_EQ(One(a), "exists (r : " + std::string(record->name) + ") e, y == e");
}

TEST_F(UserFormatTest, ReturnValues) {
  {
    SCOPED_TRACE("an existential return value is __return");
    Assertion *a = AssertionNew();
    // Since the returned value is just the existential r, every mention of r can be renamed to
    // __return, and no quantifier is left over.
    int32_t r = Exist(a, "r");
    AssertionAddProp(a, PropNewCompare(PROP_GT, V(r), C(0)));
    EXPECT_EQ(WithReturn(a, V(r)), "__return > 0");
  }
  {
    SCOPED_TRACE("any other value adds an equation");
    // A constant cannot be renamed, so __return == 3 is added after the conjuncts the state
    // already has.
    Assertion *a = AssertionNew();
    AssertionAddProp(a, Eq(V(w.y), C(1)));
    EXPECT_EQ(WithReturn(a, C(3)), "y == 1 && __return == 3");
  }
  {
    SCOPED_TRACE("an empty state");
    // The empty assertion contributes no "emp" here, since the return equation already gives the
    // conjunction something to print.
    EXPECT_EQ(WithReturn(AssertionNew(), C(3)), "__return == 3");
  }
}

// ---- Propositions and lists ----------------------------------------------------------

TEST_F(UserFormatTest, PropositionsAndBranches) {
  // The first branch collects forms whose parentheses matter: the maybe-null test expands to a
  // disjunction inside a conjunction, and the implication and the negated equivalence need
  // grouping too. The three branches nest to the right, as A || (B || C), and the empty third one
  // appears as emp.
  Assertion *a = AssertionNew();
  AssertionAddProp(a, PropNewPtrTest(PROP_MAYBE_NULL, V(w.y)));
  AssertionAddProp(a, PropNewPtrTest(PROP_NOT_NULL, V(w.y)));
  AssertionAddProp(a, PropNewBinop(PROP_IMPLY, PropNewTrue(), PropNewFalse()));
  AssertionAddProp(a, PropNewUnop(PROP_NOT, PropNewBinop(PROP_IFF, PropNewTrue(), PropNewTrue())));
  Assertion *b = AssertionNew();
  AssertionAddProp(b, PropNewPtrTest(PROP_IS_NULL, V(w.y)));
  Assertion *c = AssertionNew();
  EXPECT_EQ(List({a, b, c}),
            "(y == 0 || y != 0) && y != 0 && (__true => __false) && !(__true <=> __true) || "
            "(y == 0 || emp)");
  EXPECT_EQ(List({}), "emp");
}

TEST_F(UserFormatTest, TermsAndAtoms) {
  HashMap *map = ReconMapNew();
  ExprVal *e = ExprValNewBinop(EXPR_BINOP_MOD, ExprValNewUnop(EXPR_UNOP_NEG, V(w.y)),
                               ExprValNewUnop(EXPR_UNOP_BNOT, C(2)));
  // Both unary operators bind tighter than %, so the term prints without parentheses.
  EXPECT_EQ(Rendered(cpu_exprval(e, map, 1, &w.env, nullptr)), "-y % ~2");
  ExprValFree(e);
  ExprVal *t = ExprValNewTimeCost();
  EXPECT_EQ(Rendered(cpu_exprval(t, map, 1, &w.env, nullptr)), "__time_cost");
  ExprValFree(t);
  // A cell with undefined content has no value to equate with a dereference, so it prints as a
  // permission on its address.
  Sep *u = SepNewUndefDataAt(V(w.y), NimbratypeInt(0));
  EXPECT_EQ(Rendered(SepToUserAnnotPlain(u, &w.env)), "has_permission(y)");
  SepFree(u);
  // The argument order changes between building and printing: the constructor takes address,
  // element type, contents, length, while the text shows address, length, contents.
  Sep *arr = SepNewArr(V(w.y), NimbratypeInt(0), V(w.xs), C(3));
  EXPECT_EQ(Rendered(SepToUserAnnotPlain(arr, &w.env)), "Arr(y, 3, xs)");
  SepFree(arr);
  Sep *pred = SepNewPred(w.pred, PolyTypeListNew(), Args({V(w.y), C(1)}));
  EXPECT_EQ(Rendered(SepToUserAnnotPlain(pred, &w.env)), "P(y, 1)");
  SepFree(pred);
  // A null Sep is a valid input here and prints as the empty heap.
  EXPECT_EQ(Rendered(SepToUserAnnotPlain(nullptr, &w.env)), "emp");
  // The quantifier inside a proposition shows its type, (x : Z), whereas the Z existentials of an
  // assertion are printed by name alone.
  Prop *q = PropNewQuant(PROP_EXISTS, w.x, "x", CZ(), Eq(V(w.x), V(w.y)));
  EXPECT_EQ(Rendered(PropToUserAnnotPlain(q, &w.env)), "exists (x : Z), x == y");
  PropFree(q);
  HashMapFree(map);
  // Plain names: generated variables carry their id.
  LogicVar *gen = EnvNewLogicVar(LOGIC_GEN_EXISTS, "g", &w.env);
  // The id suffix keeps generated variables that share a base name apart. The returned string is
  // owned by the caller.
  char *name = LogicVarUserNamePlain(gen->id, &w.env);
  EXPECT_EQ(std::string(name), "g_" + std::to_string(gen->id));
  free(name);
  // An id with no variable behind it falls back to an underscore and the number instead of ending
  // in a fatal error, unlike the unknown field and program variable ids in FatalErrors.
  name = LogicVarUserNamePlain(999999, &w.env);
  EXPECT_EQ(std::string(name), "_999999");
  free(name);
}

// ---- Program variables ------------------------------------------------------------------

TEST_F(UserFormatTest, LocalsShowByAddressWithShadows) {
  // Each x gets a scope of its own, so the inner one shadows the outer while both remain in the
  // assertion.
  EnvPushScope(&w.env);
  ProgVar *outer = EnvNewLocalProgVar("x", w.int_type, &w.env);
  EnvPushScope(&w.env);
  ProgVar *inner = EnvNewLocalProgVar("x", w.int_type, &w.env);
  Assertion *a = AssertionNew();
  ExprVal *outer_addr = V(outer->addr_id);
  ExprVal *inner_addr = V(inner->addr_id);
  LocalInsert(outer->id, outer_addr, a->local_list);
  LocalInsert(inner->id, inner_addr, a->local_list);
  // Both operands are addresses of locals. The visible inner x prints as &x, and the shadowed
  // outer one carries a # mark, &#x, without which the line would read &x != &x.
  AssertionAddProp(a, PropNewCompare(PROP_NEQ, outer_addr, inner_addr));
  EXPECT_EQ(One(a), "&#x != &x");
  // The scopes are popped only after One has produced the text, so both variables are still
  // declared while their names are chosen.
  EnvPopScope(&w.env);
  EnvPopScope(&w.env);
}

// The contents of an array cell show as the array when the address is a C
// object of array type, and stay an existential otherwise.
TEST_F(UserFormatTest, ArrayContentsShowAsTheArray) {
  ProgVar *array = EnvNewLocalProgVar("arr", CTypeArray(w.int_type, 3), &w.env);
  {
    SCOPED_TRACE("a local array");
    Assertion *a = AssertionNew();
    ExprVal *addr = V(array->addr_id);
    // This binding ties the address to the array object arr. The contents l of the Arr cell can
    // then be written as arr, so l[0] == 1 becomes arr[0] == 1, and both the cell and the
    // quantifier vanish from the text.
    LocalInsert(array->id, addr, a->local_list);
    int32_t l = Exist(a, "l");
    AssertionAddSep(a, SepNewArr(addr, NimbratypeInt(0), V(l), C(3)));
    AssertionAddProp(a, Eq(ExprValNewIndex(V(l), C(0)), C(1)));
    EXPECT_EQ(One(a), "arr[0] == 1");
  }
  {
    SCOPED_TRACE("a logic address");
    Assertion *a = AssertionNew();
    int32_t l = Exist(a, "l");
    // The address is a logical variable with no C array behind it, so l has no program name to
    // take. It stays quantified, and the Arr cell must be printed because nothing else says where
    // l lives.
    AssertionAddSep(a, SepNewArr(V(w.p_logic), NimbratypeInt(0), V(l), C(3)));
    AssertionAddProp(a, Eq(ExprValNewIndex(V(l), C(0)), C(1)));
    EXPECT_EQ(One(a), "exists l, l[0] == 1 && Arr(p, 3, l)");
  }
}

TEST_F(UserFormatTest, LocalsShowByValue) {
  Assertion *a = AssertionNew();
  int32_t v = Exist(a, "v");
  ExprVal *value = V(v);
  // The local is bound to the value v rather than to an address, so v itself reads as i. The null
  // return value passed below adds no __return equation.
  LocalInsert(w.i->id, value, a->local_list);
  // The caller still holds its own reference after LocalInsert and gives it up here. In the
  // address tests the same pointer goes on into a Sep or Prop instead and is not freed separately.
  ExprValFree(value);
  AssertionAddProp(a, PropNewCompare(PROP_GT, V(v), C(0)));
  EXPECT_EQ(WithReturn(a, nullptr), "i > 0");
}

// ---- Specifications --------------------------------------------------------------------

TEST_F(UserFormatTest, StructParametersShowWithAddress) {
  RecordInfo *record = EnvNewStructRecord("pair", &w.env);
  FieldInfo *field = EnvAddField("first", w.int_type, record, nullptr, &w.env);
  CType *type = Hold(CTypeStruct(record));
  // The list runs parallel to the parameter binders, s with the struct and n with int. A
  // difference in length is a fatal error, covered in FatalErrors.
  CTypeList *types = CTypeListCons(type, CTypeListCons(w.int_type, nullptr));
  BinderGroup params;
  BinderGroupInit(&params);
  int32_t s = NewVar(&w, "s", CZ());
  int32_t n = NewVar(&w, "n", CZ());
  Declare(&params, s, &w.env);
  Declare(&params, n, &w.env);
  Assertion *ensure = AssertionNew();
  // For a struct parameter the binder s stands for the address of the struct, not its value. A
  // cell at the field address of s therefore reads s.first, with n as its content.
  AssertionAddSep(ensure, Store(ExprValNewFieldAddr(V(s), field->id), V(n)));
  AssertionList *ensures = AssertionListPrepend(ensure, nullptr);
  ParsedAssertion *require_tree = nullptr;
  ParsedAssertion *ensure_tree = nullptr;
  // A null precondition list leaves require_tree null, so each half of a specification can be
  // converted alone.
  FuncSpecToUserAssertions(nullptr, ensures, &params, types, nullptr, &w.env, &require_tree,
                           &ensure_tree);
  EXPECT_EQ(require_tree, nullptr);
  EXPECT_EQ(Rendered(ensure_tree), "s.first == n");
  // The struct parameter's own address keeps its `&`; a return variable
  // shows as __return.
  BinderGroup ret;
  BinderGroupInit(&ret);
  LogicVar *r = EnvNewLogicVar(LOGIC_USER_EXISTS, "r", &w.env);
  LogicVarTypeSetMono(r, CZ());
  Declare(&ret, r->id, &w.env);
  Assertion *require = AssertionNew();
  // Used as a plain value, s is still an address, so the text has to be &s != 0; a bare s would
  // denote the struct.
  AssertionAddProp(require, PropNewPtrTest(PROP_NOT_NULL, V(s)));
  AssertionList *pre_list = AssertionListPrepend(require, nullptr);
  Assertion *post = AssertionNew();
  AssertionAddProp(post, Eq(V(r->id), V(n)));
  AssertionList *posts = AssertionListPrepend(post, nullptr);
  // Both output pointers are overwritten. That loses nothing, because the earlier ensure_tree was
  // already consumed by Rendered and require_tree was null.
  FuncSpecToUserAssertions(pre_list, posts, &params, types, &ret, &w.env, &require_tree,
                           &ensure_tree);
  EXPECT_EQ(Rendered(require_tree), "&s != 0");
  EXPECT_EQ(Rendered(ensure_tree), "__return == n");
  AssertionListFree(pre_list);
  AssertionListFree(posts);
  BinderGroupFree(&ret);
  AssertionListFree(ensures);
  BinderGroupFree(&params);
  CTypeListFree(types);
  // Gives back the reference taken by Hold when the type was made.
  CTypeRelease(type);
}

TEST_F(UserFormatTest, SpecificationThroughItsInstance) {
  // The parameter list comes back through an output pointer, separate from the specification, and
  // the caller frees both. Only a is listed as a parameter; the w in P(a, w) is not one.
  ParsedVarDeclList *params = nullptr;
  ParsedFuncSpec *spec = FuncSpecToParsedFuncSpec(w.g, w.g->specs, &w.env, &params, nullptr);
  char *text = ParsedFuncSpecToString(spec);
  EXPECT_EQ(std::string(text), "spec\nRequire P(a, w)\nEnsure emp");
  free(text);
  // An ASSERT stops the test here, since the following lines dereference params.
  ASSERT_NE(params, nullptr);
  EXPECT_STREQ(params->decl->name, "a");
  char *param_type = ParsedVarDeclTypeToString(params->decl);
  EXPECT_STREQ(param_type, "int");
  free(param_type);
  EXPECT_EQ(params->next, nullptr);
  ParsedVarDeclListFree(params);
  ParsedFuncSpecFree(spec);
  ParsedFuncSpec *plain = FuncSpecToParsedFuncSpecPlain(w.g, w.g->specs, &w.env);
  EXPECT_STREQ(plain->name, "spec");
  ParsedFuncSpecFree(plain);
}

TEST_F(UserFormatTest, FunctionPointerSpecification) {
  Assertion *a = CatalogueFind("function_pointer")->build(&w);
  // The nested specification follows the function type on indented lines, and parentheses close
  // around the whole of it so that the enclosing && cannot be read as part of its Ensure.
  EXPECT_EQ(One(a), "y == 3 && (v |= int (int)\n  spec\n  Require P(a, w)\n  Ensure emp)");
  HashMap *map = ReconMapNew();
  // A function-pointer specification can also be a predicate application. It then has no signature
  // or Require and Ensure lines and prints like any other predicate.
  FPSpec *pred = CreateFPSpecPred(w.pred, PolyTypeListNew(), Args({V(w.y)}));
  EXPECT_EQ(Rendered(FPSpecToUserAnnot(pred, map, &w.env, nullptr)), "P(y)");
  // A missing function specification prints as __true, a trivial proposition, where a missing Sep
  // prints as emp.
  EXPECT_EQ(Rendered(FPSpecToUserAnnot(nullptr, map, &w.env, nullptr)), "__true");
  FPSpecFree(pred);
  HashMapFree(map);
}

// ---- Types ---------------------------------------------------------------------------------

// The front end's type-name printer puts every pointer and array layer in
// parentheses.
TEST_F(UserFormatTest, NimbratypeNames) {
  // Record and enum types refer to their declarations by id, so the tags must be in the
  // environment before a name can be printed.
  RecordInfo *u = EnvNewUnionRecord("u", &w.env);
  EnumInfo *e = EnvNewEnumTag("color", &w.env);
  RecordInfo *point = EnvLookupRecordTag("point", &w.env);
  NimbratypeList *params = NimbratypeListAppend(NimbratypeInt(0), NimbratypeListNew());
  params = NimbratypeListAppend(NimbratypePointer(NimbratypeInt8(1)), params);
  struct Row {
    Nimbratype *type;
    const char *want;
  };
  // The rows that mix pointer and array pin down the nesting. An array of 4 pointers gives int
  // (*([4])), while a pointer to an array of 4 gives int ((*)[4]); only the parentheses tell them
  // apart. For the integer constructors, argument 0 is signed and 1 unsigned.
  const Row rows[] = {
      {NimbratypeVoid(), "void"},
      {NimbratypeBool(), "_Bool"},
      {NimbratypeInt8(0), "char"},
      {NimbratypeInt8(1), "unsigned char"},
      {NimbratypeInt16(0), "short"},
      {NimbratypeInt16(1), "unsigned short"},
      {NimbratypeInt(0), "int"},
      {NimbratypeInt(1), "unsigned int"},
      {NimbratypeInt64(0), "long long"},
      {NimbratypeInt64(1), "unsigned long long"},
      {NimbratypeInt128(0), "_BitInt(128)"},
      {NimbratypeInt128(1), "unsigned _BitInt(128)"},
      {NimbratypeFloat(), "float"},
      {NimbratypeDouble(), "double"},
      {NimbratypeLongDouble(), "long double"},
      {NimbratypePointer(NimbratypeInt(0)), "int (*)"},
      {NimbratypeArray(NimbratypePointer(NimbratypeInt(0)), 4), "int (*([4]))"},
      {NimbratypePointer(NimbratypeArray(NimbratypeInt(0), 4)), "int ((*)[4])"},
      {NimbratypeFunction(NimbratypeDouble(), params), "double (int, unsigned char (*))"},
      {NimbratypeStruct(point->id), "struct point"},
      {NimbratypeUnion(u->id), "union u"},
      {NimbratypeEnum(e->id), "enum color"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.want);
    EXPECT_EQ(TypeText(NimbratypeToTypeName(row.type, &w.env)), row.want);
    NimbratypeFree(row.type);
  }
}

TEST_F(UserFormatTest, CTypeNames) {
  RecordInfo *u = EnvNewUnionRecord("u", &w.env);
  EnumInfo *e = EnvNewEnumTag("color", &w.env);
  RecordInfo *point = EnvLookupRecordTag("point", &w.env);
  // The alias prints as the type it stands for, int, and its own name myint does not appear.
  TypeAliasInfo *alias = EnvAddTypeAlias(xstrdup("myint"), w.int_type, &w.env);
  struct Row {
    CType *type;
    const char *want;
  };
  // Only the outermost type of each row is held, and the loop releases that one reference after
  // its comparison.
  const Row rows[] = {
      {Hold(CTypeBasic(CTYPE_ULONG)), "unsigned long"},
      {Hold(CTypeBasic(CTYPE_LONGDOUBLE)), "long double"},
      {Hold(CTypeStruct(point)), "struct point"},
      {Hold(CTypeUnion(u)), "union u"},
      {Hold(CTypeEnum(e)), "enum color"},
      {Hold(CTypeAlias(alias)), "int"},
      {Hold(CTypePointer(CTypeBasic(CTYPE_VOID))), "void (*)"},
      {Hold(CTypeArray(CTypeBasic(CTYPE_CHAR), 8)), "char ([8])"},
      {Hold(CTypeFunction(CTypeBasic(CTYPE_INT), CTypeListCons(CTypeBasic(CTYPE_SHORT), nullptr))),
       "int (short)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.want);
    EXPECT_EQ(TypeText(CTypeToTypeName(row.type, &w.env)), row.want);
    CTypeRelease(row.type);
  }
}

// ---- Trees -------------------------------------------------------------------------------------

TEST_F(UserFormatTest, Simplification) {
  struct Row {
    const char *label;
    ParsedAssertion *tree;
    const char *want;
  };
  // Each node gets a heap copy of its name, because string literals could not be freed along with
  // the tree.
  auto var = [](const char *name) { return ParsedAssertionVar(xstrdup(name)); };
  // Dereference and address-of cancel in either order, and a member access switches between dot
  // and arrow to absorb the operator below it. The nested row needs this at several depths: *&*&x
  // shrinks in two steps to x, and (&*q)->g becomes q->g.
  const Row rows[] = {
      {"deref of address", ParsedAssertionDeref(nullptr, ParsedAssertionAddressOf(var("x"))), "x"},
      {"address of deref", ParsedAssertionAddressOf(ParsedAssertionDeref(nullptr, var("p"))), "p"},
      {"dot on a deref",
       ParsedAssertionDot(ParsedAssertionDeref(nullptr, var("p")), xstrdup("f"), nullptr), "p->f"},
      {"arrow on an address",
       ParsedAssertionArrow(ParsedAssertionAddressOf(var("s")), xstrdup("f"), nullptr), "s.f"},
      {"nested",
       ParsedAssertionBinary(
           PBO_ADD,
           ParsedAssertionDeref(nullptr, ParsedAssertionAddressOf(ParsedAssertionDeref(
                                             nullptr, ParsedAssertionAddressOf(var("x"))))),
           ParsedAssertionArrow(ParsedAssertionAddressOf(ParsedAssertionDeref(nullptr, var("q"))),
                                xstrdup("g"), nullptr)),
       "x + q->g"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.label);
    // The simplifier takes over the row's tree, so only its result is used and freed, and row.tree
    // must not be read again.
    EXPECT_EQ(Rendered(UserAnnotSimplify(row.tree)), row.want);
  }
  ParsedAssertion *tree = ParsedAssertionBinary(PBO_EQ, var("alpha"), var("beta"));
  EXPECT_TRUE(UserAnnotMentionsName(tree, "beta"));
  EXPECT_FALSE(UserAnnotMentionsName(tree, "gamma"));
  // The source tree is freed before the copy is printed, which shows that the clone shares neither
  // nodes nor names with it.
  ParsedAssertion *copy = UserAnnotClone(tree);
  ParsedAssertionFree(tree);
  EXPECT_EQ(Rendered(copy), "alpha == beta");
}

// ---- Entailment failures -----------------------------------------------------------------------

TEST_F(UserFormatTest, EntailmentFailureLines) {
  // One cell of every kind the printer distinguishes goes in, and the expected lines follow the
  // order of insertion. The second data cell sits at address v, the content of p, so its line must
  // name the address as *p instead of the existential.
  Assertion *a = AssertionNew();
  int32_t v = Exist(a, "v");
  AssertionAddSep(a, Store(V(w.p_logic), V(v)));
  AssertionAddSep(a, Store(V(v), C(1)));
  AssertionAddSep(a, SepNewUndefDataAt(V(w.y), NimbratypeInt(0)));
  AssertionAddSep(a, SepNewPred(w.pred, PolyTypeListNew(), Args({V(w.y), C(2)})));
  AssertionAddSep(a, SepNewArr(V(w.y), NimbratypeInt(0), V(w.xs), C(3)));
  AssertionList *list = AssertionListPrepend(a, nullptr);
  // The last argument picks the side being reported: 1 words the lines as Right-side requirements,
  // 0 as Left-side ones. The call leaves the list intact, so it can be printed twice. Arr has no
  // sentence for either side and falls through to the same [Error] line in both.
  EXPECT_EQ(CapturedStdout([&] { PrintEntailmentFailures(list, &w.env, 1); }),
            "[Entailment Failure] Right-side requires value existence at address p, but "
            "left-side provides no matching `store` or insufficient permissions.\n"
            "[Entailment Failure] Right-side requires value existence at address *p, but "
            "left-side provides no matching `store` or insufficient permissions.\n"
            "[Entailment Failure] Right-side allows undefined data at address y, but left-side "
            "does not guarantee this condition.\n"
            "[Entailment Failure] Right-side predicate P(y, 2) is not derivable from the "
            "left-side context.\n"
            "[Error]Arr(y, 3, xs)\n");
  EXPECT_EQ(CapturedStdout([&] { PrintEntailmentFailures(list, &w.env, 0); }),
            "[Entailment Failure] Left-side assertion requires value existence at address p, "
            "but right-side lacks corresponding `store` or compatible resource.\n"
            "[Entailment Failure] Left-side assertion requires value existence at address *p, "
            "but right-side lacks corresponding `store` or compatible resource.\n"
            "[Entailment Failure] Left-side assertion allows undefined data at address y, but "
            "right-side lacks corresponding `has_permission`.\n"
            "[Entailment Failure] Left-side predicate P(y, 2) has no matching counterpart in "
            "the right-side.\n"
            "[Error]Arr(y, 3, xs)\n");
  AssertionListFree(list);
}

// ---- Fatal errors ----------------------------------------------------------------------------------

void PrintKindAndEnd(int32_t kind) {
  // The kind goes to standard error because that is the stream a death test matches, which lets
  // each case check the kind as well as the message.
  fprintf(stderr, "kind %d\n", kind);
  EndFatalWithoutLeakCheck(kind);
}

// Each case runs in the child process of its death test. The cases can therefore damage the world,
// for example by clearing the result type of g, and leave their allocations unfreed without
// affecting the cases after them.
TEST_F(UserFormatDeathTest, FatalErrors) {
  struct Case {
    const char *label;
    std::function<void(CatalogueWorld *)> run;
    // This text is used as part of a regular expression, so a literal full stop has to be escaped.
    const char *message;
    int32_t kind;
  };
  const Case cases[] = {
      {"asm local",
       [](CatalogueWorld *w) {
         // The only case reported as DIAG_SYMEXEC; the others all end with DIAG_SYNTAX.
         Assertion *a = AssertionNew();
         ExprVal *value = V(w->y);
         LocalInsertAsm(w->i->id, T_ASM_VALUE, "r0", value, a->local_list);
         AssertionListToUserAnnot(AssertionListPrepend(a, nullptr), &w->env);
       },
       "C assertion reconstruction does not support asm LOCAL bindings", DIAG_SYMEXEC},
      {"null term", [](CatalogueWorld *w) { cpu_exprval(nullptr, nullptr, 1, &w->env, nullptr); },
       "cpu_exprval received NULL ExprVal", DIAG_SYNTAX},
      {"unknown field",
       [](CatalogueWorld *w) { ExprValToUserAnnotPlain(ExprValNewFieldAddr(V(w->y), 999999), &w->env); },
       "Cannot print unknown field id 999999\\.", DIAG_SYNTAX},
      {"unknown unary operator",
       [](CatalogueWorld *w) { ExprValToUserAnnotPlain(ExprValNewUnop(7, V(w->y)), &w->env); },
       "not unary expr operator: 7", DIAG_SYNTAX},
      {"unknown program variable", [](CatalogueWorld *w) { ProgVarToUserAnnot(999999, &w->env); },
       "can not find program var id 999999", DIAG_SYNTAX},
      {"parameters and types differ",
       [](CatalogueWorld *w) {
         BinderGroup params;
         BinderGroupInit(&params);
         // One binder is declared, while the call below passes two parameter types.
         Declare(&params, w->y, &w->env);
         ParsedAssertion *r = nullptr;
         ParsedAssertion *e = nullptr;
         FuncSpecToUserAssertions(AssertionListPrepend(AssertionNew(), nullptr), nullptr, &params,
                                  CTypeListCons(w->int_type, CTypeListCons(w->int_type, nullptr)),
                                  nullptr, &w->env, &r, &e);
       },
       "Function spec parameter bindings do not match its signature", DIAG_SYNTAX},
      {"specification without function",
       [](CatalogueWorld *w) { FuncSpecToParsedFuncSpecPlain(nullptr, w->g->specs, &w->env); },
       "Cannot print a function spec without its function signature", DIAG_SYNTAX},
      {"specification without signature",
       [](CatalogueWorld *w) {
         w->g->result = nullptr;
         FuncSpecToParsedFuncSpecPlain(w->g, w->g->specs, &w->env);
       },
       "Cannot print a function spec with a non-function signature", DIAG_SYNTAX},
      {"parameter count",
       [](CatalogueWorld *w) {
         // The function's single parameter type becomes two, while its specification still binds
         // one variable.
         w->g->params = CTypeListCons(w->int_type, w->g->params);
         ParsedVarDeclList *params = nullptr;
         FuncSpecToParsedFuncSpec(w->g, w->g->specs, &w->env, &params, nullptr);
       },
       "Function spec parameter bindings do not match its signature", DIAG_SYNTAX},
      {"malformed parameter",
       [](CatalogueWorld *w) {
         // The list keeps its length, so the count check still passes and the missing type itself
         // is what gets reported.
         w->g->params->type = nullptr;
         ParsedVarDeclList *params = nullptr;
         FuncSpecToParsedFuncSpec(w->g, w->g->specs, &w->env, &params, nullptr);
       },
       "Cannot print a malformed function parameter", DIAG_SYNTAX},
      {"function pointer without signature",
       [](CatalogueWorld *w) {
         FPSpec *spec = CreateFPSpec(V(w->v), w->g);
         spec->func.info->result = nullptr;
         FPSpecToUserAnnot(spec, ReconMapNew(), &w->env, nullptr);
       },
       "Function-pointer spec for `g' has no function signature", DIAG_SYNTAX},
      {"function pointer without specification",
       [](CatalogueWorld *w) {
         FPSpec *spec = CreateFPSpec(V(w->v), w->g);
         // The result type is left in place here, so the signature check passes and conversion
         // gets as far as the missing specification.
         spec->func.info->specs = nullptr;
         FPSpecToUserAnnot(spec, ReconMapNew(), &w->env, nullptr);
       },
       "Function-pointer specification has no assertion", DIAG_SYNTAX},
      {"null Nimbratype", [](CatalogueWorld *w) { NimbratypeToTypeName(nullptr, &w->env); },
       "Cannot print NULL Nimbratype\\.", DIAG_SYNTAX},
      {"unknown struct id",
       [](CatalogueWorld *w) { NimbratypeToTypeName(NimbratypeStruct(999999), &w->env); },
       "Cannot print unknown struct id 999999\\.", DIAG_SYNTAX},
      {"unknown union id",
       [](CatalogueWorld *w) { NimbratypeToTypeName(NimbratypeUnion(999999), &w->env); },
       "Cannot print unknown union id 999999\\.", DIAG_SYNTAX},
      {"unknown enum id",
       [](CatalogueWorld *w) { NimbratypeToTypeName(NimbratypeEnum(999999), &w->env); },
       "Cannot print unknown enum id 999999\\.", DIAG_SYNTAX},
      {"null C type", [](CatalogueWorld *w) { CTypeToTypeName(nullptr, &w->env); },
       "Cannot print NULL C type", DIAG_SYNTAX},
      {"unknown struct type",
       [](CatalogueWorld *w) { CTypeToTypeName(CTypeStruct(nullptr), &w->env); },
       "Cannot print unknown struct type", DIAG_SYNTAX},
      {"unknown union type",
       [](CatalogueWorld *w) { CTypeToTypeName(CTypeUnion(nullptr), &w->env); },
       "Cannot print unknown union type", DIAG_SYNTAX},
      {"unknown enum type",
       [](CatalogueWorld *w) { CTypeToTypeName(CTypeEnum(nullptr), &w->env); },
       "Cannot print unknown enum type", DIAG_SYNTAX},
      {"unresolved alias",
       [](CatalogueWorld *w) { CTypeToTypeName(CTypeAlias(nullptr), &w->env); },
       "Cannot print unresolved type alias", DIAG_SYNTAX},
      {"unknown node",
       [](CatalogueWorld *) {
         ParsedAssertion *node = ParsedAssertionEmp();
         // A valid node is given a kind the clone does not know, which the constructors would not
         // produce.
         node->kind = 99;
         UserAnnotClone(node);
       },
       "Cannot clone unknown user assertion node\\.", DIAG_SYNTAX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // The message must end its line, and the kind line must follow; the group in between admits
    // other output, newlines included.
    std::string pattern = std::string(c.message) + "\n(.|\n)*kind " + std::to_string(c.kind) + "\n";
    // The hook is installed inside the tested statement, so it takes effect in the child only. The
    // child must also exit with status 1, so a crash by signal fails the case even if the message
    // was printed.
    EXPECT_EXIT(
        {
          SetFatalErrorHook(PrintKindAndEnd);
          c.run(&w);
        },
        testing::ExitedWithCode(1), pattern);
  }
}

}  // namespace
