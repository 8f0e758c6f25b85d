// Structural dump of terms, propositions and separation atoms for tests.
//
// One line per node, children indented by two spaces. Bound references print
// as "#i"; free references by the name the environment gives them (not by
// id), so dumps stay stable when the prelude grows. An application or
// predicate lists its type arguments in brackets; a null argument list shows
// as "args=null" because equality tells it from an empty one.
#pragma once

#include <cstdlib>
#include <string>

#include "assertions/expr_val.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace dump {

inline std::string Owned(char *text) {
  std::string s = text != nullptr ? text : "null";
  free(text);
  return s;
}

inline std::string TypeRefText(const LogicTypeRef &ref, SymbolEnv *env) {
  if (ref.kind == LOGIC_REF_BOUND) return "#" + std::to_string(ref.value);
  atype *decl = EnvFindAtypeById(static_cast<int32_t>(ref.value), env);
  if (decl == nullptr || decl->name == nullptr) return "?" + std::to_string(ref.value);
  return decl->name;
}

inline std::string PolyText(const PolyType *type, SymbolEnv *env, bool operand = false) {
  if (type == nullptr) return "null";
  switch (type->tag) {
    case POLY_TYPE_REF:
      return TypeRefText(type->head, env);
    case POLY_TYPE_APP: {
      std::string s = TypeRefText(type->head, env);
      if (PolyTypeListIsEmpty(type->args)) return s;
      for (const PolyTypeListNode *n = type->args->head; n != nullptr; n = n->next) {
        s += " " + PolyText(n->type, env, true);
      }
      return operand ? "(" + s + ")" : s;
    }
    case POLY_TYPE_ARROW: {
      std::string s = PolyText(type->arrow.from, env, true) + " -> " + PolyText(type->arrow.to, env);
      return operand ? "(" + s + ")" : s;
    }
  }
  return "?type";
}

inline std::string CoreText(const CoreType *type, SymbolEnv *env) {
  PolyType *poly = PolyTypeFromCoreType(type);
  std::string s = PolyText(poly, env);
  PolyTypeFree(poly);
  return s;
}

inline std::string VarRefText(const LogicVarRef &ref, SymbolEnv *env) {
  if (ref.kind == LOGIC_REF_BOUND) return "#" + std::to_string(ref.value);
  LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(ref.value), env);
  if (var == nullptr || var->name == nullptr) return "?" + std::to_string(ref.value);
  return var->name;
}

inline std::string HeadText(const char *word, const LogicVarRef &ref, const PolyTypeList *types,
                            const ExprValList *args, SymbolEnv *env) {
  std::string s = std::string(word) + " " + VarRefText(ref, env);
  if (!PolyTypeListIsEmpty(types)) {
    s += " [";
    for (const PolyTypeListNode *n = types->head; n != nullptr; n = n->next) {
      s += PolyText(n->type, env);
      if (n->next != nullptr) s += ", ";
    }
    s += "]";
  }
  if (args == nullptr) s += " args=null";
  return s;
}

inline std::string StoreText(const StoreCType *type, SymbolEnv *env) {
  if (type == nullptr) return "null";
  return Owned(StoreCTypeToString(type, env));
}

inline void Line(std::string *out, int depth, const std::string &text) {
  out->append(static_cast<size_t>(depth) * 2, ' ');
  out->append(text);
  out->push_back('\n');
}

inline void Term(std::string *out, const ExprVal *e, SymbolEnv *env, int depth);

inline void Args(std::string *out, const ExprValList *args, SymbolEnv *env, int depth) {
  if (args == nullptr) return;
  for (const ExprValListNode *n = args->head; n != nullptr; n = n->next) {
    Term(out, n->value, env, depth);
  }
}

inline void Term(std::string *out, const ExprVal *e, SymbolEnv *env, int depth) {
  static const char *const kUnops[] = {"neg", "bnot", "not"};
  static const char *const kBinops[] = {"add", "sub", "mul", "div", "mod",
                                        "and", "or",  "xor", "shl", "shr"};
  if (e == nullptr) return Line(out, depth, "null");
  switch (e->tag) {
    case EXPR_VAL_CONST:
      return Line(out, depth, "const " + std::to_string(e->const_value));
    case EXPR_VAL_FLOAT_CONST:
      return Line(out, depth, "float " + Owned(ExprValFloatText(e)));
    case EXPR_VAL_REAL_LIT:
      return Line(out, depth, "real " + Owned(RealLitText(e->real)));
    case EXPR_VAL_SIZEOF:
      return Line(out, depth, "sizeof " + StoreText(e->size_type, env));
    case EXPR_VAL_FIELD_ADDR: {
      FieldInfo *field = EnvFindFieldById(e->field_addr.field_id, env);
      std::string name = field != nullptr && field->name != nullptr
                             ? std::string(field->name)
                             : "?" + std::to_string(e->field_addr.field_id);
      Line(out, depth, "field_addr " + name);
      return Term(out, e->field_addr.base, env, depth + 1);
    }
    case EXPR_VAL_PTR_OFFSET:
      Line(out, depth, "ptr_offset " + StoreText(e->ptr_offset.element, env));
      Term(out, e->ptr_offset.base, env, depth + 1);
      return Term(out, e->ptr_offset.index, env, depth + 1);
    case EXPR_VAL_UNOP: {
      int op = e->unop.op;
      Line(out, depth, op >= 0 && op < 3 ? kUnops[op] : "unop " + std::to_string(op));
      return Term(out, e->unop.operand, env, depth + 1);
    }
    case EXPR_VAL_BINOP: {
      int op = e->binop.op;
      Line(out, depth, op >= 0 && op < 10 ? kBinops[op] : "binop " + std::to_string(op));
      Term(out, e->binop.left, env, depth + 1);
      return Term(out, e->binop.right, env, depth + 1);
    }
    case EXPR_VAL_APP:
      Line(out, depth, HeadText("app", e->app.ref, e->app.type_args, e->app.args, env));
      return Args(out, e->app.args, env, depth + 1);
    case EXPR_VAL_INDEX:
      Line(out, depth, "index");
      Term(out, e->index.list, env, depth + 1);
      return Term(out, e->index.index, env, depth + 1);
    case EXPR_VAL_TIME_COST:
      return Line(out, depth, "time_cost");
    case EXPR_VAL_STRING_LIT:
      return Line(out, depth, e->string_text == nullptr
                                  ? std::string("string null")
                                  : "string \"" + std::string(e->string_text) + "\"");
  }
  Line(out, depth, "tag " + std::to_string(e->tag));
}

