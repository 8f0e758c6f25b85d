#include "common/staged_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "common/diag.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class StagedOutputTest : public TempDirTest {
 protected:
  StagedOutputTest() : TempDirTest("orvo_staged") {}
  // The fatal messages below carry no location; earlier tests in this
  // binary may have left one current.
  void SetUp() override {
    TempDirTest::SetUp();
    SetCurrentFileName(nullptr);
    SetCurrentLocation(nullptr, 0, 0);
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  // Stages the content for the target and closes it.
  void Generate(const std::string &name, int32_t mode, const std::string &content) const {
    FILE *f = StagedOutputOpen(Path(name).c_str(), mode);
    ASSERT_NE(f, nullptr);
    fwrite(content.data(), 1, content.size(), f);
    StagedOutputClose(f);
  }
};

TEST_F(StagedOutputTest, IdenticalContentKeepsTheTargetUntouched) {
  for (int32_t mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    Write("a.v", "Lemma x : True.\n");
    // An old modification time, so an unneeded rewrite could not go unseen.
    const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("a.v").c_str(), old_times, 0), 0);
    Generate("a.v", mode, "Lemma x : True.\n");
    struct stat st;
    ASSERT_EQ(stat(Path("a.v").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(Files(), (std::set<std::string>{"a.v"}));  // no staging file, no backup
  }
}

TEST_F(StagedOutputTest, StagingFileSitsBesideTheTargetUntilClosed) {
  Write("a.v", "old");
  FILE *f = StagedOutputOpen(Path("a.v").c_str(), STAGED_REPLACE);
  ASSERT_NE(f, nullptr);
  fputs("new", f);
  fflush(f);
  EXPECT_EQ(Read("a.v.kytgen.tmp"), "new");
  EXPECT_EQ(Read("a.v"), "old");
  StagedOutputClose(f);
  EXPECT_EQ(Read("a.v"), "new");
  EXPECT_EQ(Files(), (std::set<std::string>{"a.v"}));
}

