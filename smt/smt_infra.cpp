/*
 * Holds the process-wide state the solver's stages share: a chained hash table, the diagnostics
 * switch, the stack of check guards, the stack of output silencings and two time totals. Guards
 * and silencings are caller-owned objects linked through their enclosing fields, so pushing one
 * allocates no node and popping must go innermost first. An internal error goes through smt_throw,
 * which marks the innermost guard, runs its cleanup and throws to the smt_guard_run holding that
 * guard. The state is plain globals without locking, and SmtInfraReset puts it back to its
 * starting values.
 */
#include "smt/smt_infra.h"

#include <fcntl.h>
#include <gmp.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/memory.h"

namespace {

// Meaningful only once DiagDecided is true; until then smt_diag_enabled reads the environment.
bool DiagOn = false;
bool DiagDecided = false;
SmtCheckGuard *Innermost = nullptr;
SmtOutputRedirect *SilencedTop = nullptr;
double PreprocessMs = 0.0;
double CnfMs = 0.0;

// Lengths are compared before bytes, so a key that is a prefix of another, or holds a NUL, stays
// distinct. Masking with kHsBuckets - 1 picks a bucket only because kHsBuckets is a power of two.
HsNode *FindNode(Hs_table *table, const char *key, uint32_t length) {
  for (HsNode *n = table->buckets[hs_table_hash(key, length) & (kHsBuckets - 1)]; n != nullptr;
       n = n->next) {
    if (n->length == length && (length == 0 || memcmp(n->key, key, length) == 0)) return n;
  }
  return nullptr;
}

// Every check makes and drops several tables: their bucket arrays, emptied
// as the table is freed, are kept for the next ones instead of being
// allocated and cleared again.
constexpr size_t kSpareBucketArrays = 64;
// Every array parked here has all its heads null, which hs_table_new relies on in place of calloc.
// Slots at SpareBucketCount and beyond may hold stale pointers and must not be read.
HsNode **SpareBuckets[kSpareBucketArrays];
size_t SpareBucketCount = 0;

void FreeTable(Hs_table *table, bool named) {
  if (table == nullptr) return;
  if (table->buckets != nullptr) {
    for (uint32_t b = 0; b < kHsBuckets; b++) {
      HsNode *n = table->buckets[b];
      // Cleared although the chain is about to go: the array may be handed as it is to the next
      // table.
      table->buckets[b] = nullptr;
      while (n != nullptr) {
        HsNode *next = n->next;
        // The name must go before the record that points to it; a null name is harmless to free.
        if (named && n->value != nullptr) free(static_cast<SmtIdRecord *>(n->value)->name);
        free(n->value);
        free(n->key);
        free(n);
        n = next;
      }
    }
    if (SpareBucketCount < kSpareBucketArrays) {
      SpareBuckets[SpareBucketCount++] = table->buckets;
    } else {
      free(table->buckets);
    }
  }
  free(table);
}

void FreeSpareBuckets() {
  while (SpareBucketCount > 0) free(SpareBuckets[--SpareBucketCount]);
}

// The fatal path of the shared utilities runs this before it writes: every
// silenced descriptor goes back, innermost silencing first.
void RestoreAllSilenced() {
  while (SilencedTop != nullptr) smt_output_restore(SilencedTop);
}

}  // namespace

// --- Hs_table -----------------------------------------------------------------

uint32_t hs_table_hash(const char *key, uint32_t length) {
  // An empty key hashes to this start value, which lands in bucket 679 (1315423911 & 1023).
  uint32_t h = 1315423911u;
  for (uint32_t i = 0; i < length; i++) {
    // The cast keeps bytes from 128 up positive: 0xC3 adds 195 on every platform, not -61 where
    // char is signed. Overflow wraps, as h is unsigned.
    h ^= (h << 5) + static_cast<unsigned char>(key[i]) + (h >> 2);
  }
  return h;
}

Hs_table *hs_table_new() {
  Hs_table *table = static_cast<Hs_table *>(malloc(sizeof(Hs_table)));
  if (table == nullptr) {
    printf("no enough memory\n");
    return nullptr;
  }
  if (SpareBucketCount > 0) {
    table->buckets = SpareBuckets[--SpareBucketCount];
    return table;
  }
  table->buckets = static_cast<HsNode **>(calloc(kHsBuckets, sizeof(HsNode *)));
  if (table->buckets == nullptr) {
    printf("no enough memory for table\n");
    free(table);
    return nullptr;
  }
  return table;
}

