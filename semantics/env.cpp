// The symbol environment: tables, ids, entities and bindings. Levels, scopes
// and lookups: env_scopes.cpp.
#include "semantics/env.h"

#include <cstdlib>
#include <cstring>

#include "SymExec/SymExec/InlineAsm.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/lower.h"
#include "assertions/record_names.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/id_table.h"
#include "common/list.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "semantics/env_internal.h"
#include "semantics/func_specs.h"

// ---- Map helpers -----------------------------------------------------------

HashMap *EnvStringMapNew(void (*release_value)(void *)) {
  return HashMapNew(StrKeyHash, StrKeyEqual, StrKeyFree, release_value);
}

HashMap *EnvBorrowedStringMapNew() { return HashMapNew(StrKeyHash, StrKeyEqual, nullptr, nullptr); }

HashMap *EnvIdMapNew(void (*release_value)(void *)) {
  return HashMapNew(IdKeyHash, IdKeyEqual, IdKeyNoFree, release_value);
}

void *EnvMapFindString(HashMap *map, const char *name, bool *found) {
  int hit = 0;
  void *value = map != nullptr && name != nullptr ? HashMapFind(map, const_cast<char *>(name), &hit)
                                                  : nullptr;
  if (found != nullptr) *found = hit != 0;
  return value;
}

void *EnvMapFindId(HashMap *map, int32_t id) {
  if (map == nullptr) return nullptr;
  return HashMapFind(map, IntToHashKey(id), nullptr);
}

void EnvMapPutId(HashMap *map, int32_t id, void *value) {
  HashMapInsert(map, IntToHashKey(id), value);
}

void EnvMapFree(HashMap *map) {
  if (map != nullptr) HashMapFree(map);
}

namespace {

// Releases a whole table from its oldest entry to its newest. At the end of
// a run the tables are large, and the grouped order of HashMapClear visits
// the entries (and the trees they hold) scattered over the heap: in age
// order the releases mostly walk memory the way it was handed out.
void EnvTableFree(HashMap *map) {
  if (map == nullptr) return;
  HashMapEntry *oldest = map->newest;
  while (oldest != nullptr && oldest->older != nullptr) oldest = oldest->older;
  for (HashMapEntry *e = oldest; e != nullptr; e = e->newer) {
    if (map->release_key != nullptr) map->release_key(e->key);
    if (map->release_value != nullptr) map->release_value(e->value);
  }
  map->release_key = nullptr;
  map->release_value = nullptr;
  HashMapFree(map);
}

}  // namespace

void EnvMapForEachValue(HashMap *map, void (*visit)(void *value, void *data), void *data) {
  if (map == nullptr) return;
  for (HashMapEntry *entry = map->newest; entry != nullptr;) {
    HashMapEntry *older = entry->older;
    visit(entry->value, data);
    entry = older;
  }
}

namespace {

const char *const kPath = "semantics/env";

// ---- Entity release (the tables own every entity) -------------------------

// Program and logic variables carry their names in their own blocks
// (WithName), so the name goes with the record.
void FreeProgVar(void *p) {
  ProgVar *var = static_cast<ProgVar *>(p);
  CTypeRelease(var->ctype);
  free(var);
}

void FreeLogicVar(void *p) {
  LogicVar *var = static_cast<LogicVar *>(p);
  LogicVarTypeClear(var);
  ExprValFree(var->array_length);
  CTypeRelease(var->array_ctype);
  free(var);
}

void FreeTypeAlias(void *p) {
  TypeAliasInfo *alias = static_cast<TypeAliasInfo *>(p);
  free(alias->name);
  CTypeRelease(alias->ctype);
  free(alias);
}

// A func_info borrows its name from its ProgVar; it owns its specification
// chain and the instance record of a definition.
void FreeFuncInfo(void *p) {
  func_info *func = static_cast<func_info *>(p);
  CTypeRelease(func->result);
  CTypeListFree(func->params);
  FuncDefInstancesFree(func->instances);
  FuncSpecListFree(func->specs);
  free(func);
}

void FreeRecord(void *p) {
  RecordInfo *record = static_cast<RecordInfo *>(p);
  free(record->name);
  free(record);
}

void FreeEnum(void *p) {
  EnumInfo *info = static_cast<EnumInfo *>(p);
  free(info->name);
  free(info);
}

void FreeEnumerator(void *p) {
  EnumeratorInfo *info = static_cast<EnumeratorInfo *>(p);
  free(info->name);
  free(info);
}

void FreeField(void *p) {
  FieldInfo *field = static_cast<FieldInfo *>(p);
  free(field->name);
  CTypeRelease(field->ctype);
  SourceLocationFree(field->bitfield_at);
  free(field);
}

void FreeSepDef(void *p) {
  SepDefInfo *sepdef = static_cast<SepDefInfo *>(p);
  free(sepdef->name);
  IdListFree(sepdef->type_params);
  AssertionListFree(sepdef->body);
  free(sepdef);
}

void FreeAtypeDecl(void *p) { AtypeDeclFree(static_cast<atype *>(p)); }

void FreeProjection(void *p) {
  ProjectionInfo *projection = static_cast<ProjectionInfo *>(p);
  free(projection->name);
  free(projection);
}

void FreeAsmUnit(void *p) { AsmUnitFree(static_cast<AsmUnit *>(p)); }

void FreeBinding(void *p) { free(p); }

// Program and logic variables share one slot table, as their ids never
// collide: a slot word with the low bit set is a ProgVar, any other a
// LogicVar (both records are word-aligned).
constexpr uintptr_t kProgVarTag = 1;

void *TagProgVar(ProgVar *var) {
  return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(var) | kProgVarTag);
}

ProgVar *AsProgVar(void *word) {
  uintptr_t bits = reinterpret_cast<uintptr_t>(word);
  return (bits & kProgVarTag) != 0 ? reinterpret_cast<ProgVar *>(bits & ~kProgVarTag) : nullptr;
}

LogicVar *AsLogicVar(void *word) {
  uintptr_t bits = reinterpret_cast<uintptr_t>(word);
  return (bits & kProgVarTag) == 0 ? static_cast<LogicVar *>(word) : nullptr;
}

