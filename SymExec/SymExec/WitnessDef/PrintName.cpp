/*
 * Chooses the text under which each variable, type and default value of a printed statement
 * appears, so that two identifiers with different ids do not share one text. A PrintNameMap goes
 * from id to PrintName and records used texts; texts reserved by the environment sit in a
 * reference-counted table that maps share. PrintNameMapNew first brings that table up to date,
 * then the Collect functions walk assertions and add names, and printers look them up. Binders met
 * while printing get their names from a PrintNameContext, which checks both the map and the
 * enclosing scopes. Inconsistent input ends the run.
 */
#include "SymExec/SymExec/WitnessDef/PrintName.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/list_scheme.h"
#include "common/memory.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/renaming.h"

namespace {

constexpr int32_t kDefaultSuffixLimit = 2147483647;
// Largest number tried as a suffix, shared by every map and context until PrintNameReset restores
// it. Suffixes start at 2, so with a limit of 1 the first clash is already fatal.
int32_t suffix_limit = kDefaultSuffixLimit;

const char *const kReservedTexts[] = {
    "Z",          "Int",       "nat",          "Nat",          "list",         "List",
    "option",     "Option",    "unit",         "Unit",         "bool",         "Bool",
    "string",     "String",    "ascii",        "Char",         "Type",         "Prop",
    "Set",        "Eq",        "Real",         "Prod",         "R",            "Datatypes",
    "emp",        "TT",        "FF",           "Inhabited",    "inhabitant",   "UINT_MAX",
    "UINT64_MAX", "fp32_of_real", "fp64_of_real", "fp128_of_real",
};

// Keywords get an underscore while reserved texts get a number: "match" becomes "match_", but
// "list" becomes "list_2". The keyword step runs first, so "bool", which is in both tables,
// becomes "bool_".
const char *const kKeywords[] = {
    "as",    "at",   "cofix", "else",  "end", "exists", "exists2", "fix",  "for",
    "forall", "fun", "if",    "in",    "let", "match",  "mod",     "return", "then",
    "using", "where", "with", "bool",  "enum", "fn",    "i8",      "i16",  "i32",
    "i64",   "struct", "u8",  "u16",   "u32", "u64",    "union",   "void",
};

void PrintNameFree(PrintName *name) {
  if (name == nullptr) return;
  free(name->source);
  free(name->printed);
  free(name);
}

// Adapter with the signature the hash map expects for releasing values; it makes the names table
// the owner of its PrintNames.
void PrintNameRelease(void *word) { PrintNameFree(static_cast<PrintName *>(word)); }

// Returns its argument so that accessors can use the result directly. The operation string only
// serves the error text.
const PrintName *CheckedName(const PrintName *name, const char *operation) {
  if (name == nullptr) FatalSymexecError("%s: null print name", operation);
  if (name->kind > PRINT_NAME_PROGRAM_ADDRESS) {
    FatalSymexecError("%s: unknown print-name kind %d", operation, static_cast<int>(name->kind));
  }
  if (name->source == nullptr || name->printed == nullptr) {
    FatalSymexecError("%s: incomplete print name", operation);
  }
  return name;
}

// Takes over source and printed.
PrintName *PrintNameCreate(uint32_t kind, char *source, char *printed) {
  // Since both strings are owned from the call on, the one that is present is freed before the
  // fatal error.
  if (source == nullptr || printed == nullptr) {
    free(source);
    free(printed);
    FatalSymexecError("%s: incomplete print name", "PrintNameCreate");
  }
  PrintName *name = static_cast<PrintName *>(xmalloc(sizeof(PrintName)));
  name->kind = kind;
  name->source = source;
  name->printed = printed;
  return name;
}

bool IsIdentStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The apostrophe counts as part of an identifier but cannot start one, so "x'" is one name and
// differs from "x".
bool IsIdentRest(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '\''; }

// Calls take(identifier) for every identifier of text (see PrintNameMapReserveText).
template <typename Take>
void ForEachIdentifier(const char *text, Take take) {
  // Splits at every character that cannot continue an identifier: "Z.of_nat 3" yields "Z" and
  // "of_nat", and the lone digit is skipped. A null text yields nothing, which lets callers pass
  // the result of a failed renaming lookup.
  if (text == nullptr) return;
  const char *p = text;
  while (*p != '\0') {
    if (!IsIdentStart(*p)) {
      ++p;
      continue;
    }
    const char *start = p;
    while (IsIdentRest(*p)) ++p;
    // The piece lives only during the call of take, so a callback that keeps it must copy it.
    char *ident = xstrndup(start, static_cast<int>(p - start));
    take(ident);
    free(ident);
  }
}

// The entries of a table from the oldest to the newest.
template <typename Visit>
void ForEachOldestFirst(const HashMap *table, Visit visit) {
  if (table == nullptr) return;
  // Entries are linked from the newest back, so the walk first goes down to the oldest and then
  // returns through the newer links. The visitor must not remove the entry it is given, because
  // its link is read afterwards.
  const HashMapEntry *oldest = table->newest;
  while (oldest != nullptr && oldest->older != nullptr) oldest = oldest->older;
  for (const HashMapEntry *e = oldest; e != nullptr; e = e->newer) visit(e->key, e->value);
}

}  // namespace

