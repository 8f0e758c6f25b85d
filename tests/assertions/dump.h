// Structural dump of terms, propositions and separation atoms for tests.
//
// One line per node, children indented by two spaces. Bound references print
// as "#i"; free references by the name the environment gives them (not by
// id), so dumps stay stable when the prelude grows. An application or
// predicate lists its type arguments in brackets; a null argument list shows
// as "args=null" because equality tells it from an empty one.
//
// Specifications, assertions and local tables dump as a head line and one
// child line per non-empty part; binder lines list "name : type" without ids,
// local entries name their program variable. Opened specifications and
// instances dump their groups first, then their lists.
#pragma once

#include <cstdlib>
#include <string>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "assertions/spec_instance.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace dump {

// Turns terms, propositions, separation atoms, assertions and specifications into indented text
// that tests can compare. Small helpers return the text for one line, such as a type, a binder or
// an application head; node writers append lines to a shared string and recurse with a greater
// depth. Assertions and function specifications call each other through function-pointer
// specifications. The environment serves to turn ids into names, and unknown ids, operators and
// tags show up as numbers. The functions at the end start an empty string and run the matching
// writer.
inline std::string Owned(char *text) {
  std::string s = text != nullptr ? text : "null";
  free(text);
  return s;
}

// A free reference whose id has no declaration, or one without a name, prints as "?" and the id,
// so a dangling reference shows in the dump instead of failing.
inline std::string TypeRefText(const LogicTypeRef &ref, SymbolEnv *env) {
  if (ref.kind == LOGIC_REF_BOUND) return "#" + std::to_string(ref.value);
  atype *decl = EnvFindAtypeById(static_cast<int32_t>(ref.value), env);
  if (decl == nullptr || decl->name == nullptr) return "?" + std::to_string(ref.value);
  return decl->name;
}

// The operand flag says that the type stands where an application or arrow needs parentheses.
// Callers outside leave it false, so the outermost type has none.
inline std::string PolyText(const PolyType *type, SymbolEnv *env, bool operand = false) {
  if (type == nullptr) return "null";
  switch (type->tag) {
    case POLY_TYPE_REF:
      return TypeRefText(type->head, env);
    case POLY_TYPE_APP: {
      std::string s = TypeRefText(type->head, env);
      // An application without arguments prints like a plain reference and never gets parentheses,
      // so the two forms look the same in a dump.
      if (PolyTypeListIsEmpty(type->args)) return s;
      for (const PolyTypeListNode *n = type->args->head; n != nullptr; n = n->next) {
        // Arguments are operands, so a nested application reads "list (list Z)" and not "list list
        // Z".
        s += " " + PolyText(n->type, env, true);
      }
      return operand ? "(" + s + ")" : s;
    }
    case POLY_TYPE_ARROW: {
      // Only the left side counts as an operand, because arrows group to the right: A -> (B -> C)
      // prints as "A -> B -> C", while a function argument prints as "(A -> B) -> C".
      std::string s = PolyText(type->arrow.from, env, true) + " -> " + PolyText(type->arrow.to, env);
      return operand ? "(" + s + ")" : s;
    }
  }
  return "?type";
}

inline std::string CoreText(const CoreType *type, SymbolEnv *env) {
  // The core type is converted to a temporary polymorphic type so that both share one printer. The
  // temporary belongs to this function and is freed once the text is made.
  PolyType *poly = PolyTypeFromCoreType(type);
  std::string s = PolyText(poly, env);
  PolyTypeFree(poly);
  return s;
}

// Works as TypeRefText does, but looks ids up among the logic variables, so the two kinds of id
// must not be mixed.
inline std::string VarRefText(const LogicVarRef &ref, SymbolEnv *env) {
  if (ref.kind == LOGIC_REF_BOUND) return "#" + std::to_string(ref.value);
  LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(ref.value), env);
  if (var == nullptr || var->name == nullptr) return "?" + std::to_string(ref.value);
  return var->name;
}

// Builds the head line shared by applications and by predicates of each kind, for example "app
// cons [Z]". The word tells the kinds apart.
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
  // The arguments are looked at only for being null. Their own lines come from Args, which callers
  // run after writing this head.
  if (args == nullptr) s += " args=null";
  return s;
}

