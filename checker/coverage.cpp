/*
 * Decides for each specification recorded by the workers whether an implementation covers it, and
 * reads the manifest of contracts to be taken as given. check_coverage folds the spec records into
 * groups by function, spec name and scope key, then works on the groups in numbered passes. Their
 * order matters: mismatches must be known before anything is verified, and verification must be
 * complete before given contracts are matched. Groups borrow their strings from the records, so
 * the records must outlive them. The manifest has to be read before check_coverage runs, or its
 * contracts do not count.
 */
#include "checker/coverage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/file.h"
#include "common/json.h"
#include "common/memory.h"
#include "common/path.h"

namespace {

constexpr const char *kManifestHeader = "varnel-given-v2";
// A byte is taken while the line holds at most this many, so a line may hold
// one more: a full-length entry still fits with its carriage return.
constexpr size_t kManifestLineLimit = 16777216;

// One specification of the check, identified by (function, spec, scope key);
// the strings are borrowed from the first record of the group.
struct SpecGroup {
  const char *function;
  const char *spec;
  const char *scope_key;
  const WorkerRecord *declaration;  // first spec record with content; null until seen
  // Set when two records disagree on the content, or when the function's signatures disagree. It
  // keeps the group from being verified or assumed, and so also stops whatever could be derived
  // through it.
  int32_t mismatch;
  // An implementation names this spec. That alone is not enough for verified, which also needs a
  // declaration and no mismatch.
  int32_t selected;
  int32_t verified;
  int32_t chain_edge;  // index of the edge that reached the group, -1 when none
  int32_t given;       // 1-based number of the covering Given contract, 0 when none
};

// Source and target are group indices. Status flows from the spec derived from (source) to the
// derived one (target).
struct DerivationEdge {
  int32_t source;
  int32_t target;
  const WorkerRecord *record;  // the spec record that declared the derivation
};

bool IsKind(const WorkerRecord *r, const char *kind) { return strcmp(r->kind, kind) == 0; }

// A missing unit counts as the empty string, so it can be compared and used in keys.
const char *UnitOf(const WorkerRecord *r) { return r->unit != nullptr ? r->unit : ""; }

// The empty name is a valid spec name. The placeholder is for messages only; keys and the report
// keep the empty string.
const char *SpecDisplay(const char *spec) { return spec[0] == '\0' ? "<anonymous>" : spec; }

void AddSpecIssue(CheckerRun *run, const char *code, const WorkerRecord *r, const char *spec,
                  const char *text, const WorkerRecord *other) {
  char *message = xformat("%s / %s: %s", r->function, SpecDisplay(spec), text);
  add_issue(run, code, message, r, other);
  free(message);
}

// LINE_END means that the file ended before any byte of a new line. A last line without a line
// feed is still LINE_READ: "a\nb" gives a, then b, then LINE_END.
enum LineRead { LINE_READ, LINE_END, LINE_BROKEN };

// Reads one line without its line feed; a NUL byte or an overlong line
// breaks the manifest.
LineRead ReadManifestLine(FILE *in, StrBuf *line) {
  StrBufFree(line);
  bool any = false;
  for (;;) {
    int c = getc(in);
    if (c == EOF) {
      if (ferror(in)) return LINE_BROKEN;
      return any ? LINE_READ : LINE_END;
    }
    any = true;
    if (c == '\n') return LINE_READ;
    // A NUL has to be refused here, because the line is handled as a C string later and everything
    // behind the NUL would be ignored.
    if (c == '\0' || line->length > kManifestLineLimit) return LINE_BROKEN;
    StrBufAppendChar(line, static_cast<char>(c));
  }
}

// Splits a manifest line into its six fields; false unless there are
// exactly five TABs and every field but the spec is non-empty.
bool ParseManifestEntry(const char *text, int32_t line_number, GivenContract *entry) {
  // The fields are only located at first and copied once the whole line has passed. On false the
  // entry is therefore untouched and there is nothing to free.
  const char *starts[6];
  size_t lengths[6];
  int field = 0;
  const char *start = text;
  for (const char *p = text;; p++) {
    // The terminating NUL closes the last field just as a TAB closes the others, so five TABs give
    // six fields, and two TABs in a row give an empty one.
    if (*p == '\t' || *p == '\0') {
      // A seventh field must be caught before the store below, since the arrays hold six.
      if (field == 6) return false;
      starts[field] = start;
      lengths[field] = static_cast<size_t>(p - start);
      field++;
      if (*p == '\0') break;
      start = p + 1;
    }
  }
  if (field != 6) return false;
  for (int i = 0; i < 6; i++) {
    // Field 2 is the spec name, which may be empty for an anonymous spec.
    if (i != 2 && lengths[i] == 0) return false;
  }
  // This order is the column order of the manifest.
  char **targets[] = {&entry->scope_key, &entry->function,  &entry->spec,
                      &entry->signature, &entry->canonical, &entry->reason};
  for (int i = 0; i < 6; i++) *targets[i] = xstrndup(starts[i], static_cast<int>(lengths[i]));
  entry->line = line_number;
  return true;
}

// Copies the struct but not its strings, which belong to the run from here on. The capacity grows
// 16, 32, 64 and so on.
void AppendGiven(CheckerRun *run, const GivenContract &entry) {
  if (run->given_count == run->given_capacity) {
    int32_t capacity = run->given_capacity == 0 ? 16 : run->given_capacity * 2;
    run->given = static_cast<GivenContract *>(
        xrealloc(run->given, static_cast<size_t>(capacity) * sizeof(GivenContract)));
    run->given_capacity = capacity;
  }
  run->given[run->given_count++] = entry;
}

// A map key made of several strings; NUL separates them, since no part
// holds one.
std::string Key(const char *a, const char *b) {
  // Without a separator, ("ab", "c") and ("a", "bc") would give the same key.
  std::string k(a);
  k.push_back('\0');
  k.append(b);
  return k;
}

std::string Key(const char *a, const char *b, const char *c) {
  std::string k = Key(a, b);
  k.push_back('\0');
  k.append(c);
  return k;
}

enum RecordKind { RK_OTHER, RK_FUNCTION, RK_SPEC };

RecordKind KindOf(const WorkerRecord *r) {
  if (IsKind(r, "spec")) return RK_SPEC;
  if (IsKind(r, "function")) return RK_FUNCTION;
  return RK_OTHER;
}

// The scope key once whether the record's function is static in its unit is
// known; see scope_key_of.
const char *ScopeKeyGiven(CheckerRun *run, WorkerRecord *record, bool is_static) {
  // The first answer is kept for good, so the project roots and the scope mode must be final
  // before any key is asked for.
  if (record->scope_key != nullptr) return record->scope_key;
  const char *unit = UnitOf(record);
  const char *key = nullptr;
  // A static function is private to its unit, so equal names in two units must not share a group.
  if (is_static) {
    key = unit;
  } else {
    // The longest root holding the unit; roots are sorted, so among equal
    // lengths the first in that order wins.
    for (int32_t i = 0; i < run->project_roots.count; i++) {
      const char *root = run->project_roots.items[i];
      // With the roots /p and /p/lib, the unit /p/lib/a.c gets /p/lib.
      if (path_within(root, unit) && (key == nullptr || strlen(root) > strlen(key))) key = root;
    }
    // No root holds the unit. If roots were given or the scope is per unit, it stands alone;
    // otherwise all such units share the empty key and are checked together as one project.
    if (key == nullptr) {
      bool per_unit = run->project_roots.count > 0 || run->scope_mode == SCOPE_TRANSLATION_UNIT;
      key = per_unit ? unit : "";
    }
  }
  // The key may point into the unit name, a root or a literal, so the record stores its own copy.
  record->scope_key = xstrdup(key);
  return record->scope_key;
}

// Lookups over the whole record table that the check asks again and again,
// each answered by one hash probe instead of a scan.
struct RecordIndex {
  // (unit, function) of every record with the storage code 2.
  std::unordered_map<std::string, bool> static_functions;
  // (unit, function, spec) of spec records with content: the first index.
  std::unordered_map<std::string, int32_t> first_full_spec;

