// tool_verify's files and streams as a user meets them: output targets that
// are devices, FIFOs, sockets or folders, an interrupt while the proof files
// are staged, standard output and reports that cannot be written, inputs
// that are FIFOs or devices, names that try to forge the report, and the
// reasons of open errors. Every object the tests make lives in the test's
// own folder; /dev/full is used only as the device a write fails on.
//
// No verdict waits on a clock. A child could block only if a fault came
// back (opening a FIFO waits for its other end); the entry's CTest timeout,
// there to end a hung run, ends that one too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = std::string(ORVO_TOOL_DIR) + "/tool_verify";

const char kHalf[] =
    "int half(int x)\n"
    "  /*@ Require 0 <= x && x < 100\n"
    "      Ensure __return + __return == x */\n"
    "{\n"
    "  return x / 2;\n"
    "}\n";
const char kInc[] =
    "int inc(int x)\n"
    "  /*@ Require 0 <= x && x < 100\n"
    "      Ensure __return == x + 1 */\n"
    "{\n"
    "  return x + 1;\n"
    "}\n";

// Where a child's standard output or error goes.
enum Stream { CAPTURE, DEV_FULL, CLOSED };

struct Launch {
  Stream out = CAPTURE;
  Stream err = CAPTURE;
  rlim_t file_size = 0;  // RLIMIT_FSIZE when not 0 (SIGXFSZ ignored)
};

// Runs args in cwd with standard input from /dev/null, under the watchdog.
testrun::Result RunTool(const std::vector<std::string> &args, const std::string &cwd,
                    const Launch &how = Launch()) {
  const std::string out_path = cwd + "/.stdout", err_path = cwd + "/.stderr";
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  testrun::Result r{-1, "", ""};
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(125);
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0) _exit(125);
    for (int fd : {1, 2}) {
      const Stream s = fd == 1 ? how.out : how.err;
      if (s == CLOSED) {
        close(fd);
        continue;
      }
      const std::string path = s == DEV_FULL ? "/dev/full" : fd == 1 ? out_path : err_path;
      const int f = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (f < 0 || dup2(f, fd) < 0) _exit(125);
      close(f);
    }
    if (how.file_size != 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {how.file_size, how.file_size};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int ws = 0;
  if (pid > 0) waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  if (how.out == CAPTURE) r.out = testrun::ReadFile(out_path);
  if (how.err == CAPTURE) r.err = testrun::ReadFile(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return r;
}

// The special files a test makes in its own folder. make returns false where
// this process may not make one (a device needs privilege): the row is skipped.
enum Kind { KIND_DEVICE, KIND_FIFO, KIND_SOCKET, KIND_FOLDER };

const char *KindName(Kind k) {
  switch (k) {
    case KIND_DEVICE:
      return "device";
    case KIND_FIFO:
      return "FIFO";
    case KIND_SOCKET:
      return "socket";
    case KIND_FOLDER:
      return "folder";
  }
  return "?";
}

bool Make(Kind k, const std::string &path) {
  switch (k) {
    case KIND_DEVICE:
      // The null device's numbers: were it written, nothing would be lost.
      return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case KIND_FIFO:
      return mkfifo(path.c_str(), 0666) == 0;
    case KIND_SOCKET: {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address = {};
      address.sun_family = AF_UNIX;
      if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
      memcpy(address.sun_path, path.c_str(), path.size() + 1);
      const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
      close(fd);
      return bound;
    }
    case KIND_FOLDER:
      return mkdir(path.c_str(), 0755) == 0;
  }
  return false;
}

bool IsKind(Kind k, const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  switch (k) {
    case KIND_DEVICE:
      return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
    case KIND_FIFO:
      return S_ISFIFO(st.st_mode);
    case KIND_SOCKET:
      return S_ISSOCK(st.st_mode);
    case KIND_FOLDER:
      return S_ISDIR(st.st_mode);
  }
  return false;
}

const char *Reason(Kind k) { return k == KIND_FOLDER ? "Is a directory" : "Not a regular file"; }

// Every staging file left anywhere under dir.
std::vector<std::string> StagingFiles(const std::string &dir) {
  std::vector<std::string> found;
  for (const auto &e : fs::recursive_directory_iterator(dir)) {
    if (e.path().string().find(".kytgen.tmp") != std::string::npos) found.push_back(e.path());
  }
  return found;
}

// The regular files under dir, the given ones and the captures aside.
std::vector<std::string> WrittenFiles(const std::string &dir) {
  std::vector<std::string> found;
  for (const auto &e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename();
    if (e.is_regular_file() && name != "half.c" && name != "inc.c") found.push_back(e.path());
  }
  return found;
}

// A target that exists and is not a regular file stops the run before
// anything is written: it is still what it was, no proof file and no staging
// file is left, and the message names it.
TEST(VerifyFilesTest, OutputTargetThatIsNotARegularFileStopsTheRun) {
  struct Target {
    const char *name;
    std::vector<std::string> args;  // the target is "t" or "o/half_goal.v"
    const char *target;
    const char *message;  // before the target's name
  };
  const Target kTargets[] = {
      {"GoalFile", {"--coq-output-dir", "o", "--goal-file", "t"}, "t", "cannot write file "},
      {"CoqSetMember", {"--coq-output-dir", "o"}, "o/half_goal.v", "cannot write file "},
      {"LeanSetMember", {"--lean-output-dir", "o"}, "o/half_goal.lean", "cannot write file "},
      {"AutoVcReport", {"--auto-vc-report", "t"}, "t", "cannot open file "},
      {"UndecidedDump", {"--smt-unknown-dump", "t"}, "t", "cannot open file "},
  };
  for (const Target &t : kTargets) {
    for (Kind kind : {KIND_DEVICE, KIND_FIFO, KIND_SOCKET, KIND_FOLDER}) {
      SCOPED_TRACE(std::string(t.name) + " " + KindName(kind));
      testrun::ScratchDir scratch;
      scratch.Put("half.c", kHalf);
      scratch.Mkdir("o");
      if (!Make(kind, scratch / t.target)) continue;
      std::vector<std::string> args = {kTool};
      args.insert(args.end(), t.args.begin(), t.args.end());
      args.push_back("half.c");
      testrun::Result r = RunTool(args, scratch.path);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "RESULT: failed\n");
      EXPECT_EQ(r.err, std::string("fatal error: ") + t.message + t.target + ": " + Reason(kind) +
                           "\n");
      EXPECT_TRUE(IsKind(kind, scratch / t.target));
      EXPECT_EQ(StagingFiles(scratch.path), std::vector<std::string>{});
      EXPECT_EQ(WrittenFiles(scratch.path), std::vector<std::string>{});
    }
  }
}

