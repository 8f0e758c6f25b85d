// Initializers and compound literals (see InitExec.h).
#include "SymExec/middle_end/InitExec.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Trans/Cexpr.h"
#include "SymExec/middle_end/AssignExec.h"
#include "SymExec/middle_end/ReleaseStorage.h"
#include "SymExec/middle_end/RecordCopy.h"
#include "SymExec/middle_end/RecordStorage.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/poly_type.h"
#include "assertions/record_names.h"
#include "common/diag.h"
#include "common/memory.h"
#include "compiler/real_lit.h"
#include "frontend/parse_tree.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "strategy/array_builtin.h"

// Turns C initializers of arrays and structs into logic values and adds the matching storage to
// symbolic states. AggregateInitEval first completes the omitted braces in the parse tree, then
// collects the scalar expressions and evaluates them on the state set, and finally builds one
// value for each state from that state's stack. InitCollectExprs and InitValueBuild depend on each
// other: they must visit the same scalars in the same item order, because one decides what is
// pushed and the other pops it. Positions that are not initialized get zero values, and unions end
// in a fatal error when values are collected or built.
#define INIT_CHECK(cond) ORVO_CHECK_AT("SymExec/middle_end/SymExecutor", cond)

namespace {

// Built-in logic type ids of the prelude.
constexpr uint32_t kAtypeZ = 1;
constexpr uint32_t kAtypeFp32 = 10;  // fp64, fp128 follow

// Called for an expression that has no type yet. It does not return, so the code after the test
// can rely on the type.
[[noreturn]] void NotAnalysed() {
  FatalInternalError("initializer reached execution before semantic analysis.");
}

// Deleter for types made by TransType, so that they are freed on every way out of a scope,
// including each turn of a loop.
struct NimbraFree {
  void operator()(Nimbratype *t) const { NimbratypeFree(t); }
};
using NimbraPtr = std::unique_ptr<Nimbratype, NimbraFree>;

bool IsAggregate(const Nimbratype *t) {
  return t != nullptr && (t->t == NT_ARRAY || t->t == NT_STRUCT || t->t == NT_UNION);
}

bool IsList(const ParsedInitializer *init) { return init != nullptr && init->kind == PI_LIST; }

// The caller must have established that the type is a record: every tag other than NT_STRUCT is
// looked up as a union. The result can be null.
RecordInfo *StructOf(const Nimbratype *t, SymbolEnv *env) {
  if (t->t == NT_STRUCT) return EnvFindStructById(t->id, env);
  return EnvFindUnionById(t->id, env);
}

// The declared fields of a record, in order.
std::vector<FieldInfo *> FieldsOf(RecordInfo *record) {
  // An index into this vector is the field position used by the walks below. The vector only
  // borrows the fields, and a null record gives an empty one.
  std::vector<FieldInfo *> fields;
  if (record == nullptr) return fields;
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) fields.push_back(f);
  return fields;
}

// How many items a flat run gives an aggregate of this type.
size_t ElementCount(const Nimbratype *t, SymbolEnv *env) {
  // An int[3] takes three items from a flat run. A union takes one, since only one member is
  // initialized without a designator.
  if (t->t == NT_ARRAY) return static_cast<size_t>(t->array.length);
  if (t->t == NT_UNION) return 1;
  return FieldsOf(StructOf(t, env)).size();
}

// The field a designator `.f` names.
size_t DesignatedField(const ParsedInitItem *item, const std::vector<FieldInfo *> &fields) {
  const ParsedDesignator *d = item->designators;
  // Only a single `.f` is accepted; a chain such as `.a.b` or an index ends in the fatal error, as
  // does a name that no field has.
  if (d == nullptr || d->next != nullptr || d->kind != PDS_FIELD || d->field == nullptr) {
    FatalSymexecError("unsupported record initializer designator");
  }
  for (size_t i = 0; i < fields.size(); i++) {
    if (fields[i]->name != nullptr && strcmp(fields[i]->name, d->field) == 0) return i;
  }
  FatalSymexecError("unsupported record initializer designator");
}