// ---- Reserved texts ---------------------------------------------------------------
//
// Gathering the environment's symbols for every map walked every function of
// the file, and a map is made per printed statement: a file of n functions
// cost n^2. The texts are kept instead, each with the generation that first
// reserved it; a map sees the generations up to its own, which is the set
// gathering would have given when it was made. New symbols and new renamings
// of reserving symbols add a generation; a symbol or renaming gone or
// replaced starts a new table (maps keep theirs).

struct PrintNameReserved {
  // One reference for the cache or static that made the table, plus one for each map using it.
  int32_t refs;
  HashMap *first;  // text (owned) -> the generation that reserved it
};

namespace {

PrintNameReserved *ReservedNew() {
  PrintNameReserved *r = static_cast<PrintNameReserved *>(xmalloc(sizeof(PrintNameReserved)));
  r->refs = 1;
  r->first = HashMapNew(StrKeyHash, StrKeyEqual, StrKeyFree, nullptr);
  return r;
}

void ReservedRelease(PrintNameReserved *r) {
  // Null is accepted, and the table goes away with its last holder, be that the cache or a map.
  if (r == nullptr || --r->refs > 0) return;
  HashMapFree(r->first);
  free(r);
}

void ReserveTextAt(PrintNameReserved *r, const char *text, int32_t generation) {
  ForEachIdentifier(text, [&](char *ident) {
    // The first generation is kept. Overwriting it with a later one would hide the text from maps
    // made in between: a text reserved at 2 and met again at 5 must stay visible to a map of
    // generation 3.
    if (HashMapFindSlot(r->first, ident) == nullptr) {
      HashMapInsert(r->first, xstrdup(ident), IntToHashKey(generation));
    }
  });
}

// The fixed reserved texts alone, for maps without an environment.
PrintNameReserved *FixedReserved() {
  // The static pointer keeps the reference from ReservedNew, so releasing the last map without an
  // environment brings the count back to 1 and the table stays for the next one.
  static PrintNameReserved *fixed = nullptr;
  if (fixed == nullptr) {
    fixed = ReservedNew();
    for (const char *text : kReservedTexts) ReserveTextAt(fixed, text, 0);
  }
  return fixed;
}

// Logic variables of other categories reserve nothing, so adding them to the environment does not
// start a new generation.
bool IsReservedCategory(const LogicVar *var) {
  return var->category == LOGIC_EXTERN || var->category == LOGIC_PROJ ||
         var->category == LOGIC_SEPDEF;
}

// What the current table was built from, to tell new symbols from old ones.
struct TableSource {
  const HashMapEntry *newest = nullptr;
  uint32_t count = 0;
};

// The cache describes one environment at a time. Its table is extended in place while maps hold
// it, which is sound because each map ignores generations later than its own.
struct ReservedCache {
  SymbolEnv *env = nullptr;
  PrintNameReserved *table = nullptr;
  int32_t generation = 0;
  int32_t next_var = 0;  // logic variables below this id were walked
  // Id and pointer are both kept, so that a variable removed or replaced under the same id is
  // noticed.
  std::vector<std::pair<int32_t, const LogicVar *>> vars;  // the reserving ones met
  // Needed to recognise a renaming that arrives after its symbol: renamings of names not in this
  // set reserve nothing.
  std::unordered_set<std::string> symbols;  // names of the reserving symbols met
  TableSource atypes, funcs, coq, lean;
};

ReservedCache g_reserved;

// The entries of table newer than the source recorded, newest first; false
// when an entry the source counted is gone.
bool NewEntries(const HashMap *table, const TableSource &source,
                std::vector<const HashMapEntry *> *out) {
  out->clear();
  const HashMapEntry *e = table != nullptr ? table->newest : nullptr;
  // Relies on new entries being linked in at the newest end, so the walk stops at the entry that
  // was newest last time.
  for (; e != nullptr && e != source.newest; e = e->older) out->push_back(e);
  // Running off the end means the recorded entry itself was removed.
  if (source.newest != nullptr && e == nullptr) return false;
  uint32_t count = table != nullptr ? table->count : 0;
  // Catches the removal of an older entry. With 5 entries recorded and 2 new ones the table must
  // hold 7; if it holds 6, one of the recorded entries is gone and the table has to be rebuilt.
  return count == source.count + out->size();
}

TableSource SourceOf(const HashMap *table) {
  TableSource s;
  if (table != nullptr) {
    s.newest = table->newest;
    s.count = table->count;
  }
  return s;
}

// The environment's own symbols under their names and both renamings.
void ReserveSymbol(ReservedCache *c, const char *name, SymbolEnv *env, int32_t generation) {
  if (name == nullptr) return;
  // Recorded before the renamings are looked up and even when there are none, so that a later
  // renaming of this symbol is still picked up by ReserveRenamings.
  c->symbols.insert(name);
  ReserveTextAt(c->table, name, generation);
  ReserveTextAt(c->table, EnvFindCoqRenaming(name, env), generation);
  ReserveTextAt(c->table, EnvFindLeanRenaming(name, env), generation);
}

// A renaming made after its symbol was met reserves its text from now on.
void ReserveRenamings(ReservedCache *c, const std::vector<const HashMapEntry *> &added,
                      int32_t generation) {
  for (const HashMapEntry *e : added) {
    if (c->symbols.count(static_cast<const char *>(e->key)) != 0) {
      ReserveTextAt(c->table, static_cast<const char *>(e->value), generation);
    }
  }
}

void ReservedCacheClear() {
  // Gives up the cache's own reference only; maps made earlier keep the old table alive and go on
  // seeing the same reserved texts.
  ReservedRelease(g_reserved.table);
  g_reserved = ReservedCache();
}

// Brings the table up to the environment; starts over when it cannot be
// extended (another environment, a symbol gone, a renaming added).
void ReservedUpdate(SymbolEnv *env) {
  ReservedCache &c = g_reserved;
  // An id counter lower than the one already walked to means variables were taken back, so the
  // recorded ones can no longer be relied on.
  bool fresh = c.table == nullptr || c.env != env ||
               static_cast<int32_t>(env->tables.next_id) < c.next_var;
  for (size_t k = 0; !fresh && k < c.vars.size(); k++) {
    const LogicVar *var = EnvFindLogicVarById(c.vars[k].first, env);
    // The category is read only when the pointer still equals the recorded one, which also rules
    // out null here.
    fresh = var != c.vars[k].second || !IsReservedCategory(var);
  }
  std::vector<const HashMapEntry *> new_atypes, new_funcs, new_coq, new_lean;
  // Each call both tests one table for lost entries and gathers its new ones. The first failure
  // ends the chain, leaving later vectors unfilled; the rebuild below gathers what it needs again.
  if (!fresh) {
    fresh = !NewEntries(env->tables.atypes, c.atypes, &new_atypes) ||
            !NewEntries(env->tables.funcs, c.funcs, &new_funcs) ||
            !NewEntries(env->coq_renamings, c.coq, &new_coq) ||
            !NewEntries(env->lean_renamings, c.lean, &new_lean);
  }
  if (fresh) {
    // Resets the recorded sources, the walked id and the generation together, so the two
    // NewEntries calls below return every entry of their tables.
    ReservedCacheClear();
    c.env = env;
    c.table = ReservedNew();
    for (const char *text : kReservedTexts) ReserveTextAt(c.table, text, 0);
    NewEntries(env->tables.atypes, c.atypes, &new_atypes);
    NewEntries(env->tables.funcs, c.funcs, &new_funcs);
    // After a rebuild every reserving symbol counts as new, and ReserveSymbol looks up both of its
    // renamings itself. The lists are emptied because they may be partly filled from the test
    // above.
    new_coq.clear();
    new_lean.clear();
  }
  std::vector<const LogicVar *> new_vars;
  // Resumes after the last id already walked, so the cost of an update follows the number of new
  // variables and not the size of the environment.
  int32_t id = c.next_var > 0 ? c.next_var - 1 : 0;
  while (const LogicVar *var = EnvNextLogicVar(&env->tables, &id)) {
    if (!IsReservedCategory(var)) continue;
    new_vars.push_back(var);
    c.vars.emplace_back(var->id, var);
  }
  // Stored before the early return, so variables that reserve nothing are not walked again next
  // time.
  c.next_var = static_cast<int32_t>(env->tables.next_id);
  c.coq = SourceOf(env->coq_renamings);
  c.lean = SourceOf(env->lean_renamings);
  // With nothing new the generation stays as it is, and successive maps share it. The function and
  // type sources need no update here, since empty lists mean they have not changed.
  if (new_vars.empty() && new_atypes.empty() && new_funcs.empty() && new_coq.empty() &&
      new_lean.empty()) {
    return;
  }
  // Everything found in this update gets one new number. Maps made before hold a smaller one and
  // do not see these texts, so the names they already gave out stay valid.
  int32_t generation = ++c.generation;
  for (const LogicVar *var : new_vars) ReserveSymbol(&c, var->name, env, generation);
  for (const HashMapEntry *e : new_atypes) {
    const atype *decl = static_cast<const atype *>(e->value);
    // Types that are not constants reserve nothing; they can be named like other identifiers of a
    // map.
    if (decl->is_const == 1) ReserveSymbol(&c, decl->name, env, generation);
  }
  for (const HashMapEntry *e : new_funcs) {
    ReserveSymbol(&c, static_cast<const func_info *>(e->value)->name, env, generation);
  }
  // Runs after the symbols so that their set is complete. A renaming already reserved through its
  // symbol is met twice without effect.
  ReserveRenamings(&c, new_coq, generation);
  ReserveRenamings(&c, new_lean, generation);
  c.atypes = SourceOf(env->tables.atypes);
  c.funcs = SourceOf(env->tables.funcs);
}

// The names table owns its values and the used table its keys. The map takes its own reference to
// the reserved table, which PrintNameMapFree gives back.
PrintNameMap *EmptyMap(PrintNameReserved *reserved, int32_t generation) {
  PrintNameMap *map = static_cast<PrintNameMap *>(xmalloc(sizeof(PrintNameMap)));
  map->defaults = nullptr;
  map->names = HashMapNew(IntKeyHash, IntKeyEqual, nullptr, PrintNameRelease);
  map->used = HashMapNew(StrKeyHash, StrKeyEqual, StrKeyFree, nullptr);
  reserved->refs++;
  map->reserved = reserved;
  map->generation = generation;
  return map;
}

bool IsReserved(const PrintNameMap *map, const char *text) {
  if (map->reserved == nullptr) return false;
  void **slot = HashMapFindSlot(map->reserved->first, text);
  // A text first reserved at generation 3 is taken for maps of generation 3 and later, and free
  // for a map of generation 2, although both look into the same table.
  return slot != nullptr && HashKeyToInt(*slot) <= map->generation;
}

// A used text gets a new key; an existing one keeps its owner.
void MarkUsed(PrintNameMap *map, const char *text, int32_t owner) {
  // Reserved texts are not stored a second time, so a test for a taken text must ask both tables,
  // as PrintNameMapIsUsed does. Owner 0 stands for texts that belong to no id.
  if (HashMapFindSlot(map->used, text) != nullptr || IsReserved(map, text)) return;
  HashMapInsert(map->used, xstrdup(text), IntToHashKey(owner));
}

bool IsKeyword(const char *name) {
  for (const char *keyword : kKeywords) {
    if (std::strcmp(name, keyword) == 0) return true;
  }
  return false;
}

}  // namespace

