// Annotation type checking: inference by unification over resolved
// annotation trees, the final resolution pass, the `where` bindings of call
// annotations and the generalisation of separation-predicate definitions.
#include "compiler/cpatype.h"

#include <cstdlib>

#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/func_spec.h"
#include "assertions/nameless.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "compiler/logic_type.h"
#include "frontend/parse_render.h"
#include "frontend/parse_tree.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/resolve.h"
#include "semantics/typecheck.h"

namespace {

// The name under which failed checks in this code are reported.
constexpr const char *kPath = "compiler/cpatype";

// Built-in atype ids.
constexpr int32_t kIdZ = 1;
constexpr int32_t kIdList = 4;
constexpr int32_t kIdProp = 6;
constexpr int32_t kIdAssertion = 7;
constexpr int32_t kIdFp32 = 10;
constexpr int32_t kIdFp64 = 11;
constexpr int32_t kIdFp128 = 12;
constexpr int32_t kIdFpSpec = 111;

EnvTables *Tables(SymbolEnv *env) { return &env->tables; }

// The atype id of the constant a type resolves to, or -1.
int32_t ConstId(Atype *type) {
  // Looks through bound unification variables first, so a variable already bound to Z gives the id
  // of Z. An unbound variable, an arrow or an application gives -1.
  Atype *t = AtypeResolve(type);
  if (!AtypeIsConst(t) || t->cn.decl == nullptr) return -1;
  return t->cn.decl->id;
}

bool ResolvesTo(Atype *type, int32_t id) { return ConstId(type) == id; }

// Whether a type resolves to an application of `list'.
bool IsListApplication(Atype *type) {
  Atype *t = AtypeResolve(type);
  return AtypeIsApp(t) && ResolvesTo(t->app.function, kIdList);
}

// A new fp32, fp64 or fp128 constant when the type is one, else null.
Atype *NumericType(Atype *type, SymbolEnv *env) {
  switch (ConstId(type)) {
    case kIdFp32:
      return EnvPolyTypeFp32(Tables(env));
    case kIdFp64:
      return EnvPolyTypeFp64(Tables(env));
    case kIdFp128:
      return EnvPolyTypeFp128(Tables(env));
    default:
      return nullptr;
  }
}

// No quantified variable and no unbound unification variable inside.
bool IsGround(Atype *type) {
  // Recurses into the first child and loops along the second, which keeps long curried types off
  // the stack. A null type counts as not ground, so callers treat it like one that is still open.
  for (;;) {
    Atype *t = AtypeResolve(type);
    if (t == nullptr) return false;
    switch (static_cast<AtypeTag>(t->tag)) {
      case ATYPE_CONST:
      case ATYPE_BOUND:
        return true;
      case ATYPE_QVAR:
      case ATYPE_UVAR:
        return false;
      case ATYPE_ARROW:
        if (!IsGround(t->arrow.from)) return false;
        type = t->arrow.to;
        continue;
      case ATYPE_APP:
        if (!IsGround(t->app.function)) return false;
        type = t->app.argument;
        continue;
    }
    FatalInternalError("IsGround: unknown atype tag %u", t->tag);
  }
}

// A copy with every bound unification variable replaced by its binding, so
// that the text of a type shows what it stands for.
Atype *ResolvedCopy(Atype *type) {
  Atype *t = AtypeResolve(type);
  if (t == nullptr) return nullptr;
  switch (static_cast<AtypeTag>(t->tag)) {
    case ATYPE_CONST:
    case ATYPE_BOUND:
    case ATYPE_QVAR:
    case ATYPE_UVAR:
      return AtypeRetain(t);
    case ATYPE_ARROW: {
      Atype *from = ResolvedCopy(t->arrow.from);
      return AtypeNewArrow(from, ResolvedCopy(t->arrow.to));
    }
    case ATYPE_APP: {
      Atype *function = ResolvedCopy(t->app.function);
      return AtypeNewApp(function, ResolvedCopy(t->app.argument));
    }
  }
  FatalInternalError("ResolvedCopy: unknown atype tag %u", t->tag);
}

// The caller frees the text. The resolved copy exists just for printing and is released here.
char *ResolvedTypeText(Atype *type) {
  Atype *copy = ResolvedCopy(type);
  char *text = LogicTypeToString(copy);
  AtypeRelease(copy);
  return text;
}

bool IsPropLike(Atype *type) {
  int32_t id = ConstId(type);
  return id == kIdProp || id == kIdAssertion || id == kIdFpSpec;
}

// Unifies a type with a new constant and releases the constant.
void UnifyWithNew(Atype *type, Atype *constant) {
  AtypeUnifyChecked(type, constant);
  AtypeRelease(constant);
}

// Makes one side of a connective usable as an assertion. Prop is accepted as it stands, because
// unifying it with the assertion constant would set two different constants against each other. A
// function specification keeps its own type, and an open variable is bound to assertion.
void ForceAssertion(Atype *type, SymbolEnv *env) {
  if (ResolvesTo(type, kIdProp)) return;
  if (ResolvesTo(type, kIdFpSpec)) {
    UnifyWithNew(type, EnvPolyTypeFpSpec(Tables(env)));
    return;
  }
  UnifyWithNew(type, EnvPolyTypeAssertion(Tables(env)));
}

// A C type named by a parsed type name, with one reference, or null.
CType *WrittenCType(ParsedTypeName *type_name) {
  // The count is raised so that PolyTypeOfWritten can release its reference without taking away
  // one that belongs to the parsed type.
  if (type_name == nullptr || type_name->type == nullptr) return nullptr;
  CType *type = ParsedTypeToCType(type_name->type);
  type->references++;
  return type;
}

// EnvPolyTypeOfCType of a written type name.
Atype *PolyTypeOfWritten(ParsedTypeName *type_name, SymbolEnv *env) {
  CType *ctype = WrittenCType(type_name);
  Atype *type = EnvPolyTypeOfCType(ctype, env);
  CTypeRelease(ctype);
  return type;
}

// The pointee of a C type after aliases, or null.
CType *PointeeOf(CType *type) {
  CType *t = CTypeResolveAlias(type);
  if (t == nullptr || t->tag != CTYPE_POINTER) return nullptr;
  return t->pointer.pointee;
}

bool IsRecordType(const CType *type) {
  return type != nullptr && (type->tag == CTYPE_STRUCT || type->tag == CTYPE_UNION);
}

// Inference can reach a node that already carries type arguments; the old list is freed first and
// the node then owns the fresh one.
void SetTypeArgs(ParsedAssertion *node, TypeParamList *fresh) {
  TypeParamListFree(node->type_args);
  node->type_args = fresh;
}

Atype *Infer(ParsedAssertion *node, int32_t mode, int32_t list_flag, SymbolEnv *env) {
  return InferAnnotType(node, mode, list_flag, env);
}

// The new Z constant is handed over to CheckAnnotType, which releases it. The caller receives the
// operand's type and has to release that.
Atype *CheckZ(ParsedAssertion *node, int32_t mode, SymbolEnv *env) {
  return CheckAnnotType(node, EnvPolyTypeZ(Tables(env)), mode, env);
}

// Infers l and r as terms and unifies both with the numeric type of either
// side, else Z. Releases the left type and returns the right one.
Atype *InferArithmetic(ParsedAssertion *node, SymbolEnv *env) {
  Atype *l = Infer(node->left, ANNOT_MODE_TERM, 0, env);
  Atype *r = Infer(node->right, ANNOT_MODE_TERM, 0, env);
  // Inferring the operands moved the current location to their innermost parts; it is set back so
  // that a failed unification is reported at this operator.
  SetCurrentLocationFrom(node->loc);
  // The left side is asked first. If the left type is still open and the right is fp64, both
  // become fp64; if both are open, both become Z. With fp32 on the left and fp64 on the right,
  // fp32 is chosen and unifying the right side with it is what exposes the mismatch.
  Atype *u = NumericType(l, env);
  if (u == nullptr) u = NumericType(r, env);
  if (u == nullptr) u = EnvPolyTypeZ(Tables(env));
  AtypeUnifyChecked(l, u);
  AtypeUnifyChecked(r, u);
  AtypeRelease(u);
  AtypeRelease(l);
  return r;
}

// In term mode each operator is arithmetic. In assertion mode there are three groups: connectives,
// whose operands are assertions; equality, which takes terms of one common type; and the remaining
// operators, which have numeric operands and yield Prop.
Atype *InferBinary(ParsedAssertion *node, int32_t mode, SymbolEnv *env) {
  if (mode == ANNOT_MODE_TERM) return InferArithmetic(node, env);
  int32_t op = node->op;
  if (op == PBO_MUL || op == PBO_LAND || op == PBO_LOR) {
    Atype *l = Infer(node->left, ANNOT_MODE_ASSERTION, 0, env);
    Atype *r = Infer(node->right, ANNOT_MODE_ASSERTION, 0, env);
    SetCurrentLocationFrom(node->loc);
    // This test comes before the general cases, which would accept a function specification as
    // proposition-like and so let the separating product through.
    if (op == PBO_MUL && (ResolvesTo(l, kIdFpSpec) || ResolvesTo(r, kIdFpSpec))) {
      FatalSyntaxError("Function pointer specifications cannot be joined by `*'; use `&&'.");
    }
    Atype *result = nullptr;
    // Two propositions stay a proposition, even under the product. Otherwise each side must be
    // proposition-like or not yet ground, and the result is an assertion: for Prop joined with an
    // open variable, the variable is bound to assertion. A ground Z on either side ends in the
    // syntax error.
    if (ResolvesTo(l, kIdProp) && ResolvesTo(r, kIdProp)) {
      result = EnvPolyTypeProp(Tables(env));
    } else if ((!IsGround(l) || IsPropLike(l)) && (!IsGround(r) || IsPropLike(r))) {
      ForceAssertion(l, env);
      ForceAssertion(r, env);
      result = EnvPolyTypeAssertion(Tables(env));
    } else {
      FatalSyntaxError(
          "Expected proposition, function pointer specification, or separation assertion");
    }
    AtypeRelease(l);
    AtypeRelease(r);
    return result;
  }
  if (op == PBO_EQ || op == PBO_NE) {
    Atype *l = Infer(node->left, ANNOT_MODE_TERM, 0, env);
    Atype *r = Infer(node->right, ANNOT_MODE_TERM, 0, env);
    SetCurrentLocationFrom(node->loc);
    // The hints are gathered before the unification below, which makes the actual decision, so
    // that they are there when it fails. They need both types to be ground: an open type may still
    // unify, and then there is nothing to report.
    if (IsGround(l) && IsGround(r) && !AtypeAlphaEqual(l, r)) {
      char *left_text = ParsedAssertionToString(node->left);
      char *left_type = ResolvedTypeText(l);
      char *right_text = ParsedAssertionToString(node->right);
      char *right_type = ResolvedTypeText(r);
      AddErrorHint("Equality operand type mismatch.\n");
      AddErrorHint("Left operand: %s\n", left_text);
      AddErrorHint("Left operand type: %s\n", left_type);
      AddErrorHint("Right operand: %s\n", right_text);
      AddErrorHint("Right operand type: %s\n", right_type);
      free(left_text);
      free(left_type);
      free(right_text);
      free(right_type);
    }
    AtypeUnifyChecked(l, r);
    AtypeRelease(l);
    AtypeRelease(r);
    return EnvPolyTypeProp(Tables(env));
  }
  AtypeRelease(InferArithmetic(node, env));
  return EnvPolyTypeProp(Tables(env));
}

// In assertion mode the only operator allowed is negation, and its operand must be Prop. In term
// mode a sign keeps a floating type, while an operand of open type becomes Z; the other operators
// work on Z alone.
Atype *InferUnary(ParsedAssertion *node, int32_t mode, SymbolEnv *env) {
  if (mode == ANNOT_MODE_ASSERTION) {
    if (node->op != PUO_NOT) FatalSyntaxError("Expected proposition");
    return CheckAnnotType(node->operand, EnvPolyTypeProp(Tables(env)), ANNOT_MODE_ASSERTION, env);
  }
  if (node->op == PUO_NEG || node->op == PUO_PLUS) {
    Atype *t = Infer(node->operand, ANNOT_MODE_TERM, 0, env);
    SetCurrentLocationFrom(node->loc);
    Atype *u = NumericType(t, env);
    UnifyWithNew(t, u != nullptr ? u : EnvPolyTypeZ(Tables(env)));
    return t;
  }
  return CheckZ(node->operand, ANNOT_MODE_TERM, env);
}

// The function is inferred before its argument, because its parameter type decides whether the
// argument is wanted as a list. For f of type list Z -> Z and a program variable a, the flag makes
// a a list Z. Then list Z -> r is unified with the type of f, which binds r to Z.
Atype *InferApplication(ParsedAssertion *node, SymbolEnv *env) {
  Atype *w = Infer(node->function, ANNOT_MODE_TERM, 0, env);
  int32_t list_flag = 0;
  Atype *fn = AtypeResolve(w);
  if (fn != nullptr && fn->tag == ATYPE_ARROW && IsListApplication(fn->arrow.from)) list_flag = 1;
  Atype *t = Infer(node->argument, ANNOT_MODE_TERM, list_flag, env);
  SetCurrentLocationFrom(node->loc);
  Atype *r = AtypeNewUnifVarCopyName("r", KindStar());
  // The arrow takes over the argument's type and one of two references to r, so releasing the
  // arrow leaves the other one to return.
  Atype *arrow = AtypeNewArrow(t, AtypeRetain(r));
  AtypeUnifyChecked(arrow, w);
  AtypeRelease(arrow);
  AtypeRelease(w);
  return r;
}

// Instantiates the target variable with fresh type variables and unifies them, in order, with the
// written arguments. The target is typed here and not through Infer, because the fresh list is
// needed for the pairing.
Atype *InferTypeApply(ParsedAssertion *node, SymbolEnv *env) {
  if (node->operand == nullptr) {
    FatalSyntaxError("Explicit type arguments are missing their target");
  }
  ParsedAssertion *target = node->operand;
  while (target->kind == PA_TYPED && target->operand != nullptr) target = target->operand;
  if (target->kind != PA_LOGIC_VAR || target->logic_var == nullptr) {
    FatalSyntaxError("Explicit type arguments can only be applied to logic variables");
  }
  SetCurrentLocationFrom(target->loc);
  TypeParamList *fresh = nullptr;
  Atype *type = LogicVarInstantiateType(target->logic_var, &fresh, 0, env);
  // The target now owns the list, but fresh still points to it and is read below.
  SetTypeArgs(target, fresh);
  SetCurrentLocationFrom(node->loc);
  size_t fresh_count = 0;
  size_t written_count = 0;
  for (const TypeParamList *f = fresh; f != nullptr; f = f->next) fresh_count++;
  for (const TypeParamList *w = node->type_args; w != nullptr; w = w->next) written_count++;
  // The counts must agree before the loop below, which tests the fresh list alone and would
  // otherwise run off the end of a shorter written list.
  if (fresh_count != written_count) {
    FatalSyntaxError("Explicit type argument count does not match declaration");
  }
  const TypeParamList *w = node->type_args;
  for (const TypeParamList *f = fresh; f != nullptr; f = f->next, w = w->next) {
    AtypeUnifyChecked(f->type, w->type);
  }
  // The search for the target stepped over type ascriptions without checking them. Each one is now
  // held against the instantiated type, as the ordinary path for an ascription would do.
  for (ParsedAssertion *wrap = node->operand; wrap != target; wrap = wrap->operand) {
    AtypeCheckStarKind(wrap->written_type);
    AtypeUnifyChecked(type, wrap->written_type);
  }
  return type;
}

// Structural match of a value type against a projection's argument side;
// quantified variables match anything. NOTE: bound unification variables
// are followed: the type of an application (mk(1).f) is a variable bound to
// the result type, and comparing it as it stands would reject a well-typed
// projection.
bool ProjectionMatches(const Atype *t, const Atype *pattern) {
  t = AtypeFollow(t);
  pattern = AtypeFollow(pattern);
  if (t == nullptr || pattern == nullptr) return false;
  // The test runs before the tags are compared, so a quantified variable on either side matches
  // any non-null type, compound ones included.
  if (pattern->tag == ATYPE_QVAR || t->tag == ATYPE_QVAR) return true;
  if (t->tag != pattern->tag) return false;
  switch (static_cast<AtypeTag>(t->tag)) {
    case ATYPE_CONST:
      return t->cn.decl != nullptr && pattern->cn.decl != nullptr &&
             t->cn.decl->id == pattern->cn.decl->id;
    case ATYPE_BOUND:
      return t->bound.index == pattern->bound.index;
    case ATYPE_ARROW:
      return ProjectionMatches(t->arrow.from, pattern->arrow.from) &&
             ProjectionMatches(t->arrow.to, pattern->arrow.to);
    case ATYPE_APP:
      return ProjectionMatches(t->app.function, pattern->app.function) &&
             ProjectionMatches(t->app.argument, pattern->app.argument);
    // Both sides were followed to their ends, so these are unbound variables and match just when
    // they are the same one. An open variable against a constant already failed at the tag
    // comparison.
    case ATYPE_QVAR:
    case ATYPE_UVAR:
      return t == pattern;
  }
  FatalInternalError("ProjectionMatches: unknown atype tag %u", t->tag);
}

// A trial without side effects on t: ProjectionMatches compares and binds nothing, so a rejected
// candidate leaves the type free for the next one. The instantiated type is released either way.
bool CandidateMatches(LogicVar *candidate, const Atype *t, SymbolEnv *env) {
  Atype *type = LogicVarInstantiateType(candidate, nullptr, 1, env);
  bool match =
      type != nullptr && type->tag == ATYPE_ARROW && ProjectionMatches(t, type->arrow.from);
  AtypeRelease(type);
  return match;
}

// Turns e.f into the application of the projection to e; t is e's type
// (borrowed). Returns the type of the application.
Atype *RewriteProjection(ParsedAssertion *node, LogicVar *candidate, Atype *t, SymbolEnv *env) {
  // The node is changed in place, so whatever points to it stays valid and later passes meet an
  // ordinary application. The fields of the old form are freed or cleared, since the node is no
  // longer a member access.
  ParsedAssertion *fn = ParsedAssertionLogicVar(candidate);
  ParsedAssertionSetLocationFrom(fn, node->loc);
  TypeParamList *fresh = nullptr;
  Atype *type = LogicVarInstantiateType(candidate, &fresh, 0, env);
  fn->type_args = fresh;
  free(node->field_name);
  node->field_name = nullptr;
  ParsedTypeNameFree(node->type_name);
  node->type_name = nullptr;
  node->projections = nullptr;
  node->field = nullptr;
  node->record = nullptr;
  node->kind = PA_APPLY;
  // The operand moves over to be the argument and its old slot is cleared, so that the subtree
  // hangs in one place only.
  node->argument = node->operand;
  node->operand = nullptr;
  node->function = fn;
  Atype *arrow = AtypeResolve(type);
  ORVO_CHECK_AT(kPath, arrow != nullptr && arrow->tag == ATYPE_ARROW);
  // Unifying the value's type with the parameter binds the fresh type variables, and the result
  // type sees that binding. For a projection from pair A to A and a value of type pair Z, the
  // result resolves to Z.
  AtypeUnifyChecked(t, arrow->arrow.from);
  // The result is part of the projection's type, so it is retained before that type is released.
  Atype *result = AtypeRetain(AtypeResolve(arrow->arrow.to));
  AtypeRelease(type);
  return result;
}

// The type of a C field found for `.' or `->'.
Atype *FieldResult(const FieldInfo *field, int32_t list_flag, SymbolEnv *env) {
  // An array member counts as Z, like an address, unless the context asks for a list; then its
  // full type is used. Aliases are looked through for the array test, while the declared type is
  // what gets converted.
  CType *ctype = CTypeResolveAlias(field->ctype);
  if (!list_flag && ctype != nullptr && ctype->tag == CTYPE_ARRAY) return EnvPolyTypeZ(Tables(env));
  return EnvPolyTypeOfCType(field->ctype, env);
}

Atype *InferDot(ParsedAssertion *node, int32_t list_flag, SymbolEnv *env) {
  Atype *t = Infer(node->operand, ANNOT_MODE_TERM, 0, env);
  SetCurrentLocationFrom(node->loc);
  // This must follow the inference of the operand. For a.b.c, the C type of a.b is read from the
  // field that inferring a.b has just stored in its node.
  CType *c = CTypeResolveAlias(AnnotCTypeOfTerm(node->operand));
  // A record already named on the node wins over the operand's C type. Only when neither gives a
  // record are projections considered.
  if (node->record != nullptr) {
    node->field = RecordFindField(node->record, node->field_name);
  } else if (IsRecordType(c)) {
    node->field = RecordFindField(c->record, node->field_name);
  } else {
    auto *candidates = static_cast<ProjectionInfo *>(node->projections);
    if (ResolvesTo(t, kIdZ)) {
      // An operand of type Z with no known field yields Z, and the reference to t goes to the
      // caller. With a field already set, control falls through to the field's type.
      if (node->field == nullptr) return t;
    } else if (candidates != nullptr) {
      LogicVar *chosen = nullptr;
      // A lone candidate is taken without a trial, so that a mismatch shows up in the unification
      // with its full types. With several, the first compatible one along the shadowed chain is
      // taken.
      if (candidates->shadowed == nullptr) {
        chosen = candidates->var;
      } else {
        for (ProjectionInfo *p = candidates; p != nullptr && chosen == nullptr; p = p->shadowed) {
          if (CandidateMatches(p->var, t, env)) chosen = p->var;
        }
        SetCurrentLocationFrom(node->loc);
        if (chosen == nullptr) {
          FatalSyntaxError("No projection %s has a compatible type", node->field_name);
        }
      }
      Atype *result = RewriteProjection(node, chosen, t, env);
      AtypeRelease(t);
      return result;
    } else if (node->field == nullptr) {
      FatalSyntaxError("No such projection %s", node->field_name);
    }
  }
  AtypeRelease(t);
  return FieldResult(node->field, list_flag, env);
}

Atype *InferArrow(ParsedAssertion *node, int32_t list_flag, SymbolEnv *env) {
  // Pointers are typed as Z in annotations, so the left side of the arrow must be Z whatever its C
  // type is.
  AtypeRelease(CheckZ(node->operand, ANNOT_MODE_TERM, env));
  SetCurrentLocationFrom(node->loc);
  CType *pointed = nullptr;
  // The pointee's record is needed only when the node does not name one. The operand has been
  // inferred by now, so a chain such as p->q->r finds the field of p->q already filled in.
  if (node->record == nullptr) {
    CType *ctype = AnnotCTypeOfTerm(node->operand);
    if (ctype != nullptr)
      pointed = CTypeResolveAlias(CTypeReferencedType(CTypeResolveAlias(ctype)));
  }
  if (node->record != nullptr) {
    node->field = RecordFindField(node->record, node->field_name);
  } else if (IsRecordType(pointed)) {
    node->field = RecordFindField(pointed->record, node->field_name);
  } else if (node->field == nullptr) {
    // With no record and no field known, the access is typed as Z. A field set earlier is used as
    // it is.
    return EnvPolyTypeZ(Tables(env));
  }
  return FieldResult(node->field, list_flag, env);
}

// Indexing something of type Z gives Z. Otherwise the operand is unified with a list of a fresh
// element type e, and e is returned: for list Z, e is bound to Z. An operand of open type becomes
// a list by the same step.
Atype *InferIndex(ParsedAssertion *node, SymbolEnv *env) {
  AtypeRelease(CheckZ(node->index, ANNOT_MODE_TERM, env));
  Atype *a = Infer(node->operand, ANNOT_MODE_TERM, 0, env);
  SetCurrentLocationFrom(node->loc);
  if (ResolvesTo(a, kIdZ)) return a;
  Atype *e = AtypeNewUnifVarCopyName("e", KindStar());
  Atype *list = AtypeNewApp(EnvPolyTypeList(Tables(env)), AtypeRetain(e));
  AtypeUnifyChecked(list, a);
  AtypeRelease(list);
  AtypeRelease(a);
  return e;
}

// A written type is checked against the value. Without one, the value's own type stands if it has
// any shape at all; only an unbound variable is given a type, from the named C type, else from the
// pointer's pointee, else Z.
Atype *InferStore(ParsedAssertion *node, SymbolEnv *env) {
  AtypeRelease(CheckZ(node->pointer, ANNOT_MODE_TERM, env));
  if (node->type_name != nullptr) {
    AtypeRelease(
        CheckAnnotType(node->value, PolyTypeOfWritten(node->type_name, env), ANNOT_MODE_TERM, env));
  } else {
    Atype *v = Infer(node->value, ANNOT_MODE_TERM, 0, env);
    SetCurrentLocationFrom(node->loc);
    if (AtypeIsUnifVar(AtypeResolve(v))) {
      CType *ctype = node->named_ctype;
      if (ctype == nullptr) ctype = AnnotPointeeCType(node->pointer);
      UnifyWithNew(v,
                   ctype != nullptr ? EnvPolyTypeOfCType(ctype, env) : EnvPolyTypeZ(Tables(env)));
    }
    AtypeRelease(v);
  }
  return EnvPolyTypeAssertion(Tables(env));
}

// These wrappers do not change the type, so a whole chain of them is skipped and the inner
// expression decides. It is inferred as a term whatever mode the caller had, and the wish for a
// list is passed on.
Atype *InferWrapped(ParsedAssertion *node, int32_t list_flag, SymbolEnv *env) {
  ParsedAssertion *inner = node->operand;
  while (inner != nullptr && (inner->kind == PA_AT_NAME || inner->kind == PA_SHADOW ||
                              inner->kind == PA_BRANCH_QUALIFIED)) {
    SetCurrentLocationFrom(inner->loc);
    inner = inner->operand;
  }
  ORVO_CHECK_AT(kPath, inner != nullptr);
  return Infer(inner, ANNOT_MODE_TERM, list_flag, env);
}

// ---- Final pass ------------------------------------------------------------

void CheckResolvedTree(ParsedAssertion *node) {
  // Runs after the root has been unified, because a variable met early may be bound by something
  // much further on. Recurses into all children but the last and loops on that one, so long
  // right-nested formulas do not use up the stack.
  while (node != nullptr) {
    SetCurrentLocationFrom(node->loc);
    switch (static_cast<ParsedAssertionKind>(node->kind)) {
      case PA_INT_LIT:
      case PA_FLOAT_LIT:
      case PA_REAL_LIT:
      case PA_VAR:
      case PA_ENUMERATOR:
      case PA_EMP:
      case PA_RETURN:
      case PA_SIZEOF:
      case PA_TRUE:
      case PA_FALSE:
      case PA_TIME_COST:
      case PA_STRING_LIT:
        return;
      case PA_LOGIC_VAR:
        for (TypeParamList *t = node->type_args; t != nullptr; t = t->next)
          AtypeCheckResolved(t->type);
        // The core type is requested here without being kept. It is borrowed from the variable, so
        // there is nothing to release.
        if (node->logic_var != nullptr) LogicVarCoreType(node->logic_var);
        return;
      case PA_TYPED:
        AtypeCheckResolved(node->written_type);
        node = node->operand;
        continue;
      case PA_TYPE_APPLY:
        CheckResolvedTree(node->operand);
        // The recursion left the location inside the operand; the type arguments belong to this
        // node and are reported there.
        SetCurrentLocationFrom(node->loc);
        for (TypeParamList *t = node->type_args; t != nullptr; t = t->next)
          AtypeCheckResolved(t->type);
        return;
      case PA_QUANT:
        if (node->binder_type != nullptr) AtypeCheckResolved(node->binder_type);
        if (node->bound_var != nullptr) LogicVarCoreType(node->bound_var);
        node = node->body;
        continue;
      case PA_BINOP:
      case PA_CONNECTIVE:
        CheckResolvedTree(node->left);
        node = node->right;
        continue;
      case PA_UNOP:
      case PA_CAST:
      case PA_DEREF:
      case PA_AT_NAME:
      case PA_BRANCH_QUALIFIED:
      case PA_ADDRESS_OF:
      // A member access that was resolved to a projection no longer arrives here: inference turned
      // it into an application, whose function side is checked with its type arguments.
      case PA_DOT:
      case PA_ARROW:
      case PA_SHADOW:
      case PA_SATISFIES:
        node = node->operand;
        continue;
      case PA_APPLY:
        CheckResolvedTree(node->function);
        node = node->argument;
        continue;
      case PA_INDEX:
        CheckResolvedTree(node->operand);
        node = node->index;
        continue;
      case PA_POINTER_OFFSET:
        CheckResolvedTree(node->pointer);
        node = node->index;
        continue;
      case PA_FIELD_ADDRESS:
      case PA_HAS_PERMISSION:
        node = node->pointer;
        continue;
      case PA_STORE:
        CheckResolvedTree(node->pointer);
        node = node->value;
        continue;
      case PA_ARR:
        CheckResolvedTree(node->pointer);
        CheckResolvedTree(node->length);
        node = node->contents;
        continue;
    }
    FatalInternalError("CheckResolvedTree: unknown annotation kind %d", node->kind);
  }
}

// ---- Call annotations --------------------------------------------------------

void CheckCallAnnotations(ParsedCallAnnotation *annot, SymbolEnv *env) {
  // Infers a type for each binding and stores it there, so the binding owns the reference. The
  // type must still be null, which means that a call annotation can go through here once only.
  for (; annot != nullptr; annot = annot->next) {
    for (ParsedTermBinding *i = annot->bindings; i != nullptr; i = i->next) {
      ORVO_CHECK_AT(kPath, i->type == NULL);
      if (i->value != nullptr) SetCurrentLocationFrom(i->value->loc);
      i->type = InferAnnotType(i->value, ANNOT_MODE_TERM, 0, env);
      AtypeCheckStarKind(i->type);
    }
    for (ParsedTypeArg *t = annot->type_args; t != nullptr; t = t->next) {
      // The kind is computed for the checking that goes with it and is released at once.
      KindRelease(AtypeInferKind(t->type));
    }
  }
}

// Follows the shape of the initialiser down to its expressions and looks for call annotations in
// them. An absent initialiser is accepted, at the top as well as inside an item.
void WalkInitializer(ParsedInitializer *init, SymbolEnv *env) {
  if (init == nullptr) return;
  if (init->kind == PI_EXPR) {
    TypeCheckCmdAnnotations(init->expr, env);
    return;
  }
  for (ParsedInitItem *item = init->items; item != nullptr; item = item->next) {
    WalkInitializer(item->init, env);
  }
}

// ---- Generalisation ------------------------------------------------------------

void GeneralizeGroup(const BinderGroup *group, const IdList *ids, const ClosedBinderList *binders,
                     SymbolEnv *env) {
  for (size_t i = 0; i < BinderGroupSize(group); i++) {
    const BinderDecl *decl = BinderGroupAt(const_cast<BinderGroup *>(group), i);
    // Only term binders have a logic variable with a type to generalise. An id for which no
    // variable is found is passed over.
    if (decl->sort != BINDER_TERM) continue;
    LogicVar *var = EnvFindLogicVarById(decl->id, env);
    // With 0 as the last argument, a variable whose type mentions none of the ids keeps its
    // signature.
    if (var != nullptr) LogicVarGeneralize(var, ids, binders, 0);
  }
}

// A scope keeps the name of an atype as a borrowed key: the binding goes
// with the declaration, so that no lookup meets the freed name.
void UnbindAtypeName(atype *decl, SymbolEnv *env) {
  // Searches the scopes of the current level and of its global level, from the inside outwards.
  EphemeralEnv *levels[] = {env->ephemeral,
                            env->ephemeral != nullptr ? env->ephemeral->global : nullptr};
  for (EphemeralEnv *level : levels) {
    if (level == nullptr) continue;
    for (EnvScope *scope = level->scope; scope != nullptr; scope = scope->outer) {
      int found = 0;
      // The declaration itself is compared, not just the name, so another atype bound to the same
      // name in some scope stays visible.
      if (HashMapFind(scope->atypes, decl->name, &found) == decl && found) {
        HashMapRemove(scope->atypes, decl->name, nullptr);
      }
    }
  }
}

}  // namespace