// The string from the conversion is a fresh allocation, which Owned copies and frees.
inline std::string StoreText(const StoreCType *type, SymbolEnv *env) {
  if (type == nullptr) return "null";
  return Owned(StoreCTypeToString(type, env));
}

// Node writers send their lines through here, which keeps the indent at two spaces a level and
// ends each line with a newline. Expected texts in tests must therefore end with a newline too.
inline void Line(std::string *out, int depth, const std::string &text) {
  out->append(static_cast<size_t>(depth) * 2, ' ');
  out->append(text);
  out->push_back('\n');
}

// Declared early because Args and Term call each other.
inline void Term(std::string *out, const ExprVal *e, SymbolEnv *env, int depth);

inline void Args(std::string *out, const ExprValList *args, SymbolEnv *env, int depth) {
  // Nothing is written for a null list, since the head line has already said "args=null".
  if (args == nullptr) return;
  for (const ExprValListNode *n = args->head; n != nullptr; n = n->next) {
    Term(out, n->value, env, depth);
  }
}

inline void Term(std::string *out, const ExprVal *e, SymbolEnv *env, int depth) {
  // The position in these tables is the operator code, so their order must follow the codes. A new
  // operator needs an entry here and a higher bound in the checks below.
  static const char *const kUnops[] = {"neg", "bnot", "not"};
  static const char *const kBinops[] = {"add", "sub", "mul", "div", "mod",
                                        "and", "or",  "xor", "shl", "shr"};
  // A null child still takes a line, so a missing left operand cannot be mistaken for a missing
  // right one.
  if (e == nullptr) return Line(out, depth, "null");
  switch (e->tag) {
    case EXPR_VAL_CONST:
      return Line(out, depth, "const " + std::to_string(e->const_value));
    case EXPR_VAL_FLOAT_CONST:
      // Float and real texts are handed over as allocated strings, hence the Owned around them.
      return Line(out, depth, "float " + Owned(ExprValFloatText(e)));
    case EXPR_VAL_REAL_LIT:
      return Line(out, depth, "real " + Owned(RealLitText(e->real)));
    case EXPR_VAL_SIZEOF:
      return Line(out, depth, "sizeof " + StoreText(e->size_type, env));
    case EXPR_VAL_FIELD_ADDR: {
      FieldInfo *field = EnvFindFieldById(e->field_addr.field_id, env);
      // Only the field's name is shown, so fields with the same name in different structs look
      // alike. An unknown field prints as "?" and its id.
      std::string name = field != nullptr && field->name != nullptr
                             ? std::string(field->name)
                             : "?" + std::to_string(e->field_addr.field_id);
      Line(out, depth, "field_addr " + name);
      return Term(out, e->field_addr.base, env, depth + 1);
    }
    case EXPR_VAL_PTR_OFFSET:
      // The element type goes on the head line and the children follow as base, then index.
      // Swapping them would alter each expected dump that has an offset.
      Line(out, depth, "ptr_offset " + StoreText(e->ptr_offset.element, env));
      Term(out, e->ptr_offset.base, env, depth + 1);
      return Term(out, e->ptr_offset.index, env, depth + 1);
    case EXPR_VAL_UNOP: {
      int op = e->unop.op;
      // Both bounds are checked before the table is read, so an unknown code such as 7 prints as
      // "unop 7".
      Line(out, depth, op >= 0 && op < 3 ? kUnops[op] : "unop " + std::to_string(op));
      return Term(out, e->unop.operand, env, depth + 1);
    }
    case EXPR_VAL_BINOP: {
      int op = e->binop.op;
      // The same guard for binary operators: code 4 prints "mod", code 12 prints "binop 12".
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
      // The quotes keep a null text apart from a literal with the text null. The characters are
      // copied without escaping, so a newline inside the literal would break the line.
      return Line(out, depth, e->string_text == nullptr
                                  ? std::string("string null")
                                  : "string \"" + std::string(e->string_text) + "\"");
  }
  // Each case above returns, so this line is reached only by a tag that has no case.
  Line(out, depth, "tag " + std::to_string(e->tag));
}

inline void PropNode(std::string *out, const Prop *p, SymbolEnv *env, int depth) {
  // As in Term, the position in each table is the operator code, and codes outside a table print
  // as numbers.
  static const char *const kBinary[] = {"and", "or", "imply", "iff"};
  static const char *const kPtr[] = {"not_null", "maybe_null", "is_null"};
  static const char *const kCompare[] = {"le", "ge", "lt", "gt", "eq", "ne"};
  // A missing proposition prints as a line of its own, which keeps it distinct from an absent list
  // element.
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
      // Here and in the comparisons the walk passes from propositions to terms. Terms do not lead
      // back to propositions.
      return Term(out, p->ptr.term, env, depth + 1);
    }
    case PROP_KIND_COMPARE: {
      int op = p->compare.op;
      Line(out, depth, op >= 0 && op < 6 ? kCompare[op] : "compare " + std::to_string(op));
      Term(out, p->compare.left, env, depth + 1);
      return Term(out, p->compare.right, env, depth + 1);
    }
    case PROP_KIND_QUANT: {
      // The word falls back to "quant" and the code when the operator is neither of the two
      // quantifiers.
      std::string word = p->quant.op == PROP_FORALL   ? "forall"
                         : p->quant.op == PROP_EXISTS ? "exists"
                                                      : "quant " + std::to_string(p->quant.op);
      // The name appears on this line only, because the body refers to its binder by index. Two
      // propositions that differ just in a binder name therefore differ in this one line.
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
      // The stored type is part of the head, and the children are the address and then the value.
      // The undefined form below has an address only, as there is no value to show.
      Line(out, depth, "data_at " + StoreText(s->data_at.type, env));
      Term(out, s->data_at.addr, env, depth + 1);
      return Term(out, s->data_at.value, env, depth + 1);
    case SEP_UNDEF_DATA_AT:
      Line(out, depth, "undef_data_at " + StoreText(s->undef_data_at.type, env));
      return Term(out, s->undef_data_at.addr, env, depth + 1);
    case SEP_ARR:
      Line(out, depth, "arr " + StoreText(s->arr.element, env));
      // The order of the children is address, value, length. All three are plain terms, so only
      // their order tells them apart.
      Term(out, s->arr.addr, env, depth + 1);
      Term(out, s->arr.value, env, depth + 1);
      return Term(out, s->arr.length, env, depth + 1);
    case SEP_PRED:
      Line(out, depth, HeadText("sep_pred", s->pred.ref, s->pred.type_args, s->pred.args, env));
      return Args(out, s->pred.args, env, depth + 1);
  }
  Line(out, depth, "tag " + std::to_string(s->tag));
}

