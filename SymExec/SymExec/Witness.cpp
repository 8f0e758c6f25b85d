/*
 * Builds, links, copies and frees the records of proof obligations, and turns them into the lists
 * of results and texts that are printed. A witness takes over the assertions and scopes it is made
 * from; a preparation step then fills its print cache with versions in which shared local cells
 * are cancelled and the source's existentials no longer bound by the targets. The checks declared
 * in VcCheck.h store their answers in result flags, which the printable copies read at the end. A
 * WitnessSet holds one list per kind, with hints near the list ends that keep appending cheap.
 * ParasWitnessStatesPrinted decides whether names and safety goals are prepared, so it has to be
 * set before witnesses are made.
 */
#include "SymExec/SymExec/Witness.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/InlineAsmEvidence.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/QuickFacts.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "SymExec/middle_end/ReleaseStorage.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/inner_format.h"
#include "assertions/logic_ref.h"
#include "assertions/func_spec.h"
#include "assertions/nameless.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "assertions/spec_instance.h"
#include "assertions/state_list.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/parse_tree_alloc.h"
#include "semantics/nimbratype.h"

namespace {

// Starts every field as zero bytes without running a constructor, so it suits plain records whose
// zero state is a valid start. The memory comes from xmalloc and is released with free, not
// delete.
template <typename T>
T *NewZeroed() {
  T *p = static_cast<T *>(xmalloc(sizeof(T)));
  memset(static_cast<void *>(p), 0, sizeof(T));
  return p;
}

// Every witness kind links through its own next field, so one append serves
// all of them. Links added after the list at *head; the walk to its end
// starts from *tail when known (a node of that list), and *tail becomes the
// node added was linked to, or added's own such node (added_tail) when it
// has one, so a later append walks only what this one added.
template <typename W>
void AppendAfterTail(W **head, W **tail, W *added, W *added_tail = nullptr) {
  // Nothing to link: the hint stays as it was and remains a node of the list.
  if (added == nullptr) return;
  W *last = *tail != nullptr ? *tail : *head;
  // In an empty list there is no node to link to, so the hint becomes added's own or null; with
  // null the next append starts from the head.
  if (last == nullptr) {
    *head = added;
    *tail = added_tail;
    return;
  }
  while (last->next != nullptr) last = last->next;
  // The hint may lag behind the real end: appending 3, 4 to 1, 2 without an added_tail leaves it
  // at 2, and the next append walks 3 and 4 from there.
  last->next = added;
  *tail = added_tail != nullptr ? added_tail : last;
}

// Takes both lists over and either may be null. It has no hint to start from, so it walks a to its
// end on every call.
template <typename W>
W *WitListConcat(W *a, W *b) {
  // Linking a list behind itself would close it into a ring, and later walks would not end.
  if (a == b) return a;
  W *tail = nullptr;
  AppendAfterTail(&a, &tail, b);
  return a;
}

template <typename W, typename FreeOne>
void WitListFree(W *list, FreeOne free_one) {
  while (list != nullptr) {
    // Read before free_one, which releases the node together with its next field.
    W *next = list->next;
    free_one(list);
    list = next;
  }
}

bool StringListHas(const StringList *list, const char *name) {
  if (list == nullptr) return false;
  for (const StringListNode *n = list->head; n != nullptr; n = n->next) {
    // A node without a string is skipped, since strcmp needs two real strings.
    if (n->str != nullptr && strcmp(n->str, name) == 0) return true;
  }
  return false;
}

// The common steps of filling a print cache: copies of s and T, unused
// existentials dropped, local cells eliminated (when asked), the source's
// existentials removed from the targets, names collected; the item appended.
struct PreparedPair {
  Assertion *source;
  AssertionList *targets;
  // The "variable -> value" lines written by EliminateLocal, or null when nothing was substituted.
  // Like the other two fields it passes to the cache item, which frees it.
  char *text;
};

// The same over a source the caller hands over instead of a copy.
PreparedPair PreparePairTaking(Assertion *s, const AssertionList *t, bool eliminate,
                               SymbolEnv *env) {
  // The targets are copied even when the source is handed over, because elimination rewrites them
  // for this one source and the witness uses its own list again for the next.
  PreparedPair pair{s, AssertionListDeepCopy(t), nullptr};
  AssertionListPruneUnusedExists(pair.targets, env);
  if (eliminate) EliminateLocal(pair.source, pair.targets, env, &pair.text);
  return pair;
}

// Both sides are copied, so the witness keeps its original assertions while the cache holds the
// rewritten ones.
PreparedPair PreparePair(const Assertion *s, const AssertionList *t, bool eliminate,
                         SymbolEnv *env) {
  return PreparePairTaking(AssertionDeepCopy(s), t, eliminate, env);
}

// Takes over the three pointers in pair. The returned list must be stored by the caller, since a
// null cache is replaced by a new one.
WitnessPrintItemList *AppendPrepared(PreparedPair pair, SymbolEnv *env,
                                     WitnessPrintItemList *cache) {
  // Done before names are collected, so a variable that the source binds is no longer bound a
  // second time by a target.
  AssertionListRemoveExistsOf(pair.source, pair.targets);
  // Only the printers read the names.
  PrintNameMap *names = nullptr;
  if (ParasWitnessStatesPrinted) {
    names = PrintNameMapNew(env);
    CollectEntailmentPrintNames(pair.source, pair.targets, names, env);
  }
  // The result starts at 0, not proved, until a check stores its answer in the item.
  return WitnessPrintItemListAppend(names, pair.source, pair.targets, 0, pair.text, cache);
}

}  // namespace

// ---- Print caches -----------------------------------------------------------

bool WitnessPrintItemListIsEmpty(const WitnessPrintItemList *list) {
  // A list record without items counts as empty just as a null list does.
  return list == nullptr || list->head == nullptr;
}

int32_t WitnessPrintItemListCount(const WitnessPrintItemList *list) {
  int32_t n = 0;
  if (list == nullptr) return 0;
  for (const WitnessPrintItem *i = list->head; i != nullptr; i = i->next) n++;
  return n;
}

// all_proved settles it even when there is no item; otherwise an item has to carry exactly 1, so a
// result such as -1 does not count as proved.
bool WitnessItemProved(const WitnessPrintItem *item, int32_t all_proved) {
  return all_proved != 0 || (item != nullptr && item->result == 1);
}

WitnessPrintItemList *WitnessPrintItemListNew() { return NewZeroed<WitnessPrintItemList>(); }

// Takes over every pointer it is given; WitnessPrintItemFree releases them with the item, so the
// text must come from the malloc family.
WitnessPrintItem *WitnessPrintItemNew(PrintNameMap *names, Assertion *source,
                                      AssertionList *targets, int32_t result, char *text) {
  WitnessPrintItem *item = NewZeroed<WitnessPrintItem>();
  item->names = names;
  item->source = source;
  item->targets = targets;
  item->result = result;
  item->subst_text = text;
  return item;
}

WitnessPrintItemList *WitnessPrintItemListPrependItem(WitnessPrintItem *item,
                                                      WitnessPrintItemList *list) {
  // A null list is replaced here, so callers have to keep the returned pointer.
  if (list == nullptr) list = WitnessPrintItemListNew();
  item->next = list->head;
  list->head = item;
  // Set only for the first item; without it a later append would take the list for empty and
  // overwrite the head.
  if (list->tail == nullptr) list->tail = item;
  return list;
}

WitnessPrintItemList *WitnessPrintItemListAppendItem(WitnessPrintItem *item,
                                                     WitnessPrintItemList *list) {
  if (list == nullptr) list = WitnessPrintItemListNew();
  // Cleared because the item becomes the last one; a link left from another list would drag
  // foreign items in behind it.
  item->next = nullptr;
  // The tail decides whether the list is empty, so head and tail must be null together; in return,
  // appending needs no walk.
  if (list->tail == nullptr) {
    list->head = item;
  } else {
    list->tail->next = item;
  }
  list->tail = item;
  return list;
}