// ---- Maps -----------------------------------------------------------------------

void PrintNameSetSuffixLimit(int32_t limit) { suffix_limit = limit; }

// Maps still alive keep their reference to the table; the next PrintNameMapNew with an environment
// builds a new one.
void PrintNameReset() {
  suffix_limit = kDefaultSuffixLimit;
  ReservedCacheClear();
}

PrintNameMap *PrintNameMapNew(SymbolEnv *env) {
  // Without an environment only the fixed texts are reserved, all at generation 0.
  if (env == nullptr) return EmptyMap(FixedReserved(), 0);
  ReservedUpdate(env);
  return EmptyMap(g_reserved.table, g_reserved.generation);
}

PrintNameMap *PrintNameMapDeepCopy(const PrintNameMap *map) {
  if (map == nullptr) return nullptr;
  // Takes the reserved table and generation of the original and not the current ones, so that the
  // copy judges later names exactly as the original would.
  PrintNameMap *copy = EmptyMap(map->reserved, map->generation);
  ForEachOldestFirst(map->used, [&](void *key, void *value) {
    MarkUsed(copy, static_cast<const char *>(key), static_cast<int32_t>(HashKeyToInt(value)));
  });
  ForEachOldestFirst(map->names, [&](void *key, void *value) {
    const PrintName *name = CheckedName(static_cast<const PrintName *>(value),
                                        "PrintNameMapDeepCopy");
    // Inserts the printed text as it is. Going through PrintNameMapAdd would choose names anew,
    // and since the used texts are already copied, "x" would turn into "x_2".
    HashMapInsert(copy->names, key,
                  PrintNameCreate(name->kind, xstrdup(name->source), xstrdup(name->printed)));
  });
  // The tail pointer keeps the list in its original order, where prepending would reverse it.
  PrintNameDefault **tail = &copy->defaults;
  for (const PrintNameDefault *d = map->defaults; d != nullptr; d = d->next) {
    PrintNameDefault *cell = static_cast<PrintNameDefault *>(xmalloc(sizeof(PrintNameDefault)));
    cell->type = PolyTypeDeepCopy(d->type);
    cell->name = xstrdup(d->name);
    cell->next = nullptr;
    *tail = cell;
    tail = &cell->next;
  }
  return copy;
}

