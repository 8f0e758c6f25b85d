/*
 * Gathers texts about the verification conditions of a run and writes them as comment blocks woven
 * into a copy of the input source. Solve results enter through the record functions and wait in a
 * global list, while call contexts and origin notes are held in further file-level globals.
 * FuncCallWitReport later turns the saved call contexts into records by solving the preconditions
 * again. AutoVCCheckingReportWrite prints each record behind the source line it belongs to, once,
 * and then frees the list. Recording does nothing while the report stream is null, so the stream
 * must be set before the witnesses are generated. AutoVcReportReset returns all of this state to
 * its starting values.
 */
#include "SymExec/SymExec/AutoVcReport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/func_spec.h"
#include "assertions/inner_format.h"
#include "common/diag.h"
#include "common/file.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/include.h"
#include "semantics/env.h"

namespace {

// What must survive from the moment a call is executed until its report is made. The two borrowed
// witnesses have to outlive the entry, because they are compared by address and read again later;
// the other three members are released by AutoVcReportReset.
struct FuncCallContext {
  FuncCallWit *wit;  // borrowed; the key
  Assertion *target;  // owned
  StringList *scopes;  // owned copy
  PartialSolveWit *partial;  // borrowed
  char *callee;  // owned copy
};

// Borrowed, not copied: the string passed to WitnessNamingBegin must stay alive until
// WitnessNamingEnd or the next begin. Null means that no naming is active, and then the name
// builders return null.
const char *g_function_name = nullptr;
int32_t g_counters[VC_COUNTER_COUNT] = {};
// Set by the first write and cleared only by AutoVcReportReset, so a repeated call to the writer
// produces no second report.
bool g_written = false;
VcReportRecord *g_head = nullptr;
// Last record, kept so that appending needs no walk. It is null exactly when the list is empty,
// and both ends have to be cleared together.
VcReportRecord *g_tail = nullptr;
const char *g_callee = nullptr;
FuncCallContext *g_contexts = nullptr;
int32_t g_context_count = 0;
// Variable id to an owned note text; created on the first note, so null simply means that no note
// exists yet.
HashMap *g_origins = nullptr;

bool ReportOn() { return ParasAutoVCCheckingReportStream != nullptr; }

// Returns a new string in every case, which lets RecordFree free the field without asking where it
// came from. Null and empty text both become the mark that IsEmptyMark recognises.
char *TextOrEmpty(const char *text) {
  return xstrdup(text != nullptr && text[0] != '\0' ? text : "(empty)");
}

void Append(VcReportRecord *record) {
  if (g_tail == nullptr) {
    g_head = record;
  } else {
    g_tail->next = record;
  }
  g_tail = record;
}

// Frees one record and its strings but not its successor. Records start zeroed, so the call-only
// fields of an ordinary record are null and freeing them is harmless.
void RecordFree(VcReportRecord *r) {
  free(r->vc_name);
  free(r->binder_text);
  free(r->solver_name);
  free(r->subst_text);
  free(r->mapping_text);
  free(r->leftover_text);
  free(r->sep_text);
  free(r->callee_name);
  free(r->with_text);
  free(r->post_exists_text);
  free(r);
}

// ---- Printing (no call here may end the process) ----

bool Absent(const char *text) { return text == nullptr || text[0] == '\0'; }
// True for null, for empty text and for the literal mark, so text stored through TextOrEmpty and
// raw text are treated alike.
bool IsEmptyMark(const char *text) { return Absent(text) || strcmp(text, "(empty)") == 0; }

// Escaped text, then a newline unless it already ends with one.
void WriteClosed(FILE *f, const char *text) {
  // After this substitution the text has at least one character, which the look at its last
  // character below relies on.
  if (Absent(text)) text = "(empty)";
  for (const char *p = text; *p != '\0'; p++) {
    if (p[0] == '*' && p[1] == '/') {
      fputs("* ", f);
    } else {
      fputc(*p, f);
    }
  }
  if (text[strlen(text) - 1] != '\n') fputc('\n', f);
}

// The same escaping without the closing newline, for texts such as names that sit in the middle of
// a line.
void WriteEscaped(FILE *f, const char *text) {
  if (Absent(text)) text = "(empty)";
  for (const char *p = text; *p != '\0'; p++) {
    if (p[0] == '*' && p[1] == '/') {
      fputs("* ", f);
    } else {
      fputc(*p, f);
    }
  }
}

// Leaves out the title as well when there is nothing to show, unlike a plain WriteClosed, which
// prints "(empty)".
void WriteSection(FILE *f, const char *title, const char *text) {
  if (IsEmptyMark(text)) return;
  fputs(title, f);
  WriteClosed(f, text);
}

void WriteAllRecords(FILE *f) {
  for (const VcReportRecord *r = g_head; r != nullptr; r = r->next) VcReportRecordPrint(f, r);
}

// ---- Existential mapping text ----

bool GroupHas(const BinderGroup *group, int32_t id) {
  // A null group has no members, so callers may pass one without a test.
  if (group == nullptr) return false;
  for (size_t i = 0; i < group->decls.length; i++) {
    const BinderDecl *d = static_cast<const BinderDecl *>(
        vec_element_at(const_cast<Vec *>(&group->decls), i));
    if (d->id == id) return true;
  }
  return false;
}

// Looks only at the head of the application, so a free variable applied to arguments counts too.
// The id is written only when the result is true.
bool IsVar(const ExprVal *e, int32_t *id) {
  if (e->tag != EXPR_VAL_APP || e->app.ref.kind != LOGIC_REF_FREE) return false;
  *id = static_cast<int32_t>(e->app.ref.value);
  return true;
}

// Logic variables of a value, depth first, left before right; arguments of
// applications but not their type arguments.
template <typename Visit>
void WalkVars(const ExprVal *e, Visit &visit) {
  if (e == nullptr) return;
  switch (static_cast<ExprValTag>(e->tag)) {
    case EXPR_VAL_CONST:
    case EXPR_VAL_FLOAT_CONST:
    case EXPR_VAL_REAL_LIT:
    case EXPR_VAL_SIZEOF:
    case EXPR_VAL_TIME_COST:
    case EXPR_VAL_STRING_LIT:
      return;
    case EXPR_VAL_FIELD_ADDR:
      WalkVars(e->field_addr.base, visit);
      return;
    case EXPR_VAL_PTR_OFFSET:
      WalkVars(e->ptr_offset.base, visit);
      WalkVars(e->ptr_offset.index, visit);
      return;
    case EXPR_VAL_UNOP:
      WalkVars(e->unop.operand, visit);
      return;
    case EXPR_VAL_BINOP:
      WalkVars(e->binop.left, visit);
      WalkVars(e->binop.right, visit);
      return;
    // The head is visited before the arguments: for f(x, y) with f, x and y free, the order is f,
    // x, y. When the head is not a free variable it is skipped, but its arguments are still
    // walked.
    case EXPR_VAL_APP: {
      int32_t id = 0;
      if (IsVar(e, &id)) visit(id);
      if (e->app.args != nullptr) {
        for (const ExprValListNode *n = e->app.args->head; n != nullptr; n = n->next) {
          WalkVars(n->value, visit);
        }
      }
      return;
    }
    case EXPR_VAL_INDEX:
      WalkVars(e->index.list, visit);
      WalkVars(e->index.index, visit);
      return;
  }
  // Every handled tag returns inside the switch, so this is reached only for a tag outside the
  // list. A new expression kind needs its own case above, or reporting stops here.
  FatalInternalError("unknown expression value tag %u", e->tag);
}

// The walk has no early exit; the flag just stays true once the id has been seen.
bool ValueMentions(const ExprVal *value, int32_t id) {
  bool found = false;
  auto visit = [&](int32_t seen) { found = found || seen == id; };
  WalkVars(value, visit);
  return found;
}

// A free reference may stand for a logic variable, a function or an abstract type, so an id counts
// as printable when any one of the three tables knows it.
bool IdPrintable(int32_t id, SymbolEnv *env) {
  return env != nullptr && (EnvFindLogicVarById(id, env) != nullptr ||
                            EnvFindFuncInfoById(id, env) != nullptr ||
                            EnvFindAtypeById(id, env) != nullptr);
}

// "?" instead of the fatal error the printer gives for an unknown variable.
char *ValueText(const ExprVal *value, SymbolEnv *env) {
  if (value == nullptr || env == nullptr) return xstrdup("?");
  // One unknown id is enough to replace the whole value: x + y with y unknown prints as "?", not
  // as "x + ?".
  bool printable = true;
  auto visit = [&](int32_t id) { printable = printable && IdPrintable(id, env); };
  WalkVars(value, visit);
  if (!printable) return xstrdup("?");
  char *text = ExprValToStrInner(value, env);
  return text != nullptr ? text : xstrdup("?");
}

char *VarName(int32_t id, SymbolEnv *env) {
  if (!IdPrintable(id, env)) return xstrdup("?");
  // Printed as a value, so that a name reads the same as in the values.
  ExprVal *var = ExprValNewVar(id);
  char *text = ExprValToStrInner(var, env);
  ExprValFree(var);
  return text;
}

}  // namespace