// ---- Inference ---------------------------------------------------------------

Atype *InferAnnotType(ParsedAssertion *n, int32_t mode, int32_t list_flag, SymbolEnv *env) {
  // Returns a new reference to the type of the annotation and also completes the tree: type
  // arguments, fields, variable modes and rewritten projections are stored in the nodes. The mode
  // says whether operators are read as terms or assertions; list_flag says that the context wants
  // a list, which changes the type of arrays and program variables. Types may still hold unbound
  // variables on return, so the entry points check the tree afterwards.
  ORVO_CHECK_AT(kPath, n != NULL);
  SetCurrentLocationFrom(n->loc);
  EnvTables *tables = Tables(env);
  switch (static_cast<ParsedAssertionKind>(n->kind)) {
    case PA_INT_LIT:
    case PA_ENUMERATOR:
    case PA_TIME_COST:
      return EnvPolyTypeZ(tables);
    case PA_FLOAT_LIT:
      if (n->float_value.kind == FP_KIND_FP32) return EnvPolyTypeFp32(tables);
      if (n->float_value.kind == FP_KIND_FP64) return EnvPolyTypeFp64(tables);
      return EnvPolyTypeFp128(tables);
    case PA_REAL_LIT:
      return EnvPolyTypeReal(tables);
    case PA_STRING_LIT:
      return EnvPolyTypeString(tables);
    case PA_EMP:
    case PA_TRUE:
    case PA_FALSE:
      return EnvPolyTypeProp(tables);
    case PA_VAR:
      ORVO_CHECK_AT(kPath, n->prog_var != NULL);
      // The context picks the reading of a program variable: list Z where a list is wanted, else
      // the scalar type of its C type. var_mode records the choice in the node.
      if (list_flag) {
        n->var_mode = 1;
        return AtypeNewApp(EnvPolyTypeList(tables), EnvPolyTypeZ(tables));
      }
      n->var_mode = 0;
      return EnvScalarPolyTypeOfCType(n->prog_var->ctype, tables);
    case PA_LOGIC_VAR: {
      ORVO_CHECK_AT(kPath, n->logic_var != NULL);
      TypeParamList *fresh = nullptr;
      Atype *type = LogicVarInstantiateType(n->logic_var, &fresh, 0, env);
      SetTypeArgs(n, fresh);
      return type;
    }
    case PA_BINOP:
      return InferBinary(n, mode, env);
    // Unlike the connectives handled by InferBinary, both operands must be Prop here. An open type
    // is bound to Prop, and the right operand's type serves as the result.
    case PA_CONNECTIVE: {
      Atype *l = Infer(n->left, ANNOT_MODE_ASSERTION, 0, env);
      Atype *r = Infer(n->right, ANNOT_MODE_ASSERTION, 0, env);
      SetCurrentLocationFrom(n->loc);
      UnifyWithNew(l, EnvPolyTypeProp(tables));
      UnifyWithNew(r, EnvPolyTypeProp(tables));
      AtypeRelease(l);
      return r;
    }
    case PA_UNOP:
      return InferUnary(n, mode, env);
    case PA_CAST:
      return CheckZ(n->operand, ANNOT_MODE_TERM, env);
    case PA_APPLY:
      return InferApplication(n, env);
    case PA_TYPED: {
      AtypeCheckStarKind(n->written_type);
      // An ascribed list type sets the flag, so a program variable written with type list Z is
      // inferred as the list and not as its scalar value.
      Atype *e = Infer(n->operand, mode, IsListApplication(n->written_type) ? 1 : 0, env);
      SetCurrentLocationFrom(n->loc);
      AtypeUnifyChecked(e, n->written_type);
      AtypeRelease(e);
      // The written type stays with the node, so the caller gets a reference of its own.
      return AtypeRetain(n->written_type);
    }
    case PA_TYPE_APPLY:
      return InferTypeApply(n, env);
    case PA_DEREF: {
      // The operand is inferred before its pointee is looked up, because AnnotPointeeCType reads
      // fields that inference stores.
      AtypeRelease(CheckZ(n->operand, ANNOT_MODE_TERM, env));
      if (n->type_name != nullptr) return PolyTypeOfWritten(n->type_name, env);
      return EnvPolyTypeOfCType(AnnotPointeeCType(n->operand), env);
    }
    case PA_ADDRESS_OF:
      // The result is Z in any case; the operand is still inferred, so that its nodes are
      // completed and its errors found.
      AtypeRelease(Infer(n->operand, ANNOT_MODE_TERM, 0, env));
      return EnvPolyTypeZ(tables);
    case PA_INDEX:
      return InferIndex(n, env);
    case PA_DOT:
      return InferDot(n, list_flag, env);
    case PA_ARROW:
      return InferArrow(n, list_flag, env);
    case PA_QUANT: {
      Atype *body = Infer(n->body, ANNOT_MODE_ASSERTION, 0, env);
      SetCurrentLocationFrom(n->loc);
      // A quantified proposition or function specification keeps its type. Any other body must
      // unify with assertion, which also settles a body of open type.
      if (ResolvesTo(body, kIdProp) || ResolvesTo(body, kIdFpSpec)) return body;
      UnifyWithNew(body, EnvPolyTypeAssertion(tables));
      return body;
    }
    case PA_RETURN:
      if (n->ctype != nullptr) return EnvPolyTypeOfCType(n->ctype, env);
      // Without a C return type the variable leaves the type to the context. Each such node gets a
      // variable of its own, so two occurrences are not tied to each other.
      return AtypeNewUnifVarCopyName("ret", KindStar());
    case PA_SIZEOF:
      if (n->type_name != nullptr && n->type_name->type != nullptr &&
          ParsedTypeIsVoid(n->type_name->type)) {
        AddErrorHint("Operand type: void\n");
        // The location of the written type is preferred, since it points closer to the mistake
        // than the whole expression.
        SetCurrentLocationFrom(n->type_name->type->loc != nullptr ? n->type_name->type->loc
                                                                  : n->loc);
        FatalSyntaxError("Invalid application of `sizeof' to void type");
      }
      return EnvPolyTypeZ(tables);
    case PA_AT_NAME:
    case PA_SHADOW:
    case PA_BRANCH_QUALIFIED:
      return InferWrapped(n, list_flag, env);
    case PA_STORE:
      return InferStore(n, env);
    case PA_HAS_PERMISSION:
      AtypeRelease(CheckZ(n->pointer, ANNOT_MODE_TERM, env));
      return EnvPolyTypeAssertion(tables);
    case PA_FIELD_ADDRESS:
      return CheckZ(n->pointer, ANNOT_MODE_TERM, env);
    case PA_POINTER_OFFSET:
      AtypeRelease(CheckZ(n->pointer, ANNOT_MODE_TERM, env));
      AtypeRelease(CheckZ(n->index, ANNOT_MODE_TERM, env));
      return EnvPolyTypeZ(tables);
    case PA_ARR: {
      AtypeRelease(CheckZ(n->pointer, ANNOT_MODE_TERM, env));
      AtypeRelease(CheckZ(n->length, ANNOT_MODE_TERM, env));
      // The expected list type makes CheckAnnotType pass the list flag on, so an array variable
      // given as the contents is read as a list. CheckAnnotType also releases the list type built
      // here.
      Atype *list = AtypeNewApp(EnvPolyTypeList(tables), EnvPolyTypeZ(tables));
      AtypeRelease(CheckAnnotType(n->contents, list, ANNOT_MODE_TERM, env));
      return EnvPolyTypeAssertion(tables);
    }
    case PA_SATISFIES:
      AtypeRelease(CheckZ(n->operand, ANNOT_MODE_TERM, env));
      return EnvPolyTypeAssertion(tables);
  }
  FatalInternalError("InferAnnotType: unknown annotation kind %d", n->kind);
}

