// Runs the file-scope semantic checks over a file, following its includes,
// and prints one line per entity an item entered:
//
//   tool_semcheck [--arch 32|64] [--no-CRules] [--CRules MODULE] [--json] [--specs]
//                 [--coq-specs] file [include folder]...
//
// object <C declaration>                     a global object
// typedef <C declaration>                    a typedef name
// struct|union <name> size S align A { field@offset ... } (or "incomplete")
// enum <name> (or "enum <name> incomplete" for a forward declaration)
// enumerator <name> = <value>
// logic <name> : <type>                      an Extern symbol, projection or Let
// logic type <name>                          a logic type name
// function <C declaration> declared|defined
//   spec <name> from <derived-from|-> with <With count> require <branches>
//     ensure <branches> fpspec <FpSpec constant|->     (on one line)
//   instance <specification name>                       (definitions)
//
// and for each function body, every piece once checked, its executor form
// on the next line when it has one, one line per call annotation clause
// inside that form (see call_annot_text.h), what the annotation checks made
// of it, and at the closing brace the body's statement tree:
//
//   piece (ps type K): <piece>
//     exec <form>
//     where caller <caller specification> spec ... (call annotations)
//     item <specification>: <checked assertion>    (invariant, assertion block)
//     invariant item <specification>: <assertion>  (an invariant checked with its loop)
//     copy <specification> (ps type K): <piece>    (annotation statement)
//       record binders <count>                     (which implies)
//       given <name>                               (Given)
//   tree <function>
//   <one line per node, indented by depth>
//
// With --json, JSON output is on, and after "end" come one paragraph per
// specification derivation the report recorded and the verification report:
//
//   derivation <function>: <target> <= <source>, lines <line>-<end line>
//     parameter types <types|->
//     target parameters <names|->, return <names|->
//     source parameters <names|->, return <names|->
//   <the JSON report>
// With --specs only the function heads show, in source order, each as
// "function NAME" and then every specification of the function's list in
// list order, as lowered and stored, through the Unicode debug printer.
//
// With --coq-specs nothing shows while the file is checked; then come the
// Coq specification modules, a line "--- entailments", the shallow
// specifications and derivation entailments of the goal file, a line
// "--- manual" and what the manual proof file received.
//
// "--syntax-only" is set. Errors go through the standard fatal path
// (message, hints, status 1); a clean run prints "end" and exits with 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SymExec/CoqPrint/CoqProofNames.h"
#include "SymExec/CoqPrint/CoqSpecPrinter.h"
#include "SymExec/Paras.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/VerifyReport.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/func_spec.h"
#include "assertions/unicode_print.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "frontend/include.h"
#include "frontend/parse_render.h"
#include "frontend/parse_print.h"
#include "frontend/partial_program.h"
#include "frontend/partial_stmt.h"
#include "frontend/stmt_tree.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/func_specs.h"
#include "semantics/which_implies.h"
#include "semantics/renaming.h"
#include "semantics/pipeline.h"
#include "tests/compiler/cpatype_support.h"
#include "tests/semantics/call_annot_text.h"
#include "tests/semantics/exec_text.h"

