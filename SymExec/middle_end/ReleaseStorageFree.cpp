// Releasing the storage of locals, compound literals and temporary records
// when their lifetime ends (declared in ReleaseStorage.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "SymExec/Trans/Cexpr.h"
#include "SymExec/middle_end/RecordStorage.h"
#include "SymExec/middle_end/ReleaseStorage.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/basic_format.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/lower.h"
#include "assertions/lower_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "assertions/record_names.h"
#include "assertions/state_list.h"
#include "assertions/user_format.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "strategy/array_builtin.h"

namespace {

// Given as the location in the message ReleaseScopeStorage raises when a compound literal's
// metadata entry cannot be found again.
constexpr const char *kPath = "SymExec/middle_end/ReleaseStorage";

// The twelve shapes of a record array predicate.
const char *const kShapeWords[] = {
    "full",      "undef_full",      "mixed_full", "full_shape",      "missing_i",
    "seg",       "missing_i_shape", "seg_shape",  "undef_missing_i", "undef_seg",
    "mixed_missing_i", "mixed_seg",
};

// --full-auto off while a release application's witnesses are checked: an
// unproved one makes the attempt fail instead of ending the run.
class FullAutoOff {
 public:
  // The flag is a global, so the old value is kept in the object and put back by the destructor,
  // whichever way the block is left. Copying is deleted because two objects holding one saved
  // value would each restore it.
  FullAutoOff() : saved_(ParasFullAuto) { ParasFullAuto = 0; }
  ~FullAutoOff() { ParasFullAuto = saved_; }
  FullAutoOff(const FullAutoOff &) = delete;
  FullAutoOff &operator=(const FullAutoOff &) = delete;

 private:
  int32_t saved_;
};

// A null list counts as proved, since it holds no obligation. Any result other than 1 counts as
// unproved, so one undecided item is enough to reject the whole attempt.
bool ItemsProved(const WitnessPrintItemList *list) {
  if (list == nullptr) return true;
  for (const WitnessPrintItem *i = list->head; i != nullptr; i = i->next) {
    if (i->result != 1) return false;
  }
  return true;
}

// Reads the results stored in the witnesses and computes none itself, so WitnessSetCheck has to
// run first. The func_call list is not looked at. A which_implies witness without a cache is
// passed over, while safety and partial_solve witnesses carry their result directly.
bool AllProved(const WitnessSet *set) {
  for (const EntailWit *w = set->entail; w != nullptr; w = w->next) {
    if (!ItemsProved(w->cache)) return false;
  }
  for (const ReturnCheckWit *w = set->return_check; w != nullptr; w = w->next) {
    if (!ItemsProved(w->cache)) return false;
  }
  for (const WhichImpliesWit *w = set->which_implies; w != nullptr; w = w->next) {
    if (w->cache != nullptr && !ItemsProved(w->cache->list)) return false;
  }
  for (const SafetyCheckerWit *w = set->safety; w != nullptr; w = w->next) {
    if (w->cache.result != 1) return false;
  }
  for (const PartialSolveWit *w = set->partial_solve; w != nullptr; w = w->next) {
    if (w->result != 1) return false;
  }
  return true;
}

// Checks the witnesses of one release application at once; the call record
// is no obligation and goes unchecked.
bool ReleaseWitnessesProved(WitnessSet *set, SymbolEnv *env) {
  if (set == nullptr) return true;
  // The list is freed before the check, and both the head and the seek pointer are cleared.
  // Leaving either set would keep a pointer to freed nodes in a set that is still checked here and
  // freed later by ReleaseSpecApply.
  FuncCallWitListFree(set->func_call);
  set->func_call = nullptr;
  set->seek.func_call = nullptr;
  {
    // The inner block limits the override to the check itself; the previous setting is back before
    // the results are read.
    FullAutoOff off;
    WitnessSetCheck(set, env);
  }
  return AllProved(set);
}

// Expresses a release as a function call: the specification requires the storage and ensures an
// empty assertion, so whatever matches the requirement is consumed and nothing replaces it. The
// ids in with_ids become With variables that the match may instantiate. The input assertion is
// left as it was, and null means this shape did not fit. Callers hand over require and do not
// touch it afterwards.
Assertion *SingleRequireApply(const Assertion *assertion, Assertion *require, IdList *with_ids,
                              SymbolEnv *env) {
  BinderGroup with;
  ContractBindersFromIds(&with, with_ids, env);
  FuncSpec *spec = InternalSpecNew(&with, AssertionListPrepend(require, nullptr),
                                   AssertionListPrepend(AssertionNew(), nullptr), nullptr);
  Assertion *post = ReleaseSpecApply(assertion, spec, env);
  FuncSpecFree(spec);
  return post;
}

// Only predicates whose reference is of the free kind have a name to look up here. Everything else
// gives null, which callers treat as no match. The returned name still belongs to the variable, so
// it must not be freed.
const char *SymbolName(const Sep *sep, SymbolEnv *env) {
  if (sep->tag != SEP_PRED || sep->pred.ref.kind != LOGIC_REF_FREE) return nullptr;
  LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(sep->pred.ref.value), env);
  return var != nullptr ? var->name : nullptr;
}

// By the convention used throughout this code, the first argument of a storage predicate is its
// address. Null covers both non-predicates and predicates without arguments.
const ExprVal *FirstArg(const Sep *sep) {
  if (sep->tag != SEP_PRED || sep->pred.args == nullptr || sep->pred.args->head == nullptr)
    return nullptr;
  return sep->pred.args->head->value;
}