// ---- Names ----

void WitnessNamingBegin(const char *function_name) {
  // Starts numbering afresh for this function; the counters are cleared here and not in
  // WitnessNamingEnd, so they can still be read after the end.
  g_function_name = function_name;
  for (int32_t &c : g_counters) c = 0;
}

void WitnessNamingEnd() { g_function_name = nullptr; }

const char *WitnessNamingCurrent() { return g_function_name; }

// Hands out the counter itself, so the caller does the increment. An index outside the array ends
// the run instead of touching memory beyond it.
int32_t *VcCounter(VcCounterKind kind) {
  if (kind < 0 || kind >= VC_COUNTER_COUNT) FatalInternalError("unknown VC counter %d", kind);
  return &g_counters[kind];
}

char *VcName(const char *kind, int32_t counter, int32_t count, int32_t *sub_index,
             const char *branch) {
  // A null name is the signal that no report is wanted; both record functions drop a record whose
  // name is null.
  if (g_function_name == nullptr) return nullptr;
  // A lone condition gets no sub-number and leaves *sub_index as it was. For function f, kind "k"
  // and counter 2 the result is "f_k_2".
  if (count == 1) {
    if (branch != nullptr) return xformat("%s_%s_%d_%s", g_function_name, kind, counter, branch);
    return xformat("%s_%s_%d", g_function_name, kind, counter);
  }
  // Incremented before use, so sub-numbers start at 1 when the caller starts from 0. With count 3
  // and counter 2, successive calls give "f_k_2_1", "f_k_2_2" and "f_k_2_3"; the caller must pass
  // the same variable to all of them.
  int32_t sub = ++*sub_index;
  if (branch != nullptr) {
    return xformat("%s_%s_%d_%d_%s", g_function_name, kind, counter, sub, branch);
  }
  return xformat("%s_%s_%d_%d", g_function_name, kind, counter, sub);
}

