// A stand-in worker for the checker's tests. Started like the real worker
// ("--scan-unit" <unit> <record file> <include dirs>...), it reads commands
// from the lines of its unit that begin with "//! " and writes records in the
// real record format, so the checker's side runs end to end without a parser.
//
// Commands (fields separated by TABs):
//   rec  kind file function spec derived canonical signature line impl storage
//        (an empty file field stands for the unit)
//   file path          a "file" record; a relative path is taken from the unit's folder
//   say  text          text on standard error, with \e \r \n \t \\ decoded
//   args               every argument on standard error, one per line
//   exit N             ends at once with status N, without "done"
//   signal             ends by SIGKILL
//   spin               burns CPU time for ever
//   sleep MS           waits MS milliseconds (so later units finish first)
//   nodone             ends with status 0, without "done"
//   trailing           writes bytes after "done"
//   toolong            writes a string length of 67,108,865 and ends with 0
// After the last command the worker writes "done" and ends with 0.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checker/record.h"

namespace {

std::vector<std::string> Split(const std::string &line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(
        line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::string Decode(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char c = text[++i];
    out += c == 'e' ? '\x1b' : c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out;
}

void Write(FILE *out, const char *kind, const std::string &file,
           const std::vector<std::string> &f) {
  auto at = [&](size_t i) { return i < f.size() ? f[i].c_str() : ""; };
  WorkerRecord *r = WorkerRecordNew(kind, file.c_str(), at(3), at(4), at(5), at(6), at(7),
                                    atoi(at(8)), atoi(at(9)), atoi(at(10)));
  write_worker_record(out, r);
  WorkerRecordFree(r);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4 || strcmp(argv[1], "--scan-unit") != 0) {
    fprintf(stderr, "usage: tool_fakeworker --scan-unit <unit> <record file> [include dir]...\n");
    return 2;
  }
  std::string unit = argv[2];
  std::string unit_dir = unit.substr(0, unit.rfind('/') + 1);
  FILE *out = fopen(argv[3], "wb");
  FILE *in = fopen(argv[2], "rb");
  if (out == nullptr || in == nullptr) {
    fprintf(stderr, "fake worker: cannot open its files\n");
    return 2;
  }
  Write(out, "file", unit, {});
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, in) != nullptr) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("//! ", 0) != 0) continue;
    std::vector<std::string> f = Split(line.substr(4));
    const std::string &cmd = f[0];
    if (cmd == "rec") {
      Write(out, f.at(1).c_str(), f.at(2).empty() ? unit : f[2], f);
    } else if (cmd == "file") {
      std::string path = f.at(1)[0] == '/' ? f[1] : unit_dir + f[1];
      Write(out, "file", path, {});
    } else if (cmd == "say") {
      fputs(Decode(f.at(1)).c_str(), stderr);
    } else if (cmd == "args") {
      for (int i = 0; i < argc; i++) fprintf(stderr, "%s\n", argv[i]);
    } else if (cmd == "exit") {
      fflush(stderr);
      return atoi(f.at(1).c_str());
    } else if (cmd == "signal") {
      fflush(stderr);
      raise(SIGKILL);
    } else if (cmd == "spin") {
      fflush(stderr);
      for (;;) asm volatile("");
    } else if (cmd == "sleep") {
      usleep(static_cast<useconds_t>(atoi(f.at(1).c_str())) * 1000);
    } else if (cmd == "nodone") {
      return 0;
    } else if (cmd == "toolong") {
      const unsigned char length[4] = {0x01, 0x00, 0x00, 0x04};  // 67,108,865
      fwrite(length, 1, 4, out);
      fclose(out);
      return 0;
    } else if (cmd == "trailing") {
      Write(out, "done", "", {});
      fputs("garbage after done", out);
      fclose(out);
      fclose(in);
      return 0;
    }
  }
  Write(out, "done", "", {});
  fclose(in);
  return fclose(out) == 0 ? 0 : 2;
}