// Takes over the reference to expected and returns the inferred type, which the caller releases. A
// list as the expected type is passed down as a flag before inference, since a program variable
// must know it when it chooses its reading.
Atype *CheckAnnotType(ParsedAssertion *node, Atype *expected, int32_t mode, SymbolEnv *env) {
  Atype *inferred = InferAnnotType(node, mode, IsListApplication(expected) ? 1 : 0, env);
  SetCurrentLocationFrom(node->loc);
  AtypeUnifyChecked(inferred, expected);
  AtypeRelease(expected);
  return inferred;
}

// ---- C types of terms --------------------------------------------------------

CType *AnnotCTypeOfTerm(const ParsedAssertion *node) {
  if (node == nullptr) return nullptr;
  switch (node->kind) {
    case PA_VAR:
      return node->prog_var != nullptr ? node->prog_var->ctype : nullptr;
    case PA_DEREF:
      return AnnotPointeeCType(node->operand);
    case PA_DOT:
    case PA_ARROW:
      return node->field != nullptr ? node->field->ctype : nullptr;
    case PA_RETURN:
      return node->ctype;
    case PA_AT_NAME:
    case PA_SHADOW:
      return AnnotCTypeOfTerm(node->operand);
    default:
      return nullptr;
  }
}

// Works together with AnnotCTypeOfTerm: one gives the type of a term, the other the type it points
// to. For p of type int **, the C type of *p is the pointee of p, int *, and the pointee of *p is
// therefore int. Taking an address undoes one such step. The result is borrowed.
CType *AnnotPointeeCType(const ParsedAssertion *node) {
  if (node == nullptr) return nullptr;
  switch (node->kind) {
    case PA_VAR:
      return node->prog_var != nullptr ? PointeeOf(node->prog_var->ctype) : nullptr;
    case PA_CAST:
    case PA_RETURN:
      return PointeeOf(node->ctype);
    case PA_DEREF:
      return PointeeOf(AnnotCTypeOfTerm(node));
    case PA_ADDRESS_OF:
      return AnnotCTypeOfTerm(node->operand);
    case PA_AT_NAME:
    case PA_SHADOW:
      return AnnotPointeeCType(node->operand);
    case PA_FIELD_ADDRESS:
      return node->field != nullptr ? node->field->ctype : nullptr;
    default:
      return nullptr;
  }
}