void PrintNameMapFree(PrintNameMap *map) {
  if (map == nullptr) return;
  for (PrintNameDefault *d = map->defaults; d != nullptr;) {
    PrintNameDefault *next = d->next;
    PolyTypeFree(d->type);
    free(d->name);
    free(d);
    d = next;
  }
  HashMapFree(map->names);
  HashMapFree(map->used);
  ReservedRelease(map->reserved);
  free(map);
}

void PrintNameMapReserveText(PrintNameMap *map, const char *text) {
  // Each identifier inside the text is marked separately, with no owner, so names added later
  // avoid them; names already in the map are not changed.
  ForEachIdentifier(text, [&](char *ident) { MarkUsed(map, ident, 0); });
}

// Returns a new string the caller frees. The keyword test sees the name before percent signs are
// replaced; "a%b" becomes "a_b".
char *PrintNameEscapeKeyword(const char *name) {
  char *result = IsKeyword(name) ? xformat("%s_", name) : xstrdup(name);
  for (char *p = result; *p != '\0'; ++p) {
    if (*p == '%') *p = '_';
  }
  return result;
}

// A null map or text counts as not used, so contexts without a map can ask as well.
bool PrintNameMapIsUsed(const PrintNameMap *map, const char *text) {
  return map != nullptr && text != nullptr &&
         (HashMapFindSlot(map->used, text) != nullptr || IsReserved(map, text));
}

char *PrintNameMapUniqueIdentifier(const PrintNameMap *map, const char *name) {
  char *base = PrintNameEscapeKeyword(name);
  // The clash test uses the escaped form. If "x" and "x_2" are taken, the result is "x_3"; a taken
  // "match_" leads to "match__2".
  if (!PrintNameMapIsUsed(map, base)) return base;
  // The counter is 64 bits wide because at the default limit, the largest 32-bit value, the last
  // increment would overflow an int32_t.
  for (int64_t k = 2; k <= suffix_limit; ++k) {
    char *candidate = xformat("%s_%d", base, static_cast<int>(k));
    if (!PrintNameMapIsUsed(map, candidate)) {
      free(base);
      return candidate;
    }
    free(candidate);
  }
  free(base);
  FatalSymexecError("PrintNameMapAdd: exhausted identifier suffixes");
}

