// The symbol environment of one translation unit.
//
// One SymbolEnv lives for the whole run and is the one place where entities
// get their ids: every table entry draws the next value of one counter
// (starting at 1; 0 is never an id), except the two explicit-id creations of
// the built-in prelude, which raise the counter past the id they ask for.
//
// The id tables own every entity; scopes only bind names to entities. Names
// are found through a stack of ephemeral levels, each with a chain of lexical
// scopes; the bottom level is the global level, whose outermost scope is the
// file scope. A lookup searches the current level's scopes from the innermost
// outwards and then the global level's; levels in between are never searched.
//
// Operations that take `EphemeralEnv **level` work on the slot of the current
// level (normally &env->ephemeral); most also have an overload taking the
// environment. Id lookups take the tables or the environment.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/id_table.h"
#include "semantics/ctype.h"

struct HashMap;
struct PtrList;
struct StringList;
struct IdList;
struct Kind;
struct Atype;
struct CoreType;
struct LogicSignature;
struct PendingLogicType;
struct FuncSpec;
struct ExprVal;
struct NamedAssertionTable;
struct BinderGroup;
struct ExecStateScope;
struct FuncDefInstances;

struct LogicVar;
struct ProgVar;
struct func_info;
struct FieldInfo;
struct EnumeratorInfo;
struct SepDefInfo;
struct AssertionList;
struct SourceLocation;

// Kinds of identifier bindings.
enum EnvBindingKind : int32_t {
  ENV_BIND_PROGVAR = 0,     // ProgVar (variable or function)
  ENV_BIND_LOGICVAR = 1,    // LogicVar
  ENV_BIND_TYPEALIAS = 2,   // TypeAliasInfo
  ENV_BIND_ENUMERATOR = 3,  // EnumeratorInfo
};

struct EnvBinding {
  EnvBindingKind kind;
  union {
    ProgVar *progvar;
    LogicVar *logicvar;
    TypeAliasInfo *alias;
    EnumeratorInfo *enumerator;
    void *entity;
  };
};

// "program variable or function", "logic variable", "type", else "symbol".
const char *EnvBindingKindName(int32_t kind);

enum LogicVarCategory : uint32_t {
  LOGIC_USER_EXISTS = 0,
  LOGIC_GEN_EXISTS = 1,
  LOGIC_FORALL = 2,
  LOGIC_FREE = 3,
  LOGIC_EXTERN = 4,
  LOGIC_PROJ = 5,
  LOGIC_SEPDEF = 6,
};
// The enumerator's name, "UNKNOWN_LOGIC_VAR_CATEGORY" for any other value.
const char *LogicVarCategoryName(uint32_t category);

enum ProgVarKind : uint32_t {
  PROGVAR_GLOBAL = 0,
  PROGVAR_LOCAL = 1,  // local object or parameter
  PROGVAR_FUNCTION = 2,
};

// A logic type constant or constructor (flag 1), or a quantified type
// parameter (flag 0).
struct atype {
  int32_t is_const;
  char *name;  // owned
  int32_t id;
  Kind *kind;  // one reference
};

// A logic variable. Its type lives in `signature` (type parameters and a
// CoreType body) or, before first use, in `pending` (an inferred Atype not yet
// frozen). Both belong to the logic-type module, which allocates, replaces
// and clears them (LogicVarTypeSet*, LogicVarTypeClear); null means untyped.
struct LogicVar {
  uint32_t is_given;
  LogicVarCategory category;
  int32_t pre_state;  // entry-value mark of specification lowering
  int32_t id;
  char *name;  // in the record's block, freed with it
  LogicSignature *signature;
  PendingLogicType *pending;
  SepDefInfo *sepdef;     // LOGIC_SEPDEF only
  ProgVar *owner;         // address variables only
  CType *array_ctype;     // array parameter of a specification: declared type (one reference)
  ExprVal *array_length;  // ... and lowered length (owned)
  RecordInfo *record;     // record whose generated definitions this symbol belongs to
  func_info *func;        // function-pointer specification constants
  FuncSpec *spec;
};