void FreeVar(void *word) {
  if (ProgVar *var = AsProgVar(word)) {
    FreeProgVar(var);
  } else {
    FreeLogicVar(word);
  }
}

// Releases the variables in id order, oldest first, as EnvTableFree does for
// a map.
void VarTableFree(IdTable *table) {
  int32_t id = 0;
  while (void *word = IdTableNext(table, &id)) FreeVar(word);
  IdTableFree(table);
}

// The entries made since first_id, newest first, stopping at the first older
// one.
void ReleaseMapFrom(int32_t first_id, HashMap *map) {
  // The newest entry heads its bucket's chain, so each removal is one step.
  while (map->newest != nullptr && HashKeyToInt(map->newest->key) >= first_id) {
    void *value = HashMapRemove(map, map->newest->key, nullptr);
    if (map->release_value != nullptr) map->release_value(value);
  }
}


EnvScope *InnermostScope(SymbolEnv *env) {
  if (env == nullptr || env->ephemeral == nullptr || env->ephemeral->scope == nullptr) {
    FatalInternalError("symbol environment has no scope to bind in");
  }
  return env->ephemeral->scope;
}

// An explicit id raises the counter past itself; the prelude asks only for
// positive ids, and a negative one would wrap the counter.
void CheckExplicitId(int32_t id, EnvTables *tables) {
  ORVO_CHECK_AT(kPath, id > 0);
  if (static_cast<uint32_t>(id) >= tables->next_id) {
    tables->next_id = static_cast<uint32_t>(id) + 1;
  }
}

// A zero-filled record with a copy of name (null stays null) right behind it
// in the same block: there are tens of thousands of variables and bindings,
// and a name of its own would be one more allocation each. Nothing renames
// one.
template <typename T>
T *WithName(const char *name, char **slot) {
  size_t name_size = name != nullptr ? strlen(name) + 1 : 0;
  T *record = static_cast<T *>(xmalloc(sizeof(T) + name_size));
  memset(static_cast<void *>(record), 0, sizeof(T));
  if (name != nullptr) {
    *slot = reinterpret_cast<char *>(record + 1);
    memcpy(*slot, name, name_size);
  }
  return record;
}

LogicVar *NewLogicVarRecord(LogicVarCategory category, const char *name, int32_t id) {
  char *copy = nullptr;
  LogicVar *var = WithName<LogicVar>(name, &copy);
  var->name = copy;
  var->category = category;
  var->id = id;
  return var;
}

void SetLogicVarType(LogicVar *var, TypeParamList *type_params, Atype *type) {
  if (var->category == LOGIC_EXTERN) {
    LogicVarTypeSet(var, type_params, type);
  } else {
    LogicVarTypeSetInferred(var, type_params, type);
  }
}

// The address variable of a program variable, with the id reserved for it:
// "%s_p", LOGIC_FREE, type Z.
LogicVar *NewAddressVar(ProgVar *var, const char *display_name, EnvTables *tables) {
  char *name = xformat("%s_p", display_name != nullptr ? display_name : "");
  LogicVar *addr = NewLogicVarRecord(LOGIC_FREE, name, var->addr_id);
  free(name);
  LogicVarTypeSetMono(addr, CoreTypeNewFreeRef(1));
  addr->owner = var;
  IdTablePut(&tables->vars, addr->id, addr);
  var->addr_var = addr;
  return addr;
}

// The record and its id, then the id of its address variable.
ProgVar *NewProgVarRecord(ProgVarKind kind, const char *name, CType *ctype, SymbolEnv *env) {
  char *copy = nullptr;
  ProgVar *var = WithName<ProgVar>(name, &copy);
  var->name = copy;
  var->kind = kind;
  var->id = EnvNextId(&env->tables);
  var->addr_id = EnvNextId(&env->tables);
  var->ctype = ctype;
  if (ctype != nullptr) ctype->references++;
  IdTablePut(&env->tables.vars, var->id, TagProgVar(var));
  return var;
}

// The program variable whose address variable has this id and is not made
// yet, else null.
ProgVar *UnmadeAddressOwner(int32_t id, EnvTables *tables) {
  if (id <= 1) return nullptr;
  ProgVar *owner = AsProgVar(IdTableFind(&tables->vars, id - 1));
  return owner != nullptr && owner->addr_id == id && owner->addr_var == nullptr ? owner : nullptr;
}

RecordInfo *NewRecord(int32_t is_union, const char *name, int32_t defined, EnvTables *tables) {
  RecordInfo *record = Zalloc<RecordInfo>();
  record->is_union = is_union;
  record->id = EnvNextId(tables);
  record->defined = defined;
  record->name =
      xstrdup(name != nullptr ? name : (is_union ? "<anonymous union>" : "<anonymous struct>"));
  EnvMapPutId(is_union ? tables->unions : tables->structs, record->id, record);
  return record;
}

EnumInfo *NewEnum(const char *name, int32_t defined, EnvTables *tables) {
  EnumInfo *info = Zalloc<EnumInfo>();
  info->id = EnvNextId(tables);
  info->defined = defined;
  info->name = xstrdup(name);
  EnvMapPutId(tables->enums, info->id, info);
  return info;
}

atype *NewAtypeRecord(const char *name, Kind *kind, int32_t id, int32_t is_const) {
  atype *decl = Zalloc<atype>();
  decl->is_const = is_const;
  decl->name = xstrdup(name);
  decl->id = id;
  decl->kind = kind;
  return decl;
}

Atype *BuiltinConst(int32_t id, EnvTables *tables, const char *caller) {
  atype *decl = EnvFindAtypeById(id, tables);
  if (decl == nullptr) FatalInternalError("%s: built-in atype %d is missing", caller, id);
  return AtypeNewConst(decl);
}

}  // namespace

// ---- Scopes ----------------------------------------------------------------

namespace {

// A scope and its seven maps come as one allocation: blocks open and close
// by the thousand, and each would otherwise cost eight.
struct ScopeBlock {
  EnvScope scope;  // first, so that the scope's address is the block's
  HashMap idents, record_tags, enum_tags, fields, atypes, logic_type_defs, projections;
};

}  // namespace

