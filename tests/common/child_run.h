// Runs a piece of code in a forked child and captures exactly what it writes.
// Fatal paths end the process, so their output and status are checked here.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/diag.h"

struct ChildResult {
  int exitCode;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

template <typename F>
ChildResult RunInChild(F body) {
  fflush(stdout);
  fflush(stderr);
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) abort();
  pid_t pid = fork();
  if (pid < 0) abort();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(outPipe[1]);
    close(errPipe[0]);
    close(errPipe[1]);
    body();
    exit(0);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  ChildResult r{-1, "", ""};
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string *sinks[2] = {&r.out, &r.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        open--;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  return r;
}

// RunInChild with plain messages and no current file or line, so that a fatal
// error writes exactly "fatal error: MESSAGE" and a line feed.
template <typename F>
ChildResult RunPlainInChild(F body) {
  return RunInChild([&] {
    PlainOutput = 1;
    SetCurrentFileName(nullptr);
    CurrentLine = 0;
    body();
  });
}

// Runs a built program with its arguments in a forked child and captures its
// output; `before` runs in the child just before the program replaces it (to
// change the working folder or the environment). Status 127: it did not start.
template <typename F>
ChildResult RunProgramInChild(const std::string &path, const std::vector<std::string> &args,
                              F before) {
  return RunInChild([&] {
    std::vector<char *> argv{const_cast<char *>(path.c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    before();
    execv(path.c_str(), argv.data());
    _exit(127);
  });
}

inline ChildResult RunProgramInChild(const std::string &path,
                                     const std::vector<std::string> &args) {
  return RunProgramInChild(path, args, [] {});
}