inline std::string KindText(const CoreKind *kind) {
  if (kind == nullptr) return "null";
  if (kind->tag == CORE_KIND_STAR) return "*";
  std::string from = KindText(kind->from);
  // An arrow on the left needs parentheses because kinds group to the right: "(* -> *) -> *" takes
  // a type constructor, while "* -> * -> *" takes two types.
  if (kind->from != nullptr && kind->from->tag == CORE_KIND_ARROW) from = "(" + from + ")";
  return from + " -> " + KindText(kind->to);
}

// The sort decides which of the two descriptions is read: a type binder prints its kind, as in "A
// : *", and each other binder its type, as in "n : Z". The one not used may be null.
inline std::string BinderText(const char *name, int32_t sort, const CoreType *type,
                              const CoreKind *kind, SymbolEnv *env) {
  std::string s = name != nullptr ? name : "_";
  return s + " : " + (sort == BINDER_TYPE ? KindText(kind) : CoreText(type, env));
}

inline void GroupLine(std::string *out, int depth, const char *word, const BinderGroup *group,
                      SymbolEnv *env) {
  size_t n = BinderGroupSize(group);
  // An empty group writes no line at all, so a dump does not show whether the group exists.
  if (n == 0) return;
  std::string s = word;
  for (size_t i = 0; i < n; i++) {
    // The accessor takes a non-const group, hence the cast; the binders are only read here. Two
    // binders come out as "with n : Z, m : Z" on one line.
    const BinderDecl *d = BinderGroupAt(const_cast<BinderGroup *>(group), i);
    s += (i == 0 ? " " : ", ") + BinderText(d->name, d->sort, d->type, d->kind, env);
  }
  Line(out, depth, s);
}