// The suffix is attached without an underscore, so it must bring its own separator: branch "b" and
// suffix "_x" give "f_k_2_b_x". The result is a new string or null.
char *VcNameSuffixed(const char *kind, int32_t counter, const char *branch, const char *suffix) {
  if (g_function_name == nullptr) return nullptr;
  if (suffix == nullptr) suffix = "";
  if (branch != nullptr) {
    return xformat("%s_%s_%d_%s%s", g_function_name, kind, counter, branch, suffix);
  }
  return xformat("%s_%s_%d%s", g_function_name, kind, counter, suffix);
}

// ---- Records ----

void VcReportRecordAdd(int32_t line, const char *vc_name, const char *binder_text,
                       const char *solver_name, const char *subst_text, const char *mapping_text,
                       const char *leftover_text, const char *sep_text) {
  // An ordinary record also needs naming to be active. All texts are copied below, so the caller
  // keeps ownership of its arguments.
  if (vc_name == nullptr || !ReportOn() || g_function_name == nullptr) return;
  VcReportRecord *r = static_cast<VcReportRecord *>(xmalloc(sizeof(VcReportRecord)));
  *r = VcReportRecord{};
  r->line = line;
  r->vc_name = xstrdup(vc_name);
  r->binder_text = TextOrEmpty(binder_text);
  r->solver_name = xstrdup(solver_name != nullptr ? solver_name : "NestedSolver");
  r->subst_text = TextOrEmpty(subst_text);
  r->mapping_text = TextOrEmpty(mapping_text);
  r->leftover_text = TextOrEmpty(leftover_text);
  r->sep_text = TextOrEmpty(sep_text);
  Append(r);
}

