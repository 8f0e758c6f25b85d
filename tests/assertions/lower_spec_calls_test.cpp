// Prepared call annotations: every call of an expression gets one record per
// annotation, linked in the order of the chain; the records belong to their
// annotations (copies start without one; releases free them, LSan watches).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "assertions/lower_spec.h"
#include "common/list.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"

namespace {

// f(1) /*@ where ... */ with the annotations spec_a (mark m, binding x = 1,
// type argument A) and spec_b (binding y = 2, no type argument).
ParsedExpr *AnnotatedCall(const char *callee = "f") {
  // The chain is built back to front, because each annotation or binding is linked to its
  // successor. The two annotations differ in every name and value, so a record filled from the
  // wrong one is noticed.
  ParsedTermBinding *bx = ParsedTermBindingCons(xstrdup("x"), ParsedAssertionIntLiteral(1), nullptr);
  // The constructor takes no type, so it is set afterwards. The binding y is left without one, to
  // cover the null case.
  bx->type = AtypeNewQuantVar("Z", KindStar());
  ParsedCallAnnotation *second = ParsedCallAnnotationNew(
      xstrdup("spec_b"), nullptr, nullptr, nullptr,
      ParsedTermBindingCons(xstrdup("y"), ParsedAssertionIntLiteral(2), nullptr));
  ParsedCallAnnotation *first = ParsedCallAnnotationNew(
      xstrdup("spec_a"), xstrdup("m"), StringListAppend(xstrdup("by1"), nullptr),
      ParsedTypeArgCons(xstrdup("A"), AtypeNewQuantVar("B", KindStar()), nullptr), bx);
  // Name and branch selectors are set on the first annotation alone; LinksTheChainInOrder relies
  // on the second having no name.
  first->name = xstrdup("caller");
  first->branch_selectors = StringListAppend(xstrdup("b1"), nullptr);
  first->next = second;
  return ParsedExprCall(ParsedExprVar(xstrdup(callee)),
                        ParsedArgCons(ParsedExprIntLiteral(1, 0, 0, 0), nullptr), first);
}

// The annotation stores its record without a type, hence the cast. A null stays null, so the
// result can be compared with nullptr before preparation as well.
const PreparedCallAnnotation *Record(const ParsedCallAnnotation *a) {
  return static_cast<const PreparedCallAnnotation *>(a->checked);
}

// The call node inside each host expression, found by the same path the
// host was built along.
struct HostCase {
  const char *name;
  // Puts the call into a larger expression, which then owns it; the caller frees only the host.
  std::function<ParsedExpr *(ParsedExpr *call)> build;
  std::function<ParsedExpr *(ParsedExpr *host)> find;
  // False where the call must be left alone because its host does not evaluate it.
  bool prepared;
};

// Returns a new node each time, since every host frees its whole tree and a shared literal would
// be freed more than once.
ParsedExpr *Lit() { return ParsedExprIntLiteral(0, 0, 0, 0); }

// For each host, find must follow the same fields that build filled in. The call is mostly placed
// in the last position, such as the right operand, the else branch or the second argument, so a
// walk that stops after the first child fails.
const HostCase kHosts[] = {
    {"call alone", [](ParsedExpr *c) { return c; }, [](ParsedExpr *h) { return h; }, true},
    {"right operand",
     [](ParsedExpr *c) { return ParsedExprBinary(PBO_ADD, Lit(), c); },
     [](ParsedExpr *h) { return h->binop.right; }, true},
    {"unary operand", [](ParsedExpr *c) { return ParsedExprUnary(PUO_NEG, c); },
     [](ParsedExpr *h) { return h->unop.operand; }, true},
    {"cast operand", [](ParsedExpr *c) { return ParsedExprCast(nullptr, c); },
     [](ParsedExpr *h) { return h->cast.operand; }, true},
    {"dereference", [](ParsedExpr *c) { return ParsedExprDeref(c); },
     [](ParsedExpr *h) { return h->operand.operand; }, true},
    {"address-of", [](ParsedExpr *c) { return ParsedExprAddressOf(c); },
     [](ParsedExpr *h) { return h->operand.operand; }, true},
    {"member access", [](ParsedExpr *c) { return ParsedExprArrow(c, xstrdup("f")); },
     [](ParsedExpr *h) { return h->member.operand; }, true},
    {"index", [](ParsedExpr *c) { return ParsedExprIndex(Lit(), c); },
     [](ParsedExpr *h) { return h->index.index; }, true},
    {"else branch", [](ParsedExpr *c) { return ParsedExprConditional(Lit(), Lit(), c); },
     [](ParsedExpr *h) { return h->conditional.else_expr; }, true},
    {"argument of a call",
     [](ParsedExpr *c) {
       return ParsedExprCall(ParsedExprVar(xstrdup("g")), ParsedArgCons(Lit(), ParsedArgCons(c, nullptr)),
                             nullptr);
     },
     [](ParsedExpr *h) { return h->call.args->next->expr; }, true},
    {"callee", [](ParsedExpr *c) { return ParsedExprCall(c, nullptr, nullptr); },
     [](ParsedExpr *h) { return h->call.callee; }, true},
    {"brace list element of a compound literal",
     [](ParsedExpr *c) {
       // Builds the shape {0, {call}}: the call is inside a nested list that is itself the second
       // item, so both the list of items and the nesting must be followed.
       ParsedInitItem *inner = ParsedInitItemNew(ParsedInitializerExpr(c), nullptr);
       ParsedInitItem *items = ParsedInitItemNew(
           ParsedInitializerExpr(Lit()), ParsedInitItemNew(ParsedInitializerList(inner), nullptr));
       return ParsedExprCompoundLiteral(nullptr, ParsedInitializerList(items));
     },
     [](ParsedExpr *h) { return h->compound.init->items->next->init->items->init->expr; }, true},
    {"single compound-literal initializer",
     [](ParsedExpr *c) { return ParsedExprCompoundLiteral(nullptr, ParsedInitializerExpr(c)); },
     [](ParsedExpr *h) { return h->compound.init->expr; }, true},
    {"sizeof operand is not evaluated", [](ParsedExpr *c) { return ParsedExprSizeofExpr(c); },
     [](ParsedExpr *h) { return h->operand.operand; }, false},
};

TEST(PrepareCallAnnotations, ReachesCallsWhereTheyAreEvaluated) {
  for (const HostCase &c : kHosts) {
    SCOPED_TRACE(c.name);
    ParsedExpr *host = c.build(AnnotatedCall());
    PrepareCallAnnotations(host);
    ParsedExpr *call = c.find(host);
    // Stops here if find led to another kind of node, because the call fields are read next.
    ASSERT_EQ(call->kind, PE_CALL);
    ParsedCallAnnotation *first = call->call.annot;
    // Comparing with c.prepared covers both directions: for the sizeof host the records must be
    // absent. The second annotation is checked too, as handling just the head of the chain would
    // not be enough.
    EXPECT_EQ(first->checked != nullptr, c.prepared);
    EXPECT_EQ(first->next->checked != nullptr, c.prepared);
    // Frees the call inside the host along with its annotations and their records.
    ParsedExprFree(host);
  }
}

TEST(PrepareCallAnnotations, LinksTheChainInOrder) {
  ParsedExpr *call = AnnotatedCall();
  PrepareCallAnnotations(call);
  ParsedCallAnnotation *a = call->call.annot;
  ParsedCallAnnotation *b = a->next;
  const PreparedCallAnnotation *ra = Record(a);
  const PreparedCallAnnotation *rb = Record(b);
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  // The records form a chain of their own that mirrors the annotations, so a reader of the records
  // need not go back to the annotations to find the next one.
  EXPECT_EQ(ra->next, rb);
  EXPECT_EQ(rb->next, nullptr);

  // Names, selectors and type arguments are shared with the annotation.
  EXPECT_EQ(ra->leading, a->name);
  // Pointer equality shows that the string is shared, not duplicated. The record must therefore
  // not be used once its annotation is gone.
  EXPECT_EQ(ra->spec_name, a->spec_name);
  EXPECT_STREQ(ra->spec_name, "spec_a");
  EXPECT_EQ(ra->mark_name, a->mark_name);
  EXPECT_EQ(ra->by_names, a->by_names);
  EXPECT_EQ(ra->branch_names, a->branch_selectors);
  EXPECT_EQ(ra->type_args, a->type_args);
  EXPECT_STREQ(rb->spec_name, "spec_b");
  // Fields the annotation lacks stay null in the record; nothing is taken over from the first
  // annotation.
  EXPECT_EQ(rb->leading, nullptr);
  EXPECT_EQ(rb->type_args, nullptr);

  // Bindings are copies: the name is shared, the value copied, the type retained.
  ASSERT_NE(ra->bindings, nullptr);
  EXPECT_EQ(ra->bindings->name, a->bindings->name);
  // Different nodes with the same content: the pointers must differ while the literal is still 1.
  EXPECT_NE(ra->bindings->value, a->bindings->value);
  EXPECT_EQ(ra->bindings->value->int_value, 1u);
  EXPECT_EQ(ra->bindings->type, a->bindings->type);
  EXPECT_EQ(ra->bindings->next, nullptr);
  ASSERT_NE(rb->bindings, nullptr);
  EXPECT_EQ(rb->bindings->type, nullptr);
  EXPECT_EQ(rb->bindings->value->int_value, 2u);
  ParsedExprFree(call);
}

TEST(PrepareCallAnnotations, RecordsOutliveTheirAnnotationsBindings) {
  // The copied bindings stay usable when the annotation's own are dropped.
  ParsedExpr *call = AnnotatedCall();
  PrepareCallAnnotations(call);
  ParsedCallAnnotation *a = call->call.annot;
  const PreparedCallAnnotation *ra = Record(a);
  ParsedAssertionFree(a->bindings->value);
  // Cleared after the free, so that releasing the call at the end does not free the value a second
  // time. The type below is handled likewise.
  a->bindings->value = nullptr;
  AtypeRelease(a->bindings->type);
  a->bindings->type = nullptr;
  // If the record merely pointed to the annotation's value, this would read freed memory.
  EXPECT_EQ(ra->bindings->value->int_value, 1u);
  EXPECT_NE(ra->bindings->type, nullptr);
  ParsedExprFree(call);
}

TEST(PrepareCallAnnotations, CopiesStartWithoutARecordAndReleaseAlone) {
  ParsedExpr *call = AnnotatedCall();
  PrepareCallAnnotations(call);
  ParsedExpr *copy = ParsedExprCopy(call);
  // A copied pointer would leave two annotations owning one record, and freeing both expressions
  // would free it twice.
  EXPECT_EQ(copy->call.annot->checked, nullptr);
  EXPECT_EQ(copy->call.annot->next->checked, nullptr);
  // Either may go first; each frees only what it owns.
  ParsedExprFree(call);
  // The original is already gone, so preparing the copy works only if it depends on nothing the
  // original owned.
  PrepareCallAnnotations(copy);
  EXPECT_NE(copy->call.annot->checked, nullptr);
  ParsedExprFree(copy);
}

TEST(PrepareCallAnnotations, PreparingAgainReplacesTheRecords) {
  ParsedExpr *call = AnnotatedCall();
  PrepareCallAnnotations(call);
  // The second run finds records in place and has to release them before storing new ones, or they
  // would leak.
  PrepareCallAnnotations(call);
  const PreparedCallAnnotation *ra = Record(call->call.annot);
  // The link must lead to the record the second annotation holds now, not to the one left from the
  // first run.
  EXPECT_EQ(ra->next, Record(call->call.annot->next));
  ParsedExprFree(call);
}

TEST(PrepareCallAnnotations, NestedCallsInArgumentsEachGetTheirRecords) {
  ParsedExpr *inner = AnnotatedCall("g");
  ParsedExpr *outer = AnnotatedCall("f");
  // The literal argument made by AnnotatedCall is freed before its slot is reused, since nothing
  // else would refer to it afterwards.
  ParsedExprFree(outer->call.args->expr);
  outer->call.args->expr = inner;
  PrepareCallAnnotations(outer);
  EXPECT_NE(Record(outer->call.annot), nullptr);
  EXPECT_NE(Record(inner->call.annot), nullptr);
  // Each call keeps its own records, so preparing the inner call must not reuse or overwrite those
  // of the outer one.
  EXPECT_NE(Record(outer->call.annot), Record(inner->call.annot));
  // The inner call now belongs to the outer one's argument list and is freed with it.
  ParsedExprFree(outer);
}

TEST(PrepareCallAnnotations, NothingToDoWithoutCalls) {
  // A null expression is accepted and ignored, so callers with an optional expression need no
  // check of their own.
  PrepareCallAnnotations(nullptr);
  ParsedExpr *e = ParsedExprBinary(PBO_ADD, ParsedExprVar(xstrdup("x")), Lit());
  PrepareCallAnnotations(e);
  ParsedExprFree(e);
  ParsedExpr *bare = ParsedExprCall(ParsedExprVar(xstrdup("f")), nullptr, nullptr);
  PrepareCallAnnotations(bare);
  // A call without annotations is visited like the others but gets no annotation made up for it.
  EXPECT_EQ(bare->call.annot, nullptr);
  ParsedExprFree(bare);
}

}  // namespace
