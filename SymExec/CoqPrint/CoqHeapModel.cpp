/*
 * Writes the Coq heap model of the C records a program uses, and separately the list of composite
 * definitions that describes their C layout. CoqPrintHeapModelFile walks the structs and then the
 * unions of the symbol environment in id order; CoqPrintRecordHeapModel first writes the records a
 * record holds by value, then hands it to PrintStruct or PrintUnion. Those two build their text
 * from small helpers that return names, cells, sizes and lemma names as strings, and a name
 * defined in one place and used in another must come from the same helper. A list of written
 * record ids is shared through the recursion, so a record is defined once and before its use.
 * CoqPrintComposites takes a separate path over the same tables, without that list and without the
 * filter on used records.
 */
#include "SymExec/CoqPrint/CoqHeapModel.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "assertions/record_names.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "semantics/ctype.h"
#include "semantics/env.h"

namespace {

// The path the field-type failures name, independent of the build folder.
const char *const kSourcePath = "SymExec/CoqPrint/CoqHeapModel.cpp";

// Declared apart from its body to carry the ORVO_PRINTF marker, which gives the positions of the
// format string (1) and of the first variadic argument (2).
std::string Format(const char *format, ...) ORVO_PRINTF(1, 2);
std::string Format(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = nullptr;
  // The result is tested before text is used, because vasprintf leaves the pointer unspecified
  // when it fails.
  if (vasprintf(&text, format, args) < 0) FatalInternalError("out of memory");
  va_end(args);
  return StrTake(text);
}

// The values of an id-keyed table in declaration (id) order.
std::vector<RecordInfo *> Records(const HashMap *map) {
  // A null table gives an empty vector, so callers can loop over the result without a test. The
  // vector holds the table's own record pointers, not copies.
  std::vector<RecordInfo *> values;
  if (map == nullptr) return values;
  for (const HashMapEntry *e = map->newest; e != nullptr; e = e->older) {
    values.push_back(static_cast<RecordInfo *>(e->value));
  }
  // The entry chain runs from newest to oldest. Sorting by id makes the output independent of
  // insertion order and puts definitions in the same order on each run.
  std::sort(values.begin(), values.end(),
            [](const RecordInfo *a, const RecordInfo *b) { return a->id < b->id; });
  return values;
}

// Also requires a resolved record pointer, so code behind this test may dereference type->record.
// A struct type without one fails the test and takes the scalar fallbacks. Aliases are not
// followed here; callers resolve them first.
bool IsRecordType(const CType *type) {
  return type != nullptr && (type->tag == CTYPE_STRUCT || type->tag == CTYPE_UNION) &&
         type->record != nullptr;
}

const char *Word(const RecordInfo *record) { return record->is_union ? "Union" : "Struct"; }

// Root of the generated names of a record. StrTake turns the returned C string into a std::string.
std::string BaseName(const RecordInfo *record, SymbolEnv *env) {
  return StrTake(RecordNameOf(record, env));
}

// With the base name point, a struct gets the type Recordpoint, the predicates StructPredpoint and
// UndefStructPredpoint, the element module StoreStructpointAsElement and the array module
// StructpointArray. A union has Union in place of Struct, except in the type name, which does not
// tell the two kinds apart.
std::string TypeName(const RecordInfo *r, SymbolEnv *env) { return "Record" + BaseName(r, env); }
std::string PredName(const RecordInfo *r, SymbolEnv *env) {
  return std::string(Word(r)) + "Pred" + BaseName(r, env);
}
std::string UndefName(const RecordInfo *r, SymbolEnv *env) {
  return std::string("Undef") + Word(r) + "Pred" + BaseName(r, env);
}
std::string ElementName(const RecordInfo *r, SymbolEnv *env) {
  return std::string("Store") + Word(r) + BaseName(r, env) + "AsElement";
}
std::string ArrayName(const RecordInfo *r, SymbolEnv *env) {
  return std::string(Word(r)) + BaseName(r, env) + "Array";
}
// Lower-case form used inside constructor names such as make_record_point and in
// zero_record_point. CoqZeroValue builds its references with it too, so both sides agree.
std::string Lower(const RecordInfo *r, SymbolEnv *env) {
  return StrTake(CoqLowerIdent(BaseName(r, env).c_str()));
}

// Per resolved basic kind: store word, array module, sizeof, alignment units.
struct BasicRow {
  const char *store;
  const char *module;
  const char *size;
  // Size as it appears in the store_align_n steps of the alignment proofs. Kinds proved through a
  // four-byte alignment lemma spell a multiple of four, so an unsigned int has "4 * 1" and a
  // 64-bit integer "4 * 2", while a short is plainly "2".
  const char *units;
};

// Expects a kind already resolved by the caller. A kind without a case gets the int row instead of
// an error.
BasicRow BasicRowOf(int32_t kind) {
  switch (kind) {
    case CTYPE_BOOL: return {"Bool", "BoolArray", "sizeof(BOOL)", "1"};
    case CTYPE_CHAR: return {"Char", "CharArray", "sizeof(CHAR)", "1"};
    case CTYPE_UCHAR: return {"UChar", "UCharArray", "sizeof(UCHAR)", "1"};
    case CTYPE_SHORT: return {"Short", "ShortArray", "sizeof(SHORT)", "2"};
    case CTYPE_USHORT: return {"UShort", "UShortArray", "sizeof(USHORT)", "2"};
    case CTYPE_UINT: return {"UInt", "UIntArray", "sizeof(UINT)", "4 * 1"};
    case CTYPE_LONGLONG: return {"Int64", "Int64Array", "sizeof(INT64)", "4 * 2"};
    case CTYPE_ULONGLONG: return {"UInt64", "UInt64Array", "sizeof(UINT64)", "4 * 2"};
    case CTYPE_INT128: return {"Int128", "Int128Array", "sizeof(INT128)", "4 * 4"};
    case CTYPE_UINT128: return {"UInt128", "UInt128Array", "sizeof(UINT128)", "4 * 4"};
    case CTYPE_FLOAT: return {"Float", "FloatArray", "sizeof(FLOAT)", "4 * 1"};
    case CTYPE_DOUBLE: return {"Double", "DoubleArray", "sizeof(DOUBLE)", "4 * 2"};
    case CTYPE_LONGDOUBLE: return {"LongDouble", "LongDoubleArray", "sizeof(LONGDOUBLE)", "16"};
    default: return {"Int", "IntArray", "sizeof(INT)", "4 * 1"};  // void, int, long
  }
}

const BasicRow kIntRow = {"Int", "IntArray", "sizeof(INT)", "4 * 1"};
// The unit count stays symbolic, equal to the sizeof text. A pointer field therefore adds the same
// term on both sides of the size equation in PrintStruct, and the proof does not depend on the
// pointer width.
const BasicRow kPtrRow = {"Ptr", "PtrArray", "sizeof(PTR)", "sizeof(PTR)"};

// The row of a scalar type; records and arrays are handled by the callers.
BasicRow ScalarRow(CType *type) {
  if (type == nullptr) return kIntRow;
  switch (type->tag) {
    case CTYPE_BASIC:
    case CTYPE_ENUM: return BasicRowOf(CTypeBasicOrEnumKind(type));
    case CTYPE_POINTER:
    case CTYPE_FUNCTION: return kPtrRow;
    case CTYPE_STRUCT:
    case CTYPE_UNION:
    case CTYPE_ARRAY:
    case CTYPE_ALIAS: return kIntRow;
  }
  return kIntRow;
}

// Builds a left-nested sum that starts at 0, so a record without fields yields "0". For an int
// followed by a char the text is "((0 + sizeof(INT)) + sizeof(CHAR))". The lemmas state their
// sizes with this exact text, so the element module can apply them without rewriting. Mutually
// recursive with CoqSizeofExpr for held records.
std::string SumOfFieldSizes(const RecordInfo *record) {
  std::string sum = "0";
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    sum = "(" + sum + " + " + StrTake(CoqSizeofExpr(f->ctype)) + ")";
  }
  return sum;
}

