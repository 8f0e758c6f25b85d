// Release of internal expressions: owned parts go, borrowed ones stay.
#include "semantics/internal_expr.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/memory.h"
#include "semantics/ctype.h"

namespace {

TEST(InternalExprTest, FreeingACallLeavesItsAnnotationsAlone) {
  CType *int_type = CTypeBasic(CTYPE_INT);
  int_type->references++;  // the test's own reference
  auto *annotation = static_cast<int *>(xmalloc(sizeof(int)));
  *annotation = 7;
  InternalExpr *callee = InternalExprVar(nullptr);
  InternalExprSetType(callee, int_type);
  InternalExpr *first = InternalExprInt(1);
  InternalExprSetType(first, int_type);
  InternalExpr *second = InternalExprCast(int_type, InternalExprString(xstrdup("s")));
  InternalExprSetType(second, int_type);
  InternalExprList *args = InternalExprListCons(first, InternalExprListCons(second, nullptr));
  InternalExpr *call = InternalExprCall(callee, args, annotation);
  InternalExprSetType(call, int_type);
  EXPECT_EQ(int_type->references, 6);
  InternalExprFree(call);
  // Every node's and the cast's reference went; the annotation is untouched
  // (ASan would report it freed twice below otherwise).
  EXPECT_EQ(int_type->references, 1);
  EXPECT_EQ(*annotation, 7);
  free(annotation);
  CTypeRelease(int_type);
}

TEST(InternalExprTest, NullIsIgnored) { InternalExprFree(nullptr); }

}  // namespace
