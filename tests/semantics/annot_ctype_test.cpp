// The store-predicate rewriting and the C types of annotation terms.
#include <gtest/gtest.h>

#include <string>

#include "tests/semantics/annot_support.h"

namespace {

using annot_test::Show;
using annot_test::SpecSession;
using sem_test::FatalOf;
using sem_test::Kept;

// One table line: the annotation text fed in and the text wanted back. Depending on the test, that
// is a printed assertion, a type or a fatal message. The text is not always a Require part; some
// tests place it in Ensure.
struct Row {
  const char *require;
  const char *expected;
};

// Loads the text as the Require part, resolves it, rewrites the tree in place and prints it. The
// printed form shows the result of resolution as well, such as pv:p:int32 * for p.
std::string Rewritten(const std::string &require) {
  SpecSession s;
  s.LoadParts(require);
  s.ResolveBoth();
  AsrtRewriteStorePredicates(s.Require(), s.env());
  return Show(s.Require());
}

TEST(AnnotCTypeTest, StorePredicatesBecomeMemoryPredicates) {
  // The stored type comes from the predicate's name, not from the pointer: store_LL(p, 1) gives
  // int64 although p is an int32 *. For store_ptr, the row with pp, an int32 **, names no type and
  // prints "-", while the one with p names void *.
  const Row rows[] = {
      {"store_int(p, 5)", "data_at(pv:p:int32 *, int32, 5)"},
      {"has_int_permission(p)", "undef_data_at(pv:p:int32 *, int32)"},
      {"undef_store_uchar(p)", "undef_data_at(pv:p:int32 *, uint8)"},
      // One argument short of the store form: left alone.
      {"store_int(p)", "lv:store_int/LOGIC_EXTERN(pv:p:int32 *)"},
      {"undef_store_int(p, 1)",
       "lv:undef_store_int/LOGIC_EXTERN(pv:p:int32 *)(1)"},
      {"store_ptr(pp, p)", "data_at(pv:pp:int32 **, -, pv:p:int32 *)"},
      {"store_ptr(p, 0)", "data_at(pv:p:int32 *, void *, 0)"},
      {"store_LL(p, 1)", "data_at(pv:p:int32 *, int64, 1)"},
      {"store_bool(p, 1) * store_uint64(p, 2)",
       "(data_at(pv:p:int32 *, _Bool, 1) * data_at(pv:p:int32 *, uint64, 2))"},
      {"emp && (store_short(p, 1) || exists u, store_ushort(p, u))",
       "(emp && (data_at(pv:p:int32 *, int16, 1) || exists u:u. data_at(pv:p:int32 *, "
       "uint16, lv:u/LOGIC_USER_EXISTS)))"},
      // Only conjuncts are rewritten.
      {"x > 0 => store_char(p, 1)",
       "((pv:x:int32 > 0) => lv:store_char/LOGIC_EXTERN(pv:p:int32 *)(1))"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.require);
    EXPECT_EQ(Rewritten(r.require), r.expected);
  }
}

TEST(AnnotCTypeTest, RewrittenNodeKeepsItsLocation) {
  SpecSession s;
  s.LoadParts("emp * store_int(p, 5)");
  s.ResolveBoth();
  // The right operand of the star, store_int(p, 5). The rewrite changes this very node, so the
  // pointer stays good and its kind turns into PA_STORE.
  ParsedAssertion *app = s.Require()->right;
  ASSERT_NE(app->loc, nullptr);
  // Saved as plain numbers, so that a change made to the location object itself would still be
  // noticed.
  int32_t line = app->loc->line;
  int32_t column = app->loc->column;
  AsrtRewriteStorePredicates(s.Require(), s.env());
  ASSERT_EQ(app->kind, PA_STORE);
  EXPECT_EQ(app->loc->line, line);
  EXPECT_EQ(app->loc->column, column);
}

// The C type of the left side of `TERM == 0' after the passes.
std::string LeftCType(const std::string &term) {
  SpecSession s;
  // A bare term is not an assertion, so it is compared with 0 and read back as the left operand.
  s.LoadParts("emp", term + " == 0");
  s.ResolveBoth();
  AsrtRewriteStorePredicates(s.Ensure(), s.env());
  ArrayBoundsEvalInAnnotation(s.Ensure());
  AsrtComputeCTypes(s.Ensure());
  CType *t = s.Ensure()->left->ctype;
  // A null type is a valid outcome here and is reported as "none".
  return t != nullptr ? sem_test::TypeText(t) : "none";
}

TEST(AnnotCTypeTest, TermsGetTheirCTypes) {
  // A type written in the term wins over the pointer's: *{char} p is int8, though *p is int32. A
  // logical annotation such as (x : Z) keeps the C type of x. The variable l and the sum x + 1 end
  // with no C type, which is not an error by itself.
  const Row rows[] = {
      {"x", "int32"},
      {"#x", "long"},
      {"(long long) x", "int64"},
      {"(x : Z)", "int32"},
      {"x@pre", "int32"},
      {"*p", "int32"},
      {"*{char} p", "int8"},
      {"**pp", "int32"},
      {"&x", "int32 *"},
      {"(&x)[1]", "int32"},
      {"v.f", "int32"},
      {"s->g", "int32"},
      {"v.{T.f}", "int8"},
      {"field_addr(s, g)", "int32 *"},
      {"sizeof(int)", "uint32"},
      {"pointer_offset(p, 1, char)", "int8 *"},
      {"__return", "int32"},
      {"l", "none"},
      {"x + 1", "none"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.require);
    EXPECT_EQ(LeftCType(r.require), r.expected);
  }
}

TEST(AnnotCTypeTest, MemoryPredicatesGetTheirStorageTypes) {
  SpecSession s;
  // The conjuncts cover the sources of a storage type: what the pointer points to, as with p and
  // pp, and a type written out, where char beats the int32 that p points to.
  s.LoadParts("data_at(p, 1) * undef_data_at(pp) * Arr(p, 3, l) * data_at(p, char, 1) * "
              "store_ptr(pp, p)");
  s.ResolveBoth();
  AsrtRewriteStorePredicates(s.Require(), s.env());
  AsrtComputeCTypes(s.Require());
  ParsedAssertion *r = s.Require();
  // ((((a * b) * c) * d) * e)
  ParsedAssertion *e = r->right;
  // The star groups to the left, so each step down the left side reaches the conjunct before.
  ParsedAssertion *d = r->left->right;
  ParsedAssertion *c = r->left->left->right;
  ParsedAssertion *b = r->left->left->left->right;
  ParsedAssertion *a = r->left->left->left->left;
  EXPECT_EQ(sem_test::TypeText(a->named_ctype), "int32");
  EXPECT_EQ(sem_test::TypeText(b->named_ctype), "int32 *");
  EXPECT_EQ(sem_test::TypeText(c->named_ctype), "int32");
  EXPECT_EQ(sem_test::TypeText(d->named_ctype), "int8");
  ASSERT_EQ(e->kind, PA_STORE);
  // No type was written or named by the rewrite; the int32 * below is worked out by the type pass.
  EXPECT_EQ(e->type_name, nullptr);
  EXPECT_EQ(sem_test::TypeText(e->named_ctype), "int32 *");
  // The predicate itself is not a C value: the type of the memory it describes goes to
  // named_ctype, and ctype stays null.
  EXPECT_EQ(a->ctype, nullptr);
}

TEST(AnnotCTypeTest, UndecidableTypesStop) {
  // Here l has no C type, which is harmless when it stands alone but fatal once a member, a
  // dereference or a memory predicate has to derive a type from it. A member name that differs, as
  // in l.zz, gives the same message as l.f.
  const Row rows[] = {
      {"l.f", "Cannot decide the type of member reference"},
      {"l.zz", "Cannot decide the type of member reference"},
      {"*l", "Cannot decide the type of dereference"},
      {"data_at(l, 1)", "Cannot decide the type of `data_at' or 'store'"},
      {"undef_data_at(l)", "Cannot decide the type of 'undef_data_at' or `has_permission'"},
      {"Arr(l, 1, l)", "Cannot decide the type of `Arr'"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.require);
    EXPECT_EQ(FatalOf([&] {
                auto *s = Kept(new SpecSession);
                s->LoadParts("emp", std::string(r.require) + " == 0");
                s->ResolveBoth();
                AsrtComputeCTypes(s->Ensure());
                // Reached only if the pass returns instead of stopping; it ends the run without
                // the expected message.
                exit(0);
              }),
              r.expected);
  }
}

// These trees are built by hand and never pass through ResolveBoth, so the type pass meets nodes
// that still lack a binding or a return type.
TEST(AnnotCTypeTest, TreesThatSkippedResolutionStop) {
  struct TreeRow {
    const char *name;
    // A plain function pointer, which the lambdas convert to because they capture nothing. It is
    // called inside FatalOf, so each tree is built in the run that is expected to stop.
    ParsedAssertion *(*build)();
    const char *expected;
  };
  const TreeRow rows[] = {
      {"shadow", [] { return ParsedAssertionShadow(ParsedAssertionVar(xstrdup("x"))); },
       "Shadow assertion appeared after binding"},
      {"unbound variable", [] { return ParsedAssertionVar(xstrdup("x")); },
       "Program variable `x' was not bound before assertion type checking"},
      {"return without cpreturn", [] { return ParsedAssertionReturn(); },
       "type of '__return' is not set; cpreturn should have been called to set "
       "it"},
  };
  for (const TreeRow &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(FatalOf([&] {
                AsrtComputeCTypes(Kept(r.build()));
                exit(0);
              }),
              r.expected);
  }
}

TEST(AnnotCTypeTest, FloatLiteralsTakeTheirPrecision) {
  const std::pair<FloatKind, const char *> rows[] = {
      {FP_KIND_FP32, "float"}, {FP_KIND_FP64, "double"}, {FP_KIND_FP128, "long double"}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.second);
    // The rest of the value stays zero, as the type must follow from the kind alone.
    FloatValue value{};
    value.kind = r.first;
    ParsedAssertion *a = ParsedAssertionFloatLiteral(value);
    AsrtComputeCTypes(a);
    EXPECT_EQ(sem_test::TypeText(a->ctype), r.second);
    ParsedAssertionFree(a);
  }
}

}  // namespace