namespace {

// Entities with ids below this were printed (or belong to the prelude).
int32_t printed_below = 0;
// --specs: the lowered specifications of function heads instead of entities.
bool specs_only = false;

const char *NameOr(const char *name, const char *fallback) {
  return name != nullptr ? name : fallback;
}

void PrintDecl(const char *what, CType *type, const char *name, const char *suffix) {
  char *text = CTypeToDeclString(type, name);
  printf("%s %s%s\n", what, text != nullptr ? text : "<null>", suffix);
  free(text);
}

void PrintRecord(const RecordInfo *record) {
  const char *word = record->is_union ? "union" : "struct";
  if (!record->defined && record->name != nullptr && record->name[0] != '<') {
    printf("%s %s incomplete\n", word, record->name);
    return;
  }
  printf("%s %s size %u align %u {", word, NameOr(record->name, "<anonymous>"), record->size,
         record->align);
  for (const FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    printf(" %s@%d", f->name, f->offset);
  }
  printf(" }\n");
}

void PrintEnum(const EnumInfo *info) {
  printf("enum %s%s\n", NameOr(info->name, "<anonymous enum>"), info->defined ? "" : " incomplete");
}

// What the annotation check stored in a piece: the which-implies record,
// the Given variables.
void PrintAnnotationResult(const PartialStmt *stmt, SymbolEnv *env, const char *indent) {
  if (stmt->kind == PS_WHICH_IMPLIES && stmt->which_implies.annot != nullptr) {
    int32_t binders = 0;
    for (const IdList *i = stmt->which_implies.annot->binder_ids; i != nullptr; i = i->next) binders++;
    printf("%srecord binders %d\n", indent, binders);
  }
  if (stmt->kind == PS_GIVEN) {
    for (const IdList *i = stmt->given.declared; i != nullptr; i = i->next) {
      LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(i->id), env);
      printf("%sgiven %s\n", indent, var != nullptr ? var->name : "?");
    }
  }
}

// The assertion items that belong to a specification.
void PrintItems(const ParsedAssertItem *items, const char *label) {
  for (const ParsedAssertItem *item = items; item != nullptr; item = item->next) {
    if (item->spec_name == nullptr) continue;
    char *text = ParsedAssertionToString(item->assertion);
    printf("  %s %s: %s\n", label, item->spec_name, text);
    free(text);
  }
}

// A loop invariant written before its loop is checked with the loop, the
// next piece: its items are shown under that piece. The builder may release
// the invariant after that, so it is looked at only then.
const PartialStmt *pending_invariant = nullptr;

// The per-specification results of the annotation checks.
void PrintSpecCopies(const PartialStmt *stmt, SymbolEnv *env) {
  if (pending_invariant != nullptr && pending_invariant->checked) {
    PrintItems(pending_invariant->inv.items, "invariant item");
  }
  pending_invariant = nullptr;
  if (stmt->kind == PS_INV && !stmt->checked) pending_invariant = stmt;
  if (stmt->kind == PS_INV) PrintItems(stmt->inv.items, "item");
  if (stmt->kind == PS_ASSERT) PrintItems(stmt->assert_stmt.items, "item");
  PrintAnnotationResult(stmt, env, "  ");
  for (const PartialStmt *copy = stmt->spec_copies; copy != nullptr; copy = copy->next) {
    char *text = PartialStmtToString(copy);
    printf("  copy %s %s", NameOr(copy->spec_name, "?"), text);
    if (text[0] == '\0' || text[strlen(text) - 1] != '\n') printf("\n");
    free(text);
    PrintAnnotationResult(copy, env, "    ");
  }
}

void PrintPiece(const PartialStmt *stmt, SymbolEnv *env) {
  char *text = PartialStmtToString(stmt);
  printf("piece %s", text);
  if (text[0] == '\0' || text[strlen(text) - 1] != '\n') printf("\n");
  free(text);
  std::string exec = exec_text::ExecText(stmt, env);
  if (!exec.empty()) printf("  exec %s\n", exec.c_str());
  fputs(call_annot_text::CallAnnotLines(stmt, env).c_str(), stdout);
  PrintSpecCopies(stmt, env);
}

void PrintTree(func_info *func, ASTBuilder *, PSTreeNode *tree, SymbolEnv *) {
  pending_invariant = nullptr;
  printf("tree %s\n", func != nullptr && func->name != nullptr ? func->name : "?");
  PSTreePrint(stdout, tree);
}

int32_t BranchCount(const AssertionList *list) {
  int32_t n = 0;
  for (; list != nullptr; list = list->next) n++;
  return n;
}

