// Per-item dispatcher: the item prologue, directives, C declarations and
// definitions, and function heads.
#include "semantics/dispatch.h"

#include <cstdlib>
#include <cstring>

#include "assertions/func_spec.h"
#include "assertions/spec_instance.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "frontend/include.h"
#include "frontend/partial_program.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/function_head.h"
#include "semantics/initializer.h"
#include "semantics/logic_decls.h"
#include "semantics/renaming.h"
#include "semantics/report_hooks.h"
#include "strategy/strategy_load.h"

namespace {

// Routes each finished parser item, by its kind, to the routine that updates the symbol
// environment. GlobalEnvUpdate is the entry: it sets the error location, notes the source file and
// then switches, with directives, C declarations and function heads going through their own
// dispatchers. The at_file_scope flag steers what happens: a function definition clears it, after
// which declaration items are passed over here. In JSON output mode function heads also send their
// specifications to the installed report hooks. The hooks and the strategy flags are module state
// shared by all environments.
SemanticReportHooks report_hooks = {};
// Tells installed hooks from the zeroed struct, whose function pointers must not be called.
bool report_hooks_installed = false;

// Loading of "include strategies" files is also suppressed by the strategy
// snapshot switch, which nothing in this program sets.
int32_t strategy_snapshot = 0;
// Keeps the strategy file list from being loaded again at each function definition.
int32_t strategy_file_list_loaded = 0;

// Records a file once, however many items come from it. The name is copied because the location it
// is read from belongs to the item.
void NoteSourceFile(const char *file, SymbolEnv *env) {
  if (file == nullptr) return;
  if (env->files != nullptr) {
    for (const StringListNode *n = env->files->head; n != nullptr; n = n->next) {
      if (n->str != nullptr && strcmp(n->str, file) == 0) return;
    }
  }
  env->files = StringListAppend(xstrdup(file), env->files);
}

// Moves a string out of the item: with the slot cleared, freeing the item later cannot free what
// the environment now holds.
char *TakeString(char **slot) {
  char *s = *slot;
  *slot = nullptr;
  return s;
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
    case PDIR_RAW: {
      ExternCoqItem *added = EnvAddExternCoqItem(
          directive->raw.sub_kind, TakeString(&directive->raw.text), &env->extern_items);
      if (item->start != nullptr) {
        // The location stays with the item, so the file name is copied for the new entry.
        added->file = item->start->file != nullptr ? xstrdup(item->start->file) : nullptr;
        added->line = item->start->line;
      }
      return;
    }
    case PDIR_COQ_NAME:
      EnvAddCoqRenaming(TakeString(&directive->named.name), TakeString(&directive->named.text),
                        env);
      return;
    case PDIR_LEAN_NAME:
      // These two strings are not taken, so they stay with the item, unlike those of the Coq and
      // strategy renamings.
      EnvAddLeanRenaming(directive->named.name, directive->named.text, env);
      return;
    case PDIR_STRATEGY_NAME:
      EnvAddStrategyRenaming(TakeString(&directive->named.name),
                             TakeString(&directive->named.text), env);
      return;
    case PDIR_STRATEGY_NO_AT:
      EnvAddMarkedName(directive->named.name, env);
      return;
    case PDIR_INCLUDE_STRATEGIES: {
      // The path is joined to the file that contains the directive; an item without a location
      // falls back to the main input file.
      const char *base = item->start != nullptr ? item->start->file : ParasInputFileName;
      char *path = JoinIncludePath(base, directive->include.path);
      if (!ParasSyntaxOnly && !strategy_snapshot) {
        // The fixed texts come before any user rule, even for a directive
        // ahead of the first function.
        loadBuiltinStrategies(env);
        loadStrategyFile(path, env);
      }
      free(path);
      return;
    }
    // Leaves the switch for the error below, as does a kind value outside the enumeration.
    case PDIR_END_PREDICATE_DEF:
      break;
  }
  FatalSyntaxError("Unsupported command in global environment update.");
}

void DispatchDeclaration(PartialProgram *item, SymbolEnv *env) {
  // Inside a function body this does nothing, not even checking the specifier.
  if (env->at_file_scope != 1) return;
  // One type serves all the declarators: in `int a, *b;` both are built around the same int. Each
  // call gives it back unchanged, and it is freed once, after the loop.
  ParsedType *spec_type = CheckDeclSpecType(item->declaration.spec, env);
  for (ParsedInitDeclarator *d = item->declaration.declarators; d != nullptr; d = d->next) {
    if (item->declaration.is_typedef) {
      DeclareTypedef(spec_type, d->declarator, env);
    } else {
      DeclareObject(spec_type, d->declarator, env);
      // Checked after the object is declared, because in C the name is already in scope in its own
      // initializer, as in `void *p = &p;`.
      CheckInitializer(d->init, env, 1);
    }
  }
  ParsedTypeFree(spec_type);
}