// Written and unwritten cells are treated alike, because releasing storage does not depend on
// whether it holds a value. A null answer also serves callers as the test that an atom is not a
// single cell.
const ExprVal *CellAddr(const Sep *sep) {
  if (sep->tag == SEP_DATA_AT) return sep->data_at.addr;
  if (sep->tag == SEP_UNDEF_DATA_AT) return sep->undef_data_at.addr;
  return nullptr;
}

// Accepts null and does not resolve aliases, so callers pass a type that has gone through
// CTypeResolveAlias.
bool IsRecordCType(const CType *type) {
  return type != nullptr && (type->tag == CTYPE_STRUCT || type->tag == CTYPE_UNION);
}

// The copy gives the target its own node, so the source list can still be walked and freed
// separately. Prepending means collected atoms end up in the reverse of their source order.
void PushCopy(Assertion *target, const Sep *sep) {
  target->sep_list = SepListPrepend(SepDeepCopy(sep), target->sep_list);
}

// Unlinks and frees the node.
void RemoveNode(SepList **link) {
  // After this, *link is already the following node. A loop that goes on after a removal must
  // therefore not advance link, or it would skip an atom.
  SepList *node = *link;
  *link = node->next;
  SepFree(node->sep);
  free(node);
}

// Builds the address of element i as an offset of i counted in elements, not bytes: i = 2 gives
// addr plus the constant 2 over the element type. The base address is copied, and the caller frees
// the result.
ExprVal *ElementAddr(const ExprVal *addr, int32_t i, CType *element) {
  return ExprValNewPtrOffset(ExprValDeepCopy(addr), ExprValNewConst(static_cast<uint64_t>(i)),
                             TransType(element));
}

// A new With variable of category LOGIC_GEN_EXISTS.
int32_t FreshWith(const char *name, Atype *type, SymbolEnv *env) {
  LogicVar *var = EnvNewLogicVar(LOGIC_GEN_EXISTS, name, env);
  LogicVarTypeSet(var, nullptr, type);
  return var->id;
}

// ---- Local variables ------------------------------------------------------

[[noreturn]] void RemoveFailure(Assertion *assertion, ExprVal *addr, const ProgVar *var,
                                int32_t id, SymbolEnv *env) {
  // The hints go with the diagnostic, each ending its line; nothing goes to
  // standard output, which holds the results.
  char *at = ExprValToStrBasic(addr, env);
  // Both texts are rendered before the assertion and the address are freed below. The function
  // takes over those two objects and does not return, so callers need no cleanup after it.
  AddErrorHint("Address found: %s\n", at != nullptr ? at : "");
  free(at);
  char *text = AssertionToStrBasic(assertion, env);
  AddErrorHint("Current assertion is:\n%s\n", text != nullptr ? text : "");
  free(text);
  std::string name = var->name != nullptr ? var->name : "";
  AssertionFree(assertion);
  ExprValFree(addr);
  FatalSymexecError("Fail to Remove Memory Permission of %s:%d", name.c_str(), id);
}

// Step 5: an array of records goes with every record-array shape at its
// address, every cell of its fields and every record predicate of an
// element. 1 when something went.
bool RemoveRecordArrayAtoms(Assertion *assertion, const ExprVal *addr, CType *element,
                            SymbolEnv *env) {
  bool removed = false;
  for (SepList **link = &assertion->sep_list; *link != nullptr;) {
    const Sep *sep = (*link)->sep;
    const ExprVal *cell = CellAddr(sep);
    // Three independent matches: an array shape whose first argument equals addr, an element's
    // record predicate whose address merely mentions addr (mode 1, so the one at addr + 2 is found
    // too), and a field cell somewhere under addr. A cell that is not at a field address stays.
    bool match = RecordArrayShapeAt(sep, element, addr, env) ||
                 RecordPredAt(sep, element, addr, 1, env) ||
                 (cell != nullptr && cell->tag == EXPR_VAL_FIELD_ADDR &&
                  ExprValMentions(cell, addr));
    if (match) {
      // No advance here, since the removal has already moved the following node into *link.
      RemoveNode(link);
      removed = true;
    } else {
      link = &(*link)->next;
    }
  }
  return removed;
}

// Compares only literal constants. A symbolic length does not match even if the state implies that
// it equals n, which leaves such arrays to the strategies.
bool IsConstEqual(const ExprVal *value, uint64_t n) {
  return value != nullptr && value->tag == EXPR_VAL_CONST && value->const_value == n;
}

// Step 7 for an array: the whole-array predicate over (addr, length).
bool RemoveWholeArrayPred(Assertion *assertion, const ExprVal *addr, CType *array,
                          SymbolEnv *env) {
  CType *element = CTypeResolveAlias(array->array.element);
  // The two entries are the written and the unwritten form of the predicate. They stay -1 when the
  // element is neither a record nor a type with a built-in array predicate.
  int32_t ids[2] = {-1, -1};
  if (IsRecordCType(element)) {
    ids[0] = RecordArrayShapeId(element, env, "full");
    ids[1] = RecordArrayShapeId(element, env, "undef_full");
  } else if (arrayBuiltinIndexOfCType(element) >= 0) {
    ids[0] = ArrayPredIdForElemType(element);
    ids[1] = UndefArrayPredIdForElemType(element);
  }
  for (SepList **link = &assertion->sep_list; *link != nullptr; link = &(*link)->next) {
    const Sep *sep = (*link)->sep;
    if (sep->tag != SEP_PRED || sep->pred.ref.kind != LOGIC_REF_FREE) continue;
    int32_t id = static_cast<int32_t>(sep->pred.ref.value);
    if (id != ids[0] && id != ids[1]) continue;
    const ExprValListNode *first = sep->pred.args != nullptr ? sep->pred.args->head : nullptr;
    // Address and length must both agree. For a local declared int a[10] the second argument has
    // to be the constant 10; a predicate over 5 elements stays in place, because removing it would
    // not account for the rest of the array.
    if (first == nullptr || !ExprValEqual(first->value, addr)) continue;
    if (first->next == nullptr || !IsConstEqual(first->next->value, array->array.length)) continue;
    RemoveNode(link);
    return true;
  }
  return false;
}

