/*
 * Turns the C records that the obligations use into Lean text. LeanPrintRecordDefs drives the
 * work: it first recurses into the records held by value in the fields, then writes the structure,
 * its zero value and two memory predicates, and last the array namespace if arrays of the record
 * are used. The caller's list of written ids is shared by the recursion, so a record reached
 * through several fields is written once. Size, zero value and memory layout each follow the C
 * type recursively, through arrays down to a record or scalar. Names are new strings that the code
 * frees after writing them.
 */
#include "leanprint/LeanRecords.h"

#include <cstdlib>

#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "assertions/poly_type.h"
#include "compiler/logic_type.h"
#include "assertions/record_names.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "leanprint/LeanNames.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

using RecordNameFn = char *(*)(const RecordInfo *, SymbolEnv *);

// A new string: the record name by `fn`, quoted for Lean.
char *QuotedRecordName(RecordNameFn fn, const RecordInfo *record, SymbolEnv *env) {
  // The unquoted name is freed here, while the quoted one passes to the caller, who must free it.
  char *raw = fn(record, env);
  char *quoted = LeanQuoteName(raw);
  std::free(raw);
  return quoted;
}

// The type with aliases resolved and arrays replaced by their element types.
CType *ElementCore(CType *type) {
  // Aliases are resolved again at each array level, because an element type may itself be an
  // alias. An alias of an array of S yields S, while a pointer to S stops the walk and stays a
  // pointer.
  type = CTypeResolveAlias(type);
  while (type != nullptr && type->tag == CTYPE_ARRAY) {
    type = CTypeResolveAlias(type->array.element);
  }
  return type;
}

const char *BasicSizeWord(int32_t kind) {
  // The kind is resolved for the architecture before the switch, so the case taken may differ from
  // the kind passed in. The error at the end still reports the original kind.
  switch (static_cast<CTypeBasicKind>(ArchResolveLongKind(kind))) {
    case CTYPE_VOID:
      FatalSymexecError("Lean record field has no object size");
    case CTYPE_BOOL:
      return "BOOL";
    case CTYPE_CHAR:
      return "CHAR";
    case CTYPE_UCHAR:
      return "UCHAR";
    case CTYPE_SHORT:
      return "SHORT";
    case CTYPE_USHORT:
      return "USHORT";
    case CTYPE_INT:
      return "INT";
    case CTYPE_UINT:
      return "UINT";
    case CTYPE_LONG:
    case CTYPE_LONGLONG:
      return "INT64";
    case CTYPE_ULONG:
    case CTYPE_ULONGLONG:
      return "UINT64";
    case CTYPE_INT128:
      return "INT128";
    case CTYPE_UINT128:
      return "UINT128";
    case CTYPE_FLOAT:
      return "FLOAT";
    case CTYPE_DOUBLE:
      return "DOUBLE";
    case CTYPE_LONGDOUBLE:
      return "LONGDOUBLE";
  }
  FatalSymexecError("LeanCTypeSizeof: unknown basic kind %d", kind);
}

// Goes from the C type to an annotation type and then to a polymorphic type, which the Lean type
// printer accepts. The name map is new for each call, so no variable names carry over from one
// field to the next. All three temporaries belong to this function.
void PrintFieldType(CType *ctype, SymbolEnv *env, FILE *file) {
  Atype *annot = EnvPolyTypeOfCType(ctype, env);
  PolyType *poly = AnnotTypeToPolyType(annot);
  PrintNameMap *map = PrintNameMapNew(env);
  LeanPrintPolyType(poly, env, map, file);
  PrintNameMapFree(map);
  PolyTypeFree(poly);
  AtypeRelease(annot);
}