int hs_table_insert(Hs_table *table, const char *key, uint32_t length, void *value) {
  if (table == nullptr) {
    printf("Hs_table is null\n");
    return -1;
  }
  if (key == nullptr) {
    printf("key is NULL\n");
    return -1;
  }
  // Where size_t has 32 bits, length + 1 would wrap to 0 for this length and the key buffer would
  // be too small.
  if (length == UINT32_MAX || table->buckets == nullptr) return -1;
  HsNode *found = FindNode(table, key, length);
  if (found != nullptr) {
    // Inserting the pointer already stored must not free it, or the table would keep a dangling
    // value.
    if (found->value != value) {
      free(found->value);
      found->value = value;
    }
    return 0;
  }
  // The node is linked only after both allocations succeed, so a failure leaves the table
  // unchanged and the value still with the caller.
  HsNode *node = static_cast<HsNode *>(malloc(sizeof(HsNode)));
  if (node == nullptr) {
    printf("no enough memory\n");
    return -1;
  }
  node->key = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
  if (node->key == nullptr) {
    free(node);
    return -1;
  }
  if (length > 0) memcpy(node->key, key, length);
  node->key[length] = '\0';
  node->length = length;
  node->value = value;
  node->next = nullptr;
  HsNode **slot = &table->buckets[hs_table_hash(key, length) & (kHsBuckets - 1)];
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = node;
  return 0;
}

void *hs_table_find(Hs_table *table, const char *key, uint32_t length) {
  if (table == nullptr) {
    printf("Hs_table is null\n");
    return nullptr;
  }
  if (key == nullptr) {
    printf("key is NULL\n");
    return nullptr;
  }
  if (length == UINT32_MAX || table->buckets == nullptr) return nullptr;
  HsNode *n = FindNode(table, key, length);
  // Null means either an absent key or a key stored with a null value; the caller cannot tell them
  // apart.
  return n != nullptr ? n->value : nullptr;
}

void hs_table_free(Hs_table *table) { FreeTable(table, false); }
void hs_table_free_named(Hs_table *table) { FreeTable(table, true); }

SmtIdRecord *smt_id_record_new() {
  SmtIdRecord *r = static_cast<SmtIdRecord *>(xmalloc(sizeof(SmtIdRecord)));
  r->name = static_cast<char *>(xmalloc(64));
  memset(r->name, 0, 64);
  r->id = 0;
  return r;
}

// --- Diagnostics switch -------------------------------------------------------

bool smt_env_flag(const char *text) {
  if (text == nullptr || text[0] == '\0') return false;
  static const char *const kOff[] = {"0", "false", "FALSE", "off", "OFF", "no", "NO"};
  // Whole texts are compared, so "False" and "00" both count as on.
  for (const char *off : kOff) {
    if (strcmp(text, off) == 0) return false;
  }
  return true;
}

bool smt_diag_enabled() {
  if (!DiagDecided) {
    // An off value does not veto the others: with the first variable "0" and the second "1",
    // diagnostics are on.
    DiagOn = smt_env_flag(getenv("SMT_SOLVER_DIAGNOSTICS")) ||
             smt_env_flag(getenv("SMT_SOLVER_VERBOSE")) ||
             smt_env_flag(getenv("SMT_SOLVER_DEBUG"));
    DiagDecided = true;
  }
  return DiagOn;
}

bool smt_diag_set(int on) {
  DiagOn = on != 0;
  DiagDecided = true;
  return DiagOn;
}

int smt_diag_printf(const char *format, ...) {
  if (!smt_diag_enabled()) return 0;
  va_list args;
  va_start(args, format);
  int n = vprintf(format, args);
  va_end(args);
  return n;
}

int smt_diag_fprintf(FILE *stream, const char *format, ...) {
  if (!smt_diag_enabled()) return 0;
  va_list args;
  va_start(args, format);
  int n = vfprintf(stream, format, args);
  va_end(args);
  return n;
}