// The record a field holds by value, arrays followed to their element.
RecordInfo *HeldRecord(CType *type) {
  // Aliases are resolved again at each array level, since a typedef may name an array whose
  // element is another typedef. Pointers are not followed, so a list node that points to its own
  // type holds no record and the recursion in CoqPrintRecordHeapModel ends there.
  type = CTypeResolveAlias(type);
  while (type != nullptr && type->tag == CTYPE_ARRAY) type = CTypeResolveAlias(type->array.element);
  return IsRecordType(type) ? type->record : nullptr;
}

// The base variable is fixed to x, so this text is valid only inside definitions that bind x as
// the record's address, as the generated predicates do. The struct is named by its display name
// and the field by its C name, not by the unique Coq name.
std::string Address(const RecordInfo *record, const FieldInfo *field, SymbolEnv *env) {
  std::string display = StrTake(RecordDisplayName(record, env));
  return Format("&(%s # \"%s\" ->\xe2\x82\x9b \"%s\")", "x", display.c_str(), field->name);
}

// The full cell of a field; `arrow` is the blank run before the points-to arrow.
std::string FullCell(const RecordInfo *record, const FieldInfo *field, const std::string &value,
                     SymbolEnv *env, const char *arrow) {
  std::string address = Address(record, field, env);
  // One of three shapes follows: a held record uses its own predicate, which must already be
  // defined; an array uses the full predicate of its element's array module together with its
  // length, as in IntArray.full (address) 4 value; anything else is a single points-to cell with
  // the scalar's store word.
  CType *type = CTypeResolveAlias(field->ctype);
  if (IsRecordType(type)) {
    return Format("(%s (%s) %s)", PredName(type->record, env).c_str(), address.c_str(),
                  value.c_str());
  }
  if (type != nullptr && type->tag == CTYPE_ARRAY) {
    std::string module = StrTake(CoqArrayModuleName(type->array.element, env));
    return Format("(%s.full (%s) %u %s)", module.c_str(), address.c_str(), type->array.length,
                  value.c_str());
  }
  return Format("((%s) # %s%s|-> %s)", address.c_str(), ScalarRow(type).store, arrow,
                value.c_str());
}

// Mirrors the case split of FullCell without a value. The two must choose the same kind of cell
// for a field, because the store-to-undef lemma of that field rewrites one into the other.
std::string UndefCell(const RecordInfo *record, const FieldInfo *field, SymbolEnv *env) {
  std::string address = Address(record, field, env);
  CType *type = CTypeResolveAlias(field->ctype);
  if (IsRecordType(type)) {
    return Format("(%s (%s))", UndefName(type->record, env).c_str(), address.c_str());
  }
  if (type != nullptr && type->tag == CTYPE_ARRAY) {
    std::string module = StrTake(CoqArrayModuleName(type->array.element, env));
    return Format("(%s.undef_full (%s) %u)", module.c_str(), address.c_str(), type->array.length);
  }
  return Format("((%s) # %s  |->_)", address.c_str(), ScalarRow(type).store);
}

