// Running the preprocessor over source text in tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/diag.h"
#include "frontend/preproc.h"
#include "frontend/scanner.h"

namespace preproc_test {

// Source text opened as the file "t.c" for the preprocessor: a scanner over
// a temporary file, its input and an empty conditional stack. env has the
// macro table's literal hook; a caller may fill in the rest before the first
// token. Everything is freed and the macro table cleared at the end.
class Source {
 public:
  explicit Source(const std::string &src) {
    in_ = tmpfile();
    fwrite(src.data(), 1, src.size(), in_);
    rewind(in_);
    SetCurrentFileName("t.c");
    scanner_ = CScannerNew();
    CScannerSetInput(scanner_, in_);
    CScannerCondDepthSet(0);
    PreprocExpandedTokenCountReset();
    env.macro_literal = PreprocScannerMacroLiteral;
    PreprocInputInit(&input_, scanner_, &env);
  }
  ~Source() {
    PreprocInputFree(&input_);
    CScannerFree(scanner_);
    fclose(in_);
    PreprocMacroTableClear();
  }
  Source(const Source &) = delete;
  Source &operator=(const Source &) = delete;

  int32_t Next(TokenValue *value, TokenLocation *loc) {
    return PreprocNextToken(value, loc, &input_, &conds_);
  }

  ScannerEnv env{};

 private:
  FILE *in_;
  CScanner scanner_;
  PreprocInput input_;
  PreprocCondStack conds_{};
};

enum class Form { kText, kLocated };

inline void AppendToken(std::string *out, Form form, int32_t number, TokenValue *value,
                        const TokenLocation *loc) {
  char *text = TokenDescribe(number, value);
  if (form == Form::kLocated) {
    *out += std::to_string(loc->first_line) + ":" + std::to_string(loc->first_column) + " " +
            text + "\n";
  } else {
    if (!out->empty()) *out += ' ';
    *out += text;
  }
  free(text);
  TokenValueRelease(number, value);
}

// Preprocesses src as the file "t.c" and returns the tokens the parser would
// get: separated by blanks (kText) or one "LINE:COLUMN TOKEN" line each
// (kLocated, with a line "file NAME" wherever the current file name changes).
// The macro table is cleared afterwards.
inline std::string Preprocess(const std::string &src, Form form = Form::kText) {
  Source source(src);
  std::string out;
  std::string file = "t.c";
  for (;;) {
    TokenValue value{};
    TokenLocation loc{};
    int32_t number = source.Next(&value, &loc);
    if (form == Form::kLocated && file != CurrentFileName) {
      file = CurrentFileName;
      out += "file " + file + "\n";
    }
    if (number == 0) break;
    AppendToken(&out, form, number, &value, &loc);
  }
  return out;
}

// A row of a table: a source and the tokens it preprocesses to.
struct StreamCase {
  const char *name;
  const char *src;
  const char *want;
};

// Checks every row of the table, preprocessed in the given form.
template <size_t N>
void ExpectStreams(const StreamCase (&cases)[N], Form form = Form::kText) {
  for (const StreamCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Preprocess(c.src, form), c.want);
  }
}

// The message of a fatal error or warning as a regular expression that
// matches exactly that text.
inline std::string Literal(const std::string &text) {
  std::string re;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
    re += c;
  }
  return re;
}

// A row of a table: a source whose preprocessing ends the process, and the
// message it ends with (a part of the standard error, matched literally).
struct ErrorCase {
  const char *name;
  const char *src;
  const char *message;
};

// Checks every row of the table in a child process.
template <size_t N>
void ExpectErrors(const ErrorCase (&cases)[N]) {
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(Preprocess(c.src), testing::ExitedWithCode(1), Literal(c.message));
  }
}

}  // namespace preproc_test