// Releases an array at addr in *assertion (replaced as it goes); false when
// the state does not describe it, *assertion then being the state reached.
bool ReleaseArrayAt(Assertion **assertion, const ExprVal *addr, CType *array, SymbolEnv *env) {
  CType *element = CTypeResolveAlias(array->array.element);
  // Record elements come first because their storage may be spread over many atoms, which are all
  // swept in one pass. If nothing matched, the later steps still get their chance.
  if (IsRecordCType(element) && RemoveRecordArrayAtoms(*assertion, addr, element, env)) {
    return true;
  }
  if (element != nullptr && element->tag == CTYPE_ARRAY) {
    // A predicate covering the whole nested array at once is preferred; only without one is the
    // array taken apart.
    if (RecordWholePredRemove(*assertion, addr, env) != nullptr) return true;
    // Nested arrays are stored element array by element array.
    for (uint32_t i = 0; i < array->array.length; i++) {
      // For int m[2][3] this recurses at offsets 0 and 1 over the type int[3], and each call then
      // looks for an array of length 3. If the second call fails, the first row is already gone
      // from *assertion, so a false answer leaves a partly released state that the caller cannot
      // simply retry.
      ExprVal *at = ElementAddr(addr, static_cast<int32_t>(i), element);
      bool done = ReleaseArrayAt(assertion, at, element, env);
      ExprValFree(at);
      if (!done) return false;
    }
    return true;
  }
  if (RemoveWholeArrayPred(*assertion, addr, array, env)) return true;
  // Any other shape: let the strategies find the undefined array, or else
  // the array written whole (a loop that wrote every element leaves the
  // segments it wrote, which join into the whole array but not into the
  // undefined one).
  for (int32_t initialized = 0; initialized <= 1; initialized++) {
    IdList *with = nullptr;
    ExprVal *value = nullptr;
    if (initialized) {
      // The content of the array is unknown and irrelevant, so it is a fresh With variable that
      // the match can bind to whatever the state holds. The undefined form has no content and
      // passes no value.
      int32_t id = FreshWith("array_value", EnvPolyTypeOfCType(array, env), env);
      with = IdListCons(static_cast<uint32_t>(id), nullptr);
      value = ExprValNewVar(id);
    }
    Assertion *require = AssertionNew();
    require->sep_list = SepListPrepend(StoragePredNew(ExprValDeepCopy(addr), array, initialized,
                                                      value, "local array release", env),
                                       nullptr);
    loadTriggeredArrayStrategies(env);
    Assertion *post = SingleRequireApply(*assertion, require, with, env);
    // A failed attempt worked on a copy, so *assertion is unchanged and the second attempt starts
    // from the same state as the first.
    if (post == nullptr) continue;
    AssertionFree(*assertion);
    *assertion = post;
    return true;
  }
  return false;
}

// Step 7 for a scalar: the first cell at addr or at a field of addr.
bool RemoveCellAt(Assertion *assertion, const ExprVal *addr) {
  for (SepList **link = &assertion->sep_list; *link != nullptr; link = &(*link)->next) {
    const ExprVal *cell = CellAddr((*link)->sep);
    if (cell == nullptr) continue;
    // Matches the address itself or a field directly based on it. A deeper field, such as g inside
    // field f of addr, has addr's field f as its base and does not match. Only the first hit is
    // removed.
    if (ExprValEqual(cell, addr) ||
        (cell->tag == EXPR_VAL_FIELD_ADDR && ExprValEqual(cell->field_addr.base, addr))) {
      RemoveNode(link);
      return true;
    }
  }
  return false;
}

// 1 when a cell's address or a predicate's first argument mentions addr.
bool StorageMentions(const Assertion *assertion, const ExprVal *addr) {
  for (const SepList *n = assertion->sep_list; n != nullptr; n = n->next) {
    // The address is looked for in three places in turn: a cell's address, the address of a
    // SEP_ARR atom, and the first argument of a predicate. An atom offering none of them is
    // ignored.
    const ExprVal *at = CellAddr(n->sep);
    if (at == nullptr && n->sep->tag == SEP_ARR) at = n->sep->arr.addr;
    if (at == nullptr) at = FirstArg(n->sep);
    if (at != nullptr && ExprValMentions(at, addr)) return true;
  }
  return false;
}

