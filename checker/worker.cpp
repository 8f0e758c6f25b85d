// Worker mode: one translation unit into one record file.
//
// The worker runs the real front end over its unit and records every file it
// reads, every function declared or defined at file scope and every
// specification of those functions. It does no type checking: it keeps only
// as much of the environment as the scanner needs to tell typedef names from
// other identifiers. Names declared by parameters and block-scope
// declarations are bound too, so that a local or a parameter that shadows a
// typedef name is scanned as an ordinary identifier, as in C.
//
// A for-initialisation declaration is bound by the parser's for-init hook,
// in a scope of its own, while the loop head is still being read. The item
// after the PP_FOR item decides how long that scope lasts: a block body (or a
// switch) ends it with its block, a simple statement right after itself, and
// any other statement head (a nested loop, an if) with the enclosing block,
// which keeps the names a little longer than C does but never too short.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/VerifyReport.h"
#include "checker/checker.h"
#include "checker/record.h"
#include "common/diag.h"
#include "common/file.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/path.h"
#include "frontend/contract_fingerprint.h"
#include "frontend/include.h"
#include "frontend/parse_driver.h"
#include "frontend/partial_program.h"
#include "semantics/dispatch.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "strategy/strategy_load.h"

namespace {

// The worker is a process of its own: its state is process-wide.
FILE *worker_out = nullptr;
int32_t worker_include_depth = 0;
int32_t worker_block_depth = 0;
int32_t worker_records_written = 0;
// The first id handed out inside the current outermost block: the locals
// made from it on die with the block.
int32_t worker_first_local_id = 0;
SymbolEnv worker_env;

// The loop scopes that end with an open block: `above` were opened inside it
// (popped before its own scope), `below` right under it (a loop whose body
// the block is, popped after it).
struct BlockLoopScopes {
  int32_t above;
  int32_t below;
};
std::vector<BlockLoopScopes> worker_block_loops;
int32_t worker_loop_head_open = 0;     // the hook opened a scope, no PP_FOR yet
int32_t worker_loop_body_pending = 0;  // PP_FOR seen, its body not yet

void write_record(const char *kind, const char *file, const char *function, const char *spec,
                  const char *derived_from, const char *canonical, const char *signature,
                  int32_t line, int32_t implementation, int32_t storage) {
  WorkerRecord *record = WorkerRecordNew(kind, file, function, spec, derived_from, canonical,
                                         signature, line, implementation, storage);
  // The first record is flushed, so an output that takes no bytes at all
  // fails before any parsing.
  write_worker_record(worker_out, record, worker_records_written++ == 0);
  WorkerRecordFree(record);
}

void on_include_file(const char *path) {
  write_record("file", path, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
}

// The kind of the declarator level next to the identifier (or the last level
// of a chain without one), or -1 when the chain holds a level of another kind
// or has no level at all.
int32_t level_next_to_identifier(const ParsedDeclarator *d) {
  int32_t last = -1;
  for (; d != nullptr; d = d->kind == PD_POINTER    ? d->pointer.inner
                           : d->kind == PD_ARRAY    ? d->array.inner
                           : d->kind == PD_FUNCTION ? d->function.inner
                                                    : nullptr) {
    switch (static_cast<ParsedDeclaratorKind>(d->kind)) {
      case PD_IDENT:
        return last;
      case PD_POINTER:
      case PD_ARRAY:
      case PD_FUNCTION:
        last = d->kind;
        continue;
    }
    return -1;
  }
  return last;
}

const char *declarator_name(const ParsedDeclarator *d) { return ParsedDeclaratorName(d); }

// The function level whose inner declarator is the identifier.
const ParsedDeclarator *function_level(const ParsedDeclarator *d) {
  const ParsedDeclarator *last_function = nullptr;
  while (d != nullptr) {
    switch (static_cast<ParsedDeclaratorKind>(d->kind)) {
      case PD_IDENT:
        return last_function;
      case PD_POINTER:
        last_function = nullptr;
        d = d->pointer.inner;
        continue;
      case PD_ARRAY:
        last_function = nullptr;
        d = d->array.inner;
        continue;
      case PD_FUNCTION:
        last_function = d;
        d = d->function.inner;
        continue;
    }
    return nullptr;
  }
  return last_function;
}

int32_t storage_code(const ParsedTypeSpec *spec) {
  if (spec == nullptr) return 0;
  switch (spec->storage) {
    case PSC_EXTERN:
      return 1;
    case PSC_STATIC:
      return 2;
    default:
      return 0;
  }
}

void write_declaration_records(const PartialProgram *item, const ParsedTypeName *type_name,
                               const ParsedFuncSpecList *specs, int32_t implementation) {
  if (type_name == nullptr || type_name->declarator == nullptr ||
      level_next_to_identifier(type_name->declarator) != PD_FUNCTION) {
    FatalError("Expected function declarator in varnel");
  }
  const SourceLocation *start = item->start;
  const char *file = start != nullptr && start->file != nullptr ? start->file : CurrentInputPath;
  int32_t line = start != nullptr ? start->line : 0;
  const char *function = declarator_name(type_name->declarator);
  int32_t storage = storage_code(type_name->spec);
  char *signature = signature_fingerprint(type_name);
  write_record("function", file, function, nullptr, nullptr, nullptr, signature, line,
               implementation, storage);
  for (const ParsedFuncSpecList *s = specs; s != nullptr; s = s->next) {
    const ParsedFuncSpec *spec = s->spec;
    if (spec == nullptr) continue;
    char *canonical = spec->require != nullptr ? canonical_fingerprint(type_name, spec) : nullptr;
    write_record("spec", file, function, spec->name, spec->derived_from, canonical, signature,
                 spec->first_line > 0 ? spec->first_line : line, implementation, storage);
    free(canonical);
  }
  free(signature);
}

void open_block(SymbolEnv *env, int32_t loop_scope_below = 0) {
  if (worker_block_depth == 0) worker_first_local_id = static_cast<int32_t>(env->tables.next_id);
  worker_block_depth++;
  worker_block_loops.push_back(BlockLoopScopes{0, loop_scope_below});
  EnvPushScope(env);
}

void close_block(SymbolEnv *env) {
  if (worker_block_depth == 0) FatalError("Unmatched closing block in varnel");
  worker_block_depth--;
  BlockLoopScopes loops = worker_block_loops.back();
  worker_block_loops.pop_back();
  for (int32_t i = 0; i < loops.above; i++) EnvPopScope(env);
  EnvPopScope(env);
  for (int32_t i = 0; i < loops.below; i++) EnvPopScope(env);
  // Nothing outside a function body refers to its parameters and locals:
  // releasing them here keeps the tables the size of one function.
  if (worker_block_depth == 0) EnvReleaseEntitiesFrom(worker_first_local_id, env);
}

// A program variable of that name in the innermost scope hides any typedef
// name of the same spelling further out.
void bind_ordinary_name(const char *name, SymbolEnv *env) {
  if (name != nullptr) EnvNewLocalProgVar(name, CTypeBasic(CTYPE_INT), env);
}

void bind_parameters(const ParsedTypeName *type_name, SymbolEnv *env) {
  const ParsedDeclarator *function = function_level(type_name->declarator);
  if (function == nullptr) return;
  for (const ParsedVarDeclList *p = function->function.params; p != nullptr; p = p->next) {
    if (p->decl == nullptr) continue;
    const char *name = p->decl->name;
    if (name == nullptr && p->decl->type_name != nullptr) {
      name = declarator_name(p->decl->type_name->declarator);
    }
    bind_ordinary_name(name, env);
  }
}

void on_for_init(const ParsedForInit *init, SymbolEnv *env) {
  EnvPushScope(env);
  worker_loop_head_open = 1;
  if (init == nullptr || init->kind != PFI_DECLARATION) return;
  for (const ParsedInitDeclarator *d = init->decl.declarators; d != nullptr; d = d->next) {
    bind_ordinary_name(declarator_name(d->declarator), env);
  }
}

// How the item after a PP_FOR item ends the loop's scope.
enum LoopBodyEnd {
  LOOP_BODY_NOT_YET,      // annotations and directives before the body
  LOOP_BODY_BLOCK,        // the item opens the body's block
  LOOP_BODY_STATEMENT,    // the item is the whole body
  LOOP_BODY_ENCLOSING,    // a statement head: the enclosing block ends it
};

LoopBodyEnd loop_body_end(int32_t kind) {
  switch (static_cast<PartialProgramKind>(kind)) {
    case PP_BLOCK_BEGIN:
    case PP_SWITCH:
      return LOOP_BODY_BLOCK;
    case PP_DECLARATION:
    case PP_EXPR_STMT:
    case PP_BREAK:
    case PP_GOTO:
    case PP_CONTINUE:
    case PP_RETURN:
    case PP_EMPTY:
    case PP_ASM:
      return LOOP_BODY_STATEMENT;
    case PP_PROOF_TAG:
    case PP_DIRECTIVE:
    case PP_ASSERT:
    case PP_INV:
    case PP_WHICH_IMPLIES:
    case PP_PROOF_LINE:
    case PP_FILL_INV:
    case PP_PRINT_ASSERTION:
    case PP_DO_STRATEGY:
    case PP_GIVEN:
    case PP_CASE_TRANSITION:
    case PP_BRANCH_NAME:
    case PP_BRANCH_CLEAR:
    case PP_BRANCH_JOIN:
    case PP_DESTRUCT:
      return LOOP_BODY_NOT_YET;
    case PP_LABEL:
    case PP_WHILE:
    case PP_IF:
    case PP_ELSE:
    case PP_DO:
    case PP_FOR:
    case PP_CASE:
    case PP_DEFAULT:
    case PP_BLOCK_END:
    case PP_STRUCT_DEF:
    case PP_UNION_DEF:
    case PP_ENUM_DEF:
    case PP_STRUCT_DECL:
    case PP_UNION_DECL:
    case PP_ENUM_DECL:
    case PP_LET:
    case PP_FUNC_DEF:
    case PP_FUNC_DECL:
    case PP_EXTERN_COQ_TYPEDEF:
    case PP_EXTERN_COQ_TERMS:
    case PP_EXTERN_COQ_TYPES:
    case PP_EXTERN_COQ_FIELD:
    case PP_EXTERN_COQ_RECORD:
      return LOOP_BODY_ENCLOSING;
  }
  return LOOP_BODY_ENCLOSING;
}

void on_declaration(PartialProgram *item, SymbolEnv *env) {
  for (const ParsedInitDeclarator *d = item->declaration.declarators; d != nullptr; d = d->next) {
    const char *name = declarator_name(d->declarator);
    if (item->declaration.is_typedef) {
      if (name != nullptr) EnvAddTypeAlias(xstrdup(name), CTypeBasic(CTYPE_INT), env);
    } else if (worker_block_depth > 0) {
      bind_ordinary_name(name, env);
    } else if (level_next_to_identifier(d->declarator) == PD_FUNCTION) {
      ParsedTypeName type_name{item->declaration.spec, d->declarator, nullptr};
      write_declaration_records(item, &type_name, nullptr, 0);
    }
  }
}

void on_partial_statement(PartialProgram *item, SymbolEnv *env) {
  if (item->start != nullptr) SetCurrentLocationFrom(item->start);
  // The body of a loop whose head opened a scope.
  int32_t loop_scope_below = 0;
  int32_t pop_loop_scope_after = 0;
  if (worker_loop_body_pending) {
    switch (loop_body_end(item->kind)) {
      case LOOP_BODY_NOT_YET:
        break;
      case LOOP_BODY_BLOCK:
        worker_loop_body_pending = 0;
        loop_scope_below = 1;
        break;
      case LOOP_BODY_STATEMENT:
        worker_loop_body_pending = 0;
        pop_loop_scope_after = 1;
        break;
      case LOOP_BODY_ENCLOSING:
        worker_loop_body_pending = 0;
        if (worker_block_loops.empty()) {
          pop_loop_scope_after = 1;
        } else {
          worker_block_loops.back().above++;
        }
        break;
    }
  }
  switch (static_cast<PartialProgramKind>(item->kind)) {
    case PP_DIRECTIVE:
      if (item->directive->kind == PDIR_INCLUDE) {
        if (worker_include_depth >= kMaxIncludeDepth) {
          FatalError("Include nesting exceeds %d (possible unguarded cycle)", kMaxIncludeDepth);
        }
        worker_include_depth++;
        ProcessInclude(item, on_partial_statement, env, 0, on_include_file);
        worker_include_depth--;
      } else if (item->directive->kind == PDIR_LINE_MARKER) {
        GlobalEnvUpdate(item, on_partial_statement, env);
      }
      break;
    case PP_DECLARATION:
      on_declaration(item, env);
      break;
    case PP_ELSE:
      if (item->flag) open_block(env);
      break;
    case PP_SWITCH:
    case PP_BLOCK_BEGIN:
      open_block(env, loop_scope_below);
      break;
    case PP_FOR:
      if (worker_loop_head_open) {
        worker_loop_head_open = 0;
        worker_loop_body_pending = 1;
      }
      break;
    case PP_BLOCK_END:
      close_block(env);
      break;
    case PP_FUNC_DEF:
      if (worker_block_depth > 0) FatalError("Nested function definition in varnel");
      write_declaration_records(item, item->func.type_name, item->func.specs, 1);
      open_block(env);
      bind_parameters(item->func.type_name, env);
      break;
    case PP_FUNC_DECL:
      if (worker_block_depth > 0) {
        FatalError("Block-scope function specs are not supported by varnel");
      }
      write_declaration_records(item, item->func.type_name, item->func.specs, 0);
      break;
    default:
      break;
  }
  if (pop_loop_scope_after) EnvPopScope(env);
  PartialProgramFree(item);
}

void run_scan_unit(FILE *out, const char *unit, int include_count, char **include_dirs) {
  worker_out = out;
  SetCurrentInputPath(unit);
  SetIncludeFolders(StringListNew());
  StringListFree(LoadedStrategyFiles);
  LoadedStrategyFiles = StringListNew();
  ExecInfoOutput = 0;
  CoqOutput = 0;
  LeanOutput = 0;
  for (int i = 0; i < include_count; i++) {
    char *full = PathFull(include_dirs[i]);
    if (full == nullptr) FatalError("Cannot resolve include directory %s", include_dirs[i]);
    size_t length = strlen(full);
    if (length == 0 || (full[length - 1] != '/' && full[length - 1] != '\\')) {
      char *with_separator = xformat("%s/", full);
      free(full);
      full = with_separator;
    }
    StringListAppend(full, IncludeFolders);
  }
  EnvInitBuiltin(&worker_env);
  VerifyReportSetEnvironment(VerifyReportCurrent(), &worker_env);
  ParseSetForInitHook(on_for_init);
  on_include_file(unit);
  // Messages after the parse (the block check) still name the unit.
  SetCurrentFileName(unit);
  ParseFile(unit, on_partial_statement, &worker_env);
  if (worker_block_depth != 0) FatalError("Unclosed function or block in varnel");
  write_record("done", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
  ParseSetForInitHook(nullptr);
  VerifyReportSetEnvironment(VerifyReportCurrent(), nullptr);
  EnvFree(&worker_env);
  SetIncludeFolders(nullptr);
  SetCurrentInputPath(nullptr);
  worker_out = nullptr;  // the caller closes it
}

}  // namespace

bool is_worker_invocation(int argc, char **argv) {
  return argc >= 4 && strcmp(argv[1], "--scan-unit") == 0;
}

int worker_main(int argc, char **argv) {
  FILE *out = PathFopen(argv[3], "wb");
  if (out == nullptr) return 2;
  run_scan_unit(out, argv[2], argc - 4, argv + 4);
  return fclose(out) == 0 ? 0 : 2;
}

void worker_reset() {
  // A unit that a fatal error stopped leaves its record stream open.
  if (worker_out != nullptr) fclose(worker_out);
  worker_out = nullptr;
  worker_include_depth = 0;
  worker_block_depth = 0;
  worker_records_written = 0;
  worker_first_local_id = 0;
  EnvFree(&worker_env);
  worker_env = SymbolEnv{};
}