char *PrintNameMapProposeIdentifier(const PrintNameMap *map, const char *name) {
  if (map == nullptr || name == nullptr) FatalSymexecError("PrintNameMapFreshIdentifier: null input");
  // Only proposes: the map is unchanged, so asking twice gives the same text until someone marks
  // it as used.
  return PrintNameMapUniqueIdentifier(map, name);
}

char *PrintNameMapFreshIdentifier(PrintNameMap *map, const char *name) {
  char *result = PrintNameMapProposeIdentifier(map, name);
  MarkUsed(map, result, 0);
  return result;
}

// Takes over text on every path, including the fatal ones and the one where the id already has a
// name.
void PrintNameMapAdd(PrintNameMap *map, uint32_t kind, char *text, int32_t id) {
  if (map == nullptr || text == nullptr) {
    free(text);
    FatalSymexecError("PrintNameMapAdd: null input");
  }
  if (kind > PRINT_NAME_PROGRAM_ADDRESS) {
    free(text);
    FatalSymexecError("PrintNameMapAdd: unknown print-name kind %d", static_cast<int>(kind));
  }
  int found = 0;
  void *old = HashMapFind(map->names, IntToHashKey(id), &found);
  if (found) {
    const PrintName *name = CheckedName(static_cast<const PrintName *>(old), "PrintNameMapAdd");
    // Compares with the source and not the printed text, which may carry a suffix. Adding "x"
    // again for an id printed as "x_2" is therefore accepted without effect, while another text or
    // kind for that id is fatal.
    bool same = name->kind == kind && std::strcmp(name->source, text) == 0;
    free(text);
    if (!same) FatalSymexecError("PrintNameMapAdd: conflicting print name for id %d", id);
    return;
  }
  // Only identifiers are made unique. A program address is printed as given and is not marked as
  // used below, so it neither avoids other names nor blocks them.
  char *printed = kind == PRINT_NAME_IDENTIFIER ? PrintNameMapUniqueIdentifier(map, text)
                                                : xstrdup(text);
  PrintName *name = PrintNameCreate(kind, text, printed);
  HashMapInsert(map->names, IntToHashKey(id), name);
  if (kind == PRINT_NAME_IDENTIFIER) MarkUsed(map, name->printed, id);
}

// Changes the entry in place, so text pointers obtained from it earlier become invalid. The new
// text must not point into the entry itself, whose strings are freed before it is copied.
void PrintNameMapRenameIdentifier(PrintNameMap *map, int32_t id, const char *text) {
  if (map == nullptr || text == nullptr) {
    FatalSymexecError("PrintNameMapRenameIdentifier: null input");
  }
  void **slot = HashMapFindSlot(map->names, IntToHashKey(id));
  PrintName *name = slot == nullptr ? nullptr : static_cast<PrintName *>(*slot);
  if (name == nullptr || name->kind != PRINT_NAME_IDENTIFIER) {
    FatalSymexecError("cannot rename missing or non-identifier print name %d", id);
  }
  // The old text is released before a new one is chosen; otherwise renaming an id printed as "x"
  // to "x" would give "x_2".
  if (name->printed != nullptr) HashMapRemove(map->used, name->printed, nullptr);
  free(name->source);
  free(name->printed);
  name->source = xstrdup(text);
  name->printed = PrintNameMapUniqueIdentifier(map, text);
  MarkUsed(map, name->printed, id);
}

// An id without a name gives null, which callers use as a test; only a null map is fatal. The
// result belongs to the map.
const PrintName *PrintNameMapFind(const PrintNameMap *map, int32_t id) {
  if (map == nullptr) FatalSymexecError("PrintNameMapFind: null mapping");
  return static_cast<const PrintName *>(HashMapFind(map->names, IntToHashKey(id), nullptr));
}

uint32_t PrintNameGetKind(const PrintName *name) {
  return CheckedName(name, "PrintNameGetKind")->kind;
}

const char *PrintNameGetText(const PrintName *name) {
  return CheckedName(name, "PrintNameGetText")->printed;
}

const char *PrintNameGetPreferredText(const PrintName *name) {
  return CheckedName(name, "PrintNameGetPreferredText")->source;
}

namespace {

const PrintNameDefault *FindDefault(const PrintNameMap *map, const PolyType *type) {
  // Types are compared by structure through PolyTypeEqual, so a separately built equal type finds
  // the same default name.
  for (const PrintNameDefault *d = map->defaults; d != nullptr; d = d->next) {
    if (PolyTypeEqual(d->type, type)) return d;
  }
  return nullptr;
}

}  // namespace