// Every program variable has an address variable ("%s_p", LOGIC_FREE, type
// Z, owner the program variable) whose id is drawn right after its own. Most
// are never looked at (prototype parameters, locals of a body that is only
// checked), so the record is made on first lookup: EnvFindLogicVarById of
// addr_id or EnvAddressVar. An anonymous parameter's is made at once, as its
// name comes from the caller.
struct ProgVar {
  ProgVarKind kind;
  int32_t is_param;
  int32_t work[2];
  int32_t id;
  int32_t addr_id;     // id of the address variable; 0 once it was removed
  char *name;          // in the record's block; null for an anonymous parameter
  ProgVar *shadowed;   // what the name denoted when this one was created
  // How many objects of the same name come before this one in its function's
  // proof files: earlier parameters and locals of the function, and one for a
  // file-scope object of the name (a global or function declared by then, or
  // the function itself). 0 for file-scope objects and for a local whose name
  // is its function's alone. See EnvProgVarAddressName.
  int32_t name_rank;
  CType *ctype;        // one reference
  LogicVar *addr_var;  // null until first looked up
  func_info *func;     // functions only
};

struct func_info {
  int32_t id;
  char *name;         // not owned: the caller's string
  CType *result;      // one reference
  CTypeList *params;  // owned
  FuncSpec *specs;    // owned chain
  ProgVar *progvar;
  FuncDefInstances *instances;  // set for a defined function
};

// The specification instances of a defined function: the function, its
// parameter ProgVars (a PtrList, owned cells) and the list of opened
// specification instances (SpecInstance nodes, null while empty).
// NOTE: the opened instances serve only the body's annotation checks and its
// run; when the body driver leaves the function it releases them (released
// set, instances null). The record stays, as the mark of a definition.
struct FuncDefInstances {
  func_info *func;
  PtrList *params;
  void *instances;
  int32_t released;
};

struct TypeAliasInfo {
  int32_t id;
  char *name;    // owned
  CType *ctype;  // one reference
};

struct RecordInfo {
  int32_t is_union;
  int32_t id;
  int32_t defined;
  int32_t field_strategy;
  int32_t state[5];  // layout and generation marks of later passes
  char *name;        // owned; "<anonymous struct>" / "<anonymous union>"
  FieldInfo *fields;
  // Its first bit-field member, or the first one a member record or array of
  // records holds (borrowed); null when an object of the record holds none.
  FieldInfo *bitfield_member;
  uint32_t size;
  uint32_t align;
};

struct EnumInfo {
  int32_t id;
  int32_t defined;
  char *name;  // owned
  EnumeratorInfo *enumerators;
  int32_t has_negative;  // set by EnvAddEnumerator; decides the compatible integer type
};

struct EnumeratorInfo {
  int32_t id;
  char *name;  // owned
  int32_t value;
  EnumInfo *owner;
  EnumeratorInfo *next;
};

struct FieldInfo {
  int32_t id;
  char *name;    // owned
  CType *ctype;  // one reference
  int32_t offset;
  FieldInfo *shadowed;
  FieldInfo *next;
  RecordInfo *owner;
  // Where a bit-field member is declared (owned); null for any other member.
  // The width is not kept, so the member is laid out and read as a whole
  // object of its type, which the verifier must never rely on.
  SourceLocation *bitfield_at;
};

struct ProjectionInfo {
  int32_t id;
  char *name;  // owned
  LogicVar *var;
  ProjectionInfo *shadowed;
};

struct SepDefInfo {
  int32_t kind;  // the complete flag: 0 at creation, 1 once its body is stored
  int32_t id;
  char *name;  // owned
  IdList *type_params;  // the ids of its parameter logic variables
  LogicVar *var;
  AssertionList *body;  // owned; stored with the complete flag
};

enum ExternCoqItemKind : int32_t {
  EXTERN_IMPORT_COQ = 0,
  EXTERN_IMPORT_LEAN = 1,
  EXTERN_DEFINITION_COQ = 2,
  EXTERN_IMPORT_ISABELLE = 3,
  EXTERN_PRINTING_ISABELLE_NAME = 4,
};

struct ExternCoqItem {
  int32_t kind;
  char *text;  // owned
  char *file;  // owned copy, may be null
  int32_t line;
  ExternCoqItem *next;
};

// One entry of a scope's Given list: a logic variable visible only while the
// level's specification name equals spec_name.
struct EnvGivenBinding {
  char *spec_name;     // owned
  EnvBinding binding;  // always ENV_BIND_LOGICVAR
  EnvGivenBinding *next;
};

