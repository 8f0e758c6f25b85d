/* Counts the heap calls of a process: LD_PRELOAD=alloc_count.so program...
   prints "allocations N frees M" on standard error when the process ends.
   Used by bench.py to measure allocation churn per source line. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static unsigned long allocations, frees;
static void *(*real_malloc)(size_t);
static void *(*real_calloc)(size_t, size_t);
static void *(*real_realloc)(void *, size_t);
static void (*real_free)(void *);

/* dlsym may itself call calloc: serve that from a small static block. */
static char bootstrap[4096];
static size_t bootstrap_used;

static void *bootstrap_alloc(size_t n) {
  n = (n + 15) & ~(size_t)15;
  if (bootstrap_used + n > sizeof bootstrap) return NULL;
  void *p = bootstrap + bootstrap_used;
  bootstrap_used += n;
  return p;
}

static int resolving;

static void resolve(void) {
  if (real_malloc != NULL || resolving) return;
  resolving = 1;
  real_malloc = dlsym(RTLD_NEXT, "malloc");
  real_calloc = dlsym(RTLD_NEXT, "calloc");
  real_realloc = dlsym(RTLD_NEXT, "realloc");
  real_free = dlsym(RTLD_NEXT, "free");
  resolving = 0;
}

void *malloc(size_t n) {
  resolve();
  if (real_malloc == NULL) return bootstrap_alloc(n);
  allocations++;
  return real_malloc(n);
}

void *calloc(size_t a, size_t b) {
  resolve();
  if (real_calloc == NULL) {
    void *p = bootstrap_alloc(a * b);
    return p; /* static storage is zeroed */
  }
  allocations++;
  return real_calloc(a, b);
}

void *realloc(void *p, size_t n) {
  resolve();
  if (p == NULL) allocations++;
  return real_realloc(p, n);
}

void free(void *p) {
  if (p == NULL) return;
  if ((char *)p >= bootstrap && (char *)p < bootstrap + sizeof bootstrap) return;
  resolve();
  frees++;
  real_free(p);
}

__attribute__((destructor)) static void report(void) {
  char line[96];
  int n = snprintf(line, sizeof line, "allocations %lu frees %lu\n", allocations, frees);
  if (n > 0) (void)!write(2, line, (size_t)n);
}