// The position a designator `[k]` names.
int64_t DesignatedIndex(const ParsedInitItem *item, int32_t length) {
  const ParsedDesignator *d = item->designators;
  // The index must be one integer literal, so `[1][2]` and computed indexes are refused.
  if (d == nullptr || d->next != nullptr || d->kind != PDS_INDEX || d->index == nullptr ||
      d->index->kind != PE_INT_LIT) {
    FatalSymexecError("unsupported array initializer designator");
  }
  uint64_t k = d->index->int_lit.value;
  // The literal is unsigned, which makes the upper bound the only one to test: with length 4,
  // `[3]` is accepted and `[4]` is fatal.
  if (k >= static_cast<uint64_t>(length)) FatalSymexecError("array initializer designator is out of bounds");
  return static_cast<int64_t>(k);
}

bool Designated(const ParsedInitItem *item) { return item->kind == PII_DESIGNATED; }

// Regroups the item at *link and the undesignated items after it (count in
// all) into one brace list that becomes the item's initializer.
void Regroup(ParsedInitItem *item, size_t count) {
  // The item's cell stays in the outer list and a new cell takes over its initializer. For int[3]
  // rows and items 1, 2, 3, 4, the first item becomes {1, 2, 3} and is followed by 4.
  ParsedInitItem *first = ParsedInitItemNew(item->init, nullptr);
  ParsedInitItem *last = first;
  size_t taken = 1;
  ParsedInitItem *rest = item->next;
  // A designator names a position in the outer list, so it ends the group early. The group is then
  // shorter than count and its remaining positions become zero.
  while (taken < count && rest != nullptr && !Designated(rest)) {
    ParsedInitItem *next = rest->next;
    // The link is cut before the cell is appended, so the inner list ends at the last taken item
    // and does not run on into the outer one.
    rest->next = nullptr;
    last->next = rest;
    last = rest;
    rest = next;
    taken++;
  }
  item->init = ParsedInitializerList(first);
  item->next = rest;
}

void ElideItem(const Nimbratype *element, ParsedInitItem *item, SymbolEnv *env) {
  // Grouping comes before the recursive call, which does nothing for an aggregate whose
  // initializer is not a list.
  if (IsAggregate(element) && !IsList(item->init)) Regroup(item, ElementCount(element, env));
  InitBraceElide(element, item->init, env);
}

// Recognizes literal forms only. An expression such as 1 - 1 counts as non-zero here, which costs
// a longer value but not a wrong one.
bool IsIntZero(const ParsedExpr *e) {
  if (e == nullptr) return false;
  if (e->kind == PE_INT_LIT) return e->int_lit.value == 0;
  return e->kind == PE_UNOP && e->unop.op == 0 && e->unop.operand != nullptr &&
         e->unop.operand->kind == PE_INT_LIT && e->unop.operand->int_lit.value == 0;
}

// The expression of a scalar initializer (an expression, or a brace list of
// one undesignated expression item), or null.
const ParsedExpr *ScalarExpr(const ParsedInitializer *init) {
  // Both 5 and {5} give the expression 5, while {}, {1, 2} and {{5}} give null.
  if (init == nullptr) return nullptr;
  if (init->kind == PI_EXPR) return init->expr;
  const ParsedInitItem *item = init->items;
  if (item == nullptr || item->next != nullptr || Designated(item) || item->init == nullptr ||
      item->init->kind != PI_EXPR) {
    return nullptr;
  }
  return item->init->expr;
}

// Walks the items of an array list with their positions (designators moving
// the position), calling visit(position, item).
template <typename Visit>
void ForEachArrayItem(const Nimbratype *t, const ParsedInitializer *init, const char *too_many,
                      Visit &&visit) {
  int64_t pos = 0;
  for (const ParsedInitItem *item = init->items; item != nullptr; item = item->next) {
    // A designator moves the position and later items continue from there. With length 5, {1, [3]
    // = 7, 8} visits 0, 3 and 4, and one more item would be fatal. A position can be visited
    // twice.
    if (Designated(item)) pos = DesignatedIndex(item, t->array.length);
    if (pos >= t->array.length) FatalSymexecError("%s", too_many);
    visit(pos, item);
    pos++;
  }
}

