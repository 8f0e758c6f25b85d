// Name resolution of annotations and the binder declarations of
// specifications.
#include "semantics/annot_resolve.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "semantics/const_eval.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/function_head.h"
#include "semantics/resolve.h"

namespace {

// ---- Walking sub-terms -------------------------------------------------------------

// Calls visit on every sub-term slot of a node, in the order of the tree.
template <typename F>
void ForEachSubterm(ParsedAssertion *a, F visit) {
  // A slot is passed on even when it is null, so a visitor has to accept null; the recursive
  // passes in this file return at once on it. The switch has no default, and a new annotation kind
  // needs a case here or it ends in the internal error below the switch.
  switch (static_cast<ParsedAssertionKind>(a->kind)) {
    case PA_INT_LIT:
    case PA_FLOAT_LIT:
    case PA_REAL_LIT:
    case PA_VAR:
    case PA_LOGIC_VAR:
    case PA_ENUMERATOR:
    case PA_EMP:
    case PA_RETURN:
    case PA_SIZEOF:
    case PA_TRUE:
    case PA_FALSE:
    case PA_TIME_COST:
    case PA_STRING_LIT:
      return;
    case PA_BINOP:
    case PA_CONNECTIVE:
      visit(a->left);
      visit(a->right);
      return;
    case PA_UNOP:
    case PA_CAST:
    case PA_TYPED:
    case PA_TYPE_APPLY:
    case PA_DEREF:
    case PA_ADDRESS_OF:
    case PA_DOT:
    case PA_ARROW:
    case PA_AT_NAME:
    // Just the operand is visited for these kinds. Written types, field names and the
    // specification of a PA_SATISFIES node are not sub-terms, so a pass that cares about them must
    // handle them itself.
    case PA_SHADOW:
    case PA_SATISFIES:
    case PA_BRANCH_QUALIFIED:
      visit(a->operand);
      return;
    case PA_INDEX:
      visit(a->operand);
      visit(a->index);
      return;
    case PA_APPLY:
      visit(a->function);
      visit(a->argument);
      return;
    // The body is visited without opening a scope. A pass that looks up names must treat
    // quantifiers on its own, as ResolveQuantifier does.
    case PA_QUANT:
      visit(a->body);
      return;
    case PA_STORE:
      visit(a->pointer);
      visit(a->value);
      return;
    case PA_HAS_PERMISSION:
    case PA_FIELD_ADDRESS:
      visit(a->pointer);
      return;
    case PA_POINTER_OFFSET:
      visit(a->pointer);
      visit(a->index);
      return;
    case PA_ARR:
      visit(a->pointer);
      visit(a->length);
      visit(a->contents);
      return;
  }
  // Reached when the stored kind is no value of the enum, which points to a damaged node and not
  // to bad user input.
  FatalInternalError("unknown annotation kind %d", a->kind);
}

// The converted type of a type name, or null when none was written.
ParsedType *WrittenType(ParsedTypeName *type_name) {
  // Null covers two cases: no type name at all, and a type name whose type is not filled in.
  // Callers that must tell them apart test type_name first.
  return type_name != nullptr ? type_name->type : nullptr;
}

// ---- Type names ---------------------------------------------------------------------

void ConvertTypeName(ParsedTypeName *type_name) {
  // The type name is optional on several kinds of node, so absence is not an error at this stage.
  if (type_name == nullptr) return;
  // Annotation type names are abstract; a stray identifier is dropped here.
  free(const_cast<char *>(ParsedTypeNameConvert(type_name)));
}

// Resolves a type name that must hold a converted type.
void ResolveRequiredType(ParsedTypeName *type_name, const char *context, SymbolEnv *env) {
  // Needs AsrtConvertTypeNames to have run on the tree, since the check is on the converted type
  // and not on the written declarator.
  if (WrittenType(type_name) == nullptr) FatalSyntaxError("Missing parsed C type in %s", context);
  ResolveTypeNames(type_name->type, env);
}

// Resolves an optional type name: nothing when none is written.
void ResolveOptionalType(ParsedTypeName *type_name, const char *context, SymbolEnv *env) {
  // A missing type name is accepted, but one that is present without a converted type still stops
  // in ResolveRequiredType.
  if (type_name == nullptr) return;
  ResolveRequiredType(type_name, context, env);
}

// ---- Logic types ---------------------------------------------------------------------

struct QuantifiedName {
  // The name is borrowed from the binder and the variable from the vars array of ResolveLogicType,
  // so an entry is valid just while that function runs.
  const char *name;
  Atype *var;
};

// Returns the resolved form of type with one new reference.
Atype *ResolveAtypeNode(Atype *type, const std::vector<QuantifiedName> &bound, SymbolEnv *env) {
  // Builds the result beside the input and leaves the written type unedited. Leaves that need no
  // change are shared by taking a reference, while arrows and applications are rebuilt around
  // their resolved parts.
  if (type == nullptr) FatalSyntaxError("Missing assertion type");
  switch (static_cast<AtypeTag>(type->tag)) {
    case ATYPE_CONST:
    case ATYPE_BOUND:
      return AtypeRetain(type);
    case ATYPE_QVAR:
      // Quantified variables enter a type through the bound list below, so one that is already in
      // the written type means the type was resolved before.
      FatalSyntaxError("Quantified assertion type appeared before binding");
    case ATYPE_ARROW:
      return AtypeNewArrow(ResolveAtypeNode(type->arrow.from, bound, env),
                           ResolveAtypeNode(type->arrow.to, bound, env));
    case ATYPE_APP:
      return AtypeNewApp(ResolveAtypeNode(type->app.function, bound, env),
                         ResolveAtypeNode(type->app.argument, bound, env));
    case ATYPE_UVAR: {
      const char *name = type->var.name;
      if (name == nullptr) FatalSyntaxError("Missing assertion type variable name");
      // The lookup order decides which meaning wins: a quantified variable hides an atype of the
      // same name, and an atype hides a logic type definition. With a binder A in the list, `A ->
      // A' becomes an arrow between two references to that one variable.
      for (const QuantifiedName &q : bound) {
        if (strcmp(q.name, name) == 0) return AtypeRetain(q.var);
      }
      if (atype *decl = EnvLookupAtype(name, env)) return AtypeNewConst(decl);
      if (Atype *def = EnvLookupLogicTypeDef(name, env)) return AtypeRetain(def);
      FatalSyntaxError("Undefined identifier `%s'", name);
    }
  }
  FatalInternalError("unknown assertion type %u", type->tag);
}

// ---- Annotation names --------------------------------------------------------------

const char kOldHint[] =
    "`old(x)' is not annotation syntax. To refer to the logical value bound to a function "
    "parameter by the current specification, write `x@pre'.\n";

// Turns a name node into a logic variable in place, so pointers to the node from its parent stay
// valid. The name is freed and nulled because later code tells program variables by a PA_VAR node
// with a name.
void BecomeLogicVar(ParsedAssertion *a, LogicVar *var) {
  free(a->name);
  a->name = nullptr;
  a->intrinsic_id = 0;
  a->prog_var = nullptr;
  a->kind = PA_LOGIC_VAR;
  a->logic_var = var;
}

void ResolveVar(ParsedAssertion *a, SymbolEnv *env) {
  // An intrinsic reference carries an id and skips lookup by name, so a user variable of the same
  // name cannot capture it. The id must belong to an extern logic variable.
  if (a->intrinsic_id != 0) {
    LogicVar *var = EnvFindLogicVarById(a->intrinsic_id, env);
    if (var == nullptr || var->category != LOGIC_EXTERN) {
      FatalSyntaxError("Invalid intrinsic reference in annotation");
    }
    BecomeLogicVar(a, var);
    return;
  }
  const char *name = a->name != nullptr ? a->name : "";
  EnvBinding *b = EnvLookupValueBinding(name, env);
  if (b == nullptr) {
    // The hint about `old' is given just when the name has no binding. A program that declares
    // something called old can use it like any other name.
    if (strcmp(name, "old") == 0) {
      AddErrorHint("%s", kOldHint);
      FatalSyntaxError("Invalid use of `old' in annotation");
    }
    AddErrorHint(
        "Identifier `%s' was used inside an annotation, but it is not in the current C "
        "variable, enumerator, or logic-variable scope.\nIf this is a program value, declare it "
        "in C before this annotation. If it is a logical value, bind it with `exists %s, ...' or "
        "`forall %s, ...'.\n",
        name, name, name);
    FatalSyntaxError("Use of undeclared identifier `%s'", name);
  }
  switch (b->kind) {
    case ENV_BIND_PROGVAR:
      // The kind stays PA_VAR and the name is kept: CheckIndexBase relies on both to recognise a
      // program variable and to print it.
      a->prog_var = b->progvar;
      return;
    case ENV_BIND_LOGICVAR:
      BecomeLogicVar(a, b->logicvar);
      return;
    case ENV_BIND_ENUMERATOR:
      // Enumerators get their own kind, which ResolveAsrtNames accepts as already resolved.
      a->kind = PA_ENUMERATOR;
      a->enumerator = b->enumerator;
      return;
    case ENV_BIND_TYPEALIAS:
      // A type alias is not a value, so reaching this case is treated as an internal error and not
      // as a mistake in the annotation.
      break;
  }
  FatalInternalError("unexpected binding kind %d of an annotation value", b->kind);
}

// The base of an index, through typed, at-name and branch-qualified terms.
const ParsedAssertion *IndexBase(const ParsedAssertion *a) {
  while (a != nullptr &&
         (a->kind == PA_TYPED || a->kind == PA_AT_NAME || a->kind == PA_BRANCH_QUALIFIED)) {
    a = a->operand;
  }
  return a;
}

// Must run after the operand is resolved. By then a logic variable has become PA_LOGIC_VAR, so a
// base that is still PA_VAR is a program variable. Other bases, such as a field access, pass this
// check.
void CheckIndexBase(const ParsedAssertion *index) {
  const ParsedAssertion *base = IndexBase(index->operand);
  if (base == nullptr || base->kind != PA_VAR || base->name == nullptr) return;
  AddErrorHint("Expression: program variable `%s' indexed with `[]' inside an annotation.\n",
               base->name);
  AddErrorHint(
      "Annotation `[]' indexing is only allowed for logic variables or logic list values. "
      "Describe program memory with predicates such as `data_at', `store_*', `Arr', or "
      "`pointer_offset' instead.\n");
  FatalSyntaxError("Indexing program variable `%s' with `[]' is not allowed inside an annotation",
                   base->name);
}

// Replaces a chain of shadow nodes by the variable it reaches. For `##x' the depth is 2: lookup
// finds the innermost x, and two steps along shadowed give the x two declarations further out.
void ResolveShadow(ParsedAssertion *a, SymbolEnv *env) {
  int32_t depth = 0;
  ParsedAssertion *inner = a;
  // The chain is walked here and not by ResolveAsrtNames, so the variable at its end is still an
  // unresolved PA_VAR that owns its name.
  while (inner != nullptr && inner->kind == PA_SHADOW) {
    depth++;
    inner = inner->operand;
  }
  if (inner == nullptr || inner->kind != PA_VAR || inner->name == nullptr) {
    FatalSyntaxError("Not shadowing a variable");
  }
  ProgVar *var = EnvLookupProgVar(inner->name, env);
  // The loop stops early when the chain of hidden variables runs out, and the null left behind is
  // reported as too deep a shadow level.
  for (int32_t i = 0; i < depth && var != nullptr; i++) var = var->shadowed;
  if (var == nullptr) FatalSyntaxError("Shadow level exceeds");
  char *name = inner->name;
  // The name is taken out of the inner node before the operand tree is freed; otherwise the node
  // would be left with a freed string.
  inner->name = nullptr;
  ParsedAssertionFree(a->operand);
  a->operand = nullptr;
  a->kind = PA_VAR;
  a->name = name;
  a->prog_var = var;
}

// Resolves the binder type, declares the variable in a scope of its own and then resolves the body
// there. The type is handled before the scope is pushed, so the variable is visible in the body
// and gone after it.
void ResolveQuantifier(ParsedAssertion *a, SymbolEnv *env) {
  if (a->name == nullptr) FatalSyntaxError("Missing quantified variable name");
  TypeParamList *params = nullptr;
  if (a->binder_type != nullptr) {
    Atype *written = a->binder_type;
    // ResolveLogicType takes over the reference on the written type, so the node gives up its
    // pointer first and gets the resolved type back in its place.
    a->binder_type = nullptr;
    a->binder_type = ResolveLogicType(a->type_binders, written, &params, env);
  } else {
    // With no written type, the variable gets a fresh unification variable of kind star named
    // after it, which leaves its type open.
    a->binder_type = AtypeNewUnifVarCopyName(a->name, KindStar());
  }
  EnvPushScope(env);
  // The extra reference goes with the new logic variable, while the node keeps its own in
  // binder_type.
  Atype *type = AtypeRetain(a->binder_type);
  a->bound_var = a->quantifier == PQ_EXISTS
                     ? EnvNewUserExistsLogicVar(a->name, params, type, env)
                     : EnvNewForallLogicVar(a->name, params, type, env);
  ResolveAsrtNames(a->body, env);
  EnvPopScope(env);
}

// The written base type of a member access resolved into the node's record.
void ResolveWrittenBase(ParsedAssertion *a, const char *context, SymbolEnv *env) {
  if (WrittenType(a->type_name) == nullptr) {
    FatalSyntaxError("Missing parsed C type in %s", context);
  }
  // Stores the record that the written type names in the node, so the access is tied to that
  // struct or union and not just to a field name.
  ResolveMemberBaseType(&a->record, a->type_name->type, env);
}

// Used where a field is mandatory, unlike PA_DOT, which may also stand for a projection.
void RequireField(ParsedAssertion *a, SymbolEnv *env) {
  a->field = EnvLookupField(a->field_name != nullptr ? a->field_name : "", env);
  if (a->field == nullptr) FatalSyntaxError("No such member `%s'", a->field_name);
}

// ---- Branch counting -----------------------------------------------------------------

bool IsBinop(const ParsedAssertion *a, int32_t op) {
  return a->kind == PA_BINOP && a->op == op;
}

// ---- Array bounds ------------------------------------------------------------------------

void BoundsInOptionalType(ParsedTypeName *type_name) {
  // Accepts both a missing type name and one without a converted type, which makes it more lenient
  // than ResolveOptionalType.
  if (WrittenType(type_name) != nullptr) ArrayBoundsEvalInType(type_name->type);
}

void BoundsInRequiredType(ParsedTypeName *type_name, const char *message) {
  // The caller supplies the whole message, because the wording depends on the kind of annotation.
  if (WrittenType(type_name) == nullptr) FatalSyntaxError("%s", message);
  ArrayBoundsEvalInType(type_name->type);
}

}  // namespace