WitnessPrintItemList *WitnessPrintItemListPrepend(PrintNameMap *names, Assertion *source,
                                                  AssertionList *targets, int32_t result,
                                                  char *text, WitnessPrintItemList *list) {
  return WitnessPrintItemListPrependItem(WitnessPrintItemNew(names, source, targets, result, text),
                                         list);
}

WitnessPrintItemList *WitnessPrintItemListAppend(PrintNameMap *names, Assertion *source,
                                                 AssertionList *targets, int32_t result,
                                                 char *text, WitnessPrintItemList *list) {
  return WitnessPrintItemListAppendItem(WitnessPrintItemNew(names, source, targets, result, text),
                                        list);
}

// Frees the item's content and record but does not unlink it; an item still in a list goes through
// WitnessPrintItemListRemove.
void WitnessPrintItemFree(WitnessPrintItem *item) {
  if (item == nullptr) return;
  PrintNameMapFree(item->names);
  AssertionFree(item->source);
  AssertionListFree(item->targets);
  free(item->subst_text);
  free(item);
}

// Unlinks and frees the item. An item that is not in the list is left untouched and stays the
// caller's.
void WitnessPrintItemListRemove(WitnessPrintItemList *list, WitnessPrintItem *item) {
  if (list == nullptr || item == nullptr) return;
  WitnessPrintItem *prev = nullptr;
  for (WitnessPrintItem *i = list->head; i != nullptr; prev = i, i = i->next) {
    if (i != item) continue;
    if (prev == nullptr) {
      list->head = i->next;
    } else {
      prev->next = i->next;
    }
    // When the last item goes, the tail steps back to the one before it, or to null when the list
    // is now empty, as appending expects.
    if (list->tail == i) list->tail = prev;
    WitnessPrintItemFree(i);
    return;
  }
}

// Moves second's items behind first's and frees second's list record, so second must not be used
// afterwards. The two must be different lists: a list joined to itself would form a ring and its
// record would be freed while still being returned.
WitnessPrintItemList *WitnessPrintItemListConcat(WitnessPrintItemList *first,
                                                 WitnessPrintItemList *second) {
  if (second == nullptr) return first;
  if (first == nullptr) return second;
  // An empty second has a null tail, which must not replace first's valid one.
  if (second->head != nullptr) {
    if (first->tail == nullptr) {
      first->head = second->head;
    } else {
      first->tail->next = second->head;
    }
    first->tail = second->tail;
  }
  free(second);
  return first;
}

WitnessPrintItemList *WitnessPrintItemListReverse(WitnessPrintItemList *list) {
  if (list == nullptr) return nullptr;
  WitnessPrintItem *reversed = nullptr;
  // The old head ends up last, so it is noted as the tail before the links are turned: a, b, c
  // becomes c, b, a with the tail at a.
  list->tail = list->head;
  for (WitnessPrintItem *i = list->head; i != nullptr;) {
    WitnessPrintItem *next = i->next;
    i->next = reversed;
    reversed = i;
    i = next;
  }
  list->head = reversed;
  return list;
}

// Copies the stored result too, so a proved item stays proved in the copy; the new item is linked
// to nothing.
WitnessPrintItem *WitnessPrintItemCopy(const WitnessPrintItem *item) {
  if (item == nullptr) return nullptr;
  return WitnessPrintItemNew(PrintNameMapDeepCopy(item->names), AssertionDeepCopy(item->source),
                             AssertionListDeepCopy(item->targets), item->result,
                             xstrdup(item->subst_text));
}

// A null list gives an empty new list and not null, so the caller always has a record to free.
WitnessPrintItemList *WitnessPrintItemListDeepCopy(const WitnessPrintItemList *list) {
  WitnessPrintItemList *copy = WitnessPrintItemListNew();
  if (list == nullptr) return copy;
  for (const WitnessPrintItem *i = list->head; i != nullptr; i = i->next) {
    WitnessPrintItemListAppendItem(WitnessPrintItemCopy(i), copy);
  }
  return copy;
}

void WitnessPrintItemListFree(WitnessPrintItemList *list) {
  if (list == nullptr) return;
  for (WitnessPrintItem *i = list->head; i != nullptr;) {
    WitnessPrintItem *next = i->next;
    WitnessPrintItemFree(i);
    i = next;
  }
  free(list);
}

// ---- Per-kind lists ------------------------------------------------------------

namespace {

// The source is not freed, because the cache borrows it from the witness, which frees it as its
// own assertion; freeing it here as well would release it twice.
void SafetyPrintCacheClear(SafetyPrintCache *cache) {
  PrintNameMapFree(cache->names);
  AssertionListFree(cache->targets);
  SafetyPrintCacheInit(cache);
}

void SafetyCheckerWitFreeOne(SafetyCheckerWit *w) {
  SourceLocationFree(w->location);
  AssertionFree(w->assertion);
  PropListFree(w->target);
  SafetyPrintCacheClear(&w->cache);
  free(w);
}

void EntailWitFreeOne(EntailWit *w) {
  SourceLocationFree(w->location);
  AssertionListFree(w->sources);
  AssertionListFree(w->targets);
  StringListFree(w->scopes);
  WitnessPrintItemListFree(w->cache);
  free(w);
}

void ReturnCheckWitFreeOne(ReturnCheckWit *w) {
  SourceLocationFree(w->location);
  ReturnStateListFree(w->state);
  AssertionListFree(w->targets);
  StringListFree(w->scopes);
  WitnessPrintItemListFree(w->cache);
  free(w);
}

// The cache here is a record around the item list, so two things are released: first the list with
// its items, then the record.
void WhichImpliesWitFreeOne(WhichImpliesWit *w) {
  SourceLocationFree(w->location);
  AssertionListFree(w->sources);
  AssertionListFree(w->targets);
  StringListFree(w->scopes);
  if (w->cache != nullptr) {
    WitnessPrintItemListFree(w->cache->list);
    free(w->cache);
  }
  free(w);
}

// Holds up to two prepared pairs beside the original assertions. A pair that was not built is
// null, as NewZeroed left it.
void PartialSolveWitFreeOne(PartialSolveWit *w) {
  SourceLocationFree(w->location);
  StringListFree(w->scopes);
  AssertionFree(w->source);
  AssertionFree(w->target);
  AssertionFree(w->frame);
  AssertionFree(w->pure);
  BinderGroupFree(&w->binders);
  AssertionFree(w->print_source);
  AssertionListFree(w->print_targets);
  AssertionFree(w->pure_source);
  AssertionListFree(w->pure_targets);
  free(w->subst_text);
  PrintNameMapFree(w->names);
  free(w);
}

// with lies inside the record by value, so its content is released and not a separate allocation.
void FuncCallWitFreeOne(FuncCallWit *w) {
  SpecPreInstanceFree(w->pre);
  AssertionListFree(w->posts);
  BinderGroupFree(&w->with);
  free(w->spec_name);
  AssertionFree(w->caller);
  AssertionFree(w->frame);
  free(w);
}

}  // namespace

// These list forms walk the whole first list on every call; code that appends to a WitnessSet goes
// through its seek hints instead.
SafetyCheckerWit *SafetyCheckerWitListConcat(SafetyCheckerWit *a, SafetyCheckerWit *b) {
  return WitListConcat(a, b);
}
EntailWit *EntailWitListConcat(EntailWit *a, EntailWit *b) { return WitListConcat(a, b); }
ReturnCheckWit *ReturnCheckWitListConcat(ReturnCheckWit *a, ReturnCheckWit *b) {
  return WitListConcat(a, b);
}
WhichImpliesWit *WhichImpliesWitListConcat(WhichImpliesWit *a, WhichImpliesWit *b) {
  return WitListConcat(a, b);
}
PartialSolveWit *PartialSolveWitListConcat(PartialSolveWit *a, PartialSolveWit *b) {
  return WitListConcat(a, b);
}
FuncCallWit *FuncCallWitListConcat(FuncCallWit *a, FuncCallWit *b) { return WitListConcat(a, b); }

