/*
 * Implements the string vector and the CheckerRun state that the scan and the worker steps fill.
 * Paths are made absolute before they are stored or looked up, so membership comes down to
 * comparing strings, first by scanning and later through a hash index built on demand. Issues go
 * through one routine that counts them, optionally keeps them as JSON and prints an escaped form
 * on standard error. A run must be initialised before use, and freeing it releases what it owns
 * and zeroes it.
 */
#include "checker/run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/hashmap.h"
#include "common/json.h"
#include "common/memory.h"
#include "common/path.h"

namespace {

// Strings a membership test scans before it builds the index.
constexpr int32_t kStringVecIndexFrom = 16;

}  // namespace

void string_vec_push(StringVec *vec, char *string) {
  if (vec->count == vec->capacity) {
    int32_t capacity = vec->capacity == 0 ? 16 : vec->capacity * 2;
    vec->items =
        static_cast<char **>(xrealloc(vec->items, static_cast<size_t>(capacity) * sizeof(char *)));
    vec->capacity = capacity;
  }
  // From here the vector owns the string, and string_vec_free releases it with free.
  vec->items[vec->count++] = string;
  // An equal string already indexed keeps the first one's entry, as a scan
  // would find that one first.
  if (vec->index != nullptr && !HashMapFindSlot(vec->index, string))
    HashMapInsert(vec->index, string, nullptr);
}

bool string_vec_contains(const StringVec *vec, const char *string) {
  // With 15 strings a lookup still scans; at 16 it builds the index. Once built, the index answers
  // every later lookup, so string_vec_push has to keep it up to date.
  if (vec->index == nullptr && vec->count >= kStringVecIndexFrom) {
    // The index is a cache of the items: building it changes nothing visible.
    auto *mutable_vec = const_cast<StringVec *>(vec);
    mutable_vec->index = HashMapNew(StrKeyHash, StrKeyEqual, nullptr, nullptr);
    for (int32_t i = 0; i < vec->count; i++) {
      if (!HashMapFindSlot(vec->index, vec->items[i]))
        HashMapInsert(vec->index, vec->items[i], nullptr);
    }
  }
  if (vec->index != nullptr) return HashMapFindSlot(vec->index, string) != nullptr;
  for (int32_t i = 0; i < vec->count; i++) {
    if (strcmp(vec->items[i], string) == 0) return true;
  }
  return false;
}

