// Lowering of checked expressions and commands into the executor's forms.
//
// Two sources reach the same Cexpr shapes: a type-checked ParsedExpr and an
// elaborated InternalExpr. One walker builds the nodes; a small source
// policy per input reads a node into a common view and supplies what
// differs between the two: the ParsedExpr path gives every node its source
// location and call arguments their where-names, keeps the increment and
// decrement types of ++ and --, and picks struct or union from the field's
// record; the InternalExpr path picks it from the operand's type.
//
// Preconditions: the trees are checked (every node typed, names and fields
// resolved); a gap is a failed internal check, not a guess.
#include <cstdlib>

#include "SymExec/Trans/Cexpr.h"
#include "assertions/lower_spec.h"
#include "assertions/poly_type.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "compiler/real_lit.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"
#include "semantics/check_support.h"
#include "semantics/ctype.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/internal_expr.h"
#include "semantics/nimbratype.h"

namespace {

constexpr const char *kParsedPath = "SymExec/Trans/ParsedToCexpr";
// The InternalExpr path reports under its own source name and fixed lines.
constexpr const char *kInternalPath = "SymExec/Trans/PS_ExprTrans";
constexpr int32_t kRecordTagLine = 93;
constexpr int32_t kPointerCheckLine = 104;

// The node forms the walker knows. Several source kinds may share one shape, as the two parsed
// sizeof forms do. A new shape needs an arm in Lower, whose switch has no default and would
// otherwise leave the result null.
enum class Shape {
  kInt,
  kFloat,
  kString,
  kVar,
  kBinop,
  kUnop,
  kCast,
  kCall,
  kDeref,
  kAddressOf,
  kSizeof,
  kIndex,
  kMember,
  kPtrMember,
  kEnumerator,
  kCond,
  kCompound,
};

// One source node as the walker sees it; operands are source nodes.
template <typename Src>
struct View {
  // Has no initializer here, so the v{} in Read zeroes it to kInt. An arm that forgets to set it
  // would therefore be lowered as an integer literal.
  Shape shape;
  CType *type = nullptr;  // the node's checked type
  // C operator code, copied unchanged into the Cexpr node, which uses the same numbering.
  int32_t op = 0;
  Src *a = nullptr;  // the first operand (the callee of a call)
  // Right operand of a binary operation, subscript of an index, or then-branch of a conditional.
  // The field after it serves only for the else-branch.
  Src *b = nullptr;
  Src *c = nullptr;
  uint64_t value = 0;
  // Spelling of a float literal or contents of a string literal, borrowed from the source node.
  const char *text = nullptr;
  ProgVar *var = nullptr;
  FieldInfo *field = nullptr;
  EnumeratorInfo *enumerator = nullptr;
  CType *measured = nullptr;
  // When set, Lower must drop the measured type after translating it. When clear, that type
  // belongs to the source tree and must be left alone.
  bool measured_is_new = false;  // a count-0 type made for this node
  ParsedInitializer *init = nullptr;
  // Untyped here; the call arm of Lower casts it back to PreparedCallAnnotation, so a policy must
  // store nothing else in it. Null means the call has no annotation.
  void *annot = nullptr;  // checked form of the call's first annotation
};

// Takes the operand out of a C_ADDROF shell and frees the shell.
Cexpr *TakeAddrOfOperand(Cexpr *addr) {
  Cexpr *inner = addr->addrof.arg;
  // Detached before the shell is freed, so that freeing the shell cannot take along the operand
  // being returned.
  addr->addrof.arg = nullptr;
  CexprFree(addr);
  return inner;
}

// ---- The shared walker --------------------------------------------------------

template <typename Policy>
Cexpr *Lower(typename Policy::Src *e) {
  using Src = typename Policy::Src;
  // A missing operand lowers to null, so the arms below can pass optional operands without testing
  // them. Finish is not run in that case.
  if (e == nullptr) return nullptr;
  View<Src> v = Policy::Read(e);
  // Translated once for all shapes. Each arm must then either hand this type to the node it builds
  // or free it, as the enumerator arm does.
  Nimbratype *type = TransType(v.type);
  Cexpr *out = nullptr;
  switch (v.shape) {
    case Shape::kInt:
      out = CexprNewRawConst(v.value, type);
      break;
    case Shape::kFloat: {
      FloatLit lit;
      FloatLitFromText(&lit, v.text);
      out = CexprNewFloatConst(lit, type);
      break;
    }
    case Shape::kString:
      out = CexprNewString(v.text, type);
      break;
    case Shape::kVar:
      out = CexprNewVar(v.var->id, type);
      break;
    case Shape::kBinop: {
      // Lowered in its own statement to fix left before right. Two Lower calls inside one argument
      // list would run in an order C++ leaves unspecified.
      Cexpr *left = Lower<Policy>(v.a);
      out = CexprNewBinop(v.op, left, Lower<Policy>(v.b), type);
      break;
    }
    case Shape::kUnop:
      out = CexprNewUnop(v.op, Lower<Policy>(v.a), type);
      // The increment types are fields of the finished node rather than constructor arguments, so
      // the policy fills them in after construction.
      Policy::UnopTypes(e, out);
      break;
    case Shape::kCast:
      out = CexprNewCast(Lower<Policy>(v.a), type);
      break;
    case Shape::kCall: {
      Cexpr *callee = Lower<Policy>(v.a);
      // The argument lists of the two sources have different cell types, and only the parsed one
      // carries names to attach, so the policy walks its own list and calls back into Lower.
      CexprList *args = Policy::Args(e);
      CexprCallAnnot *annot =
          PS_CallAnnotTrans(static_cast<const PreparedCallAnnotation *>(v.annot));
      out = CexprNewCall(callee, args, type, annot);
      break;
    }
    case Shape::kDeref:
      out = CexprNewDeref(Lower<Policy>(v.a), type);
      break;
    case Shape::kAddressOf:
      out = CexprNewAddrOf(Lower<Policy>(v.a), type);
      break;
    case Shape::kSizeof:
      out = CexprNewSizeof(TransType(v.measured), type);
      // Dropped only after TransType has read it; the order of these two lines matters.
      if (v.measured_is_new) check_support::DropType(v.measured);
      break;
    case Shape::kIndex: {
      Cexpr *base = Lower<Policy>(v.a);
      out = CexprNewIndex(base, Lower<Policy>(v.b), type);
      break;
    }
    case Shape::kMember: {
      Cexpr *record = Lower<Policy>(v.a);
      // The choice between struct and union is fixed in the node kind, since the field id alone
      // does not record it.
      bool is_union = Policy::MemberOfUnion(v);
      out = is_union ? CexprNewUnionField(record, v.field->id, type)
                     : CexprNewStructField(record, v.field->id, type);
      break;
    }
    case Shape::kPtrMember: {
      // p->f is (*p).f; (&s)->f is s.f itself.
      Nimbratype *record_type = Policy::PointedRecordType(v);
      bool is_union = Policy::PtrMemberOfUnion(v);
      Cexpr *pointer = Lower<Policy>(v.a);
      Cexpr *record = nullptr;
      // For p->f the result is a field of a dereference of p. For (&s)->f the address-of shell is
      // removed and the field sits directly on s. Only the outermost node is examined, so a cast
      // around &s still gets a dereference.
      if (pointer != nullptr && pointer->t == C_ADDROF) {
        record = TakeAddrOfOperand(pointer);
        // No dereference node is built on this branch to take over the record type, so it has to
        // be freed here.
        NimbratypeFree(record_type);
      } else {
        record = CexprNewDeref(pointer, record_type);
      }
      out = is_union ? CexprNewUnionField(record, v.field->id, type)
                     : CexprNewStructField(record, v.field->id, type);
      break;
    }
    case Shape::kEnumerator:
      // Enumerators are signed int, a negative one a negation.
      NimbratypeFree(type);
      out = CexprNewConst(v.enumerator->value, NimbratypeInt(0));
      break;
    case Shape::kCond: {
      Cexpr *cond = Lower<Policy>(v.a);
      Cexpr *then_expr = Lower<Policy>(v.b);
      out = CexprNewCond(cond, then_expr, Lower<Policy>(v.c), type);
      break;
    }
    case Shape::kCompound:
      // The initializer is handed over as it is, still in parsed form; its expressions are not
      // lowered here.
      out = CexprNewCompoundLiteral(v.init, type);
      break;
  }
  // Runs for each node built, since operands come through Lower as well. When an address-of shell
  // was removed above, the operand that remains keeps the origin it got from its own call.
  Policy::Finish(e, out);
  return out;
}

// ---- ParsedExpr source --------------------------------------------------------

struct ParsedSource {
  using Src = ParsedExpr;