void SafetyCheckerWitListFree(SafetyCheckerWit *list) { WitListFree(list, SafetyCheckerWitFreeOne); }
void EntailWitListFree(EntailWit *list) { WitListFree(list, EntailWitFreeOne); }
void ReturnCheckWitListFree(ReturnCheckWit *list) { WitListFree(list, ReturnCheckWitFreeOne); }
void WhichImpliesWitListFree(WhichImpliesWit *list) { WitListFree(list, WhichImpliesWitFreeOne); }
void PartialSolveWitListFree(PartialSolveWit *list) { WitListFree(list, PartialSolveWitFreeOne); }
void FuncCallWitListFree(FuncCallWit *list) { WitListFree(list, FuncCallWitFreeOne); }

// ---- Safety ---------------------------------------------------------------------

void SafetyPrintCacheInit(SafetyPrintCache *cache) {
  // Overwrites the fields without freeing them, so it is meant for a new cache or one whose
  // content has just been released.
  cache->names = nullptr;
  cache->source = nullptr;
  cache->targets = nullptr;
  cache->result = 0;
}

// Takes over assertion and conditions and puts the new witness in front of next. The location is
// the current one, so the call has to come while that still points at the checked statement.
SafetyCheckerWit *SafetyCheckerWitMake(Assertion *assertion, PropList *conditions,
                                       SafetyCheckerWit *next) {
  SafetyCheckerWit *w = NewZeroed<SafetyCheckerWit>();
  w->location = CopyCurrentLocation();
  w->assertion = assertion;
  w->target = conditions;
  SafetyPrintCacheInit(&w->cache);
  w->next = next;
  return w;
}

// Fills the cache once: the source is borrowed from the witness, while the goal is a new assertion
// holding a copy of the conditions.
void SafetyCheckerWitGetPrinting(SafetyCheckerWit *wit, SymbolEnv *env) {
  SafetyPrintCache *cache = &wit->cache;
  // A second filling would lose the names and targets already held, so it stops the run.
  if (cache->names != nullptr || cache->source != nullptr || cache->targets != nullptr) {
    FatalSymexecError("SafetyCheckerWitGetPrinting called on a prepared cache");
  }
  cache->source = wit->assertion;
  Assertion *goal = AssertionNew();
  // Copied because the witness frees its conditions and the cache frees its targets; sharing one
  // list would free it twice.
  goal->prop_list = PropListDeepCopy(wit->target);
  cache->targets = AssertionListPrepend(goal, AssertionListEmpty());
  AssertionListRemoveExistsOf(cache->source, cache->targets);
  cache->names = PrintNameMapNew(env);
  CollectEntailmentPrintNames(cache->source, cache->targets, cache->names, env);
}

SafetyCheckerWit *SafetyCheckerWitNew(Assertion *assertion, PropList *conditions,
                                      SafetyCheckerWit *list, SymbolEnv *env) {
  SafetyCheckerWit *w = SafetyCheckerWitMake(assertion, conditions, list);
  // Without state printing the cache keeps null pointers, and its result field is the part still
  // in use.
  if (ParasWitnessStatesPrinted) SafetyCheckerWitGetPrinting(w, env);
  return w;
}

// For conditions that hold without any fact of the path: there is no assertion to keep, and the
// result is set at once.
SafetyCheckerWit *SafetyCheckerWitProved(PropList *conditions, SafetyCheckerWit *list) {
  SafetyCheckerWit *w = SafetyCheckerWitMake(nullptr, conditions, list);
  w->cache.result = 1;  // proved
  return w;
}

SafetyCheckerWit *SafetyCheckerWitOver(const Assertion *state, PropList *conditions,
                                       SafetyCheckerWit *list, SymbolEnv *env) {
  // Most conditions are the range of a literal: they hold by evaluation, with
  // no fact of the path, and a copy of the path per literal is what made long
  // functions slow.
  if (!ParasWitnessStatesPrinted && QuickTargetsHold(nullptr, conditions, env) == QUICK_YES) {
    // The quick test was given null instead of the path's facts, so its yes holds on any path and
    // the state need not be copied. Any answer other than QUICK_YES goes on to the full witness.
    return SafetyCheckerWitProved(conditions, list);
  }
  // state is only read and stays the caller's, so the witness gets a copy; conditions are taken
  // over on both ways out.
  return SafetyCheckerWitNew(AssertionDeepCopy(state), conditions, list, env);
}

// ---- Entailment -------------------------------------------------------------------

EntailWit *EntailWitMake(AssertionList *sources, AssertionList *targets, StringList *scopes,
                         EntailWit *next) {
  // Sources, targets and scopes become the witness's own, and EntailWitFreeOne releases them. The
  // location recorded is the one current at this call.
  EntailWit *w = NewZeroed<EntailWit>();
  w->location = CopyCurrentLocation();
  w->sources = sources;
  w->targets = targets;
  w->scopes = scopes;
  w->cache = WitnessPrintItemListNew();
  w->next = next;
  return w;
}

// Puts the witness at the end of the list, whereas EntailWitAdd puts it at the front.
EntailWit *EntailWitAppend(AssertionList *sources, AssertionList *targets, StringList *scopes,
                           EntailWit *list) {
  return EntailWitListConcat(list, EntailWitMake(sources, targets, scopes, nullptr));
}

// Adds one item per source in the order of the sources; the printable copies pair items with
// sources by position, so this order must hold.
void EntailWitGetPrinting(EntailWit *wit, SymbolEnv *env) {
  // Local cells are cancelled only when ScopeListIsCoreOnly accepts the witness's scopes;
  // otherwise they remain in the cached goal.
  bool eliminate = ScopeListIsCoreOnly(wit->scopes);
  for (const AssertionList *s = wit->sources; s != nullptr; s = s->next) {
    wit->cache = AppendPrepared(PreparePair(s->assertion, wit->targets, eliminate, env), env,
                                wit->cache);
  }
}

// Reads sources and targets but takes scopes over on every path, which is why they are freed when
// there is nothing to record. The new witness goes to the front, so the list runs from newest to
// oldest.
EntailWit *EntailWitAdd(const AssertionList *sources, const AssertionList *targets,
                        StringList *scopes, SymbolEnv *env, EntailWit *list, CheckPhase phase) {
  if (sources == nullptr) {
    StringListFree(scopes);
    return list;
  }
  if (ParasFullAuto) {
    // Under full auto the obligation is checked at once on a throwaway witness. Its scopes are a
    // copy, since the original goes to the witness that is kept, and its outcome is not carried
    // over: the kept one starts unproved.
    EntailWit *now = EntailWitMake(AssertionListDeepCopy(sources), AssertionListDeepCopy(targets),
                                   StringListCopy(scopes), nullptr);
    EntailWitListCheck(now, env, phase);
    EntailWitListFree(now);
  }
  EntailWit *w = EntailWitMake(AssertionListDeepCopy(sources), AssertionListDeepCopy(targets),
                               scopes, list);
  EntailWitGetPrinting(w, env);
  return w;
}

// ---- Which implies ------------------------------------------------------------------

WhichImpliesPrintCache *WhichImpliesPrintCacheNew() {
  // prepared starts at 0, so the preparation step can tell a new cache from a filled one even when
  // it holds no items.
  WhichImpliesPrintCache *cache = NewZeroed<WhichImpliesPrintCache>();
  cache->list = WitnessPrintItemListNew();
  return cache;
}

WhichImpliesWit *WhichImpliesWitMake(AssertionList *sources, AssertionList *targets,
                                     StringList *scopes, WhichImpliesWit *next) {
  WhichImpliesWit *w = NewZeroed<WhichImpliesWit>();
  w->location = CopyCurrentLocation();
  w->sources = sources;
  w->targets = targets;
  w->scopes = scopes;
  w->next = next;
  w->cache = WhichImpliesPrintCacheNew();
  return w;
}

