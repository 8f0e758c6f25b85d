// Names and logic symbols generated for C structs and unions.
#include "assertions/record_names.h"

#include "assertions/binder.h"
#include "common/hashmap.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/prelude.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Takes ownership of a malloc'd string: copies it into a std::string and frees the original, with
// null becoming the empty string. Wrapping xformat and the char* name functions in it is what
// keeps their results from leaking.
std::string Take(char *text) {
  std::string result = text != nullptr ? text : "";
  free(text);
  return result;
}

std::string SafeName(const char *text) { return Take(IdentifierSafeName(text)); }

std::string Lower(std::string text) {
  // The cast to unsigned char matters because tolower is undefined for negative values, which a
  // plain char may hold for non-ASCII bytes.
  for (char &c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// No C identifier can start with '<', so a placeholder name of that form cannot be confused with a
// real tag.
bool IsAnonymous(const RecordInfo *record) {
  return record->name == nullptr || record->name[0] == '<';
}

// A null record counts as a struct, here and in StructOrUnion, so every name function still has a
// prefix to build with.
const char *KindLetter(const RecordInfo *record) {
  return record != nullptr && record->is_union ? "U" : "S";
}

const char *StructOrUnion(const RecordInfo *record) {
  return record != nullptr && record->is_union ? "Union" : "Struct";
}

// The values of an id-keyed table, oldest first.
template <typename T>
std::vector<T *> TableValues(const HashMap *map) {
  std::vector<T *> values;
  if (map == nullptr) return values;
  // The entries are linked from newest to oldest, so they are gathered backwards and reversed
  // afterwards.
  for (const HashMapEntry *e = map->newest; e != nullptr; e = e->older) {
    values.push_back(static_cast<T *>(e->value));
  }
  std::reverse(values.begin(), values.end());
  return values;
}

// Merges structs and unions into one list ordered by id, since the two tables are separate but
// names are settled in id order across both.
std::vector<RecordInfo *> AllRecords(SymbolEnv *env) {
  std::vector<RecordInfo *> records = TableValues<RecordInfo>(env->tables.structs);
  std::vector<RecordInfo *> unions = TableValues<RecordInfo>(env->tables.unions);
  records.insert(records.end(), unions.begin(), unions.end());
  std::sort(records.begin(), records.end(),
            [](const RecordInfo *a, const RecordInfo *b) { return a->id < b->id; });
  return records;
}

// Declared early because NameField needs it before its definition below.
std::string FieldNatural(const FieldInfo *field, const std::string &base);

// The names derived from the record and field tables, kept with the
// environment and brought up to date as the tables grow. Records and fields
// only ever join their tables, each with an id above every earlier one, and
// a name depends only on the entries with lower ids; so each new entry is
// named once, against the sets of names taken before it, exactly as a
// derivation from the whole table would name it. Should an entry ever come
// with a lower id than one already named, everything is named again.
struct NameCache {
  // The tables the cache was built from, compared by address; Names starts over when any of them
  // is replaced.
  const HashMap *structs = nullptr, *unions = nullptr, *fields = nullptr;
  // Entry counts at the last update. The difference from a table's current count tells CollectNew
  // how many entries are new.
  uint32_t structs_seen = 0, unions_seen = 0, fields_seen = 0;
  // Ids of the last record and field named. A new entry at or below them breaks the ordering that
  // incremental naming relies on.
  int32_t last_record_id = 0, last_field_id = 0;
  std::unordered_map<const RecordInfo *, std::string> bases;
  // Holds only anonymous records. AnonymousNumber reads it, so display names and base names agree
  // on the number.
  std::unordered_map<const RecordInfo *, uint32_t> anonymous_numbers;
  std::unordered_set<std::string> taken_bases;  // lowered
  uint32_t anonymous[2] = {0, 0};  // running numbers of anonymous structs and unions
  std::unordered_map<const FieldInfo *, std::string> field_names;
  // Compared with case intact, unlike taken_bases, so fields x and X of one record both keep their
  // natural names.
  std::unordered_set<std::string> taken_fields;
  // False once a field's record is not in the tables: its name could then
  // change as records join, so field names are derived afresh instead.
  bool fields_cached = true;
};

// The environment keeps the cache as an untyped pointer, so it is given this function to destroy
// it with the right type.
void ReleaseNameCache(void *cache) { delete static_cast<NameCache *>(cache); }

// The newest count - seen entries of the table, by id.
template <typename T>
void CollectNew(const HashMap *map, uint32_t seen, std::vector<T *> *out) {
  if (map == nullptr) return;
  // The test before subtracting keeps the unsigned difference from wrapping when a table has
  // shrunk. With a count of 7 and 5 seen, the two newest entries are visited; they come out newest
  // first, so Names sorts them afterwards.
  uint32_t fresh = map->count > seen ? map->count - seen : 0;
  for (const HashMapEntry *e = map->newest; e != nullptr && fresh > 0; e = e->older, fresh--) {
    out->push_back(static_cast<T *>(e->value));
  }
}

template <typename T>
void SortById(std::vector<T *> *items) {
  std::sort(items->begin(), items->end(), [](const T *a, const T *b) { return a->id < b->id; });
}

// Gives a record its permanent base name. It must be called in ascending id order, because both
// the anonymous number and the suffix depend on the records named before it.
void NameRecord(NameCache *cache, const RecordInfo *record) {
  std::string natural;
  if (IsAnonymous(record)) {
    // Structs and unions count separately, so the first anonymous struct is AnonymousS1 and the
    // first anonymous union AnonymousU1, however their ids interleave.
    uint32_t number = ++cache->anonymous[record->is_union ? 1 : 0];
    cache->anonymous_numbers[record] = number;
    natural = Take(xformat("Anonymous%s%u", KindLetter(record), number));
  } else {
    natural = SafeName(record->name);
  }
  std::string candidate = natural;
  // The insertion is also the test: it fails when the lowered name is taken, and the next suffix
  // is tried. With Node already named, a later record node finds "node" in the set and becomes
  // node_2. Comparing lowered names keeps the lower-case symbols such as make_record_node distinct
  // as well.
  for (uint32_t k = 2; !cache->taken_bases.insert(Lower(SafeName(candidate.c_str()))).second;
       k++) {
    candidate = Take(xformat("%s_%u", natural.c_str(), k));
  }
  cache->bases[record] = candidate;
  cache->last_record_id = record->id;
}

void NameField(NameCache *cache, const FieldInfo *field) {
  // Recorded before the early return below, so a field whose owner is unknown still counts as
  // passed in the id order.
  cache->last_field_id = field->id;
  auto owner = cache->bases.find(field->owner);
  if (owner == cache->bases.end()) {
    // One field without a known owner turns off cached field names for the whole table, because
    // its name could later change and shift the suffixes of fields after it.
    cache->fields_cached = false;
    return;
  }
  std::string natural = FieldNatural(field, owner->second);
  std::string candidate = natural;
  // Joining with an underscore can make different pairs meet: field b_c of record a and field c of
  // record a_b both give a_b_c, and the one with the higher id becomes a_b_c_2.
  for (uint32_t k = 2; cache->taken_fields.count(candidate) != 0; k++) {
    candidate = Take(xformat("%s_%u", natural.c_str(), k));
  }
  cache->taken_fields.insert(candidate);
  cache->field_names[field] = candidate;
}

// The environment's cache, brought up to date with its tables.
NameCache *Names(SymbolEnv *env) {
  auto *cache = static_cast<NameCache *>(env->record_names);
  if (cache == nullptr) {
    cache = new NameCache();
    env->record_names = cache;
    env->record_names_release = ReleaseNameCache;
  }
  const EnvTables *t = &env->tables;
  // Names from other tables say nothing about these, so everything is dropped, including the
  // counts, and the steps below then treat each entry as new. A newly created cache takes this
  // path too, as its table pointers are still null.
  if (cache->structs != t->structs || cache->unions != t->unions || cache->fields != t->fields) {
    *cache = NameCache();
    cache->structs = t->structs;
    cache->unions = t->unions;
    cache->fields = t->fields;
  }
  uint32_t structs = t->structs != nullptr ? t->structs->count : 0;
  uint32_t unions = t->unions != nullptr ? t->unions->count : 0;
  uint32_t fields = t->fields != nullptr ? t->fields->count : 0;
  bool records_grew = structs != cache->structs_seen || unions != cache->unions_seen;
  if (!records_grew && fields == cache->fields_seen) return cache;
  if (records_grew) {
    std::vector<const RecordInfo *> fresh;
    CollectNew(t->structs, cache->structs_seen, &fresh);
    CollectNew(t->unions, cache->unions_seen, &fresh);
    SortById(&fresh);
    // Incremental naming is valid only if no table shrank and the lowest new id lies above the
    // last one named. After naming up to id 5, a new record with id 3 should have had first claim
    // on its name, so all are named again.
    bool in_order = structs >= cache->structs_seen && unions >= cache->unions_seen &&
                    (fresh.empty() || fresh.front()->id > cache->last_record_id);
    if (!in_order) {
      // Starting from an empty cache also clears the field names and sets fields_seen to 0. Field
      // names contain record names, so the field step below must then go through the whole field
      // table.
      NameCache renamed;
      renamed.structs = cache->structs;
      renamed.unions = cache->unions;
      renamed.fields = cache->fields;
      *cache = std::move(renamed);
      fresh.clear();
      CollectNew(t->structs, 0, &fresh);
      CollectNew(t->unions, 0, &fresh);
      SortById(&fresh);
    }
    // Records come before fields because NameField looks up the owner's finished base name.
    for (const RecordInfo *record : fresh) NameRecord(cache, record);
    cache->structs_seen = structs;
    cache->unions_seen = unions;
  }
  std::vector<const FieldInfo *> fresh_fields;
  CollectNew(t->fields, cache->fields_seen, &fresh_fields);
  SortById(&fresh_fields);
  // The same order check for fields. Here only the field data is reset; the record names do not
  // depend on fields and stay valid.
  if (fields < cache->fields_seen ||
      (!fresh_fields.empty() && fresh_fields.front()->id <= cache->last_field_id)) {
    cache->field_names.clear();
    cache->taken_fields.clear();
    cache->last_field_id = 0;
    cache->fields_cached = true;
    fresh_fields.clear();
    CollectNew(t->fields, 0, &fresh_fields);
    SortById(&fresh_fields);
  }
  for (const FieldInfo *field : fresh_fields) NameField(cache, field);
  cache->fields_seen = fields;
  return cache;
}

uint32_t AnonymousNumber(const RecordInfo *record, SymbolEnv *env) {
  // Without a record or an environment there is nothing to count, so the number falls back to 1.
  if (record == nullptr || env == nullptr) return 1;
  NameCache *cache = Names(env);
  auto found = cache->anonymous_numbers.find(record);
  if (found != cache->anonymous_numbers.end()) return found->second;
  // A record outside the tables: count the anonymous ones up to its id.
  uint32_t count = 0;
  for (const RecordInfo *other : AllRecords(env)) {
    if (other->is_union == record->is_union && IsAnonymous(other) && other->id <= record->id) {
      count++;
    }
  }
  // Numbers start at 1, as they do in NameRecord, even when no anonymous record of this kind
  // precedes this one.
  return count == 0 ? 1 : count;
}

// The name before any clash is resolved, so it carries no _2 style suffix and may equal another
// record's name.
std::string NaturalName(const RecordInfo *record, SymbolEnv *env) {
  if (record == nullptr) return "AnonymousS1";
  if (!IsAnonymous(record)) return SafeName(record->name);
  return Take(xformat("Anonymous%s%u", KindLetter(record), AnonymousNumber(record, env)));
}

// The name all generated symbols are built from. A record in the tables gets its unique cached
// name; one outside them, or any record when there is no environment, gets its natural name. With
// no environment, an anonymous union is therefore AnonymousU1.
std::string BaseName(const RecordInfo *record, SymbolEnv *env) {
  if (env == nullptr || record == nullptr) return NaturalName(record, nullptr);
  NameCache *cache = Names(env);
  auto found = cache->bases.find(record);
  return found != cache->bases.end() ? found->second : NaturalName(record, env);
}

std::string FieldNatural(const FieldInfo *field, const std::string &base) {
  // SafeName turns a null or empty field name into "_", so an unnamed field of Node gives Node__.
  return base + "_" + SafeName(field->name);
}

// ---- Declarations ----------------------------------------------------------

Atype *Arrows(std::initializer_list<Atype *> parts) {
  std::vector<Atype *> types(parts);
  Atype *result = types.back();
  for (size_t i = types.size() - 1; i-- > 0;) result = AtypeNewArrow(types[i], result);
  return result;
}

Atype *ZType(SymbolEnv *env) { return EnvPolyTypeZ(&env->tables); }
Atype *AssertionType(SymbolEnv *env) { return EnvPolyTypeAssertion(&env->tables); }

// Takes over the caller's reference to type in both branches. Declaring a name twice is allowed:
// the existing symbol is kept and only its record link is refreshed.
void Declare(const std::string &name, Atype *type, RecordInfo *record, SymbolEnv *env) {
  LogicVar *var = EnvLookupLogicVar(name.c_str(), env);
  if (var != nullptr) {
    AtypeRelease(type);  // an earlier generation declared it
  } else {
    var = EnvDeclareExternLogicVar(name.c_str(), nullptr, type, env);
  }
  // Set on reuse as well, because GeneratedAndVisible checks this link to decide whether a
  // record's symbols are its own.
  var->record = record;
}

void DeclareProjection(const std::string &name, Atype *type, RecordInfo *record, SymbolEnv *env) {
  // Projections of one name can shadow each other, so the whole chain is searched for one with the
  // same type. Reusing it keeps repeated generation from stacking duplicates; a projection is
  // added only when no type matches.
  for (ProjectionInfo *p = EnvLookupProjection(name.c_str(), env); p != nullptr; p = p->shadowed) {
    if (p->var != nullptr && LogicVarTypeMatches(p->var, nullptr, type)) {
      AtypeRelease(type);
      p->var->record = record;
      return;
    }
  }
  ProjectionInfo *projection = EnvAddProjection(name.c_str(), nullptr, type, env);
  projection->var->record = record;
}

Atype *FieldType(const FieldInfo *field, SymbolEnv *env) {
  return EnvPolyTypeOfCType(field->ctype, env);
}

void DeclareProjections(RecordInfo *record, Atype *r, SymbolEnv *env) {
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    std::string name = Take(RecordUniqueFieldName(f, env));
    // Each projection maps the record type to the field's type. The arrow consumes a reference, so
    // r is retained for each field and remains the caller's to release.
    DeclareProjection(name, AtypeNewArrow(AtypeRetain(r), FieldType(f, env)), record, env);
  }
}

void DeclareArrayPredicates(RecordInfo *record, Atype *r, SymbolEnv *env) {
  std::string module = Take(RecordArrayPredName(record, env));
  atype *list = EnvFindAtypeById(4, env);
  atype *option = EnvOptionAtype(KindArrow(KindStar(), KindStar()), env);
  // These are lambdas rather than shared values because each use in the table below gives a
  // reference away and needs a new one.
  auto L = [&] { return AtypeNewApp(AtypeNewConst(list), AtypeRetain(r)); };
  // A list of optional elements, used by the mixed_ predicates, where L is a plain list of record
  // values.
  auto M = [&] {
    return AtypeNewApp(AtypeNewConst(list), AtypeNewApp(AtypeNewConst(option), AtypeRetain(r)));
  };
  auto Z = [&] { return ZType(env); };
  auto A = [&] { return AssertionType(env); };
  struct Shape {
    const char *name;
    Atype *type;
  };
  const Shape shapes[] = {
      {"full", Arrows({Z(), Z(), L(), A()})},
      {"missing_i", Arrows({Z(), Z(), Z(), Z(), L(), A()})},
      {"seg", Arrows({Z(), Z(), Z(), L(), A()})},
      {"full_shape", Arrows({Z(), Z(), A()})},
      {"missing_i_shape", Arrows({Z(), Z(), Z(), Z(), A()})},
      {"seg_shape", Arrows({Z(), Z(), Z(), A()})},
      {"undef_full", Arrows({Z(), Z(), A()})},
      {"undef_missing_i", Arrows({Z(), Z(), Z(), Z(), A()})},
      {"undef_seg", Arrows({Z(), Z(), Z(), A()})},
      {"mixed_full", Arrows({Z(), Z(), M(), A()})},
      {"mixed_missing_i", Arrows({Z(), Z(), Z(), Z(), M(), A()})},
      {"mixed_seg", Arrows({Z(), Z(), Z(), M(), A()})},
  };
  // Each predicate is declared under two spellings, with "." and with "::". Both share one type:
  // the first call gets an extra reference and the second takes the original. The order matters,
  // since GeneratedAndVisible looks for "::mixed_seg" as the final symbol.
  for (const Shape &shape : shapes) {
    Declare(module + "." + shape.name, AtypeRetain(shape.type), record, env);
    Declare(module + "::" + shape.name, shape.type, record, env);
  }
}

// Whether a generation of the record's symbols has run to its end and its
// symbols are still in scope: the last symbol it declares is visible and
// belongs to the record. A nested record met again by each enclosing
// definition is then not generated again (a nest of n definitions would
// otherwise generate n^2 times).
bool GeneratedAndVisible(RecordInfo *record, SymbolEnv *env) {
  std::string last = Take(RecordArrayPredName(record, env)) + "::mixed_seg";
  LogicVar *var = EnvLookupLogicVar(last.c_str(), env);
  return var != nullptr && var->record == record;
}

// ---- Marks -----------------------------------------------------------------

bool Defined(const RecordInfo *record) { return record != nullptr && record->defined != 0; }

// Looks through aliases but not through pointers or arrays, for which it returns null. A struct
// that only points to itself thus does not count as containing itself.
RecordInfo *RecordOf(CType *type) {
  type = CTypeResolveAlias(type);
  if (type == nullptr) return nullptr;
  if (type->tag == CTYPE_STRUCT || type->tag == CTYPE_UNION) return type->record;
  return nullptr;
}

// Declared early for a mutual recursion: WalkValues marks a record, marking walks its fields, and
// each field comes back to WalkValues.
void WalkValues(CType *type);

void WalkFieldValues(RecordInfo *record) {
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) WalkValues(f->ctype);
}