// Step 4: a struct or union in any of the shapes the strategies can find.
Assertion *ReleaseRecord(Assertion *assertion, const ExprVal *addr, CType *type,
                         SymbolEnv *env) {
  // This removes the predicate inside the given assertion, so the same record is returned and
  // nothing has to be freed.
  if (RecordWholePredRemove(assertion, addr, env) != nullptr) return assertion;
  Assertion *post = nullptr;
  if (type->tag == CTYPE_STRUCT) {
    // From the most folded shape to the most unfolded: the undefined record predicate, the
    // initialized one, all fields undefined, then all fields initialized. Each failed attempt
    // leaves the assertion untouched for the next. A struct with some fields written and others
    // not fits none of these and reaches the cell collection below.
    post = RecordPredFreeSpec(assertion, addr, type, env, 0);
    if (post == nullptr) post = RecordPredFreeSpec(assertion, addr, type, env, 1);
    if (post == nullptr) post = RecordFieldsFreeSpec(assertion, addr, type, nullptr, env, 0, 0);
    if (post == nullptr) {
      // The only call with in_place set: on success it has freed the assertion, so the code must
      // return here and not reach the AssertionFree at the end. On failure the assertion is still
      // alive and the fallback may use it.
      post = RecordFieldsFreeSpec(assertion, addr, type, nullptr, env, 1, 1);
      if (post != nullptr) return post;  // the assertion went with it
    }
  } else {
    // A union's storage is described through one member at a time, so each member is tried alone,
    // undefined before initialized, and the loop stops at the first one that can be released.
    for (FieldInfo *f = type->record->fields; f != nullptr && post == nullptr; f = f->next) {
      post = RecordFieldsFreeSpec(assertion, addr, type, f, env, 0, 0);
      if (post == nullptr) post = RecordFieldsFreeSpec(assertion, addr, type, f, env, 0, 1);
    }
  }
  if (post == nullptr) {
    // With strict 0, finding nothing yields a copy of the state instead of null, so a record that
    // has no atoms left can still pass. The check that follows tells that case from storage in a
    // form the collection does not recognise.
    post = RecordCellsFreeSpec(assertion, addr, type, env, 0);
    // Nothing collected answers the state unchanged: sound only when no
    // storage at the record's address is left behind.
    if (post != nullptr && StorageMentions(post, addr)) {
      AssertionFree(post);
      post = nullptr;
    }
    if (post == nullptr) FatalSymexecError("RemoveMemPermission: struct/union free spec failed");
  }
  AssertionFree(assertion);
  return post;
}

// ---- Temporaries ------------------------------------------------------------

[[noreturn]] void TempFailure(const ExprVal *addr, SymbolEnv *env) {
  char *at = ExprValToStrBasic(addr, env);
  AddErrorHint("Temporary record address: %s\n", at != nullptr ? at : "");
  free(at);
  FatalSymexecError("Cannot release temporary record storage");
}

}  // namespace

// ---- Applying a release specification -----------------------------------------

Assertion *ReleaseSpecApply(const Assertion *assertion, const FuncSpec *spec, SymbolEnv *env) {
  // The application runs on a copy, so a caller can try one shape after another on the same state.
  // A non-null result is a new assertion owned by the caller, who still has to free the input.
  Assertion *caller = AssertionDeepCopy(assertion);
  ExprValList *no_args = ExprValListNew();
  SpecApplyResult *applied =
      ApplyFuncSpec(caller, env, nullptr, spec, nullptr, no_args, APPLY_MODE_MEMORY, nullptr);
  ExprValListFree(no_args);
  // A shape that does not fit is an ordinary outcome here, as callers go on to the next one. The
  // recorded failure texts are therefore cleared, or they would turn up in a later, unrelated
  // diagnostic.
  if (applied == nullptr) {
    AssertionFree(caller);
    CallFailureTextsClear();
    return nullptr;
  }
  FuncCallExecRes *res = applied->res;
  // Each part to be kept is detached before its holder is freed: the result from applied, then the
  // witnesses and the assertion from the result. Without the null assignments, the frees would
  // take these parts with them.
  applied->res = nullptr;
  SpecApplyResultFree(applied);
  WitnessSet *witnesses = res->witnesses;
  res->witnesses = nullptr;
  Assertion *post = nullptr;
  // Only the first outcome's assertion is taken; without any outcome post stays null and the
  // release counts as failed.
  if (res->outcomes != nullptr) {
    post = res->outcomes->assertion;
    res->outcomes->assertion = nullptr;
  }
  FuncCallExecResFree(res);
  // A matching shape is not enough, since the match may rest on side conditions. These are checked
  // at once, and if one is unproved the resulting state is discarded and null is returned.
  bool proved = ReleaseWitnessesProved(witnesses, env);
  WitnessSetFree(witnesses);
  if (!proved || post == nullptr) {
    AssertionFree(post);
    return nullptr;
  }
  return post;
}

// ---- Finding record storage ---------------------------------------------------

int32_t RecordArrayShapeId(CType *element, SymbolEnv *env, const char *shape) {
  // The translated type serves only the lookup and is freed right after it. Aliases are resolved
  // first, so a typedef of a record leads to the same predicate as the record itself.
  Nimbratype *type = TransType(CTypeResolveAlias(element));
  int32_t id = RecordArrayShapePredId(type, env, shape);
  NimbratypeFree(type);
  return id;
}

int32_t RecordPredAt(const Sep *sep, CType *record, const ExprVal *addr, int32_t mode,
                     SymbolEnv *env) {
  // Mode 0 wants the predicate exactly at addr, any other mode accepts an address that mentions
  // addr. For an array at p, the predicate of the element at p + 2 matches in mode 1 but not in
  // mode 0. The initialized and the undefined predicate both count.
  CType *type = CTypeResolveAlias(record);
  if (!IsRecordCType(type) || type->record == nullptr) return 0;
  const char *name = SymbolName(sep, env);
  const ExprVal *first = FirstArg(sep);
  if (name == nullptr || first == nullptr) return 0;
  if (mode == 0 ? !ExprValEqual(first, addr) : !ExprValMentions(first, addr)) return 0;
  char *pred = RecordPredName(type->record, env);
  char *undef = RecordUndefPredName(type->record, env);
  bool match = strcmp(name, pred) == 0 || strcmp(name, undef) == 0;
  free(pred);
  free(undef);
  return match ? 1 : 0;
}