void PrintUndefPredicate(const RecordInfo *record, SymbolEnv *env, FILE *out) {
  fprintf(out, "Definition %s (x : Z) : Assertion :=\n", UndefName(record, env).c_str());
  // Without fields there is no cell to carry the closing period, so the empty heap emp is written
  // as the body. Otherwise the last field ends the definition and the earlier ones end in the
  // separating conjunction.
  if (record->fields == nullptr) {
    fputs("  emp.\n\n", out);
    return;
  }
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    fprintf(out, "  %s%s\n", UndefCell(record, f, env).c_str(), f->next != nullptr ? " **" : ".");
  }
  fputs("\n", out);
}

// Chosen from the same resolved kind as the store word of the cell it rewrites: a 64-bit signed
// integer has the store word Int64 and the lemma store_int64_undef_store_int64.
const char *StoreToUndefLemma(int32_t kind) {
  switch (kind) {
    case CTYPE_BOOL: return "store_bool_undef_store_bool";
    case CTYPE_CHAR: return "store_char_undef_store_char";
    case CTYPE_UCHAR: return "store_uchar_undef_store_uchar";
    case CTYPE_SHORT: return "store_short_undef_store_short";
    case CTYPE_USHORT: return "store_ushort_undef_store_ushort";
    case CTYPE_UINT: return "store_uint_undef_store_uint";
    case CTYPE_LONGLONG: return "store_int64_undef_store_int64";
    case CTYPE_ULONGLONG: return "store_uint64_undef_store_uint64";
    case CTYPE_FLOAT: return "store_float_undef_store_float";
    case CTYPE_DOUBLE: return "store_double_undef_store_double";
    case CTYPE_LONGDOUBLE: return "store_long_double_undef_store_long_double";
    default: return "store_int_undef_store_int";
  }
}

// Lemmas ending in align4 leave the size in units of four bytes, and FieldUndefToAlign follows
// them with a conversion step. The others reach store_align_n directly.
const char *UndefToAlignLemma(int32_t kind) {
  switch (kind) {
    case CTYPE_BOOL: return "undef_store_bool_align";
    case CTYPE_CHAR: return "undef_store_char_align";
    case CTYPE_UCHAR: return "undef_store_uchar_align";
    case CTYPE_SHORT: return "undef_store_short_align";
    case CTYPE_USHORT: return "undef_store_ushort_align";
    case CTYPE_UINT: return "undef_store_uint_align4";
    case CTYPE_LONGLONG: return "undef_store_int64_align4";
    case CTYPE_ULONGLONG: return "undef_store_uint64_align4";
    case CTYPE_FLOAT: return "undef_store_float_align4";
    case CTYPE_DOUBLE: return "undef_store_double_align4";
    case CTYPE_LONGDOUBLE: return "undef_store_long_double_align";
    default: return "undef_store_int_align4";
  }
}

// Lists the kinds that need the extra conversion after an align4 lemma. Int is named here although
// UndefToAlignLemma reaches its lemma through the default case. Changing a lemma's form there
// means changing this test too.
bool AlignsByFour(int32_t kind) {
  return kind == CTYPE_INT || kind == CTYPE_UINT || kind == CTYPE_LONGLONG ||
         kind == CTYPE_ULONGLONG || kind == CTYPE_FLOAT || kind == CTYPE_DOUBLE;
}

// Gives the lemma that turns this field's FullCell into its UndefCell. For a held record it is the
// lemma generated with that record, which is one reason why held records are written first; for an
// array it is the array module's full_to_undef_full.
std::string FieldStoreToUndef(const FieldInfo *field, SymbolEnv *env) {
  CType *type = CTypeResolveAlias(field->ctype);
  if (type == nullptr) return "store_int_undef_store_int";
  if (IsRecordType(type)) return "store_Pred" + BaseName(type->record, env) + "_to_undef";
  switch (type->tag) {
    case CTYPE_BASIC:
    case CTYPE_ENUM: return StoreToUndefLemma(CTypeBasicOrEnumKind(type));
    case CTYPE_POINTER:
    case CTYPE_FUNCTION: return "store_ptr_undef_store_ptr";
    case CTYPE_ARRAY: return StrTake(CoqArrayModuleName(type->array.element, env)) + ".full_to_undef_full";
    case CTYPE_STRUCT:
    case CTYPE_UNION:
    case CTYPE_ALIAS: return "store_int_undef_store_int";
  }
  return "store_int_undef_store_int";
}

// Returns whole proof lines, not just a lemma name, because some scalars need two steps: an
// unsigned int gives undef_store_uint_align4 followed by store_align4_to_store_align.
std::string FieldUndefToAlign(const FieldInfo *field, SymbolEnv *env) {
  CType *type = CTypeResolveAlias(field->ctype);
  if (type == nullptr) return "  sep_apply undef_store_int_align4.\n";
  if (IsRecordType(type)) {
    return "  sep_apply undefstore_Pred" + BaseName(type->record, env) + "_to_align.\n";
  }
  switch (type->tag) {
    case CTYPE_BASIC:
    case CTYPE_ENUM: {
      std::string step = Format("  sep_apply %s.\n", UndefToAlignLemma(CTypeBasicOrEnumKind(type)));
      if (AlignsByFour(CTypeBasicOrEnumKind(type))) step += "  sep_apply store_align4_to_store_align.\n";
      return step;
    }
    case CTYPE_POINTER:
    case CTYPE_FUNCTION: return "  sep_apply undef_store_ptr_align.\n";
    case CTYPE_ARRAY:
      return "  sep_apply " + StrTake(CoqArrayModuleName(type->array.element, env)) +
             ".undef_full_to_align.\n";
    case CTYPE_STRUCT:
    case CTYPE_UNION:
    case CTYPE_ALIAS: return "  sep_apply undef_store_int_align4.\n";
  }
  return "  sep_apply undef_store_int_align4.\n";
}