EnvScope *EnvScopeNew() {
  ScopeBlock *block = Zalloc<ScopeBlock>();
  EnvScope *scope = &block->scope;
  HashMapInit(&block->idents, StrKeyHash, StrKeyEqual, nullptr, FreeBinding);
  HashMapInit(&block->record_tags, StrKeyHash, StrKeyEqual, nullptr, nullptr);
  HashMapInit(&block->enum_tags, StrKeyHash, StrKeyEqual, nullptr, nullptr);
  HashMapInit(&block->fields, StrKeyHash, StrKeyEqual, nullptr, nullptr);
  HashMapInit(&block->atypes, StrKeyHash, StrKeyEqual, nullptr, nullptr);
  HashMapInit(&block->logic_type_defs, StrKeyHash, StrKeyEqual, StrKeyFree, AtypeFree);
  HashMapInit(&block->projections, StrKeyHash, StrKeyEqual, nullptr, nullptr);
  scope->idents = &block->idents;
  scope->record_tags = &block->record_tags;
  scope->enum_tags = &block->enum_tags;
  scope->fields = &block->fields;
  scope->atypes = &block->atypes;
  scope->logic_type_defs = &block->logic_type_defs;
  scope->projections = &block->projections;
  return scope;
}

void EnvScopeFree(EnvScope *scope) {
  if (scope == nullptr) return;
  EnvGivenBinding *given = scope->givens;
  while (given != nullptr) {
    EnvGivenBinding *next = given->next;
    free(given->spec_name);
    free(given);
    given = next;
  }
  // The maps are part of the scope's block: cleared, not freed.
  HashMapClear(scope->idents);
  HashMapClear(scope->record_tags);
  HashMapClear(scope->enum_tags);
  HashMapClear(scope->fields);
  HashMapClear(scope->atypes);
  HashMapClear(scope->logic_type_defs);
  HashMapClear(scope->projections);
  free(reinterpret_cast<ScopeBlock *>(scope));
}

// The name maps of a scope borrow their keys except the identifier and logic
// type definition maps; those are keyed by copies. An identifier's copy
// follows its binding in one block, which the map frees as the value.
EnvBinding *EnvBindInScope(EnvScope *scope, const char *name, EnvBindingKind kind, void *entity) {
  char *key = nullptr;
  EnvBinding *binding = WithName<EnvBinding>(name, &key);
  binding->kind = kind;
  binding->entity = entity;
  HashMapInsert(scope->idents, key, binding);
  return binding;
}

// ---- Lifecycle ---------------------------------------------------------------

void EnvInit(SymbolEnv *env) {
  memset(static_cast<void *>(env), 0, sizeof(SymbolEnv));
  env->at_file_scope = 1;
  EnvTables *t = &env->tables;
  t->asm_units = EnvIdMapNew(FreeAsmUnit);
  IdTableInit(&t->vars);
  t->type_aliases = EnvIdMapNew(FreeTypeAlias);
  t->funcs = EnvIdMapNew(FreeFuncInfo);
  t->structs = EnvIdMapNew(FreeRecord);
  t->unions = EnvIdMapNew(FreeRecord);
  t->enums = EnvIdMapNew(FreeEnum);
  t->enumerators = EnvIdMapNew(FreeEnumerator);
  t->fields = EnvIdMapNew(FreeField);
  t->sepdefs = EnvIdMapNew(FreeSepDef);
  t->atypes = EnvIdMapNew(FreeAtypeDecl);
  t->projections = EnvIdMapNew(FreeProjection);
  t->next_id = 1;
  env->files = StringListNew();
  env->coq_renamings = EnvStringMapNew(free);
  env->lean_renamings = EnvStringMapNew(free);
  env->strategy_renamings = EnvStringMapNew(free);
  env->marked_names = EnvStringMapNew(nullptr);
  env->ephemeral = EnvLevelNew(nullptr, nullptr);
}

void EnvFree(SymbolEnv *env) {
  if (env == nullptr) return;
  // Levels and scopes first: they borrow the entities.
  while (env->ephemeral != nullptr) {
    EphemeralEnv *outer = env->ephemeral->outer;
    EnvLevelFree(env->ephemeral);
    env->ephemeral = outer;
  }
  EnvClearExecScopes(env);
  // The current asm invocation is borrowed from the executor.
  env->asm_invocation = nullptr;
  EnvTables *t = &env->tables;
  EnvTableFree(t->asm_units);
  VarTableFree(&t->vars);
  HashMap *maps[] = {t->type_aliases, t->funcs,       t->structs,     t->unions,
                     t->enums,        t->enumerators, t->fields,      t->sepdefs,
                     t->projections,  t->atypes};
  for (HashMap *map : maps) EnvTableFree(map);
  ExternCoqItem *item = env->extern_items;
  while (item != nullptr) {
    ExternCoqItem *next = item->next;
    free(item->text);
    free(item->file);
    free(item);
    item = next;
  }
  StringListFree(env->files);
  EnvMapFree(env->coq_renamings);
  EnvMapFree(env->lean_renamings);
  EnvMapFree(env->strategy_renamings);
  EnvMapFree(env->marked_names);
  if (env->record_names_release != nullptr) env->record_names_release(env->record_names);
  memset(static_cast<void *>(env), 0, sizeof(SymbolEnv));
}

void EnvFreeAtExit(SymbolEnv *env) {
#if defined(__SANITIZE_ADDRESS__)
  EnvFree(env);
#else
  (void)env;
#endif
}

// ---- Ids -------------------------------------------------------------------------

int32_t EnvNextId(EnvTables *tables) {
  // Ids are signed 32-bit values; running past the largest one would hand out
  // negative or repeated ids.
  if (tables->next_id > static_cast<uint32_t>(INT32_MAX)) {
    FatalInternalError("symbol environment ran out of ids");
  }
  return static_cast<int32_t>(tables->next_id++);
}

int32_t EnvNextId(SymbolEnv *env) { return EnvNextId(&env->tables); }

ProgVar *EnvFindProgVarById(int32_t id, EnvTables *tables) {
  return tables != nullptr ? AsProgVar(IdTableFind(&tables->vars, id)) : nullptr;
}