inline void PropNode(std::string *out, const Prop *p, SymbolEnv *env, int depth) {
  static const char *const kBinary[] = {"and", "or", "imply", "iff"};
  static const char *const kPtr[] = {"not_null", "maybe_null", "is_null"};
  static const char *const kCompare[] = {"le", "ge", "lt", "gt", "eq", "ne"};
  if (p == nullptr) return Line(out, depth, "null");
  switch (p->tag) {
    case PROP_KIND_TRUE:
      return Line(out, depth, "true");
    case PROP_KIND_FALSE:
      return Line(out, depth, "false");
    case PROP_KIND_UNARY:
      Line(out, depth, p->unary.op == PROP_NOT ? "not" : "unary " + std::to_string(p->unary.op));
      return PropNode(out, p->unary.operand, env, depth + 1);
    case PROP_KIND_BINARY: {
      int op = p->binary.op;
      Line(out, depth, op >= 0 && op < 4 ? kBinary[op] : "binary " + std::to_string(op));
      PropNode(out, p->binary.left, env, depth + 1);
      return PropNode(out, p->binary.right, env, depth + 1);
    }
    case PROP_KIND_PTR: {
      int op = p->ptr.op;
      Line(out, depth, op >= 0 && op < 3 ? kPtr[op] : "ptr " + std::to_string(op));
      return Term(out, p->ptr.term, env, depth + 1);
    }
    case PROP_KIND_COMPARE: {
      int op = p->compare.op;
      Line(out, depth, op >= 0 && op < 6 ? kCompare[op] : "compare " + std::to_string(op));
      Term(out, p->compare.left, env, depth + 1);
      return Term(out, p->compare.right, env, depth + 1);
    }
    case PROP_KIND_QUANT: {
      std::string word = p->quant.op == PROP_FORALL   ? "forall"
                         : p->quant.op == PROP_EXISTS ? "exists"
                                                      : "quant " + std::to_string(p->quant.op);
      const char *name = p->quant.binder.name != nullptr ? p->quant.binder.name : "_";
      Line(out, depth, word + " " + name + " : " + CoreText(p->quant.binder.type, env));
      return PropNode(out, p->quant.body, env, depth + 1);
    }
    case PROP_KIND_PRED:
      Line(out, depth, HeadText("pred", p->pred.ref, p->pred.type_args, p->pred.args, env));
      return Args(out, p->pred.args, env, depth + 1);
  }
  Line(out, depth, "tag " + std::to_string(p->tag));
}

inline void SepNode(std::string *out, const Sep *s, SymbolEnv *env, int depth) {
  if (s == nullptr) return Line(out, depth, "null");
  switch (s->tag) {
    case SEP_DATA_AT:
      Line(out, depth, "data_at " + StoreText(s->data_at.type, env));
      Term(out, s->data_at.addr, env, depth + 1);
      return Term(out, s->data_at.value, env, depth + 1);
    case SEP_UNDEF_DATA_AT:
      Line(out, depth, "undef_data_at " + StoreText(s->undef_data_at.type, env));
      return Term(out, s->undef_data_at.addr, env, depth + 1);
    case SEP_ARR:
      Line(out, depth, "arr " + StoreText(s->arr.element, env));
      Term(out, s->arr.addr, env, depth + 1);
      Term(out, s->arr.value, env, depth + 1);
      return Term(out, s->arr.length, env, depth + 1);
    case SEP_PRED:
      Line(out, depth, HeadText("sep_pred", s->pred.ref, s->pred.type_args, s->pred.args, env));
      return Args(out, s->pred.args, env, depth + 1);
  }
  Line(out, depth, "tag " + std::to_string(s->tag));
}

}  // namespace dump

inline std::string DumpExprVal(const ExprVal *e, SymbolEnv *env, int depth = 0) {
  std::string out;
  dump::Term(&out, e, env, depth);
  return out;
}

inline std::string DumpProp(const Prop *p, SymbolEnv *env, int depth = 0) {
  std::string out;
  dump::PropNode(&out, p, env, depth);
  return out;
}

inline std::string DumpSep(const Sep *s, SymbolEnv *env, int depth = 0) {
  std::string out;
  dump::SepNode(&out, s, env, depth);
  return out;
}

// Each element at the given depth, in order; the empty list dumps as "".
inline std::string DumpPropList(const PropList *list, SymbolEnv *env, int depth = 0) {
  std::string out;
  for (; list != nullptr; list = list->next) dump::PropNode(&out, list->prop, env, depth);
  return out;
}

inline std::string DumpSepList(const SepList *list, SymbolEnv *env, int depth = 0) {
  std::string out;
  for (; list != nullptr; list = list->next) dump::SepNode(&out, list->sep, env, depth);
  return out;
}
