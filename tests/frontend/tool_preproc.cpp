// Test-only driver: prints the token stream of a file after preprocessing.
//
//   tool_preproc [--debug-preprocessor] [--stdbool] [--plain] [--predefined] FILE
//
// --predefined reads the file as --arch 64 --endian little does, with gcc's
// predefined macros.
// One token per line: "LINE:COLUMN KIND" and, for tokens with a value, the
// value (PT_NATLIT as its number with a "u" when unsigned). A line "file NAME"
// is printed whenever the current file name changes (#line, line markers).
// Errors and warnings go to standard error as the diagnostics print them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/VerifyReport.h"
#include "common/diag.h"
#include "common/file.h"
#include "common/settings.h"
#include "frontend/preproc.h"
#include "frontend/scanner.h"

namespace {

void PrintToken(int32_t number, TokenValue *value, const TokenLocation *loc) {
  printf("%d:%d %s", loc->first_line, loc->first_column, TokenKindName(number));
  if (number == PT_NATLIT) {
    printf(" %llu%s", (unsigned long long)value->number, value->is_unsigned ? "u" : "");
  } else if (TokenCarriesText(number)) {
    printf(" %s", value->text != nullptr ? value->text : "");
    TokenValueRelease(number, value);
  }
  putchar('\n');
}

int Usage() {
  fprintf(stderr,
          "usage: tool_preproc [--debug-preprocessor] [--stdbool] [--plain] [--predefined] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  VerifyReportInstallSink();
  const char *path = nullptr;
  int32_t stdbool = 0;
  int32_t predefined = 0;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--debug-preprocessor") == 0) {
      SetPreprocessorDebug(1);
    } else if (strcmp(argv[i], "--stdbool") == 0) {
      stdbool = 1;
    } else if (strcmp(argv[i], "--predefined") == 0) {
      predefined = 1;
    } else if (strcmp(argv[i], "--plain") == 0) {
      PlainOutput = 1;
    } else if (path == nullptr && argv[i][0] != '-') {
      path = argv[i];
    } else {
      return Usage();
    }
  }
  if (path == nullptr) return Usage();
  FILE *in = PathFopen(path, "r");
  if (in == nullptr) FatalIoError("cannot open file %s: %s", path, strerror(errno));
  SetCurrentFileName(path);
  if (predefined) {
    ParasArch = 64;
    ParasEndian = "little";
    PreprocDefinePredefined();
  }
  if (stdbool) PreprocDefineStdbool();
  CScanner scanner = CScannerNew();
  CScannerSetInput(scanner, in);
  CScannerCondDepthSet(0);
  ScannerEnv env{};
  env.macro_literal = PreprocScannerMacroLiteral;
  PreprocInput input;
  PreprocInputInit(&input, scanner, &env);
  static PreprocCondStack conds;

  std::string file = path;
  for (;;) {
    TokenValue value{};
    TokenLocation loc{};
    int32_t number = PreprocNextToken(&value, &loc, &input, &conds);
    if (CurrentFileName != nullptr && file != CurrentFileName) {
      file = CurrentFileName;
      printf("file %s\n", CurrentFileName);
    }
    if (number == 0) break;
    PrintToken(number, &value, &loc);
  }
  PreprocInputFree(&input);
  CScannerFree(scanner);
  fclose(in);
  PreprocMacroTableClear();
  SetCurrentFileName(nullptr);
  return 0;
}