LogicVar *EnvFindLogicVarById(int32_t id, EnvTables *tables) {
  if (tables == nullptr) return nullptr;
  if (void *word = IdTableFind(&tables->vars, id)) return AsLogicVar(word);
  ProgVar *owner = UnmadeAddressOwner(id, tables);
  return owner != nullptr ? NewAddressVar(owner, owner->name, tables) : nullptr;
}

LogicVar *EnvNextLogicVar(EnvTables *tables, int32_t *id) {
  int32_t at = *id;
  while (void *word = IdTableNext(&tables->vars, &at)) {
    if (LogicVar *var = AsLogicVar(word)) {
      *id = at;
      return var;
    }
  }
  return nullptr;
}

LogicVar *EnvAddressVar(ProgVar *var, EnvTables *tables) {
  if (var->addr_var == nullptr && var->addr_id != 0) NewAddressVar(var, var->name, tables);
  return var->addr_var;
}

LogicVar *EnvAddressVar(ProgVar *var, SymbolEnv *env) { return EnvAddressVar(var, &env->tables); }

#define ENV_FIND_BY_ID(Type, Name, table)                                                      \
  Type *Name(int32_t id, EnvTables *tables) {                                                  \
    return tables != nullptr ? static_cast<Type *>(EnvMapFindId(tables->table, id)) : nullptr; \
  }
ENV_FIND_BY_ID(TypeAliasInfo, EnvFindTypeAliasById, type_aliases)
ENV_FIND_BY_ID(func_info, EnvFindFuncInfoById, funcs)
ENV_FIND_BY_ID(RecordInfo, EnvFindStructById, structs)
ENV_FIND_BY_ID(RecordInfo, EnvFindUnionById, unions)
ENV_FIND_BY_ID(EnumInfo, EnvFindEnumById, enums)
ENV_FIND_BY_ID(EnumeratorInfo, EnvFindEnumeratorById, enumerators)
ENV_FIND_BY_ID(FieldInfo, EnvFindFieldById, fields)
ENV_FIND_BY_ID(SepDefInfo, EnvFindSepDefById, sepdefs)
ENV_FIND_BY_ID(atype, EnvFindAtypeById, atypes)
ENV_FIND_BY_ID(ProjectionInfo, EnvFindProjectionById, projections)
#undef ENV_FIND_BY_ID

#define ENV_FIND_BY_ID_ENV(Type, Name)                        \
  Type *Name(int32_t id, SymbolEnv *env) {                    \
    return env != nullptr ? Name(id, &env->tables) : nullptr; \
  }
ENV_FIND_BY_ID_ENV(ProgVar, EnvFindProgVarById)
ENV_FIND_BY_ID_ENV(LogicVar, EnvFindLogicVarById)
ENV_FIND_BY_ID_ENV(func_info, EnvFindFuncInfoById)
ENV_FIND_BY_ID_ENV(RecordInfo, EnvFindStructById)
ENV_FIND_BY_ID_ENV(RecordInfo, EnvFindUnionById)
ENV_FIND_BY_ID_ENV(EnumInfo, EnvFindEnumById)
ENV_FIND_BY_ID_ENV(FieldInfo, EnvFindFieldById)
ENV_FIND_BY_ID_ENV(atype, EnvFindAtypeById)
ENV_FIND_BY_ID_ENV(ProjectionInfo, EnvFindProjectionById)
#undef ENV_FIND_BY_ID_ENV

namespace {
bool IsAnonymousTag(const char *name) { return name == nullptr || name[0] == '<'; }

struct TagCount {
  int32_t kind;
  int32_t id_bound;
  const char *name;
  int32_t count;
};

void CountTag(void *value, void *data) {
  TagCount *c = static_cast<TagCount *>(data);
  int32_t id;
  const char *name;
  if (c->kind == 3) {
    EnumInfo *info = static_cast<EnumInfo *>(value);
    id = info->id;
    name = info->name;
  } else {
    RecordInfo *record = static_cast<RecordInfo *>(value);
    id = record->id;
    name = record->name;
  }
  if (id >= c->id_bound) return;
  bool same = IsAnonymousTag(c->name) ? IsAnonymousTag(name)
                                      : (!IsAnonymousTag(name) && strcmp(name, c->name) == 0);
  if (same) c->count++;
}
}  // namespace

int32_t EnvCountSameNamedTagsBefore(int32_t kind, int32_t id_bound, const char *name,
                                    EnvTables *tables) {
  if (tables == nullptr) return 0;
  HashMap *map = kind == 1   ? tables->structs
                 : kind == 2 ? tables->unions
                 : kind == 3 ? tables->enums
                             : nullptr;
  TagCount count = {kind, id_bound, name, 0};
  EnvMapForEachValue(map, CountTag, &count);
  return count.count;
}

// ---- Built-in atype constants ---------------------------------------------------

Atype *EnvPolyTypeZ(EnvTables *t) { return BuiltinConst(1, t, "EnvPolyTypeZ"); }
Atype *EnvPolyTypeList(EnvTables *t) { return BuiltinConst(4, t, "EnvPolyTypeList"); }
Atype *EnvPolyTypeProd(EnvTables *t) { return BuiltinConst(5, t, "EnvPolyTypeProd"); }
Atype *EnvPolyTypeProp(EnvTables *t) { return BuiltinConst(6, t, "EnvPolyTypeProp"); }
Atype *EnvPolyTypeAssertion(EnvTables *t) { return BuiltinConst(7, t, "EnvPolyTypeAssertion"); }
Atype *EnvPolyTypeString(EnvTables *t) { return BuiltinConst(8, t, "EnvPolyTypeString"); }
Atype *EnvPolyTypeAscii(EnvTables *t) { return BuiltinConst(9, t, "EnvPolyTypeAscii"); }
Atype *EnvPolyTypeFp32(EnvTables *t) { return BuiltinConst(10, t, "EnvPolyTypeFp32"); }
Atype *EnvPolyTypeFp64(EnvTables *t) { return BuiltinConst(11, t, "EnvPolyTypeFp64"); }
Atype *EnvPolyTypeFp128(EnvTables *t) { return BuiltinConst(12, t, "EnvPolyTypeFp128"); }
Atype *EnvPolyTypeReal(EnvTables *t) { return BuiltinConst(13, t, "EnvPolyTypeReal"); }
Atype *EnvPolyTypeFpSpec(EnvTables *t) { return BuiltinConst(111, t, "EnvPolyTypeFpSpec"); }