// Prepares a witness exactly once; the caller must have made it with a cache and a list, and a
// broken precondition is fatal.
void WhichImpliesWitGetPrinting(WhichImpliesWit *wit, SymbolEnv *env) {
  if (wit == nullptr || wit->cache == nullptr || wit->cache->list == nullptr) {
    FatalSymexecError("WhichImpliesWitGetPrinting requires an initialized witness");
  }
  if (wit->cache->prepared) FatalSymexecError("WhichImpliesWitGetPrinting called on a prepared cache");
  if (!WitnessPrintItemListIsEmpty(wit->cache->list)) {
    FatalSymexecError("WhichImpliesWitGetPrinting requires an empty cache");
  }
  if (wit->sources == nullptr) {
    // Without sources there is nothing to prove. The cache is still marked as prepared, so a
    // second call is caught in this case too.
    wit->cache->prepared = 1;
    return;
  }
  if (env == nullptr || wit->targets == nullptr) {
    FatalSymexecError("WhichImpliesWitGetPrinting requires post and env");
  }
  for (const AssertionList *s = wit->sources; s != nullptr; s = s->next) {
    // Local cells are cancelled whatever the scopes are, unlike for entailment witnesses.
    wit->cache->list =
        AppendPrepared(PreparePair(s->assertion, wit->targets, true, env), env, wit->cache->list);
  }
  wit->cache->prepared = 1;
}

// Takes sources, targets and scopes over and returns the new head of the list, already prepared
// for checking and printing.
WhichImpliesWit *WhichImpliesWitNew(AssertionList *sources, AssertionList *targets,
                                    StringList *scopes, WhichImpliesWit *list, SymbolEnv *env) {
  WhichImpliesWit *w = WhichImpliesWitMake(sources, targets, scopes, list);
  WhichImpliesWitGetPrinting(w, env);
  return w;
}

// Counts cached items, not sources, so it gives 0 before preparation and one per source after it.
int32_t WhichImpliesWitCount(const WhichImpliesWit *wit) {
  if (wit == nullptr || wit->cache == nullptr) return 0;
  return WitnessPrintItemListCount(wit->cache->list);
}

// ---- Return checks ------------------------------------------------------------------

ReturnCheckWit *ReturnCheckWitNew(ReturnStateList *state, AssertionList *targets,
                                  StringList *scopes, ReturnCheckWit *next) {
  ReturnCheckWit *w = NewZeroed<ReturnCheckWit>();
  // The location is that of the first return state, not the current one, because these witnesses
  // are built after the return statement was passed. It is a copy, as the state frees its own.
  w->location = SourceLocationCopy(state != nullptr ? state->location : nullptr);
  w->state = state;
  w->targets = targets;
  w->scopes = scopes;
  w->cache = WitnessPrintItemListNew();
  w->next = next;
  return w;
}

int32_t ReturnCheckWitCount(const ReturnCheckWit *wit) {
  return wit == nullptr ? 0 : WitnessPrintItemListCount(wit->cache);
}

// Moves the assertion out of every return state into a cache item, leaving null behind. It can
// therefore run only once on a witness: a second run would find no source to work on.
void ReturnCheckWitGetPrinting(ReturnCheckWit *list, SymbolEnv *env) {
  for (ReturnCheckWit *w = list; w != nullptr; w = w->next) {
    for (ReturnStateList *st = w->state; st != nullptr; st = st->next) {
      // Nothing reads the returned state's assertion but its printing.
      PreparedPair pair =
          PreparePairTaking(std::exchange(st->assertion, nullptr), w->targets, true, env);
      // A cell that stores its own address is executor bookkeeping, kept
      // only when a target speaks about that address.
      SepList *kept = nullptr;
      // Takes the source's cells apart one by one and rebuilds the list from those that stay, so
      // next is read before the node is unlinked or freed.
      for (SepList *n = pair.source->sep_list; n != nullptr;) {
        SepList *next = n->next;
        Sep *sep = n->sep;
        // The sign of such a cell is that value and address are equal terms, as in a cell at
        // address v that stores v.
        bool drop = sep->tag == SEP_DATA_AT &&
                    ExprValEqual(sep->data_at.value, sep->data_at.addr);
        if (drop) {
          for (AssertionList *t = pair.targets; t != nullptr; t = t->next) {
            // One target with a cell at this address is enough to keep the source's cell, because
            // that target needs it to be matched.
            if (t->assertion != nullptr &&
                SepListFindByAddr(t->assertion->sep_list, sep->data_at.addr) != nullptr) {
              drop = false;
              break;
            }
          }
        }
        if (drop) {
          // Cut off first, since freeing the list from this node on would take the cells not yet
          // looked at with it.
          n->next = nullptr;
          SepListFree(n);
        } else {
          // Unlinked before joining, so just this cell is added to those kept and not the rest of
          // the list.
          n->next = nullptr;
          kept = SepListConcat(kept, n);
        }
        n = next;
      }
      pair.source->sep_list = kept;
      // The pair and everything in it pass to the cache here, after the cells have been filtered.
      w->cache = AppendPrepared(pair, env, w->cache);
    }
  }
}