// Adds a record of the call form. The fields that form never prints are filled with the empty
// mark. The active function name is not tested here, since a name built without one is already
// null.
void VcReportCallRecordAdd(int32_t line, const char *vc_name, const char *callee_name,
                           const char *with_text, const char *post_exists_text,
                           const char *mapping_text, const char *leftover_text) {
  if (vc_name == nullptr || !ReportOn()) return;
  VcReportRecord *r = static_cast<VcReportRecord *>(xmalloc(sizeof(VcReportRecord)));
  *r = VcReportRecord{};
  r->line = line;
  r->vc_name = xstrdup(vc_name);
  r->binder_text = xstrdup("(empty)");
  r->solver_name = xstrdup("NestedSolverPartial");
  r->subst_text = xstrdup("(empty)");
  r->mapping_text = TextOrEmpty(mapping_text);
  r->leftover_text = TextOrEmpty(leftover_text);
  r->sep_text = xstrdup("(empty)");
  r->is_call = 1;
  r->callee_name = xstrdup(callee_name != nullptr ? callee_name : "?");
  r->with_text = TextOrEmpty(with_text);
  r->post_exists_text = TextOrEmpty(post_exists_text);
  Append(r);
}

// Head of the live list in the order of recording. The pointer is valid only until the records are
// freed, which the report writer also does.
const VcReportRecord *VcReportRecords() { return g_head; }

// Reads the successor before freeing a record, and clears both ends so that a later append starts
// a new list instead of writing to freed memory.
void VcReportRecordsFree() {
  VcReportRecord *r = g_head;
  while (r != nullptr) {
    VcReportRecord *next = r->next;
    RecordFree(r);
    r = next;
  }
  g_head = nullptr;
  g_tail = nullptr;
}

// ---- Texts ----

char *ExistMappingText(const HashMap *exist_mapping, const BinderGroup *target_exists,
                       const Assertion *source, SymbolEnv *env) {
  // Selects the entries that matter for the target's existentials, prints them with the origin of
  // the variables in their values, and returns a new string that is never empty. A null mapping
  // gives "(empty)".
  StrBuf out = StrBufNew();
  if (exist_mapping != nullptr) {
    // Newest to oldest, only entries with a value.
    struct Entry {
      int32_t id;
      const ExprVal *value;
      bool marked;
    };
    Vec entries;
    vec_init(&entries, sizeof(Entry));
    for (const HashMapEntry *e = exist_mapping->newest; e != nullptr; e = e->older) {
      if (e->value == nullptr) continue;
      Entry entry{static_cast<int32_t>(HashKeyToInt(e->key)),
                  static_cast<const ExprVal *>(e->value), false};
      // The starting set: variables that the target itself quantifies. Other entries are solver
      // intermediates and are shown only if a marked value leads to them.
      entry.marked = GroupHas(target_exists, entry.id);
      vec_push(&entries, &entry);
    }
    size_t n = vec_length(&entries);
    Entry *all = static_cast<Entry *>(entries.data);
    // Repeats until a pass marks nothing, because marking one entry can make another reachable.
    // Suppose the target quantifies 10, and the mapping is 10 -> v11 + 1, 11 -> v12, 12 -> 5, 13
    // -> 7. Then 10 is marked at first, 11 through 10's value and 12 through 11's, while 13 stays
    // out. Entries are never unmarked, so the loop ends.
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t i = 0; i < n; i++) {
        if (all[i].marked) continue;
        for (size_t j = 0; j < n; j++) {
          // An entry that mentions only itself must not justify its own inclusion, hence the test
          // on j; a marked entry needs no second look anyway.
          if (j != i && all[j].marked && ValueMentions(all[j].value, all[i].id)) {
            all[i].marked = true;
            changed = true;
            break;
          }
        }
      }
    }
    for (size_t i = 0; i < n; i++) {
      if (!all[i].marked) continue;
      char *name = VarName(all[i].id, env);
      char *value = ValueText(all[i].value, env);
      StrBufAppendF(&out, "%s -> %s\n", name, value);
      free(name);
      free(value);
      // Ids already annotated under this entry, so x + x yields one note line. The list is new for
      // each entry, so the same variable may be annotated again under another one.
      Vec listed;
      vec_init(&listed, sizeof(int32_t));
      int32_t own = all[i].id;
      auto visit = [&](int32_t id) {
        // Annotates only variables bound by one of the source's three binder groups. Without a
        // source the mapping lines still appear, but no notes follow them.
        if (id == own || source == nullptr) return;
        if (!GroupHas(&source->context_binders, id) && !GroupHas(&source->given_vars, id) &&
            !GroupHas(&source->exist_list, id)) {
          return;
        }
        for (size_t k = 0; k < vec_length(&listed); k++) {
          if (*static_cast<int32_t *>(vec_element_at(&listed, k)) == id) return;
        }
        vec_push(&listed, &id);
        // A note recorded while executing, such as the call that introduced the variable, is more
        // precise than the general wording and takes precedence.
        const char *note = ExistOriginNoteOf(id);
        char *var = VarName(id, env);
        StrBufAppendF(&out, "    [%s: %s]\n", var,
                      note != nullptr ? note : "declared in the antecedent");
        free(var);
      };
      WalkVars(all[i].value, visit);
      vec_free(&listed);
    }
    vec_free(&entries);
  }
  if (out.length == 0) {
    StrBufAppend(&out, "(empty)");
  }
  return StrBufDetach(&out);
}