// The same for a struct list: visit(field index, item).
template <typename Visit>
void ForEachStructItem(const std::vector<FieldInfo *> &fields, const ParsedInitializer *init,
                       Visit &&visit) {
  size_t pos = 0;
  for (const ParsedInitItem *item = init->items; item != nullptr; item = item->next) {
    // Items after a designator continue with the next declared field: in {.b = 1, 2} the 2 belongs
    // to the field after b.
    if (Designated(item)) pos = DesignatedField(item, fields);
    if (pos >= fields.size()) FatalSymexecError("too many record initializer elements");
    visit(pos, item);
    pos++;
  }
}

// Gives the id of a logic symbol that must be registered already; otherwise execution stops with
// the caller's message.
int32_t Symbol(const char *name, const char *missing, SymbolEnv *env) {
  LogicVar *var = EnvLookupLogicVar(name, env);
  if (var == nullptr) FatalSymexecError("%s", missing);
  return var->id;
}

// Null arguments are left out, which is how nil ends up with none.
ExprValList *ArgsOf(ExprVal *a, ExprVal *b) {
  ExprValList *args = ExprValListNew();
  if (a != nullptr) args = ExprValListAppend(a, args);
  if (b != nullptr) args = ExprValListAppend(b, args);
  return args;
}

// The element's logic type is the single type argument of all four list functions. The values a
// and b become part of the application, so the caller must not free them afterwards.
ExprVal *ListApp(const char *name, const char *missing, const Nimbratype *element, ExprVal *a,
                 ExprVal *b, SymbolEnv *env) {
  int32_t id = Symbol(name, missing, env);
  PolyTypeList *types = PolyTypeListNew();
  types = PolyTypeListAppend(ElemLogicType(element, env), types);
  return ExprValNewApp(id, types, ArgsOf(a, b));
}

// The setter is chosen by kind so that the constant carries its own floating-point format and is
// not an integer 0.
ExprVal *FloatZero(FloatKind kind) {
  FloatValue value{};
  if (kind == FP_KIND_FP32) FloatValueSetFp32(&value, 0.0f);
  if (kind == FP_KIND_FP64) FloatValueSetFp64(&value, 0.0);
  if (kind == FP_KIND_FP128) FloatValueSetFp128(&value, 0.0L);
  return ExprValNewFloatConst(&value);
}

}  // namespace

// ---- Logic values ----------------------------------------------------------------------

PolyType *ElemLogicType(const Nimbratype *element, SymbolEnv *env) {
  // Every case returns or stops, so the error after the switch is reached only by a tag outside
  // the listed ones.
  switch (element->t) {
    case NT_FLOAT:
      return PolyTypeApp(kAtypeFp32, PolyTypeListNew());
    case NT_DOUBLE:
      return PolyTypeApp(kAtypeFp32 + 1, PolyTypeListNew());
    case NT_LONGDOUBLE:
      return PolyTypeApp(kAtypeFp32 + 2, PolyTypeListNew());
    case NT_ARRAY:
      // Nested arrays become nested lists: for int a[2][3] the element type is int[3], and its
      // logic type is a list of Z.
      return PolyTypeNewList(ElemLogicType(element->array.element, env));
    case NT_STRUCT: {
      RecordInfo *record = EnvFindStructById(element->id, env);
      if (record == nullptr) FatalSymexecError("record initializer: unknown struct %d", element->id);
      atype *decl = EnvRecordAtype(record, env);
      return PolyTypeApp(static_cast<uint32_t>(decl->id), PolyTypeListNew());
    }
    case NT_UNION:
      FatalSymexecError("union initializer is not supported yet");
    case NT_VOID:
    case NT_BOOL:
    case NT_INT8:
    case NT_INT16:
    case NT_INT32:
    case NT_INT64:
    case NT_INT128:
    case NT_POINTER:
    case NT_FUNCTION:
    case NT_ENUM:
      // Integers of all widths, pointers and enums share the type Z; the width of the C type is
      // not part of the logic type.
      return PolyTypeApp(kAtypeZ, PolyTypeListNew());
  }
  FatalSymexecError("ElemLogicType: unknown type tag %d", element->t);
}