struct EnvScope {
  const char *saved_spec_name;
  EnvGivenBinding *givens;   // newest first
  HashMap *idents;           // name (in the binding's block) -> EnvBinding (owned)
  HashMap *record_tags;      // name -> RecordInfo (structs and unions)
  HashMap *enum_tags;        // name -> EnumInfo
  HashMap *fields;           // name -> FieldInfo
  HashMap *atypes;           // name -> atype
  HashMap *logic_type_defs;  // name -> Atype (one reference)
  HashMap *projections;      // name -> ProjectionInfo
  EnvScope *outer;
  // The next scope a lookup needs to search: outer, or, past scopes that
  // were empty when this one was pushed, the first that was not (or the
  // outermost). Null means outer. Scopes gain entries only while innermost
  // (or outermost), so a skipped scope stays empty while this one lives, and
  // a name looked up through a deep nest of empty blocks costs no more.
  EnvScope *searched_outer;
};

// The next scope after scope that a lookup has to search (see searched_outer).
EnvScope *EnvNextSearchedScope(const EnvScope *scope);

// One specification instance of the function being verified, as statement
// annotations see it: the name and the groups its With and parameter
// variables were opened in (borrowed from the instance, which outlives the
// run of the function).
struct EnvVerifySpec {
  const char *name;                // borrowed
  const BinderGroup *with_group;   // borrowed
  const BinderGroup *param_group;  // borrowed
  EnvVerifySpec *next;
};

struct EphemeralEnv {
  const char *spec_name;                  // not owned; selects Given bindings
  NamedAssertionTable *named_assertions;  // owned
  EnvScope *scope;                        // innermost
  func_info *current_function;
  // The function verification context: set while a function runs (nodes
  // owned, in instance order), null otherwise.
  EnvVerifySpec *verify_specs;
  EphemeralEnv *global;  // the global level points to itself
  EphemeralEnv *outer;   // null for the global level
  // A function's level: name -> how many of its parameters and locals bear
  // it so far (the count as a HashKey), made with the first.
  HashMap *local_names;
  // A function definition's level: the function's name (owned). The
  // function is bound only after its parameters, yet its files give it
  // that address, so a parameter of the name counts it.
  char *function_name;
};

void EnvVerifySpecListFree(EnvVerifySpec *list);  // null is ignored

// The two kinds that draw most ids (every program variable comes with its
// address variable) share one slot table indexed by id; the sparse kinds
// keep hash maps, whose iteration runs newest first.
struct EnvTables {
  HashMap *asm_units;
  IdTable vars;  // ProgVars and LogicVars; reached only through the functions below
  HashMap *type_aliases;
  HashMap *funcs;
  HashMap *structs;
  HashMap *unions;
  HashMap *enums;
  HashMap *enumerators;
  HashMap *fields;
  HashMap *sepdefs;
  HashMap *atypes;
  HashMap *projections;
  uint32_t next_id;
};

struct SymbolEnv {
  int32_t at_file_scope;
  void *exec_stmt;      // the statement being executed (executor's)
  void *exec_words[4];  // executor working words
  int32_t parse_start;
  uint32_t triggered_array_types;  // bits 0-9
  uint32_t loaded_array_types;     // bits 0-9
  EphemeralEnv *ephemeral;         // current level
  ExecStateScope *exec_scopes;     // innermost frame first
  // The asm invocation whose annotation the executor runs (borrowed); set
  // only while it runs one, so EnvFree finds it empty.
  void *asm_invocation;
  EnvTables tables;
  ExternCoqItem *extern_items;  // newest first
  StringList *files;
  HashMap *coq_renamings;
  HashMap *lean_renamings;
  HashMap *strategy_renamings;
  HashMap *marked_names;
  // The record-name cache of the assertion layer, freed by its own release.
  void *record_names;
  void (*record_names_release)(void *);
};

// ---- Lifecycle ----------------------------------------------------------

// Empty tables and maps, counter 1, at-file-scope 1, a global level with its
// file scope. EnvInitBuiltin (semantics/prelude.h) calls it first.
void EnvInit(SymbolEnv *env);
// Releases every level, scope, table entity and list of the environment.
// The run never needs it; tests and tools use it to end without leaks.
void EnvFree(SymbolEnv *env);
// For a process about to end: the system takes its memory back in one step,
// where freeing the environment node by node costs a sixth of a large run.
// Builds with the leak checker free it all, so a leak still shows there.
void EnvFreeAtExit(SymbolEnv *env);

// ---- Ids ----------------------------------------------------------------

int32_t EnvNextId(EnvTables *tables);
int32_t EnvNextId(SymbolEnv *env);