// Indented for use inside a module. The proof unfolds the given definitions, applies one record
// lemma and cancels, so unfolding must expose exactly the predicate and size that the lemma
// mentions.
void PrintProofBlock(const char *unfold, const std::string &lemma, FILE *out) {
  fprintf(out, "  Proof.\n    intros.\n    unfold %s.\n    sep_apply %s.\n    cancel.\n  Qed.\n\n",
          unfold, lemma.c_str());
}

// Proves that moving the base by n elements equals moving the index by n. With n = 2 and lo = 3, x
// + 2 * sizeA + 3 * sizeA becomes x + (3 + 2) * sizeA, after which both sides are identical.
void PrintShiftProof(const char *unfold, FILE *out) {
  fprintf(out,
          "  Proof.\n    intros.\n    unfold %s.\n"
          "    replace (x + n * sizeA + lo * sizeA) with (x + (lo + n) * sizeA) by lia.\n"
          "    reflexivity.\n  Qed.\n\n",
          unfold);
}

// with_proofs: the struct form; otherwise every lemma is admitted (unions).
void PrintElementModule(const RecordInfo *record, SymbolEnv *env, bool with_proofs, FILE *out) {
  // Wraps the record's predicates as array elements, with element lo at x + lo * sizeA. The
  // predicates must already be written, and with proofs the three Pred lemmas as well, since the
  // module refers to them by name.
  std::string element = ElementName(record, env);
  std::string b = BaseName(record, env);
  fprintf(out, "Module %s <: ELEMENT_STORE.\n", element.c_str());
  fprintf(out, "  Definition A := %s.\n", TypeName(record, env).c_str());
  fprintf(out, "  Definition sizeA := %s.\n", SumOfFieldSizes(record).c_str());
  fprintf(out, "  Definition storeA (x: addr) (lo: Z) (a: %s): Assertion :=\n",
          TypeName(record, env).c_str());
  fprintf(out, "    (%s (x + lo * sizeA) a).\n", PredName(record, env).c_str());
  fputs("  Definition undefstoreA (x: addr) (lo: Z): Assertion :=\n", out);
  fprintf(out, "    (%s (x + lo * sizeA)).\n\n", UndefName(record, env).c_str());
  if (!with_proofs) fputs("\n", out);
  const char *admitted = "  Proof. Admitted.\n\n";
  fputs("  Lemma store_to_undefstore : forall x lo a,\n    storeA x lo a |-- undefstoreA x lo.\n", out);
  if (with_proofs) {
    PrintProofBlock("storeA, undefstoreA", "store_Pred" + b + "_to_undef", out);
  } else {
    fputs(admitted, out);
  }
  fputs("  Lemma storeA_shift : forall x n lo a,\n"
        "    storeA (x + n * sizeA) lo a --||-- storeA x (lo + n) a.\n", out);
  if (with_proofs) {
    PrintShiftProof("storeA", out);
  } else {
    fputs(admitted, out);
  }
  fputs("  Lemma undefstoreA_shift : forall x n lo,\n"
        "    undefstoreA (x + n * sizeA) lo --||-- undefstoreA x (lo + n).\n", out);
  if (with_proofs) {
    PrintShiftProof("undefstoreA", out);
  } else {
    fputs(admitted, out);
  }
  fputs("  Lemma store_to_align : forall x lo a, storeA x lo a |-- store_align_n sizeA.\n", out);
  if (with_proofs) {
    // sizeA is unfolded together with storeA so that the goal shows the same sum of field sizes
    // that the record's alignment lemma states.
    PrintProofBlock("storeA, sizeA", "store_Pred" + b + "_to_align", out);
  } else {
    fputs(admitted, out);
  }
  fputs("  Lemma undefstore_to_align : forall x lo, undefstoreA x lo |-- store_align_n sizeA.\n",
        out);
  if (with_proofs) {
    PrintProofBlock("undefstoreA, sizeA", "undefstore_Pred" + b + "_to_align", out);
  } else {
    fputs(admitted, out);
  }
  fprintf(out, "End %s.\n\n", element.c_str());
  // Applies the ArrayLib functor to the element module. The result has the name that
  // CoqArrayModuleName returns for arrays of this record, so later records can use its predicates
  // and lemmas.
  fprintf(out, "Module %s := ArrayLib (%s).\n\n", ArrayName(record, env).c_str(), element.c_str());
}

// Models a union value as an inductive type with one constructor per member: for a union u with
// members i and c, make_union_u_i and make_union_u_c. The constructor of a value records which
// member is stored.
void PrintUnion(const RecordInfo *record, SymbolEnv *env, FILE *out) {
  std::string t = TypeName(record, env);
  std::string l = Lower(record, env);
  fprintf(out, "Inductive %s : Type :=\n", t.c_str());
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    fprintf(out, "  | make_union_%s_%s : %s -> %s%s\n", l.c_str(),
            StrTake(CoqLowerIdent(f->name)).c_str(), StrTake(CoqFieldLogicType(f->ctype, env)).c_str(),
            t.c_str(), f->next == nullptr ? "." : "");
  }
  // The last constructor normally carries the closing period, so a union without members needs one
  // of its own.
  if (record->fields == nullptr) fputs("  .\n", out);
  fputs("\n", out);
  fprintf(out, "Definition %s (x : Z) (v : %s) : Assertion :=\n", PredName(record, env).c_str(),
          t.c_str());
  if (record->fields == nullptr) {
    fputs("  emp.\n\n", out);
  } else {
    // The match selects the single cell of the stored member. Each branch names its bound value
    // after the lower-case member with _v appended and passes that name to FullCell as the value.
    fputs("  match v with\n", out);
    for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
      std::string field = StrTake(CoqLowerIdent(f->name));
      std::string value = field + "_v";
      fprintf(out, "  | make_union_%s_%s %s => %s\n", l.c_str(), field.c_str(), value.c_str(),
              FullCell(record, f, value, env, "  ").c_str());
    }
    fputs("  end.\n\n", out);
  }
  PrintUndefPredicate(record, env, out);
  // A struct holding the union by value applies these two lemmas as it does
  // for a struct field; they are admitted like the union's element lemmas.
  std::string b = BaseName(record, env);
  std::string p = PredName(record, env);
  std::string u = UndefName(record, env);
  fprintf(out, "Lemma store_Pred%s_to_undef : forall x v,\n  %s x v |-- %s x.\nProof. Admitted.\n\n",
          b.c_str(), p.c_str(), u.c_str());
  fprintf(out,
          "Lemma undefstore_Pred%s_to_align : forall x,\n  %s x |-- store_align_n %s.\n"
          "Proof. Admitted.\n\n",
          b.c_str(), u.c_str(), SumOfFieldSizes(record).c_str());
  if (RecordArraysUsed(record)) PrintElementModule(record, env, false, out);
}