namespace {

// The returned states' assertions and values are taken when `take`, copied
// otherwise.
ReturnCheckWit *BuildReturnChecks(ReturnStateList *states, const StringList *scopes,
                                  FuncSpec *specs, SymbolEnv *env, bool take) {
  ReturnCheckWit *built = nullptr;
  // True when there is exactly one specification; the targets' branch names are then removed
  // below.
  bool single = specs != nullptr && specs->next == nullptr;
  for (ReturnStateList *st = states; st != nullptr; st = st->next) {
    // Every state becomes a list of one and so gets its own witness. Taking swaps null into the
    // original, which its owner can then free without releasing the same assertion or value twice.
    ReturnStateList *copy = take
                                ? ReturnStateListPrepend(std::exchange(st->assertion, nullptr),
                                                         std::exchange(st->value, nullptr), nullptr)
                                : ReturnStateListPrepend(AssertionDeepCopy(st->assertion),
                                                         ExprValDeepCopy(st->value), nullptr);
    // Whatever location the new node came with is replaced by that of the return statement, which
    // ReturnCheckWitNew then copies into the witness.
    SourceLocationFree(copy->location);
    copy->location = SourceLocationCopy(st->location);
    LocalsReleaseAll(copy->assertion, env);
    // The assertion itself says which specification its path was run under; without that name no
    // postcondition can be chosen.
    if (copy->assertion == nullptr || copy->assertion->spec_name == nullptr) {
      FatalInternalError("return state has no function specification name");
    }
    FuncSpec *spec = specs;
    // The first specification with this name is used; those without a name are passed over.
    while (spec != nullptr &&
           (spec->name == nullptr || strcmp(spec->name, copy->assertion->spec_name) != 0)) {
      spec = spec->next;
    }
    if (spec == nullptr) FatalInternalError("missing verification spec for returned state");
    // Value and postcondition have to agree: a value without a return binder stops the run, and so
    // does a binder without a value. The hints are added before each stop so that they go out with
    // the error.
    bool has_binder = spec->post.ret.kind == SPEC_RETURN_VALUE;
    if (copy->value != nullptr && !has_binder) {
      char *text = ReturnStateToStr(copy, env);
      AddErrorHint("Returned value:\n%s\n", text != nullptr ? text : "");
      free(text);
      AddErrorHint("Selected spec: %s\n", spec->name);
      FatalSymexecError(
          "Void function returns a value, but the selected Ensure clause does not define "
          "`__return'");
    }
    if (copy->value == nullptr && has_binder) {
      char *text = ReturnStateToStr(copy, env);
      AddErrorHint("Return statement state:\n%s\n", text != nullptr ? text : "");
      free(text);
      AddErrorHint("Selected spec: %s\n", spec->name);
      FatalSymexecError(
          "Non-void function reaches a return statement without a return value, but the "
          "selected Ensure clause expects `__return'");
    }
    AssertionList *targets = FuncSpecPostWithResult(&spec->post, copy->value);
    // Several states may use the same postcondition, so its binders are renewed for every use and
    // do not coincide between witnesses.
    AsrtListFreshenBinders(targets, env);
    if (single) {
      for (AssertionList *t = targets; t != nullptr; t = t->next) {
        if (t->assertion == nullptr) continue;
        free(t->assertion->branch_name);
        t->assertion->branch_name = nullptr;
      }
    }
    // Each witness frees its own scopes, so it gets a copy; appending keeps the witnesses in the
    // order of the return states.
    built = ReturnCheckWitListConcat(
        built, ReturnCheckWitNew(copy, targets, StringListCopy(scopes), nullptr));
  }
  return built;
}

// Turns the final state into return witnesses, prepares and checks them, and appends them to the
// set. A null state adds nothing, and a kind other than WITH_VAL or NORMAL is fatal.
void CollectReturnChecks(SymState *post, FuncSpec *specs, SymbolEnv *env, WitnessSet *set,
                         bool take) {
  if (post == nullptr) return;
  ReturnGroupList *groups = nullptr;
  ReturnGroupList *own = nullptr;  // the group made for a NORMAL state
  switch (post->t) {
    case WITH_VAL:
      groups = post->with_val;
      break;
    case NORMAL: {
      // A NORMAL state has reached the end without a return statement; its assertions are wrapped
      // as return states so that both kinds share the steps below.
      ReturnStateList *states = take ? ReturnStateListTakingAssertions(post->normal)
                                     : ReturnStateListFromAssertions(post->normal, nullptr);
      own = ReturnGroupNew(states, StringListNew(), nullptr);
      groups = own;
      break;
    }
    default:
      FatalSymexecError("ReturnCheckWitCollect: Unexpected pre state type");
  }
  ReturnCheckWit *collected = nullptr;
  for (ReturnGroupList *g = groups; g != nullptr; g = g->next) {
    // Works on a copy, because the group may belong to the caller's state, which must not gain a
    // scope.
    StringList *scopes = StringListCopy(g->scopes);
    if (scopes == nullptr) scopes = StringListNew();
    // Makes sure that "core" is among the scopes: a group with just "local" is checked with both,
    // and a group without any with "core" alone.
    if (!StringListHas(scopes, "core")) scopes = StringListAppend(xstrdup("core"), scopes);
    // The group made here is ours to take from.
    ReturnCheckWit *built =
        BuildReturnChecks(g->states, scopes, specs, env, take || own != nullptr);
    // Every witness has its own copy by now, so this one can go.
    StringListFree(scopes);
    // Has to come before the check, because afterwards the states' assertions live only in the
    // cache items.
    ReturnCheckWitGetPrinting(built, env);
    collected = ReturnCheckWitListConcat(collected, built);
  }
  // Null for a WITH_VAL state, whose groups belong to post and stay with it.
  ReturnGroupListFree(own);
  // Checked before joining the set, so witnesses collected by earlier calls are not checked again
  // here.
  ReturnCheckWitCheck(collected, env);
  set->return_check = ReturnCheckWitListConcat(set->return_check, collected);
}

}  // namespace

// Leaves the states unchanged and does not prepare the witnesses; the caller runs
// ReturnCheckWitGetPrinting on the result when it needs the cache.
ReturnCheckWit *ReturnCheckWitBuild(ReturnStateList *states, const StringList *scopes,
                                    FuncSpec *specs, SymbolEnv *env) {
  return BuildReturnChecks(states, scopes, specs, env, false);
}

void ReturnCheckWitCollect(SymState *post, FuncSpec *specs, SymbolEnv *env, WitnessSet *set) {
  CollectReturnChecks(post, specs, env, set, false);
}

// Moves assertions and values out of post instead of copying them, so afterwards post is fit for
// release but not for reading its states.
void ReturnCheckWitCollectTaking(SymState *post, FuncSpec *specs, SymbolEnv *env, WitnessSet *set) {
  CollectReturnChecks(post, specs, env, set, true);
}

// ---- Partial solves -------------------------------------------------------------------

PartialSolveWit *PartialSolveWitNew(Assertion *source, Assertion *target, Assertion *frame,
                                    Assertion *pure, const BinderGroup *binders,
                                    StringList *scopes, SymbolEnv *env) {
  // Takes over source, target, frame, pure and scopes, and copies the binders. Builds the printed
  // goal "source entails target joined with frame" and, when there is a pure part, a second goal
  // for it.
  PartialSolveWit *w = NewZeroed<PartialSolveWit>();
  w->location = CopyCurrentLocation();
  w->scopes = scopes;
  w->source = source;
  w->target = target;
  w->frame = frame;
  w->pure = pure;
  BinderGroupInit(&w->binders);
  if (binders != nullptr) BinderGroupCopy(&w->binders, binders);
  w->names = PrintNameMapNew(env);

  // The copies share their facts with the witness's own assertions.
  Assertion *framed = AssertionCopySharingFacts(frame);
  // A missing frame becomes an empty assertion, so that the merge below and the binders have
  // something to attach to.
  if (framed == nullptr) framed = AssertionNew();
  // The binders go onto the target side, where they range over target and frame together once the
  // two are merged.
  BinderGroupMerge(&framed->exist_list, &w->binders);
  Assertion *merged = AssertionMerge(AssertionDeepCopy(target), framed);
  w->print_source = AssertionCopySharingFacts(source);
  w->print_targets = AssertionListPrepend(merged, AssertionListEmpty());
  // The same steps in the same order as for the cached pairs: prune, cancel local cells, drop the
  // source's existentials, collect names.
  AssertionListPruneUnusedExists(w->print_targets, env);
  EliminateLocal(w->print_source, w->print_targets, env, &w->subst_text);
  AssertionListRemoveExistsOf(w->print_source, w->print_targets);
  CollectEntailmentPrintNames(w->print_source, w->print_targets, w->names, env);

  bool no_props = pure == nullptr || pure->prop_list == nullptr;
  // With neither propositions nor function specifications in pure, the second pair stays null, and
  // the printable copy then falls back to the first.
  if (no_props && (pure == nullptr || FPSpecListIsEmpty(pure->fp_spec_list))) return w;
  // With binders left, the second pair repeats the whole first goal instead of stating pure alone,
  // and the substitution text already written fits both.
  if (BinderGroupSize(&w->binders) != 0) {
    w->pure_source = AssertionCopySharingFacts(w->print_source);
    w->pure_targets = AssertionListDeepCopy(w->print_targets);
    return w;
  }
  // The record has one text for both pairs. From here on it belongs to the second goal, so the
  // lines of the first are dropped before elimination writes new ones.
  free(w->subst_text);
  w->subst_text = nullptr;
  // Starts from source again and not from print_source, whose local cells may already have been
  // cancelled against a different target.
  w->pure_source = AssertionCopySharingFacts(source);
  w->pure_targets = AssertionListPrepend(AssertionDeepCopy(pure), AssertionListEmpty());
  AssertionListPruneUnusedExists(w->pure_targets, env);
  EliminateLocal(w->pure_source, w->pure_targets, env, &w->subst_text);
  AssertionListRemoveExistsOf(w->pure_source, w->pure_targets);
  // Adds to the map that already holds the first pair's names, so one map serves both goals.
  CollectEntailmentPrintNames(w->pure_source, w->pure_targets, w->names, env);
  return w;
}

// ---- Function calls ---------------------------------------------------------------------

FuncCallWit *FuncCallWitNew(SpecPreInstance *pre, AssertionList *posts, BinderGroup with,
                            const char *spec_name, Assertion *caller, Assertion *frame,
                            FuncCallWit *list) {
  // Takes over pre, posts, the content of with, caller and frame; the specification name is
  // copied, so the caller's string may go.
  FuncCallWit *w = NewZeroed<FuncCallWit>();
  w->pre = pre;
  w->posts = posts;
  w->with = with;
  w->spec_name = xstrdup(spec_name);
  w->line = CurrentLine;
  w->flag = 0;
  w->caller = caller;
  w->frame = frame;
  w->next = list;
  return w;
}