void WalkValues(CType *type) {
  type = CTypeResolveAlias(type);
  if (type == nullptr) return;
  switch (type->tag) {
    case CTYPE_STRUCT:
    case CTYPE_UNION:
      RecordMarkValuesUsed(type->record);
      return;
    case CTYPE_ARRAY: {
      CType *element = CTypeResolveAlias(type->array.element);
      // Strips all array levels to find the innermost element. For struct S a[2][3] that is S,
      // which gets the arrays mark directly; for int a[2][3] no record is found and the element
      // type is walked instead, ending at int.
      while (element != nullptr && element->tag == CTYPE_ARRAY) {
        element = CTypeResolveAlias(element->array.element);
      }
      RecordInfo *record = RecordOf(element);
      if (record != nullptr) {
        RecordMarkArraysUsed(record);
      } else {
        WalkValues(type->array.element);
      }
      return;
    }
    case CTYPE_FUNCTION:
      WalkValues(type->function.result);
      for (CTypeList *p = type->function.params; p != nullptr; p = p->next) WalkValues(p->type);
      return;
    case CTYPE_BASIC:
    case CTYPE_ENUM:
    // The walk stops at pointers, so using a record by value does not mark the records it merely
    // points to.
    case CTYPE_POINTER:
    case CTYPE_ALIAS:
      return;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Names

char *IdentifierSafeName(const char *text) {
  // Null and empty text still yield a usable identifier.
  if (text == nullptr || text[0] == '\0') return xstrdup("_");
  StrBuf out = StrBufNew();
  unsigned char first = static_cast<unsigned char>(text[0]);
  // An underscore is put in front of a bad first character, which is then also converted by the
  // loop if needed: 3d-x becomes _3d_x, and <a> becomes __a_.
  if (!(isascii(first) && (isalpha(first) || first == '_'))) StrBufAppendChar(&out, '_');
  for (const char *p = text; *p != '\0'; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    // Works byte by byte, so a non-ASCII character encoded in several bytes becomes that many
    // underscores. Different inputs can give the same result, which is why record and field names
    // are checked for clashes afterwards.
    StrBufAppendChar(&out, isascii(c) && isalnum(c) ? *p : '_');
  }
  return StrBufDetach(&out);
}

char *RecordBaseName(const RecordInfo *record, SymbolEnv *env) {
  return xstrdup(BaseName(record, env).c_str());
}

char *RecordNameOf(const RecordInfo *record, SymbolEnv *env) { return RecordBaseName(record, env); }

// A label for people rather than an identifier: an anonymous record reads like "anonymous union
// 2", while a named one shows its base name. A null record reads as "anonymous struct 1".
char *RecordDisplayName(const RecordInfo *record, SymbolEnv *env) {
  if (record != nullptr && !IsAnonymous(record)) return RecordBaseName(record, env);
  return xformat("anonymous %s %u", record != nullptr && record->is_union ? "union" : "struct",
                 AnonymousNumber(record, env));
}

char *RecordTypeName(const RecordInfo *record, SymbolEnv *env) {
  return xformat("Record%s", BaseName(record, env).c_str());
}

char *RecordPredName(const RecordInfo *record, SymbolEnv *env) {
  return xformat("%sPred%s", StructOrUnion(record), BaseName(record, env).c_str());
}

char *RecordUndefPredName(const RecordInfo *record, SymbolEnv *env) {
  return xformat("Undef%sPred%s", StructOrUnion(record), BaseName(record, env).c_str());
}

char *RecordStoreAsElementName(const RecordInfo *record, SymbolEnv *env) {
  return xformat("Store%s%sAsElement", StructOrUnion(record), BaseName(record, env).c_str());
}

char *RecordArrayPredName(const RecordInfo *record, SymbolEnv *env) {
  return xformat("%s%sArray", StructOrUnion(record), BaseName(record, env).c_str());
}

char *RecordMakeFuncName(const RecordInfo *record, SymbolEnv *env) {
  // Must produce the same text as the "make_record_" name built in RecordGenerateDefinitions, or
  // lookups would miss the declared symbol. The same holds for RecordZeroFuncName and
  // "zero_record_". Lowering is harmless to uniqueness among table records, as their base names
  // already differ when lowered.
  return xformat("make_record_%s", Lower(SafeName(BaseName(record, env).c_str())).c_str());
}

char *RecordZeroFuncName(const RecordInfo *record, SymbolEnv *env) {
  return xformat("zero_record_%s", Lower(SafeName(BaseName(record, env).c_str())).c_str());
}

char *RecordUpdateFuncName(const RecordInfo *record, const FieldInfo *field, SymbolEnv *env) {
  // Only the record part is lowered; the field keeps its case, as in update_record_node_Next. A
  // null field is written as "_".
  return xformat("update_record_%s_%s", Lower(SafeName(BaseName(record, env).c_str())).c_str(),
                 SafeName(field != nullptr ? field->name : nullptr).c_str());
}

char *RecordRemainderPredName(const RecordInfo *record, const FieldInfo *field, SymbolEnv *env) {
  // The prefix is fixed to StructPred because the generator declares remainder predicates for
  // structs only.
  return xformat("StructPred%s_remainder_%s", BaseName(record, env).c_str(),
                 SafeName(field != nullptr ? field->name : nullptr).c_str());
}

char *RecordUniqueFieldName(const FieldInfo *field, SymbolEnv *env) {
  // With no tables to compare against, the result is the natural name with no clash check, and an
  // anonymous owner is always numbered 1.
  if (env == nullptr) {
    const RecordInfo *owner = field->owner;
    std::string base = owner != nullptr && !IsAnonymous(owner)
                           ? SafeName(owner->name)
                           : Take(xformat("Anonymous%s%u", KindLetter(owner), 1u));
    return xstrdup(FieldNatural(field, base).c_str());
  }
  NameCache *cache = Names(env);
  if (cache->fields_cached) {
    auto found = cache->field_names.find(field);
    if (found != cache->field_names.end()) return xstrdup(found->second.c_str());
    // A field that is not in the table has no reserved name, so it gets its natural one.
    return xstrdup(FieldNatural(field, BaseName(field->owner, env)).c_str());
  }
  // Some field's record is outside the tables: derive afresh.
  auto base_of = [&](const FieldInfo *f) { return BaseName(f->owner, env); };
  std::vector<FieldInfo *> fields = TableValues<FieldInfo>(env->tables.fields);
  std::sort(fields.begin(), fields.end(),
            [](const FieldInfo *a, const FieldInfo *b) { return a->id < b->id; });
  std::set<std::string> taken;
  // Repeats the naming of NameField over the whole table, in id order, using the owners' current
  // names. Only fields with lower ids can affect the result, so the loop ends at the requested
  // field or once its id is passed.
  for (const FieldInfo *f : fields) {
    if (f->id > field->id) break;
    std::string natural = FieldNatural(f, base_of(f));
    std::string candidate = natural;
    for (uint32_t k = 2; taken.count(candidate) != 0; k++) {
      candidate = Take(xformat("%s_%u", natural.c_str(), k));
    }
    if (f == field) return xstrdup(candidate.c_str());
    taken.insert(candidate);
  }
  return xstrdup(FieldNatural(field, base_of(field)).c_str());
}

// ---------------------------------------------------------------------------
// Declarations

Atype *RecordTypeConstructor(RecordInfo *record, SymbolEnv *env) {
  return AtypeNewConst(EnvRecordAtype(record, env));
}

// Declares nested records first, then the record's own symbols. Running it again on the same
// record is harmless, as Declare and DeclareProjection reuse what they find. Undefined records
// have no known fields and are skipped.
void RecordGenerateDefinitions(RecordInfo *record, SymbolEnv *env) {
  if (!Defined(record)) return;
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    RecordInfo *nested = RecordOf(f->ctype);
    // Besides sparing repeated work, the check generates a nested record again once its earlier
    // symbols have gone out of scope.
    if (nested != nullptr && nested != record && !GeneratedAndVisible(nested, env)) {
      RecordGenerateDefinitions(nested, env);
    }
  }
  Atype *r = RecordTypeConstructor(record, env);
  std::string base = BaseName(record, env);
  std::string lower = Lower(SafeName(base.c_str()));
  auto R = [&] { return AtypeRetain(r); };
  auto Z = [&] { return ZType(env); };
  auto A = [&] { return AssertionType(env); };
  if (record->is_union) {
    for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
      std::string name = "make_union_" + lower + "_" + Lower(SafeName(f->name));
      Declare(name, AtypeNewArrow(FieldType(f, env), R()), record, env);
    }
    DeclareProjections(record, r, env);
  } else {
    std::vector<Atype *> fields;
    for (FieldInfo *f = record->fields; f != nullptr; f = f->next) fields.push_back(FieldType(f, env));
    Atype *make = R();
    // Wraps from the last field to the first, so the constructor takes its arguments in
    // declaration order: fields a and b give a -> b -> R. A struct without fields gets just R, a
    // constant.
    for (size_t i = fields.size(); i-- > 0;) make = AtypeNewArrow(fields[i], make);
    Declare("make_record_" + lower, make, record, env);
    DeclareProjections(record, r, env);
    if (record->field_strategy == 1) {
      for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
        Declare(Take(RecordUpdateFuncName(record, f, env)), Arrows({R(), FieldType(f, env), R()}),
                record, env);
        Declare(Take(RecordRemainderPredName(record, f, env)), Arrows({Z(), R(), A()}), record,
                env);
      }
    }
    Declare("zero_record_" + lower, R(), record, env);
  }
  Declare(Take(RecordPredName(record, env)), Arrows({Z(), R(), A()}), record, env);
  Declare(Take(RecordUndefPredName(record, env)), Arrows({Z(), A()}), record, env);
  // Must remain the last group declared, because GeneratedAndVisible takes its final symbol as
  // proof that the whole generation finished.
  DeclareArrayPredicates(record, r, env);
  // Drops the reference from RecordTypeConstructor; the declared types hold their own, taken
  // through R() and AtypeRetain.
  AtypeRelease(r);
}