  // Every arm returns, so control passes the switch only for a kind that is not listed, which is
  // fatal. The view borrows from the tree, apart from the type made for sizeof of a type name.
  static View<ParsedExpr> Read(ParsedExpr *e) {
    View<ParsedExpr> v{};
    v.type = e->type;
    switch (static_cast<ParsedExprKind>(e->kind)) {
      case PE_INT_LIT:
        v.shape = Shape::kInt;
        v.value = e->int_lit.value;
        return v;
      case PE_FLOAT_LIT:
        v.shape = Shape::kFloat;
        v.text = e->text.text;
        ORVO_CHECK_AT(kParsedPath, v.text != nullptr);
        return v;
      case PE_STRING_LIT:
        v.shape = Shape::kString;
        v.text = e->text.text;
        ORVO_CHECK_AT(kParsedPath, v.text != nullptr);
        return v;
      case PE_VAR:
        v.shape = Shape::kVar;
        v.var = e->var.prog_var;
        ORVO_CHECK_AT(kParsedPath, v.var != nullptr);
        return v;
      case PE_BINOP:
        v.shape = Shape::kBinop;
        v.op = e->binop.op;
        v.a = e->binop.left;
        v.b = e->binop.right;
        return v;
      case PE_UNOP:
        v.shape = Shape::kUnop;
        v.op = e->unop.op;
        v.a = e->unop.operand;
        return v;
      case PE_CAST:
        v.shape = Shape::kCast;
        v.a = e->cast.operand;
        return v;
      case PE_CALL:
        v.shape = Shape::kCall;
        v.a = e->call.callee;
        // The checked form hangs off the parsed annotation. Without an annotation the pointer
        // stays null and PS_CallAnnotTrans turns it into an empty chain.
        v.annot = e->call.annot != nullptr ? e->call.annot->checked : nullptr;
        return v;
      case PE_DEREF:
        v.shape = Shape::kDeref;
        v.a = e->operand.operand;
        return v;
      case PE_ADDRESS_OF:
        v.shape = Shape::kAddressOf;
        v.a = e->operand.operand;
        return v;
      case PE_SIZEOF_TYPE: {
        v.shape = Shape::kSizeof;
        ParsedTypeName *type_name = e->sizeof_type.type_name;
        ORVO_CHECK_AT(kParsedPath, type_name != nullptr && type_name->type != nullptr);
        // A type name has no CType of its own in the tree, so one is built here and flagged for
        // Lower to drop.
        v.measured = ParsedTypeToCType(type_name->type);
        v.measured_is_new = true;
        return v;
      }
      case PE_SIZEOF_EXPR:
        v.shape = Shape::kSizeof;
        ORVO_CHECK_AT(kParsedPath, e->operand.operand != nullptr);
        // Only the operand's type is taken; the operand itself is never lowered, so nothing inside
        // it reaches the executor.
        v.measured = e->operand.operand->type;
        return v;
      case PE_INDEX:
        v.shape = Shape::kIndex;
        v.a = e->index.array;
        v.b = e->index.index;
        return v;
      case PE_DOT:
      case PE_ARROW:
        v.shape = e->kind == PE_DOT ? Shape::kMember : Shape::kPtrMember;
        v.a = e->member.operand;
        v.field = e->member.field;
        // The owner is checked too, because the struct-or-union choice and PointedRecordType read
        // it without a test.
        ORVO_CHECK_AT(kParsedPath, v.field != nullptr && v.field->owner != nullptr);
        return v;
      case PE_ENUMERATOR:
        v.shape = Shape::kEnumerator;
        v.enumerator = e->enumerator.info;
        ORVO_CHECK_AT(kParsedPath, v.enumerator != nullptr);
        return v;
      case PE_CONDITIONAL:
        v.shape = Shape::kCond;
        v.a = e->conditional.cond;
        v.b = e->conditional.then_expr;
        v.c = e->conditional.else_expr;
        return v;
      case PE_COMPOUND_LIT:
        v.shape = Shape::kCompound;
        v.init = e->compound.init;
        return v;
    }
    FatalSymexecError("ParsedExprToCexpr: unknown expression kind %d", e->kind);
  }