// In JSON output mode every written specification derived from another is
// recorded in the verification report, in list order; then the hook runs.
void RecordDerivations(PartialProgram *item, func_info *func, SymbolEnv *env) {
  // Without a start the line is 0, and without an end the item is taken to end on its starting
  // line.
  int32_t line = item->start != nullptr ? item->start->line : 0;
  int32_t end_line = item->end != nullptr ? item->end->line : line;
  if (JsonOutput) {
    for (ParsedFuncSpecList *s = item->func.specs; s != nullptr; s = s->next) {
      const ParsedFuncSpec *spec = s->spec;
      if (spec->name == nullptr || spec->derived_from == nullptr) continue;
      // Without hooks there is nobody to tell, and the struct's pointers are null.
      if (!report_hooks_installed) continue;
      report_hooks.add_derivation(func != nullptr ? func->name : nullptr, spec->name,
                                  spec->derived_from, line, end_line);
    }
  }
  // Runs in every mode, as the hook tests JsonOutput and a null function itself.
  AttachFunctionSpecsToReport(func, line, end_line, env);
}

func_info *DispatchFunctionDefinition(PartialProgram *item, SymbolEnv *env) {
  // Requested at every function head with no flag kept here, so the loader has to bear repeated
  // calls.
  if (!ParasSyntaxOnly) loadBuiltinStrategies(env);
  func_info *func = DeclareFunctionDefinition(item->func.type_name, item->func.specs, env);
  // Set after the head has been declared, on whichever level is current by then.
  env->ephemeral->current_function = func;
  RecordDerivations(item, func, env);
  // From here on declaration items are ignored and asm items accepted, until the flag is 1 again.
  // The head itself is handled before the change.
  env->at_file_scope = 0;
  // Happens at the first definition, not at a mere declaration. The include paths are set up
  // before the list is read, and the flag is raised last, when loading has completed.
  if (!ParasSyntaxOnly && !strategy_file_list_loaded) {
    initStrategyIncludePaths();
    loadDSLFileListIncludePaths();
    loadDSLFileList(env);
    strategy_file_list_loaded = 1;
  }
  return func;
}

// Leaves at_file_scope and the current function alone, since no body follows.
void DispatchFunctionDeclaration(PartialProgram *item, SymbolEnv *env) {
  if (!ParasSyntaxOnly) loadBuiltinStrategies(env);
  func_info *func = DeclareFunction(item->func.type_name, item->func.specs, env);
  RecordDerivations(item, func, env);
}

}  // namespace

// Keeps a copy, so the caller's struct need not outlive the call. Null uninstalls the hooks and
// zeroes the copy.
void SemanticSetReportHooks(const SemanticReportHooks *hooks) {
  report_hooks_installed = hooks != nullptr;
  report_hooks = hooks != nullptr ? *hooks : SemanticReportHooks{};
}

// Points at the module's own copy, whose contents change with the next SemanticSetReportHooks
// call.
const SemanticReportHooks *SemanticReportHooksInstalled() {
  return report_hooks_installed ? &report_hooks : nullptr;
}

void AttachFunctionSpecsToReport(func_info *func, int32_t line, int32_t end_line, SymbolEnv *env) {
  if (!JsonOutput || func == nullptr) return;
  // A definition's head may stand for a declaration the environment binds
  // under the name; that one holds every specification of the function.
  func_info *in_use = func;
  if (func->name != nullptr && env != nullptr) {
    // When the lookup finds no function under the name, the one passed in is used.
    ProgVar *var = EnvLookupProgVar(func->name, env);
    if (var != nullptr && var->kind == PROGVAR_FUNCTION && var->func != nullptr) in_use = var->func;
  }
  for (const FuncSpec *spec = in_use->specs; spec != nullptr; spec = spec->next) {
    // A specification lacking a name, precondition or postcondition is not reported.
    if (spec->name == nullptr || spec->require == nullptr || spec->post.ensure == nullptr) continue;
    FuncSpecInstance instance;
    FuncSpecInstantiate(&instance, spec, env);
    if (report_hooks_installed) {
      // The hook gets pointers into an instance that is freed right after the call, so it has to
      // copy whatever it wants to keep.
      report_hooks.attach_spec(func->name, spec->name, line, end_line, in_use->params,
                               &instance.param_group, &instance.return_group, instance.require,
                               instance.ensure);
    }
    FuncSpecInstanceFree(&instance);
  }
}