// One line per specification of the function's list, then one per
// instance of a definition.
void PrintSpecs(const func_info *func, SymbolEnv *env) {
  for (const FuncSpec *spec = func->specs; spec != nullptr; spec = spec->next) {
    const char *fp = "-";
    if (spec->fp_spec_id != 0) {
      LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(spec->fp_spec_id), env);
      const char *shown = var != nullptr ? EnvFindCoqRenaming(var->name, env) : nullptr;
      fp = shown != nullptr ? shown : "?";
    }
    printf("  spec %s from %s with %llu require %d ensure %d fpspec %s\n", spec->name,
           NameOr(spec->derived_by, "-"), static_cast<unsigned long long>(spec->with_count),
           BranchCount(spec->require), BranchCount(spec->post.ensure), fp);
  }
  for (const SpecInstance *i = FuncDefInstanceList(func); i != nullptr; i = i->next) {
    printf("  instance %s\n", i->opened.spec != nullptr ? i->opened.spec->name : "?");
  }
}

void PrintFunction(const func_info *func, SymbolEnv *env) {
  if (func->progvar == nullptr) return;
  PrintDecl("function", func->progvar->ctype, func->name,
            func->instances != nullptr ? " defined" : " declared");
  PrintSpecs(func, env);
}

// Every entity with an id in [printed_below, next id), in id order. Fields
// and address variables are shown with their owners or not at all.
void PrintNewEntities(SymbolEnv *env) {
  int32_t end = static_cast<int32_t>(env->tables.next_id);
  for (int32_t id = printed_below; id < end; id++) {
    if (ProgVar *var = EnvFindProgVarById(id, env)) {
      if (var->kind == PROGVAR_GLOBAL) PrintDecl("object", var->ctype, var->name, "");
    } else if (TypeAliasInfo *alias = EnvFindTypeAliasById(id, &env->tables)) {
      PrintDecl("typedef", alias->ctype, alias->name, "");
    } else if (RecordInfo *s = EnvFindStructById(id, env)) {
      PrintRecord(s);
    } else if (RecordInfo *u = EnvFindUnionById(id, env)) {
      PrintRecord(u);
    } else if (EnumInfo *e = EnvFindEnumById(id, env)) {
      PrintEnum(e);
    } else if (EnumeratorInfo *en = EnvFindEnumeratorById(id, &env->tables)) {
      printf("enumerator %s = %d\n", en->name, en->value);
    } else if (func_info *func = EnvFindFuncInfoById(id, env)) {
      PrintFunction(func, env);
    }
  }
  printed_below = end;
}

// A definition that completes an earlier tag or function makes no new
// entity; it is shown again in its new state.
void PrintCompleted(PartialProgram *item, func_info *defined, SymbolEnv *env) {
  if (item->kind == PP_STRUCT_DEF || item->kind == PP_UNION_DEF) {
    RecordInfo *record = item->record.tag != nullptr
                             ? EnvLookupRecordTagInnermost(item->record.tag, &env->ephemeral)
                             : nullptr;
    if (record != nullptr && record->id < printed_below) PrintRecord(record);
  } else if (item->kind == PP_ENUM_DEF && item->enum_def.tag != nullptr) {
    EnumInfo *info = EnvLookupEnumTagInnermost(item->enum_def.tag, &env->ephemeral);
    if (info != nullptr && info->id < printed_below) PrintEnum(info);
  } else if (defined != nullptr && defined->id < printed_below) {
    PrintFunction(defined, env);
  }
}

// The logic entities a logic declaration made (ids from printed_below on):
// Extern symbols, projections, separation definitions and logic type names.
void PrintNewLogicEntities(SymbolEnv *env) {
  int32_t end = static_cast<int32_t>(env->tables.next_id);
  for (int32_t id = printed_below; id < end; id++) {
    if (LogicVar *var = EnvFindLogicVarById(id, env)) {
      bool shown = var->category == LOGIC_SEPDEF || var->category == LOGIC_PROJ ||
                   var->category == LOGIC_EXTERN;
      if (shown) printf("logic %s : %s\n", var->name, cpatype_test::SignatureText(var, env).c_str());
    } else if (atype *type = EnvFindAtypeById(id, env)) {
      if (type->is_const) printf("logic type %s\n", type->name);
    }
  }
}