ProgVar *EnvFindProgVarById(int32_t id, EnvTables *tables);
LogicVar *EnvFindLogicVarById(int32_t id, EnvTables *tables);
TypeAliasInfo *EnvFindTypeAliasById(int32_t id, EnvTables *tables);
func_info *EnvFindFuncInfoById(int32_t id, EnvTables *tables);
RecordInfo *EnvFindStructById(int32_t id, EnvTables *tables);
RecordInfo *EnvFindUnionById(int32_t id, EnvTables *tables);
EnumInfo *EnvFindEnumById(int32_t id, EnvTables *tables);
EnumeratorInfo *EnvFindEnumeratorById(int32_t id, EnvTables *tables);
FieldInfo *EnvFindFieldById(int32_t id, EnvTables *tables);
SepDefInfo *EnvFindSepDefById(int32_t id, EnvTables *tables);
atype *EnvFindAtypeById(int32_t id, EnvTables *tables);
ProjectionInfo *EnvFindProjectionById(int32_t id, EnvTables *tables);

ProgVar *EnvFindProgVarById(int32_t id, SymbolEnv *env);
LogicVar *EnvFindLogicVarById(int32_t id, SymbolEnv *env);

// The next logic variable made with an id above *id, which it advances to;
// null (leaving *id alone) past the last. Start from 0 to visit all in id
// order; address variables not made yet are not visited.
LogicVar *EnvNextLogicVar(EnvTables *tables, int32_t *id);

// The text the Coq and Lean files write for var's address, &("text"): the
// name itself, unless another object of the function's files bears it (see
// name_rank), then the name, "#" and the object's number among them (2, 3,
// ...). "#" is in no C identifier, so the text is no other object's: a
// file-scope object keeps its name, and two locals of one function differ
// in their numbers. New string; null for an anonymous variable.
char *EnvProgVarAddressName(const ProgVar *var);

// The address variable of var, made on first use; null once it was removed.
LogicVar *EnvAddressVar(ProgVar *var, EnvTables *tables);
LogicVar *EnvAddressVar(ProgVar *var, SymbolEnv *env);
func_info *EnvFindFuncInfoById(int32_t id, SymbolEnv *env);
RecordInfo *EnvFindStructById(int32_t id, SymbolEnv *env);
RecordInfo *EnvFindUnionById(int32_t id, SymbolEnv *env);
EnumInfo *EnvFindEnumById(int32_t id, SymbolEnv *env);
FieldInfo *EnvFindFieldById(int32_t id, SymbolEnv *env);
atype *EnvFindAtypeById(int32_t id, SymbolEnv *env);
ProjectionInfo *EnvFindProjectionById(int32_t id, SymbolEnv *env);

// Records of a kind (1 struct, 2 union, 3 enum) with an id below the bound
// and the same name; anonymous names (null or "<...") all count as equal.
int32_t EnvCountSameNamedTagsBefore(int32_t kind, int32_t id_bound, const char *name,
                                    EnvTables *tables);

// ---- Built-in atype constants (new ATYPE_CONST Atypes, one reference) ----

Atype *EnvPolyTypeZ(EnvTables *tables);
Atype *EnvPolyTypeList(EnvTables *tables);
Atype *EnvPolyTypeProd(EnvTables *tables);
Atype *EnvPolyTypeProp(EnvTables *tables);
Atype *EnvPolyTypeAssertion(EnvTables *tables);
Atype *EnvPolyTypeString(EnvTables *tables);
Atype *EnvPolyTypeAscii(EnvTables *tables);
Atype *EnvPolyTypeFp32(EnvTables *tables);
Atype *EnvPolyTypeFp64(EnvTables *tables);
Atype *EnvPolyTypeFp128(EnvTables *tables);
Atype *EnvPolyTypeReal(EnvTables *tables);
Atype *EnvPolyTypeFpSpec(EnvTables *tables);
Atype *EnvScalarPolyTypeOfCType(CType *ctype, EnvTables *tables);
Atype *EnvPolyTypeOfCType(CType *ctype, SymbolEnv *env);
atype *EnvRecordAtype(RecordInfo *record, SymbolEnv *env);

// ---- Scopes and levels --------------------------------------------------