// ---- Entry points ------------------------------------------------------------

void TypeCheckAsrtExpr(ParsedAssertion *a, SymbolEnv *env) {
  SetCurrentLocationFrom(a->loc);
  Atype *type = InferAnnotType(a, ANNOT_MODE_ASSERTION, 0, env);
  SetCurrentLocationFrom(a->loc);
  // Prop and function specifications are accepted as they are. Anything else must unify with
  // assertion, which binds a type that is still open and rejects one such as Z.
  if (!ResolvesTo(type, kIdProp) && !ResolvesTo(type, kIdFpSpec)) {
    Atype *assertion = EnvPolyTypeAssertion(Tables(env));
    AtypeUnifyChecked(assertion, type);
    AtypeRelease(assertion);
  }
  AtypeRelease(type);
  // Comes last: the unification above can still bind variables inside the tree, and checking
  // earlier would report them as unresolved.
  CheckResolvedTree(a);
}

// The counterpart of TypeCheckAsrtExpr for an annotation that must be a number: it is inferred as
// a term, unified with Z and then checked for unresolved types.
void TypeCheckZExpr(ParsedAssertion *a, SymbolEnv *env) {
  SetCurrentLocationFrom(a->loc);
  Atype *type = InferAnnotType(a, ANNOT_MODE_TERM, 0, env);
  SetCurrentLocationFrom(a->loc);
  Atype *z = EnvPolyTypeZ(Tables(env));
  AtypeUnifyChecked(z, type);
  AtypeRelease(z);
  AtypeRelease(type);
  CheckResolvedTree(a);
}

