/*
 * Merges lists of equations over numbered ids and checks the classes, the proof forest and the
 * explanations that result. An entry a, b, c means a = c when b is -1, and f(a, b) = c otherwise.
 * Closed builds a closure from such entries, and NaiveClasses computes the classes by plain
 * repetition as a reference for random lists. Each closure is freed with the same n it was created
 * with.
 */
#include "smt/congruence.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/common/child_run.h"
#include "tests/smt/smt_support.h"

namespace {

class CongruenceTest : public SmtTest {};

struct Eq {
  int32_t a, b, c;
};

// A list in the order of the table (first entry at the front).
EquationNode *List(const std::vector<Eq> &eqs) {
  // This first node is the end marker: walks stop at the node without a successor and do not read
  // it as an equation. An empty table gives just this node.
  EquationNode *l = EquationNode_new(0, -1, 0);
  // Pushing puts a node at the front, so the table is walked backwards. The test happens before
  // the decrement, so k runs from size - 1 down to 0 without wrapping.
  for (size_t k = eqs.size(); k-- > 0;) l = EquationNode_push(l, EquationNode_new(eqs[k].a, eqs[k].b, eqs[k].c));
  return l;
}

CongruenceClosure *Closed(int32_t n, const std::vector<Eq> &eqs) {
  CongruenceClosure *cc = cc_new(n);
  EquationNode *l = List(eqs);
  cc_merge_list(cc, l);
  // The nodes go away before the closure is used, so nothing asked of it later may depend on them.
  EquationNode_list_free(l);
  return cc;
}

// The closure by brute force: union the variable equations, then merge the
// results of applications with equal argument classes until nothing changes.
std::vector<int32_t> NaiveClasses(int32_t n, const std::vector<Eq> &eqs) {
  // Ids start at 1, so entry 0 is only there to let ids index the vector directly.
  std::vector<int32_t> rep(n + 1);
  for (int32_t i = 0; i <= n; i++) rep[i] = i;
  auto find = [&](int32_t x) {
    while (rep[x] != x) x = rep[x];
    return x;
  };
  auto join = [&](int32_t x, int32_t y) {
    x = find(x), y = find(y);
    // The result tells whether two classes became one. Each true answer leaves one class fewer,
    // which is why the repetition below must end.
    if (x == y) return false;
    rep[x] = y;
    return true;
  };
  for (const Eq &e : eqs) {
    if (e.b == -1) join(e.a, e.c);
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (const Eq &e : eqs) {
      for (const Eq &f : eqs) {
        if (e.b == -1 || f.b == -1) continue;
        // join stands before changed on purpose: the other way round, || would skip further merges
        // in a pass once one had succeeded. Comparing an application with itself changes nothing.
        if (find(e.a) == find(f.a) && find(e.b) == find(f.b)) changed = join(e.c, f.c) || changed;
      }
    }
  }
  // Flattening lets callers compare two entries directly instead of following links.
  for (int32_t i = 0; i <= n; i++) rep[i] = find(i);
  return rep;
}

TEST_F(CongruenceTest, EdgeCases) {
  {
    SCOPED_TRACE("chain of two equations");
    CongruenceClosure *cc = Closed(3, {{1, -1, 2}, {2, -1, 3}});
    EXPECT_TRUE(cc_same_class(cc, 1, 3));
    cc_free(cc, 3);
  }
  // With the applications first, 5 = 6 can follow only once the later equations join the
  // arguments. With the equations first, the arguments are already equal when the applications
  // arrive. Both orders must end in the same class.
  for (bool apps_first : {true, false}) {
    SCOPED_TRACE(apps_first ? "applications first" : "equations first");
    std::vector<Eq> apps = {{1, 2, 5}, {3, 4, 6}}, eqs = {{1, -1, 3}, {2, -1, 4}};
    std::vector<Eq> all = apps_first ? apps : eqs;
    const std::vector<Eq> &later = apps_first ? eqs : apps;
    all.insert(all.end(), later.begin(), later.end());
    CongruenceClosure *cc = Closed(6, all);
    EXPECT_TRUE(cc_same_class(cc, 5, 6));
    // The forest edge between 5 and 6 is a congruence naming both applications.
    int32_t child = cc->forest[5].parent == 6 ? 5 : 6;
    ASSERT_EQ(cc->forest[child].parent, child == 5 ? 6 : 5);
    EXPECT_EQ(cc->forest[child].kind, PROOF_EDGE_CONGRUENCE);
    std::vector<int32_t> v(cc->forest[child].v, cc->forest[child].v + 6);
    std::vector<int32_t> a{1, 2, 5, 3, 4, 6}, b{3, 4, 6, 1, 2, 5};
    EXPECT_TRUE(v == a || v == b);
    cc_free(cc, 6);
  }
  {
    SCOPED_TRACE("application alone");
    CongruenceClosure *cc = Closed(4, {{1, 2, 3}});
    // An application does not join its result to its arguments, so 3 shares a class only with
    // itself.
    for (int32_t i = 1; i <= 4; i++) EXPECT_EQ(cc_same_class(cc, 3, i), i == 3);
    EXPECT_TRUE(cc_same_class(cc, 0, 0));
    cc_free(cc, 4);
  }
  {
    SCOPED_TRACE("singletons joined");
    CongruenceClosure *cc = Closed(2, {{1, -1, 2}});
    EXPECT_EQ(cc_find(cc->parent, 1), 2);
    EXPECT_EQ(cc->forest[1].parent, 2);
    EXPECT_EQ(cc->forest[1].kind, PROOF_EDGE_INPUT);
    EXPECT_EQ(cc->forest[1].v[0], 1);
    EXPECT_EQ(cc->forest[1].v[1], 2);
    cc_free(cc, 2);
  }
  {
    SCOPED_TRACE("chain of five");
    // The first three equations build {1, 2, 3} and {4, 5}, and the last joins these two larger
    // classes. Afterwards only the representative may have a nonzero class_head.
    CongruenceClosure *cc = Closed(5, {{1, -1, 2}, {2, -1, 3}, {4, -1, 5}, {3, -1, 4}});
    int32_t r = cc_find(cc->parent, 1);
    EXPECT_EQ(cc->size[r], 5);
    for (int32_t i = 1; i <= 5; i++) {
      EXPECT_EQ(cc_find(cc->parent, i), r);
      EXPECT_EQ(cc->class_head[i] != 0, i == r);
    }
    cc_free(cc, 5);
  }
}

TEST_F(CongruenceTest, ExplanationIsPrinted) {
  CongruenceClosure *cc = Closed(6, {{1, 2, 5}, {3, 4, 6}, {1, -1, 3}, {2, -1, 4}});
  ChildResult r = RunInChild([&] { cc_explain(cc, 5, 6); });
  cc_free(cc, 6);
  // The congruence first, then the argument equations it rests on.
  EXPECT_TRUE(r.out == "f(3, 4) = 6\nf(1, 2) = 5\n1 = 3\n2 = 4\n" ||
              r.out == "f(1, 2) = 5\nf(3, 4) = 6\n1 = 3\n2 = 4\n")
      << r.out;
}

TEST_F(CongruenceTest, IdOutsideTheClosureIsAnInternalError) {
  ChildResult r = RunInChild([&] {
    printf("%d\n", GuardedStatus([&] {
             // The closure holds ids up to 2, so 3 is the first id out of range.
             CongruenceClosure *cc = Closed(2, {{1, -1, 3}});
             cc_free(cc, 2);
           }));
  });
  EXPECT_EQ(r.out, "error in cc_merge_list, invalid variable id\n-1\n");
}

TEST_F(CongruenceTest, RandomSetsAgainstNaiveClosure) {
  std::mt19937 rng(109);
  for (int iter = 0; iter < 300; iter++) {
    SCOPED_TRACE(iter);
    int32_t n = 4 + static_cast<int32_t>(rng() % 8);
    std::vector<Eq> eqs;
    int count = 1 + static_cast<int>(rng() % 12);
    for (int k = 0; k < count; k++) {
      int32_t a = 1 + static_cast<int32_t>(rng() % n), c = 1 + static_cast<int32_t>(rng() % n);
      // About a third of the entries are plain equations, the rest applications. With at most 11
      // ids, arguments often coincide, so congruences do arise.
      int32_t b = rng() % 3 == 0 ? -1 : 1 + static_cast<int32_t>(rng() % n);
      eqs.push_back({a, b, c});
    }
    std::vector<int32_t> naive = NaiveClasses(n, eqs);
    CongruenceClosure *cc = Closed(n, eqs);
    for (int32_t x = 1; x <= n; x++) {
      for (int32_t y = 1; y <= n; y++) {
        bool same = cc_same_class(cc, x, y);
        ASSERT_EQ(same, naive[x] == naive[y]) << x << " " << y;
        if (!same || x == y) continue;
        // The explanation alone re-derives the equality and uses only inputs;
        // every question is explained afresh.
        EquationNode *why = cc_explain_list(cc, x, y);
        std::vector<Eq> sub;
        for (const EquationNode *e = why; e->next != nullptr; e = e->next) {
          bool input = false;
          for (const Eq &q : eqs) {
            // An application must match an input exactly, while a plain equation may also appear
            // reversed: the input 1 = 3 allows 3 = 1 in an explanation.
            input = input || (q.b == e->b && ((q.a == e->a && q.c == e->c) ||
                                              (q.b == -1 && q.a == e->c && q.c == e->a)));
          }
          ASSERT_TRUE(input) << e->a << " " << e->b << " " << e->c;
          sub.push_back({e->a, e->b, e->c});
        }
        EquationNode_list_free(why);
        // Closing only the explanation's entries must again join x and y, so an explanation that
        // leaves out a needed step fails here.
        std::vector<int32_t> re = NaiveClasses(n, sub);
        ASSERT_EQ(re[x], re[y]) << x << " " << y;
      }
    }
    cc_free(cc, n);
  }
}

}  // namespace