Atype *EnvScalarPolyTypeOfCType(CType *ctype, EnvTables *tables) {
  CType *type = CTypeResolveAlias(ctype);
  if (type != nullptr && type->tag == CTYPE_BASIC) {
    if (type->basic.kind == CTYPE_FLOAT) return EnvPolyTypeFp32(tables);
    if (type->basic.kind == CTYPE_DOUBLE) return EnvPolyTypeFp64(tables);
    if (type->basic.kind == CTYPE_LONGDOUBLE) return EnvPolyTypeFp128(tables);
  }
  return EnvPolyTypeZ(tables);
}

Atype *EnvPolyTypeOfCType(CType *ctype, SymbolEnv *env) {
  CType *type = ctype;
  while (type != nullptr && type->tag == CTYPE_ALIAS) {
    RecordMarkFieldTypesUsed(type);
    if (type->alias == nullptr) return EnvPolyTypeZ(&env->tables);
    type = type->alias->ctype;
  }
  RecordMarkFieldTypesUsed(type);
  if (type == nullptr) return EnvPolyTypeZ(&env->tables);
  switch (type->tag) {
    case CTYPE_BASIC:
      return EnvScalarPolyTypeOfCType(type, &env->tables);
    case CTYPE_STRUCT:
    case CTYPE_UNION:
      return AtypeNewConst(EnvRecordAtype(type->record, env));
    case CTYPE_ARRAY:
      return AtypeNewApp(EnvPolyTypeList(&env->tables),
                         EnvPolyTypeOfCType(type->array.element, env));
    case CTYPE_POINTER:
    case CTYPE_ENUM:
    case CTYPE_FUNCTION:
    case CTYPE_ALIAS:
      return EnvPolyTypeZ(&env->tables);
  }
  return EnvPolyTypeZ(&env->tables);
}

atype *EnvRecordAtype(RecordInfo *record, SymbolEnv *env) {
  char *name = RecordTypeName(record, env);
  atype *decl = EnvLookupAtype(name, &env->ephemeral);
  if (decl == nullptr) decl = EnvAddAtype(name, KindStar(), env);
  free(name);
  return decl;
}

// ---- Creating entities -------------------------------------------------------------

namespace {

// The rank of a new local of the current function named name (see
// ProgVar::name_rank), counted into the function's level.
int32_t NextLocalNameRank(const char *name, EphemeralEnv *level) {
  if (name == nullptr || level == nullptr || level->global == level) return 0;
  if (level->local_names == nullptr) {
    level->local_names = HashMapNew(StrKeyHash, StrKeyEqual, StrKeyFree, nullptr);
  }
  void **slot = HashMapFindSlot(level->local_names, name);
  int32_t earlier = slot != nullptr ? static_cast<int32_t>(HashKeyToInt(*slot)) : 0;
  if (slot != nullptr) {
    *slot = IntToHashKey(earlier + 1);
  } else {
    HashMapInsert(level->local_names, xstrdup(name), IntToHashKey(1));
  }
  // A file-scope object (a global or a function) declared by now, and the
  // function being defined, may take part in the function's files, under
  // their own names.
  EphemeralEnv *global = level->global;
  bool file_scope = EnvLookupProgVar(name, &global) != nullptr ||
                    (level->function_name != nullptr && strcmp(level->function_name, name) == 0);
  return earlier + (file_scope ? 1 : 0);
}

}  // namespace

ProgVar *EnvNewProgVar(ProgVarKind kind, const char *name, CType *ctype, SymbolEnv *env) {
  EnvScope *scope = InnermostScope(env);
  RecordMarkFieldTypesUsed(ctype);
  ProgVar *shadowed = EnvLookupProgVar(name, &env->ephemeral);
  ProgVar *var = NewProgVarRecord(kind, name, ctype, env);
  var->shadowed = shadowed;
  if (kind == PROGVAR_LOCAL) var->name_rank = NextLocalNameRank(name, env->ephemeral);
  EnvBindInScope(scope, name, ENV_BIND_PROGVAR, var);
  return var;
}

char *EnvProgVarAddressName(const ProgVar *var) {
  if (var == nullptr || var->name == nullptr) return nullptr;
  if (var->name_rank == 0) return xstrdup(var->name);
  return xformat("%s#%d", var->name, var->name_rank + 1);
}

ProgVar *EnvNewLocalProgVar(const char *name, CType *ctype, SymbolEnv *env) {
  return EnvNewProgVar(PROGVAR_LOCAL, name, ctype, env);
}

ProgVar *EnvNewGlobalProgVar(const char *name, CType *ctype, SymbolEnv *env) {
  return EnvNewProgVar(PROGVAR_GLOBAL, name, ctype, env);
}

ProgVar *EnvNewFunctionProgVar(const char *name, CType *ctype, func_info *func, SymbolEnv *env) {
  ProgVar *var = EnvNewProgVar(PROGVAR_FUNCTION, name, ctype, env);
  var->func = func;
  if (func != nullptr) func->progvar = var;
  return var;
}

ProgVar *EnvNewUnboundProgVar(ProgVarKind kind, const char *display_name, CType *ctype,
                              SymbolEnv *env) {
  RecordMarkFieldTypesUsed(ctype);
  ProgVar *var = NewProgVarRecord(kind, nullptr, ctype, env);
  NewAddressVar(var, display_name, &env->tables);
  return var;
}

void EnvReleaseProgVar(ProgVar *var, SymbolEnv *env) {
  EnvTables *t = &env->tables;
  ORVO_CHECK_AT(kPath, EnvFindProgVarById(var->id, t) == var);
  if (var->addr_var != nullptr) FreeVar(IdTableRemove(&t->vars, var->addr_id));
  FreeVar(IdTableRemove(&t->vars, var->id));
}