// The C expression itself is not typed here; the walk serves to reach the annotations on calls. It
// recurses into the earlier children and loops on the last one.
void TypeCheckCmdAnnotations(ParsedExpr *x, SymbolEnv *env) {
  while (x != nullptr) {
    SetCurrentLocationFrom(x->loc);
    switch (static_cast<ParsedExprKind>(x->kind)) {
      case PE_INT_LIT:
      case PE_FLOAT_LIT:
      case PE_STRING_LIT:
      case PE_VAR:
      case PE_SIZEOF_TYPE:
      case PE_ENUMERATOR:
        return;
      case PE_BINOP:
        TypeCheckCmdAnnotations(x->binop.left, env);
        x = x->binop.right;
        continue;
      case PE_UNOP:
        x = x->unop.operand;
        continue;
      case PE_CAST:
        x = x->cast.operand;
        continue;
      case PE_DEREF:
      case PE_ADDRESS_OF:
      case PE_SIZEOF_EXPR:
        x = x->operand.operand;
        continue;
      case PE_INDEX:
        TypeCheckCmdAnnotations(x->index.array, env);
        x = x->index.index;
        continue;
      case PE_DOT:
      case PE_ARROW:
        x = x->member.operand;
        continue;
      case PE_CONDITIONAL:
        TypeCheckCmdAnnotations(x->conditional.cond, env);
        TypeCheckCmdAnnotations(x->conditional.then_expr, env);
        x = x->conditional.else_expr;
        continue;
      case PE_CALL:
        TypeCheckCmdAnnotations(x->call.callee, env);
        for (ParsedArg *arg = x->call.args; arg != nullptr; arg = arg->next) {
          TypeCheckCmdAnnotations(arg->expr, env);
        }
        // The callee and the arguments are walked first, so annotations on nested calls are
        // checked before those of this call.
        CheckCallAnnotations(x->call.annot, env);
        return;
      case PE_COMPOUND_LIT:
        WalkInitializer(x->compound.init, env);
        return;
    }
    FatalInternalError("TypeCheckCmdAnnotations: unknown expression kind %d", x->kind);
  }
}