// ---- Type names ---------------------------------------------------------------------

void AsrtConvertTypeNames(ParsedAssertion *a) {
  if (a == nullptr) return;
  SetCurrentLocationFrom(a->loc);
  // Lists the kinds whose type name is converted here. PA_SATISFIES also carries a type name, but
  // its signature is handed to DeclareAnonymousFunction during name resolution and is left alone
  // by this pass.
  switch (a->kind) {
    case PA_CAST:
    case PA_SIZEOF:
    case PA_POINTER_OFFSET:
    case PA_DEREF:
    case PA_DOT:
    case PA_ARROW:
    case PA_STORE:
    case PA_HAS_PERMISSION:
    case PA_FIELD_ADDRESS:
    case PA_ARR:
      ConvertTypeName(a->type_name);
      break;
    default:
      break;
  }
  ForEachSubterm(a, [](ParsedAssertion *sub) { AsrtConvertTypeNames(sub); });
}

// ---- Names ---------------------------------------------------------------------------------

void ResolveAsrtNames(ParsedAssertion *a, SymbolEnv *env) {
  // Null is accepted so that absent sub-terms can be passed without a test at each call.
  if (a == nullptr) return;
  SetCurrentLocationFrom(a->loc);
  auto sub = [env](ParsedAssertion *s) { ResolveAsrtNames(s, env); };
  switch (static_cast<ParsedAssertionKind>(a->kind)) {
    case PA_INT_LIT:
    case PA_FLOAT_LIT:
    case PA_REAL_LIT:
    case PA_ENUMERATOR:
    case PA_EMP:
    case PA_RETURN:
    case PA_TRUE:
    case PA_FALSE:
    case PA_TIME_COST:
    case PA_STRING_LIT:
      return;
    case PA_VAR:
      ResolveVar(a, env);
      return;
    case PA_LOGIC_VAR:
      // The pass is meant to run once on a tree. A second run over a tree with resolved logic
      // variables stops here.
      FatalSyntaxError("Resolved logic variable appeared before annotation binding");
    case PA_CAST:
      ResolveRequiredType(a->type_name, "annotation cast", env);
      sub(a->operand);
      return;
    case PA_SIZEOF:
      ResolveRequiredType(a->type_name, "annotation sizeof", env);
      return;
    case PA_DEREF:
      ResolveOptionalType(a->type_name, "annotation dereference", env);
      sub(a->operand);
      return;
    case PA_STORE:
      ResolveOptionalType(a->type_name, "data_at annotation", env);
      sub(a->pointer);
      sub(a->value);
      return;
    case PA_HAS_PERMISSION:
      ResolveOptionalType(a->type_name, "undef_data_at annotation", env);
      sub(a->pointer);
      return;
    case PA_ARR:
      ResolveOptionalType(a->type_name, "Arr annotation", env);
      sub(a->pointer);
      sub(a->length);
      sub(a->contents);
      return;
    case PA_POINTER_OFFSET:
      ResolveRequiredType(a->type_name, "pointer_offset annotation", env);
      sub(a->pointer);
      sub(a->index);
      return;
    case PA_TYPED: {
      Atype *written = a->written_type;
      // The slot is emptied before the call because ResolveLogicType consumes the reference; the
      // node must not keep a pointer it no longer owns.
      a->written_type = nullptr;
      a->written_type = ResolveLogicType(nullptr, written, nullptr, env);
      sub(a->operand);
      return;
    }
    case PA_TYPE_APPLY:
      // Type arguments are resolved in place, one list cell at a time, with the same handover of
      // the reference as for a typed term.
      for (TypeParamList *t = a->type_args; t != nullptr; t = t->next) {
        Atype *written = t->type;
        t->type = nullptr;
        t->type = ResolveLogicType(nullptr, written, nullptr, env);
      }
      sub(a->operand);
      return;
    case PA_INDEX:
      sub(a->operand);
      // Resolving the operand moved the current location into the sub-term. It is set back so that
      // an error about the index itself points at this node.
      SetCurrentLocationFrom(a->loc);
      CheckIndexBase(a);
      sub(a->index);
      return;
    case PA_DOT:
      sub(a->operand);
      SetCurrentLocationFrom(a->loc);
      // A dot may be a C field access or a projection of a logic value, so both lookups are made
      // and both results are kept on the node. A name that is neither is not reported here.
      a->field = EnvLookupField(a->field_name != nullptr ? a->field_name : "", env);
      a->projections = EnvLookupProjection(a->field_name != nullptr ? a->field_name : "", env);
      if (a->type_name != nullptr) {
        ResolveWrittenBase(a, "annotation field access", env);
        SetCurrentLocationFrom(a->loc);
        // A written base type settles that this is a C member access, so the field must then
        // exist.
        if (a->field == nullptr) FatalSyntaxError("No such member `%s'", a->field_name);
      }
      return;
    case PA_ARROW:
      sub(a->operand);
      SetCurrentLocationFrom(a->loc);
      // An arrow has no projection reading, so a missing field is an error with or without a
      // written base type.
      RequireField(a, env);
      if (a->type_name != nullptr) ResolveWrittenBase(a, "annotation pointer field access", env);
      return;
    case PA_FIELD_ADDRESS:
      sub(a->pointer);
      SetCurrentLocationFrom(a->loc);
      RequireField(a, env);
      if (a->type_name != nullptr) ResolveWrittenBase(a, "field_address annotation", env);
      return;
    case PA_QUANT:
      ResolveQuantifier(a, env);
      return;
    case PA_SHADOW:
      ResolveShadow(a, env);
      return;
    case PA_SATISFIES:
      sub(a->operand);
      SetCurrentLocationFrom(a->loc);
      if (a->type_name == nullptr) FatalSyntaxError("Missing function signature in spec annotation");
      // The operand is resolved first, in the scope of the annotation. The signature and its
      // specification are then declared together, and the result is stored on the node.
      a->resolved_spec = DeclareAnonymousFunction(a->type_name, a->spec, env);
      return;
    case PA_BINOP:
    case PA_CONNECTIVE:
    case PA_UNOP:
    case PA_APPLY:
    case PA_AT_NAME:
    case PA_BRANCH_QUALIFIED:
    case PA_ADDRESS_OF:
      // These kinds add no names or types of their own, so resolving their children in tree order
      // is enough.
      ForEachSubterm(a, sub);
      return;
  }
  FatalInternalError("unknown annotation kind %d", a->kind);
}