int32_t RecordArrayShapeAt(const Sep *sep, CType *element, const ExprVal *addr, SymbolEnv *env) {
  CType *type = CTypeResolveAlias(element);
  if (!IsRecordCType(type) || type->record == nullptr) return 0;
  const char *name = SymbolName(sep, env);
  const ExprVal *first = FirstArg(sep);
  if (name == nullptr || first == nullptr || !ExprValEqual(first, addr)) return 0;
  // The symbol's name must be the base name, a separator and one of the shape words. With base B,
  // both B.full and B::seg match, while B.other fails on the word and Bfull on the missing
  // separator. Comparing the whole remainder keeps a shorter word such as seg from matching
  // seg_shape.
  char *base = RecordArrayPredName(type->record, env);
  size_t length = strlen(base);
  bool match = false;
  if (strncmp(name, base, length) == 0) {
    const char *rest = name + length;
    if (*rest == '.') {
      rest += 1;
    } else if (strncmp(rest, "::", 2) == 0) {
      rest += 2;
    } else {
      rest = nullptr;
    }
    for (const char *word : kShapeWords) {
      if (rest != nullptr && strcmp(rest, word) == 0) match = true;
    }
  }
  free(base);
  return match ? 1 : 0;
}

void RecordCellsCollect(Assertion *target, const Assertion *source, const ExprVal *addr,
                        CType *type, SymbolEnv *env) {
  // Copies into target the atoms of source that make up an object of this type at addr, following
  // the structure of the type. It changes nothing in source and does not report missing parts: a
  // field without an atom adds nothing, so callers judge the result themselves.
  CType *t = CTypeResolveAlias(type);
  if (t == nullptr) FatalInternalError("RecordCellsCollect: no type");
  switch (t->tag) {
    case CTYPE_STRUCT:
    case CTYPE_UNION: {
      for (const SepList *n = source->sep_list; n != nullptr; n = n->next) {
        // A folded predicate at this exact address stands for the whole record, so it is taken
        // alone. Going on into the fields could add nothing that this predicate does not already
        // cover.
        if (RecordPredAt(n->sep, t, addr, 0, env)) {
          PushCopy(target, n->sep);
          return;
        }
      }
      if (t->record == nullptr) return;
      // Without a folded predicate each field is collected at its own field address. Nested
      // records go through the same steps, so an outer record may be unfolded while an inner one
      // is still folded.
      for (FieldInfo *f = t->record->fields; f != nullptr; f = f->next) {
        ExprVal *at = ExprValNewFieldAddr(ExprValDeepCopy(addr), f->id);
        RecordCellsCollect(target, source, at, f->ctype, env);
        ExprValFree(at);
      }
      return;
    }
    case CTYPE_ARRAY: {
      CType *element = CTypeResolveAlias(t->array.element);
      bool record = IsRecordCType(element);
      // The index of the built-in array predicates for this element type, or a negative value when
      // there is none. Records get -1 because their arrays are recognised by name through
      // RecordArrayShapeAt.
      int32_t family = record ? -1 : arrayBuiltinIndexOfCType(element);
      for (const SepList *n = source->sep_list; n != nullptr; n = n->next) {
        const Sep *sep = n->sep;
        const ExprVal *cell = CellAddr(sep);
        if (cell != nullptr) {
          // Cells belong to the array as soon as their address mentions addr, which covers single
          // elements and fields of elements at any index, including symbolic ones.
          if (ExprValMentions(cell, addr)) PushCopy(target, sep);
          continue;
        }
        if (record) {
          if (RecordArrayShapeAt(sep, element, addr, env) ||
              RecordPredAt(sep, element, addr, 1, env)) {
            PushCopy(target, sep);
          }
          continue;
        }
        const char *name = SymbolName(sep, env);
        const ExprVal *first = FirstArg(sep);
        if (name == nullptr || first == nullptr || !ExprValEqual(first, addr)) continue;
        // The predicate is identified by its name first and by its id if the name is not known.
        // Only the family of this element type is accepted, and the test family >= 0 keeps an
        // unknown predicate from matching an unknown element type through two equal negative
        // values.
        int32_t index = arrayBuiltinIndexOfPredicateName(name);
        if (index < 0) index = arrayBuiltinIndexOfPredicateId(static_cast<int32_t>(sep->pred.ref.value));
        if (family >= 0 && index == family) PushCopy(target, sep);
      }
      return;
    }
    case CTYPE_BASIC:
    case CTYPE_ENUM:
    case CTYPE_POINTER:
    case CTYPE_FUNCTION:
    case CTYPE_ALIAS:
      for (const SepList *n = source->sep_list; n != nullptr; n = n->next) {
        const ExprVal *cell = CellAddr(n->sep);
        // A scalar occupies one cell, so the search ends at the first exact match. Merely
        // mentioning the address is not enough here, as that would also pick up the cells of
        // neighbours reached by an offset.
        if (cell != nullptr && ExprValEqual(cell, addr)) {
          PushCopy(target, n->sep);
          return;
        }
      }
      return;
  }
  FatalInternalError("RecordCellsCollect: unknown C type tag %d", static_cast<int32_t>(t->tag));
}

Assertion *RecordCellsFreeSpec(const Assertion *assertion, const ExprVal *addr, CType *type,
                               SymbolEnv *env, int32_t strict) {
  // Requires exactly the atoms that the state itself holds for the object, so no guess about its
  // shape is needed and a mix of folded, written and unwritten parts can be released together.
  Assertion *require = AssertionNew();
  RecordCellsCollect(require, assertion, addr, type, env);
  // Nothing collected means different things to the callers. Strict 1 makes it a failure; strict 0
  // answers a copy of the state, so in both cases the caller still owns the input.
  if (require->sep_list == nullptr) {
    AssertionFree(require);
    return strict ? nullptr : AssertionDeepCopy(assertion);
  }
  // The collected atoms speak about the state's own variables.
  Assertion *a = const_cast<Assertion *>(assertion);
  // All three groups are needed because a collected atom may use a context, existential or given
  // variable. Without their binders the requirement would contain variables it does not declare.
  BinderGroupMerge(&require->context_binders, &a->context_binders);
  BinderGroupMerge(&require->context_binders, &a->exist_list);
  BinderGroupMerge(&require->context_binders, &a->given_vars);
  loadTriggeredArrayStrategies(env);
  return SingleRequireApply(assertion, require, nullptr, env);
}