// --- Exit guards --------------------------------------------------------------

void smt_guard_push(SmtCheckGuard *guard) {
  if (guard == nullptr) return;
  guard->status = 0;
  guard->enclosing = Innermost;
  // Pushing clears any cleanup, so smt_guard_set_cleanup takes effect only after the push; with
  // smt_guard_run that means from inside body.
  guard->cleanup = nullptr;
  guard->cleanup_data = nullptr;
  Innermost = guard;
}

void smt_guard_pop(SmtCheckGuard *guard) {
  // A guard that is not innermost is left where it is, so a pop out of order changes nothing.
  if (guard == nullptr || guard != Innermost) return;
  Innermost = guard->enclosing;
}

void smt_guard_set_cleanup(SmtCheckGuard *guard, void (*cleanup)(void *), void *data) {
  if (guard == nullptr) return;
  guard->cleanup = cleanup;
  guard->cleanup_data = data;
}

void smt_guard_run_cleanup(SmtCheckGuard *guard) {
  if (guard == nullptr || guard->cleanup == nullptr) return;
  // The fields are emptied before the call, so a cleanup that itself reaches smt_throw finds
  // nothing left to run and cannot recurse.
  void (*cleanup)(void *) = guard->cleanup;
  void *data = guard->cleanup_data;
  guard->cleanup = nullptr;
  guard->cleanup_data = nullptr;
  cleanup(data);
}

SmtCheckGuard *smt_guard_innermost() { return Innermost; }

void smt_throw(int32_t status) {
  SmtCheckGuard *guard = Innermost;
  if (guard == nullptr) {
    fflush(stdout);
    fflush(stderr);
    exit(status == 0 ? 1 : status);
  }
  // The guard stays on the stack here; smt_guard_run pops it once the exception has arrived.
  guard->status = status;
  smt_guard_run_cleanup(guard);
  throw SmtCheckExit{guard};
}

void smt_fail(const char *text) {
  printf("%s\n", text);
  smt_throw(-1);
}

namespace {

[[noreturn]] void ThrowBadAlloc() { throw std::bad_alloc(); }

// GMP's own functions abort the process ("GNU MP: Cannot allocate memory");
// these take the xmalloc path, whose hook throws inside a check.
void *GmpAlloc(size_t size) { return xmalloc(size != 0 ? size : 1); }
// Size 0 becomes 1, since realloc with 0 may free the block or return null, which would look like
// a failed allocation.
void *GmpRealloc(void *block, size_t, size_t size) { return xrealloc(block, size != 0 ? size : 1); }
void GmpFree(void *block, size_t) { free(block); }

}  // namespace

// The hook is swapped first and put back last, the reverse order of the destructor, so nested
// scopes restore each other's settings correctly.
SmtAllocFailureScope::SmtAllocFailureScope() : previous_hook_(SetAllocFailureHook(ThrowBadAlloc)) {
  mp_get_memory_functions(&previous_alloc_, &previous_realloc_, &previous_free_);
  mp_set_memory_functions(GmpAlloc, GmpRealloc, GmpFree);
}

SmtAllocFailureScope::~SmtAllocFailureScope() {
  mp_set_memory_functions(previous_alloc_, previous_realloc_, previous_free_);
  SetAllocFailureHook(previous_hook_);
}

bool smt_guard_run(SmtCheckGuard *guard, const std::function<void()> &body) {
  smt_guard_push(guard);
  // Its destructor runs after the catch handlers, so a cleanup started there still sees this guard
  // as innermost. Exceptions of other types pass through with the guard popped but no cleanup run.
  struct Popper {
    SmtCheckGuard *guard;
    ~Popper() { smt_guard_pop(guard); }
  } popper{guard};
  try {
    body();
    return true;
  } catch (const SmtCheckExit &exit) {
    // Only the guard that was innermost when smt_throw ran may end here.
    if (exit.guard != guard) throw;
    return false;
  } catch (const std::bad_alloc &) {
    // This path never went through smt_throw, so status and cleanup are handled here. By now
    // body's locals are destroyed, whereas smt_throw runs the cleanup before unwinding; cleanup
    // data must therefore outlive body.
    guard->status = -1;
    smt_guard_run_cleanup(guard);
    return false;
  }
}