// Returns an owned string in every case. An empty rendering is freed and replaced by the mark, so
// callers never have to tell "no list" from "nothing left".
char *LeftoverPropsText(PropList *props, SymbolEnv *env) {
  char *text = props != nullptr ? PropListToStr(props, env) : nullptr;
  if (text == nullptr || text[0] == '\0') {
    free(text);
    return xstrdup("(empty)");
  }
  return text;
}

// ---- Origins, callee and call contexts ----

void ExistOriginNote(int32_t id, const char *note) {
  if (!ReportOn() || note == nullptr) return;
  // The table owns its notes and frees them with free, which is why the text is duplicated on
  // insertion; the integer keys need no freeing.
  if (g_origins == nullptr) g_origins = HashMapNew(IntKeyHash, IntKeyEqual, IntKeyNoFree, free);
  int found = 0;
  HashMapFind(g_origins, IntToHashKey(id), &found);
  // The first note for an id wins. Later ones are dropped, so the origin stays that of the
  // variable's first appearance.
  if (found) return;
  HashMapInsert(g_origins, IntToHashKey(id), xstrdup(note));
}

void ExistOriginNoteFromCall(int32_t id) {
  if (!ReportOn()) return;
  // Depends on the callee set by ReportSetCurrentCallee, which must therefore happen before the
  // postcondition's variables are noted. The formatted note can be freed at once because
  // ExistOriginNote keeps its own copy.
  if (g_callee != nullptr) {
    char *note = xformat("from call to %s", g_callee);
    ExistOriginNote(id, note);
    free(note);
  } else {
    ExistOriginNote(id, "from a function call's postcondition");
  }
}

// The result belongs to the table and is valid until the reset; null means that no origin was
// recorded.
const char *ExistOriginNoteOf(int32_t id) {
  if (g_origins == nullptr) return nullptr;
  return static_cast<const char *>(HashMapFind(g_origins, IntToHashKey(id), nullptr));
}

// Keeps the pointer only, so the name must live as long as it is the current callee. With the
// report off the call has no effect, and that includes clearing with null.
void ReportSetCurrentCallee(const char *name) {
  if (ReportOn()) g_callee = name;
}