// The counterpart of GroupLine for closed lists, with the same line format, so a reader tells them
// apart by the word alone.
inline void ClosedLine(std::string *out, int depth, const char *word,
                       const ClosedBinderList *list, SymbolEnv *env) {
  size_t n = ClosedBinderListSize(list);
  if (n == 0) return;
  std::string s = word;
  for (size_t i = 0; i < n; i++) {
    const ClosedBinder *b = ClosedBinderListAt(const_cast<ClosedBinderList *>(list), i);
    s += (i == 0 ? " " : ", ") + BinderText(b->name, b->sort, b->type, b->kind, env);
  }
  Line(out, depth, s);
}

inline void Locals(std::string *out, const LocalList *table, SymbolEnv *env, int depth) {
  // A null table and an empty one both write nothing.
  if (table == nullptr) return;
  // Entries come in list order, so two tables with the same entries in another order give
  // different dumps.
  for (const LocalListEntry *e = table->head; e != nullptr; e = e->next) {
    ProgVar *var = EnvFindProgVarById(e->id, env);
    std::string s = "local " + (var != nullptr && var->name != nullptr
                                    ? std::string(var->name)
                                    : "?" + std::to_string(e->id));
    // Only the two assembly kinds are marked. An entry of another kind prints just its name,
    // followed by its assembly name if it has one.
    if (e->kind == T_ASM_VALUE) s += " asm_value";
    if (e->kind == T_ASM_MEM) s += " asm_mem";
    if (e->asm_name != nullptr) s += " " + std::string(e->asm_name);
    Line(out, depth, s);
    Term(out, e->value, env, depth + 1);
  }
}

// These two are declared early because the walk is circular: an assertion holds function-pointer
// specifications, those hold function specifications, and those hold assertions again.
inline void AssertionNode(std::string *out, const Assertion *a, SymbolEnv *env, int depth);
inline void FuncSpecNode(std::string *out, const FuncSpec *spec, SymbolEnv *env, int depth);

// Each assertion in the list starts with its own head line at the same depth, so the number of
// branches can be read off. An empty list writes nothing.
inline void Assertions(std::string *out, const AssertionList *list, SymbolEnv *env, int depth) {
  for (; list != nullptr; list = list->next) AssertionNode(out, list->assertion, env, depth);
}

inline void FPSpecNode(std::string *out, const FPSpec *spec, SymbolEnv *env, int depth) {
  if (spec == nullptr) return Line(out, depth, "null");
  // Predicates are finished here; whatever has another kind is treated as a function below.
  if (spec->kind == FP_SPEC_PRED) {
    Line(out, depth, HeadText("fp_pred", spec->pred.ref, spec->pred.type_args, spec->pred.args,
                              env));
    return Args(out, spec->pred.args, env, depth + 1);
  }
  const func_info *info = spec->func.info;
  // A missing function record prints as "?", and the address still follows. Only the
  // specifications are skipped in that case.
  Line(out, depth, "fp_func " + std::string(info != nullptr && info->name != nullptr
                                                ? info->name
                                                : "?"));
  Term(out, spec->func.addr, env, depth + 1);
  if (info == nullptr) return;
  // The specifications are written out in full below the function, so a change to one of them
  // alters the dump of each assertion that refers to it.
  for (const FuncSpec *s = info->specs; s != nullptr; s = s->next) {
    FuncSpecNode(out, s, env, depth + 1);
  }
}