// The order of the output matters: type, updaters, zero value, predicates, then lemmas. Each part
// refers by name to earlier ones, and the alignment lemma at the end applies the two lemmas before
// it.
void PrintStruct(const RecordInfo *record, SymbolEnv *env, FILE *out) {
  std::string t = TypeName(record, env);
  std::string l = Lower(record, env);
  std::string b = BaseName(record, env);
  std::string p = PredName(record, env);
  std::string u = UndefName(record, env);
  fprintf(out, "Record %s : Type := make_record_%s {\n", t.c_str(), l.c_str());
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    // The unique field name is used because Coq record fields become top-level projections, so two
    // records with an equally named field would otherwise clash in one file.
    fprintf(out, "  %s : %s%s\n", StrTake(RecordUniqueFieldName(f, env)).c_str(),
            StrTake(CoqFieldLogicType(f->ctype, env)).c_str(), f->next != nullptr ? ";" : "");
  }
  fputs("}.\n\n", out);
  if (record->field_strategy) {
    for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
      // make_record takes its arguments by position, so the inner loop walks the fields in
      // declaration order and replaces only the updated one. For fields a and b the updater of b
      // has the body make_record_s r.(a) new_value, with the projections written under their
      // unique names.
      fprintf(out, "Definition %s (r : %s) (new_value : %s) : %s :=\n  make_record_%s",
              StrTake(RecordUpdateFuncName(record, f, env)).c_str(), t.c_str(),
              StrTake(CoqFieldLogicType(f->ctype, env)).c_str(), t.c_str(), l.c_str());
      for (FieldInfo *g = record->fields; g != nullptr; g = g->next) {
        if (g == f) {
          fputs(" new_value", out);
        } else {
          fprintf(out, " r.(%s)", StrTake(RecordUniqueFieldName(g, env)).c_str());
        }
      }
      fputs(".\n\n", out);
    }
  }
  fprintf(out, "Definition zero_record_%s : %s :=\n  make_record_%s", l.c_str(), t.c_str(),
          l.c_str());
  // Zero values are also positional, one per field in declaration order. A held struct contributes
  // the name of its own zero record, which has already been defined.
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    fprintf(out, " %s", StrTake(CoqZeroValue(f->ctype, env)).c_str());
  }
  fputs(".\n\n", out);
  fprintf(out, "Definition %s (x : Z) (v : %s) : Assertion :=\n", p.c_str(), t.c_str());
  if (record->fields == nullptr) {
    fputs("  emp.\n\n", out);
  } else {
    for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
      std::string value = "v.(" + StrTake(RecordUniqueFieldName(f, env)) + ")";
      fprintf(out, "  %s%s\n", FullCell(record, f, value, env, "  ").c_str(),
              f->next != nullptr ? " **" : ".");
    }
    fputs("\n", out);
  }
  if (record->field_strategy) {
    for (FieldInfo *h = record->fields; h != nullptr; h = h->next) {
      // For each field h, a predicate for the record with the cell of h left out, so that one
      // field can be split off from the rest.
      fprintf(out, "Definition %s (x : Z) (v : %s) : Assertion :=\n",
              StrTake(RecordRemainderPredName(record, h, env)).c_str(), t.c_str());
      // The separator is written before a cell and depends on what has been printed, not on
      // f->next, because the omitted field may be the last. With fields a, b and c and c omitted,
      // testing f->next would leave a dangling "**" after b. If nothing was printed, as for a
      // single-field struct, the body is emp.
      bool written = false;
      for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
        if (f == h) continue;
        std::string value = "v.(" + StrTake(RecordUniqueFieldName(f, env)) + ")";
        fprintf(out, "%s  %s", written ? " **\n" : "", FullCell(record, f, value, env, " ").c_str());
        written = true;
      }
      fprintf(out, "%s.\n\n", written ? "" : "  emp");
    }
  }
  PrintUndefPredicate(record, env, out);
  std::string size = SumOfFieldSizes(record);

  std::string to_undef = "store_Pred" + b + "_to_undef";
  fprintf(out, "Lemma %s : forall x v,\n  %s x v |-- %s x.\nProof.\n  intros.\n  unfold %s, %s.\n",
          to_undef.c_str(), p.c_str(), u.c_str(), p.c_str(), u.c_str());
  // One step per field, in the order of the predicate, turns each full cell into its undefined
  // form; cancel then matches the result against the unfolded goal.
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    fprintf(out, "  sep_apply %s.\n", FieldStoreToUndef(f, env).c_str());
  }
  fputs("  cancel.\nQed.\n\n", out);

  std::string undef_to_align = "undefstore_Pred" + b + "_to_align";
  fprintf(out, "Lemma %s : forall x,\n  %s x |-- store_align_n %s.\nProof.\n  intros.\n  unfold %s.\n",
          undef_to_align.c_str(), u.c_str(), size.c_str(), u.c_str());
  // First each field's undefined cell is turned into its own store_align_n fact; the loop after
  // this one merges those facts into a single one.
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    fputs(FieldUndefToAlign(f, env).c_str(), out);
  }
  // Holds the size merged so far, as text. The first field only sets it, since there is nothing to
  // merge yet. For an int and a char the loop emits store_align_merge (4 * 1) (1) and leaves "(4 *
  // 1 + 1)".
  std::string running;
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    std::string units = StrTake(CoqStoreSizeExpr(f->ctype));
    if (f == record->fields) {
      running = units;
      continue;
    }
    fprintf(out, "  sep_apply (store_align_merge (%s) (%s)).\n", running.c_str(), units.c_str());
    running = "(" + running + " + " + units + ")";
  }
  // Only a struct without fields leaves the text empty; 0 matches the sum SumOfFieldSizes gives in
  // that case.
  if (running.empty()) running = "0";
  // The goal states the size in sizeof terms while the merges produced unit counts, so the goal is
  // rewritten before cancel. In the int and char example, ((0 + sizeof(INT)) + sizeof(CHAR)) is
  // replaced by (4 * 1 + 1), proved by simplifying the non-pointer sizes and then by ring.
  fprintf(out, "  replace (%s) with (%s) by\n    (simpl_nonptr_sizeof; ring).\n  cancel.\nQed.\n\n",
          size.c_str(), running.c_str());

  // Chains the two lemmas above, from stored to undefined and from undefined to aligned, so no
  // field-by-field argument is repeated.
  fprintf(out,
          "Lemma store_Pred%s_to_align : forall x v,\n  %s x v |-- store_align_n %s.\nProof.\n"
          "  intros.\n  sep_apply %s.\n  sep_apply %s.\n  cancel.\nQed.\n\n",
          b.c_str(), p.c_str(), size.c_str(), to_undef.c_str(), undef_to_align.c_str());
  if (RecordArraysUsed(record)) PrintElementModule(record, env, true, out);
}

