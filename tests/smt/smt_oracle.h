// A reference solver (z3 or cvc5) kept warm in one process: each query is
// pushed, asserted, checked and popped through a pipe, with a time limit the
// solver enforces itself and a wall-clock limit behind it that restarts a
// solver which does not answer.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/smt/smtlib_print.h"

extern char **environ;

enum OracleAnswer { kOracleSat, kOracleUnsat, kOracleUnknown, kOracleTimeout, kOracleError };

inline const char *OracleAnswerName(OracleAnswer a) {
  switch (a) {
    case kOracleSat: return "sat";
    case kOracleUnsat: return "unsat";
    case kOracleUnknown: return "unknown";
    case kOracleTimeout: return "timeout";
    case kOracleError: return "error";
  }
  return "?";
}

inline bool OracleDecided(OracleAnswer a) { return a == kOracleSat || a == kOracleUnsat; }

// The times the tests give a reference solver on their fixed formulas. A
// first question gets kOracleAskMs: most formulas are decided at once, and
// some of a generated slice by neither solver in any time. Where a verdict
// rests on an answer, an undecided one is asked again with kOracleRetryMs
// before it counts, and a question the tests expect decided gets that long
// time at once: generous enough that a slow or busy machine changes no verdict.
constexpr int kOracleAskMs = 4000;
constexpr int kOracleRetryMs = 120000;

// True when the program is found on PATH.
inline bool OracleInstalled(const char *program) {
  const char *path = getenv("PATH");
  std::string p = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string file = p.substr(start, end - start) + "/" + program;
    if (access(file.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

class Oracle {
 public:
  // name is "z3" or "cvc5"; timeout_ms is the limit of one query.
  Oracle(const char *name, int timeout_ms) : name_(name), timeout_ms_(timeout_ms) {}
  ~Oracle() { Stop(); }
  Oracle(const Oracle &) = delete;
  Oracle &operator=(const Oracle &) = delete;

  const std::string &Name() const { return name_; }
  // The message of the last error answer.
  const std::string &LastError() const { return last_error_; }
  // Wall time of the last query in microseconds.
  double LastMicros() const { return last_us_; }

  OracleAnswer Query(const SmtLibText &text) {
    last_error_.clear();
    if (pid_ <= 0 && !Start()) {
      last_error_ = "cannot start " + name_;
      return kOracleError;
    }
    std::string q = "(push 1)\n" + text.decls + "(assert " + text.assertion + ")\n(check-sat)\n(pop 1)\n";
    auto start = std::chrono::steady_clock::now();
    if (!WriteAll(q)) {
      Stop();
      last_error_ = name_ + " stopped";
      return kOracleError;
    }
    auto deadline = start + std::chrono::milliseconds(timeout_ms_ + 5000);
    for (;;) {
      std::string line;
      int r = ReadLine(&line, deadline);
      if (r <= 0) {
        Stop();  // no answer in time, or the solver ended: start afresh next time
        last_error_ = r == 0 ? name_ + " did not answer" : name_ + " stopped";
        last_us_ = Micros(start);
        return r == 0 ? kOracleTimeout : kOracleError;
      }
      if (line.compare(0, 6, "(error") == 0) {
        if (last_error_.empty()) last_error_ = line;
        continue;
      }
      OracleAnswer a;
      if (line == "sat") a = kOracleSat;
      else if (line == "unsat") a = kOracleUnsat;
      else if (line == "unknown" || line == "timeout") a = kOracleUnknown;
      else continue;
      last_us_ = Micros(start);
      return last_error_.empty() ? a : kOracleError;
    }
  }

 private:
  std::string name_;
  int timeout_ms_;
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  std::string buffer_;
  std::string last_error_;
  double last_us_ = 0;

  static double Micros(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }

  bool Start() {
    signal(SIGPIPE, SIG_IGN);  // a solver that dies must not take us with it
    std::vector<std::string> args;
    std::string preamble;
    if (name_ == "z3") {
      args = {"z3", "-in", "-smt2"};
      preamble = "(set-option :print-success false)\n(set-option :timeout " + std::to_string(timeout_ms_) +
                 ")\n(set-logic ALL)\n";
    } else {
      args = {name_, "--lang=smt2", "--incremental", "--interactive",
              "--tlimit-per=" + std::to_string(timeout_ms_)};
      preamble = "(set-option :print-success false)\n(set-logic ALL)\n";
    }
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, out[1], 2);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
      close(in[1]);
      close(out[0]);
      return false;
    }
    pid_ = pid;
    to_ = in[1];
    from_ = out[0];
    buffer_.clear();
    return WriteAll(preamble);
  }

  void Stop() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    to_ = from_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    buffer_.clear();
  }

  bool WriteAll(const std::string &s) {
    size_t done = 0;
    while (done < s.size()) {
      ssize_t n = write(to_, s.data() + done, s.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // 1 a line, 0 the deadline passed, -1 end of output.
  int ReadLine(std::string *line, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        *line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        while (!line->empty() && (line->back() == '\r' || line->back() == ' ')) line->pop_back();
        return 1;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return 0;
      pollfd p{from_, POLLIN, 0};
      int r = poll(&p, 1, static_cast<int>(left.count()));
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) return 0;
      char buf[4096];
      ssize_t n = read(from_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return -1;
      buffer_.append(buf, static_cast<size_t>(n));
    }
  }
};
