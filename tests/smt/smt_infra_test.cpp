/*
 * Tests the support code beneath the SMT checker: a table keyed by bytes and length, the
 * diagnostics switch, guards that turn a throw into a status, the muting of stdout and stderr, and
 * the time totals. Bodies whose printed text matters, or that depend on a choice made once per
 * process, run in a child whose output and exit code are compared afterwards. The guard and muting
 * tests also work together: a throw must unwind through muted scopes and still give the streams
 * back.
 */
#include "smt/smt_infra.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "tests/common/child_run.h"
#include "tests/smt/smt_support.h"

namespace {

class HsTableTest : public SmtTest {};
class SmtDiagTest : public SmtTest {};
class SmtGuardTest : public SmtTest {};
class SmtSilenceTest : public SmtTest {};

// Values must be heap blocks, because the table takes them over and frees them on replacement and
// in hs_table_free.
char *Block(const char *text) { return xstrdup(text); }

TEST_F(HsTableTest, HashAndBuckets) {
  EXPECT_EQ(hs_table_hash("abc", 3), 446371745u);
  // The mask 1023 keeps the low ten bits, so the bucket is the hash modulo 1024: 446371745 =
  // 435909 * 1024 + 929.
  EXPECT_EQ(hs_table_hash("abc", 3) & 1023u, 929u);
  EXPECT_EQ(hs_table_hash("", 0) & 1023u, 679u);
}

TEST_F(HsTableTest, InsertFindReplace) {
  Hs_table *t = hs_table_new();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(hs_table_find(t, "abc", 3), nullptr);
  char *first = Block("first");
  ASSERT_EQ(hs_table_insert(t, "abc", 3, first), 0);
  EXPECT_EQ(hs_table_find(t, "abc", 3), first);
  // The same block again changes nothing; a new block frees the old one
  // (LeakSanitizer would report it otherwise, ASan a double free).
  ASSERT_EQ(hs_table_insert(t, "abc", 3, first), 0);
  char *second = Block("second");
  ASSERT_EQ(hs_table_insert(t, "abc", 3, second), 0);
  EXPECT_STREQ(static_cast<char *>(hs_table_find(t, "abc", 3)), "second");
  // Equal bytes with different lengths, a NUL inside and the empty key are
  // all distinct keys.
  ASSERT_EQ(hs_table_insert(t, "abc\0", 4, Block("with nul")), 0);
  ASSERT_EQ(hs_table_insert(t, "", 0, Block("empty")), 0);
  ASSERT_EQ(hs_table_insert(t, "a\0b", 3, Block("inner nul")), 0);
  EXPECT_STREQ(static_cast<char *>(hs_table_find(t, "abc", 3)), "second");
  EXPECT_STREQ(static_cast<char *>(hs_table_find(t, "abc\0", 4)), "with nul");
  EXPECT_STREQ(static_cast<char *>(hs_table_find(t, "", 0)), "empty");
  EXPECT_STREQ(static_cast<char *>(hs_table_find(t, "a\0b", 3)), "inner nul");
  // Same length as the stored "a\0b" and different only after the NUL, so a comparison that
  // stopped at the NUL would accept it. Keys must be compared over their full length.
  EXPECT_EQ(hs_table_find(t, "a\0c", 3), nullptr);
  EXPECT_EQ(hs_table_find(t, "ab", 2), nullptr);
  // A length with all bits set fails without a word.
  EXPECT_EQ(hs_table_insert(t, "x", UINT32_MAX, nullptr), -1);
  EXPECT_EQ(hs_table_find(t, "x", UINT32_MAX), nullptr);
  hs_table_free(t);
}

TEST_F(HsTableTest, ManyKeysInOneBucketChain) {
  Hs_table *t = hs_table_new();
  // 3000 keys over 1024 buckets: chains of several nodes.
  for (int i = 0; i < 3000; i++) {
    // The buffer is reused on each turn and gone after the loop, so the later lookups rest on the
    // table holding its own copy of the key bytes.
    char key[32];
    snprintf(key, sizeof key, "k%d", i);
    int *v = static_cast<int *>(xmalloc(sizeof(int)));
    *v = i;
    ASSERT_EQ(hs_table_insert(t, key, static_cast<uint32_t>(strlen(key)), v), 0);
  }
  // Since 3000 is more than 2 * 1024, at least one bucket holds three or more nodes whatever the
  // hash does, and lookups have to walk past other keys.
  for (int i = 0; i < 3000; i++) {
    char key[32];
    snprintf(key, sizeof key, "k%d", i);
    int *v = static_cast<int *>(hs_table_find(t, key, static_cast<uint32_t>(strlen(key))));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, i);
  }
  hs_table_free(t);
}

