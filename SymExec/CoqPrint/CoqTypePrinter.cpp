/*
 * Prints program types as Coq text in two forms: nested constructor terms, and a shorter notation
 * that falls back to constructors where it has no spelling. Struct, union and enum types are
 * written by tag and not expanded. Printing a named tag also records it in a registry shared by
 * the whole process. CoqPrintCollectedAnnots turns that registry into Coq definitions, so it
 * covers only what was printed or registered before it runs. CollectedAnnotReset empties the
 * registry for the next run.
 */
#include "SymExec/CoqPrint/CoqTypePrinter.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/memory.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// Head of a singly linked list, newest entry first, that owns its entries and their names.
// CollectedAnnotRegister keeps names unique. Access is not locked.
CollectedAnnot *registry = nullptr;

void Put(FILE *out, const char *text) {
  if (out != nullptr) fputs(text, out);
}

// Which printer is running, for the messages that name it.
enum class Form { Term, Notation };

const char *FormName(Form form) {
  return form == Form::Term ? "CoqNimbratypePrinter" : "CoqNimbratypeNotationPrinter";
}

struct RecordRef {
  const char *name;  // null or "<..." for anonymous
  int32_t kind;      // 1 struct, 2 union, 3 enum
};

bool IsAnonymous(const char *name) { return name == nullptr || name[0] == '<'; }

// Callers pass only struct, union or enum types, as any other tag would be looked up as an enum.
// The name in the result is borrowed from the environment's record.
RecordRef FindRecord(const Nimbratype *type, SymbolEnv *env, Form form) {
  const char *word = type->t == NT_STRUCT ? "struct" : type->t == NT_UNION ? "union" : "enum";
  if (env == nullptr) FatalCoqError("%s: NULL environment for %s type", FormName(form), word);
  RecordRef ref{nullptr, 0};
  switch (type->t) {
    case NT_STRUCT:
    case NT_UNION: {
      RecordInfo *r = type->t == NT_STRUCT ? EnvFindStructById(type->id, env)
                                           : EnvFindUnionById(type->id, env);
      if (r == nullptr) FatalCoqError("%s: unknown %s id %d", FormName(form), word, type->id);
      ref.name = r->name;
      ref.kind = type->t == NT_STRUCT ? 1 : 2;
      return ref;
    }
    default: {
      EnumInfo *e = EnvFindEnumById(type->id, env);
      if (e == nullptr) FatalCoqError("%s: unknown %s id %d", FormName(form), word, type->id);
      ref.name = e->name;
      ref.kind = 3;
      return ref;
    }
  }
}

// The count tells apart tags that share a name: 0 for the first, 1 for the second.
int32_t SameNamedBefore(const Nimbratype *type, const RecordRef &ref, SymbolEnv *env) {
  return EnvCountSameNamedTagsBefore(ref.kind, type->id, ref.name, &env->tables);
}

// The leading space separates the size from the signedness printed before it. The default covers
// the 128-bit tag, so only integer tags may be passed.
const char *IntSize(NimbratypeTag tag) {
  switch (tag) {
    case NT_INT8: return " I8";
    case NT_INT16: return " I16";
    case NT_INT32: return " I32";
    case NT_INT64: return " I64";
    default: return " I128";
  }
}

