// Certain answers about pure facts without the solver.
//
// The executor asks the solver at every branch and every safety condition,
// each time over the whole path condition; most of these questions are about
// comparisons of one linear integer term with constants (the bounds of a
// precondition, a branch on x == k, an overflow bound on y + 1). Here they are
// decided from linear forms and the constant bounds the facts give each term.
// An answer is given only when it is certain; every other case is
// QUICK_UNKNOWN and goes to the solver as before.
#pragma once

#include <cstdint>
#include <memory>

struct PropList;
struct SepList;
struct SymbolEnv;

enum QuickAnswer : int32_t {
  QUICK_UNKNOWN = 0,
  QUICK_YES = 1,
  QUICK_NO = 2,
};

// QUICK_YES: some of the facts contradict each other (so all of them do).
// QUICK_NO: a model of every fact was built; only given when each fact is a
// comparison of one program-level logic variable with a constant (or holds
// closed), which is all the facts then say.
int32_t QuickFactsRefuted(const PropList *facts, SymbolEnv *env);
// The same over the facts of front followed by those of rest: two lists read
// as one, neither joined nor copied.
int32_t QuickFactsRefuted(const PropList *front, const PropList *rest, SymbolEnv *env);

// 1 when an integer value of each variable was found that makes every fact
// true: each fact a comparison of linear terms over plain integer variables
// (or a conjunction of such, or True). 0 when none was found, which says
// nothing: the search is bounded, and facts of any other shape are not read.
int32_t QuickFactsHaveModel(const PropList *facts, SymbolEnv *env);

// One reading of a state: QuickFactsRefuted's answer on its facts, and
// whether the facts and its cells certainly have a model together. The
// model is only known when the facts have one (QUICK_NO) and each cell is a
// data_at or undef_data_at of an integer type at the address variable of a
// program object, no object holds two cells, and each value is a constant
// or a plain variable that model keeps within its type: such cells say
// nothing of their values beyond the type's range, and their addresses are
// free to be any distinct places.
struct QuickStateAnswer {
  int32_t facts = QUICK_UNKNOWN;
  bool model = false;
};
// The facts are those of front followed by those of rest, as below.
QuickStateAnswer QuickStateRead(const PropList *front, const PropList *rest, const SepList *cells,
                                SymbolEnv *env);

// Readings of one state with different facts in front of its own (the
// cases of a split), or of its facts against targets (a check): the
// state's facts are read once for all of them.
// Borrows the facts and cells, which must stay as they are while it lives.
class QuickStateReader {
 public:
  QuickStateReader(const PropList *facts, const SepList *cells, SymbolEnv *env);
  ~QuickStateReader();
  QuickStateReader(const QuickStateReader &) = delete;
  QuickStateReader &operator=(const QuickStateReader &) = delete;
  // QuickStateRead(front, facts, cells).
  QuickStateAnswer With(const PropList *front) const;
  // QuickTargetsHold(facts, targets).
  int32_t TargetsHold(const PropList *targets);

 private:
  struct Base;
  std::unique_ptr<Base> base_;
};

// QUICK_YES: every target follows from the constant bounds of the facts (a
// closed target by evaluation), or the facts contradict each other as
// QuickFactsRefuted finds. Never QUICK_NO.
int32_t QuickTargetsHold(const PropList *facts, const PropList *targets, SymbolEnv *env);
// The same, but QUICK_UNKNOWN when the facts contradict each other: for a
// caller that treats a refuted source apart.
int32_t QuickTargetsFollow(const PropList *facts, const PropList *targets, SymbolEnv *env);

// A copy of the facts without those that say again what an earlier one
// says: comparisons whose linear forms agree (i + 1 <= n + 1 and i <= n)
// are one fact to the solver (over Z only). The kept facts are copies of the
// originals.
PropList *QuickCondensed(const PropList *facts, SymbolEnv *env);