TEST_F(HsTableTest, NamedValuesAndNullHandles) {
  Hs_table *t = hs_table_new();
  SmtIdRecord *r = smt_id_record_new();
  for (int i = 0; i < 64; i++) EXPECT_EQ(r->name[i], '\0');
  EXPECT_EQ(r->id, 0);
  strcpy(r->name, "v_a1");
  ASSERT_EQ(hs_table_insert(t, "x", 1, r), 0);
  // The record now belongs to the table, so the test does not free r itself.
  hs_table_free_named(t);
  hs_table_free(nullptr);
  hs_table_free_named(nullptr);
  // A table without a bucket array must also be accepted by hs_table_free. The block comes from
  // malloc because the table is released there too.
  Hs_table *bare = static_cast<Hs_table *>(malloc(sizeof(Hs_table)));
  bare->buckets = nullptr;
  hs_table_free(bare);
}

TEST_F(HsTableTest, FailureMessages) {
  ChildResult r = RunInChild([] {
    Hs_table *t = hs_table_new();
    printf("%d\n", hs_table_insert(nullptr, "k", 1, nullptr));
    printf("%d\n", hs_table_insert(t, nullptr, 1, nullptr));
    printf("%d\n", hs_table_find(nullptr, "k", 1) == nullptr);
    printf("%d\n", hs_table_find(t, nullptr, 1) == nullptr);
    hs_table_free(t);
  });
  EXPECT_EQ(r.exitCode, 0);
  // The message comes before the result, since each call reports the problem and then returns: -1
  // from an insert, a null pointer (printed as 1) from a find.
  EXPECT_EQ(r.out, "Hs_table is null\n-1\nkey is NULL\n-1\nHs_table is null\n1\nkey is NULL\n1\n");
}

// Off are a missing or empty text, "0", and false, off and no written wholly in lower or wholly in
// upper case. Other text is on, so "No" and even "no " with its trailing space switch diagnostics
// on.
TEST_F(SmtDiagTest, EnvFlagSwitchTable) {
  struct Case {
    const char *text;
    bool on;
  };
  const Case cases[] = {
      {nullptr, false}, {"", false},     {"0", false},     {"false", false}, {"FALSE", false},
      {"off", false},   {"OFF", false},  {"no", false},    {"NO", false},    {"No", true},
      {"nO", true},     {"none", true},  {"False", true},  {"Off", true},    {"1", true},
      {"yes", true},    {"00", true},    {"no ", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(missing)");
    EXPECT_EQ(smt_env_flag(c.text), c.on);
  }
}

TEST_F(SmtDiagTest, WhichVariableWinsIsDecidedOncePerProcess) {
  struct Case {
    const char *diagnostics, *verbose, *debug;
    bool on;
  };
  // One variable that is on is enough, whatever the others say: "off", "0", "none" gives on
  // because "none" is not an off word, while "0", "false", "OFF" gives off.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false}, {"No", nullptr, nullptr, true},
      {"NO", nullptr, nullptr, false},    {nullptr, "1", nullptr, true},
      {"off", "0", "none", true},         {"0", "false", "OFF", false},
      {"", "", "yes", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.diagnostics ? c.diagnostics : "-") << " "
                                    << (c.verbose ? c.verbose : "-") << " "
                                    << (c.debug ? c.debug : "-"));
    ChildResult r = RunInChild([&] {
      const char *names[] = {"SMT_SOLVER_DIAGNOSTICS", "SMT_SOLVER_VERBOSE", "SMT_SOLVER_DEBUG"};
      const char *values[] = {c.diagnostics, c.verbose, c.debug};
      for (int i = 0; i < 3; i++) {
        if (values[i] != nullptr) {
          setenv(names[i], values[i], 1);
        } else {
          // A variable inherited from the test's own environment would otherwise answer for a case
          // that wants it missing.
          unsetenv(names[i]);
        }
      }
      // The reset stands after the variables are set and before the first question, so the
      // decision is taken from this case's values.
      SmtInfraReset();
      bool first = smt_diag_enabled();
      // Changing the environment afterwards has no effect.
      for (const char *name : names) setenv(name, first ? "0" : "1", 1);
      printf("%d %d\n", first, smt_diag_enabled());
    });
    EXPECT_EQ(r.out, c.on ? "1 1\n" : "0 0\n");
  }
}

