/*
 * Merges variable classes from a list of equations and can then say which equations made two
 * variables equal. cc_merge_list feeds the pending stack and Propagate empties it, relabelling
 * classes, re-keying affected applications and adding one proof-forest edge per merge. The
 * explanation functions work from that forest: they climb from both variables to a common ancestor
 * and queue the argument pairs behind each congruence edge. Ids run from 1 to n, since 0 ends
 * member lists and marks a forest root.
 */
#include "smt/congruence.h"

#include <cstdio>
#include <cstdlib>

#include "common/memory.h"
#include "smt/smt_infra.h"

EquationNode *EquationNode_new(int32_t a, int32_t b, int32_t c) {
  EquationNode *e = static_cast<EquationNode *>(xmalloc(sizeof(EquationNode)));
  e->a = a;
  e->b = b;
  e->c = c;
  e->next = nullptr;
  return e;
}

EquationNode *EquationNode_push(EquationNode *list, EquationNode *node) {
  node->next = list;
  return node;
}

void EquationNode_list_free(EquationNode *list) {
  while (list != nullptr) {
    EquationNode *next = list->next;
    free(list);
    list = next;
  }
}

EquationNode *EquationNode_list_copy(const EquationNode *list) {
  std::vector<const EquationNode *> nodes;
  for (const EquationNode *e = list; e != nullptr && e->next != nullptr; e = e->next) nodes.push_back(e);
  EquationNode *out = EquationNode_new(0, -1, 0);
  // Each push goes to the front, so walking backwards keeps the order. A null list gives a lone
  // sentinel.
  for (size_t k = nodes.size(); k-- > 0;) out = EquationNode_push(out, EquationNode_new(nodes[k]->a, nodes[k]->b, nodes[k]->c));
  return out;
}

namespace {

// Packs an ordered pair: (2, 3) gives 2 * 2^32 + 3 and differs from (3, 2), as argument order
// matters.
uint64_t Key(int32_t r1, int32_t r2) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(r1)) << 32) | static_cast<uint32_t>(r2);
}

bool InRange(const CongruenceClosure *cc, int32_t id) { return id >= 1 && id <= cc->n; }

// Makes o the root of its proof tree by reversing the path to the old root.
void Reroot(CongruenceClosure *cc, int32_t o) {
  int32_t prev = 0;
  ProofForestNode prev_label{};
  int32_t cur = o;
  while (cur != 0) {
    // Saved before it is overwritten, because the next step needs the old parent and label. If 3
    // has parent 5 and 5 has parent 7, rerooting at 3 makes 3 the parent of 5 and 5 the parent of
    // 7, and the label once on 3 moves to 5.
    ProofForestNode here = cc->forest[cur];
    cc->forest[cur].parent = prev;
    cc->forest[cur].kind = prev_label.kind;
    for (int k = 0; k < 6; k++) cc->forest[cur].v[k] = prev_label.v[k];
    prev = cur;
    prev_label = here;
    cur = here.parent;
  }
}