// --specs: "function NAME", then the function's whole specification list
// as it stands.
void PrintLoweredSpecs(const func_info *func, SymbolEnv *env) {
  printf("function %s\n", func->name);
  PrintIndentLevel += 2;
  for (const FuncSpec *spec = func->specs; spec != nullptr; spec = spec->next) {
    UnicodePrintFuncSpecTop(spec, env);
  }
  PrintIndentLevel -= 2;
}

// --specs: the functions an item entered, in id order, or the earlier one
// whose head it repeats (name: the head's declared name, or null).
void PrintItemSpecs(const PartialProgram *item, const char *name, func_info *defined,
                    SymbolEnv *env) {
  // The function table lists its entries newest first, each made with the
  // next id: the ones the item made head it. Looking up every id the item
  // handed out instead would cost a search per logic variable too.
  std::vector<func_info *> made;
  for (const HashMapEntry *e = env->tables.funcs->newest; e != nullptr; e = e->older) {
    func_info *func = static_cast<func_info *>(e->value);
    if (func->id < printed_below) break;
    made.push_back(func);
  }
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    if ((*it)->progvar != nullptr) PrintLoweredSpecs(*it, env);
  }
  func_info *repeated = defined;
  if (repeated == nullptr && name != nullptr &&
      (item->kind == PP_FUNC_DECL || item->kind == PP_FUNC_DEF)) {
    EnvBinding *binding = EnvLookupBinding(name, env);
    if (binding != nullptr && binding->kind == ENV_BIND_PROGVAR) repeated = binding->progvar->func;
  }
  if (repeated != nullptr && repeated->id < printed_below) PrintLoweredSpecs(repeated, env);
  printed_below = static_cast<int32_t>(env->tables.next_id);
}

void OnItem(PartialProgram *item, SymbolEnv *env) {
  func_info *defined = SemanticProcessItem(item, OnItem, env);
  PrintCompleted(item, defined, env);
  if (item->kind == PP_LET || (item->kind >= PP_EXTERN_COQ_TYPEDEF && item->kind <= PP_EXTERN_COQ_RECORD)) {
    PrintNewLogicEntities(env);
  }
  PrintNewEntities(env);
  PartialProgramFree(item);
}

// The first item of the parse: everything before it is the prelude.
void SkipPrelude(PartialProgram *item, SymbolEnv *env) {
  if (printed_below == 0) printed_below = static_cast<int32_t>(env->tables.next_id);
  OnItem(item, env);
}

// The binder names of a group, "-" for none.
std::string GroupNames(BinderGroup *group) {
  std::string names;
  for (size_t i = 0; i < BinderGroupSize(group); i++) {
    if (!names.empty()) names += " ";
    names += NameOr(BinderGroupAt(group, i)->name, "?");
  }
  return names.empty() ? "-" : names;
}

// The derivations the report recorded, then the report itself.
void PrintReport(VerifyReport *report) {
  for (SpecDerivation *s = report->derivations; s != nullptr; s = s->next) {
    printf("derivation %s: %s <= %s, lines %d-%d\n", NameOr(s->function, "-"),
           NameOr(s->targetSpec, "-"), NameOr(s->sourceSpec, "-"),
           s->location != nullptr ? s->location->line : 0, s->endLine);
    char *types = s->parameterTypes != nullptr ? CTypeListToString(s->parameterTypes) : nullptr;
    printf("  parameter types %s\n", NameOr(types, "-"));
    free(types);
    printf("  target parameters %s, return %s\n", GroupNames(&s->targetParamGroup).c_str(),
           GroupNames(&s->targetReturnGroup).c_str());
    printf("  source parameters %s, return %s\n", GroupNames(&s->sourceParamGroup).c_str(),
           GroupNames(&s->sourceReturnGroup).c_str());
  }
  VerifyReportPrintJson(report);
  printf("\n");
}