// A null name or one beginning with '<' counts as anonymous. Such a name could not be part of a
// Coq identifier.
bool IsAnonymousName(const char *name) { return name == nullptr || name[0] == '<'; }

void PrintTagName(const char *name, int32_t id, int quote, FILE *out) {
  const char *q = quote ? "\"" : "";
  // The id keeps anonymous tags apart: id 12 gives anonymous_12. The quoted form has the same
  // text, so the string inside a composite agrees with the name of its definition.
  if (IsAnonymousName(name)) {
    fprintf(out, "%sannonymous_%d%s", q, id, q);
  } else {
    fprintf(out, "%s%s%s", q, name, q);
  }
}

void PrintKindComposites(const HashMap *table, const char *prefix, const char *word, FILE *out) {
  // Takes every record of the table, defined or not and used or not. CoqPrintComposites lists the
  // same records without a filter, so filtering here alone would make that list name definitions
  // that do not exist.
  std::vector<RecordInfo *> records = Records(table);
  for (RecordInfo *record : records) {
    fprintf(out, "Definition %s", prefix);
    CoqPrintStructTagName(record, 0, out);
    fputs("_def : composite_definition :=\n  Composite ", out);
    CoqPrintStructTagName(record, 1, out);
    fprintf(out, " %s\n", word);
    CoqPrintFieldList(record->fields, out);
    fputs(".\n", out);
  }
  if (!records.empty()) fputs("\n", out);
}

}  // namespace

int CoqHeapModelNeeded(SymbolEnv *env) {
  if (env == nullptr) return 0;
  for (const HashMap *table : {env->tables.structs, env->tables.unions}) {
    for (RecordInfo *record : Records(table)) {
      // The same condition that CoqPrintRecordHeapModel applies to each record, so the file's
      // header is written only when at least one record follows it.
      if (record->defined && RecordValuesUsed(record)) return 1;
    }
  }
  return 0;
}

void CoqPrintHeapModelFile(SymbolEnv *env, FILE *out) {
  if (out == nullptr || !CoqHeapModelNeeded(env)) return;
  fputs("From Nimbra.Verification Require Import VCPrelude.\n", out);
  if (!ParasNoCRules) fprintf(out, "Import %s.\n", DefaultCRulesModuleName());
  fputs("Local Open Scope kyt.\n\n", out);
  // Shared by both loops. A union held by a struct is already written during the first loop, and
  // the second loop then skips it. The list belongs to this function and is freed at the end.
  IdList *written = nullptr;
  for (RecordInfo *record : Records(env->tables.structs)) {
    CoqPrintRecordHeapModel(record, env, &written, out);
  }
  for (RecordInfo *record : Records(env->tables.unions)) {
    CoqPrintRecordHeapModel(record, env, &written, out);
  }
  IdListFree(written);
}