void EnvReleaseEntitiesFrom(int32_t first_id, SymbolEnv *env) {
  EnvTables *t = &env->tables;
  ReleaseMapFrom(first_id, t->asm_units);
  IdTableRemoveFrom(&t->vars, first_id, FreeVar);
  HashMap *maps[] = {t->type_aliases, t->funcs,       t->structs,     t->unions,
                     t->enums,        t->enumerators, t->fields,      t->sepdefs,
                     t->projections,  t->atypes};
  for (HashMap *map : maps) ReleaseMapFrom(first_id, map);
}

LogicVar *EnvNewLogicVar(LogicVarCategory category, const char *name, EnvTables *tables) {
  LogicVar *var = NewLogicVarRecord(category, name, EnvNextId(tables));
  IdTablePut(&tables->vars, var->id, var);
  return var;
}

LogicVar *EnvNewLogicVar(LogicVarCategory category, const char *name, SymbolEnv *env) {
  return EnvNewLogicVar(category, name, &env->tables);
}

LogicVar *EnvAddLogicVarWithId(LogicVarCategory category, const char *name,
                               TypeParamList *type_params, Atype *type, int32_t id,
                               SymbolEnv *env) {
  if (id == 0) FatalSyntaxError("logic var id should not be 0: `%s`", name);
  // Program variables hold their ids in the same table as logic variables.
  const char *holder = nullptr;
  const char *held_as = nullptr;
  if (LogicVar *old = EnvFindLogicVarById(id, &env->tables)) {
    holder = old->name;
    held_as = LogicVarCategoryName(old->category);
  } else if (ProgVar *var = EnvFindProgVarById(id, &env->tables)) {
    holder = var->name;
    held_as = "program variable";
  }
  if (held_as != nullptr) {
    FatalSyntaxError(
        "logic var id collision: id %u requested for `%s` (%s), already used by `%s` (%s)",
        static_cast<uint32_t>(id), name, LogicVarCategoryName(category),
        holder != nullptr ? holder : "", held_as);
  }
  EnvScope *scope = InnermostScope(env);
  CheckExplicitId(id, &env->tables);
  LogicVar *var = NewLogicVarRecord(category, name, id);
  SetLogicVarType(var, type_params, type);
  EnvBindInScope(scope, name, ENV_BIND_LOGICVAR, var);
  IdTablePut(&env->tables.vars, var->id, var);
  return var;
}

LogicVar *EnvAddLogicVar(LogicVarCategory category, const char *name, TypeParamList *type_params,
                         Atype *type, SymbolEnv *env) {
  return EnvAddLogicVarWithId(category, name, type_params, type, EnvNextId(&env->tables), env);
}

LogicVar *EnvDeclareExternLogicVar(const char *name, TypeParamList *type_params, Atype *type,
                                   SymbolEnv *env) {
  return EnvAddLogicVar(LOGIC_EXTERN, name, type_params, type, env);
}

LogicVar *EnvNewFreeLogicVar(const char *name, Atype *type, SymbolEnv *env) {
  return EnvAddLogicVar(LOGIC_FREE, name, nullptr, type, env);
}

LogicVar *EnvNewUserExistsLogicVar(const char *name, TypeParamList *type_params, Atype *type,
                                   SymbolEnv *env) {
  return EnvAddLogicVar(LOGIC_USER_EXISTS, name, type_params, type, env);
}

LogicVar *EnvNewForallLogicVar(const char *name, TypeParamList *type_params, Atype *type,
                               SymbolEnv *env) {
  return EnvAddLogicVar(LOGIC_FORALL, name, type_params, type, env);
}

LogicVar *EnvNewSepDefLogicVar(const char *name, TypeParamList *type_params, Atype *type,
                               SepDefInfo *sepdef, SymbolEnv *env) {
  LogicVar *var = EnvAddLogicVar(LOGIC_SEPDEF, name, type_params, type, env);
  var->sepdef = sepdef;
  if (sepdef != nullptr) sepdef->var = var;
  return var;
}

void EnvRemoveLogicVarById(int32_t id, EnvTables *tables) {
  if (tables == nullptr) return;
  // An address variable, made or not, must not come back on the next lookup.
  if (ProgVar *owner = UnmadeAddressOwner(id, tables)) owner->addr_id = 0;
  LogicVar *var = AsLogicVar(IdTableFind(&tables->vars, id));
  if (var == nullptr) return;
  IdTableRemove(&tables->vars, id);
  if (var->owner != nullptr && var->owner->addr_var == var) {
    var->owner->addr_var = nullptr;
    var->owner->addr_id = 0;
  }
  FreeLogicVar(var);
}

TypeAliasInfo *EnvAddTypeAlias(char *name, CType *ctype, SymbolEnv *env) {
  EnvScope *scope = InnermostScope(env);
  TypeAliasInfo *alias = Zalloc<TypeAliasInfo>();
  alias->id = EnvNextId(&env->tables);
  alias->name = name;
  alias->ctype = ctype;
  if (ctype != nullptr) ctype->references++;
  EnvBindInScope(scope, name, ENV_BIND_TYPEALIAS, alias);
  EnvMapPutId(env->tables.type_aliases, alias->id, alias);
  return alias;
}

EnumeratorInfo *EnvAddEnumerator(const char *name, int32_t value, EnumInfo *owner,
                                 EnumeratorInfo *next, SymbolEnv *env) {
  EnvScope *scope = InnermostScope(env);
  EnumeratorInfo *info = Zalloc<EnumeratorInfo>();
  info->id = EnvNextId(&env->tables);
  info->name = xstrdup(name);
  info->value = value;
  info->owner = owner;
  info->next = next;
  if (owner != nullptr && value < 0) owner->has_negative = 1;
  EnvBindInScope(scope, name, ENV_BIND_ENUMERATOR, info);
  EnvMapPutId(env->tables.enumerators, info->id, info);
  return info;
}

