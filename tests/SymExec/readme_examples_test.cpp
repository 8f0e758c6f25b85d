// The README's examples, run as a user would run them, so that the README
// cannot drift from the tools.
//
// The README declares a file by a line ending in "`NAME`:" right before an
// indented block: the block is the file. An indented block whose first line
// begins with "$ " is a session: each "$ " line is a command (a line ending
// in a backslash continues it), the lines after it its output, standard
// error before standard output, and a last "[exit N]" its exit status (0
// without one). An output line "..." stands for any lines, a line ending in
// " ..." for any line that begins with the text before it. Each session runs
// in a fresh folder that holds every file declared before it (the latest
// text of each name), and a copy of examples/ when a command names it, with
// varnel and the test programs on PATH and ORVO naming the clone; the
// folder's path is shown as /home/me/proj. A session that runs the Coq check
// script is skipped where coqc is missing, as that script then is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace {

namespace fs = std::filesystem;

const std::string kRoot = fs::path(ORVO_TEST_DATA).parent_path().string();
const std::string kShownFolder = "/home/me/proj";

struct Command {
  int line;                         // in the README, for messages
  std::string text;                 // continuation lines joined with "\n"
  std::vector<std::string> output;  // expected lines, "[exit N]" taken out
  int status;
};

struct Session {
  int line;
  std::map<std::string, std::string> files;  // the files declared before it
  std::vector<Command> commands;
};

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Indented(const std::string &line) { return line.rfind("    ", 0) == 0; }

// The README's sessions with the files each one sees.
std::vector<Session> ReadSessions(const std::string &readme) {
  const std::vector<std::string> lines = Lines(readme);
  const std::regex file_line(".*`([A-Za-z0-9_./-]+)`:$");
  std::map<std::string, std::string> files;
  std::vector<Session> sessions;
  std::string pending;  // the file the next block holds
  for (size_t i = 0; i < lines.size();) {
    if (!Indented(lines[i])) {
      std::smatch m;
      if (std::regex_match(lines[i], m, file_line)) {
        pending = m[1];
      } else if (!lines[i].empty()) {
        pending.clear();
      }
      i++;
      continue;
    }
    // The block: indented lines, and blank lines between them.
    const size_t start = i;
    std::vector<std::string> block;
    while (i < lines.size() && (Indented(lines[i]) || lines[i].empty())) {
      block.push_back(lines[i].empty() ? "" : lines[i].substr(4));
      i++;
    }
    while (!block.empty() && block.back().empty()) block.pop_back();
    if (!pending.empty()) {
      std::string text;
      for (const std::string &l : block) text += l + "\n";
      files[pending] = text;
      pending.clear();
      continue;
    }
    if (block.empty() || block[0].rfind("$ ", 0) != 0) continue;
    Session session{int(start) + 1, files, {}};
    for (size_t k = 0; k < block.size(); k++) {
      if (block[k].rfind("$ ", 0) == 0) {
        Command c{int(start + k) + 1, block[k].substr(2), {}, 0};
        while (!c.text.empty() && c.text.back() == '\\' && k + 1 < block.size()) {
          c.text += "\n" + block[++k];
        }
        session.commands.push_back(c);
        continue;
      }
      std::smatch m;
      if (std::regex_match(block[k], m, std::regex("\\[exit ([0-9]+)\\]"))) {
        session.commands.back().status = std::stoi(m[1]);
      } else {
        session.commands.back().output.push_back(block[k]);
      }
    }
    sessions.push_back(session);
  }
  return sessions;
}

// Whether got matches the pattern lines from want[w] and got[g] on.
bool Matches(const std::vector<std::string> &want, size_t w, const std::vector<std::string> &got,
             size_t g) {
  if (w == want.size()) return g == got.size();
  if (want[w] == "...") {
    for (size_t skip = g; skip <= got.size(); skip++) {
      if (Matches(want, w + 1, got, skip)) return true;
    }
    return false;
  }
  if (g == got.size()) return false;
  const std::string &p = want[w];
  const bool prefix = p.size() > 4 && p.compare(p.size() - 4, 4, " ...") == 0;
  if (prefix ? got[g].rfind(p.substr(0, p.size() - 4), 0) != 0 : got[g] != p) return false;
  return Matches(want, w + 1, got, g + 1);
}

std::string Joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &l : lines) text += l + "\n";
  return text;
}