inline void AssertionNode(std::string *out, const Assertion *a, SymbolEnv *env, int depth) {
  if (a == nullptr) return Line(out, depth, "null");
  // Optional names are added only when set, each with its own key, so a plain assertion has the
  // bare word as its head.
  std::string head = "assertion";
  if (a->spec_name != nullptr) head += " spec=" + std::string(a->spec_name);
  if (a->branch_name != nullptr) head += " branch=" + std::string(a->branch_name);
  if (a->next_branch_name != nullptr) head += " next=" + std::string(a->next_branch_name);
  if (a->matched != 0) head += " matched";
  Line(out, depth, head);
  // Parts come in a fixed order: binders, propositions, locals, compound literals, separation
  // atoms, function pointers. The binder groups have key words, while propositions and atoms are
  // told apart by their own heads.
  GroupLine(out, depth + 1, "context", &a->context_binders, env);
  GroupLine(out, depth + 1, "given", &a->given_vars, env);
  GroupLine(out, depth + 1, "exists", &a->exist_list, env);
  ClosedLine(out, depth + 1, "closed", &a->closed_exists, env);
  for (const PropList *p = a->prop_list; p != nullptr; p = p->next) {
    PropNode(out, p->prop, env, depth + 1);
  }
  Locals(out, a->local_list, env, depth + 1);
  // Each compound literal takes a line with its scope id, and its address goes one level deeper
  // than the other parts.
  for (const CompoundLiteralStorage *c = a->compound_literals; c != nullptr; c = c->next) {
    Line(out, depth + 1, "compound_literal scope " + std::to_string(c->scope_id));
    Term(out, c->addr, env, depth + 2);
  }
  for (const SepList *s = a->sep_list; s != nullptr; s = s->next) {
    SepNode(out, s->sep, env, depth + 1);
  }
  // Unlike the linked lists above, this one has a separate header that may be null, so it is
  // tested before its head is read.
  if (a->fp_spec_list != nullptr) {
    for (const FPSpecListNode *n = a->fp_spec_list->head; n != nullptr; n = n->next) {
      FPSpecNode(out, n->spec, env, depth + 1);
    }
  }
}

inline void FuncSpecNode(std::string *out, const FuncSpec *spec, SymbolEnv *env, int depth) {
  if (spec == nullptr) return Line(out, depth, "null");
  // A specification without a name prints the word null, and with_count is written even when it is
  // zero.
  std::string head = "func_spec " + std::string(spec->name != nullptr ? spec->name : "null");
  if (spec->derived_by != nullptr) head += " derived_by=" + std::string(spec->derived_by);
  head += " with_count=" + std::to_string(spec->with_count);
  Line(out, depth, head);
  ClosedLine(out, depth + 1, "type_binders", &spec->type_binders, env);
  ClosedLine(out, depth + 1, "with", &spec->with_binders, env);
  ClosedLine(out, depth + 1, "params", &spec->param_binders, env);
  // The words "require" and "ensure" are written even when their lists are empty, so assertions
  // before and after the call cannot be confused.
  Line(out, depth + 1, "require");
  Assertions(out, spec->require, env, depth + 2);
  // The return part has two forms, an expression or a bound value. With another kind no return
  // line is written.
  if (spec->post.ret.kind == SPEC_RETURN_EXPR) {
    Line(out, depth + 1, "return expr");
    Term(out, spec->post.ret.expr, env, depth + 2);
  } else if (spec->post.ret.kind == SPEC_RETURN_VALUE) {
    const ClosedBinder &b = spec->post.ret.binder;
    Line(out, depth + 1, "return value " + BinderText(b.name, b.sort, b.type, b.kind, env));
  }
  Line(out, depth + 1, "ensure");
  Assertions(out, spec->post.ensure, env, depth + 2);
}

}  // namespace dump

// A depth above zero indents the whole dump, so it can be compared with a part of a larger one.
inline std::string DumpExprVal(const ExprVal *e, SymbolEnv *env, int depth = 0) {
  std::string out;
  dump::Term(&out, e, env, depth);
  return out;
}

// A null proposition gives a "null" line, unlike a null list in DumpPropList, which gives an empty
// string.
inline std::string DumpProp(const Prop *p, SymbolEnv *env, int depth = 0) {
  std::string out;
  dump::PropNode(&out, p, env, depth);
  return out;
}

// The single-atom form; its text equals what DumpSepList writes for a list with just that atom.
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

