// Services every stage of the solver leans on: the string-keyed table
// Hs_table, the diagnostics switch, the exit guards through which an internal
// solver error abandons the innermost running check, the silencing of
// standard output and error during a check, and the stage time totals.
//
// The non-local exit is a C++ exception (SmtCheckExit), not a long jump: a
// long jump would skip the destructors of GMP values and containers on the
// way out. smt_throw stores the status in the innermost guard, runs its
// cleanup once and throws; smt_guard_run catches it at the guard that was
// innermost. Code that may be unwound holds its partial trees in owners
// (SmtTermOwner and the like), never in raw locals that only a normal return
// frees.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "common/diag.h"

// --- Hs_table -----------------------------------------------------------------

// A chain node: the key is an owned copy of the key bytes with a NUL added;
// the value is a block owned by the table.
struct HsNode {
  HsNode *next;
  char *key;
  uint32_t length;
  void *value;
};

constexpr uint32_t kHsBuckets = 1024;

// Keys are byte strings with an explicit length (they may hold NULs or be
// empty); a key occurs at most once and new keys go to the end of their
// bucket's chain. The table owns keys and values; values are single blocks
// (freed with free) or SmtIdRecords (see hs_table_free_named).
struct Hs_table {
  HsNode **buckets;  // kHsBuckets chain heads
};

uint32_t hs_table_hash(const char *key, uint32_t length);
Hs_table *hs_table_new();  // null (after a message) when memory runs out
// 0 on success, -1 on failure. An existing key gets the new value; the old
// block is freed unless it is the same pointer.
int hs_table_insert(Hs_table *table, const char *key, uint32_t length, void *value);
void *hs_table_find(Hs_table *table, const char *key, uint32_t length);
void hs_table_free(Hs_table *table);        // values freed with one free each
void hs_table_free_named(Hs_table *table);  // values are SmtIdRecords

// The value of the solver's name tables: name is a zeroed 64-byte buffer for
// generated names, an exact copy for source names, null for atoms.
struct SmtIdRecord {
  char *name;
  int32_t id;
};

SmtIdRecord *smt_id_record_new();  // 64-byte zeroed name, id 0

// --- Diagnostics switch -------------------------------------------------------

// Off for a missing or empty text, "0", "false", "FALSE", "off", "OFF", "no"
// and "NO"; on for everything else (case-sensitive).
bool smt_env_flag(const char *text);
// Decided once per process from SMT_SOLVER_DIAGNOSTICS, SMT_SOLVER_VERBOSE
// and SMT_SOLVER_DEBUG, the first that is on wins.
bool smt_diag_enabled();
bool smt_diag_set(int on);
int smt_diag_printf(const char *format, ...) ORVO_PRINTF(1, 2);
int smt_diag_fprintf(FILE *stream, const char *format, ...) ORVO_PRINTF(2, 3);

// --- Exit guards --------------------------------------------------------------

// One per running check, on a process-wide stack (the head is the innermost).
struct SmtCheckGuard {
  int32_t status;  // 0 when pushed; set by smt_throw
  SmtCheckGuard *enclosing;
  void (*cleanup)(void *);
  void *cleanup_data;
};

// What smt_throw throws; only smt_guard_run catches it.
struct SmtCheckExit {
  SmtCheckGuard *guard;
};

void smt_guard_push(SmtCheckGuard *guard);
void smt_guard_pop(SmtCheckGuard *guard);
void smt_guard_set_cleanup(SmtCheckGuard *guard, void (*cleanup)(void *), void *data);
void smt_guard_run_cleanup(SmtCheckGuard *guard);
SmtCheckGuard *smt_guard_innermost();

// Without a guard the process exits with the status as its exit code, except
// that status 0 exits with 1: an internal error is never reported as success.
// Otherwise: status stored in the innermost guard, its cleanup run, and the
// check unwound to that guard.
[[noreturn]] void smt_throw(int32_t status);
// The solver's internal errors: the text on its own line on standard
// output, then smt_throw(-1).
[[noreturn]] void smt_fail(const char *text);

// Pushes guard, runs body and pops the guard on every way out. Returns true
// when body returned normally, false when it ended by smt_throw (the status
// is in guard->status). std::bad_alloc inside body is the check's internal
// error: status -1.
bool smt_guard_run(SmtCheckGuard *guard, const std::function<void()> &body);

// While it lives (the body of a check), a failed allocation ends the check,
// not the process: xmalloc's failure hook and GMP's memory functions both
// throw std::bad_alloc, which smt_guard_run turns into the internal error.
// The previous hook and GMP functions come back when it ends.
class SmtAllocFailureScope {
 public:
  SmtAllocFailureScope();
  ~SmtAllocFailureScope();
  SmtAllocFailureScope(const SmtAllocFailureScope &) = delete;
  SmtAllocFailureScope &operator=(const SmtAllocFailureScope &) = delete;

 private:
  AllocFailureHook previous_hook_;
  void *(*previous_alloc_)(size_t);
  void *(*previous_realloc_)(void *, size_t, size_t);
  void (*previous_free_)(void *, size_t);
};

// --- Output silencing ---------------------------------------------------------

struct SmtOutputRedirect {
  int32_t active;
  int saved_stdout;  // -1 when none
  int saved_stderr;  // -1 when none
  FILE *null_stream;
  SmtOutputRedirect *enclosing;  // the silencing that was active before this one
};

void smt_output_redirect_init(SmtOutputRedirect *redirect);
// Sends descriptors 1 and 2 to the null device while diagnostics are off.
// While any silencing is active, a fatal error of the shared utilities first
// restores every silenced descriptor, so that its message is visible.
void smt_output_silence(SmtOutputRedirect *redirect);
void smt_output_restore(SmtOutputRedirect *redirect) noexcept;  // inactive: no effect

// Silences for the lifetime of the object; every way out restores.
class SmtSilencedOutput {
 public:
  SmtSilencedOutput() {
    smt_output_redirect_init(&redirect_);
    smt_output_silence(&redirect_);
  }
  ~SmtSilencedOutput() { smt_output_restore(&redirect_); }
  SmtSilencedOutput(const SmtSilencedOutput &) = delete;
  SmtSilencedOutput &operator=(const SmtSilencedOutput &) = delete;
  bool active() const { return redirect_.active != 0; }

 private:
  SmtOutputRedirect redirect_;
};

// --- Time totals --------------------------------------------------------------

void smt_time_reset();
double smt_preprocess_time();
double smt_cnf_time();
void smt_time_add_preprocess(double ms);
void smt_time_add_cnf(double ms);
// Wall clock in milliseconds (seconds x 1000 + microseconds / 1000).
double smt_wall_ms();

// Puts the diagnostics switch back to undecided, empties the guard stack and
// resets the time totals (tests).
void SmtInfraReset();