void ResolveAnnotationNames(ParsedAssertion *a, SymbolEnv *env) {
  // Whatever the walk declares directly in the current scope is dropped at the pop and does not
  // leak into the caller's scope.
  EnvPushScope(env);
  ResolveAsrtNames(a, env);
  EnvPopScope(env);
}

// ---- Logic types ------------------------------------------------------------------------

Atype *ResolveLogicType(ParsedTypeBinder *binders, Atype *type, TypeParamList **quantified,
                        SymbolEnv *env) {
  // The binder list is singly linked but is processed from its end, so it is first copied into an
  // array. With binders A, B the variables are made in the order B, A, yet vars holds them as A,
  // B.
  std::vector<ParsedTypeBinder *> order;
  for (ParsedTypeBinder *b = binders; b != nullptr; b = b->next) order.push_back(b);
  std::vector<QuantifiedName> bound;
  std::vector<Atype *> vars(order.size(), nullptr);
  for (size_t i = order.size(); i-- > 0;) {
    ParsedTypeBinder *b = order[i];
    if (b->name == nullptr) FatalSyntaxError("Missing quantified type name");
    // Compares against the binders handled so far, so `A A' fails on the first one written, which
    // is reached second.
    for (const QuantifiedName &q : bound) {
      if (strcmp(q.name, b->name) == 0) {
        FatalSyntaxError("Redefinition of quantified type %s", b->name);
      }
    }
    vars[i] = AtypeNewQuantVarCopyName(b->name, KindRetain(b->kind));
    if (b->kind == nullptr) {
      // Named after the variable's own copy of the name: the binder's copy
      // goes with the parse tree, the variable may live on in a signature.
      vars[i]->var.kind = KindNamedVar(vars[i]->var.name);
      // The binder shares the new kind variable, so a later use of the same binder sees that kind
      // instead of making another.
      b->kind = KindRetain(vars[i]->var.kind);
    }
    bound.push_back({b->name, vars[i]});
  }
  Atype *resolved = ResolveAtypeNode(type, bound, env);
  // Drops the caller's reference only after the walk. If the resolved type is the same object, as
  // for a constant, it survives through the reference taken in ResolveAtypeNode.
  AtypeRelease(type);
  TypeParamList *list = nullptr;
  // Consing from the last variable to the first gives a list in binder order. Without a receiver
  // the creation references are dropped, and variables used in the type live on through the
  // references it holds.
  for (size_t i = vars.size(); i-- > 0;) {
    if (quantified != nullptr) {
      list = TypeParamListCons(vars[i], list);
    } else {
      AtypeRelease(vars[i]);
    }
  }
  if (quantified != nullptr) *quantified = list;
  return resolved;
}