  // Called for every unary node, whatever its operator. The source's step type lands in op_type,
  // and TransTypeOrNull is used so that a node may lack these types.
  static void UnopTypes(ParsedExpr *e, Cexpr *out) {
    out->unop.op_type = TransTypeOrNull(e->unop.step_type);
    out->unop.one_type = TransTypeOrNull(e->unop.one_type);
    out->unop.arg_type = TransTypeOrNull(e->unop.operand_type);
  }

  static CexprList *Args(ParsedExpr *e) {
    CexprList *args = CexprListNew();
    for (ParsedArg *arg = e->call.args; arg != nullptr; arg = arg->next) {
      Cexpr *lowered = Lower<ParsedSource>(arg->expr);
      // A null argument cannot carry a label but is still appended below, so the later arguments
      // keep their positions.
      if (lowered != nullptr && arg->where_name != nullptr) {
        // Copied so that the Cexpr owns its label independently of the parse tree.
        lowered->label = xstrdup(arg->where_name);
      }
      CexprListAppend(lowered, args);
    }
    return args;
  }

  static bool MemberOfUnion(const View<ParsedExpr> &v) { return v.field->owner->is_union != 0; }
  // The field's owner decides here as well, so dot and arrow give the same answer without looking
  // at the operand's type.
  static bool PtrMemberOfUnion(const View<ParsedExpr> &v) { return MemberOfUnion(v); }
  // The record the field belongs to.
  static Nimbratype *PointedRecordType(const View<ParsedExpr> &v) {
    // Builds a new type from the record's id and kind; Lower passes it to the dereference node or
    // frees it.
    RecordInfo *record = v.field->owner;
    return record->is_union ? NimbratypeUnion(record->id) : NimbratypeStruct(record->id);
  }

