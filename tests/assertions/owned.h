// Owning pointers of assertion-level values, freed with their own
// functions, shared by the fixtures of the term-level and solver tests.
#pragma once

#include <memory>

#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/prop.h"

struct ExprValDeleter {
  void operator()(ExprVal *e) const { ExprValFree(e); }
};
struct PropDeleter {
  void operator()(Prop *p) const { PropFree(p); }
};
struct SepDeleter {
  void operator()(Sep *s) const { SepFree(s); }
};
struct AssertionDeleter {
  void operator()(Assertion *a) const { AssertionFree(a); }
};
struct AssertionListDeleter {
  void operator()(AssertionList *l) const { AssertionListFree(l); }
};
using ExprPtr = std::unique_ptr<ExprVal, ExprValDeleter>;
using PropPtr = std::unique_ptr<Prop, PropDeleter>;
using SepPtr = std::unique_ptr<Sep, SepDeleter>;
using AssertionPtr = std::unique_ptr<Assertion, AssertionDeleter>;
using AssertionListPtr = std::unique_ptr<AssertionList, AssertionListDeleter>;
