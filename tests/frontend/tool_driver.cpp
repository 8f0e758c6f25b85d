// Parses a file with ParseFile, following its includes, and prints one line
// per item: its kind number and its range "file:line:column-line:column";
// every #include prints "include <canonical path>" first.
//
//   tool_driver [--verify] [--plain] [--folders] file [include folder]...
//
// --verify takes the verification path's special headers, --plain turns on
// PlainOutput, --folders makes an (empty) include-folder list exist even when
// no folder is given. Typedef names are bound at once, as the worker does.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SymExec/VerifyReport.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/include.h"
#include "frontend/parse_driver.h"
#include "frontend/partial_program.h"
#include "semantics/env.h"

namespace {

int32_t verify_mode = 0;

void PrintLocation(const SourceLocation *loc) {
  if (loc == nullptr) {
    printf("-");
    return;
  }
  printf("%s:%d:%d", loc->file != nullptr ? loc->file : "<null>", loc->line, loc->column);
}

void OnInclude(const char *path) { printf("include %s\n", path); }

void OnItem(PartialProgram *item, SymbolEnv *env) {
  printf("%d ", item->kind);
  PrintLocation(item->start);
  printf("-");
  PrintLocation(item->end);
  printf("\n");
  fflush(stdout);
  if (item->kind == PP_DIRECTIVE && item->directive->kind == PDIR_INCLUDE) {
    ProcessInclude(item, OnItem, env, verify_mode, OnInclude);
  } else if (item->kind == PP_DECLARATION && item->declaration.is_typedef) {
    for (const ParsedInitDeclarator *d = item->declaration.declarators; d != nullptr; d = d->next) {
      const char *name = ParsedDeclaratorName(d->declarator);
      if (name != nullptr) EnvAddTypeAlias(xstrdup(name), CTypeBasic(CTYPE_INT), env);
    }
  }
  PartialProgramFree(item);
}

}  // namespace

int main(int argc, char **argv) {
  VerifyReportInstallSink();
  int i = 1;
  bool folders = false;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; i++) {
    if (strcmp(argv[i], "--verify") == 0) verify_mode = 1;
    if (strcmp(argv[i], "--plain") == 0) PlainOutput = 1;
    if (strcmp(argv[i], "--folders") == 0) folders = true;
  }
  if (i >= argc) {
    fprintf(stderr, "usage: tool_driver [--verify] [--plain] [--folders] file [folder]...\n");
    return 2;
  }
  const char *file = argv[i++];
  if (folders || i < argc) {
    StringList *list = StringListNew();
    for (; i < argc; i++) StringListAppend(xstrdup(argv[i]), list);
    SetIncludeFolders(list);
  }
  SetCurrentInputPath(file);
  SymbolEnv env;
  EnvInit(&env);
  ParseFile(file, OnItem, &env);
  printf("end\n");
  EnvFree(&env);
  SetIncludeFolders(nullptr);
  SetCurrentInputPath(nullptr);
  return 0;
}