void EnvPushScope(EphemeralEnv **level);
void EnvPopScope(EphemeralEnv **level);
void EnvPushScope(SymbolEnv *env);
void EnvPopScope(SymbolEnv *env);
void EnvEnterEphemeralEnv(EphemeralEnv **level);
// The same, for the definition of the function name (see function_name).
void EnvEnterFunctionLevel(const char *name, EphemeralEnv **level);
void EnvLeaveEphemeralEnv(EphemeralEnv **level);
void EnvPushExecScope(SymbolEnv *env);
void EnvPopExecScope(SymbolEnv *env);
void EnvClearExecScopes(SymbolEnv *env);
// The same stack under the executor's names: the push answers the frame that
// was on top before.
ExecStateScope *EnvExecStateScopePush(SymbolEnv *env);
void EnvExecStateScopePop(SymbolEnv *env);
void EnvExecStateScopeStackFree(SymbolEnv *env);  // null is fine

// ---- Name lookups (null when nothing is bound) ---------------------------

EnvBinding *EnvLookupBinding(const char *name, EphemeralEnv **level);
ProgVar *EnvLookupProgVar(const char *name, EphemeralEnv **level);
LogicVar *EnvLookupLogicVar(const char *name, EphemeralEnv **level);
TypeAliasInfo *EnvLookupTypeAlias(const char *name, EphemeralEnv **level);
EnvBinding *EnvLookupValueBinding(const char *name, EphemeralEnv **level);
EnvBinding *EnvLookupCValueBinding(const char *name, EphemeralEnv **level);
RecordInfo *EnvLookupRecordTag(const char *name, EphemeralEnv **level);
EnumInfo *EnvLookupEnumTag(const char *name, EphemeralEnv **level);
FieldInfo *EnvLookupField(const char *name, EphemeralEnv **level);
atype *EnvLookupAtype(const char *name, EphemeralEnv **level);
Atype *EnvLookupLogicTypeDef(const char *name, EphemeralEnv **level);
ProjectionInfo *EnvLookupProjection(const char *name, EphemeralEnv **level);
EnvBinding *EnvLookupBindingInnermost(const char *name, EphemeralEnv **level);
RecordInfo *EnvLookupRecordTagInnermost(const char *name, EphemeralEnv **level);
EnumInfo *EnvLookupEnumTagInnermost(const char *name, EphemeralEnv **level);

EnvBinding *EnvLookupBinding(const char *name, SymbolEnv *env);
ProgVar *EnvLookupProgVar(const char *name, SymbolEnv *env);
LogicVar *EnvLookupLogicVar(const char *name, SymbolEnv *env);
TypeAliasInfo *EnvLookupTypeAlias(const char *name, SymbolEnv *env);
EnvBinding *EnvLookupValueBinding(const char *name, SymbolEnv *env);
EnvBinding *EnvLookupCValueBinding(const char *name, SymbolEnv *env);
RecordInfo *EnvLookupRecordTag(const char *name, SymbolEnv *env);
EnumInfo *EnvLookupEnumTag(const char *name, SymbolEnv *env);
FieldInfo *EnvLookupField(const char *name, SymbolEnv *env);
atype *EnvLookupAtype(const char *name, SymbolEnv *env);
Atype *EnvLookupLogicTypeDef(const char *name, SymbolEnv *env);
ProjectionInfo *EnvLookupProjection(const char *name, SymbolEnv *env);

// ---- Creating entities ---------------------------------------------------

ProgVar *EnvNewProgVar(ProgVarKind kind, const char *name, CType *ctype, SymbolEnv *env);
ProgVar *EnvNewLocalProgVar(const char *name, CType *ctype, SymbolEnv *env);
ProgVar *EnvNewGlobalProgVar(const char *name, CType *ctype, SymbolEnv *env);
ProgVar *EnvNewFunctionProgVar(const char *name, CType *ctype, func_info *func, SymbolEnv *env);
ProgVar *EnvNewUnboundProgVar(ProgVarKind kind, const char *display_name, CType *ctype,
                              SymbolEnv *env);
// Releases a program variable with its address variable, for a caller that
// holds the only reference: no scope binds it and no tree names its ids (the
// parameters of a declaration once its specifications are lowered). The ids
// stay used.
void EnvReleaseProgVar(ProgVar *var, SymbolEnv *env);
// Releases the entities of the id tables made since first_id was handed out,
// newest first, stopping at the first older one. For a caller that has popped
// every scope binding them and holds no other reference (the varnel worker at
// the end of a function body).
void EnvReleaseEntitiesFrom(int32_t first_id, SymbolEnv *env);

LogicVar *EnvNewLogicVar(LogicVarCategory category, const char *name, EnvTables *tables);
LogicVar *EnvNewLogicVar(LogicVarCategory category, const char *name, SymbolEnv *env);
// Explicit id (0 and taken ids are fatal); binds the name with kind 1. The
// caller's reference on type and the type-parameter list go to the variable.
LogicVar *EnvAddLogicVarWithId(LogicVarCategory category, const char *name,
                               TypeParamList *type_params, Atype *type, int32_t id, SymbolEnv *env);