// An interrupt while the proof files are staged leaves none of them behind
// and no target written. The child's standard output is a pipe of one page
// that the test does not read: the run writes more than a page before its
// end, so it stands blocked with its staging files open, whatever the speed
// of the machine, until the signal comes.
TEST(VerifyFilesTest, InterruptLeavesNoStagingFile) {
  std::string many;
  for (int i = 0; i < 100; i++) {
    std::string f = kInc;
    f.replace(f.find("inc"), 3, "inc" + std::to_string(i));
    many += f;
  }
  for (int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    testrun::ScratchDir scratch;
    scratch.Put("inc.c", many);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    fcntl(out[1], F_SETPIPE_SZ, 4096);
    const std::string err_path = scratch / ".stderr";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (chdir(scratch.path.c_str()) != 0 || err < 0 || dup2(out[1], 1) < 0 || dup2(err, 2) < 0) {
        _exit(125);
      }
      close(out[0]);
        execl(kTool.c_str(), kTool.c_str(), "--coq-output-dir", "o", "inc.c",
            static_cast<char *>(nullptr));
      _exit(127);
    }
    close(out[1]);
    // The first output comes after the proof files are staged.
    pollfd ready = {out[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, -1), 1);
    EXPECT_FALSE(StagingFiles(scratch.path).empty());
    kill(pid, signal_number);
    int ws = 0;
    waitpid(pid, &ws, 0);
    close(out[0]);
    EXPECT_TRUE(WIFSIGNALED(ws) && WTERMSIG(ws) == signal_number) << ws;
    EXPECT_EQ(StagingFiles(scratch.path), std::vector<std::string>{});
    EXPECT_EQ(WrittenFiles(scratch.path), std::vector<std::string>{scratch / ".stderr"});
  }
}