// Writes the array predicates for elements of this record. The definitions build on one another:
// sizeA and the record's two predicates give storeA and undefstoreA, and these give the mixed and
// shape forms that the array combinators take. The predicates must already stand in the file. The
// word struct is fixed here because LeanPrintRecordDefs rejects unions before calling.
void PrintArrayModule(const RecordInfo *record, SymbolEnv *env, FILE *file) {
  char *module = RecordArrayPredName(record, env);
  char *display = RecordDisplayName(record, env);
  char *type = RecordTypeName(record, env);
  char *pred = RecordPredName(record, env);
  char *undef = RecordUndefPredName(record, env);
  LeanPrintf(file, "namespace %s\n", module);
  LeanPrintf(file, "noncomputable def sizeA : Int := sizeof(struct \"%s\")\n", display);
  // The element at index lo lies lo sizes past x, so lo = 2 gives the address x + 2 * sizeA.
  LeanPrintf(file, "noncomputable def storeA (x lo : Int) (v : %s) := %s (x + lo * sizeA) v\n",
             type, pred);
  LeanPrintf(file, "noncomputable def undefstoreA (x lo : Int) := %s (x + lo * sizeA)\n", undef);
  // The mixed form takes an optional value per element: some a stores a, and none leaves that
  // element undefined.
  LeanPrintf(file,
             "noncomputable def mixedstoreA (x lo : Int) (v : Option %s) :=\n  match v with\n"
             "  | some a => storeA x lo a\n  | none => undefstoreA x lo\n",
             type);
  // The shape form hides the stored value under rules.exp, so it takes just x and lo, like
  // undefstoreA, and fits the same undefined-array combinators below.
  LeanPrintf(file,
             "noncomputable def shapeStore (x lo : Int) := KytContext.rules.exp %s (storeA x lo)\n",
             type);
  // Each row pairs a name prefix with an element predicate. The empty prefix yields full, seg and
  // missing_i over storeA; the other yields mixed_full, mixed_seg and mixed_missing_i over
  // mixedstoreA.
  static const char *const kPrefix[2][2] = {{"", "storeA"}, {"mixed_", "mixedstoreA"}};
  for (const auto &row : kPrefix) {
    LeanPrintf(file, "noncomputable def %sfull := store_array KytContext.rules %s\n", row[0], row[1]);
    LeanPrintf(file, "noncomputable def %sseg := store_array_rec KytContext.rules %s\n", row[0],
               row[1]);
    LeanPrintf(file,
               "noncomputable def %smissing_i := store_array_missing_i_rec KytContext.rules %s\n",
               row[0], row[1]);
  }
  // The first three columns name the whole-array, segment and missing-element definitions, and the
  // last is the element predicate they share.
  static const char *const kUndef[2][4] = {
      {"undef_full", "undef_seg", "undef_missing_i", "undefstoreA"},
      {"full_shape", "seg_shape", "missing_i_shape", "shapeStore"}};
  for (const auto &row : kUndef) {
    LeanPrintf(file, "noncomputable def %s := store_undef_array KytContext.rules %s\n", row[0],
               row[3]);
    // The recursion takes its length as a natural number: lo = 2 and hi = 5 give 3, and hi below
    // lo gives 0, since toNat maps negative integers to 0.
    LeanPrintf(file,
               "noncomputable def %s (x lo hi : Int) := store_undef_array_rec KytContext.rules %s "
               "x lo hi (hi - lo).toNat\n",
               row[1], row[3]);
    LeanPrintf(file,
               "noncomputable def %s (x i lo hi : Int) := store_undef_array_missing_i_rec "
               "KytContext.rules %s x i lo hi (hi - lo).toNat\n",
               row[2], row[3]);
  }
  LeanPrintf(file, "end %s\n\n", module);
  std::free(module);
  std::free(display);
  std::free(type);
  std::free(pred);
  std::free(undef);
}

// Writes the value predicate or the undefined-value predicate as a separating conjunction of one
// store per field. type_name must already be quoted and is read just for the value form.
void PrintPredicate(RecordInfo *record, bool with_value, const char *type_name, SymbolEnv *env,
                    FILE *file) {
  char *name = QuotedRecordName(with_value ? RecordPredName : RecordUndefPredName, record, env);
  LeanPrintf(file, "noncomputable def %s (x : Int)", name);
  std::free(name);
  if (with_value) LeanPrintf(file, " (v : %s)", type_name);
  LeanPut(file, " : KytContext.rules.expr :=\n  ");
  // A record without fields owns no memory, and the definition still needs a body, so it becomes
  // emp.
  if (record->fields == nullptr) {
    LeanPut(file, "emp");
  } else {
    char *display = RecordDisplayName(record, env);
    for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
      if (f != record->fields) LeanPut(file, " **\n  ");
      StrBuf addr = StrBufNew();
      StrBufAppendF(&addr, "&(x # \"%s\" ->ₛ \"%s\")", display, f->name);
      char *value = nullptr;
      if (with_value) {
        // Memory is addressed by the C field name, but the value is read through the unique field
        // name, which must match the one LeanPrintRecordDefs gives the structure.
        char *raw = RecordUniqueFieldName(f, env);
        char *quoted = LeanQuoteName(raw);
        std::free(raw);
        StrBuf v = StrBufNew();
        StrBufAppendF(&v, "v.%s", quoted);
        std::free(quoted);
        value = StrBufDetach(&v);
        StrBufFree(&v);
      }
      LeanPrintFieldStore(f->ctype, StrBufCStr(&addr), value, 0, env, file);
      std::free(value);
      StrBufFree(&addr);
    }
    std::free(display);
  }
  LeanPut(file, "\n\n");
}

}  // namespace