void ResolveMemberBaseType(RecordInfo **out, ParsedType *type, SymbolEnv *env) {
  if (out == nullptr) FatalSyntaxError("Missing output slot for member-reference base type");
  if (type == nullptr) FatalSyntaxError("Missing member-reference base type");
  SetCurrentLocationFrom(type->loc);
  // A bare name that is no type alias is read as a struct or union tag, so `S' may be written for
  // `struct S'. If an alias S exists, the alias is used instead of the tag.
  if (type->kind == PTY_TYPEDEF_NAME && type->named.name != nullptr &&
      EnvLookupTypeAlias(type->named.name, env) == nullptr) {
    RecordInfo *record = EnvLookupRecordTag(type->named.name, env);
    if (record == nullptr) {
      FatalSyntaxError("No such struct `%s' or union `%s'", type->named.name, type->named.name);
    }
    *out = record;
    return;
  }
  ResolveTypeNames(type, env);
  switch (type->kind) {
    case PTY_STRUCT:
    case PTY_UNION:
      *out = static_cast<RecordInfo *>(type->named.resolved);
      return;
    case PTY_TYPEDEF_NAME: {
      auto *alias = static_cast<TypeAliasInfo *>(type->named.resolved);
      // The alias has to lead to a struct or union itself; an alias for a pointer to a struct is
      // rejected below.
      CType *target = CTypeResolveAlias(alias != nullptr ? alias->ctype : nullptr);
      if (target == nullptr) FatalSyntaxError("Member reference base type alias does not resolve");
      if (target->tag != CTYPE_STRUCT && target->tag != CTYPE_UNION) {
        FatalSyntaxError("Member reference base type is not a structure or union");
      }
      *out = target->record;
      return;
    }
    default:
      FatalSyntaxError("Member reference base type is not a structure or union");
  }
}