void CoqPrintRecordHeapModel(RecordInfo *record, SymbolEnv *env, IdList **written, FILE *out) {
  // A null record is an ordinary case: the recursion passes on HeldRecord's result, which is null
  // for fields that hold no record by value.
  if (record == nullptr || out == nullptr || written == nullptr) return;
  if (!record->defined || !RecordValuesUsed(record)) return;
  if (IdListMember(static_cast<uint32_t>(record->id), *written)) return;
  // Marked before the fields are visited: a record reached again through its
  // own fields (only possible in malformed input) is not written twice.
  *written = IdListCons(static_cast<uint32_t>(record->id), *written);
  // Held records come first because Coq needs a name to be defined before it is used. For a struct
  // line with the field struct point ends[2], point is written before line, whatever their ids.
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    CoqPrintRecordHeapModel(HeldRecord(f->ctype), env, written, out);
  }
  if (record->is_union) {
    PrintUnion(record, env, out);
  } else {
    PrintStruct(record, env, out);
  }
}

void CoqPrintComposites(SymbolEnv *env, FILE *out) {
  if (env == nullptr || out == nullptr) return;
  CoqPrintStructComposites(env, out);
  CoqPrintUnionComposites(env, out);
  // The definitions are printed first, then the list refers to them by the same prefix and tag:
  // structs first, then unions, each in id order. Each entry ends in "::" and nil closes the
  // chain, so empty tables give just nil.
  fputs("Definition composites : list composite_definition :=\n  ", out);
  for (RecordInfo *record : Records(env->tables.structs)) {
    fputs("struct_", out);
    CoqPrintStructTagName(record, 0, out);
    fputs("_def :: ", out);
  }
  for (RecordInfo *record : Records(env->tables.unions)) {
    fputs("union_", out);
    CoqPrintStructTagName(record, 0, out);
    fputs("_def :: ", out);
  }
  fputs("nil.\n\n", out);
}

void CoqPrintStructComposites(SymbolEnv *env, FILE *out) {
  if (env == nullptr || out == nullptr) return;
  PrintKindComposites(env->tables.structs, "struct_", "Struct", out);
}

void CoqPrintUnionComposites(SymbolEnv *env, FILE *out) {
  if (env == nullptr || out == nullptr) return;
  PrintKindComposites(env->tables.unions, "union_", "Union", out);
}

void CoqPrintFieldList(const FieldInfo *fields, FILE *out) {
  if (out == nullptr) return;
  fputs("    (", out);
  for (const FieldInfo *f = fields; f != nullptr; f = f->next) {
    fprintf(out, "(\"%s\", ", f->name);
    CoqPrintFieldType(f->ctype, out);
    fputs(") :: ", out);
  }
  // Each field is followed by "::", so the closing nil completes both a filled and an empty list.
  fputs("nil)", out);
}

// Describes the declared C type, so aliases are written by name and not resolved, unlike in the
// heap-model helpers. Pointers, arrays and functions all become FET_ptr, which drops their element
// type and length.
void CoqPrintFieldType(CType *type, FILE *out) {
  if (type == nullptr) FatalCoqError("cannot print the type of a field without one");
  switch (type->tag) {
    case CTYPE_BASIC: {
      const char *code = nullptr;
      // The long kinds have no code of their own and are resolved for the target first. The code
      // is chosen before the stream is tested, so an unsupported basic kind fails even with a null
      // stream. Floating and 128-bit kinds have no case and end in the fatal error.
      switch (ArchResolveLongKind(type->basic.kind)) {
        case CTYPE_VOID:
          FatalCoqError("Void type not supported at %s %d", kSourcePath, __LINE__);
        case CTYPE_BOOL: code = "FET_bool"; break;
        case CTYPE_CHAR: code = "FET_char"; break;
        case CTYPE_UCHAR: code = "FET_uchar"; break;
        case CTYPE_SHORT: code = "FET_short"; break;
        case CTYPE_USHORT: code = "FET_ushort"; break;
        case CTYPE_INT: code = "FET_int"; break;
        case CTYPE_UINT: code = "FET_uint"; break;
        case CTYPE_LONGLONG: code = "FET_int64"; break;
        case CTYPE_ULONGLONG: code = "FET_uint64"; break;
        default:
          FatalCoqError("Unknown basic type %d at %s %d", type->basic.kind, kSourcePath, __LINE__);
      }
      if (out != nullptr) fputs(code, out);
      return;
    }
    case CTYPE_STRUCT:
    case CTYPE_UNION:
      if (out == nullptr) return;
      fputs(type->tag == CTYPE_STRUCT ? "FET_struct " : "FET_union ", out);
      if (type->record == nullptr) FatalCoqError("cannot print an unresolved record field type");
      CoqPrintStructTagName(type->record, 1, out);
      return;
    case CTYPE_ENUM:
      if (out == nullptr) return;
      if (type->enum_info == nullptr) FatalCoqError("cannot print an unresolved enum field type");
      fputs("FET_enum ", out);
      CoqPrintEnumTagName(type->enum_info, 1, out);
      return;
    case CTYPE_POINTER:
    case CTYPE_ARRAY:
    case CTYPE_FUNCTION:
      if (out != nullptr) fputs("FET_ptr", out);
      return;
    case CTYPE_ALIAS:
      if (out != nullptr) {
        fprintf(out, "FET_alias \"%s\"", type->alias != nullptr ? type->alias->name : "");
      }
      return;
  }
  // Reached only with a tag outside the cases above, since each of them returns or ends in a fatal
  // error.
  FatalCoqError("Unknown type %d at %s %d", static_cast<int>(type->tag), kSourcePath, __LINE__);
}

void CoqPrintStructTagName(const RecordInfo *record, int quote, FILE *out) {
  if (record == nullptr || out == nullptr) return;
  PrintTagName(record->name, record->id, quote, out);
}

void CoqPrintEnumTagName(const EnumInfo *info, int quote, FILE *out) {
  if (info == nullptr || out == nullptr) return;
  PrintTagName(info->name, info->id, quote, out);
}