// Builds the size as an expression, not a number. For int[3][4] the result is "(3 * (4 *
// sizeof(INT)))". Void, a null type and a record type without its record end the run. The caller
// frees the string.
char *LeanCTypeSizeof(CType *ctype, SymbolEnv *env) {
  CType *t = CTypeResolveAlias(ctype);
  StrBuf out = StrBufNew();
  if (t == nullptr) FatalSymexecError("Lean record field has no object size");
  switch (t->tag) {
    case CTYPE_BASIC:
      StrBufAppendF(&out, "sizeof(%s)", BasicSizeWord(t->basic.kind));
      break;
    case CTYPE_STRUCT:
    case CTYPE_UNION: {
      if (t->record == nullptr) FatalSymexecError("Lean record field has no object size");
      char *name = RecordDisplayName(t->record, env);
      StrBufAppendF(&out, "sizeof(%s \"%s\")", t->tag == CTYPE_STRUCT ? "struct" : "union", name);
      std::free(name);
      break;
    }
    case CTYPE_ENUM:
      // An enum has the size of its compatible integer type, so it goes through the same words as
      // the basic kinds.
      StrBufAppendF(&out, "sizeof(%s)", BasicSizeWord(EnumCompatibleKind(t->enum_info)));
      break;
    case CTYPE_ARRAY:
      StrBufAppendF(&out, "(%u * ", t->array.length);
      StrBufAppendOwned(&out, LeanCTypeSizeof(t->array.element, env));
      StrBufAppend(&out, ")");
      break;
    case CTYPE_POINTER:
    case CTYPE_FUNCTION:
    case CTYPE_ALIAS:
      StrBufAppend(&out, "sizeof(PTR)");
      break;
    default:
      FatalSymexecError("LeanCTypeSizeof: unknown C type tag %d", static_cast<int>(t->tag));
  }
  char *text = StrBufDetach(&out);
  StrBufFree(&out);
  return text;
}

// Each form is a single Lean argument, because LeanPrintRecordDefs puts the zeros one after
// another behind the constructor. An int[3] field gives "(List.replicate 3 (0 : Int))".
void LeanPrintFieldZero(CType *ctype, SymbolEnv *env, FILE *file) {
  CType *t = CTypeResolveAlias(ctype);
  if (t != nullptr && t->tag == CTYPE_ARRAY) {
    LeanPrintf(file, "(List.replicate %u ", t->array.length);
    LeanPrintFieldZero(t->array.element, env, file);
    LeanPut(file, ")");
    return;
  }
  if (t != nullptr && (t->tag == CTYPE_STRUCT || t->tag == CTYPE_UNION) && t->record != nullptr) {
    // Refers to the nested record's zero by name, which works because nested records are written
    // first.
    char *name = QuotedRecordName(RecordZeroFuncName, t->record, env);
    LeanPut(file, name);
    std::free(name);
    return;
  }
  if (t != nullptr && t->tag == CTYPE_BASIC) {
    if (t->basic.kind == CTYPE_FLOAT) return LeanPut(file, "(Z_to_fp32 0)");
    if (t->basic.kind == CTYPE_DOUBLE) return LeanPut(file, "(Z_to_fp64 0)");
    if (t->basic.kind == CTYPE_LONGDOUBLE) return LeanPut(file, "(Z_to_fp128 0)");
  }
  // Integers, enums, pointers and the remaining types all share the integer zero.
  LeanPut(file, "(0 : Int)");
}

