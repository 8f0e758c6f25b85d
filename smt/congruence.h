// Congruence closure over variable ids for uninterpreted functions.
//
// Applications reach it curried: c = apply(a, b) names the application of a to
// b. Input equations are a = c (b == -1) and c = apply(a, b). Merges are
// recorded in a proof forest so that an equality can be explained by the
// input equations and congruences that produced it. A closure is built fresh
// for every question and thrown away afterwards.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

// With b == -1 the equation a = c, otherwise c = apply(a, b). Lists end in a
// sentinel node whose next is null.
struct EquationNode {
  int32_t a, b, c;
  EquationNode *next;
};

EquationNode *EquationNode_new(int32_t a, int32_t b, int32_t c);
EquationNode *EquationNode_push(EquationNode *list, EquationNode *node);  // node at the front
void EquationNode_list_free(EquationNode *list);
EquationNode *EquationNode_list_copy(const EquationNode *list);  // same order, new sentinel

enum ProofEdgeKind : int32_t { PROOF_EDGE_NONE = 0, PROOF_EDGE_CONGRUENCE = 1, PROOF_EDGE_INPUT = 2 };

struct ProofForestNode {
  int32_t parent;  // 0 for a root
  int32_t kind;    // ProofEdgeKind
  // INPUT: v[0], v[1] the ids of the input equation. CONGRUENCE: the two
  // application equations (a1, b1, c1, a2, b2, c2).
  int32_t v[6];
};

struct CcApp {
  int32_t a, b, c;
};

// A pending merge: one input equation (pair false: a = c of first) or the
// congruence of two applications (pair true: first.c with second.c).
struct CcPending {
  bool pair;
  CcApp first, second;
};

struct CongruenceClosure {
  int32_t n;
  std::vector<CcPending> pending;            // a stack
  std::vector<std::vector<CcApp>> use;       // per representative
  std::vector<int32_t> class_head, class_tail, class_next;  // member lists, 0 ends
  std::vector<int32_t> parent, size;         // union-find
  std::vector<int32_t> explain_parent;       // explanation union-find
  // The application registered for argument representatives (r1, r2). A map,
  // not the dense (n + 1)^2 table: the name-table size can be large.
  std::unordered_map<uint64_t, CcApp> lookup;
  std::vector<ProofForestNode> forest;
};

CongruenceClosure *cc_new(int32_t n);
void cc_free(CongruenceClosure *cc, int32_t n);
// Feeds every equation of the list in order (null: nothing). An id outside
// 1..n is the internal error "error in cc_merge_list, invalid variable id".
void cc_merge_list(CongruenceClosure *cc, const EquationNode *list);
bool cc_same_class(CongruenceClosure *cc, int32_t x, int32_t y);
int32_t cc_find(std::vector<int32_t> &uf, int32_t id);
int32_t cc_nearest_common_ancestor(const CongruenceClosure *cc, int32_t x, int32_t y);
// The input equations (variable equations and application definitions) that
// justify x = y, as a new sentinel-terminated list; x and y must be in one
// class. Each call starts a fresh explanation union-find. cc_explain prints them instead ("%d = %d\n", "f(%d, %d) = %d\n").
EquationNode *cc_explain_list(CongruenceClosure *cc, int32_t x, int32_t y);
void cc_explain(CongruenceClosure *cc, int32_t x, int32_t y);