  explicit RecordIndex(const WorkerRecordTable *records) {
    for (int32_t i = 0; i < records->count; i++) {
      const WorkerRecord *r = records->items[i];
      // One such record is enough for the function to count as static throughout the unit,
      // including records that carry another storage code.
      if (r->storage == 2) static_functions.emplace(Key(UnitOf(r), r->function), true);
      // emplace keeps an entry that already exists, and the records are walked upwards, so the
      // stored index is the lowest one.
      if (IsKind(r, "spec") && r->canonical[0] != '\0')
        first_full_spec.emplace(Key(UnitOf(r), r->function, r->spec), i);
    }
  }

  const char *ScopeKey(CheckerRun *run, WorkerRecord *r) const {
    if (r->scope_key != nullptr) return r->scope_key;
    bool is_static = static_functions.count(Key(UnitOf(r), r->function)) != 0;
    return ScopeKeyGiven(run, r, is_static);
  }

  // has_earlier_full_spec (records, limit, r, spec).
  bool EarlierFullSpec(int32_t limit, const WorkerRecord *r, const char *spec) const {
    // Knowing the first index is enough. If it is 5, limit 5 gives false, because the record at
    // the limit does not count, and limit 6 gives true.
    auto it = first_full_spec.find(Key(UnitOf(r), r->function, spec));
    return it != first_full_spec.end() && it->second < limit;
  }

