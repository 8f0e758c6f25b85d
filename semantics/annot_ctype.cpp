// C types of annotation terms and the rewriting of the built-in store
// predicates.
#include "semantics/annot_ctype.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/settings.h"
#include "semantics/ctype.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/resolve.h"
#include "semantics/typecheck.h"

namespace {

// Replaces a C type slot (the new type may be null or new with count 0).
void SetCType(CType **slot, CType *type) {
  // The new reference is taken before the old one is dropped, because the slot may already hold
  // this very type: a count of 1 then goes 1, 2, 1, while the other order would pass through 0 and
  // could free the type being stored.
  if (type != nullptr) type->references++;
  CTypeRelease(*slot);
  *slot = type;
}

// The CType (count 0) of a type name that must hold a converted type.
CType *TypeNameCType(ParsedTypeName *type_name, const char *context) {
  if (type_name == nullptr || type_name->type == nullptr) {
    FatalSyntaxError("Missing C type in %s", context);
  }
  return ParsedTypeToCType(type_name->type);
}

// The field of a member access. A written base type looks in the record
// that resolution found; otherwise the record of the base's C type, or the
// field resolution bound when it is unambiguous.
FieldInfo *MemberField(ParsedAssertion *a, CType *base) {
  FieldInfo *field = nullptr;
  if (a->type_name != nullptr) {
    field = RecordFindField(a->record, a->field_name);
  } else {
    // Aliases are looked through first, so a base whose type is a typedef of a struct or union
    // counts as a record.
    CType *t = CTypeResolveAlias(base);
    if (t != nullptr && (t->tag == CTYPE_STRUCT || t->tag == CTYPE_UNION) &&
        t->record != nullptr) {
      // A known record without such a field gives null and ends in the error below. The field
      // bound by resolution is tried only when the base gives no record to look in.
      field = RecordFindField(t->record, a->field_name);
    } else if (a->field != nullptr && a->field->shadowed == nullptr) {
      field = a->field;
    }
  }
  if (field == nullptr) FatalSyntaxError("Cannot decide the type of member reference");
  a->field = field;
  return field;
}

// The storage type of a memory predicate: the written one, else what the
// pointer term points to.
void SetNamedCType(ParsedAssertion *a, const char *context, const char *undecided) {
  // The result goes into named_ctype; the predicate's own ctype is not touched. Without a written
  // type the pointer's ctype is read, so the pointer must have been visited already. A pointer of
  // type `int *` gives int.
  CType *type = nullptr;
  if (a->type_name != nullptr) {
    type = TypeNameCType(a->type_name, context);
  } else {
    type = CTypeReferencedType(a->pointer != nullptr ? a->pointer->ctype : nullptr);
    if (type == nullptr) FatalSyntaxError("%s", undecided);
  }
  SetCType(&a->named_ctype, type);
}

void Visit(ParsedAssertion *a) { AsrtComputeCTypes(a); }

// Null stands both for a missing operand and for a term that has no C type, which is not an error
// by itself.
CType *InnerCType(ParsedAssertion *a) { return a != nullptr ? a->ctype : nullptr; }

// ---- Store predicates --------------------------------------------------------

enum : int32_t {
  // Ids 71 to 80 are the stores and 91 to 100 the undefined stores; the id minus the first of its
  // range is the form, an index into kStoreBasic. Id 76, for example, is form 5, PBT_INT. The
  // table's order must follow the ids.
  kFirstStore = 71,
  kFirstUndefStore = 91,
  kStoreForms = 10,
  kPointerForm = 9,  // store_ptr and undef_store_ptr
};

// Basic kinds of the storage types, in the order of the built-in ids.
const int32_t kStoreBasic[kStoreForms] = {
    PBT_BOOL, PBT_CHAR, PBT_UCHAR, PBT_SHORT, PBT_USHORT,
    PBT_INT,  PBT_UINT, PBT_LONGLONG, PBT_ULONGLONG, PBT_VOID,
};

// The built-in logic variable applied, through typed terms and type
// applications.
LogicVar *AppliedVar(ParsedAssertion *function) {
  while (function != nullptr &&
         (function->kind == PA_TYPED || function->kind == PA_TYPE_APPLY)) {
    function = function->operand;
  }
  if (function == nullptr || function->kind != PA_LOGIC_VAR) return nullptr;
  return function->logic_var;
}

// Storage type name of a store form, converted and resolved.
ParsedTypeName *StorageTypeName(int32_t form, SymbolEnv *env) {
  ParsedDeclarator *declarator = ParsedDeclaratorIdent(nullptr);
  // The table holds PBT_VOID for this form, so the added pointer makes the storage type `void *`.
  if (form == kPointerForm) declarator = ParsedDeclaratorPointer(declarator);
  ParsedTypeName *type_name =
      ParsedTypeNameNew(ParsedTypeSpecBasic(kStoreBasic[form]), declarator);
  // Conversion and resolution are done here because the passes that do them for the whole tree
  // have already run when stores are rewritten. The returned string is not needed and is freed.
  free(const_cast<char *>(ParsedTypeNameConvert(type_name)));
  ResolveTypeNames(type_name->type, env);
  return type_name;
}

// Aliases are resolved at both levels, so a pointer to a typedef of `int *` counts as well as `int
// **`; `int *` does not.
bool IsPointerToPointer(CType *type) {
  CType *t = CTypeResolveAlias(type);
  if (t == nullptr || t->tag != CTYPE_POINTER) return false;
  CType *pointee = CTypeResolveAlias(t->pointer.pointee);
  return pointee != nullptr && pointee->tag == CTYPE_POINTER;
}

// Moves the new node's contents into a, keeping a's location, and releases
// what a held before.
void ReplaceInPlace(ParsedAssertion *a, ParsedAssertion *fresh) {
  // The contents are swapped instead of the pointer because the parent node and the callers hold a
  // itself. fresh ends up with the old contents and is freed with them, so any subtree that is to
  // live on must have been detached from a beforehand.
  ParsedAssertion old = *a;
  *a = *fresh;
  a->loc = old.loc;
  // fresh gets its own location back, so the node being freed does not carry the one a keeps.
  old.loc = fresh->loc;
  *fresh = old;
  ParsedAssertionFree(fresh);
}

// Turns a complete application of a built-in store into the node built by ParsedAssertionStore or
// ParsedAssertionHasPermission. Any other application stays as it is, and arguments are not
// searched for further stores.
void RewriteApplication(ParsedAssertion *a, SymbolEnv *env) {
  // Arguments of a curried application, last first.
  ParsedAssertion *args[3] = {nullptr, nullptr, nullptr};
  int32_t count = 0;
  ParsedAssertion *head = a;
  // For a store applied to p and v the tree is ((store p) v): the loop collects args[0] = v and
  // args[1] = p, and leaves count at 2 and head at the store itself.
  while (head->kind == PA_APPLY && count < 3) {
    args[count++] = head->argument;
    head = head->function;
  }
  // More than three arguments fit neither form, and head is not the applied function yet.
  if (head->kind == PA_APPLY) return;
  LogicVar *var = AppliedVar(head);
  if (var == nullptr) return;
  int32_t form = -1;
  bool undefined = false;
  // The argument count must match exactly: two for a store, one for an undefined store. A partial
  // application keeps form at -1 and is left alone.
  if (var->id >= kFirstStore && var->id < kFirstStore + kStoreForms && count == 2) {
    form = var->id - kFirstStore;
  } else if (var->id >= kFirstUndefStore && var->id < kFirstUndefStore + kStoreForms &&
             count == 1) {
    form = var->id - kFirstUndefStore;
    undefined = true;
  }
  if (form < 0) return;
  // The arguments were collected last first, so the pointer, written first, is the last one:
  // args[1] of a store, args[0] of an undefined store.
  ParsedAssertion *pointer = args[count - 1];
  ParsedTypeName *type_name = nullptr;
  bool write_type = true;
  if (form == kPointerForm) {
    // The pass that computes C types for the whole tree runs after this one, so the pointer's type
    // has to be worked out now.
    AsrtComputeCTypes(pointer);
    // With a pointer to a pointer no type is written, and SetNamedCType later takes the more exact
    // one from the pointer: `int **` gives `int *` where the written type would be `void *`.
    write_type = !IsPointerToPointer(pointer->ctype);
  }
  if (write_type) type_name = StorageTypeName(form, env);
  // Computing the pointer's types may have moved the current location into the pointer term.
  SetCurrentLocationFrom(a->loc);
  ParsedAssertion *fresh = nullptr;
  if (undefined) {
    a->argument = nullptr;
    fresh = ParsedAssertionHasPermission(type_name, pointer);
  } else {
    ParsedAssertion *value = args[0];
    // Value and pointer now belong to the new node. Both links are cut so that ReplaceInPlace,
    // which frees the old application, does not free them too.
    a->argument = nullptr;
    a->function->argument = nullptr;
    fresh = ParsedAssertionStore(type_name, pointer, value);
  }
  ReplaceInPlace(a, fresh);
}

}  // namespace