// Recurses through array levels, with depth numbering the lambda variables. For int[2][3] the
// outer store has length 2 and binds base0, index0 and element0; the inner one has length 3,
// starts at "base0 + index0 * (3 * sizeof(INT))" and takes element0 as its value. Callers outside
// the recursion start at depth 0.
void LeanPrintFieldStore(CType *ctype, const char *addr, const char *value, uint32_t depth,
                         SymbolEnv *env, FILE *file) {
  CType *t = CTypeResolveAlias(ctype);
  if (t != nullptr && (t->tag == CTYPE_STRUCT || t->tag == CTYPE_UNION) && t->record != nullptr) {
    char *name =
        QuotedRecordName(value != nullptr ? RecordPredName : RecordUndefPredName, t->record, env);
    LeanPrintf(file, "(%s (%s)", name, addr);
    std::free(name);
    if (value != nullptr) LeanPrintf(file, " (%s)", value);
    LeanPut(file, ")");
    return;
  }
  if (t != nullptr && t->tag == CTYPE_ARRAY) {
    char *size = LeanCTypeSizeof(t->array.element, env);
    StrBuf element_addr = StrBufNew();
    StrBufAppendF(&element_addr, "base%u + index%u * %s", depth, depth, size);
    std::free(size);
    StrBuf element_value = StrBufNew();
    if (value != nullptr) StrBufAppendF(&element_value, "element%u", depth);
    LeanPrintf(file, "(%s KytContext.rules (fun base%u index%u",
               value != nullptr ? "store_array" : "store_undef_array", depth, depth);
    if (value != nullptr) LeanPrintf(file, " %s", StrBufCStr(&element_value));
    LeanPut(file, " => ");
    // A null value is passed down as null, so an undefined array is undefined at the innermost
    // element too.
    LeanPrintFieldStore(t->array.element, StrBufCStr(&element_addr),
                        value != nullptr ? StrBufCStr(&element_value) : nullptr, depth + 1, env,
                        file);
    LeanPrintf(file, ") (%s) %u", addr, t->array.length);
    if (value != nullptr) LeanPrintf(file, " (%s)", value);
    LeanPut(file, ")");
    StrBufFree(&element_addr);
    StrBufFree(&element_value);
    return;
  }
  Nimbratype *trans = TransType(t);
  StoreCType *store = StoreCTypeFromNimbratype(trans);
  LeanPrintf(file, "((%s) # %s %s", addr, StoreCTypeModuleName(store),
             value != nullptr ? "|-> " : "|->_");
  if (value != nullptr) LeanPrintf(file, "(%s)", value);
  LeanPut(file, ")");
  StoreCTypeFree(store);
  NimbratypeFree(trans);
}

void LeanPrintRecordDefs(RecordInfo *record, IdList **done, SymbolEnv *env, FILE *file) {
  // The id test both prevents a second definition and ends the recursion for shared field types.
  // Records that are undefined or whose values are unused leave no text.
  if (record == nullptr || !record->defined || !RecordValuesUsed(record) ||
      IdListMember(static_cast<uint32_t>(record->id), *done)) {
    return;
  }
  // This stands after the filter above, so a union whose values are not used passes without ending
  // the run.
  if (record->is_union) {
    FatalSymexecError("Lean generation of union value predicates is not supported yet");
  }
  // Lean needs a name defined before its use, so nested records come first. Pointer fields are not
  // followed, and C forbids a record to contain itself by value, so the recursion ends.
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    CType *core = ElementCore(f->ctype);
    if (core != nullptr && (core->tag == CTYPE_STRUCT || core->tag == CTYPE_UNION)) {
      LeanPrintRecordDefs(core->record, done, env, file);
    }
  }
  *done = IdListCons(static_cast<uint32_t>(record->id), *done);
  char *type = QuotedRecordName(RecordTypeName, record, env);
  char *make = QuotedRecordName(RecordMakeFuncName, record, env);
  char *zero = QuotedRecordName(RecordZeroFuncName, record, env);
  LeanPrintf(file, "structure %s where\n  %s ::\n", type, make);
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    char *raw = RecordUniqueFieldName(f, env);
    LeanPut(file, "  ");
    LeanWriteQuotedName(raw, file);
    std::free(raw);
    LeanPut(file, " : ");
    PrintFieldType(f->ctype, env, file);
    LeanPut(file, "\n");
  }
  // The export makes the constructor and the field names usable without the structure's name in
  // front.
  LeanPrintf(file, "export %s (%s", type, make);
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    char *raw = RecordUniqueFieldName(f, env);
    LeanPut(file, " ");
    LeanWriteQuotedName(raw, file);
    std::free(raw);
  }
  LeanPrintf(file, ")\n\nnoncomputable def %s : %s :=\n  %s", zero, type, make);
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    LeanPut(file, " ");
    LeanPrintFieldZero(f->ctype, env, file);
  }
  LeanPut(file, "\n\n");
  PrintPredicate(record, true, type, env, file);
  PrintPredicate(record, false, type, env, file);
  // The array namespace must follow both predicates, since its storeA and undefstoreA call them.
  if (RecordArraysUsed(record)) PrintArrayModule(record, env, file);
  std::free(type);
  std::free(make);
  std::free(zero);
}