Assertion *RecordPredFreeSpec(const Assertion *assertion, const ExprVal *addr, CType *type,
                              SymbolEnv *env, int32_t initialized) {
  CType *t = CTypeResolveAlias(type);
  if (!IsRecordCType(t) || t->record == nullptr) FatalSymexecError("expected struct/union type");
  // The record is marked before the definitions are generated, and both happen before the
  // predicate is built, so that the predicate named in the requirement exists when the strategies
  // meet it.
  RecordMarkUsed(t->record);
  RecordGenerateDefinitions(t->record, env);
  IdList *with = nullptr;
  ExprVal *value = nullptr;
  const char *reason = "record free undefined storage";
  if (initialized) {
    reason = "record free initialized storage";
    char *name = RecordTypeName(t->record, env);
    atype *logic = EnvLookupAtype(name, env);
    free(name);
    // Ends the run instead of answering null: without the logical type the With variable below
    // could not be typed, and trying another shape would not help.
    if (logic == nullptr) FatalSymexecError("record logic type is not registered");
    int32_t id = FreshWith("record_value", AtypeNewConst(logic), env);
    with = IdListCons(static_cast<uint32_t>(id), nullptr);
    value = ExprValNewVar(id);
  }
  Assertion *require = AssertionNew();
  require->sep_list =
      SepListPrepend(StoragePredNew(ExprValDeepCopy(addr), t, initialized, value, reason, env),
                     nullptr);
  loadTriggeredArrayStrategies(env);
  return SingleRequireApply(assertion, require, with, env);
}

Assertion *RecordFieldsFreeSpec(Assertion *assertion, const ExprVal *addr, CType *type,
                                const FieldInfo *field, SymbolEnv *env, int32_t in_place,
                                int32_t initialized) {
  // Requires one storage predicate per field. A null field means every field of a struct; a given
  // field is required alone, which is how ReleaseRecord tries the members of a union one by one.
  CType *t = CTypeResolveAlias(type);
  if (!IsRecordCType(t) || t->record == nullptr) FatalSymexecError("expected struct/union type");
  RecordMarkValuesUsed(t->record);
  RecordGenerateDefinitions(t->record, env);
  const char *reason = initialized ? "record free initialized field" : "record free undefined field";
  Assertion *require = AssertionNew();
  IdList *with = nullptr;
  for (const FieldInfo *f = field != nullptr ? field : t->record->fields; f != nullptr;
       f = f->next) {
    ExprVal *value = nullptr;
    if (initialized) {
      std::string name = std::string("record_") + (f->name != nullptr ? f->name : "");
      int32_t id = FreshWith(name.c_str(), EnvPolyTypeOfCType(f->ctype, env), env);
      // Ids are appended and so keep the declaration order, while the atoms are prepended. For
      // fields x and y the With list is record_x, record_y and the atoms stand as y, x; each atom
      // carries its own variable, so the two orders need not agree.
      with = IdListSnoc(static_cast<uint32_t>(id), with);
      value = ExprValNewVar(id);
    }
    ExprVal *at = ExprValNewFieldAddr(ExprValDeepCopy(addr), f->id);
    require->sep_list = SepListPrepend(
        StoragePredNew(at, f->ctype, initialized, value, reason, env), require->sep_list);
    // One field is enough when the caller chose it. For a union without a chosen field only the
    // first is required, since its members share the same storage and cannot be held separately
    // side by side.
    if (field != nullptr || t->record->is_union) break;
  }
  loadTriggeredArrayStrategies(env);
  Assertion *post = SingleRequireApply(assertion, require, with, env);
  // The input is freed only after a successful release, so a caller passing in_place still owns
  // the assertion when null comes back.
  if (post != nullptr && in_place) AssertionFree(assertion);
  return post;
}

// ---- Locals -----------------------------------------------------------------

Assertion *RemoveMemPermission(Assertion *assertion, int32_t id, SymbolEnv *env) {
  ProgVar *var = EnvFindProgVarById(id, env);
  if (var == nullptr) FatalInternalError("RemoveMemPermission: unknown program variable %d", id);
  const char *name = var->name != nullptr ? var->name : "";
  CType *type = CTypeResolveAlias(var->ctype);
  // The address comes from the state's own list of locals. If an assertion or invariant dropped
  // that binding, there is no telling which storage belongs to the variable, so the run ends with
  // hints on how to keep it.
  ExprVal *bound = LocalFind(id, assertion->local_list);
  if (bound == nullptr) {
    AddErrorHint(
        "Ensure assertions and loop invariants preserve the local variable's address binding. "
        "For an array accessed through a pointer alias, mention the array itself or retain an "
        "equality between the alias and the array.\n");
    if (IsRecordCType(type) && type->record != nullptr) {
      char *pred = RecordPredName(type->record, env);
      char *undef = RecordUndefPredName(type->record, env);
      AddErrorHint(
          "Check the preceding Assert and loop invariant: local record `%s' is still in scope. "
          "Preserve its storage, for example %s(&%s, value) for initialized storage or %s(&%s) "
          "for uninitialized storage, according to the actual state.\n",
          name, pred, name, undef, name);
      free(pred);
      free(undef);
    }
    FatalSymexecError(
        "Cannot release local variable `%s' when leaving its scope: its address binding is "
        "missing from the current symbolic state",
        name);
  }
  // The bound address lives inside the assertion, which the releases below may free and replace,
  // so a copy has to outlive it.
  ExprVal *addr = ExprValDeepCopy(bound);
  if (type == nullptr) FatalInternalError("RemoveMemPermission: variable %s has no type", name);
  if (IsRecordCType(type)) {
    // The result may be a different record from the one passed in; the old pointer must not be
    // used afterwards.
    assertion = ReleaseRecord(assertion, addr, type, env);
    ExprValFree(addr);
    return assertion;
  }
  if (type->tag == CTYPE_ARRAY) {
    // An array is released whole: no cell or piece of it may stay behind.
    if (!ReleaseArrayAt(&assertion, addr, type, env) ||
        AssertionMentionsAddress(assertion, addr)) {
      // Reached when no shape fitted, or when one did but the state still mentions the array's
      // address. Either way the leftover state is used only for the diagnostic.
      RemoveFailure(assertion, addr, var, id, env);
    }
    ExprValFree(addr);
    return assertion;
  }
  if (!RemoveCellAt(assertion, addr)) RemoveFailure(assertion, addr, var, id, env);
  ExprValFree(addr);
  return assertion;
}