// --specs: every item checked, then the specifications of its function
// heads. The head's name is copied first: the checks take its declarator
// apart.
void OnItemSpecs(PartialProgram *item, SymbolEnv *env) {
  const ParsedTypeName *head =
      item->kind == PP_FUNC_DECL || item->kind == PP_FUNC_DEF ? item->func.type_name : nullptr;
  const char *written = head != nullptr ? ParsedDeclaratorName(head->declarator) : nullptr;
  std::string name = written != nullptr ? written : "";
  func_info *defined = SemanticProcessItem(item, OnItemSpecs, env);
  PrintItemSpecs(item, written != nullptr ? name.c_str() : nullptr, defined, env);
  PartialProgramFree(item);
}

void SkipPreludeSpecs(PartialProgram *item, SymbolEnv *env) {
  if (printed_below == 0) printed_below = static_cast<int32_t>(env->tables.next_id);
  OnItemSpecs(item, env);
}

// --coq-specs: every item checked, nothing printed.
void OnItemQuiet(PartialProgram *item, SymbolEnv *env) {
  SemanticProcessItem(item, OnItemQuiet, env);
  PartialProgramFree(item);
}

void PrintCoqSpecs(SymbolEnv *env) {
  CoqProofNameListNew();
  CoqPrintSpecModules(env, stdout);
  printf("--- entailments\n");
  char *manual = nullptr;
  size_t size = 0;
  FILE *manual_stream = open_memstream(&manual, &size);
  CoqPrintSpecEntailments(env, stdout, manual_stream);
  fclose(manual_stream);
  printf("--- manual\n%s", manual);
  free(manual);
  CoqProofNamesReset();
}

}  // namespace

int main(int argc, char **argv) {
  VerifyReportInstallSink();
  // Named assertions (x@pre) are evaluated and checked as in a run.
  VcCheckInstallHooks();
  int i = 1;
  bool json = false;
  bool coq_specs = false;
  ParasSyntaxOnly = 1;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; i++) {
    if (strcmp(argv[i], "--no-CRules") == 0) {
      ParasNoCRules = 1;
    } else if (strcmp(argv[i], "--specs") == 0) {
      specs_only = true;
    } else if (strcmp(argv[i], "--arch") == 0 && i + 1 < argc &&
               (strcmp(argv[i + 1], "32") == 0 || strcmp(argv[i + 1], "64") == 0)) {
      ParasArch = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--coq-specs") == 0) {
      coq_specs = true;
    } else if (strcmp(argv[i], "--CRules") == 0 && i + 1 < argc) {
      ParasCRulesModule = argv[++i];
    } else if (strcmp(argv[i], "--json") == 0) {
      json = true;
    } else {
      i = argc;
    }
  }
  if (i >= argc) {
    fprintf(stderr,
            "usage: tool_semcheck [--arch 32|64] [--no-CRules] [--CRules MODULE] [--json] [--specs] "
            "[--coq-specs] file [include folder]...\n");
    return 2;
  }
  const char *file = argv[i++];
  StringList *folders = StringListNew();
  for (; i < argc; i++) StringListAppend(xstrdup(argv[i]), folders);
  SetIncludeFolders(folders);
  SetCurrentInputPath(file);
  SymbolEnv env{};
  if (json) {
    JsonOutput = 1;
    VerifyReportSetFile(VerifyReportCurrent(), file);
  }
  VerifyReportSetEnvironment(VerifyReportCurrent(), &env);
  SemanticSetBodyHooks(BodyDriverHooks{PrintPiece, PrintTree});
  if (specs_only || coq_specs) SemanticSetBodyHooks(BodyDriverHooks{});
  if (coq_specs) {
    SemanticCheckFile(file, &env, OnItemQuiet);
    PrintCoqSpecs(&env);
  } else {
    SemanticCheckFile(file, &env, specs_only ? SkipPreludeSpecs : SkipPrelude);
    printf("end\n");
  }
  if (json) PrintReport(VerifyReportCurrent());
  VerifyReportSetEnvironment(VerifyReportCurrent(), nullptr);
  EnvFreeAtExit(&env);
  SetIncludeFolders(nullptr);
  SetCurrentInputPath(nullptr);
  return 0;
}
