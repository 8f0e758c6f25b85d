#include <gtest/gtest.h>
#include <cstdio>
#include "tests/assertions/lower_support.h"
namespace {
using lower_test::LowerSession;
using lower_test::Lowering;
struct Row { const char *req; int mode; int what; };
TEST(LowerExplore, Print) {
  const Row rows[] = {
    {"x == 1", 1, 2}, {"EN == x", 0, 0}, {"(unsigned char)300 == x", 0, 0},
    {"s->f == 1", 0, 2}, {"v.f == 1", 1, 2}, {"g == 1", 0, 2}, {"*ga == 1", 0, 2}, {"k0 == 1", 0, 2},
    {"*a == 0", 0, 3}, {"*a == i", 0, 3}, {"*a == i", 0, 4}, {"*p == i", 0, 4}, {"*p == i", 1, 4},
    {"*w == 1", 0, 2}, {"&s->g == &s->f", 0, 0}, {"sizeof(struct S) == 8", 0, 0}, {"x % 3 == -x", 0, 2},
  };
  for (const Row &r : rows) {
    LowerSession s;
    s.Load(r.req);
    Lowering l(&s, r.mode);
    printf("g kind %d\n", s.Var("g")->kind);
    std::string out;
    if (r.what == 0) out = l.Value(s.Require()->left);
    else if (r.what == 1) out = l.Value(s.Require()->right);
    else if (r.what == 2) out = l.Atom(s.Require());
    else {
      ParsedAssertion *ix = lower_test::IndexFromDeref(s.Require());
      out = r.what == 3 ? l.Address(ix) : l.Value(ix);
      ParsedAssertionFree(ix);
    }
    printf("=== %s (mode %d/%d)\n%s", r.req, r.mode, r.what, out.c_str());
  }
}
}