// Recursion follows pointers, arrays and functions but stops at a tag, so a struct that points to
// itself still ends. The stream is used directly and must not be null; the public entry points
// check it.
void Term(const Nimbratype *type, SymbolEnv *env, FILE *out) {
  if (type == nullptr) FatalCoqError("CoqNimbratypePrinter: NULL type");
  switch (type->t) {
    case NT_VOID:
      fputs("(CT_basic (CT_void))", out);
      return;
    case NT_BOOL:
      fputs("(CT_basic (CT_bool))", out);
      return;
    case NT_INT8:
    case NT_INT16:
    case NT_INT32:
    case NT_INT64:
    case NT_INT128:
      // An unsigned 16-bit integer gives (CT_basic (CT_int Unsigned I16)).
      fputs("(CT_basic (CT_int ", out);
      PrintSignedness(type->is_unsigned, out);
      fputs(IntSize(type->t), out);
      fputs("))", out);
      return;
    case NT_FLOAT:
      fputs("(CT_basic (CT_float))", out);
      return;
    case NT_DOUBLE:
      fputs("(CT_basic (CT_double))", out);
      return;
    case NT_LONGDOUBLE:
      fputs("(CT_basic (CT_long_double))", out);
      return;
    case NT_POINTER:
      fputs("(CT_pointer ", out);
      Term(type->pointee, env, out);
      fputs(")", out);
      return;
    case NT_ARRAY:
      if (type->array.length < 0) {
        FatalCoqError("CoqNimbratypePrinter: negative array length %d", type->array.length);
      }
      fputs("(CT_array ", out);
      Term(type->array.element, env, out);
      fprintf(out, " %d)", type->array.length);
      return;
    case NT_FUNCTION:
      // The result comes first, then the parameters as a Coq list: R with A and B gives
      // (CT_function R (A :: B :: nil)). A missing parameter list gives just nil.
      fputs("(CT_function ", out);
      Term(type->function.result, env, out);
      fputs(" (", out);
      if (type->function.params != nullptr) {
        for (NimbratypeListNode *n = type->function.params->head; n != nullptr; n = n->next) {
          Term(n->data, env, out);
          fputs(" :: ", out);
        }
      }
      fputs("nil))", out);
      return;
    case NT_STRUCT:
    case NT_UNION:
    case NT_ENUM: {
      RecordRef ref = FindRecord(type, env, Form::Term);
      int32_t n = SameNamedBefore(type, ref, env);
      fputs(type->t == NT_STRUCT ? "(CT_struct " : type->t == NT_UNION ? "(CT_union " : "(CT_enum ",
            out);
      // An unnamed tag carries its count inside CTN_unnamed, followed by a fixed 0. A named one
      // carries it after the name, so the second struct called node gives (CT_struct (CTN_named
      // "node") 1).
      if (IsAnonymous(ref.name)) {
        fprintf(out, "(CTN_unnamed %u) 0)", static_cast<unsigned>(n));
      } else {
        fputs("(CTN_named \"", out);
        CoqPrintTagName(ref.name, type->id, COLLECTED_ANNOT_TAG, out);
        fprintf(out, "\") %u)", static_cast<unsigned>(n));
      }
      return;
    }
  }
  FatalCoqError("CoqNimbratypePrinter: unknown type tag %d", static_cast<int>(type->t));
}

// The tables are indexed from NT_INT8, so the four tags must stay contiguous and in order of size.
// NT_INT128 would run past the end, which is why Notation sends it to Term.
const char *IntNotation(const Nimbratype *type) {
  static const char *const kSigned[] = {"i8", "i16", "i32", "i64"};
  static const char *const kUnsigned[] = {"u8", "u16", "u32", "u64"};
  int index = static_cast<int>(type->t) - static_cast<int>(NT_INT8);
  return type->is_unsigned == 0 ? kSigned[index] : kUnsigned[index];
}