// ---------------------------------------------------------------------------
// Marks

void RecordMarkUsed(RecordInfo *record) {
  if (!Defined(record) || record->state[RECORD_MARK_USED]) return;
  // Set before the fields are visited, so a record reached again during the walk returns at once.
  record->state[RECORD_MARK_USED] = 1;
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) RecordMarkFieldTypesUsed(f->ctype);
}

void RecordMarkFieldTypesUsed(CType *type) {
  type = CTypeResolveAlias(type);
  if (type == nullptr) return;
  switch (type->tag) {
    case CTYPE_STRUCT:
    case CTYPE_UNION:
      RecordMarkUsed(type->record);
      return;
    case CTYPE_ARRAY:
      // An array passes the plain used mark on to its element type; the arrays mark is handled
      // separately by WalkValues.
      RecordMarkFieldTypesUsed(type->array.element);
      return;
    case CTYPE_FUNCTION:
      RecordMarkFieldTypesUsed(type->function.result);
      for (CTypeList *p = type->function.params; p != nullptr; p = p->next) {
        RecordMarkFieldTypesUsed(p->type);
      }
      return;
    case CTYPE_BASIC:
    case CTYPE_ENUM:
    case CTYPE_POINTER:
    case CTYPE_ALIAS:
      return;
  }
}

void RecordMarkValuesUsed(RecordInfo *record) {
  if (!Defined(record) || record->state[RECORD_MARK_VALUES_USED]) return;
  // Keeps the marks nested: a record whose values are used is also marked used, so its definitions
  // are available to the value predicates.
  RecordMarkUsed(record);
  record->state[RECORD_MARK_VALUES_USED] = 1;
  WalkFieldValues(record);
}

void RecordMarkArraysUsed(RecordInfo *record) {
  if (!Defined(record)) return;
  // Set before the call below and outside its early return, so a record whose values were already
  // marked still gains the arrays mark.
  record->state[RECORD_MARK_ARRAYS_USED] = 1;
  RecordMarkValuesUsed(record);
}

// The three queries accept null and answer false for it, so callers need not check first.
bool RecordIsUsed(const RecordInfo *record) {
  return record != nullptr && record->state[RECORD_MARK_USED] != 0;
}

bool RecordValuesUsed(const RecordInfo *record) {
  return record != nullptr && record->state[RECORD_MARK_VALUES_USED] != 0;
}

bool RecordArraysUsed(const RecordInfo *record) {
  return record != nullptr && record->state[RECORD_MARK_ARRAYS_USED] != 0;
}