LogicVar *EnvAddLogicVar(LogicVarCategory category, const char *name, TypeParamList *type_params,
                         Atype *type, SymbolEnv *env);
LogicVar *EnvDeclareExternLogicVar(const char *name, TypeParamList *type_params, Atype *type,
                                   SymbolEnv *env);
LogicVar *EnvNewFreeLogicVar(const char *name, Atype *type, SymbolEnv *env);
LogicVar *EnvNewUserExistsLogicVar(const char *name, TypeParamList *type_params, Atype *type,
                                   SymbolEnv *env);
LogicVar *EnvNewForallLogicVar(const char *name, TypeParamList *type_params, Atype *type,
                               SymbolEnv *env);
LogicVar *EnvNewSepDefLogicVar(const char *name, TypeParamList *type_params, Atype *type,
                               SepDefInfo *sepdef, SymbolEnv *env);
// Removing an address variable leaves its owner without one (addr_id 0).
void EnvRemoveLogicVarById(int32_t id, EnvTables *tables);

TypeAliasInfo *EnvAddTypeAlias(char *name, CType *ctype, SymbolEnv *env);  // takes the name
EnumeratorInfo *EnvAddEnumerator(const char *name, int32_t value, EnumInfo *owner,
                                 EnumeratorInfo *next, SymbolEnv *env);
FieldInfo *EnvAddField(const char *name, CType *ctype, RecordInfo *owner, FieldInfo *next,
                       SymbolEnv *env);
RecordInfo *EnvNewStructRecord(const char *name, SymbolEnv *env);
RecordInfo *EnvNewUnionRecord(const char *name, SymbolEnv *env);
RecordInfo *EnvNewAnonymousStruct(const char *name, EnvTables *tables);
RecordInfo *EnvNewAnonymousUnion(const char *name, EnvTables *tables);
EnumInfo *EnvNewEnumTag(const char *name, SymbolEnv *env);
EnumInfo *EnvNewEnumTagForward(const char *name, SymbolEnv *env);
EnumInfo *EnvNewAnonymousEnum(const char *name, EnvTables *tables);

// Atypes take the caller's Kind reference.
atype *EnvAddAtypeWithId(const char *name, Kind *kind, int32_t id, SymbolEnv *env);
atype *EnvAddAtype(const char *name, Kind *kind, SymbolEnv *env);
atype *EnvAddQuantifiedAtype(const char *name, Kind *kind, SymbolEnv *env);
atype *EnvNewAnonymousAtype(const char *name, Kind *kind, EnvTables *tables);

void EnvAddLogicTypeDef(const char *name, Atype *type, EphemeralEnv **level);
SepDefInfo *EnvAddSepDef(const char *name, IdList *type_params, SymbolEnv *env);
ProjectionInfo *EnvAddProjection(const char *name, TypeParamList *type_params, Atype *type,
                                 SymbolEnv *env);
func_info *EnvNewFuncInfo(char *name, CType *result, CTypeList *params, FuncSpec *specs,
                          SymbolEnv *env);
func_info *EnvNewFuncInfo(char *name, CType *result, CTypeList *params, FuncSpec *specs,
                          EnvTables *tables);
// The specification of that name, or null.
FuncSpec *FuncInfoFindSpecByName(func_info *func, const char *name);

// ---- Binding existing entities ------------------------------------------

EnvBinding *EnvBindLocalProgVar(ProgVar *var, SymbolEnv *env);
EnvBinding *EnvBindLogicVar(LogicVar *var, SymbolEnv *env);
void EnvBindLogicAlias(const char *name, LogicVar *var, EphemeralEnv **level);
// 0 when the same variable is already bound for the specification; 1 after
// adding the entry.
int32_t EnvAddGivenBinding(LogicVar *var, const char *spec_name, EphemeralEnv **level);
// The executor's names for the three bindings above.
EnvBinding *EnvBindProgVar(ProgVar *var, SymbolEnv *env);
EnvBinding *EnvBindLogicVarName(LogicVar *var, SymbolEnv *env);
int32_t EnvBindGivenForSpec(LogicVar *var, const char *spec_name, EphemeralEnv **level);

// ---- Debug --------------------------------------------------------------

void EnvPrintEphemeralStack(EphemeralEnv **level);