// A write that fails ends the run with status 1 and says so, whatever the
// verdict would have been.
TEST(VerifyFilesTest, FailedWritesFailTheRun) {
  struct Case {
    const char *name;
    std::vector<std::string> args;
    Launch how;
    std::string out;  // when captured
    std::string err;  // when captured
  };
  // The run of inc.c up to its RESULT line.
  const std::string kIncLines =
      "function inc: proved\n"
      "safety 2/2 entailment 0/0 return_entailment 1/1 partial_solve 0/0 which_implies 0/0 asm 0\n"
      "proved safety inc.c:5\n"
      "proved safety inc.c:5\n"
      "proved return_entailment inc.c:5\n";
  const Case kCases[] = {
      {"ProvedToAFullDevice", {"inc.c"}, {DEV_FULL, CAPTURE, 0}, "",
       "Cannot write standard output: No space left on device\n"},
      {"UnprovedToAFullDevice", {"half.c"}, {DEV_FULL, CAPTURE, 0}, "",
       "Cannot write standard output: No space left on device\n"},
      {"JsonToAFullDevice", {"--json", "inc.c"}, {DEV_FULL, CAPTURE, 0}, "",
       "Cannot write standard output: No space left on device\n"},
      {"StandardOutputClosed", {"inc.c"}, {CLOSED, CAPTURE, 0}, "",
       "Cannot write standard output: Bad file descriptor\n"},
      // The report does not take the closed stream's number.
      {"StandardOutputClosedBesideAReport", {"--auto-vc-report", "r.txt", "inc.c"},
       {CLOSED, CAPTURE, 0}, "", "Cannot write standard output: Bad file descriptor\n"},
      {"ReportToAFullDevice", {"--auto-vc-report", "/dev/full", "inc.c"}, {}, "RESULT: failed\n",
       "fatal error: cannot open file /dev/full: Not a regular file\n"},
      {"StandardErrorToAFullDevice", {"--timing", "inc.c"}, {CAPTURE, DEV_FULL, 0},
       kIncLines + "RESULT: failed\n",
       ""},
      // A file-size limit makes the writes fail as on a full disk.
      {"ReportCutShort", {"--auto-vc-report", "r.txt", "inc.c"}, {CAPTURE, CAPTURE, 256},
       kIncLines + "RESULT: failed\n",
       "fatal error: cannot write file r.txt: File too large at 5:13\n"},
      {"ProofFileCutShort", {"--coq-output-dir", "o", "half.c"}, {CAPTURE, CAPTURE, 1024},
       "function half: unproved\n"
       "safety 2/2 entailment 0/0 return_entailment 0/1 partial_solve 0/0 which_implies 0/0 asm 0\n"
       "proved safety half.c:5\n"
       "proved safety half.c:5\n"
       "manual return_entailment half.c:5: Cannot automatically prove that a return path "
       "satisfies the postcondition.\n"
       "RESULT: failed\n",
       "fatal error: cannot write file o/half_goal.v: File too large at 5:13\n"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    testrun::ScratchDir scratch;
    scratch.Put("half.c", kHalf);
    scratch.Put("inc.c", kInc);
    std::vector<std::string> args = {kTool};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testrun::Result r = RunTool(args, scratch.path, c.how);
    EXPECT_EQ(r.status, 1);
    if (c.how.out == CAPTURE) {
      EXPECT_EQ(r.out, c.out);
    }
    if (c.how.err == CAPTURE) {
      EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(StagingFiles(scratch.path), std::vector<std::string>{});
    // Standard output's text never lands in the report, which is whole
    // unless its writes failed.
    if (fs::exists(scratch / "r.txt")) {
      const std::string report = testrun::ReadFile(scratch / "r.txt");
      EXPECT_EQ(report.find("RESULT"), std::string::npos);
      if (c.how.file_size == 0) {
        EXPECT_EQ(report.rfind("int inc(int x)\n", 0), 0u) << report;
      }
    }
  }
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Every file the run reads is refused, with the reason, when it is not a
// regular file, instead of waiting on a FIFO for good; the FIFO or device is
// left as it was.
TEST(VerifyFilesTest, InputsThatAreNotRegularFilesAreRefused) {
  struct Case {
    const char *name;
    std::vector<std::string> args;  // "x" is the special file
    const char *err;
  };
  const Case kCases[] = {
      {"Program", {"x"}, "fatal error: cannot open file x: Not a regular file\n"},
      {"ProgramNamedByOption", {"--input-file", "x"},
       "fatal error: cannot open file x: Not a regular file\n"},
      {"ArgumentFile", {"@x"}, "fatal error: cannot open args file x: Not a regular file\n"},
      {"StrategyFileList", {"--strategy-file", "x", "inc.c"},
       "fatal error: Cannot Open DSLFileLists x. in inc.c:1:4\nx: Not a regular file\n"},
  };
  for (const Case &c : kCases) {
    for (Kind kind : {KIND_FIFO, KIND_DEVICE}) {
      SCOPED_TRACE(std::string(c.name) + " " + KindName(kind));
      testrun::ScratchDir scratch;
      scratch.Put("inc.c", kInc);
      if (!Make(kind, scratch / "x")) continue;
      std::vector<std::string> args = {kTool};
      args.insert(args.end(), c.args.begin(), c.args.end());
      testrun::Result r = RunTool(args, scratch.path);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "RESULT: failed\n");
      EXPECT_EQ(r.err, c.err);
      EXPECT_TRUE(IsKind(kind, scratch / "x"));
    }
  }
  // varnel's manifest of given contracts.
  for (Kind kind : {KIND_FIFO, KIND_DEVICE}) {
    SCOPED_TRACE(std::string("GivenContracts ") + KindName(kind));
    testrun::ScratchDir scratch;
    scratch.Put("src/inc.c", kInc);
    if (!Make(kind, scratch / "x")) continue;
    testrun::Result r = RunTool({testrun::Varnel(), "src", "--given-contracts", "x"}, scratch.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "CHECK_ERROR: x: Not a regular file\n");
    EXPECT_TRUE(IsKind(kind, scratch / "x"));
  }
}

// A file name or a #line name may hold any byte: printed raw, a line feed
// would forge report lines and an escape byte would drive the terminal. The
// text report escapes them, and so holds one RESULT line, the real one; the
// JSON report keeps the raw name, escaped once as a JSON string.
TEST(VerifyFilesTest, NamesCannotForgeTheReport) {
  const std::string forged = "u\nRESULT: proved\n\x1b[2J\r\t.c";
  const std::string shown = "u\\nRESULT: proved\\n\\x1b[2J\\r\\t.c";
  const std::string line_name = "y\\nRESULT: proved\\n\\x1b[31m";  // as written in C
  std::string with_line = kHalf;
  with_line.insert(with_line.find("  return"), "#line 5 \"" + line_name + "\"\n");
  struct Case {
    const char *name;
    std::string file;
    std::string text;
    std::string shown;  // the name in the obligation lines
  };
  const Case kCases[] = {
      {"FileName", forged, kHalf, shown},
      {"LineDirective", "half.c", with_line, line_name},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    testrun::ScratchDir scratch;
    testrun::WriteFile(scratch / c.file, c.text);
    testrun::Result r = RunTool({kTool, c.file}, scratch.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out,
              "function half: unproved\n"
              "safety 2/2 entailment 0/0 return_entailment 0/1 partial_solve 0/0 which_implies 0/0 "
              "asm 0\n"
              "proved safety " + c.shown + ":5\n"
              "proved safety " + c.shown + ":5\n"
              "manual return_entailment " + c.shown +
                  ":5: Cannot automatically prove that a return path satisfies the postcondition.\n"
              "RESULT: unproved\n");
    size_t result_lines = 0;
    for (size_t at = 0; at < r.out.size(); at = r.out.find('\n', at) + 1) {
      if (r.out.compare(at, 7, "RESULT:") == 0) result_lines++;
      if (r.out.find('\n', at) == std::string::npos) break;
    }
    EXPECT_EQ(result_lines, 1u);
    testrun::Result json = RunTool({kTool, "--json", c.file}, scratch.path);
    EXPECT_EQ(json.status, 2);
    EXPECT_EQ(json.out.find("RESULT"), json.out.find("RESULT: proved"));  // only inside strings
    EXPECT_EQ(json.out.find('\x1b'), std::string::npos);
    if (c.file != "half.c") {
      EXPECT_NE(json.out.find("\"file\": \"u\\nRESULT: proved\\n\\u001b[2J\\r\\t.c\""),
                std::string::npos)
          << json.out;
    }
  }
}

// An input that cannot be opened is named with the system's reason.
TEST(VerifyFilesTest, OpenErrorsSayWhy) {
  struct Case {
    const char *name;
    const char *input;
    const char *reason;
  };
  const Case kCases[] = {
      {"Missing", "missing.c", "No such file or directory"},
      {"Folder", "folder", "Is a directory"},
      {"Fifo", "fifo", "Not a regular file"},
      {"Socket", "socket", "Not a regular file"},
      {"ThroughAFile", "inc.c/x.c", "Not a directory"},
      {"LinkLoop", "loop", "Too many levels of symbolic links"},
      {"NameTooLong", nullptr, "File name too long"},
      // Root reads past permissions: the row is skipped there.
      {"Unreadable", "unreadable.c", "Permission denied"},
  };
  testrun::ScratchDir scratch;
  scratch.Put("inc.c", kInc);
  scratch.Put("unreadable.c", kInc);
  chmod((scratch / "unreadable.c").c_str(), 0);
  scratch.Mkdir("folder");
  ASSERT_TRUE(Make(KIND_FIFO, scratch / "fifo"));
  ASSERT_TRUE(Make(KIND_SOCKET, scratch / "socket"));
  ASSERT_EQ(symlink("loop", (scratch / "loop").c_str()), 0);
  const std::string long_name = std::string(300, 'n') + ".c";
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string input = c.input != nullptr ? c.input : long_name;
    const bool readable_anyway = c.input != nullptr && strcmp(c.input, "unreadable.c") == 0 &&
                                 access((scratch / input).c_str(), R_OK) == 0;
    if (readable_anyway) continue;
    testrun::Result r = RunTool({kTool, input}, scratch.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "RESULT: failed\n");
    EXPECT_EQ(r.err, "fatal error: cannot open file " + input + ": " + c.reason + "\n");
  }
}

}  // namespace