Assertion *LocalRelease(Assertion *assertion, int32_t id, SymbolEnv *env) {
  // The storage goes first because RemoveMemPermission finds the address through the local's list
  // entry. Removing the entry before that would end in the error about a missing binding. The
  // entry is then removed from the returned assertion, not from the one passed in.
  assertion = RemoveMemPermission(assertion, id, env);
  LocalRemove(id, assertion->local_list);
  return assertion;
}

void LocalsReleaseAll(Assertion *assertion, SymbolEnv *env) {
  if (assertion == nullptr) return;
  // The releases answer new records; the caller's record gets the result.
  Assertion *work = AssertionNew();
  // The caller keeps its pointer while the releases may free the record they are given. The swap
  // moves the contents into a record of our own; the second swap brings the result back and leaves
  // the empty contents to be freed with work.
  std::swap(*work, *assertion);
  while (work->local_list != nullptr && work->local_list->head != nullptr) {
    // The head is read afresh in each round, since the previous release may have replaced the
    // whole assertion together with its list. The id is copied out because the entry itself
    // disappears. The loop ends because each round removes the entry it read.
    const LocalListEntry *entry = work->local_list->head;
    int32_t id = entry->id;
    if (entry->kind == T_LOCAL_PLAIN) {
      work = LocalRelease(work, id, env);
    } else {
      LocalRemove(id, work->local_list);  // an asm operand owns no storage
    }
  }
  std::swap(*work, *assertion);
  AssertionFree(work);
}

// ---- Scopes -------------------------------------------------------------------

Assertion *ReleaseScopeStorage(Assertion *assertion, const ExecStateScope *frame,
                               SymbolEnv *env) {
  // Without a frame the scope id is 0: the compound literals recorded under scope 0 are released,
  // and there are no locals to handle.
  int32_t scope_id = frame != nullptr ? frame->scope_id : 0;
  std::vector<std::pair<ExprVal *, Nimbratype *>> literals;
  for (const CompoundLiteralStorage *c = assertion->compound_literals; c != nullptr; c = c->next) {
    if (c->scope_id != scope_id) continue;
    // Address and type are copied before anything is released, because each release replaces the
    // assertion and with it the list being walked here.
    literals.emplace_back(ExprValDeepCopy(c->addr), NimbratypeDeepCopy(c->type));
  }
  for (auto &[addr, type] : literals) {
    CType *ctype = CTypeFromNimbratype(type, env);
    // Holds a reference for the duration of the release, which CTypeRelease gives back directly
    // afterwards.
    ctype->references++;
    // Strict, as a literal recorded for this scope has to have storage in the state; finding none
    // is an error and not an empty release.
    Assertion *post = RecordCellsFreeSpec(assertion, addr, ctype, env, 1);
    CTypeRelease(ctype);
    if (post == nullptr) {
      char *at = ExprValToStrBasic(addr, env);
      AddErrorHint("Anonymous object address: %s\n", at != nullptr ? at : "");
      free(at);
      FatalSymexecError("Anonymous compound literal storage is unavailable at block exit");
    }
    AssertionFree(assertion);
    assertion = post;
    // The metadata is searched in the new assertion, which carries its own list. Scope id and
    // address must both match, so an entry of an enclosing scope stays.
    CompoundLiteralStorage **link = &assertion->compound_literals;
    while (*link != nullptr &&
           ((*link)->scope_id != scope_id || !ExprValEqual((*link)->addr, addr))) {
      link = &(*link)->next;
    }
    if (*link == nullptr) {
      FatalInternalError("Internal check failed: %s (%s:%d)",
                         "Compound literal metadata was lost during block cleanup", kPath,
                         __LINE__);
    }
    CompoundLiteralStorage *cell = *link;
    *link = cell->next;
    // The node is cut off from its successors before it goes to the list free, which would
    // otherwise take the entries still in use.
    cell->next = nullptr;
    CompoundLiteralListFree(cell);
    ExprValFree(addr);
    NimbratypeFree(type);
  }
  if (frame == nullptr) return assertion;
  for (const CVarEntryList *l = frame->locals; l != nullptr; l = l->next) {
    if (l->entry == nullptr) continue;
    // Each local is released from the state the previous one left behind, so the returned pointer
    // has to be carried along.
    assertion = LocalRelease(assertion, l->entry->id, env);
  }
  return assertion;
}

Assertion *ReleaseScopeInAssertion(Assertion *assertion, const ExecStateScope *frame,
                                   SymbolEnv *env) {
  // Storage goes before pruning: an existential variable used only by the released atoms becomes
  // unused at this point, and pruning earlier would keep it.
  assertion = ReleaseScopeStorage(assertion, frame, env);
  AssertionPruneUnusedExists(assertion, env);
  return assertion;
}