// The count is cast to unsigned and must not be negative; callers pass an array length or the
// length of a run. The value passes into the result.
ExprVal *RepeatValue(const Nimbratype *element, ExprVal *value, int64_t count, SymbolEnv *env) {
  return ListApp("repeat_Z", "array initializer: repeat_Z is not registered", element, value,
                 ExprValNewConst(static_cast<uint64_t>(count)), env);
}

ExprVal *ConsValue(const Nimbratype *element, ExprVal *head, ExprVal *tail, SymbolEnv *env) {
  return ListApp("cons", "array initializer: cons is not registered", element, head, tail, env);
}

ExprVal *AppValue(const Nimbratype *element, ExprVal *first, ExprVal *second, SymbolEnv *env) {
  return ListApp("app", "array initializer: app is not registered", element, first, second, env);
}

// With no arguments to show it, the element type reaches nil only through the type argument.
ExprVal *NilValue(const Nimbratype *element, SymbolEnv *env) {
  return ListApp("nil", "array initializer: nil is not registered", element, nullptr, nullptr, env);
}

ExprVal *RecordZeroValue(RecordInfo *record, SymbolEnv *env) {
  // The order matters: the record is marked and its definitions are generated first, and only then
  // is the zero function looked up by name.
  RecordMarkValuesUsed(record);
  RecordGenerateDefinitions(record, env);
  char *name = RecordZeroFuncName(record, env);
  LogicVar *var = EnvLookupLogicVar(name, env);
  free(name);
  if (var == nullptr) FatalSymexecError("zero record value is not registered");
  return ExprValNewApp(var->id, PolyTypeListNew(), ExprValListNew());
}

// Void and function types have no zero value and give null, which callers have to handle. Unions
// and unknown structs are fatal.
ExprVal *ZeroValueOf(const Nimbratype *type, SymbolEnv *env) {
  if (type == nullptr) FatalSymexecError("aggregate initializer: missing type");
  switch (type->t) {
    case NT_BOOL:
    case NT_INT8:
    case NT_INT16:
    case NT_INT32:
    case NT_INT64:
    case NT_INT128:
    case NT_POINTER:
    case NT_ENUM:
      return ExprValNewConst(0);
    case NT_FLOAT:
      return FloatZero(FP_KIND_FP32);
    case NT_DOUBLE:
      return FloatZero(FP_KIND_FP64);
    case NT_LONGDOUBLE:
      return FloatZero(FP_KIND_FP128);
    case NT_ARRAY: {
      ExprVal *zero = ZeroValueOf(type->array.element, env);
      if (zero == nullptr) return nullptr;
      // An int[2][3] gives repeat_Z(repeat_Z(0, 3), 2): the inner call builds a row and the outer
      // one repeats it.
      return RepeatValue(type->array.element, zero, type->array.length, env);
    }
    case NT_STRUCT: {
      RecordInfo *record = EnvFindStructById(type->id, env);
      if (record == nullptr) FatalSymexecError("record initializer: unknown struct %d", type->id);
      return RecordZeroValue(record, env);
    }
    case NT_UNION:
      FatalSymexecError("union initializer is not supported yet");
    case NT_VOID:
    case NT_FUNCTION:
      return nullptr;
  }
  FatalSymexecError("ZeroValueOf: unknown type tag %d", type->t);
}

// Gives the value of a struct field that the initializer leaves out. It starts from the declared C
// type and translates it, and the translated type is freed on return.
ExprVal *FieldDefaultValue(CType *field_type, SymbolEnv *env) {
  NimbraPtr type(TransType(field_type));
  switch (type->t) {
    case NT_STRUCT:
      return ZeroValueOf(type.get(), env);
    case NT_UNION:
      FatalSymexecError("default union record value is not supported yet");
    case NT_ARRAY: {
      CType *resolved = CTypeResolveAlias(field_type);
      // After aliases are resolved, an array field recurses on its declared element type; if no
      // array type is found, the translated element type is used.
      ExprVal *element = resolved != nullptr && resolved->tag == CTYPE_ARRAY
                             ? FieldDefaultValue(resolved->array.element, env)
                             : ZeroValueOf(type->array.element, env);
      if (element == nullptr) FatalSymexecError("array field default value is not supported");
      return RepeatValue(type->array.element, element, type->array.length, env);
    }
    default:
      return ZeroValueOf(type.get(), env);
  }
}