  static void Finish(ParsedExpr *e, Cexpr *out) { CexprSetOrigin(out, e->loc); }
};

// ---- InternalExpr source ------------------------------------------------------

struct InternalSource {
  using Src = InternalExpr;

  // Works like the parsed reader, but finds variables, operands and annotations directly on the
  // node. Several kinds share an arm where their payload is the same.
  static View<InternalExpr> Read(InternalExpr *e) {
    View<InternalExpr> v{};
    v.type = e->type;
    switch (static_cast<InternalExprKind>(e->kind)) {
      case IE_INT:
        v.shape = Shape::kInt;
        v.value = e->int_value;
        return v;
      case IE_FLOAT:
      case IE_STRING:
        v.shape = e->kind == IE_FLOAT ? Shape::kFloat : Shape::kString;
        v.text = e->text;
        ORVO_CHECK_AT(kInternalPath, v.text != nullptr);
        return v;
      case IE_VAR:
        v.shape = Shape::kVar;
        v.var = e->var;
        ORVO_CHECK_AT(kInternalPath, v.var != nullptr);
        return v;
      case IE_BINOP:
        v.shape = Shape::kBinop;
        v.op = e->binop.op;
        v.a = e->binop.left;
        v.b = e->binop.right;
        return v;
      case IE_UNOP:
        v.shape = Shape::kUnop;
        v.op = e->unop.op;
        v.a = e->unop.operand;
        return v;
      case IE_CAST:
        v.shape = Shape::kCast;
        v.a = e->cast.operand;
        return v;
      case IE_CALL:
        v.shape = Shape::kCall;
        v.a = e->call.callee;
        v.annot = e->call.annot;
        return v;
      case IE_DEREF:
      case IE_ADDRESS:
        v.shape = e->kind == IE_DEREF ? Shape::kDeref : Shape::kAddressOf;
        v.a = e->operand;
        return v;
      case IE_SIZEOF:
        v.shape = Shape::kSizeof;
        // This type belongs to the tree, so measured_is_new stays false and Lower does not drop
        // it.
        v.measured = e->measured;
        return v;
      case IE_INDEX:
        v.shape = Shape::kIndex;
        v.a = e->index.base;
        v.b = e->index.index;
        return v;
      case IE_MEMBER:
      case IE_PTR_MEMBER:
        v.shape = e->kind == IE_MEMBER ? Shape::kMember : Shape::kPtrMember;
        v.a = e->member.operand;
        v.field = e->member.field;
        // The operand is checked here because UnionByTag and Pointee read its type directly, where
        // the null test in Lower would not help.
        ORVO_CHECK_AT(kInternalPath, v.a != nullptr && v.field != nullptr);
        return v;
      case IE_ENUMERATOR:
        v.shape = Shape::kEnumerator;
        v.enumerator = e->enumerator;
        ORVO_CHECK_AT(kInternalPath, v.enumerator != nullptr);
        return v;
      case IE_CONDITIONAL:
        v.shape = Shape::kCond;
        v.a = e->cond.cond;
        v.b = e->cond.then_expr;
        v.c = e->cond.else_expr;
        return v;
      case IE_COMPOUND_LIT:
        v.shape = Shape::kCompound;
        v.init = e->init;
        return v;
    }
    FatalSymexecError("Unsupported expr type in PS_ExprTrans %d", e->kind);
  }