  // Whether any spec record with content of r's unit and function is named spec.
  bool FullSpec(const WorkerRecord *r, const char *spec) const {
    return first_full_spec.count(Key(UnitOf(r), r->function, spec)) != 0;
  }
};

JsonValue *StringArray(const std::vector<const char *> &items) {
  JsonValue *a = JsonEmptyArray();
  for (const char *s : items) JsonArrayAppend(a, JsonString(s));
  return a;
}

}  // namespace

// Problems become issues and the run goes on. Entries read before a broken line stay in
// run->given.
void read_given_manifest(CheckerRun *run, const char *path) {
  FILE *in = PathFopen(path, "rb");
  if (in == nullptr) {
    // Refused for what it is (a FIFO would have blocked the run), it is
    // named as a unit of that kind is.
    report_path_error(run, path,
                      errno == kFileNotRegular ? FileErrorText(errno)
                                               : "Cannot read Given Functions manifest");
    return;
  }
  StrBuf line = StrBufNew();
  int32_t line_number = 0;
  bool broken = false;
  for (;;) {
    LineRead got = ReadManifestLine(in, &line);
    if (got == LINE_END) break;
    if (got == LINE_BROKEN) {
      broken = true;
      break;
    }
    line_number++;
    // Dropped before the header is compared, so a manifest with CR LF line ends is read like one
    // with LF.
    if (line.length > 0 && line.data[line.length - 1] == '\r') line.data[--line.length] = '\0';
    const char *text = StrBufCStr(&line);
    if (!Utf8Valid(text)) {
      broken = true;
      break;
    }
    if (line_number == 1) {
      if (strcmp(text, kManifestHeader) != 0) {
        broken = true;
        break;
      }
      continue;
    }
    if (text[0] == '\0' || text[0] == '#') continue;
    GivenContract entry;
    if (!ParseManifestEntry(text, line_number, &entry)) {
      broken = true;
      break;
    }
    AppendGiven(run, entry);
  }
  // A manifest without even its header line is not one.
  if (line_number == 0) broken = true;
  StrBufFree(&line);
  fclose(in);
  if (broken) {
    report_path_error(run, path,
                      "Invalid Given Functions manifest (expected UTF-8, version header and six "
                      "tab-separated fields)");
  }
}

// Finds the static flag by scanning the records, for callers without a RecordIndex. It must follow
// the same rule as RecordIndex::ScopeKey, since both fill the same cached key.
const char *scope_key_of(CheckerRun *run, WorkerRecord *record) {
  if (record->scope_key != nullptr) return record->scope_key;
  const char *unit = UnitOf(record);
  bool is_static = false;
  for (int32_t i = 0; i < run->records.count && !is_static; i++) {
    const WorkerRecord *r = run->records.items[i];
    is_static = r->storage == 2 && strcmp(UnitOf(r), unit) == 0 &&
                strcmp(r->function, record->function) == 0;
  }
  return ScopeKeyGiven(run, record, is_static);
}