void Propagate(CongruenceClosure *cc) {
  while (!cc->pending.empty()) {
    CcPending p = cc->pending.back();
    cc->pending.pop_back();
    int32_t u = p.pair ? p.first.c : p.first.a;
    int32_t w = p.pair ? p.second.c : p.first.c;
    int32_t ru = cc_find(cc->parent, u), rw = cc_find(cc->parent, w);
    if (ru == rw) continue;
    int32_t o, t, old_rep, new_rep;
    // The smaller class moves into the larger; on a tie the class of u moves. The edge joins o and
    // t, the merged ids themselves rather than their representatives, so that an explanation can
    // cite the equation behind it.
    if (cc->size[rw] < cc->size[ru]) {
      o = w, t = u, old_rep = rw, new_rep = ru;
    } else {
      o = u, t = w, old_rep = ru, new_rep = rw;
    }
    // Node o may already have a parent, and writing the new edge there would lose that one; as a
    // root its parent field is free.
    Reroot(cc, o);
    ProofForestNode &edge = cc->forest[o];
    edge.parent = t;
    if (p.pair) {
      edge.kind = PROOF_EDGE_CONGRUENCE;
      const int32_t v[6] = {p.first.a, p.first.b, p.first.c, p.second.a, p.second.b, p.second.c};
      for (int k = 0; k < 6; k++) edge.v[k] = v[k];
    } else {
      edge.kind = PROOF_EDGE_INPUT;
      const int32_t v[6] = {o, t, 0, 0, 0, 0};
      for (int k = 0; k < 6; k++) edge.v[k] = v[k];
    }
    if (cc->class_head[old_rep] == 0) {
      printf("unexpected case");
      smt_throw(-1);
    }
    // Members must carry the new representative before the applications below are re-keyed, as the
    // keys come from cc_find.
    for (int32_t m = cc->class_head[old_rep]; m != 0; m = cc->class_next[m]) cc->parent[m] = new_rep;
    cc->class_next[cc->class_tail[new_rep]] = cc->class_head[old_rep];
    cc->class_tail[new_rep] = cc->class_tail[old_rep];
    cc->class_head[old_rep] = cc->class_tail[old_rep] = 0;
    cc->size[new_rep] += cc->size[old_rep];
    std::vector<CcApp> moved;
    moved.swap(cc->use[old_rep]);
    for (const CcApp &app : moved) {
      // Two applications that now share a key are congruent, so their results are queued for
      // merging. One listed twice, such as apply(a, a), can meet itself; that pair is dropped
      // later because both results share a representative.
      uint64_t key = Key(cc_find(cc->parent, app.a), cc_find(cc->parent, app.b));
      auto it = cc->lookup.find(key);
      if (it == cc->lookup.end()) {
        cc->lookup.emplace(key, app);
        cc->use[new_rep].push_back(app);
      } else {
        cc->pending.push_back({true, app, it->second});
      }
    }
  }
}

}  // namespace

CongruenceClosure *cc_new(int32_t n) {
  CongruenceClosure *cc = new CongruenceClosure();
  cc->n = n < 0 ? 0 : n;
  size_t slots = static_cast<size_t>(cc->n) + 1;
  cc->use.resize(slots);
  cc->class_head.resize(slots);
  cc->class_tail.resize(slots);
  cc->class_next.assign(slots, 0);
  cc->parent.resize(slots);
  cc->size.assign(slots, 1);
  cc->explain_parent.resize(slots);
  cc->forest.assign(slots, ProofForestNode{});
  for (size_t i = 0; i < slots; i++) {
    int32_t id = static_cast<int32_t>(i);
    cc->class_head[i] = cc->class_tail[i] = id;
    cc->parent[i] = cc->explain_parent[i] = id;
  }
  return cc;
}

void cc_free(CongruenceClosure *cc, int32_t) { delete cc; }

int32_t cc_find(std::vector<int32_t> &uf, int32_t id) {
  int32_t root = id;
  while (uf[root] != root) root = uf[root];
  // The second pass points the nodes on the path straight at the root, which shortens later
  // lookups.
  while (uf[id] != root) {
    int32_t next = uf[id];
    uf[id] = root;
    id = next;
  }
  return root;
}

void cc_merge_list(CongruenceClosure *cc, const EquationNode *list) {
  if (list == nullptr) return;
  for (const EquationNode *e = list; e->next != nullptr; e = e->next) {
    if (!InRange(cc, e->a) || !InRange(cc, e->c) || (e->b != -1 && !InRange(cc, e->b))) {
      printf("error in cc_merge_list, invalid variable id\n");
      smt_throw(-1);
    }
    if (e->b == -1) {
      cc->pending.push_back({false, {e->a, -1, e->c}, {}});
      Propagate(cc);
      continue;
    }
    CcApp app{e->a, e->b, e->c};
    int32_t r1 = cc_find(cc->parent, e->a), r2 = cc_find(cc->parent, e->b);
    auto it = cc->lookup.find(Key(r1, r2));
    if (it == cc->lookup.end()) {
      cc->lookup.emplace(Key(r1, r2), app);
      // Listed under both arguments, so that a merge moving either class re-keys it. An
      // application whose key is taken is not registered; the earlier one stands for it and their
      // results merge.
      cc->use[r1].push_back(app);
      cc->use[r2].push_back(app);
    } else {
      cc->pending.push_back({true, app, it->second});
      Propagate(cc);
    }
  }
}

bool cc_same_class(CongruenceClosure *cc, int32_t x, int32_t y) {
  // Tested before the range check, so an id outside 1..n still equals itself.
  if (x == y) return true;
  if (!InRange(cc, x) || !InRange(cc, y)) return false;
  return cc_find(cc->parent, x) == cc_find(cc->parent, y);
}