TEST_F(StagedOutputTest, NumberedBackups) {
  struct Case { const char *name; const char *target; const char *first; const char *second; };
  const Case kCases[] = {
      {"Coq", "a.v", "a_backup1.v", "a_backup2.v"},
      {"CoqTemplate", "b.v.in", "b_backup1.v.in", "b_backup2.v.in"},
      {"Lean", "c.lean", "c_backup1.lean", "c_backup2.lean"},
      // Other targets keep their whole name in front of the number.
      {"OtherExtension", "d.strategies", "d.strategies_backup1", "d.strategies_backup2"},
      {"NoExtension", "v", "v_backup1", "v_backup2"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    Write(c.target, "first");
    Generate(c.target, STAGED_BACKUP, "second");
    Generate(c.target, STAGED_BACKUP, "third");
    EXPECT_EQ(Read(c.target), "third");
    EXPECT_EQ(Read(c.first), "first");
    EXPECT_EQ(Read(c.second), "second");
    Generate(c.target, STAGED_BACKUP, "third");  // unchanged: no third backup
  }
  EXPECT_EQ(Files().size(), 15u);
}

TEST_F(StagedOutputTest, BackupTakesTheFirstFreeNumber) {
  Write("a.v", "old");
  Write("a_backup2.v", "kept");
  Generate("a.v", STAGED_BACKUP, "new");
  EXPECT_EQ(Read("a_backup1.v"), "old");
  Generate("a.v", STAGED_BACKUP, "newer");
  EXPECT_EQ(Read("a_backup2.v"), "kept");
  EXPECT_EQ(Read("a_backup3.v"), "new");
}

TEST_F(StagedOutputTest, ModesDecideWhatHappensToAnExistingTarget) {
  // Replace: no backup.
  Write("r.v", "old");
  Generate("r.v", STAGED_REPLACE, "new");
  EXPECT_EQ(Read("r.v"), "new");
  // Keep: an existing target gives no stream and stays as it is.
  Write("k.v", "manual proof");
  EXPECT_EQ(StagedOutputOpen(Path("k.v").c_str(), STAGED_KEEP), nullptr);
  EXPECT_EQ(Read("k.v"), "manual proof");
  // Keep: a missing target is created; backups need an old target.
  Generate("m.v", STAGED_KEEP, "fresh");
  Generate("n.v", STAGED_BACKUP, "fresh");
  EXPECT_EQ(Read("m.v"), "fresh");
  EXPECT_EQ(Read("n.v"), "fresh");
  EXPECT_EQ(Files(), (std::set<std::string>{"r.v", "k.v", "m.v", "n.v"}));
}

TEST_F(StagedOutputTest, NullAndForeignStreams) {
  EXPECT_EQ(StagedOutputOpen(nullptr, STAGED_REPLACE), nullptr);
  StagedOutputClose(nullptr);
  FILE *plain = fopen(Path("plain").c_str(), "wb");
  ASSERT_NE(plain, nullptr);
  fputs("x", plain);
  StagedOutputClose(plain);  // closed (ASan would report the stream leaked otherwise)
  EXPECT_EQ(Read("plain"), "x");
}

// A discarded file leaves its target as it was, in every mode, and stays
// out of the exit cleanup's list.
TEST_F(StagedOutputTest, DiscardLeavesTheTargetAsItWas) {
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    Write("kept.v", "old");
    FILE *kept = StagedOutputOpen(Path("kept.v").c_str(), mode);
    FILE *fresh = StagedOutputOpen(Path("fresh.v").c_str(), mode);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(fresh, nullptr);
    fputs("new", kept);
    fputs("new", fresh);
    StagedOutputDiscard(kept);
    StagedOutputDiscard(fresh);
    EXPECT_EQ(Files(), (std::set<std::string>{"kept.v"}));
    EXPECT_EQ(Read("kept.v"), "old");
    StagedOutputCleanup();  // nothing left to close twice
  }
  StagedOutputDiscard(nullptr);
  FILE *plain = fopen(Path("plain").c_str(), "wb");
  ASSERT_NE(plain, nullptr);
  StagedOutputDiscard(plain);  // just closed
  EXPECT_TRUE(fs::exists(Path("plain")));
}

TEST_F(StagedOutputTest, CleanupRemovesStagingFilesStillOpen) {
  Write("a.v", "old");
  FILE *f = StagedOutputOpen(Path("a.v").c_str(), STAGED_REPLACE);
  FILE *g = StagedOutputOpen(Path("b.v").c_str(), STAGED_REPLACE);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(g, nullptr);
  fputs("half", f);
  StagedOutputCleanup();
  EXPECT_EQ(Files(), (std::set<std::string>{"a.v"}));
  EXPECT_EQ(Read("a.v"), "old");
}

TEST_F(StagedOutputTest, StagingFileThatCannotBeCreated) {
  const std::string target = Path("missing/a.v");
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        StagedOutputOpen(target.c_str(), STAGED_REPLACE);
      },
      testing::ExitedWithCode(1),
      testing::Eq("fatal error: cannot open file " + target +
                  ".kytgen.tmp: No such file or directory\n"));
}