  // Elaborated unary nodes carry no increment types.
  static void UnopTypes(InternalExpr *, Cexpr *) {}

  // Keeps source order by appending. No labels are set, as the cells hold only an expression.
  static CexprList *Args(InternalExpr *e) {
    CexprList *args = CexprListNew();
    for (InternalExprList *cell = e->call.args; cell != nullptr; cell = cell->next) {
      CexprListAppend(Lower<InternalSource>(cell->expr), args);
    }
    return args;
  }

  // Struct or union by the record type's tag; anything else is corrupt.
  static bool UnionByTag(CType *record) {
    // Aliases are resolved first, so a typedef of a struct is recognised by its tag. A type that
    // resolves to null is fatal too.
    CType *t = CTypeResolveAlias(record);
    if (t != nullptr && t->tag == CTYPE_STRUCT) return false;
    if (t != nullptr && t->tag == CTYPE_UNION) return true;
    FatalSymexecError("error at %s %d", kInternalPath, kRecordTagLine);
  }

  // Returns a borrowed type that callers must not free. Only the pointer's own alias is resolved
  // here; with T an alias of struct S, an operand of type T * yields T, which UnionByTag then
  // resolves itself.
  static CType *Pointee(const View<InternalExpr> &v) {
    CType *t = CTypeResolveAlias(v.a->type);
    if (t == nullptr || t->tag != CTYPE_POINTER) {
      FatalInternalError("Internal check failed: %s (%s:%d)",
                         "origin->d.FIELDOFPTR.arg->type->t == T_PTR", kInternalPath,
                         kPointerCheckLine);
    }
    return t->pointer.pointee;
  }

  static bool MemberOfUnion(const View<InternalExpr> &v) { return UnionByTag(v.a->type); }
  static bool PtrMemberOfUnion(const View<InternalExpr> &v) { return UnionByTag(Pointee(v)); }
  static Nimbratype *PointedRecordType(const View<InternalExpr> &v) {
    return TransType(Pointee(v));
  }

  // Origins come from the constructors.
  static void Finish(InternalExpr *, Cexpr *) {}
};

}  // namespace

// The environment is not consulted, because variables and fields already arrive resolved in the
// tree. A null expression gives null.
Cexpr *ParsedExprToCexpr(ParsedExpr *expr, SymbolEnv *) { return Lower<ParsedSource>(expr); }