// Works bottom-up: operands are visited first, then the node's ctype is derived from theirs, with
// named_ctype holding the type a sizeof, offset or memory predicate speaks of. Visiting a node
// twice is fine, since SetCType replaces the earlier type; the pointer of a store_ptr can be
// visited during rewriting and again later.
void AsrtComputeCTypes(ParsedAssertion *a) {
  if (a == nullptr) return;
  SetCurrentLocationFrom(a->loc);
  switch (static_cast<ParsedAssertionKind>(a->kind)) {
    case PA_INT_LIT:
    case PA_REAL_LIT:
    case PA_LOGIC_VAR:
    case PA_ENUMERATOR:
    case PA_EMP:
    case PA_TRUE:
    case PA_FALSE:
    case PA_TIME_COST:
    case PA_STRING_LIT:
      return;
    case PA_FLOAT_LIT: {
      CTypeBasicKind kind = a->float_value.kind == FP_KIND_FP32   ? CTYPE_FLOAT
                            : a->float_value.kind == FP_KIND_FP64 ? CTYPE_DOUBLE
                                                                  : CTYPE_LONGDOUBLE;
      SetCType(&a->ctype, CTypeBasic(kind));
      return;
    }
    case PA_VAR:
      if (a->prog_var == nullptr) {
        FatalSyntaxError("Program variable `%s' was not bound before assertion type checking",
                         a->name != nullptr ? a->name : "");
      }
      SetCType(&a->ctype, a->prog_var->ctype);
      return;
    // Only the operands get types here; the node's own ctype is left as it was.
    case PA_BINOP:
    case PA_CONNECTIVE:
      Visit(a->left);
      Visit(a->right);
      return;
    case PA_UNOP:
      Visit(a->operand);
      return;
    case PA_CAST:
      Visit(a->operand);
      // The visit moved the current location to the operand; it is set back so that an error below
      // is reported at this node. Later cases do the same.
      SetCurrentLocationFrom(a->loc);
      SetCType(&a->ctype, TypeNameCType(a->type_name, "annotation cast"));
      return;
    case PA_TYPED:
    case PA_TYPE_APPLY:
    case PA_AT_NAME:
    case PA_BRANCH_QUALIFIED:
      Visit(a->operand);
      SetCType(&a->ctype, InnerCType(a->operand));
      return;
    case PA_APPLY:
      Visit(a->function);
      Visit(a->argument);
      return;
    case PA_DEREF: {
      Visit(a->operand);
      SetCurrentLocationFrom(a->loc);
      CType *type = nullptr;
      if (a->type_name != nullptr) {
        type = TypeNameCType(a->type_name, "annotation dereference");
      } else {
        type = CTypeReferencedType(InnerCType(a->operand));
        if (type == nullptr) FatalSyntaxError("Cannot decide the type of dereference");
      }
      SetCType(&a->ctype, type);
      return;
    }
    case PA_ADDRESS_OF:
      Visit(a->operand);
      if (InnerCType(a->operand) != nullptr) SetCType(&a->ctype, CTypePointer(a->operand->ctype));
      return;
    case PA_INDEX:
      Visit(a->operand);
      // Unlike a dereference, an element type that cannot be decided is no error here: the ctype
      // becomes null.
      SetCType(&a->ctype, CTypeReferencedType(InnerCType(a->operand)));
      return;
    case PA_DOT:
      Visit(a->operand);
      SetCurrentLocationFrom(a->loc);
      SetCType(&a->ctype, MemberField(a, InnerCType(a->operand))->ctype);
      return;
    case PA_ARROW:
      Visit(a->operand);
      SetCurrentLocationFrom(a->loc);
      // The record is the one the operand points to, whereas PA_DOT uses the operand's own type.
      SetCType(&a->ctype,
               MemberField(a, CTypeReferencedType(InnerCType(a->operand)))->ctype);
      return;
    case PA_FIELD_ADDRESS:
      Visit(a->pointer);
      SetCurrentLocationFrom(a->loc);
      // The result is a pointer to the field's type: for a field of type int it is `int *`.
      SetCType(&a->ctype, CTypePointer(MemberField(a, CTypeReferencedType(
                                                         InnerCType(a->pointer)))->ctype));
      return;
    case PA_QUANT:
      Visit(a->body);
      return;
    case PA_SIZEOF:
      // Two types are kept: named_ctype is the type being measured, ctype the type of the sizeof
      // value itself.
      SetCType(&a->named_ctype, TypeNameCType(a->type_name, "annotation sizeof"));
      SetCType(&a->ctype, CTypeBasic(static_cast<CTypeBasicKind>(ArchSizeTKind())));
      return;
    case PA_POINTER_OFFSET: {
      Visit(a->pointer);
      Visit(a->index);
      SetCurrentLocationFrom(a->loc);
      CType *element = TypeNameCType(a->type_name, "pointer_offset annotation");
      // The same element type serves as named_ctype and as the pointee of the node's ctype, so
      // `int` written here makes the term an `int *`.
      SetCType(&a->named_ctype, element);
      SetCType(&a->ctype, CTypePointer(element));
      return;
    }
    case PA_STORE:
      Visit(a->pointer);
      Visit(a->value);
      SetCurrentLocationFrom(a->loc);
      SetNamedCType(a, "data_at annotation", "Cannot decide the type of `data_at' or 'store'");
      return;
    case PA_HAS_PERMISSION:
      Visit(a->pointer);
      SetCurrentLocationFrom(a->loc);
      SetNamedCType(a, "undef_data_at annotation",
                    "Cannot decide the type of 'undef_data_at' or `has_permission'");
      return;
    case PA_ARR:
      Visit(a->pointer);
      Visit(a->length);
      Visit(a->contents);
      SetCurrentLocationFrom(a->loc);
      SetNamedCType(a, "Arr annotation", "Cannot decide the type of `Arr'");
      return;
    case PA_SATISFIES:
      Visit(a->operand);
      return;
    case PA_RETURN:
      if (a->ctype == nullptr) {
        FatalInternalError(
            "type of '__return' is not set; cpreturn should have been called to set it");
      }
      return;
    case PA_SHADOW:
      FatalSyntaxError("Shadow assertion appeared after binding");
  }
  // The switch has no default, so a compiler can warn about a kind that is not listed; a value
  // outside the enumeration ends here.
  FatalInternalError("unknown annotation kind %d", a->kind);
}

void AsrtRewriteStorePredicates(ParsedAssertion *a, SymbolEnv *env) {
  if (a == nullptr) return;
  SetCurrentLocationFrom(a->loc);
  switch (a->kind) {
    case PA_BINOP:
      // Only these three operators are entered, so a store application below any other binary
      // operator stays an application.
      if (a->op == PBO_MUL || a->op == PBO_LAND || a->op == PBO_LOR) {
        AsrtRewriteStorePredicates(a->left, env);
        AsrtRewriteStorePredicates(a->right, env);
      }
      return;
    case PA_TYPED:
    case PA_AT_NAME:
    case PA_BRANCH_QUALIFIED:
    case PA_TYPE_APPLY:
      AsrtRewriteStorePredicates(a->operand, env);
      return;
    case PA_QUANT:
      AsrtRewriteStorePredicates(a->body, env);
      return;
    case PA_APPLY:
      // The node may change its kind in place here, while its address stays valid for the parent.
      RewriteApplication(a, env);
      return;
    default:
      return;
  }
}