// Returns one name per distinct type: the first gets "__default", the next "__default_2", provided
// those texts are free. The string belongs to the map and stays valid until the map is freed.
const char *PrintNameMapPrepareDefaultValueName(PrintNameMap *map, const PolyType *type) {
  if (const PrintNameDefault *found = FindDefault(map, type)) return found->name;
  PrintNameDefault *cell = static_cast<PrintNameDefault *>(xmalloc(sizeof(PrintNameDefault)));
  cell->name = PrintNameMapUniqueIdentifier(map, "__default");
  MarkUsed(map, cell->name, 0);
  cell->type = PolyTypeDeepCopy(type);
  cell->next = map->defaults;
  map->defaults = cell;
  return cell->name;
}

const char *PrintNameMapDefaultValueName(const PrintNameMap *map, const PolyType *type) {
  const PrintNameDefault *found = FindDefault(map, type);
  // The map is read only here, so each type printed with a default must have gone through
  // PrintNameMapPrepareDefaultValueName before.
  if (found == nullptr) FatalSymexecError("PrintNameMap: missing prepared default value name");
  return found->name;
}

void PrintNameMapDump(const PrintNameMap *map, SymbolEnv *env) {
  printf("Printing PrintNameMap\n");
  if (map != nullptr) {
    ForEachOldestFirst(map->names, [&](void *key, void *value) {
      int32_t id = static_cast<int32_t>(HashKeyToInt(key));
      const PrintName *name = static_cast<const PrintName *>(value);
      const LogicVar *var = env == nullptr ? nullptr : EnvFindLogicVarById(id, env);
      // A type variable has no logic variable: "?" keeps null out of "%s".
      const char *env_name = var != nullptr && var->name != nullptr ? var->name : "?";
      printf("%d -> %s (%s), by env name is %s\n", id,
             name->printed != nullptr ? name->printed : "?",
             name->kind == PRINT_NAME_PROGRAM_ADDRESS ? "program address" : "identifier",
             env_name);
    });
  }
  printf("---------------------------------\n");
}

// ---- Map lists ----------------------------------------------------------------------

template <>
struct list_scheme::Elements<PrintNameMapListNode> {
  // List nodes own their maps: releasing a node frees its map, and copying one makes a deep copy,
  // so two lists do not share a map.
  static void Release(PrintNameMapListNode *node) { PrintNameMapFree(node->map); }
  static void Copy(PrintNameMapListNode *to, const PrintNameMapListNode *from) {
    to->map = PrintNameMapDeepCopy(from->map);
  }
};

ORVO_LIST_SCHEME_FUNCTIONS(PrintNameMapList, PrintNameMapListNode)

namespace {

PrintNameMapListNode *NewMapNode(PrintNameMap *map) {
  PrintNameMapListNode *node = list_scheme::NewNode<PrintNameMapListNode>();
  node->map = map;
  return node;
}

}  // namespace

PrintNameMapList *PrintNameMapListPrepend(PrintNameMap *map, PrintNameMapList *list) {
  return list_scheme::PrependNode(NewMapNode(map), list);
}

PrintNameMapList *PrintNameMapListAppend(PrintNameMap *map, PrintNameMapList *list) {
  return list_scheme::AppendNode(NewMapNode(map), list);
}

// ---- Collection -------------------------------------------------------------------

void PrintNameMapAddForId(int32_t id, PrintNameMap *map, SymbolEnv *env) {
  // The first name given to an id wins, which lets callers add preferred names before falling back
  // on this function.
  if (PrintNameMapFind(map, id) != nullptr) return;
  if (const atype *decl = EnvFindAtypeById(id, env)) {
    PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup(decl->name), id);
    return;
  }
  LogicVar *var = EnvFindLogicVarById(id, env);
  // Comes before the address test below. A pre-state variable named "x" prints as "x_pre", which
  // keeps it apart from "x" itself.
  if (var != nullptr && var->pre_state == 1 && var->name != nullptr) {
    PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xformat("%s_pre", var->name), id);
    return;
  }
  if (var == nullptr) {
    // An id that is not a logic variable may still be that of a projection, which is then named
    // after the projection's variable.
    const ProjectionInfo *projection = EnvFindProjectionById(id, env);
    if (projection != nullptr) var = projection->var;
  }
  if (var == nullptr) FatalSymexecError("Cannot find print name for %d", id);
  if (var->owner != nullptr && var->owner->addr_var == var) {
    PrintNameMapAdd(map, PRINT_NAME_PROGRAM_ADDRESS, EnvProgVarAddressName(var->owner), id);
    return;
  }
  if (var->name == nullptr) FatalSymexecError("Cannot find print name for %d", id);
  PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup(var->name), id);
}

