// Test helpers: run a built program with separate captures of its standard
// output and error, and build scratch folders.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace testrun {

struct Result {
  int status;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A strategy trace names each new scope with its address ("New scope:
// local(0x61f000001c80)"), which moves whenever any earlier allocation does:
// goldens compare it as "(ADDR)".
inline std::string MaskScopeAddresses(const std::string &text) {
  static const std::regex kScope("(New scope:[^(\n]*)\\(0x[0-9a-f]+\\)");
  return std::regex_replace(text, kScope, "$1(ADDR)");
}

// The names, without the suffix, of the files of dir ending in suffix, sorted:
// the cases of a golden corpus.
inline std::vector<std::string> CaseNames(const std::string &dir, const std::string &suffix) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string file = entry.path().filename().string();
    if (file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names.push_back(file.substr(0, file.size() - suffix.size()));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// piece n times over: the generated inputs of the tests on limits.
inline std::string Repeat(const std::string &piece, int n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (int i = 0; i < n; i++) out += piece;
  return out;
}

inline void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A fresh folder under $TMPDIR (or /tmp), removed by the destructor.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/varnel-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    path = mkdtemp(buf.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string &rel) const { return path + "/" + rel; }
  // Writes a file, creating its folders.
  void Put(const std::string &rel, const std::string &text) const {
    std::string full = path + "/" + rel;
    for (size_t i = path.size() + 1; i < full.size(); i++) {
      if (full[i] == '/') mkdir(full.substr(0, i).c_str(), 0700);
    }
    WriteFile(full, text);
  }
  void Mkdir(const std::string &rel) const {
    std::string full = path + "/" + rel;
    for (size_t i = path.size() + 1; i <= full.size(); i++) {
      if (i == full.size() || full[i] == '/') mkdir(full.substr(0, i).c_str(), 0700);
    }
  }
};

// Runs argv[0] with argv, stdin from /dev/null, in the current folder or in
// cwd when one is given. The captures pass through files in scratch.
inline Result RunProgram(const std::vector<std::string> &args, const std::string &scratch,
                         const std::string &cwd = "") {
  std::string out_path = scratch + "/.stdout", err_path = scratch + "/.stderr";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  Result r{-1, "", ""};
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = ReadFile(out_path);
  r.err = ReadFile(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return r;
}

// How RunProgramWith starts its child: where standard output and error go
// (empty: a capture file in the scratch folder, read back into the result;
// any other path, such as /dev/full, is written and not read) and, when not
// 0, the stack limit (RLIMIT_STACK) the child runs under: stack_bytes soft,
// and stack_hard_bytes hard (0: stack_bytes too).
struct Spawn {
  std::string out;
  std::string err;
  rlim_t stack_bytes = 0;
  rlim_t stack_hard_bytes = 0;
};

// RunProgram with the redirections and the limit of how.
inline Result RunProgramWith(const std::vector<std::string> &args, const std::string &scratch,
                             const Spawn &how) {
  const std::string out_path = how.out.empty() ? scratch + "/.stdout" : how.out;
  const std::string err_path = how.err.empty() ? scratch + "/.stderr" : how.err;
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  Result r{-1, "", ""};
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(125);
    }
    if (how.stack_bytes != 0) {
      struct rlimit limit = {how.stack_bytes,
                             how.stack_hard_bytes != 0 ? how.stack_hard_bytes : how.stack_bytes};
      if (setrlimit(RLIMIT_STACK, &limit) != 0) _exit(125);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid > 0) {
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
  }
  if (how.out.empty()) r.out = ReadFile(out_path);
  if (how.err.empty()) r.err = ReadFile(err_path);
  unlink((scratch + "/.stdout").c_str());
  unlink((scratch + "/.stderr").c_str());
  return r;
}

inline std::string Varnel() { return std::string(ORVO_BIN_DIR) + "/varnel"; }
inline std::string FakeWorker() { return std::string(ORVO_TOOL_DIR) + "/tool_fakeworker"; }
inline std::string FakeChecker() { return std::string(ORVO_TOOL_DIR) + "/tool_fakechecker"; }

// The checker with the stand-in worker over args.
inline Result Check(const std::vector<std::string> &args, const std::string &scratch) {
  std::vector<std::string> all = {FakeChecker(), FakeWorker()};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram(all, scratch);
}

// The checker with the stand-in worker and checker options (--jobs N,
// --cpu-limit S) before the varnel arguments.
inline Result CheckWith(const std::vector<std::string> &options,
                        const std::vector<std::string> &args, const std::string &scratch) {
  std::vector<std::string> all = {FakeChecker()};
  all.insert(all.end(), options.begin(), options.end());
  all.push_back(FakeWorker());
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram(all, scratch);
}

// A fake-worker command line: "//! " and the TAB-joined fields.
inline std::string Cmd(const std::vector<std::string> &fields) {
  std::string line = "//! ";
  for (size_t i = 0; i < fields.size(); i++) line += (i ? "\t" : "") + fields[i];
  return line + "\n";
}

}  // namespace testrun