// ---- Brace elision ---------------------------------------------------------------------

void InitBraceElide(const Nimbratype *type, ParsedInitializer *init, SymbolEnv *env) {
  // Rewrites the list in place so that aggregate items have their own braces. A second run
  // regroups nothing, as those items are lists by then.
  if (!IsAggregate(type) || !IsList(init)) return;
  ParsedInitItem *item = init->items;
  if (type->t == NT_STRUCT || type->t == NT_UNION) {
    std::vector<FieldInfo *> fields = FieldsOf(StructOf(type, env));
    size_t pos = 0;
    size_t taken = 0;
    while (item != nullptr && pos < fields.size()) {
      // A union takes one item; a second one stays unread and leads to the error at the end.
      if (type->t == NT_UNION && taken == 1) break;
      if (Designated(item)) pos = DesignatedField(item, fields);
      NimbraPtr field(TransType(fields[pos]->ctype));
      ElideItem(field.get(), item, env);
      // The next item is read only after the elision, because regrouping may have moved the
      // following items into this one.
      item = item->next;
      pos++;
      taken++;
    }
  } else {
    int64_t pos = 0;
    // A designated item is still accepted when the position has reached the length, because it can
    // move back: with length 2, {1, 2, [0] = 5} is valid.
    while (item != nullptr && (pos < type->array.length || Designated(item))) {
      if (Designated(item)) pos = DesignatedIndex(item, type->array.length);
      ElideItem(type->array.element, item, env);
      item = item->next;
      pos++;
    }
  }
  // Items still left have no position to go to, such as the 3 in {1, 2, 3} for an int[2].
  if (item != nullptr) FatalSymexecError("too many aggregate initializer elements");
}

// ---- Collecting and building -----------------------------------------------------------

int32_t InitIsZeroInitializer(const ParsedInitializer *init) {
  // Matches exactly one undesignated literal 0 in braces. After brace elision an int[2][2] with
  // {0} holds {{0}}, so the match is then made on the inner list.
  if (!IsList(init)) return 0;
  const ParsedInitItem *item = init->items;
  if (item == nullptr || item->next != nullptr || Designated(item)) return 0;
  if (item->init == nullptr || item->init->kind != PI_EXPR) return 0;
  const ParsedExpr *e = item->init->expr;
  return e != nullptr && e->kind == PE_INT_LIT && e->int_lit.value == 0;
}

void InitCollectExprs(const Nimbratype *type, const ParsedInitializer *init, CexprList **out,
                      SymbolEnv *env) {
  if (IsAggregate(type)) {
    if (!IsList(init)) FatalSymexecError("aggregate initializer requires an initializer list");
    // Nothing is collected for {0}. InitValueBuild takes the same shortcut and pops nothing; if
    // only one of them did, all other values would shift.
    if (InitIsZeroInitializer(init)) return;
    if (type->t == NT_ARRAY) {
      ForEachArrayItem(type, init, "too many array initializer elements",
                       [&](int64_t, const ParsedInitItem *item) {
                         InitCollectExprs(type->array.element, item->init, out, env);
                       });
    } else if (type->t == NT_STRUCT) {
      std::vector<FieldInfo *> fields = FieldsOf(StructOf(type, env));
      ForEachStructItem(fields, init, [&](size_t pos, const ParsedInitItem *item) {
        NimbraPtr field(TransType(fields[pos]->ctype));
        InitCollectExprs(field.get(), item->init, out, env);
      });
    } else {
      FatalSymexecError("union initializer is not supported yet");
    }
    return;
  }
  // This accepts the same forms as the final step of InitValueBuild, so each scalar collected here
  // is matched by one pop there.
  const ParsedExpr *e = ScalarExpr(init);
  if (e == nullptr) FatalSymexecError("scalar initializer requires an expression");
  if (e->type == nullptr) NotAnalysed();
  Cexpr *lowered = ParsedExprToCexpr(const_cast<ParsedExpr *>(e), env);
  // The checks leave brace items unconverted: the element or field type
  // converts the value as an assignment would (300 in an unsigned char is 44).
  if (lowered->type != nullptr && !NimbratypeEqual(lowered->type, type)) {
    lowered = CexprNewCast(lowered, NimbratypeDeepCopy(type));
  }
  // Prepending reverses the order: {1, 2, 3} is stored as 3, 2, 1. Evaluation starts at the head,
  // so 1 is pushed last and is the first value popped.
  if (*out == nullptr) *out = CexprListNew();
  *out = CexprListPrepend(lowered, *out);
}