// Builds the states after a call, one per postcondition branch joined with the frame. The witness
// is only read, and the new list is the caller's.
AssertionList *FuncCallWitPostStates(const FuncCallWit *wit) {
  AssertionList *out = AssertionListEmpty();
  if (wit == nullptr) return out;
  for (const AssertionList *p = wit->posts; p != nullptr; p = p->next) {
    // Copied anew for every branch, because merging uses the frame up and the witness must keep
    // its own.
    Assertion *frame = AssertionDeepCopy(wit->frame);
    Assertion *branch = AssertionDeepCopy(p->assertion);
    // A branch without an assertion counts as an empty one, so its state is just the frame.
    if (branch == nullptr) branch = AssertionNew();
    out = AssertionListAppend(frame != nullptr ? AssertionMerge(branch, frame) : branch, out);
  }
  return out;
}

AssertionList *FuncCallWitListPostStates(const FuncCallWit *list) {
  AssertionList *out = AssertionListEmpty();
  for (const FuncCallWit *w = list; w != nullptr; w = w->next) {
    out = AssertionListConcat(out, FuncCallWitPostStates(w));
  }
  return out;
}

// ---- Witness sets -------------------------------------------------------------------------

WitnessSet *WitnessSetNew() { return NewZeroed<WitnessSet>(); }

// Frees the witnesses of every kind with the set, so pointers to single witnesses end here; the
// seek hints own nothing.
void WitnessSetFree(WitnessSet *set) {
  if (set == nullptr) return;
  AsmEvidenceListFree(set->asm_evidence);
  SafetyCheckerWitListFree(set->safety);
  EntailWitListFree(set->entail);
  ReturnCheckWitListFree(set->return_check);
  WhichImpliesWitListFree(set->which_implies);
  PartialSolveWitListFree(set->partial_solve);
  FuncCallWitListFree(set->func_call);
  free(set);
}

// Moves b's lists behind a's and frees b's record, so only the returned set may be used. A set
// merged with itself is returned unchanged, since linking its lists to themselves would form
// rings.
WitnessSet *WitnessSetMerge(WitnessSet *a, WitnessSet *b) {
  if (a == nullptr) return b;
  if (b == nullptr || b == a) return a;
  // Each hint must be null or a node of its own list. b's hints stay valid after the move and
  // become a's, so repeated merges do not walk the growing lists from the start; code that frees
  // single nodes has to reset them.
  WitnessTails *seek = &a->seek;
  AppendAfterTail(&a->safety, &seek->safety, b->safety, b->seek.safety);
  AppendAfterTail(&a->entail, &seek->entail, b->entail, b->seek.entail);
  AppendAfterTail(&a->return_check, &seek->return_check, b->return_check, b->seek.return_check);
  AppendAfterTail(&a->which_implies, &seek->which_implies, b->which_implies, b->seek.which_implies);
  AppendAfterTail(&a->partial_solve, &seek->partial_solve, b->partial_solve, b->seek.partial_solve);
  AppendAfterTail(&a->func_call, &seek->func_call, b->func_call, b->seek.func_call);
  a->asm_evidence = AsmEvidenceListAppend(a->asm_evidence, b->asm_evidence);
  free(b);
  return a;
}

// Gives no hint for wit, so the stored one stops at the node before it and the next append takes
// the remaining steps.
void WitnessSetAppendSafety(WitnessSet *set, SafetyCheckerWit *wit) {
  AppendAfterTail(&set->safety, &set->seek.safety, wit);
}

// Takes the set over but copies the function name. The new entry goes in front, so the functions
// stand in reverse order of their adding.
VerifiedProgram *VerifiedProgramPrepend(const char *function, WitnessSet *set,
                                        VerifiedProgram *list) {
  VerifiedProgram *node = static_cast<VerifiedProgram *>(xmalloc(sizeof(VerifiedProgram)));
  node->function = xstrdup(function);
  node->witnesses = set;
  node->next = list;
  return node;
}

void VerifiedProgramFree(VerifiedProgram *list) {
  while (list != nullptr) {
    VerifiedProgram *next = list->next;
    free(list->function);
    WitnessSetFree(list->witnesses);
    free(list);
    list = next;
  }
}

int32_t WitnessSetAsmObligationCount(const WitnessSet *set) {
  if (set == nullptr) return 0;
  return AsmEvidenceListCheck(set->asm_evidence);
}

// ---- Printable copies -----------------------------------------------------------------------

PrintableWitness *PrintableWitnessNew(const SourceLocation *location, int32_t result,
                                      const char *source, const char *target,
                                      PrintableWitness *next) {
  // Location and both texts are copied, so the arguments remain the caller's to free.
  PrintableWitness *p = NewZeroed<PrintableWitness>();
  p->location = SourceLocationCopy(location);
  p->result = result;
  p->source = xstrdup(source);
  p->target = xstrdup(target);
  p->next = next;
  return p;
}

PrintableWitness *PrintableWitnessListConcat(PrintableWitness *a, PrintableWitness *b) {
  return WitListConcat(a, b);
}

void PrintableWitnessListFree(PrintableWitness *list) {
  WitListFree(list, [](PrintableWitness *p) {
    SourceLocationFree(p->location);
    free(p->source);
    free(p->target);
    free(p);
  });
}