void FuncCallContextRecord(FuncCallWit *wit, Assertion *target, const StringList *scopes,
                           PartialSolveWit *partial) {
  // The target is taken over on this path too, so the caller must not free it whether or not a
  // context is stored.
  if (wit == nullptr || !ReportOn() || g_callee == nullptr) {
    AssertionFree(target);
    return;
  }
  // Growing may move the array, so a pointer to an entry must not be held across another
  // recording.
  g_contexts = static_cast<FuncCallContext *>(
      xrealloc(g_contexts, sizeof(FuncCallContext) * static_cast<size_t>(g_context_count + 1)));
  // The scopes and the callee name are copied, since the report is made long after the call was
  // executed; the name in g_callee may have changed by then.
  g_contexts[g_context_count++] =
      FuncCallContext{wit, target, StringListCopy(scopes), partial, xstrdup(g_callee)};
}

int32_t FuncCallContextCount() { return g_context_count; }

// Matches by address, not by content: it tells whether this very witness was attached to a
// recorded call. Null never matches, although an entry may have been stored with a null partial
// witness.
int32_t FuncCallContextHasPartial(const PartialSolveWit *wit) {
  if (wit == nullptr) return 0;
  for (int32_t k = 0; k < g_context_count; k++) {
    if (g_contexts[k].partial == wit) return 1;
  }
  return 0;
}

namespace {

// True when the partial solve left propositions or function specifications to prove; a residue
// without either has no side condition to show.
bool HasPurePart(const PartialSolveWit *partial) {
  return partial != nullptr && partial->pure != nullptr &&
         (partial->pure->prop_list != nullptr || !FPSpecListIsEmpty(partial->pure->fp_spec_list));
}

// "  name -> value" per With binder the solve instantiated.
std::string WithText(const FuncCallWit *wit, const SolveResult *solve, SymbolEnv *env) {
  // An empty string results when there was no solve, no mapping or no precondition; the record
  // then shows "(empty)".
  std::string text;
  if (solve == nullptr || solve->exist_mapping == nullptr || wit->pre == nullptr) return text;
  BinderGroup *with = const_cast<BinderGroup *>(&wit->with);
  for (size_t i = 0; i < BinderGroupSize(with); i++) {
    const BinderDecl *decl = BinderGroupAt(with, i);
    void *value = HashMapFind(solve->exist_mapping, IntToHashKey(decl->id), nullptr);
    // With variables the solve did not instantiate are left out, so the list can be shorter than
    // the binder group.
    if (value == nullptr) continue;
    char *shown = ExprValToStrInner(static_cast<const ExprVal *>(value), env);
    text += std::string("  ") + (decl->name != nullptr ? decl->name : "?") + " -> " +
            (shown != nullptr ? shown : "?") + "\n";
    free(shown);
  }
  return text;
}

// Collects over all postcondition branches without removing duplicates, so a name used in two
// branches is listed twice.
std::string PostExistsText(const FuncCallWit *wit) {
  std::string text;
  for (const AssertionList *n = wit->posts; n != nullptr; n = n->next) {
    if (n->assertion == nullptr) continue;
    BinderGroup *exists = &n->assertion->exist_list;
    for (size_t i = 0; i < BinderGroupSize(exists); i++) {
      const char *name = BinderGroupAt(exists, i)->name;
      text += std::string("  ") + (name != nullptr ? name : "?") + "\n";
    }
  }
  return text;
}

void ReportOneCall(FuncCallWit *wit, const FuncCallContext *entry, SymbolEnv *env) {
  // Advanced only for calls that are actually reported, and before the name is built, so the first
  // call of a freshly reset counter is number 1.
  int32_t *counter = VcCounter(VC_COUNTER_FUNC_CALL);
  (*counter)++;
  const char *branch = wit->caller != nullptr ? wit->caller->branch_name : nullptr;
  char *vc_name = VcNameSuffixed("funccall_wit", *counter, branch, nullptr);
  // The call's precondition solved again, outside the checks, for its
  // instantiation of the With variables.
  int32_t checking = VcCheckingActive;
  // Switched off so that this extra solve is not itself treated as a condition to check; the saved
  // value is put back right after it.
  VcCheckingActive = 0;
  // The solve works on copies: its result takes the source over, and the witness and the context
  // must stay usable for what follows.
  Assertion *source = AssertionDeepCopy(wit->caller);
  Assertion *target = AssertionDeepCopy(entry->target);
  SolveResult *solve = nullptr;
  if (source != nullptr && target != nullptr) {
    solve = EntailPrecondition(source, target, &wit->with, entry->scopes, env);
  }
  VcCheckingActive = checking;
  std::string with_text = WithText(wit, solve, env);
  std::string post_text = PostExistsText(wit);
  // Exactly one of the two branches disposes of the source. Both texts are built before this
  // point, because WithText reads values held by the result.
  if (solve != nullptr) {
    SolveResultFree(solve);  // owns the solved source
  } else {
    AssertionFree(source);
  }
  AssertionFree(target);
  // The residue of the call's partial solve, checked again for its texts only
  // (they stay unset when it does not follow): the verdict is the
  // partial-solve witness's own check.
  char *mapping = nullptr;
  char *leftover = nullptr;
  // Without a residue both texts stay null and the record gets the empty mark for them.
  if (HasPurePart(entry->partial)) {
    const PartialSolveWit *partial = entry->partial;
    VcCheckAnyBranchPartial(AssertionDeepCopy(partial->pure_source),
                            AssertionListDeepCopy(partial->pure_targets), env, partial->scopes,
                            &mapping, &leftover);
  }
  // The name saved at the time of the call is preferred, then the specification name, then "?".
  const char *callee = entry->callee != nullptr ? entry->callee
                       : wit->spec_name != nullptr ? wit->spec_name
                                                   : "?";
  VcReportCallRecordAdd(wit->line, vc_name, callee, with_text.c_str(), post_text.c_str(),
                        mapping != nullptr ? mapping : "(empty)",
                        leftover != nullptr ? leftover : "(empty)");
  free(mapping);
  free(leftover);
  free(vc_name);
}

}  // namespace