namespace {

// The index fixes the order in which binders claim names: context binders, then given variables,
// then existential ones.
const BinderGroup *DeclaredGroup(Assertion *a, int i) {
  switch (i) {
    case 0:
      return &a->context_binders;
    case 1:
      return &a->given_vars;
    default:
      return &a->exist_list;
  }
}

void CollectAssertion(Assertion *a, PrintNameMap *map, SymbolEnv *env);

void CollectAssertionList(AssertionList *list, PrintNameMap *map, SymbolEnv *env) {
  for (AssertionList *n = list; n != nullptr; n = n->next) {
    if (n->assertion != nullptr) CollectAssertion(n->assertion, map, env);
  }
}

void CollectAssertion(Assertion *a, PrintNameMap *map, SymbolEnv *env) {
  if (a == nullptr || map == nullptr || env == nullptr) {
    FatalSymexecError("CollectAssertionPrintNames: null input");
  }
  IdList *types = CollectTypeVars(a, env);
  IdList *vars = AssertionCollectAllVars(a, env);
  for (int g = 0; g < 3; ++g) {
    const BinderGroup *group = DeclaredGroup(a, g);
    for (size_t i = 0; i < BinderGroupSize(group); ++i) {
      const BinderDecl *decl = BinderGroupAt(const_cast<BinderGroup *>(group), i);
      // Adds declared binders of other than built-in base types even when the assertion does not
      // use them, together with the type variables of their types. Unused binders of built-in base
      // type are left unnamed.
      if (decl->sort != BINDER_TERM || PolyTypeIsBuiltinBase(decl->type)) continue;
      const LogicVar *var = EnvFindLogicVarById(decl->id, env);
      if (var == nullptr || var->category == LOGIC_EXTERN) continue;
      uint32_t id = static_cast<uint32_t>(decl->id);
      if (!IdListMember(id, vars)) vars = IdListSnoc(id, vars);
      PolyType *poly = PolyTypeFromCoreType(decl->type);
      types = IdListConcat(types, PolyTypeCollectTypeVars(poly, env));
      PolyTypeFree(poly);
    }
  }
  types = IdListDedupe(types);
  for (int g = 0; g < 3; ++g) {
    const BinderGroup *group = DeclaredGroup(a, g);
    for (size_t i = 0; i < BinderGroupSize(group); ++i) {
      const BinderDecl *decl = BinderGroupAt(const_cast<BinderGroup *>(group), i);
      uint32_t id = static_cast<uint32_t>(decl->id);
      if (PrintNameMapFind(map, decl->id) != nullptr) continue;
      // Binders come before the general fallback so that their declared names win. Addresses are
      // left out here and get their program-address name below. Not_Addr is fatal for an unknown
      // id, so membership in vars is tested first.
      bool wanted = decl->sort == BINDER_TERM
                        ? IdListMember(id, vars) && Not_Addr(decl->id, env)
                        : IdListMember(id, types);
      if (wanted) PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup(decl->name), decl->id);
    }
  }
  for (const IdList *n = types; n != nullptr; n = n->next) {
    PrintNameMapAddForId(static_cast<int32_t>(n->id), map, env);
  }
  for (const IdList *n = vars; n != nullptr; n = n->next) {
    PrintNameMapAddForId(static_cast<int32_t>(n->id), map, env);
  }
  IdListFree(types);
  IdListFree(vars);
  // The assertion's own names are in place by now. Specifications of the functions it refers to
  // are collected afterwards, so on a clash it is their identifiers that get the suffix.
  if (a->fp_spec_list == nullptr) return;
  for (const FPSpecListNode *n = a->fp_spec_list->head; n != nullptr; n = n->next) {
    if (n->spec == nullptr || n->spec->kind != FP_SPEC_FUNC || n->spec->func.info == nullptr) {
      continue;
    }
    const func_info *info = n->spec->func.info;
    for (const FuncSpec *spec = info->specs; spec != nullptr; spec = spec->next) {
      CollectAssertionList(spec->require, map, env);
      CollectAssertionList(spec->post.ensure, map, env);
    }
  }
}

}  // namespace

void CollectAssertionPrintNames(Assertion *assertion, PrintNameMap *map, SymbolEnv *env) {
  CollectAssertion(assertion, map, env);
}

// A null list is allowed and adds nothing, and null assertions within a list are skipped, whereas
// CollectAssertionPrintNames treats a null assertion as fatal.
void CollectAssertionListPrintNames(AssertionList *list, PrintNameMap *map, SymbolEnv *env) {
  if (map == nullptr || env == nullptr) {
    FatalSymexecError("CollectAssertionListPrintNames: null mapping or environment");
  }
  CollectAssertionList(list, map, env);
}

void CollectEntailmentPrintNames(Assertion *source, AssertionList *targets, PrintNameMap *map,
                                 SymbolEnv *env) {
  if (source == nullptr || map == nullptr || env == nullptr) {
    FatalSymexecError("CollectEntailmentPrintNames: null input");
  }
  // The source comes first, so of two different ids both called "x" the one in the source prints
  // as "x" and the one in a target as "x_2".
  CollectAssertion(source, map, env);
  CollectAssertionList(targets, map, env);
}

// ---- Contexts -----------------------------------------------------------------------

void PrintNameContextInit(PrintNameContext *ctx, PrintNameMap *map, const LexicalScope *scope) {
  *ctx = PrintNameContext{};
  ctx->map = map;
  ctx->scope = scope;
}

namespace {

// The result is not marked in the map. It is kept apart from the map's names and from enclosing
// binders only, so once a binder is unbound its text can serve for a neighbouring one.
char *PrintNameContextFreshName(const PrintNameContext *outer, const char *name) {
  char *base = PrintNameEscapeKeyword(name);
  auto taken = [&](const char *text) {
    return PrintNameMapIsUsed(outer->map, text) || LexicalScopeHasName(outer->scope, text);
  };
  if (!taken(base)) return base;
  for (int64_t k = 2; k < suffix_limit; ++k) {
    char *candidate = xformat("%s_%d", base, static_cast<int>(k));
    if (!taken(candidate)) {
      free(base);
      return candidate;
    }
    free(candidate);
  }
  free(base);
  FatalSymexecError("printing exhausted identifier suffixes");
}

}  // namespace