func_info *GlobalEnvUpdate(PartialProgram *item, ParseItemCallback callback, SymbolEnv *env) {
  // Errors raised while handling the item are then located at its start; an item without one
  // leaves the previous location in force.
  if (item->start != nullptr) {
    SetCurrentLocationFrom(item->start);
    NoteSourceFile(item->start->file, env);
  }
  switch (static_cast<PartialProgramKind>(item->kind)) {
    case PP_DIRECTIVE:
      DispatchDirective(item, callback, env);
      return nullptr;
    case PP_DECLARATION:
      DispatchDeclaration(item, env);
      return nullptr;
    case PP_STRUCT_DEF:
      DefineStruct(item->record.tag, item->record.fields, item->record.field_strategy, env);
      return nullptr;
    case PP_UNION_DEF:
      DefineUnion(item->record.tag, item->record.fields, env);
      return nullptr;
    case PP_ENUM_DEF:
      DefineEnum(item->enum_def.tag, item->enum_def.enumerators, env);
      return nullptr;
    case PP_STRUCT_DECL:
      DeclareStructTag(item->tag, env);
      return nullptr;
    case PP_UNION_DECL:
      DeclareUnionTag(item->tag, env);
      return nullptr;
    case PP_ENUM_DECL:
      DeclareEnumTag(item->tag, env);
      return nullptr;
    case PP_FUNC_DEF:
      return DispatchFunctionDefinition(item, env);
    case PP_FUNC_DECL:
      DispatchFunctionDeclaration(item, env);
      return nullptr;
    case PP_ASM:
      // Inside a function body the statement checks take asm statements.
      if (env->at_file_scope == 1) FatalSyntaxError("File-scope inline assembly is not supported");
      return nullptr;
    case PP_LET:
      DeclareSepDef(item->let.name, item->let.type_binders, item->let.binders, item->let.body,
                    env);
      return nullptr;
    case PP_EXTERN_COQ_TYPEDEF:
      DeclareLogicTypeAlias(item->coq_typedef.name, item->coq_typedef.type, env);
      return nullptr;
    case PP_EXTERN_COQ_TERMS:
      // One item can carry several terms, each declared on its own; an empty list declares
      // nothing.
      for (ParsedExternTerm *t = item->extern_terms; t != nullptr; t = t->next) {
        DeclareExternLogicVar(t->name, t->binders, t->type, env);
      }
      return nullptr;
    case PP_EXTERN_COQ_TYPES:
      for (ParsedTypeBinder *b = item->type_binders; b != nullptr; b = b->next) {
        DeclareLogicAtype(b->name, b->kind, env);
      }
      return nullptr;
    case PP_EXTERN_COQ_FIELD:
      for (ParsedExternTerm *t = item->extern_terms; t != nullptr; t = t->next) {
        DeclareProjection(t->name, t->binders, t->type, env);
      }
      return nullptr;
    case PP_EXTERN_COQ_RECORD:
      DeclareLogicRecord(item->coq_record.params, item->coq_record.name,
                         item->coq_record.constructor, item->coq_record.fields, env);
      return nullptr;
    // The ignored kinds are listed one by one, without a default, so that an unlisted value
    // reaches the internal error after the switch.
    case PP_PROOF_TAG:
    case PP_EXPR_STMT:
    case PP_BREAK:
    case PP_GOTO:
    case PP_LABEL:
    case PP_CONTINUE:
    case PP_RETURN:
    case PP_WHILE:
    case PP_IF:
    case PP_ELSE:
    case PP_DO:
    case PP_FOR:
    case PP_SWITCH:
    case PP_CASE:
    case PP_DEFAULT:
    case PP_BLOCK_BEGIN:
    case PP_BLOCK_END:
    case PP_ASSERT:
    case PP_INV:
    case PP_WHICH_IMPLIES:
    case PP_PROOF_LINE:
    case PP_FILL_INV:
    case PP_PRINT_ASSERTION:
    case PP_DO_STRATEGY:
    case PP_GIVEN:
    case PP_CASE_TRANSITION:
    case PP_EMPTY:
    case PP_BRANCH_NAME:
    case PP_BRANCH_CLEAR:
    case PP_BRANCH_JOIN:
    case PP_DESTRUCT:
      // Statements belong to whoever drives a function body.
      return nullptr;
  }
  FatalInternalError("GlobalEnvUpdate: unknown item kind %d", item->kind);
}

// After this the next function definition loads the strategy file list again. The report hooks and
// the environment are left as they are.
void GlobalEnvUpdateReset() {
  strategy_file_list_loaded = 0;
  strategy_snapshot = 0;
}