void FuncCallWitReport(FuncCallWit *list, SymbolEnv *env) {
  // The list is newest first; report from the oldest.
  Vec order;
  vec_init(&order, sizeof(FuncCallWit *));
  // Inserting at the front reverses the list: newest-first C, B, A becomes A, B, C. The counter in
  // ReportOneCall thus numbers calls in the order they were made.
  for (FuncCallWit *w = list; w != nullptr; w = w->next) vec_insert(&order, 0, &w);
  for (size_t i = 0; i < vec_length(&order); i++) {
    FuncCallWit *wit = *static_cast<FuncCallWit **>(vec_element_at(&order, i));
    const FuncCallContext *entry = nullptr;
    for (int32_t k = 0; k < g_context_count; k++) {
      // No break on a match, so if a witness was recorded more than once the latest context is
      // used.
      if (g_contexts[k].wit == wit) entry = &g_contexts[k];
    }
    // A call without a context is passed over and uses up no number.
    if (entry == nullptr) continue;
    ReportOneCall(wit, entry, env);
  }
  vec_free(&order);
}

// ---- Writing ----

void VcReportRecordPrint(FILE *file, const VcReportRecord *r) {
  // The opening and closing marks form one block comment, which is why variable texts go through
  // the escaping writers.
  fputs("/* !!!\nVC: ", file);
  WriteEscaped(file, r->vc_name);
  if (r->is_call) {
    fputs("   (call to ", file);
    WriteEscaped(file, r->callee_name);
    fputs(")\n", file);
    fputs("Callee With-variable instantiation:\n", file);
    WriteClosed(file, r->with_text);
    WriteSection(file, "Postcondition existentials introduced:\n", r->post_exists_text);
    fputs("Residual side-condition (partial solve) exist_mapping:\n", file);
    WriteClosed(file, r->mapping_text);
  } else {
    fputs("\n", file);
    WriteSection(file, "Antecedent binders (in context for this VC):\n", r->binder_text);
    WriteSection(file, "Separation-logic state (antecedent P):\n", r->sep_text);
    WriteSection(file, "EliminateLocal substitutions:\n", r->subst_text);
    WriteEscaped(file, r->solver_name);
    fputs(" first solve exist_mapping:\n", file);
    WriteClosed(file, r->mapping_text);
  }
  // With no mapping to show, the leftover section is dropped as well, so the comment must be
  // closed here before returning.
  if (IsEmptyMark(r->mapping_text)) {
    fputs("!!! */\n", file);
    return;
  }
  fputs("Leftover left Props after solve:\n", file);
  WriteClosed(file, r->leftover_text);
  fputs("!!! */\n", file);
}