FieldInfo *EnvAddField(const char *name, CType *ctype, RecordInfo *owner, FieldInfo *next,
                       SymbolEnv *env) {
  EnvScope *scope = InnermostScope(env);
  FieldInfo *field = Zalloc<FieldInfo>();
  field->id = EnvNextId(&env->tables);
  field->name = xstrdup(name);
  field->ctype = ctype;
  if (ctype != nullptr) ctype->references++;
  field->shadowed = EnvLookupField(name, &env->ephemeral);
  field->next = next;
  field->owner = owner;
  if (field->name != nullptr) HashMapInsert(scope->fields, field->name, field);
  EnvMapPutId(env->tables.fields, field->id, field);
  return field;
}

RecordInfo *EnvNewStructRecord(const char *name, SymbolEnv *env) {
  EnvScope *scope = InnermostScope(env);
  RecordInfo *record = NewRecord(0, name, 0, &env->tables);
  HashMapInsert(scope->record_tags, record->name, record);
  return record;
}

RecordInfo *EnvNewUnionRecord(const char *name, SymbolEnv *env) {
  EnvScope *scope = InnermostScope(env);
  RecordInfo *record = NewRecord(1, name, 0, &env->tables);
  HashMapInsert(scope->record_tags, record->name, record);
  return record;
}

RecordInfo *EnvNewAnonymousStruct(const char *name, EnvTables *tables) {
  return NewRecord(0, name, 1, tables);
}

RecordInfo *EnvNewAnonymousUnion(const char *name, EnvTables *tables) {
  return NewRecord(1, name, 1, tables);
}

EnumInfo *EnvNewEnumTag(const char *name, SymbolEnv *env) {
  EnvScope *scope = InnermostScope(env);
  EnumInfo *info = NewEnum(name, 1, &env->tables);
  if (info->name != nullptr) HashMapInsert(scope->enum_tags, info->name, info);
  return info;
}

EnumInfo *EnvNewEnumTagForward(const char *name, SymbolEnv *env) {
  EnvScope *scope = InnermostScope(env);
  EnumInfo *info = NewEnum(name, 0, &env->tables);
  if (info->name != nullptr) HashMapInsert(scope->enum_tags, info->name, info);
  return info;
}

EnumInfo *EnvNewAnonymousEnum(const char *name, EnvTables *tables) {
  return NewEnum(name, 1, tables);
}

atype *EnvAddAtypeWithId(const char *name, Kind *kind, int32_t id, SymbolEnv *env) {
  if (id == 0) FatalSyntaxError("atype id should not be 0: `%s`", name);
  if (EnvFindAtypeById(id, &env->tables) != nullptr) {
    FatalSyntaxError("atype id collision: %u for `%s`", static_cast<uint32_t>(id), name);
  }
  EnvScope *scope = InnermostScope(env);
  CheckExplicitId(id, &env->tables);
  atype *decl = NewAtypeRecord(name, kind, id, 0);
  HashMapInsert(scope->atypes, decl->name, decl);
  EnvMapPutId(env->tables.atypes, decl->id, decl);
  return decl;
}

atype *EnvAddAtype(const char *name, Kind *kind, SymbolEnv *env) {
  atype *decl = EnvAddAtypeWithId(name, kind, EnvNextId(&env->tables), env);
  decl->is_const = 1;
  return decl;
}

atype *EnvAddQuantifiedAtype(const char *name, Kind *kind, SymbolEnv *env) {
  atype *decl = EnvAddAtypeWithId(name, kind, EnvNextId(&env->tables), env);
  decl->is_const = 0;
  return decl;
}

atype *EnvNewAnonymousAtype(const char *name, Kind *kind, EnvTables *tables) {
  if (name == nullptr || kind == nullptr || tables == nullptr) {
    FatalInternalError("cannot create an incomplete anonymous type symbol");
  }
  atype *decl = NewAtypeRecord(name, kind, EnvNextId(tables), 1);
  EnvMapPutId(tables->atypes, decl->id, decl);
  return decl;
}

void EnvAddLogicTypeDef(const char *name, Atype *type, EphemeralEnv **level) {
  if (level == nullptr || *level == nullptr || (*level)->scope == nullptr) {
    FatalInternalError("EnvAddLogicTypeDef: no scope to bind in");
  }
  HashMapInsert((*level)->scope->logic_type_defs, xstrdup(name), AtypeRetain(type));
}

SepDefInfo *EnvAddSepDef(const char *name, IdList *type_params, SymbolEnv *env) {
  SepDefInfo *sepdef = Zalloc<SepDefInfo>();
  sepdef->kind = 0;
  sepdef->id = EnvNextId(&env->tables);
  sepdef->name = xstrdup(name);
  sepdef->type_params = type_params;
  EnvMapPutId(env->tables.sepdefs, sepdef->id, sepdef);
  return sepdef;
}

ProjectionInfo *EnvAddProjection(const char *name, TypeParamList *type_params, Atype *type,
                                 SymbolEnv *env) {
  EnvScope *scope = InnermostScope(env);
  ProjectionInfo *projection = Zalloc<ProjectionInfo>();
  projection->id = EnvNextId(&env->tables);
  projection->name = xstrdup(name);
  projection->shadowed = EnvLookupProjection(name, &env->ephemeral);
  LogicVar *var = EnvNewLogicVar(LOGIC_PROJ, name, &env->tables);
  LogicVarTypeSet(var, type_params, type);
  projection->var = var;
  HashMapInsert(scope->projections, projection->name, projection);
  EnvMapPutId(env->tables.projections, projection->id, projection);
  return projection;
}

func_info *EnvNewFuncInfo(char *name, CType *result, CTypeList *params, FuncSpec *specs,
                          EnvTables *tables) {
  if (result == nullptr) FatalSyntaxError("function info requires a return type");
  FuncSpecListCheckNames(specs, nullptr);
  func_info *func = Zalloc<func_info>();
  func->id = EnvNextId(tables);
  func->name = name;
  func->result = result;
  result->references++;
  func->params = params;
  func->specs = specs;
  EnvMapPutId(tables->funcs, func->id, func);
  return func;
}

func_info *EnvNewFuncInfo(char *name, CType *result, CTypeList *params, FuncSpec *specs,
                          SymbolEnv *env) {
  return EnvNewFuncInfo(name, result, params, specs, &env->tables);
}