const LexicalScope *PrintNameContextBind(PrintNameContext *inner, const PrintNameContext *outer,
                                         const ClosedBinder *binder) {
  // The name is chosen against the outer context, before this binder has a scope of its own. A
  // binder without a name starts from "v".
  char *fresh = PrintNameContextFreshName(outer, binder->name != nullptr ? binder->name : "v");
  *inner = PrintNameContext{};
  inner->map = outer->map;
  ClosedBinderCopy(&inner->bound, binder);
  // The copied name gives way to the fresh one. From here bound.name and fresh_name are the same
  // string, which has a single owner.
  free(inner->bound.name);
  inner->bound.name = fresh;
  inner->fresh_name = fresh;
  if (binder->sort == BINDER_TYPE) {
    LexicalScopeInitType(&inner->frame, &inner->bound, outer->scope);
  } else {
    LexicalScopeInitTerm(&inner->frame, &inner->bound, outer->scope);
  }
  // The scope points into inner itself, so inner must stay at its address while bound, and the
  // outer context's scope must outlive it.
  inner->scope = &inner->frame;
  return outer->scope;
}

void PrintNameContextUnbind(PrintNameContext *inner) {
  free(inner->fresh_name);
  // The shared string is already freed through fresh_name; clearing this pointer keeps
  // ClosedBinderFree from freeing it again.
  inner->bound.name = nullptr;
  ClosedBinderFree(&inner->bound);
  *inner = PrintNameContext{};
}

const char *PrintNameContextBoundValueName(const PrintNameContext *ctx, LogicVarRef ref) {
  if (ref.kind != LOGIC_REF_BOUND) {
    // Free references are named through PrintNameContextFind; only bound ones can be resolved
    // through the scope chain.
    FatalInternalError("PrintNameContextBoundValueName: expected a bound reference");
  }
  return LexicalScopeBoundTerm(ctx->scope, ref.value)->name;
}

const PrintName *PrintNameContextFind(const PrintNameContext *ctx, int32_t id) {
  // Tolerates a missing context or map, unlike PrintNameMapFind, so the caller sees a plain "no
  // name".
  if (ctx == nullptr || ctx->map == nullptr) return nullptr;
  return PrintNameMapFind(ctx->map, id);
}

// ---- Address variables and small texts -------------------------------------------------

bool Not_Addr(int32_t id, SymbolEnv *env) {
  const LogicVar *var = env == nullptr ? nullptr : EnvFindLogicVarById(id, env);
  if (var == nullptr) FatalSymexecError("Not_Addr: cannot find logic variable %d", id);
  // Having an owner is not enough: only the variable that the owner records as its address counts
  // as one.
  return !(var->owner != nullptr && var->owner->addr_var == var);
}

bool Not_Addr_Var(const ExprVal *expr, SymbolEnv *env) {
  if (expr == nullptr) FatalSymexecError("Input expr of Not_Addr_Var is NULL");
  if (expr->tag != EXPR_VAL_APP) return true;
  // A bound head is a quantified variable, never a program address.
  if (expr->app.ref.kind == LOGIC_REF_BOUND) return true;
  int32_t id = static_cast<int32_t>(LogicVarRefId(&expr->app.ref));
  if (env == nullptr || EnvFindLogicVarById(id, env) == nullptr) {
    // The head is checked before the arguments, so an unknown id is fatal even in an application
    // that could not be an address.
    FatalSymexecError("Cannot find function info for %d", id);
  }
  // Only an application without arguments can stand for an address; with arguments the head is a
  // function.
  if (expr->app.args != nullptr && expr->app.args->head != nullptr) return true;
  return Not_Addr(id, env);
}

const char *StoreCTypeModuleName(const StoreCType *type) {
  // The order must follow the store type enumerators from SCT_BOOL to SCT_PTR, since the kind is
  // used as an index.
  static const char *const kNames[] = {"Bool",   "Char",  "UChar",   "Short",  "UShort",
                                       "Int",    "UInt",  "Int64",   "UInt64", "Int128",
                                       "UInt128", "Float", "Double", "LongDouble", "Ptr"};
  // A null type becomes -1, which matches no case and ends in the fatal error.
  int kind = type == nullptr ? -1 : static_cast<int>(type->kind);
  if (kind >= SCT_BOOL && kind <= SCT_PTR) return kNames[kind - SCT_BOOL];
  if (kind == SCT_ENUM) return "Int";
  FatalSymexecError("unknown data_at memory store_type %d", kind);
}

void CoreKindToText(const CoreKind *kind, FILE *file) {
  switch (static_cast<CoreKindNodeTag>(kind->tag)) {
    case CORE_KIND_STAR:
      fputs("Type", file);
      return;
    case CORE_KIND_ARROW:
      // Every arrow is parenthesised, so nesting stays unambiguous on both sides: a kind taking a
      // type constructor prints as "((Type -> Type) -> Type)".
      fputs("(", file);
      CoreKindToText(kind->from, file);
      fputs(" -> ", file);
      CoreKindToText(kind->to, file);
      fputs(")", file);
      return;
  }
  FatalInternalError("CoreKindToText: unknown kind tag %u", kind->tag);
}
