// Per-item dispatcher: prologue and the directive items of the front end.
#include "semantics/dispatch.h"

#include <cstring>

#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/include.h"
#include "frontend/partial_program.h"
#include "semantics/env.h"

namespace {

void NoteSourceFile(const char *file, SymbolEnv *env) {
  if (file == nullptr) return;
  if (env->files != nullptr) {
    for (const StringListNode *n = env->files->head; n != nullptr; n = n->next) {
      if (n->str != nullptr && strcmp(n->str, file) == 0) return;
    }
  }
  env->files = StringListAppend(xstrdup(file), env->files);
}

void DispatchDirective(PartialProgram *item, ParseItemCallback callback, SymbolEnv *env) {
  ParsedDirective *directive = item->directive;
  switch (static_cast<ParsedDirectiveKind>(directive->kind)) {
    case PDIR_INCLUDE:
      ProcessInclude(item, callback, env, 1, nullptr);
      return;
    case PDIR_LINE_MARKER:
      // The next line of the current input is line `line` of `file`.
      SetCurrentFileName(directive->line_marker.file);
      ParseSetCurrentLine(directive->line_marker.line);
      return;
    case PDIR_RAW:
    case PDIR_COQ_NAME:
    case PDIR_LEAN_NAME:
    case PDIR_STRATEGY_NAME:
    case PDIR_STRATEGY_NO_AT:
    case PDIR_INCLUDE_STRATEGIES:
      // Registered by the semantic analysis.
      return;
    case PDIR_END_PREDICATE_DEF:
      break;
  }
  FatalSyntaxError("Unsupported command in global environment update.");
}

}  // namespace

func_info *GlobalEnvUpdate(PartialProgram *item, ParseItemCallback callback, SymbolEnv *env) {
  if (item->start != nullptr) {
    SetCurrentLocationFrom(item->start);
    NoteSourceFile(item->start->file, env);
  }
  if (item->kind == PP_DIRECTIVE) DispatchDirective(item, callback, env);
  return nullptr;
}