// Walks the tree and sets the type on the PA_RETURN nodes it meets. A null result is harmless for
// an annotation without `__return', which lets callers pass it unconditionally.
void cpreturn(ParsedAssertion *a, CType *result) {
  if (a == nullptr) return;
  SetCurrentLocationFrom(a->loc);
  if (a->kind == PA_RETURN) {
    if (result == nullptr) FatalSyntaxError("Missing enclosing function return type for `__return'");
    // The new reference is taken before the old type is released, so a node that already holds the
    // same type does not free it in between.
    result->references++;
    CTypeRelease(a->ctype);
    a->ctype = result;
    return;
  }
  ForEachSubterm(a, [result](ParsedAssertion *sub) { cpreturn(sub, result); });
}

// ---- Array bounds -------------------------------------------------------------------------

void ArrayBoundsEvalInAnnotation(ParsedAssertion *a) {
  if (a == nullptr) return;
  SetCurrentLocationFrom(a->loc);
  switch (a->kind) {
    case PA_CAST:
      BoundsInRequiredType(a->type_name, "Annotation cast is missing a target type");
      break;
    case PA_SIZEOF: {
      BoundsInRequiredType(a->type_name, "Annotation sizeof is missing an operand type");
      // The C type is taken after the bounds are folded, so an array operand has its evaluated
      // length. As in cpreturn, the new reference comes before the release of the old one.
      CType *folded = ParsedTypeToCType(a->type_name->type);
      folded->references++;
      CTypeRelease(a->ctype);
      a->ctype = folded;
      break;
    }
    case PA_POINTER_OFFSET:
      BoundsInRequiredType(a->type_name, "pointer_offset is missing an operand type");
      break;
    case PA_DEREF:
    // For these kinds the type name may be left out, and then there are no bounds to evaluate at
    // this node.
    case PA_DOT:
    case PA_ARROW:
    case PA_FIELD_ADDRESS:
    case PA_STORE:
    case PA_HAS_PERMISSION:
    case PA_ARR:
      BoundsInOptionalType(a->type_name);
      break;
    default:
      break;
  }
  ForEachSubterm(a, [](ParsedAssertion *sub) { ArrayBoundsEvalInAnnotation(sub); });
}