// Returns a new string that the caller frees. With the folder /p, the key /p/lib/a.c becomes
// lib/a.c, while both /p itself and the empty project key become ".". A key outside the folder is
// kept whole.
char *relative_scope_key(const CheckerRun *run, const char *key) {
  const char *folder = run->folder != nullptr ? run->folder : "";
  if (key[0] == '\0' || strcmp(key, folder) == 0) return xstrdup(".");
  if (folder[0] != '\0' && path_within(folder, key)) {
    const char *rest = key + strlen(folder);
    // Tested rather than assumed, because a folder such as "/" already ends in the slash.
    if (*rest == '/') rest++;
    return xstrdup(rest);
  }
  return xstrdup(key);
}

// Looks only at records before limit, and a limit beyond the table is harmless. It answers the
// same question as EarlierFullSpec, without an index.
bool has_earlier_full_spec(const WorkerRecordTable *records, int32_t limit,
                           const WorkerRecord *record, const char *spec) {
  for (int32_t i = 0; i < limit && i < records->count; i++) {
    const WorkerRecord *r = records->items[i];
    if (IsKind(r, "spec") && r->canonical[0] != '\0' && strcmp(UnitOf(r), UnitOf(record)) == 0 &&
        strcmp(r->function, record->function) == 0 && strcmp(r->spec, spec) == 0)
      return true;
  }
  return false;
}