Cexpr *PS_ExprTrans(InternalExpr *expr) { return Lower<InternalSource>(expr); }

namespace {

// Keeps an absent list null instead of passing it to StringListCopy.
StringList *NamesCopy(const StringList *list) {
  return list == nullptr ? nullptr : StringListCopy(list);
}

// Translates one record and leaves linking to PS_CallAnnotTrans. Names, lists and assertion values
// are copied, so the result can outlive the checked record.
CexprCallAnnot *CallAnnotTransOne(const PreparedCallAnnotation *record) {
  CexprTypeArgList *type_args = CexprTypeArgListNew();
  for (const ParsedTypeArg *t = record->type_args; t != nullptr; t = t->next) {
    // Prepending reverses the order: type arguments written A, B are stored as B, A. The bindings
    // below are built the same way, so code that reads either list by position must allow for it.
    CexprTypeArgListPrepend(xstrdup(t->name), AnnotTypeToPolyType(t->type), type_args);
  }
  CexprWithArgList *with_args = CexprWithArgListNew();
  for (const CallBinding *b = record->bindings; b != nullptr; b = b->next) {
    CexprWithArgListPrepend(xstrdup(b->name), AnnotTypeToPolyType(b->type),
                            ParsedAssertionCopy(b->value), with_args);
  }
  CexprCallAnnot *annot = CexprCallAnnotNew(type_args, with_args, xstrdup(record->spec_name),
                                            xstrdup(record->mark_name), NamesCopy(record->by_names),
                                            NamesCopy(record->branch_names), nullptr);
  // Set separately because the constructor takes no argument for it.
  annot->caller_spec_name = xstrdup(record->leading);
  return annot;
}

}  // namespace

// The chain is walked, not recursed, so a long chain cannot exhaust the stack.
CexprCallAnnot *PS_CallAnnotTrans(const PreparedCallAnnotation *checked) {
  // A null input skips the loop and returns this null head.
  CexprCallAnnot *head = nullptr;
  CexprCallAnnot **tail = &head;
  for (const PreparedCallAnnotation *r = checked; r != nullptr; r = r->next) {
    *tail = CallAnnotTransOne(r);
    // Points at the slot the next record will fill, which keeps the records in order and needs no
    // special case for the first. The chain ends properly only because a new annotation starts
    // with a null next.
    tail = &(*tail)->next;
  }
  return head;
}

CSimpleCommand *ParsedCommandToCSimpleCommand(ParsedCommand *command, SymbolEnv *env) {
  // An absent command becomes an explicit skip, so callers get a command object rather than null.
  if (command == nullptr) return CSimpleCommandNewSkip();
  switch (static_cast<ParsedCommandKind>(command->kind)) {
    case PC_EXPR:
      return CSimpleCommandNewEval(ParsedExprToCexpr(command->expr.expr, env));
    case PC_ASSIGN: {
      Cexpr *target = ParsedExprToCexpr(command->assign.left, env);
      Cexpr *value = ParsedExprToCexpr(command->assign.right, env);
      // The operator code passes through unchanged: 0 is plain assignment and 1-10 are the
      // compound forms, as CAssignOpToExprBinOp reads them. The two types may be absent.
      return CSimpleCommandNewAssign(command->assign.op, target, value,
                                     TransTypeOrNull(command->assign.op_type),
                                     TransTypeOrNull(command->assign.target_type));
    }
    case PC_INCDEC:
      // The code is passed on untranslated, and the step, one and operand types keep that order,
      // which differs from nothing in the source command but must match the constructor.
      return CSimpleCommandNewIncDec(
          command->incdec.code, ParsedExprToCexpr(command->incdec.operand, env),
          TransTypeOrNull(command->incdec.step_type), TransTypeOrNull(command->incdec.one_type),
          TransTypeOrNull(command->incdec.operand_type));
  }
  FatalSymexecError("ParsedCommandToCSimpleCommand: unknown command kind %d", command->kind);
}