namespace {

// Appends a record, taking over both texts: linked at *end, the last link of
// a list, which then moves past it (a function's thousands of obligations
// are not walked once per item).
void AppendPrintable(PrintableWitness ***end, const SourceLocation *location, int32_t result,
                     char *source, char *target) {
  // PrintableWitnessNew makes its own copies, so the texts handed over are freed right after it;
  // they may be null when just results are wanted.
  PrintableWitness *p = PrintableWitnessNew(location, result, source, target, nullptr);
  free(source);
  free(target);
  **end = p;
  *end = &p->next;
}

// One record per source, each with its own item's result (the items follow
// the sources), as the proof files take them.
void AppendEntailPrintable(EntailWit *w, bool texts, SymbolEnv *env, PrintableWitness ***end) {
  // Moves along with the sources: the first item answers for the first source, and so on.
  WitnessPrintItem *item = w->cache != nullptr ? w->cache->head : nullptr;
  for (const AssertionList *s = w->sources; s != nullptr; s = s->next) {
    // When there are fewer items than sources, the remaining sources count as unproved unless
    // all_proved is set.
    const int32_t result = WitnessItemProved(item, w->all_proved) ? 1 : 0;
    if (item != nullptr) item = item->next;
    if (!texts) {
      AppendPrintable(end, w->location, result, nullptr, nullptr);
      continue;
    }
    // The texts come from the witness's own assertions and not from the cache, so local cells are
    // cancelled here whatever the scopes were. The copies keep the witness unchanged.
    Assertion *source = AssertionDeepCopy(s->assertion);
    AssertionList *targets = AssertionListDeepCopy(w->targets);
    EliminateLocalQuiet(source, targets, env);
    AppendPrintable(end, w->location, result, AssertionToUserStr(source, env),
                    AssertionListToUserStr(targets, env));
    AssertionFree(source);
    AssertionListFree(targets);
  }
}

// Older witnesses (later in the list) come first.
PrintableWitness *EntailPrintable(EntailWit *list, bool texts, SymbolEnv *env) {
  size_t n = 0;
  for (EntailWit *w = list; w != nullptr; w = w->next) n++;
  // Leaves before the allocation, so xmalloc is not asked for zero bytes.
  if (n == 0) return nullptr;
  EntailWit **order = static_cast<EntailWit **>(xmalloc(n * sizeof(EntailWit *)));
  size_t i = 0;
  // The list links forward only, so its nodes are noted in an array and visited from the back: w3,
  // w2, w1 comes out as w1, w2, w3.
  for (EntailWit *w = list; w != nullptr; w = w->next) order[i++] = w;
  PrintableWitness *out = nullptr;
  PrintableWitness **end = &out;
  while (i > 0) AppendEntailPrintable(order[--i], texts, env, &end);
  free(order);
  return out;
}

// Texts of each obligation, or null for both when they are not wanted.
struct Texts {
  bool wanted;
  SymbolEnv *env;
  // Gives a new string that AppendPrintable takes over and frees, or null without any rendering.
  char *Of(Assertion *a) const { return wanted ? AssertionToUserStr(a, env) : nullptr; }
  char *Of(AssertionList *l) const {
    return wanted ? AssertionListToUserStr(l, env) : nullptr;
  }
  char *WithReturn(Assertion *a, const ExprVal *ret) const {
    return wanted ? AssertionWithReturnToUserStr(a, ret, env) : nullptr;
  }
  char *WithReturn(AssertionList *l, const ExprVal *ret) const {
    return wanted ? AssertionListWithReturnToUserStr(l, ret, env) : nullptr;
  }
};

// Copies every obligation into records that no longer depend on the set. The order within a kind
// follows the set's list, except for entailments, which are turned round.
PrintableWitnessSet *ToPrintable(WitnessSet *set, bool texts, SymbolEnv *env) {
  if (set == nullptr) return nullptr;
  const Texts text{texts, env};
  PrintableWitnessSet *p = NewZeroed<PrintableWitnessSet>();
  p->asm_obligations = WitnessSetAsmObligationCount(set);
  p->entail = EntailPrintable(set->entail, texts, env);
  // These point at the place where the next record is linked, at first the head field itself, so
  // the first append needs no special case.
  PrintableWitness **safety = &p->safety;
  PrintableWitness **return_check = &p->return_check;
  PrintableWitness **which_implies = &p->which_implies;
  PrintableWitness **partial_solve = &p->partial_solve;
  for (SafetyCheckerWit *w = set->safety; w != nullptr; w = w->next) {
    AppendPrintable(&safety, w->location, w->cache.result, text.Of(w->cache.source),
                    text.Of(w->cache.targets));
  }
  for (ReturnCheckWit *w = set->return_check; w != nullptr; w = w->next) {
    if (w->cache == nullptr) continue;
    // Still there after preparation, which moved the state's assertion away but left its value.
    const ExprVal *ret = w->state != nullptr ? w->state->value : nullptr;
    for (WitnessPrintItem *i = w->cache->head; i != nullptr; i = i->next) {
      AppendPrintable(&return_check, w->location, i->result, text.WithReturn(i->source, ret),
                      text.WithReturn(i->targets, ret));
    }
  }
  for (WhichImpliesWit *w = set->which_implies; w != nullptr; w = w->next) {
    if (w->cache == nullptr || w->cache->list == nullptr) continue;
    for (WitnessPrintItem *i = w->cache->list->head; i != nullptr; i = i->next) {
      AppendPrintable(&which_implies, w->location, i->result, text.Of(i->source),
                      text.Of(i->targets));
    }
  }
  for (PartialSolveWit *w = set->partial_solve; w != nullptr; w = w->next) {
    // Shows the second goal when one was built. Either way a partial solve gives a single record
    // with a single result.
    bool second = w->pure_source != nullptr;
    AppendPrintable(&partial_solve, w->location, w->result,
                    text.Of(second ? w->pure_source : w->print_source),
                    text.Of(second ? w->pure_targets : w->print_targets));
  }
  return p;
}

}  // namespace

PrintableWitnessSet *WitnessSetToPrintable(WitnessSet *set, SymbolEnv *env) {
  return ToPrintable(set, true, env);
}

// Gives the same number of records in the same order as the form with texts, but renders no
// assertion, which saves most of the work.
PrintableWitnessSet *WitnessSetToPrintableResults(WitnessSet *set, SymbolEnv *env) {
  return ToPrintable(set, false, env);
}

void PrintableWitnessSetFree(PrintableWitnessSet *set) {
  if (set == nullptr) return;
  PrintableWitnessListFree(set->entail);
  PrintableWitnessListFree(set->safety);
  PrintableWitnessListFree(set->return_check);
  PrintableWitnessListFree(set->which_implies);
  PrintableWitnessListFree(set->partial_solve);
  free(set);
}

// Keeps locations and results. The pointers are set to null, so freeing the set later does not
// release the texts again.
void PrintableWitnessSetDropTexts(PrintableWitnessSet *set) {
  if (set == nullptr) return;
  for (PrintableWitness *list :
       {set->entail, set->safety, set->return_check, set->which_implies, set->partial_solve}) {
    for (PrintableWitness *w = list; w != nullptr; w = w->next) {
      free(w->source);
      free(w->target);
      w->source = nullptr;
      w->target = nullptr;
    }
  }
}

// ---- Solve results ----------------------------------------------------------------------------

HashMap *SolveResultMappingNew() {
  // Keys are variable ids stored as integers and need no freeing; the values are expressions that
  // the map owns and frees.
  return HashMapNew(IntKeyHash, IntKeyEqual, IntKeyNoFree, ExprValFreeCallback);
}

// Takes over everything it is given, including the content of binders, which is passed by value.
SolveResult *SolveResultNew(Assertion *residual, BinderGroup binders, HashMap *mapping,
                            WitnessSet *witnesses) {
  SolveResult *r = NewZeroed<SolveResult>();
  r->residual = residual;
  r->binders = binders;
  r->exist_mapping = mapping;
  r->witnesses = witnesses;
  return r;
}

// For a caller that has taken residual and witnesses for itself: those two are left alone and the
// rest is freed.
void SolveResultFreeShell(SolveResult *result) {
  if (result == nullptr) return;
  BinderGroupFree(&result->binders);
  HashMapFree(result->exist_mapping);
  free(result);
}

void SolveResultFree(SolveResult *result) {
  if (result == nullptr) return;
  AssertionFree(result->residual);
  WitnessSetFree(result->witnesses);
  SolveResultFreeShell(result);
}

// Moves every instantiation from source's map into destination's and removes the instantiated
// binders from target. Without a destination map the values are freed, but the binders still go.
void SolveResultAbsorbMapping(SolveResult *destination, SolveResult *source, Assertion *target) {
  if (source == nullptr || source->exist_mapping == nullptr) return;
  HashMap *from = source->exist_mapping;
  if (destination != nullptr && destination->exist_mapping == from) {
    // The instantiations are already the destination's: moving an entry back
    // into its own map makes it the newest again (the loop never ends) and
    // substituting into the map's values frees the value being moved. Only
    // the binders leave the target.
    if (target == nullptr) return;
    for (HashMapEntry *e = from->newest; e != nullptr; e = e->older) {
      // An entry without a value is not instantiated yet, so its binder stays in the target.
      if (e->value == nullptr) continue;
      BinderGroupRemoveById(&target->exist_list, static_cast<int32_t>(HashKeyToInt(e->key)));
    }
    return;
  }
  // Each round removes the newest entry, even one with a null value, so the loop ends with an
  // empty map. The null callback keeps the value from being freed on removal and hands it over
  // here.
  while (from->newest != nullptr) {
    void *key = from->newest->key;
    int32_t id = static_cast<int32_t>(HashKeyToInt(key));
    ExprVal *value = static_cast<ExprVal *>(HashMapRemove(from, key, nullptr));
    if (value == nullptr) continue;
    if (target != nullptr) BinderGroupRemoveById(&target->exist_list, id);
    HashMap *into = destination != nullptr ? destination->exist_mapping : nullptr;
    if (into == nullptr) {
      ExprValFree(value);
      continue;
    }
    ExprVal *var = ExprValNewVar(id);
    // Values already in the map may mention this variable: with 3 -> x7 + 1 held, absorbing 7 -> 5
    // first makes that 3 -> 5 + 1. The new entry goes in after the loop, so the value is not
    // substituted into itself.
    for (HashMapEntry *e = into->newest; e != nullptr; e = e->older) {
      e->value = ExprValSubst(static_cast<ExprVal *>(e->value), var, value);
    }
    ExprValFree(var);
    HashMapInsert(into, IntToHashKey(id), value);
  }
}