// ---- Separation-predicate definitions -----------------------------------------

void LogicVarGeneralize(LogicVar *var, const IdList *ids, const ClosedBinderList *binders,
                        int32_t always) {
  // Replaces the given atype ids in the variable's type by bound indices and puts the new binders
  // in front of the parameters it already has. With always set, the signature is replaced even
  // when the type mentions none of the ids.
  CoreType *old_type = LogicVarCoreType(var);
  ORVO_CHECK_AT(kPath, old_type != NULL);
  size_t k = var->signature != nullptr ? ClosedBinderListSize(&var->signature->params) : 0;
  size_t n = ClosedBinderListSize(binders);
  CoreType *closed = CoreTypeRetain(old_type);
  // Indices count from the innermost binder, which is the last one. With two new binders and one
  // old parameter, the first id gets 2, the second gets 1, and the old parameter keeps 0, so
  // indices already in the type stay right. The ids must match the binders in number and order.
  uint64_t index = n + k;
  for (const IdList *p = ids; p != nullptr; p = p->next) {
    index--;
    CoreType *next = CoreTypeClose(closed, p->id, index);
    // CoreTypeClose returns a reference of its own, so the previous step's result is released. The
    // retain before the loop keeps old_type out of this and available for the comparison.
    CoreTypeRelease(closed);
    closed = next;
  }
  if (!always && CoreTypeEqual(closed, old_type)) {
    CoreTypeRelease(closed);
    return;
  }
  LogicSignature signature;
  LogicSignatureInit(&signature);
  // The new binders go first and the old parameters after them, which is the order the indices
  // above were computed for.
  ClosedBinderListCopy(&signature.params, binders);
  for (size_t i = 0; i < k; i++) {
    ClosedBinder copy;
    ClosedBinderCopy(&copy, ClosedBinderListAt(&var->signature->params, i));
    ClosedBinderListAppend(&signature.params, copy);
  }
  // The signature takes over the reference to closed, so this path does not release it separately.
  signature.body = closed;
  LogicVarSetSignature(var, &signature);
  LogicSignatureClear(&signature);
}