int32_t InitIsZero(const Nimbratype *type, const ParsedInitializer *init, SymbolEnv *env) {
  // A missing initializer leaves the object zero, the same meaning InitValueBuild gives it.
  if (init == nullptr) return 1;
  if (IsAggregate(type)) {
    if (!IsList(init)) return 0;
    if (InitIsZeroInitializer(init)) return 1;
    // The walk does not stop at the first non-zero item, so the position checks still cover the
    // whole list.
    int32_t zero = 1;
    if (type->t == NT_ARRAY) {
      ForEachArrayItem(type, init, "too many array initializer elements",
                       [&](int64_t, const ParsedInitItem *item) {
                         if (!InitIsZero(type->array.element, item->init, env)) zero = 0;
                       });
    } else if (type->t == NT_STRUCT) {
      std::vector<FieldInfo *> fields = FieldsOf(StructOf(type, env));
      ForEachStructItem(fields, init, [&](size_t pos, const ParsedInitItem *item) {
        NimbraPtr field(TransType(fields[pos]->ctype));
        if (!InitIsZero(field.get(), item->init, env)) zero = 0;
      });
    } else {
      FatalSymexecError("union initializer is not supported yet");
    }
    return zero;
  }
  return IsIntZero(ScalarExpr(init)) ? 1 : 0;
}