TEST_F(StagedOutputTest, ExitWhileStagingLeavesTheOldTarget) {
  // The child ends while the staging file is open: by a fatal error, by a
  // plain exit; in both the exit handler removes the staging file.
  Write("a.v", "old");
  const std::string target = Path("a.v");
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        FILE *f = StagedOutputOpen(target.c_str(), STAGED_BACKUP);
        fputs("partial", f);
        fflush(f);
        FatalCoqError("proof printing failed");
      },
      testing::ExitedWithCode(1), testing::Eq("fatal error: proof printing failed\n"));
  EXPECT_EQ(Read("a.v"), "old");
  EXPECT_EQ(Files(), (std::set<std::string>{"a.v"}));
  EXPECT_EXIT(
      {
        FILE *f = StagedOutputOpen(target.c_str(), STAGED_REPLACE);
        fputs("partial", f);
        exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(Read("a.v"), "old");
  EXPECT_EQ(Files(), (std::set<std::string>{"a.v"}));
}

// What is not a regular file is never replaced (a rename over a device or a
// FIFO would destroy it) nor read (a FIFO would block): at the open it stops
// the run before anything is written, and so it does at the close when it
// took the target's place since.
TEST_F(StagedOutputTest, TargetThatIsNotARegularFileStopsTheRun) {
  struct Case {
    const char *name;
    int (*make)(const char *path);  // 0 when made
    const char *reason;
  };
  const Case kCases[] = {
      {"Folder", [](const char *p) { return mkdir(p, 0755); }, "Is a directory"},
      {"Fifo", [](const char *p) { return mkfifo(p, 0644); }, "Not a regular file"},
      // Only a privileged process may make a device; elsewhere the row is skipped.
      {"Device", [](const char *p) { return mknod(p, S_IFCHR | 0644, makedev(1, 3)); },
       "Not a regular file"},
  };
  const std::string target = Path("a.v");
  for (const Case &c : kCases) {
    if (c.make(Path("probe").c_str()) != 0) continue;
    fs::remove_all(Path("probe"));
    for (int32_t mode : {STAGED_KEEP, STAGED_BACKUP, STAGED_REPLACE}) {
      for (bool at_close : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode) +
                     (at_close ? " at the close" : " at the open"));
        fs::remove_all(target);
        if (at_close) {
          if (mode == STAGED_KEEP) continue;  // an existing target is not staged at all
          Write("a.v", "old");
        } else {
          ASSERT_EQ(c.make(target.c_str()), 0);
        }
        const std::string want =
            "fatal error: cannot write file " + target + ": " + c.reason + "\n";
        EXPECT_EXIT(
            {
              PlainOutput = 1;
              FILE *f = StagedOutputOpen(target.c_str(), mode);
              fputs("new content", f);
              if (at_close && (unlink(target.c_str()) != 0 || c.make(target.c_str()) != 0)) exit(3);
              StagedOutputClose(f);
            },
            testing::ExitedWithCode(1), testing::Eq(want));
        struct stat st;
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));
        EXPECT_EQ(Files(), (std::set<std::string>{"a.v"}));  // no staging file, no backup
      }
    }
  }
}

// An interrupt leaves the targets as they were and no staging file behind,
// and the process still ends by the signal.
TEST_F(StagedOutputTest, InterruptRemovesTheStagingFiles) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    Write("a.v", "old");
    const std::string a = Path("a.v"), b = Path("b.v");
    EXPECT_EXIT(
        {
          FILE *fa = StagedOutputOpen(a.c_str(), STAGED_REPLACE);
          FILE *fb = StagedOutputOpen(b.c_str(), STAGED_REPLACE);
          fputs("new", fa);
          fputs("new", fb);
          fflush(fa);
          fflush(fb);
          raise(signal_number);
        },
        testing::KilledBySignal(signal_number), "");
    EXPECT_EQ(Read("a.v"), "old");
    EXPECT_EQ(Files(), (std::set<std::string>{"a.v"}));
  }
}

TEST_F(StagedOutputTest, IncompleteStagingFileReplacesNothing) {
  // A file-size limit makes the writes fail as on a full disk.
  Write("a.v", "old");
  const std::string target = Path("a.v");
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        FILE *f = StagedOutputOpen(target.c_str(), STAGED_REPLACE);
        const std::string big(100000, 'x');
        fwrite(big.data(), 1, big.size(), f);
        StagedOutputClose(f);
      },
      testing::ExitedWithCode(1), testing::Eq("fatal error: cannot write file " + target + "\n"));
  EXPECT_EQ(Read("a.v"), "old");
  EXPECT_EQ(Files(), (std::set<std::string>{"a.v"}));
}

}  // namespace