void AutoVCCheckingReportWrite() {
  FILE *out = ParasAutoVCCheckingReportStream;
  // The flag is set before any output, so a second call returns at once even if this one was cut
  // short.
  if (out == nullptr || g_written) return;
  g_written = true;
  const char *path = CurrentInputPath;
  // Without a readable input there is no text to weave the records into; the two branches below
  // then print a notice and all records in recording order.
  FILE *in = path != nullptr && path[0] != '\0' ? PathFopen(path, "r") : nullptr;
  if (path == nullptr || path[0] == '\0') {
    fputs("/* !!! Auto-VC-Checking: input file path is unavailable. */\n", out);
    WriteAllRecords(out);
  } else if (in == nullptr) {
    fprintf(out, "/* !!! Auto-VC-Checking: cannot open input file %s. */\n", path);
    WriteAllRecords(out);
  } else {
    // Plain malloc: an exit handler must not end the process, so when the
    // buffer cannot grow its bytes are written as they are and the copy goes
    // on.
    size_t capacity = 256;
    char *line = static_cast<char *>(malloc(capacity));
    // A capacity of 0 marks the unbuffered mode, in which each byte goes straight to the output.
    if (line == nullptr) capacity = 0;
    size_t length = 0;
    bool open_line = false;  // bytes of the current line read
    int32_t number = 0;
    // Runs after a whole line has been written, so records land below their line and never split
    // it. Several records of one line keep the order in which they were added. Line numbers count
    // from 1.
    auto end_line = [&]() {
      number++;
      for (const VcReportRecord *r = g_head; r != nullptr; r = r->next) {
        if (r->line == number) VcReportRecordPrint(out, r);
      }
    };
    for (int c = fgetc(in); c != EOF; c = fgetc(in)) {
      // Also true in unbuffered mode, where both are 0; nothing is pending then and the byte is
      // written directly below.
      if (length == capacity) {
        char *bigger = capacity > 0 ? static_cast<char *>(realloc(line, capacity * 2)) : nullptr;
        if (bigger != nullptr) {
          line = bigger;
          capacity *= 2;
        } else {
          // The old buffer is still valid after a failed realloc, so its bytes are flushed and it
          // is filled again from the start. The output stays the same; only the size of the chunks
          // differs.
          if (length > 0) fwrite(line, 1, length, out);
          length = 0;
        }
      }
      if (capacity > 0) {
        line[length++] = static_cast<char>(c);
      } else {
        fputc(c, out);
      }
      open_line = true;
      if (c == '\n') {
        if (length > 0) fwrite(line, 1, length, out);
        length = 0;
        open_line = false;
        end_line();
      }
    }
    // The last line has no newline of its own. One is added so that a record for this line does
    // not begin in the middle of it, and the line is counted like the others.
    if (open_line) {
      if (length > 0) fwrite(line, 1, length, out);
      fputc('\n', out);
      end_line();
    }
    free(line);
    fclose(in);
    for (const VcReportRecord *r = g_head; r != nullptr; r = r->next) {
      if (r->line > number) VcReportRecordPrint(out, r);
    }
  }
  fflush(out);
  // Pointers obtained from VcReportRecords are dead from here on. Counters, notes and contexts
  // stay until the reset.
  VcReportRecordsFree();
}

// Needed between independent runs in one process; it also makes the writer usable again. The
// stream itself is left alone.
void AutoVcReportReset() {
  VcReportRecordsFree();
  g_function_name = nullptr;
  for (int32_t &c : g_counters) c = 0;
  g_written = false;
  g_callee = nullptr;
  // Only the owned members are released; the call and partial witnesses belong to others. This has
  // to happen before the array that holds the pointers is freed.
  for (int32_t k = 0; k < g_context_count; k++) {
    AssertionFree(g_contexts[k].target);
    StringListFree(g_contexts[k].scopes);
    free(g_contexts[k].callee);
  }
  free(g_contexts);
  g_contexts = nullptr;
  g_context_count = 0;
  HashMapFree(g_origins);
  g_origins = nullptr;
}