void ArrayBoundsEvalInAnnotationList(ParsedTermBinding *bindings) {
  // Only the bound values are visited; the loop does nothing for an empty list.
  for (ParsedTermBinding *b = bindings; b != nullptr; b = b->next) {
    ArrayBoundsEvalInAnnotation(b->value);
  }
}

// ---- Branch counting --------------------------------------------------------------------

int32_t CountAssertionBranches(const ParsedAssertion *a, int32_t limit) {
  // Counts disjuncts as if the assertion were multiplied out, but without building them. The
  // result is at most limit + 1 for any positive limit, which also keeps the product further down
  // from overflowing.
  if (a == nullptr) return 0;
  // Nothing is left to count: any branch here goes beyond the limit.
  if (limit <= 0) return limit + 1;
  if (a->kind == PA_QUANT) {
    // An existential passes the count of its body through, while any other quantifier counts as a
    // single branch whatever its body contains.
    if (a->quantifier == PQ_EXISTS) return CountAssertionBranches(a->body, limit);
    return 1;
  }
  if (IsBinop(a, PBO_LOR)) {
    int32_t left = CountAssertionBranches(a->left, limit);
    // The right side gets what the left has not used. With limit 4 and left 4 the remainder is 0,
    // so a non-null right side returns 1 and the sum 5 signals the excess.
    return left + CountAssertionBranches(a->right, limit - left);
  }
  if (IsBinop(a, PBO_MUL) || IsBinop(a, PBO_LAND)) {
    int32_t left = CountAssertionBranches(a->left, limit);
    if (left > limit) return left;
    if (left == 0) return 0;
    // Conjunctions multiply, so the right side may have at most limit / left branches. With limit
    // 10 and left 3 the share is 3: a right count of 3 gives 9, while 4 would give 12 and returns
    // 11. The zero test above protects this division.
    int32_t share = limit / left;
    int32_t right = CountAssertionBranches(a->right, share);
    if (right > share) return limit + 1;
    return left * right;
  }
  return 1;
}