void Notation(const Nimbratype *type, SymbolEnv *env, FILE *out) {
  if (type == nullptr) FatalCoqError("CoqNimbratypeNotationPrinter: NULL type");
  switch (type->t) {
    case NT_VOID:
      fputs("void", out);
      return;
    case NT_BOOL:
      fputs("cbool", out);
      return;
    case NT_INT8:
    case NT_INT16:
    case NT_INT32:
    case NT_INT64:
      if (type->is_unsigned != 0 && type->is_unsigned != 1) {
        FatalCoqError("CoqNimbratypeNotationPrinter: unknown signedness: %d", type->is_unsigned);
      }
      fputs(IntNotation(type), out);
      return;
    case NT_INT128:
    case NT_FLOAT:
    case NT_DOUBLE:
    case NT_LONGDOUBLE:
      // These types have no short notation here, so the constructor term is embedded in the
      // surrounding text.
      Term(type, env, out);
      return;
    case NT_POINTER: {
      const Nimbratype *pointee = type->pointee;
      if (pointee == nullptr) FatalCoqError("Pointer type requires a pointee type");
      // The star comes before the pointee: a pointer to a signed 32-bit integer gives " * i32". A
      // function pointee is wrapped, as in " * (fn (i32) void)".
      fputs(" * ", out);
      if (pointee->t == NT_FUNCTION) {
        fputs("(", out);
        Notation(pointee, env, out);
        fputs(")", out);
      } else {
        Notation(pointee, env, out);
      }
      return;
    }
    case NT_ARRAY: {
      if (type->array.length < 0) {
        FatalCoqError("CoqNimbratypeNotationPrinter: negative array length %d",
                      type->array.length);
      }
      const Nimbratype *element = type->array.element;
      // An array of four pointers gives "( * i32).[4]". Without the parentheses it would read like
      // " * i32.[4]", which is how a pointer to an array prints. A null element is left for the
      // recursive call to report.
      bool wrap = element != nullptr && (element->t == NT_POINTER || element->t == NT_FUNCTION);
      if (wrap) fputs("(", out);
      Notation(element, env, out);
      if (wrap) fputs(")", out);
      fprintf(out, ".[%d]", type->array.length);
      return;
    }
    case NT_FUNCTION: {
      fputs("fn (", out);
      bool first = true;
      if (type->function.params != nullptr) {
        for (NimbratypeListNode *n = type->function.params->head; n != nullptr; n = n->next) {
          if (!first) fputs(", ", out);
          first = false;
          Notation(n->data, env, out);
        }
      }
      fputs(") ", out);
      Notation(type->function.result, env, out);
      return;
    }
    case NT_STRUCT:
    case NT_UNION:
    case NT_ENUM: {
      RecordRef ref = FindRecord(type, env, Form::Notation);
      // The notation has no place for a count, so only the first tag of a given name can use it.
      // Later namesakes and unnamed tags need the constructor form.
      if (!IsAnonymous(ref.name) && SameNamedBefore(type, ref, env) == 0) {
        const char *word =
            type->t == NT_STRUCT ? "struct" : type->t == NT_UNION ? "union" : "enum";
        CoqPrintNotationTagName(word, ref.name, type->id, out);
      } else {
        Term(type, env, out);
      }
      return;
    }
  }
  FatalCoqError("CoqNimbratypeNotationPrinter: unknown type tag %d", static_cast<int>(type->t));
}

}  // namespace

void CoqNimbratypePrinter(const Nimbratype *type, SymbolEnv *env, FILE *out) {
  if (out == nullptr) FatalCoqError("CoqNimbratypePrinter: NULL output stream");
  Term(type, env, out);
}

void CoqNimbratypeNotationPrinter(const Nimbratype *type, SymbolEnv *env, FILE *out) {
  if (out == nullptr) FatalCoqError("CoqNimbratypeNotationPrinter: NULL output stream");
  Notation(type, env, out);
}

// Wraps the notation so that Coq reads it in the ctype scope: a signed 32-bit integer gives "(
// i32)%ctype".
void CoqNimbratypeNotationTerm(const Nimbratype *type, SymbolEnv *env, FILE *out) {
  if (out == nullptr) FatalCoqError("CoqNimbratypeNotationPrinter: NULL output stream");
  fputs("( ", out);
  Notation(type, env, out);
  fprintf(out, ")%%ctype");
}

void PrintSignedness(int32_t is_unsigned, FILE *out) {
  // The value is checked even without a stream, so a bad one fails whether or not text is wanted.
  if (is_unsigned != 0 && is_unsigned != 1) {
    FatalCoqError("PrintSignedness: unknown signedness: %d", is_unsigned);
  }
  Put(out, is_unsigned == 0 ? "Signed" : "Unsigned");
}

// ---- Registry ---------------------------------------------------------------------

CollectedAnnot *CollectedAnnotNew(const char *name, int32_t id, int32_t kind,
                                  CollectedAnnot *next) {
  CollectedAnnot *entry = static_cast<CollectedAnnot *>(xmalloc(sizeof(CollectedAnnot)));
  // The name is copied, so the caller may free its own string; the entry owns the copy.
  entry->name = xstrdup(name);
  entry->id = id;
  entry->kind = kind;
  entry->next = next;
  return entry;
}