void ReleaseScopeInReturnState(ReturnStateList *state, const ExecStateScope *frame,
                               SymbolEnv *env) {
  // A null state or assertion has nothing to release. The new assertion is stored back before
  // pruning, because the pruning for return states works on the state as a whole.
  if (state == nullptr || state->assertion == nullptr) return;
  state->assertion = ReleaseScopeStorage(state->assertion, frame, env);
  AssertionPruneUnusedExistsOfReturn(state, env);
}

AssertionList *ReleaseScopeInList(AssertionList *list, const ExecStateScope *frame,
                                  SymbolEnv *env) {
  if (list == nullptr) return nullptr;
  for (AssertionList *n = list; n != nullptr; n = n->next) {
    if (n->assertion == nullptr) continue;
    n->assertion = ReleaseScopeInAssertion(n->assertion, frame, env);
  }
  if (frame == nullptr) return list;
  for (const IdList *g = frame->givens; g != nullptr; g = g->next) {
    // Looks for the id among the entries after it, so with givens 4, 7, 4 the first entry is
    // reported. A repeated given would be moved twice below, so the run ends here with all names
    // listed as a hint.
    if (!IdListMember(g->id, g->next)) continue;
    AddErrorHint("[Debug Info] Current State given_vars:\n");
    std::string names;
    for (const IdList *h = frame->givens; h != nullptr; h = h->next) {
      char *name = LogicVarUserNamePlain(static_cast<int32_t>(h->id), env);
      if (!names.empty()) names += " ";
      names += name != nullptr ? name : "";
      free(name);
    }
    AddErrorHint("%s\n", names.c_str());
    LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(g->id), env);
    FatalSymexecError("Duplicated given variable %s : %d in the state",
                      var != nullptr && var->name != nullptr ? var->name : "",
                      static_cast<int32_t>(g->id));
  }
  // A value fixed by a Given inside the block is existential outside it.
  if (frame->givens == nullptr) return list;
  for (AssertionList *n = list; n != nullptr; n = n->next) {
    Assertion *a = n->assertion;
    if (a == nullptr) continue;
    BinderGroup moved;
    BinderGroupInit(&moved);
    for (const IdList *g = frame->givens; g != nullptr; g = g->next) {
      int32_t id = static_cast<int32_t>(g->id);
      BinderDecl *decl = BinderGroupFindById(&a->given_vars, id);
      // A given of the frame need not occur in every assertion of the list, as branches may
      // differ; those without it are skipped.
      if (decl == nullptr) continue;
      // The declaration is copied before the removal, because decl points into the group it is
      // about to be removed from.
      BinderGroupAddCopy(&moved, decl);
      BinderGroupRemoveById(&a->given_vars, id);
    }
    // Merged once all givens are gathered, and at the front, so the former givens precede the
    // existentials already there.
    BinderGroupMergeFront(&a->exist_list, &moved);
    BinderGroupFree(&moved);
  }
  return list;
}

// ---- Temporaries ----------------------------------------------------------------

Assertion *ReleaseTempRecord(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                             SymbolEnv *env) {
  // If the address no longer occurs, the record has been consumed already and the same assertion
  // comes back unchanged. This makes a temporary used up by the expression itself no error.
  if (!AssertionMentionsAddress(assertion, addr)) return assertion;
  CType *ctype = CTypeFromNimbratype(type, env);
  ctype->references++;
  Assertion *post = RecordCellsFreeSpec(assertion, addr, ctype, env, 1);
  // The strict attempt answers null when it collects no atoms or cannot release them. The
  // strategies then look for the record as one folded predicate, undefined first and initialized
  // second.
  if (post == nullptr && IsRecordCType(ctype) && ctype->record != nullptr) {
    post = RecordPredFreeSpec(assertion, addr, ctype, env, 0);
    if (post == nullptr) post = RecordPredFreeSpec(assertion, addr, ctype, env, 1);
  }
  CTypeRelease(ctype);
  // A successful release is not taken as final until the address is gone from the whole state,
  // since any remaining mention would refer to a record that no longer exists.
  if (post == nullptr || AssertionMentionsAddress(post, addr)) TempFailure(addr, env);
  AssertionFree(assertion);
  return post;
}

void ReleaseStateTemps(CexprExecStateSet *set, SymbolEnv *env) {
  if (set == nullptr) return;
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    for (const TempRecordEntry *t = s->temps; t != nullptr; t = t->next) {
      // Each state has its own temporaries and releases them in its own assertion, which is
      // replaced as the list is walked. The entries must stay alive until the loop is done, so the
      // list is freed after it.
      s->assertion = ReleaseTempRecord(s->assertion, t->addr, t->type, env);
    }
    TempRecordListFree(s->temps);
    // Cleared so that a second call on the same set finds no temporaries and does not touch freed
    // entries.
    s->temps = nullptr;
  }
}

Assertion *ReleaseTempsInAssertion(Assertion *assertion, const TempRecordEntry *temps,
                                   SymbolEnv *env) {
  if (assertion == nullptr) return nullptr;
  // The entries are only read here and still belong to the caller, which lets ReleaseTempsInList
  // apply one list to many assertions.
  for (const TempRecordEntry *t = temps; t != nullptr; t = t->next) {
    assertion = ReleaseTempRecord(assertion, t->addr, t->type, env);
  }
  return assertion;
}

AssertionList *ReleaseTempsInList(AssertionList *list, const TempRecordEntry *temps,
                                  SymbolEnv *env) {
  for (AssertionList *n = list; n != nullptr; n = n->next) {
    // A null assertion passes through as null, so the list keeps its length and order; only the
    // assertions inside its nodes are replaced.
    n->assertion = ReleaseTempsInAssertion(n->assertion, temps, env);
  }
  return list;
}