// ---- Specification binders ------------------------------------------------------------

void ResolveBinderTypes(ParsedBinder *binders, SymbolEnv *env) {
  for (ParsedBinder *b = binders; b != nullptr; b = b->next) {
    if (b->type != nullptr) {
      // ResolveLogicType consumes one reference, so an extra one is taken and b->type stays valid
      // until AtypeAssign replaces it.
      Atype *written = AtypeRetain(b->type);
      Atype *resolved = ResolveLogicType(nullptr, written, nullptr, env);
      AtypeAssign(&b->type, resolved);
      AtypeRelease(resolved);
    } else {
      b->type = AtypeNewUnifVarCopyName(b->name != nullptr ? b->name : "", KindStar());
    }
    // Checked for written and fresh types alike, because a binder stands for a value and its type
    // must not be an unapplied type constructor.
    AtypeCheckStarKind(b->type);
  }
}

IdList *DeclareQuantifiedTypeNames(ParsedTypeBinder *binders, SymbolEnv *env) {
  std::vector<ParsedTypeBinder *> order;
  for (ParsedTypeBinder *b = binders; b != nullptr; b = b->next) order.push_back(b);
  IdList *ids = nullptr;
  for (size_t i = order.size(); i-- > 0;) {
    ParsedTypeBinder *b = order[i];
    if (b->name == nullptr) FatalSyntaxError("Missing quantified type name");
    EnvScope *scope = env->ephemeral->scope;
    int found = 0;
    // Looks in the innermost scope alone, so a quantified type may hide an outer one of the same
    // name. A name repeated within one binder list is caught, since the earlier entry is already
    // in that scope.
    HashMapFind(scope->atypes, b->name, &found);
    if (found) FatalSyntaxError("Redefinition of `%s'", b->name);
    atype *decl = EnvAddQuantifiedAtype(b->name, KindRetain(b->kind), env);
    if (b->kind == nullptr) {
      // Named after the environment's copy of the name, which outlives the
      // binder.
      decl->kind = KindNamedVar(decl->name);
      b->kind = KindRetain(decl->kind);
    }
    // Ids are put in front while walking backwards, which restores binder order: for A, B the list
    // grows from [B] to [A, B].
    ids = IdListCons(static_cast<uint32_t>(decl->id), ids);
  }
  return ids;
}

IdList *DeclareFreeVars(ParsedBinder *binders, SymbolEnv *env) {
  std::vector<ParsedBinder *> order;
  for (ParsedBinder *b = binders; b != nullptr; b = b->next) order.push_back(b);
  IdList *ids = nullptr;
  for (size_t i = order.size(); i-- > 0;) {
    ParsedBinder *b = order[i];
    // A missing type is an error here, so ResolveBinderTypes has to run first to fill in binders
    // written without one.
    if (b->name == nullptr || b->type == nullptr) {
      FatalSyntaxError("Malformed free-variable declaration");
    }
    EnvBinding *old = EnvLookupBindingInnermost(b->name, &env->ephemeral);
    // An existing logic variable of the same name in the innermost scope is accepted; a program
    // variable, enumerator or type alias there is not.
    if (old != nullptr && old->kind != ENV_BIND_LOGICVAR) {
      FatalSyntaxError("Redefinition of logic var `%s' as different kind of symbol", b->name);
    }
    // The variable gets its own reference on the type and the binder keeps the one it has.
    LogicVar *var = EnvNewFreeLogicVar(b->name, AtypeRetain(b->type), env);
    ids = IdListCons(static_cast<uint32_t>(var->id), ids);
  }
  return ids;
}