// Returns a new string that the caller must free. Letters are lowered, and characters other than
// letters and digits become underscores; a name that starts with neither a letter nor an
// underscore gets one in front. "2D-Point" becomes "_2d_point", and a null or empty name becomes
// "_".
char *CoqLowerIdent(const char *name) {
  if (name == nullptr || name[0] == '\0') return xstrdup("_");
  std::string text;
  // The cast to unsigned char is needed because the ctype functions are undefined for negative
  // values, which a plain char may hold for bytes above 127.
  unsigned char first = static_cast<unsigned char>(name[0]);
  if (!isalpha(first) && first != '_') text += '_';
  for (const char *p = name; *p != '\0'; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    text += isalnum(c) ? static_cast<char>(tolower(c)) : '_';
  }
  return xstrdup(text.c_str());
}

// Gives the Coq type of the value a field stores. Integers, enums and pointers are all Z, an int
// array is list Z, and a held record is its generated type. The caller frees the result.
char *CoqFieldLogicType(CType *type, SymbolEnv *env) {
  type = CTypeResolveAlias(type);
  if (type == nullptr) return xstrdup("Z");
  if (IsRecordType(type)) return xstrdup(TypeName(type->record, env).c_str());
  if (type->tag == CTYPE_ARRAY) {
    return xstrdup(("list " + StrTake(CoqFieldLogicType(type->array.element, env))).c_str());
  }
  if (type->tag == CTYPE_BASIC) {
    switch (type->basic.kind) {
      case CTYPE_FLOAT: return xstrdup("fp32");
      case CTYPE_DOUBLE: return xstrdup("fp64");
      case CTYPE_LONGDOUBLE: return xstrdup("fp128");
      default: break;
    }
  }
  return xstrdup("Z");
}

// For a record element this names the module that PrintElementModule writes, which exists only if
// RecordArraysUsed holds for that record. The other names refer to modules not generated here.
char *CoqArrayModuleName(CType *element, SymbolEnv *env) {
  CType *type = CTypeResolveAlias(element);
  if (IsRecordType(type)) return xstrdup(ArrayName(type->record, env).c_str());
  if (type != nullptr && type->tag == CTYPE_ARRAY) return xstrdup("PtrArray");
  return xstrdup(ScalarRow(type).module);
}

// Returns null for a record, which has a predicate instead of a single store word, so the caller
// must test the result before using it.
char *CoqStoreWord(CType *type) {
  type = CTypeResolveAlias(type);
  if (IsRecordType(type)) return nullptr;
  if (type != nullptr && type->tag == CTYPE_ARRAY) return xstrdup("Ptr");
  return xstrdup(ScalarRow(type).store);
}

// The text must have the type that CoqFieldLogicType gives for the same C type, as it is passed as
// a constructor argument in the zero record. An int array of length 4 gives (repeat_Z 0 4) and a
// double gives (Z_to_fp64 0).
char *CoqZeroValue(CType *type, SymbolEnv *env) {
  type = CTypeResolveAlias(type);
  if (type == nullptr) return xstrdup("0");
  if (IsRecordType(type)) {
    // Unions get no zero record: theirs is the zero of the first member, as
    // in C; a name "zero_record_" of a union would be left undefined.
    const RecordInfo *record = type->record;
    if (record->is_union && record->fields != nullptr) {
      std::string member = StrTake(CoqLowerIdent(record->fields->name));
      std::string zero = StrTake(CoqZeroValue(record->fields->ctype, env));
      // The constructor name is assembled as in PrintUnion. For a union u whose first member is
      // the int i, the result is (make_union_u_i 0).
      return xstrdup(Format("(make_union_%s_%s %s)", Lower(record, env).c_str(), member.c_str(),
                            zero.c_str()).c_str());
    }
    return xstrdup(("zero_record_" + Lower(record, env)).c_str());
  }
  if (type->tag == CTYPE_ARRAY) {
    std::string element = StrTake(CoqZeroValue(type->array.element, env));
    return xstrdup(Format("(repeat_Z %s %u)", element.c_str(), type->array.length).c_str());
  }
  if (type->tag == CTYPE_BASIC) {
    switch (type->basic.kind) {
      case CTYPE_FLOAT: return xstrdup("(Z_to_fp32 0)");
      case CTYPE_DOUBLE: return xstrdup("(Z_to_fp64 0)");
      case CTYPE_LONGDOUBLE: return xstrdup("(Z_to_fp128 0)");
      default: break;
    }
  }
  return xstrdup("0");
}

// An array multiplies its length by the size of its element, so int[4] gives (4 * sizeof(INT)); a
// record gives its field sum. The recursion ends because by-value nesting is finite in valid C.
char *CoqSizeofExpr(CType *type) {
  type = CTypeResolveAlias(type);
  if (IsRecordType(type)) return xstrdup(SumOfFieldSizes(type->record).c_str());
  if (type != nullptr && type->tag == CTYPE_ARRAY) {
    std::string element = StrTake(CoqSizeofExpr(type->array.element));
    return xstrdup(Format("(%u * %s)", type->array.length, element.c_str()).c_str());
  }
  return xstrdup(ScalarRow(type).size);
}

// Gives the size each field contributes to the merge steps in PrintStruct. Scalars use their unit
// count, but records and arrays keep the sizeof text; for a held record this is exactly the size
// that its own alignment lemma states.
char *CoqStoreSizeExpr(CType *type) {
  CType *resolved = CTypeResolveAlias(type);
  if (IsRecordType(resolved) || (resolved != nullptr && resolved->tag == CTYPE_ARRAY)) {
    return CoqSizeofExpr(resolved);
  }
  return xstrdup(ScalarRow(resolved).units);
}