void AsrtListGeneralizeBinderTypes(AssertionList *list, const IdList *ids,
                                   const ClosedBinderList *binders, SymbolEnv *env) {
  // Generalises the variables bound by each assertion in the list, then descends into the function
  // specifications it carries, whose preconditions and postconditions are assertion lists with
  // binders of their own.
  for (AssertionList *node = list; node != nullptr; node = node->next) {
    Assertion *a = node->assertion;
    if (a == nullptr) continue;
    GeneralizeGroup(&a->context_binders, ids, binders, env);
    GeneralizeGroup(&a->given_vars, ids, binders, env);
    GeneralizeGroup(&a->exist_list, ids, binders, env);
    if (a->fp_spec_list == nullptr) continue;
    for (FPSpecListNode *f = a->fp_spec_list->head; f != nullptr; f = f->next) {
      if (f->spec == nullptr || f->spec->kind != FP_SPEC_FUNC || f->spec->func.info == nullptr) {
        continue;
      }
      for (FuncSpec *spec = f->spec->func.info->specs; spec != nullptr; spec = spec->next) {
        AsrtListGeneralizeBinderTypes(spec->require, ids, binders, env);
        AsrtListGeneralizeBinderTypes(spec->post.ensure, ids, binders, env);
      }
    }
  }
}

