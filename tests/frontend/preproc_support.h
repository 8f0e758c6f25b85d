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
  if (TokenCarriesText(number) && (number != PT_RAW || value->text != CScannerRawTextGet()))
    free(value->text);
}

// Preprocesses src as the file "t.c" and returns the tokens the parser would
// get: separated by blanks (kText) or one "LINE:COLUMN TOKEN" line each
// (kLocated, with a line "file NAME" wherever the current file name changes).
// The macro table is cleared afterwards.
inline std::string Preprocess(const std::string &src, Form form = Form::kText) {
  FILE *in = tmpfile();
  fwrite(src.data(), 1, src.size(), in);
  rewind(in);
  SetCurrentFileName("t.c");
  CScanner scanner = CScannerNew();
  CScannerSetInput(scanner, in);
  CScannerCondDepthSet(0);
  ScannerEnv env{};
  env.macro_literal = PreprocScannerMacroLiteral;
  PreprocInput input;
  PreprocInputInit(&input, scanner, &env);
  static PreprocCondStack conds;
  conds.depth = 0;
  std::string out;
  std::string file = "t.c";
  for (;;) {
    TokenValue value{};
    TokenLocation loc{};
    int32_t number = PreprocNextToken(&value, &loc, &input, &conds);
    if (form == Form::kLocated && file != CurrentFileName) {
      file = CurrentFileName;
      out += "file " + file + "\n";
    }
    if (number == 0) break;
    AppendToken(&out, form, number, &value, &loc);
  }
  PreprocInputFree(&input);
  CScannerFree(scanner);
  fclose(in);
  PreprocMacroTableClear();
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