// Adds its issues to the run and sets both counts whether or not a report is built; without one it
// returns null. It also changes the records: their scope keys get cached, and some "default" names
// become empty.
JsonValue *check_coverage(CheckerRun *run, int32_t *verified_count, int32_t *spec_count,
                          bool build_report) {
  WorkerRecordTable *records = &run->records;
  const int32_t n = records->count;
  // Built once, before pass 1 renames records. It stays right, because only records without
  // content are renamed and first_full_spec holds none of those.
  const RecordIndex index(records);
  std::vector<RecordKind> kind(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; i++) kind[static_cast<size_t>(i)] = KindOf(records->items[i]);
  // -1 marks records that are not specs.
  std::vector<int32_t> group_of(static_cast<size_t>(n), -1);
  std::vector<SpecGroup> groups;
  std::vector<DerivationEdge> edges;
  // (function, spec, scope key) to its group.
  std::unordered_map<std::string, int32_t> group_index;
  auto find_group = [&](const char *function, const char *spec, const char *key) {
    auto it = group_index.find(Key(function, spec, key));
    return it != group_index.end() ? it->second : -1;
  };

  // 1. Groups, declarations and differing contents.
  for (int32_t i = 0; i < n; i++) {
    WorkerRecord *r = records->items[i];
    if (kind[static_cast<size_t>(i)] != RK_SPEC) continue;
    // A name-only "default" means the anonymous spec if the unit has so far declared only that one
    // with content. The rename must come before the group is made, since the group borrows
    // r->spec.
    if (r->canonical[0] == '\0' && strcmp(r->spec, "default") == 0 &&
        !index.EarlierFullSpec(i, r, "default") && index.EarlierFullSpec(i, r, "")) {
      free(r->spec);
      r->spec = xstrdup("");
    }
    const char *key = index.ScopeKey(run, r);
    // If the key is new, its number is the current size of groups, so the push has to follow at
    // once to keep the two in step.
    auto [it, added] =
        group_index.emplace(Key(r->function, r->spec, key), static_cast<int32_t>(groups.size()));
    if (added) groups.push_back(SpecGroup{r->function, r->spec, key, nullptr, 0, 0, 0, -1, 0});
    int32_t g = it->second;
    group_of[static_cast<size_t>(i)] = g;
    SpecGroup &group = groups[static_cast<size_t>(g)];
    // A record without content may open or join a group, but it has nothing to compare.
    if (r->canonical[0] == '\0') continue;
    // Later contents are compared with the first one, not with each other: contents A, B, B give
    // two issues.
    if (group.declaration == nullptr) {
      group.declaration = r;
    } else if (strcmp(group.declaration->canonical, r->canonical) != 0) {
      group.mismatch = 1;
      AddSpecIssue(run, "SPEC_MISMATCH", r, r->spec,
                   "same function and spec name have different contents", group.declaration);
    }
  }

  // 2. Every function record against the first earlier one of its scope.
  std::unordered_map<std::string, std::vector<int32_t>> groups_of_function;
  for (size_t g = 0; g < groups.size(); g++) {
    groups_of_function[Key(groups[g].function, groups[g].scope_key)].push_back(
        static_cast<int32_t>(g));
  }
  std::unordered_map<std::string, int32_t> first_function;
  for (int32_t i = 0; i < n; i++) {
    WorkerRecord *r = records->items[i];
    if (kind[static_cast<size_t>(i)] != RK_FUNCTION) continue;
    const char *key = index.ScopeKey(run, r);
    // Later records are held against the first one of the same function and scope, so the
    // signatures A, A, B give one issue.
    auto [it, added] = first_function.emplace(Key(r->function, key), i);
    if (added) continue;
    WorkerRecord *earlier = records->items[it->second];
    if (strcmp(earlier->signature, r->signature) != 0) {
      add_issue(run, "SIGNATURE_MISMATCH", r->function, r, earlier);
      // A conflicting signature puts every spec of that function and scope in doubt, so all their
      // groups are marked. The key has the same form in both maps and can be reused.
      auto marked = groups_of_function.find(it->first);
      if (marked != groups_of_function.end()) {
        for (int32_t g : marked->second) groups[static_cast<size_t>(g)].mismatch = 1;
      }
    }
  }

  // 3. Selection by implementations, and derivation edges.
  for (int32_t i = 0; i < n; i++) {
    WorkerRecord *r = records->items[i];
    if (kind[static_cast<size_t>(i)] != RK_SPEC) continue;
    SpecGroup &group = groups[static_cast<size_t>(group_of[static_cast<size_t>(i)])];
    if (r->canonical[0] == '\0') {
      // The record's own index is the limit, so the content must come from an earlier record of
      // the same unit.
      if (r->implementation != 0 && index.EarlierFullSpec(i, r, r->spec)) {
        group.selected = 1;
      } else {
        AddSpecIssue(run, "UNKNOWN_SPEC", r, r->spec,
                     "name-only spec must refer to a preceding declaration in this translation "
                     "unit",
                     nullptr);
        continue;
      }
    } else if (r->implementation != 0) {
      group.selected = 1;
    }
    if (r->derived_from[0] == '\0') continue;
    const char *source_name = r->derived_from;
    // The same fallback from "default" to the anonymous spec as in pass 1, except that position
    // does not matter: the source may also be declared later in the unit.
    if (strcmp(source_name, "default") == 0 && !index.FullSpec(r, "default") &&
        index.FullSpec(r, ""))
      source_name = "";
    int32_t source = find_group(r->function, source_name, group.scope_key);
    // A group alone is not enough, since another unit of the same scope may have created it. The
    // source must also have content in this unit.
    if (source >= 0 && index.FullSpec(r, source_name)) {
      edges.push_back(DerivationEdge{source, group_of[static_cast<size_t>(i)], r});
    } else {
      AddSpecIssue(run, "UNKNOWN_DERIVATION_SOURCE", r, r->spec,
                   "derivation source is not declared for this function in this translation "
                   "unit",
                   nullptr);
    }
  }

  // 4, 5. VERIFIED: selected and consistent, then along derivations.
  for (SpecGroup &group : groups) {
    group.verified = group.selected && group.declaration != nullptr && !group.mismatch;
  }
  // Edges are in record order, so a chain may be listed backwards. With the edges B to C and A to
  // B and only A verified, the first round reaches B and the second C. Flags are never cleared and
  // each further round needs a new one, so this ends even when derivations form a cycle.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t e = 0; e < edges.size(); e++) {
      const SpecGroup &source = groups[static_cast<size_t>(edges[e].source)];
      SpecGroup &target = groups[static_cast<size_t>(edges[e].target)];
      if (source.verified && !target.verified && target.declaration != nullptr &&
          !target.mismatch) {
        target.verified = 1;
        // Written only at the moment the target becomes verified, from a source that already was.
        // Following these edges back therefore leads to a spec selected by an implementation.
        target.chain_edge = static_cast<int32_t>(e);
        changed = true;
      }
    }
  }

  // 6. Given contracts, in manifest order, matched through (function, spec,
  // relative scope key).
  std::vector<char *> relative(groups.size());
  std::unordered_map<std::string, std::vector<int32_t>> groups_by_relative;
  for (size_t g = 0; g < groups.size(); g++) {
    relative[g] = relative_scope_key(run, groups[g].scope_key);
    if (run->given_count > 0) {
      // Different scope keys can share one relative form, such as the empty key and the folder
      // itself, which are both ".". Hence a list of groups for each key.
      groups_by_relative[Key(groups[g].function, groups[g].spec, relative[g])].push_back(
          static_cast<int32_t>(g));
    }
  }
  for (int32_t k = 0; k < run->given_count; k++) {
    const GivenContract &entry = run->given[k];
    int32_t matches = 0, last = -1;
    auto found = groups_by_relative.find(Key(entry.function, entry.spec, entry.scope_key));
    if (found != groups_by_relative.end()) {
      matches = static_cast<int32_t>(found->second.size());
      last = found->second.back();
    }
    const char *problem = nullptr;
    // No match and several matches are both refused, so an entry never covers more than one group
    // directly.
    if (matches != 1) {
      problem = "Given contract must match exactly one declared spec in its scope";
    } else {
      SpecGroup &group = groups[static_cast<size_t>(last)];
      // Signature and content must equal the declaration exactly, so editing the contract in the
      // source makes its manifest entry invalid.
      if (group.declaration == nullptr || group.mismatch ||
          strcmp(group.declaration->signature, entry.signature) != 0 ||
          strcmp(group.declaration->canonical, entry.canonical) != 0) {
        problem = "Given contract signature/content changed or conflicts with a declaration";
      } else if (group.verified) {
        problem = "Given contract is stale: spec already has implementation coverage";
      } else if (group.given != 0) {
        // Entries are handled in manifest order, so the first one keeps the group.
        problem = "Duplicate Given contract";
      } else {
        // Stored from 1, because 0 means that no contract covers the group.
        group.given = k + 1;
      }
    }
    if (problem != nullptr) {
      char *message = xformat("%s:%d: %s (%s / %s)", run->manifest_path, entry.line, problem,
                              entry.function, entry.spec);
      // With several matches, the issue points at the declaration of the last one; with none, it
      // has no location.
      const WorkerRecord *at = last >= 0 ? groups[static_cast<size_t>(last)].declaration : nullptr;
      add_issue(run, "GIVEN_CONTRACT_ERROR", message, at, nullptr);
      free(message);
    }
  }

  // 7. ASSUMED along derivations.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t e = 0; e < edges.size(); e++) {
      const SpecGroup &source = groups[static_cast<size_t>(edges[e].source)];
      SpecGroup &target = groups[static_cast<size_t>(edges[e].target)];
      if (source.given != 0 && !target.verified && target.given == 0 &&
          target.declaration != nullptr && !target.mismatch) {
        // The number is handed on unchanged, so a derived spec still reports the manifest entry
        // that its assumption rests on.
        target.given = source.given;
        target.chain_edge = static_cast<int32_t>(e);
        changed = true;
      }
    }
  }

  // 8. The report of every group, in group order.
  std::vector<std::vector<int32_t>> members(groups.size());
  for (int32_t i = 0; i < n; i++) {
    if (group_of[static_cast<size_t>(i)] >= 0)
      members[static_cast<size_t>(group_of[static_cast<size_t>(i)])].push_back(i);
  }
  JsonValue *specs = build_report ? JsonEmptyArray() : nullptr;
  int32_t verified = 0;
  for (size_t g = 0; g < groups.size(); g++) {
    const SpecGroup &group = groups[g];
    // A group exists only because some record opened it, so members[g] is never empty.
    const WorkerRecord *shown =
        group.declaration != nullptr ? group.declaration : records->items[members[g].front()];
    // A mismatch has already been reported, so the group does not get a second issue here.
    if (!group.verified && group.given == 0 && !group.mismatch) {
      AddSpecIssue(run, "UNVERIFIED", shown, group.spec,
                   "no implementation annotation or derivation chain rooted in an implementation "
                   "annotation",
                   nullptr);
    }
    if (group.verified) verified++;
    // Added to whatever the run already holds, not set. Verified and given never both apply to a
    // group, so none is counted twice.
    if (group.given != 0) run->assumed_count++;
    // Issues and counts are complete at this point, so leaving out the report changes nothing but
    // the return value.
    if (!build_report) continue;

    std::vector<const char *> chain;  // built from the group towards its root
    if (group.verified || group.given != 0) {
      size_t at = g;
      chain.push_back(groups[at].spec);
      // Walks from the group back to its root and is reversed afterwards: if C derives from B and
      // B from A, it collects C, B, A and reports A, B, C. The step limit keeps the walk finite.
      for (size_t steps = 0; groups[at].chain_edge >= 0 && steps <= groups.size(); steps++) {
        at = static_cast<size_t>(edges[static_cast<size_t>(groups[at].chain_edge)].source);
        chain.push_back(groups[at].spec);
      }
      std::reverse(chain.begin(), chain.end());
    }

    const char *status = group.mismatch   ? "SPEC_MISMATCH"
                         : group.verified ? "VERIFIED"
                         : group.given    ? "ASSUMED"
                                          : "UNVERIFIED";
    // A negative chain_edge means that the group earned its status itself, by an implementation or
    // its own manifest entry, rather than through a derivation.
    const char *verification = "none";
    if (group.verified)
      verification = group.chain_edge < 0 ? "implementation" : "derivation";
    else if (group.given)
      verification = group.chain_edge < 0 ? "external-contract" : "assumed-derivation";

    JsonValue *assumption;
    if (group.given != 0) {
      const GivenContract &entry = run->given[group.given - 1];
      assumption = JsonEmptyObject();
      JsonObjectSet(assumption, "manifest", JsonString(run->manifest_path));
      JsonObjectSet(assumption, "line", JsonInt(entry.line));
      JsonObjectSet(assumption, "function", JsonString(entry.function));
      JsonObjectSet(assumption, "spec", JsonString(entry.spec));
      JsonObjectSet(assumption, "reason", JsonString(entry.reason));
    } else {
      assumption = JsonNull();
    }

    JsonValue *occurrences = JsonEmptyArray();
    // Members were collected in record order, so the occurrences appear in that order too.
    for (int32_t i : members[g]) {
      const WorkerRecord *r = records->items[i];
      JsonValue *o = JsonEmptyObject();
      JsonObjectSet(o, "file", JsonString(r->file));
      JsonObjectSet(o, "line", JsonInt(r->line));
      JsonObjectSet(o, "translationUnit", JsonString(r->unit));
      JsonObjectSet(o, "implementation", JsonBool(r->implementation != 0));
      JsonObjectSet(o, "derivedFrom", JsonString(r->derived_from));
      JsonArrayAppend(occurrences, o);
    }

    JsonValue *spec = JsonEmptyObject();
    JsonObjectSet(spec, "function", JsonString(group.function));
    JsonObjectSet(spec, "spec", JsonString(group.spec));
    JsonObjectSet(spec, "scope", JsonString(group.scope_key));
    JsonObjectSet(spec, "scopeKey", JsonString(relative[g]));
    const WorkerRecord *declaration = group.declaration;
    JsonObjectSet(spec, "signature", JsonString(declaration ? declaration->signature : ""));
    JsonObjectSet(spec, "canonical", JsonString(declaration ? declaration->canonical : ""));
    JsonObjectSet(spec, "status", JsonString(status));
    JsonObjectSet(spec, "verificationKind", JsonString(verification));
    JsonObjectSet(spec, "assumption", assumption);
    JsonObjectSet(spec, "chain", StringArray(chain));
    JsonObjectSet(spec, "occurrences", occurrences);
    JsonArrayAppend(specs, spec);
  }
  // The relative keys were needed for matching the contracts and for the report, so they are freed
  // only now.
  for (char *r : relative) free(r);
  *verified_count = verified;
  *spec_count = static_cast<int32_t>(groups.size());
  return specs;
}