TEST_F(SmtDiagTest, PrintersWriteOnlyWhenOn) {
  ChildResult r = RunInChild([] {
    smt_diag_set(0);
    int a = smt_diag_printf("hidden %d\n", 1);
    int b = smt_diag_fprintf(stderr, "hidden\n");
    EXPECT_TRUE(smt_diag_set(1));
    int c = smt_diag_printf("shown %d\n", 2);
    int d = smt_diag_fprintf(stderr, "err\n");
    printf("%d %d %d %d\n", a, b, c, d);
  });
  // Hidden calls return 0. Shown ones return the characters written, as printf does: "shown 2\n"
  // has 8 and "err\n" has 4.
  EXPECT_EQ(r.out, "shown 2\n0 0 8 4\n");
  EXPECT_EQ(r.err, "err\n");
}

TEST_F(SmtGuardTest, ThrowWithoutGuardEndsTheProcess) {
  EXPECT_EXIT(smt_throw(3), testing::ExitedWithCode(3), "");
  // An exit status keeps only the low eight bits, so -1 arrives as 255.
  EXPECT_EXIT(smt_throw(-1), testing::ExitedWithCode(255), "");
  // Status 0 would report an internal error as success.
  EXPECT_EXIT(smt_throw(0), testing::ExitedWithCode(1), "");
}

int CleanupRuns = 0;
// One run starting from 0 leaves the counter at 1 and the caller's int at 10, which shows both how
// often it ran and that the data pointer came through.
void CountCleanup(void *data) {
  CleanupRuns++;
  *static_cast<int *>(data) += 10;
}