int32_t cc_nearest_common_ancestor(const CongruenceClosure *cc, int32_t x, int32_t y) {
  if (x == y) return x;
  auto depth = [&](int32_t v) {
    int32_t d = 0;
    while (cc->forest[v].parent != 0) {
      v = cc->forest[v].parent;
      d++;
    }
    return d;
  };
  // Bringing both nodes to the same depth lets them climb in step and meet at the nearest shared
  // node; in separate trees both reach 0 together.
  int32_t dx = depth(x), dy = depth(y);
  int32_t a = x, b = y;
  for (; dx > dy; dx--) a = cc->forest[a].parent;
  for (; dy > dx; dy--) b = cc->forest[b].parent;
  while (a != b && a != 0 && b != 0) {
    a = cc->forest[a].parent;
    b = cc->forest[b].parent;
  }
  if (a != b || a == 0) {
    printf("no common ancestor between %d and %d", x, y);
    return 0;
  }
  return a;
}

namespace {

struct ExplainPair {
  int32_t p, q;
};

void ExplainAlongPath(CongruenceClosure *cc, int32_t v, int32_t w, std::vector<ExplainPair> &todo,
                      EquationNode **out) {
  for (;;) {
    // Jumps over edges already explained, so an edge is reported once per explanation. The caller
    // must pass w as a representative in explain_parent, or the climb could miss it.
    v = cc_find(cc->explain_parent, v);
    if (v == w) return;
    const ProofForestNode &edge = cc->forest[v];
    int32_t u = edge.parent;
    if (u == 0) return;  // not in w's tree: nothing more to say
    if (edge.kind == PROOF_EDGE_CONGRUENCE) {
      *out = EquationNode_push(*out, EquationNode_new(edge.v[0], edge.v[1], edge.v[2]));
      *out = EquationNode_push(*out, EquationNode_new(edge.v[3], edge.v[4], edge.v[5]));
      todo.push_back({edge.v[1], edge.v[4]});
      todo.push_back({edge.v[0], edge.v[3]});  // popped first
    } else {
      *out = EquationNode_push(*out, EquationNode_new(edge.v[0], -1, edge.v[1]));
    }
    cc->explain_parent[v] = u;
  }
}

}  // namespace

EquationNode *cc_explain_list(CongruenceClosure *cc, int32_t x, int32_t y) {
  // Each explanation starts afresh: edges explained for an earlier question
  // would otherwise be skipped.
  for (size_t i = 0; i < cc->explain_parent.size(); i++) cc->explain_parent[i] = static_cast<int32_t>(i);
  EquationNode *out = EquationNode_new(0, -1, 0);
  std::vector<ExplainPair> todo{{x, y}};
  while (!todo.empty()) {
    ExplainPair pq = todo.back();
    todo.pop_back();
    if (pq.p == pq.q || !InRange(cc, pq.p) || !InRange(cc, pq.q)) continue;
    int32_t nca = cc_nearest_common_ancestor(cc, pq.p, pq.q);
    if (nca == 0) continue;
    // Earlier climbs may have joined nca to a node higher up, which is then the place to stop.
    int32_t w = cc_find(cc->explain_parent, nca);
    ExplainAlongPath(cc, pq.p, w, todo, &out);
    ExplainAlongPath(cc, pq.q, w, todo, &out);
  }
  return out;
}

// Given 1 = 2, 3 = apply(1, 5) and 4 = apply(2, 5) in that order, explaining 3 and 4 prints f(2,
// 5) = 4, f(1, 5) = 3 and 1 = 2.
void cc_explain(CongruenceClosure *cc, int32_t x, int32_t y) {
  EquationNode *list = cc_explain_list(cc, x, y);
  // The list grew at the front: print it from the oldest entry.
  std::vector<const EquationNode *> order;
  for (const EquationNode *e = list; e->next != nullptr; e = e->next) order.push_back(e);
  for (size_t k = order.size(); k-- > 0;) {
    const EquationNode *e = order[k];
    if (e->b == -1) {
      printf("%d = %d\n", e->a, e->c);
    } else {
      printf("f(%d, %d) = %d\n", e->a, e->b, e->c);
    }
  }
  EquationNode_list_free(list);
}