std::string Replace(std::string text, const std::string &from, const std::string &to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Quoted(const std::string &s) { return "'" + Replace(s, "'", "'\\''") + "'"; }

std::string ReadmeText() { return testrun::ReadFile(kRoot + "/README.md"); }

TEST(ReadmeExamplesTest, EverySessionGivesTheOutputShown) {
  const std::vector<Session> sessions = ReadSessions(ReadmeText());
  ASSERT_FALSE(sessions.empty());
  const std::string path = std::string(ORVO_BIN_DIR) + ":" + ORVO_TOOL_DIR + ":" +
                           (getenv("PATH") != nullptr ? getenv("PATH") : "/usr/bin:/bin");
  const bool coqc = std::system("command -v coqc >/dev/null 2>&1") == 0;
  for (const Session &session : sessions) {
    bool needs_coqc = false;
    for (const Command &c : session.commands) {
      needs_coqc |= c.text.find("coq_check.sh") != std::string::npos;
    }
    if (needs_coqc && !coqc) continue;
    testrun::ScratchDir scratch;
    const std::string folder = scratch / "proj";
    fs::create_directories(folder);
    for (const auto &[name, text] : session.files) scratch.Put("proj/" + name, text);
    bool examples = false;
    for (const Command &c : session.commands) examples |= c.text.find("examples") != std::string::npos;
    if (examples) {
      fs::copy(kRoot + "/examples", folder + "/examples", fs::copy_options::recursive);
    }
    for (const Command &c : session.commands) {
      SCOPED_TRACE("README.md:" + std::to_string(c.line) + ": $ " + c.text);
      const std::string out = scratch / "out", err = scratch / "err";
      const std::string script = "cd " + Quoted(folder) + " && PATH=" + Quoted(path) +
                                 " && ORVO=" + Quoted(kRoot) + " && " + c.text + "\n";
      const int rc = std::system(("bash -c " + Quoted(script) + " >" + Quoted(out) + " 2>" +
                                  Quoted(err) + " </dev/null")
                                     .c_str());
      const int status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
      std::string shown = testrun::ReadFile(err) + testrun::ReadFile(out);
      shown = Replace(shown, fs::canonical(folder).string(), kShownFolder);
      shown = Replace(shown, folder, kShownFolder);
      const std::vector<std::string> got = Lines(shown);
      EXPECT_EQ(status, c.status) << shown;
      EXPECT_TRUE(Matches(c.output, 0, got, 0)) << "shown:\n"
                                                 << Joined(c.output) << "got:\n"
                                                 << shown;
    }
  }
}

// The text of the README section that begins with heading, up to the next
// heading of its level.
std::string Section(const std::string &readme, const std::string &heading) {
  size_t at = readme.find("\n" + heading + "\n");
  if (at == std::string::npos) return "";
  size_t end = readme.find("\n## ", at + 1);
  return readme.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::set<std::string> OptionsNamed(const std::string &text) {
  std::set<std::string> names;
  const std::regex option("`(--[A-Za-z][A-Za-z0-9-]*)");
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// Every option the README gives a program is one its help lists.
TEST(ReadmeExamplesTest, HelpListsTheOptionsTheReadmeUses) {
  const std::string readme = ReadmeText();
  struct Row {
    const char *heading;
    std::vector<std::string> help;  // the program and its help option
  };
  const Row rows[] = {
      {"## Using varnel", {std::string(ORVO_BIN_DIR) + "/varnel", "-h"}},
      {"## Verifying a file with tool_verify", {std::string(ORVO_TOOL_DIR) + "/tool_verify", "--help"}},
      {"## Writing contracts", {std::string(ORVO_TOOL_DIR) + "/tool_verify", "--help"}},
      {"## Checking the written proof files",
       {std::string(ORVO_TOOL_DIR) + "/tool_verify", "--help"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.heading);
    const std::string section = Section(readme, row.heading);
    ASSERT_FALSE(section.empty());
    testrun::ScratchDir scratch;
    testrun::Result help = testrun::RunProgram(row.help, scratch.path);
    EXPECT_EQ(help.status, 0);
    for (const std::string &option : OptionsNamed(section)) {
      SCOPED_TRACE(option);
      const std::regex listed("(^|[\\s\\[,])" + option + "([\\s=<\\]]|$)");
      EXPECT_TRUE(std::regex_search(help.out, listed)) << help.out;
    }
  }
}

// The README names `make tools` as the command that builds the programs its
// examples run.
TEST(ReadmeExamplesTest, MakeToolsBuildsThePrograms) {
  if (std::system("command -v make >/dev/null 2>&1") != 0) GTEST_SKIP() << "no make";
  testrun::ScratchDir scratch;
  testrun::Result r = testrun::RunProgram({"/bin/sh", "-c", "make -n -C \"$0\" tools", kRoot},
                                         scratch.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("cmake --build build/release"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--target varnel tool_verify"), std::string::npos) << r.out;
  EXPECT_NE(ReadmeText().find("`make tools`"), std::string::npos);
}

}  // namespace