FuncSpec *FuncInfoFindSpecByName(func_info *func, const char *name) {
  if (func == nullptr) return nullptr;
  for (FuncSpec *spec = func->specs; spec != nullptr; spec = spec->next) {
    if (spec->name == nullptr) FatalInternalError("function specification has no name");
    if (StrEqual(spec->name, name)) return spec;
  }
  return nullptr;
}

// ---- Binding existing entities --------------------------------------------------------

namespace {
EnvBinding *BindExisting(void *entity, const char *name, EnvBindingKind kind, SymbolEnv *env,
                         const char *conflict, const char *malformed) {
  if (entity == nullptr || name == nullptr) FatalSyntaxError("%s", malformed);
  EnvScope *scope = InnermostScope(env);
  bool found = false;
  EnvBinding *old = static_cast<EnvBinding *>(EnvMapFindString(scope->idents, name, &found));
  if (found) {
    if (old != nullptr && old->kind == kind && old->entity == entity) return old;
    FatalSyntaxError(conflict, name);
  }
  return EnvBindInScope(scope, name, kind, entity);
}
}  // namespace

EnvBinding *EnvBindLocalProgVar(ProgVar *var, SymbolEnv *env) {
  return BindExisting(var, var != nullptr ? var->name : nullptr, ENV_BIND_PROGVAR, env,
                      "Conflicting local variable binding `%s'.",
                      "Cannot bind malformed local variable.");
}

EnvBinding *EnvBindLogicVar(LogicVar *var, SymbolEnv *env) {
  return BindExisting(var, var != nullptr ? var->name : nullptr, ENV_BIND_LOGICVAR, env,
                      "Conflicting logic variable binding `%s'.",
                      "Cannot bind malformed logic variable.");
}

void EnvBindLogicAlias(const char *name, LogicVar *var, EphemeralEnv **level) {
  if (level == nullptr || *level == nullptr || (*level)->scope == nullptr || name == nullptr) {
    return;
  }
  EnvBinding *value = EnvLookupValueBinding(name, level);
  if (value != nullptr && value->kind == ENV_BIND_PROGVAR) return;
  EnvBindInScope((*level)->scope, name, ENV_BIND_LOGICVAR, var);
}

int32_t EnvAddGivenBinding(LogicVar *var, const char *spec_name, EphemeralEnv **level) {
  if (level == nullptr || *level == nullptr || (*level)->scope == nullptr || var == nullptr) {
    FatalInternalError("EnvAddGivenBinding: no scope to bind in");
  }
  EnvScope *scope = (*level)->scope;
  for (EnvGivenBinding *given = scope->givens; given != nullptr; given = given->next) {
    if (!StrEqual(given->spec_name, spec_name)) continue;
    LogicVar *old = given->binding.logicvar;
    if (old == nullptr || !StrEqual(old->name, var->name)) continue;
    if (old == var) return 0;
    FatalSyntaxError("Conflicting Given binding %s in specification %s",
                     var->name != nullptr ? var->name : "", spec_name != nullptr ? spec_name : "");
  }
  EnvGivenBinding *given = Zalloc<EnvGivenBinding>();
  given->spec_name = xstrdup(spec_name);
  given->binding.kind = ENV_BIND_LOGICVAR;
  given->binding.logicvar = var;
  given->next = scope->givens;
  scope->givens = given;
  return 1;
}

EnvBinding *EnvBindProgVar(ProgVar *var, SymbolEnv *env) { return EnvBindLocalProgVar(var, env); }

EnvBinding *EnvBindLogicVarName(LogicVar *var, SymbolEnv *env) { return EnvBindLogicVar(var, env); }

int32_t EnvBindGivenForSpec(LogicVar *var, const char *spec_name, EphemeralEnv **level) {
  return EnvAddGivenBinding(var, spec_name, level);
}

// ---- Names and debug output -----------------------------------------------------------

const char *EnvBindingKindName(int32_t kind) {
  switch (kind) {
    case ENV_BIND_PROGVAR:
      return "program variable or function";
    case ENV_BIND_LOGICVAR:
      return "logic variable";
    case ENV_BIND_TYPEALIAS:
      return "type";
    default:
      return "symbol";
  }
}

const char *LogicVarCategoryName(uint32_t category) {
  static const char *const kNames[] = {"LOGIC_USER_EXISTS", "LOGIC_GEN_EXISTS", "LOGIC_FORALL",
                                       "LOGIC_FREE",        "LOGIC_EXTERN",     "LOGIC_PROJ",
                                       "LOGIC_SEPDEF"};
  if (category > LOGIC_SEPDEF) return "UNKNOWN_LOGIC_VAR_CATEGORY";
  return kNames[category];
}

void EnvPrintEphemeralStack(EphemeralEnv **level) {
  if (level == nullptr || *level == nullptr) {
    printf("[DEBUG] ephemeral_env is NULL or ephs is NULL\n");
    return;
  }
  EphemeralEnv *current = *level;
  printf("\n======== EPHEMERAL STACK STRUCTURE ========\n");
  printf("ephemeral_env address: %p\n", static_cast<void *>(level));
  printf("global ephemeral_stack: %p\n\n", static_cast<void *>(current->global));
  printf("--- Ephemeral Stack Chain (outer -> inner) ---\n");
  int n = 0;
  for (EphemeralEnv *l = current; l != nullptr; l = l->outer, n++) {
    printf("\n[EPHEMERAL LEVEL %d] %p %s\n", n, static_cast<void *>(l),
           l == l->global ? "(GLOBAL)" : "");
    printf("  outer: %p\n", static_cast<void *>(l->outer));
    printf("  cur: %p\n", static_cast<void *>(l->scope));
    printf("  global: %p\n", static_cast<void *>(l->global));
    printf("  --- Scope Stack Chain in this ephemeral_stack ---\n");
    int m = 0;
    for (EnvScope *s = l->scope; s != nullptr; s = s->outer, m++) {
      printf("    [SCOPE %d] %p\n", m, static_cast<void *>(s));
      printf("      var_scope hashtable: %p\n", static_cast<void *>(s->idents));
      printf("      outer: %p\n", static_cast<void *>(s->outer));
    }
  }
  printf("=========================================\n");
}