// qsort passes pointers to the elements, which are themselves char pointers, hence the extra
// dereference.
int compare_strings(const void *a, const void *b) {
  return strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

// Only the pointers move. The index is keyed by the strings, not by their positions, so it stays
// valid after sorting.
void string_vec_sort(StringVec *vec) {
  if (vec->count > 1)
    qsort(vec->items, static_cast<size_t>(vec->count), sizeof(char *), compare_strings);
}

void string_vec_free(StringVec *vec) {
  // The index uses the strings as its keys, so it goes before they are freed.
  HashMapFree(vec->index);
  vec->index = nullptr;
  for (int32_t i = 0; i < vec->count; i++) free(vec->items[i]);
  free(vec->items);
  vec->items = nullptr;
  vec->count = 0;
  vec->capacity = 0;
}

namespace {

// The absolute form of path, or a copy of path when it has none. New string.
char *FullOrCopy(const char *path) {
  char *full = PathFull(path);
  return full != nullptr ? full : xstrdup(path);
}

}  // namespace

bool add_unique_path(StringVec *vec, const char *path) {
  char *full = FullOrCopy(path);
  // On a duplicate the new absolute string is still ours to free; otherwise the push below hands
  // it to the vector.
  if (string_vec_contains(vec, full)) {
    free(full);
    return false;
  }
  string_vec_push(vec, full);
  return true;
}

bool contains_path(const StringVec *vec, const char *path) {
  // Resolves the path the same way as add_unique_path; a different form here would miss entries
  // stored there.
  char *full = FullOrCopy(path);
  const bool found = string_vec_contains(vec, full);
  free(full);
  return found;
}

bool path_within(const char *prefix, const char *path) {
  size_t n = strlen(prefix);
  if (strncmp(prefix, path, n) != 0) return false;
  // The character after the match must be a separator or the end: "/a/b" holds "/a/b/c" but not
  // "/a/bc", where path[4] is 'c'. A prefix such as "/" already ends at a separator. An empty
  // prefix accepts only an empty path or one starting with '/'.
  return (n > 0 && prefix[n - 1] == '/') || path[n] == '/' || path[n] == '\0';
}

void CheckerRunInit(CheckerRun *run) {
  // Zeroing makes every vector empty with no index, the state string_vec_push and
  // string_vec_contains start from.
  memset(run, 0, sizeof(*run));
  run->scope_mode = SCOPE_PROJECT;
  run->issues = JsonEmptyArray();
  run->keep_issue_json = true;
  run->jobs = 1;
  run->cpu_limit_seconds = kWorkerCpuLimitSeconds;
  run->wall_limit_seconds = kWorkerCpuLimitSeconds;
}

void CheckerRunFree(CheckerRun *run) {
  string_vec_free(&run->project_roots);
  string_vec_free(&run->includes);
  string_vec_free(&run->visited);
  string_vec_free(&run->files);
  string_vec_free(&run->reached);
  WorkerRecordTableClear(&run->records);
  free(run->folder);
  JsonFree(run->issues);
  for (int32_t i = 0; i < run->given_count; i++) {
    GivenContract *g = &run->given[i];
    free(g->scope_key);
    free(g->function);
    free(g->spec);
    free(g->signature);
    free(g->canonical);
    free(g->reason);
  }
  free(run->given);
  // Clears the borrowed argument pointers too and leaves no pointer to freed memory behind.
  memset(run, 0, sizeof(*run));
}

namespace {

JsonValue *LocationJson(const WorkerRecord *r) {
  if (r == nullptr) return JsonNull();
  JsonValue *o = JsonEmptyObject();
  JsonObjectSet(o, "file", JsonString(r->file));
  JsonObjectSet(o, "line", JsonInt(r->line));
  JsonObjectSet(o, "translationUnit", JsonString(r->unit));
  return o;
}

// Names come from the file system and may hold any byte: standard error
// shows them escaped, the JSON report as they are.
void PrintLocation(const WorkerRecord *r) {
  char *file = DiagnosticEscapeControls(r->file, 0);
  char *unit = DiagnosticEscapeControls(r->unit, 0);
  fprintf(stderr, "  %s:%d [%s]\n", file, r->line, unit);
  free(file);
  free(unit);
}

// add_issue with shown as the text printed on standard error.
void AddIssueShown(CheckerRun *run, const char *code, const char *message, const char *shown,
                   const WorkerRecord *location, const WorkerRecord *other) {
  run->issue_count++;
  // A CHECK_ERROR is counted in both totals.
  if (strcmp(code, "CHECK_ERROR") == 0) run->check_error_count++;
  if (run->keep_issue_json) {
    JsonValue *issue = JsonEmptyObject();
    JsonObjectSet(issue, "code", JsonString(code));
    JsonObjectSet(issue, "message", JsonString(message));
    JsonObjectSet(issue, "location", LocationJson(location));
    JsonObjectSet(issue, "otherLocation", LocationJson(other));
    JsonArrayAppend(run->issues, issue);
  }
  fprintf(stderr, "%s: %s\n", code, shown);
  if (location != nullptr) PrintLocation(location);
  if (other != nullptr) PrintLocation(other);
}

}  // namespace

void add_issue(CheckerRun *run, const char *code, const char *message, const WorkerRecord *location,
               const WorkerRecord *other) {
  // A worker's captured output is laid out in lines: those stay.
  char *shown = DiagnosticEscapeControls(message, 1);
  AddIssueShown(run, code, message, shown, location, other);
  free(shown);
}

// Path and text are escaped separately because a line break in a file name must not split the
// output, while those in the text are kept. The JSON report gets the unescaped message.
void report_path_error(CheckerRun *run, const char *path, const char *text) {
  char *message = xformat("%s: %s", path, text);
  char *name = DiagnosticEscapeControls(path, 0);
  char *said = DiagnosticEscapeControls(text, 1);
  char *shown = xformat("%s: %s", name, said);
  AddIssueShown(run, "CHECK_ERROR", message, shown, nullptr, nullptr);
  free(shown);
  free(said);
  free(name);
  free(message);
}

JsonValue *CheckerRunTakeIssues(CheckerRun *run) {
  JsonValue *issues = run->issues;
  // Gives up ownership so that CheckerRunFree does not free the caller's array. Take it after the
  // last issue is added, as there is then no array to append to.
  run->issues = nullptr;
  return issues;
}