// ---- Prefill values -------------------------------------------------------------------------

InstValue *InstValueOfExprVal(ExprVal *expr) {
  // Takes expr over; the tag tells InstValueFree which kind of content to release.
  InstValue *v = NewZeroed<InstValue>();
  v->tag = INST_VALUE_EXPR;
  v->expr = expr;
  return v;
}

InstValue *InstValueOfPolyType(PolyType *type) {
  InstValue *v = NewZeroed<InstValue>();
  v->tag = INST_VALUE_TYPE;
  v->type = type;
  return v;
}

void InstValueFree(void *value) {
  InstValue *v = static_cast<InstValue *>(value);
  if (v == nullptr) return;
  // Both known tags return from inside the switch, so only an unknown one reaches the fatal error.
  // A new tag needs its own case here.
  switch (static_cast<InstValueTag>(v->tag)) {
    case INST_VALUE_EXPR:
      ExprValFree(v->expr);
      free(v);
      return;
    case INST_VALUE_TYPE:
      PolyTypeFree(v->type);
      free(v);
      return;
  }
  FatalInternalError("InstValueFree: unknown tag %d", v->tag);
}

InstPair *InstPairNew(void *first, void *second) {
  InstPair *p = NewZeroed<InstPair>();
  p->first = first;
  p->second = second;
  return p;
}

// ---- Entailment contexts ----------------------------------------------------------------------

void AssertionListRemoveExistsOf(Assertion *assertion, AssertionList *list) {
  // With 4 bound by the source and 4 and 9 by a target, the target keeps 9 alone, and its 4 then
  // means the source's variable.
  if (assertion == nullptr) return;
  size_t n = BinderGroupSize(&assertion->exist_list);
  for (AssertionList *l = list; l != nullptr; l = l->next) {
    if (l->assertion == nullptr) continue;
    for (size_t i = 0; i < n; i++) {
      int32_t id = BinderGroupAt(&assertion->exist_list, i)->id;
      if (BinderGroupFindById(&l->assertion->exist_list, id) != nullptr) {
        BinderGroupRemoveById(&l->assertion->exist_list, id);
      }
    }
  }
}

// ---- Local-cell elimination --------------------------------------------------------------

namespace {

// The id of a bare logic variable (an application without arguments), or -1.
int64_t BareVarId(const ExprVal *term) {
  // Type arguments count as arguments too, so an applied or instantiated symbol is not a bare
  // variable and gives -1.
  if (term == nullptr || term->tag != EXPR_VAL_APP || term->app.ref.kind != LOGIC_REF_FREE) {
    return -1;
  }
  if (!PolyTypeListIsEmpty(term->app.type_args) || !ExprValListIsEmpty(term->app.args)) return -1;
  return LogicVarRefId(&term->app.ref);
}

Sep *FirstCellAt(Assertion *assertion, const ExprVal *addr) {
  SepList *node = SepListFindByAddr(assertion->sep_list, addr);
  return node != nullptr ? node->sep : nullptr;
}

// Removes one cell at most, the same one that FirstCellAt returns, so testing a cell and removing
// it stay in step.
void RemoveFirstCellAt(Assertion *assertion, const ExprVal *addr) {
  SepList *node = SepListFindByAddr(assertion->sep_list, addr);
  if (node != nullptr) assertion->sep_list = SepListRemove(node, assertion->sep_list);
}

// Whether the target can give up its cell at addr against the source cell.
bool TargetQualifies(Assertion *target, const Sep *cell, const ExprVal *addr) {
  // Against a source cell holding 5, a target cell of the same type qualifies if it holds 5, or a
  // variable that the target itself binds, which can then become 5. A cell holding 6, or a
  // variable bound elsewhere, does not.
  if (target == nullptr) return false;
  Sep *other = FirstCellAt(target, addr);
  if (other == nullptr || other->tag != cell->tag) return false;
  // A char claim must not be settled by an int cell's value.
  const StoreCType *mine = cell->tag == SEP_DATA_AT ? cell->data_at.type : cell->undef_data_at.type;
  const StoreCType *theirs =
      other->tag == SEP_DATA_AT ? other->data_at.type : other->undef_data_at.type;
  if (!StoreCTypeEqual(mine, theirs)) return false;
  // An undefined cell has no value to compare, so tag and type settle it.
  if (cell->tag != SEP_DATA_AT) return true;
  if (ExprValEqual(other->data_at.value, cell->data_at.value)) return true;
  int64_t id = BareVarId(other->data_at.value);
  return id >= 0 && BinderGroupFindById(&target->exist_list, static_cast<int32_t>(id)) != nullptr;
}

// Adds one line such as "v -> 5" behind the text so far. The whole string is built anew and the
// old one freed, so *text must be null or a malloc string.
void AppendSubstText(char **text, const ExprVal *var, const ExprVal *value, SymbolEnv *env) {
  char *left = ExprValToStrInner(var, env);
  char *right = ExprValToStrInner(value, env);
  char *grown = xformat("%s%s -> %s\n", *text != nullptr ? *text : "",
                        left != nullptr ? left : "?", right != nullptr ? right : "?");
  free(left);
  free(right);
  free(*text);
  *text = grown;
}

}  // namespace

// The cells of locals that both sides hold at the same address cancel, so a
// goal does not repeat the executor's bookkeeping of local variables.
void EliminateLocal(Assertion *source, AssertionList *targets, SymbolEnv *env, char **text) {
  if (source == nullptr || source->local_list == nullptr) return;
  // Locals are handled in turn and see earlier substitutions. With x holding 5 and y holding 6
  // against a target binding v in both cells, x cancels and turns v into 5; y then holds 5 against
  // 6, does not qualify, and stays visible in the goal.
  for (LocalListEntry *e = source->local_list->head; e != nullptr; e = e->next) {
    const ExprVal *addr = e->value;
    if (e->kind != T_LOCAL_PLAIN || addr == nullptr) continue;
    Sep *cell = FirstCellAt(source, addr);
    if (cell == nullptr || (cell->tag != SEP_DATA_AT && cell->tag != SEP_UNDEF_DATA_AT)) continue;
    // All or nothing: the targets share one source, so its cell may go only when every target can
    // give up its own. With no targets at all this stays true and the source cell is removed.
    bool all = true;
    for (AssertionList *t = targets; t != nullptr && all; t = t->next) {
      all = TargetQualifies(t->assertion, cell, addr);
    }
    if (!all) continue;
    for (AssertionList *t = targets; t != nullptr; t = t->next) {
      Sep *other = FirstCellAt(t->assertion, addr);
      if (cell->tag == SEP_DATA_AT &&
          !ExprValEqual(other->data_at.value, cell->data_at.value)) {
        // The id and the text line are taken from the target's cell before that cell is removed.
        int32_t id = static_cast<int32_t>(BareVarId(other->data_at.value));
        if (text != nullptr) AppendSubstText(text, other->data_at.value, cell->data_at.value, env);
        RemoveFirstCellAt(t->assertion, addr);
        // Replaces the variable in the whole target, so its other facts about the variable now
        // speak about the source's value.
        t->assertion = AsrtSubstFreeVar(t->assertion, id, cell->data_at.value);
      } else {
        RemoveFirstCellAt(t->assertion, addr);
      }
    }
    // Comes last, because the value put into the targets is read from this cell.
    RemoveFirstCellAt(source, addr);
  }
}

// Does the same elimination without recording the substitutions, for callers that only need the
// shortened goal.
void EliminateLocalQuiet(Assertion *source, AssertionList *targets, SymbolEnv *env) {
  EliminateLocal(source, targets, env, nullptr);
}