CollectedAnnot *CollectedAnnotFind(const char *name, CollectedAnnot *list) {
  for (CollectedAnnot *e = list; e != nullptr; e = e->next) {
    if (strcmp(e->name, name) == 0) return e;
  }
  return nullptr;
}

int CollectedAnnotRegister(const char *name, int32_t id, int32_t kind) {
  CollectedAnnot *found = CollectedAnnotFind(name, registry);
  // Returns 1 for a new name, 0 for a repeat with the same id and -1 for a clash. The existing
  // entry stays as it was in both of the latter cases, and its kind is not compared.
  if (found != nullptr) return found->id == id ? 0 : -1;
  registry = CollectedAnnotNew(name, id, kind, registry);
  return 1;
}

CollectedAnnot *CollectedAnnotList() { return registry; }

void CollectedAnnotReset() {
  while (registry != nullptr) {
    // The successor is read before the node is freed. Pointers obtained from CollectedAnnotList
    // are invalid afterwards.
    CollectedAnnot *next = registry->next;
    free(registry->name);
    free(registry);
    registry = next;
  }
}

void CoqPrintCollectedAnnots(SymbolEnv *env, FILE *out) {
  for (const CollectedAnnot *e = registry; e != nullptr; e = e->next) {
    // Tested before the stream, so a null stream still reports a bad entry.
    if (e->id == -1) FatalCoqError("CoqPrintCollectedAnnots: conflicting annotation: %s", e->name);
    if (out == nullptr) continue;
    switch (e->kind) {
      case COLLECTED_ANNOT_TAG:
        // The kind selects the form of the value: a tag node with id 7 gives "Definition node :=
        // 7%positive."
        fprintf(out, "Definition %s := %d%%positive.\n", e->name, e->id);
        break;
      case COLLECTED_ANNOT_INDEXED:
        fprintf(out, "Definition %s := (%d%%positive, 0%%nat).\n", e->name, e->id);
        break;
      case COLLECTED_ANNOT_VARIABLE:
        fprintf(out, "Definition %s := V_vari %d%%positive.\n", e->name, e->id);
        break;
      default:
        break;
    }
  }
  if (out == nullptr) return;
  uint32_t last = env != nullptr ? env->tables.next_id : 0;
  // Starts at 1 because Coq's positive numbers have no zero, and includes next_id itself. These
  // definitions supply the _N names that CoqPrintIdName writes. A null environment yields none.
  for (uint32_t i = 1; i <= last; ++i) {
    fprintf(out, "Definition _%u := %u%%positive.\n", i, i);
  }
  fputs("\n", out);
}

void CoqPrintTagName(const char *name, int32_t id, int32_t kind, FILE *out) {
  // A definition called nil would hide Coq's empty list, which the function types printed by Term
  // rely on, so the tag is both registered and written as NIL.
  const char *written = strcmp(name, "nil") == 0 ? "NIL" : name;
  // The name is registered even with a null stream. The result is ignored: if the name is already
  // held under another id, the earlier id stays.
  CollectedAnnotRegister(written, id, kind);
  Put(out, written);
}

void CoqPrintNotationTagName(const char *keyword, const char *name, int32_t id, FILE *out) {
  Put(out, keyword);
  Put(out, " \"");
  CoqPrintTagName(name, id, COLLECTED_ANNOT_TAG, out);
  Put(out, "\"");
}

void CoqPrintIndexedName(const char *base, int32_t index, FILE *out) {
  char *text = xformat("%s_%d", base, index);
  // The index doubles as the id, so base x with index 3 writes x_3 and is later defined as
  // (3%positive, 0%nat). The registry keeps its own copy, which allows the free below.
  CollectedAnnotRegister(text, index, COLLECTED_ANNOT_INDEXED);
  Put(out, text);
  free(text);
}

void CoqPrintQuotedIndexedName(const char *base, int32_t index, FILE *out) {
  Put(out, "\"");
  CoqPrintIndexedName(base, index, out);
  Put(out, "\"");
}

void CoqPrintIdName(int32_t id, FILE *out) {
  if (out != nullptr) fprintf(out, "_%d", id);
}

void CoqPrintIndent(int32_t count, FILE *out) {
  // A zero or negative count writes nothing.
  for (int32_t i = 0; i < count; ++i) Put(out, " ");
}
