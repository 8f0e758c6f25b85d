// The propositional engine: conflict-driven clause learning. A clause is
// stored as its literals; each variable knows the clauses that hold it, so a
// propagation or a decision touches those clauses only. Rows (one entry per
// variable: 1, -1 or 0) remain the form in which clauses are handed in and
// learnt clauses handed out.
//
// Every clause carries a status kept consistent with the assignment at all
// times: 0 satisfied, 1 conflict (no true and no open literal), 2 unit (one
// open literal, none true), -k with k >= 2 open literals and none true; its
// true-literal and open-literal counts go with it. Variables are numbered
// from 1 and stored at index number - 1. Clauses are only appended, so
// clause indices are stable.
//
// Allocation failures throw std::bad_alloc, which a running check turns into
// its internal error. The unit-propagation inconsistencies end the check with
// smt_throw(0); an empty learnt clause with smt_throw(-1).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct SatAssignment {
  int32_t *value;       // -1 unassigned, 0 false, 1 true
  int32_t *antecedent;  // clause that forced it; -1 for decisions and unassigned
  int32_t *level;       // -1 when unassigned
};

struct SatClauseStore {
  int32_t *status;
  int32_t *true_cnt;
  int32_t *open_cnt;
  // capacity slots: a clause's literals (+v or -v, by increasing variable)
  // and their number; null and 0 at and beyond the clause count
  int32_t **lits;
  int32_t *len;
};

// Where each variable occurs, the clauses that may be unit and where the next
// decision may start; kept in step with the store by every operation here.
struct SatIndex;

struct SatInstance {
  int32_t var_cnt;
  int32_t clause_cnt;
  int32_t capacity;
  int32_t level;
  uint8_t consider_hidden;  // while 0, hidden variables are never decided
  uint8_t *hidden;
  SatAssignment *assign;
  SatClauseStore *store;
  SatIndex *index;
};

// Search answers.
constexpr int kSatUnsat = 0;
constexpr int kSatModel = 1;
constexpr int kSatFull = -2;

// Empty clauses for the caller to fill with sat_clause_set, then sat_reset.
SatInstance *sat_new(int32_t vars, int32_t clauses);
// Takes over a store of clause_cnt clauses whose statuses and counts fit the
// empty assignment; nothing hidden.
SatInstance *sat_from_store(SatClauseStore *store, int32_t vars, int32_t clause_cnt,
                            int32_t capacity);
SatInstance *sat_copy(const SatInstance *inst);  // unassigned copy
void sat_reset(SatInstance *inst);  // empties the assignment; recomputes every clause
// Replaces clause c's literals (signed variables; a later one of the same
// variable wins, 0 is skipped). Only before sat_reset: statuses are not kept.
void sat_clause_set(SatInstance *inst, int32_t c, const int32_t *lits, int32_t count);
// Literals (signed variables, 0 skipped) by increasing variable, each once:
// a later literal of a variable wins. New, one slot at least.
int32_t *sat_lits_normalize(const int32_t *lits, int32_t count, int32_t *kept);
// Appends a clause of those literals (variables 1..var_cnt), growing the store when full.
void sat_add_clause_lits(SatInstance *inst, const int32_t *lits, int32_t count);
// Clause c as a new row of var_cnt entries.
int32_t *sat_clause_row(const SatInstance *inst, int32_t c);
// Appends row (taken over, var_cnt entries), growing the store when full.
void sat_add_clause(SatInstance *inst, int32_t *row);
void sat_set_hidden(SatInstance *inst, int32_t var_index, uint8_t flag);
// A store with room for capacity clauses, none yet (throws std::bad_alloc).
SatClauseStore *sat_store_new(int32_t capacity);
void sat_store_free(SatClauseStore *store, int32_t capacity);  // null is fine
// One unit propagation: the literal of the first unit clause is assigned at
// the current level and every other clause holding its variable updated.
struct BcpStep {
  int32_t unit;      // the unit clause
  int32_t var;       // the variable it assigned
  int32_t conflict;  // the first clause it made false, or -1
};
bool bcp_step(SatInstance *inst, BcpStep *step);  // false: no clause is unit
int32_t bcp(SatInstance *inst);         // conflicting clause, or -1
int32_t sat_decide(SatInstance *inst);  // decided variable index, or -1
int32_t *sat_learn_clause(int32_t conflict, SatInstance *inst);  // new row
int32_t *sat_resolve(const int32_t *a, const int32_t *b, int32_t vars);
int32_t sat_backjump_level(const int32_t *row, const SatInstance *inst);
void sat_backtrack(int32_t level, SatInstance *inst);
// One conflict step of the search above level 0: learns a clause, appends
// it and jumps back; kSatFull (after "too many clause") when the store is
// full, 0 otherwise. An empty learnt clause ends the check with -1.
int sat_analyze_conflict(SatInstance *inst, int32_t conflict);
// The same for a clause already learnt (taken over, freed on every way out).
int sat_add_learnt(SatInstance *inst, int32_t *learnt);
// The first clause with neither a true nor an open literal, or -1.
int32_t sat_false_clause(const SatInstance *inst);
int sat_search(SatInstance *inst);  // kSatModel, kSatUnsat or kSatFull

// What a mode of the search adds to the one loop both modes share; an empty
// hook is the plain behaviour. The rules (level-0 conflict refutes, an empty
// learnt clause is an internal error, a full store ends with kSatFull) are
// the loop's, not the mode's.
struct SatSearchHooks {
  std::function<int32_t(SatInstance *)> bcp_level0;        // propagation at level 0
  std::function<int32_t *(int32_t, SatInstance *)> learn;  // learnt row of a conflict
  std::function<void()> refuted;                           // after a level-0 conflict
  // A clause false before the search: false when the mode cannot use it as
  // the refutation (the search then ends with kSatFull, an unknown answer).
  std::function<bool(int32_t clause)> refuted_by_clause;
};
int sat_search_run(SatInstance *inst, const SatSearchHooks &hooks);
void sat_set_consider_hidden(SatInstance *inst, uint8_t flag);
void sat_free(SatInstance *inst);  // null is fine
void sat_assignment_free(SatAssignment *assign);

// A zeroed row of n entries (at least one slot); throws std::bad_alloc.
int32_t *sat_row_new(int32_t n);

struct SatInstanceDeleter {
  void operator()(SatInstance *s) const { sat_free(s); }
};
using SatInstanceOwner = std::unique_ptr<SatInstance, SatInstanceDeleter>;
