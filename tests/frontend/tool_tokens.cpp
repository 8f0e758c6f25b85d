// Test driver: prints every token of a file with its number, name, value and
// location, one line each, then "end". Errors go to standard error (without
// colour) and end the run as they would in the front end.
//
//   tool_tokens [--interactive] [--hooks] [--typedef NAME]... [--macro NAME=DIGITS]... FILE
//
// --typedef binds NAME as a type alias and --macro makes NAME stand for an
// integer literal, both in one global scope; --hooks prints the Extern Coq
// and inline-assembly notifications as they happen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SymExec/VerifyReport.h"
#include "common/diag.h"
#include "frontend/scanner.h"
#include "tests/frontend/token_dump.h"

namespace {

struct FakeNames {
  std::vector<std::string> typedefs;
  std::vector<std::pair<std::string, uint64_t>> macros;
};

void ForEachBinding(void *context, const char *name, ScannerBindingVisitor visit, void *arg) {
  auto *names = static_cast<FakeNames *>(context);
  for (const std::string &t : names->typedefs) {
    if (t == name) {
      visit(arg, SCANNER_BINDING_TYPE_ALIAS);
      return;
    }
  }
}

int32_t MacroLiteral(void *context, const char *name, TokenValue *value) {
  auto *names = static_cast<FakeNames *>(context);
  for (const auto &[macro, number] : names->macros) {
    if (macro == name) {
      value->number = number;
      value->non_decimal = 0;
      value->is_unsigned = 0;
      value->long_count = 0;
      return PT_NATLIT;
    }
  }
  return 0;
}

void HookReset() { printf("  hook extern-coq-reset\n"); }
void HookBegin() { printf("  hook extern-coq-begin\n"); }
void HookColon() { printf("  hook extern-coq-colon\n"); }
void HookColonColon() { printf("  hook extern-coq-coloncolon\n"); }
void HookAsmBegin(const char *file, int32_t line, int32_t column) {
  printf("  hook asm-begin %s %d:%d\n", file ? file : "(null)", line, column);
}
void HookAsmBoundary(uint32_t offset, const char *file, int32_t line, int32_t column) {
  printf("  hook asm-boundary %u %s %d:%d\n", offset, file ? file : "(null)", line, column);
}
void HookAsmFinish(const char *text, int32_t line, int32_t column) {
  printf("  hook asm-finish %s %d:%d\n", DumpQuoted(text).c_str(), line, column);
}

}  // namespace

int main(int argc, char **argv) {
  VerifyReportInstallSink();
  setvbuf(stdout, nullptr, _IOLBF, 0);
  PlainOutput = 1;
  bool interactive = false;
  bool hooks = false;
  FakeNames names;
  const char *path = nullptr;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--interactive") == 0) {
      interactive = true;
    } else if (strcmp(argv[i], "--hooks") == 0) {
      hooks = true;
    } else if (strcmp(argv[i], "--typedef") == 0 && i + 1 < argc) {
      names.typedefs.push_back(argv[++i]);
    } else if (strcmp(argv[i], "--macro") == 0 && i + 1 < argc) {
      std::string spec = argv[++i];
      size_t eq = spec.find('=');
      if (eq == std::string::npos) {
        fprintf(stderr, "tool_tokens: --macro wants NAME=DIGITS\n");
        return 2;
      }
      names.macros.emplace_back(spec.substr(0, eq), strtoull(spec.c_str() + eq + 1, nullptr, 10));
    } else {
      path = argv[i];
    }
  }
  if (path == nullptr) {
    fprintf(stderr, "usage: tool_tokens [--interactive] [--hooks] [--typedef NAME] "
                    "[--macro NAME=DIGITS] FILE\n");
    return 2;
  }
  FILE *in = fopen(path, "rb");
  if (in == nullptr) {
    fprintf(stderr, "tool_tokens: cannot open %s\n", path);
    return 2;
  }
  if (hooks) {
    ScannerHooks table = {HookReset,    HookBegin,       HookColon,    HookColonColon,
                          HookAsmBegin, HookAsmBoundary, HookAsmFinish};
    CScannerSetHooks(&table);
  }
  SetCurrentFileName(path);
  ScannerEnv env = {&names, ForEachBinding, MacroLiteral};
  CScanner scanner = CScannerNew();
  CScannerSetInput(scanner, in);
  if (interactive) CScannerSetInteractive(scanner);
  for (;;) {
    TokenValue value;
    memset(&value, 0, sizeof value);
    TokenLocation location = {0, 0, 0, 0};
    int kind = CScannerLex(&value, &location, scanner, &env);
    if (kind == 0) break;
    printf("%s\n", DumpToken(kind, value, location).c_str());
    TokenValueRelease(kind, &value);
  }
  printf("end\n");
  CScannerFree(scanner);
  CScannerRawTextClear();
  SetCurrentFileName(nullptr);
  fclose(in);
  return 0;
}