ExprVal *InitValueBuild(const Nimbratype *type, const ParsedInitializer *init,
                        CexprExecState *state, SymbolEnv *env) {
  // Nothing was evaluated for a missing initializer, so the stack is left alone.
  if (init == nullptr) return ZeroValueOf(type, env);
  if (IsAggregate(type)) {
    if (!IsList(init)) FatalSymexecError("aggregate initializer requires an initializer list");
    if (InitIsZeroInitializer(init)) return ZeroValueOf(type, env);
    if (type->t == NT_ARRAY) {
      const Nimbratype *element = type->array.element;
      size_t length = static_cast<size_t>(type->array.length);
      // Values are held by position, with null for positions no item names. The second vector
      // marks positions that need a value of their own; the others are covered by zeros.
      std::vector<ExprVal *> values(length, nullptr);
      std::vector<bool> explicit_at(length, false);
      ForEachArrayItem(type, init, "too many array initializer elements",
                       [&](int64_t pos, const ParsedInitItem *item) {
                         // Zero items are built too, because their evaluated values lie on the
                         // stack and must be popped to reach the next ones.
                         ExprVal *v = InitValueBuild(element, item->init, state, env);
                         // A later item for the same position replaces the earlier one, so {[0] =
                         // 1, [0] = 2} keeps 2, as C requires.
                         ExprValFree(values[pos]);
                         values[pos] = v;
                         explicit_at[pos] = !InitIsZero(element, item->init, env);
                       });
      // Finds the end of the last non-zero position, so that all zeros after it become one repeat.
      // For length 6 and {1, 0, 0, 4}, b is 4 and the tail is two zeros.
      size_t b = 0;
      for (size_t i = 0; i < length; i++) {
        if (explicit_at[i]) b = i + 1;
      }
      // No tail remains when the last position is non-zero, and the list then ends in nil. An
      // array of length 0 also takes this way.
      ExprVal *list = b == length ? NilValue(element, env)
                                  : RepeatValue(element, ZeroValueOf(element, env),
                                                static_cast<int64_t>(length - b), env);
      size_t i = b;
      // The list grows from its end to its front, since cons and app put new elements before what
      // is there. The example above ends as cons 1 (app (repeat 0 2) (cons 4 (repeat 0 2))).
      while (i > 0) {
        if (explicit_at[i - 1]) {
          list = ConsValue(element, values[i - 1], list, env);
          // The list holds this value now; clearing the slot keeps the cleanup loop from freeing
          // it.
          values[i - 1] = nullptr;
          i--;
          continue;
        }
        // Neighbouring zeros are counted together, which keeps the value small for long, mostly
        // empty arrays. The run is at least 1 here.
        size_t run = 0;
        while (i > 0 && !explicit_at[i - 1]) {
          run++;
          i--;
        }
        if (run == 1) {
          list = ConsValue(element, ZeroValueOf(element, env), list, env);
        } else {
          list = AppValue(element,
                          RepeatValue(element, ZeroValueOf(element, env), static_cast<int64_t>(run), env),
                          list, env);
        }
      }
      // What remains are built values of zero positions, which the repeated zeros in the list have
      // replaced.
      for (ExprVal *v : values) ExprValFree(v);
      return list;
    }
    if (type->t == NT_UNION) FatalSymexecError("union initializer is not supported yet");
    RecordInfo *record = StructOf(type, env);
    if (record == nullptr) FatalSymexecError("whole record initializer currently supports struct only");
    std::vector<FieldInfo *> fields = FieldsOf(record);
    // An empty list uses the record's zero constant and does not apply the constructor.
    if (init->items == nullptr) return RecordZeroValue(record, env);
    std::vector<ExprVal *> values(fields.size(), nullptr);
    ForEachStructItem(fields, init, [&](size_t pos, const ParsedInitItem *item) {
      NimbraPtr field(TransType(fields[pos]->ctype));
      ExprVal *v = InitValueBuild(field.get(), item->init, state, env);
      // As in arrays, the last item for a field wins, and the replaced value has already been
      // popped.
      ExprValFree(values[pos]);
      values[pos] = v;
    });
    // Generating the definitions comes before the lookup, as in RecordZeroValue, because the
    // constructor is found by its name.
    RecordMarkValuesUsed(record);
    RecordGenerateDefinitions(record, env);
    char *name = RecordMakeFuncName(record, env);
    LogicVar *make = EnvLookupLogicVar(name, env);
    free(name);
    if (make == nullptr) {
      for (ExprVal *v : values) ExprValFree(v);
      FatalSymexecError("record constructor is not registered");
    }
    ExprValList *args = ExprValListNew();
    // The constructor takes one argument per field in declared order, whatever the order of the
    // items. For fields a, b, c and {.b = 5} it gets a default, 5 and a default.
    for (size_t i = 0; i < fields.size(); i++) {
      ExprVal *v = values[i];
      if (v == nullptr) v = FieldDefaultValue(fields[i]->ctype, env);
      if (v == nullptr) {
        ExprValListFree(args);
        // Values before i already belong to args and slot i is null, so only the later slots are
        // left to free.
        for (size_t j = i + 1; j < fields.size(); j++) ExprValFree(values[j]);
        FatalSymexecError("record initializer cannot build a default field value");
      }
      args = ExprValListAppend(v, args);
    }
    return ExprValNewApp(make->id, PolyTypeListNew(), args);
  }
  if (ScalarExpr(init) == nullptr) FatalSymexecError("scalar initializer requires an expression");
  // The expression was evaluated earlier, so its result is just taken from the stack. This is
  // right only while the pops follow the order of collection.
  return StackPop(state);
}

// ---- Execution ---------------------------------------------------------------------------