TEST_F(SmtGuardTest, StatusComesBackAndCleanupRunsOnce) {
  CleanupRuns = 0;
  int data = 0;
  SmtCheckGuard guard;
  bool ok = smt_guard_run(&guard, [&] {
    EXPECT_EQ(smt_guard_innermost(), &guard);
    EXPECT_EQ(guard.status, 0);
    smt_guard_set_cleanup(&guard, CountCleanup, &data);
    smt_throw(7);
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(guard.status, 7);
  EXPECT_EQ(CleanupRuns, 1);
  EXPECT_EQ(data, 10);
  // The pointer is cleared once the cleanup has run, and that is what makes the second call
  // harmless.
  EXPECT_EQ(guard.cleanup, nullptr);
  smt_guard_run_cleanup(&guard);  // a second call does nothing
  EXPECT_EQ(CleanupRuns, 1);
  EXPECT_EQ(smt_guard_innermost(), nullptr);
}

TEST_F(SmtGuardTest, NormalReturnKeepsStatusAndPops) {
  // INT_MIN marks a body that returned normally, so it cannot be mistaken for a thrown status such
  // as -1.
  EXPECT_EQ(GuardedStatus([] {}), INT_MIN);
  SmtCheckGuard guard;
  EXPECT_TRUE(smt_guard_run(&guard, [] {}));
  EXPECT_EQ(guard.status, 0);
}

TEST_F(SmtGuardTest, NestedRegionsEndOnlyTheInnerOne) {
  std::vector<std::string> trace;
  SmtCheckGuard outer, inner;
  bool outer_ok = smt_guard_run(&outer, [&] {
    bool inner_ok = smt_guard_run(&inner, [&] {
      EXPECT_EQ(inner.enclosing, &outer);
      trace.push_back("inner");
      smt_throw(-1);
    });
    // The inner throw stops at the inner run, which has already removed its guard, so the next
    // throw reaches the outer one.
    trace.push_back(inner_ok ? "inner returned" : "inner ended");
    EXPECT_EQ(smt_guard_innermost(), &outer);
    smt_throw(5);
  });
  EXPECT_FALSE(outer_ok);
  EXPECT_EQ(inner.status, -1);
  EXPECT_EQ(outer.status, 5);
  EXPECT_EQ(trace, (std::vector<std::string>{"inner", "inner ended"}));
  EXPECT_EQ(smt_guard_innermost(), nullptr);
}

TEST_F(SmtGuardTest, BadAllocIsTheChecksInternalError) {
  EXPECT_EQ(GuardedStatus([] { throw std::bad_alloc(); }), -1);
}

TEST_F(SmtGuardTest, PushPopEdgeCases) {
  SmtCheckGuard a, b;
  smt_guard_push(nullptr);
  smt_guard_push(&a);
  smt_guard_push(&b);
  // Guards must be popped in reverse order of pushing.
  smt_guard_pop(&a);  // not the innermost: nothing happens
  EXPECT_EQ(smt_guard_innermost(), &b);
  smt_guard_pop(&b);
  EXPECT_EQ(smt_guard_innermost(), &a);
  smt_guard_pop(nullptr);
  smt_guard_pop(&a);
  EXPECT_EQ(smt_guard_innermost(), nullptr);
  smt_guard_set_cleanup(nullptr, CountCleanup, nullptr);
  smt_guard_run_cleanup(nullptr);
}

// What a silenced region writes never reaches the pipes; what comes after does.
TEST_F(SmtSilenceTest, SilencedRegionWritesNothing) {
  ChildResult r = RunInChild([] {
    smt_diag_set(0);
    // A pipe makes stdout fully buffered, so this "a" can still be in the buffer when silencing
    // starts. It has to be flushed first or it would vanish with the "b".
    printf("a");
    fprintf(stderr, "a");
    SmtOutputRedirect rd;
    smt_output_redirect_init(&rd);
    smt_output_silence(&rd);
    EXPECT_EQ(rd.active, 1);
    printf("b");
    fprintf(stderr, "b");
    // Raw writes bypass stdio, so they prove that descriptors 1 and 2 themselves are redirected.
    ssize_t w1 = write(1, "B", 1);
    ssize_t w2 = write(2, "B", 1);
    (void)w1;
    (void)w2;
    smt_output_restore(&rd);
    EXPECT_EQ(rd.active, 0);
    EXPECT_EQ(rd.saved_stdout, -1);
    printf("c");
    fprintf(stderr, "c");
    smt_output_restore(&rd);  // inactive: untouched
    printf("d");
  });
  EXPECT_EQ(r.out, "acd");
  EXPECT_EQ(r.err, "ac");
}

TEST_F(SmtSilenceTest, DiagnosticsOnLeavesTheStreamsAlone) {
  ChildResult r = RunInChild([] {
    smt_diag_set(1);
    SmtSilencedOutput silence;
    EXPECT_FALSE(silence.active());
    printf("shown");
  });
  EXPECT_EQ(r.out, "shown");
}

TEST_F(SmtSilenceTest, NestedSilencingAndUnwindingRestore) {
  ChildResult r = RunInChild([] {
    smt_diag_set(0);
    SmtCheckGuard guard;
    smt_guard_run(&guard, [] {
      SmtSilencedOutput outer;
      printf("x");
      {
        SmtSilencedOutput inner;
        printf("y");
        // Unwinding destroys inner before outer: the first restore returns to the outer muted
        // state, the second to the real stream. "after" is visible only when both have happened.
        smt_throw(-1);
      }
    });
    printf("after");
  });
  EXPECT_EQ(r.out, "after");
}

TEST_F(SmtSilenceTest, FatalErrorInsideASilencedRegionIsVisible) {
  ChildResult r = RunPlainInChild([] {
    smt_diag_set(0);
    SmtSilencedOutput outer;
    SmtSilencedOutput inner;
    printf("lost");
    // The message must reach the real stderr through two levels of muting, while the text printed
    // earlier stays lost.
    FatalInternalError("Internal check failed: boom");
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "fatal error: Internal check failed: boom\n");
}

TEST_F(SmtTest, TimeTotals) {
  smt_time_add_preprocess(1.5);
  smt_time_add_cnf(2.0);
  smt_time_add_cnf(0.5);
  EXPECT_DOUBLE_EQ(smt_preprocess_time(), 1.5);
  EXPECT_DOUBLE_EQ(smt_cnf_time(), 2.5);
  smt_time_reset();
  EXPECT_DOUBLE_EQ(smt_preprocess_time(), 0.0);
  EXPECT_DOUBLE_EQ(smt_cnf_time(), 0.0);
  double a = smt_wall_ms();
  double b = smt_wall_ms();
  // Equal readings are allowed, as two calls can fall within one clock step.
  EXPECT_GE(b, a);
}

}  // namespace