// Turns the atypes that stood for the type parameters while the definition was checked into bound
// type variables, then removes them. It takes over type_params and body: the ids are freed at the
// end and body replaces the old def->body. The binders and variable types are built first, because
// they need the declarations still in place.
void SepDefBindTypeParams(SepDefInfo *def, IdList *type_params, AssertionList *body,
                          SymbolEnv *env) {
  ORVO_CHECK_AT(kPath, def != NULL);
  ClosedBinderList binders;
  ClosedBinderListInit(&binders);
  for (const IdList *p = type_params; p != nullptr; p = p->next) {
    atype *decl = EnvFindAtypeById(static_cast<int32_t>(p->id), env);
    ORVO_CHECK_AT(kPath, decl != NULL);
    // The kind must be fully resolved before KindFreeze turns it into the fixed form kept in the
    // binder.
    KindCheckResolved(decl->kind);
    ClosedBinder binder;
    ClosedBinderInitType(&binder, decl->name, KindFreeze(decl->kind));
    ClosedBinderListAppend(&binders, binder);
  }
  // The predicate itself gets the type parameters even if its type mentions none of them, so that
  // its signature agrees with the definition. The variables below change only when affected.
  if (def->var != nullptr) LogicVarGeneralize(def->var, type_params, &binders, 1);
  // The ids in def->type_params are looked up as logic variables here, not as atypes; the atypes
  // are those in the type_params argument.
  for (const IdList *p = def->type_params; p != nullptr; p = p->next) {
    LogicVar *param = EnvFindLogicVarById(static_cast<int32_t>(p->id), env);
    if (param != nullptr) LogicVarGeneralize(param, type_params, &binders, 0);
  }
  AsrtListGeneralizeBinderTypes(body, type_params, &binders, env);
  // Numbers the ids as LogicVarGeneralize does for a variable without parameters: of two ids the
  // first gets 1 and the second 0. The body and the variable types thus agree on each index.
  uint64_t index = ClosedBinderListSize(&binders);
  for (const IdList *p = type_params; p != nullptr; p = p->next) {
    index--;
    for (AssertionList *node = body; node != nullptr; node = node->next) {
      if (node->assertion != nullptr) {
        // The result is stored back into the list, as closing may hand back a different assertion.
        node->assertion = AsrtCloseTypeVar(node->assertion, p->id, index);
      }
    }
    int found = 0;
    void *removed =
        HashMapRemove(env->tables.atypes, IntToHashKey(static_cast<int32_t>(p->id)), &found);
    if (found) {
      // The scopes must let go first, since the lookup needs the declaration's name, which is
      // freed with it on the next line.
      UnbindAtypeName(static_cast<atype *>(removed), env);
      AtypeDeclFree(static_cast<atype *>(removed));
    }
  }
  // The binders were copied into the signatures that needed them, so the local list can go.
  ClosedBinderListFree(&binders);
  IdListFree(type_params);
  AssertionListFree(def->body);
  def->body = body;
  def->kind = 1;
}