CexprExecStateSet *AggregateInitEval(CexprExecStateSet *set, const ExprVal *addr,
                                     const Nimbratype *type, ParsedInitializer *init,
                                     SymbolEnv *env) {
  StopAtBitFieldMember(type, "this initialisation", env);
  // The elision must come first, since both walks below expect nested aggregates to have their own
  // lists.
  InitBraceElide(type, init, env);
  CexprList *exprs = CexprListNew();
  InitCollectExprs(type, init, &exprs, env);
  for (CexprListNode *n = exprs->head; n != nullptr; n = n->next) {
    // Each expression runs on the whole set, and the returned set replaces the old one. The
    // results stay on each state's own stack.
    set = ExprExecRightValue(set, n->data, env);
  }
  for (CexprExecState *s = set != nullptr ? set->states : nullptr; s != nullptr; s = s->next) {
    // Built afresh for each state, because the same expression can have different values in
    // different states.
    ExprVal *value = InitValueBuild(type, init, s, env);
    if (type->t == NT_ARRAY) {
      FullArrayStorageAdd(s->assertion, addr, type, value, env);
    } else if (type->t == NT_STRUCT) {
      // A struct that contains an array is stored field by field; any other struct is stored as
      // one whole value.
      if (NimbratypeHasArray(type, env)) {
        RecordFieldStorageAdd(s->assertion, addr, type, value, env);
      } else {
        RecordWholeStorageAdd(s->assertion, addr, type, value, env);
      }
    } else {
      ExprValFree(value);
      FatalSymexecError("aggregate initializer requires struct or array type");
    }
  }
  CexprListFree(exprs);
  // A read of the new storage may come before any join or write, which
  // would load the texts of the element types marked above.
  loadTriggeredArrayStrategies(env);
  return set;
}

void AggregateInitExec(ExecOutcome *out, AssertionList *branches, const ExprVal *addr,
                       const Nimbratype *type, ParsedInitializer *init, SymbolEnv *env) {
  CexprExecStateSet *set =
      AggregateInitEval(CexprExecStateSetFromAssertions(branches), addr, type, init, env);
  WitnessSet *witnesses = WitnessSetNew();
  // Without a set there are no branches to hand on, and the outcome gets an empty witness set.
  if (set == nullptr) {
    ExecOutcomeSet(out, nullptr, witnesses);
    return;
  }
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    if (s->temps != nullptr) {
      // One call covers the whole set, so the search ends at the first state with temporaries. It
      // comes before the conversion to assertions because the temporaries are recorded on the
      // states.
      ReleaseStateTemps(set, env);
      break;
    }
  }
  AssertionList *states = ExecStatesToAssertions(set, &witnesses);
  ExecOutcomeSet(out, AssertionListReverse(states), witnesses);
}

CexprExecStateSet *CompoundLiteralExec(CexprExecStateSet *set, const Cexpr *expr, SymbolEnv *env) {
  if (expr == nullptr || expr->t != C_COMPOUND_LITERAL || expr->type == nullptr ||
      !NimbratypeIsRecord(expr->type)) {
    FatalSymexecError("compound literal execution requires a record expression");
  }
  if (expr->type->t != NT_STRUCT) FatalSymexecError("compound literal execution currently supports struct types");
  if (!IsList(expr->compound.init)) FatalSymexecError("compound literal requires an initializer list");
  if (env->exec_scopes == nullptr) FatalInternalError("compound literal has no enclosing variable scope");
  // With no states there is nothing to initialize, so no address variable is created.
  if (set == nullptr || set->states == nullptr) return set;
  // One fresh variable stands for the literal's address in all states. It is declared in each
  // assertion before any storage refers to it.
  ExprVal *r = RecordReturnVarNew(nullptr, env);
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    AssertionDeclareExistVar(s->assertion, static_cast<int32_t>(r->app.ref.value), env);
  }
  set = AggregateInitEval(set, r, expr->type, expr->compound.init, env);
  // A compound literal inside a function lives as long as its enclosing block, so its storage is
  // recorded under the innermost scope.
  int32_t scope = env->exec_scopes->scope_id;
  for (CexprExecState *s = set != nullptr ? set->states : nullptr; s != nullptr; s = s->next) {
    AssertionAddCompoundLiteral(s->assertion, r, expr->type, scope);
    // The address is pushed after the initialization, which needs the top of the stack for its own
    // values. Each state gets a copy, so r can be freed afterwards.
    StackPush(s, ExprValDeepCopy(r));
  }
  ExprValFree(r);
  return set;
}