// Atoms are written in list order and are not sorted, so expected texts depend on the order in
// which they were added.
inline std::string DumpSepList(const SepList *list, SymbolEnv *env, int depth = 0) {
  std::string out;
  for (; list != nullptr; list = list->next) dump::SepNode(&out, list->sep, env, depth);
  return out;
}

// A null assertion gives the line "null", which a test can tell from an assertion with no parts,
// whose dump is the head line.
inline std::string DumpAssertion(const Assertion *a, SymbolEnv *env, int depth = 0) {
  std::string out;
  dump::AssertionNode(&out, a, env, depth);
  return out;
}

// Branches follow one another with no separator except their head lines, and an empty list gives
// an empty string.
inline std::string DumpAssertionList(const AssertionList *list, SymbolEnv *env, int depth = 0) {
  std::string out;
  dump::Assertions(&out, list, env, depth);
  return out;
}

// Dumps this one specification; others chained after it through next are not followed.
inline std::string DumpFuncSpec(const FuncSpec *spec, SymbolEnv *env, int depth = 0) {
  std::string out;
  dump::FuncSpecNode(&out, spec, env, depth);
  return out;
}

// For a function this includes the specifications found through its record, not just the pointer
// itself.
inline std::string DumpFPSpec(const FPSpec *spec, SymbolEnv *env, int depth = 0) {
  std::string out;
  dump::FPSpecNode(&out, spec, env, depth);
  return out;
}

// Gives an empty string for a null or empty table, with no head line of its own.
inline std::string DumpLocalList(const LocalList *table, SymbolEnv *env, int depth = 0) {
  std::string out;
  dump::Locals(&out, table, env, depth);
  return out;
}

// The opened specification must not be null, as its groups are read at once. The layout follows
// FuncSpecNode, but the binders come from open groups, the words are "types" and "with", and there
// is no name or count in the head.
inline std::string DumpOpenedFuncSpec(const OpenedFuncSpec *opened, SymbolEnv *env) {
  std::string out;
  dump::Line(&out, 0, "opened");
  dump::GroupLine(&out, 1, "types", &opened->type_group, env);
  dump::GroupLine(&out, 1, "with", &opened->with_group, env);
  dump::GroupLine(&out, 1, "params", &opened->param_group, env);
  dump::Line(&out, 1, "require");
  dump::Assertions(&out, opened->require, env, 2);
  // The return part is still a closed binder here, so it is printed directly and not through a
  // group.
  if (opened->post.ret.kind == SPEC_RETURN_EXPR) {
    dump::Line(&out, 1, "return expr");
    dump::Term(&out, opened->post.ret.expr, env, 2);
  } else if (opened->post.ret.kind == SPEC_RETURN_VALUE) {
    const ClosedBinder &b = opened->post.ret.binder;
    dump::Line(&out, 1, "return value " + dump::BinderText(b.name, b.sort, b.type, b.kind, env));
  }
  dump::Line(&out, 1, "ensure");
  dump::Assertions(&out, opened->post.ensure, env, 2);
  return out;
}

// The instance must not be null. Its return binders form a group like the others, so they print
// with GroupLine and vanish when there are none.
inline std::string DumpFuncSpecInstance(const FuncSpecInstance *instance, SymbolEnv *env) {
  std::string out;
  dump::Line(&out, 0, "instance");
  dump::GroupLine(&out, 1, "types", &instance->type_group, env);
  dump::GroupLine(&out, 1, "with", &instance->with_group, env);
  dump::GroupLine(&out, 1, "params", &instance->param_group, env);
  dump::GroupLine(&out, 1, "return", &instance->return_group, env);
  // The return term has no kind to check here: being null is what says that there is none.
  if (instance->ret != nullptr) {
    dump::Line(&out, 1, "ret");
    dump::Term(&out, instance->ret, env, 2);
  }
  dump::Line(&out, 1, "require");
  dump::Assertions(&out, instance->require, env, 2);
  dump::Line(&out, 1, "ensure");
  dump::Assertions(&out, instance->ensure, env, 2);
  return out;
}