// --- Output silencing ---------------------------------------------------------

void smt_output_redirect_init(SmtOutputRedirect *redirect) {
  redirect->active = 0;
  redirect->saved_stdout = -1;
  redirect->saved_stderr = -1;
  redirect->null_stream = nullptr;
  redirect->enclosing = nullptr;
}

void smt_output_silence(SmtOutputRedirect *redirect) {
  if (redirect == nullptr || smt_diag_enabled()) return;
  // Text still buffered belongs to the real output and must leave before the descriptors change.
  fflush(stdout);
  fflush(stderr);
  FILE *null_stream = fopen("/dev/null", "w");
  // On any failure the redirect stays inactive: the check runs with visible output and restoring
  // has no effect.
  if (null_stream == nullptr) return;
  int out = dup(STDOUT_FILENO);
  int err = dup(STDERR_FILENO);
  if (out < 0 || err < 0) {
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    fclose(null_stream);
    return;
  }
  int null_fd = fileno(null_stream);
  if (dup2(null_fd, STDOUT_FILENO) < 0 || dup2(null_fd, STDERR_FILENO) < 0) {
    // The first dup2 may have succeeded before the second failed, so both descriptors are put
    // back.
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    close(out);
    close(err);
    fclose(null_stream);
    redirect->saved_stdout = -1;
    redirect->saved_stderr = -1;
    return;
  }
  redirect->saved_stdout = out;
  redirect->saved_stderr = err;
  redirect->null_stream = null_stream;
  redirect->active = 1;
  // A nested silencing saves copies that already point to the null device. Undoing the outer one
  // first and the inner one second would leave output silenced, hence the stack.
  redirect->enclosing = SilencedTop;
  SilencedTop = redirect;
  SetFatalOutputHook(RestoreAllSilenced);
}

void smt_output_restore(SmtOutputRedirect *redirect) noexcept {
  if (redirect == nullptr || !redirect->active) return;
  // An inner silencing still active is put back first, so that the
  // descriptors end as they were before this one began.
  while (SilencedTop != nullptr && SilencedTop != redirect) smt_output_restore(SilencedTop);
  // Flushed while the descriptors still point to the null device, so text buffered during the
  // silencing does not surface afterwards.
  fflush(stdout);
  fflush(stderr);
  dup2(redirect->saved_stdout, STDOUT_FILENO);
  dup2(redirect->saved_stderr, STDERR_FILENO);
  close(redirect->saved_stdout);
  close(redirect->saved_stderr);
  fclose(redirect->null_stream);
  // This pop is what ends the loops above and in RestoreAllSilenced.
  if (SilencedTop == redirect) SilencedTop = redirect->enclosing;
  redirect->active = 0;
  redirect->saved_stdout = -1;
  redirect->saved_stderr = -1;
  redirect->null_stream = nullptr;
  redirect->enclosing = nullptr;
  // The hook stays installed while an outer silencing is still active.
  SetFatalOutputHook(SilencedTop != nullptr ? RestoreAllSilenced : nullptr);
}

// --- Time totals --------------------------------------------------------------

void smt_time_reset() {
  PreprocessMs = 0.0;
  CnfMs = 0.0;
}

double smt_preprocess_time() { return PreprocessMs; }
double smt_cnf_time() { return CnfMs; }
void smt_time_add_preprocess(double ms) { PreprocessMs += ms; }
void smt_time_add_cnf(double ms) { CnfMs += ms; }

double smt_wall_ms() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  int32_t s = static_cast<int32_t>(tv.tv_sec);
  int32_t u = static_cast<int32_t>(tv.tv_usec);
  // 12 s and 345678 us give 12345.678. This is the time of day, so a difference of two readings
  // can be negative if the clock is set back.
  return static_cast<double>(s) * 1000.0 + static_cast<double>(u) / 1000.0;
}

// Guards are dropped without running their cleanups, so no check may be running. Live tables keep
// their bucket arrays; only the parked ones are freed.
void SmtInfraReset() {
  DiagOn = false;
  DiagDecided = false;
  Innermost = nullptr;
  RestoreAllSilenced();
  smt_time_reset();
  FreeSpareBuckets();
}
