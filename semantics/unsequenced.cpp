// The unsequenced-access checker: one recursive walk over a checked
// expression records its accesses in walk order, and every pair that the
// C sequencing rules leave unordered, with an update among them, goes to the
// aliasing decision. For the verifier a call whose callee's specification
// holds a memory cell is an update too (UnsequencedCallEffects).
#include <cstdlib>
#include <string>
#include <vector>

#include "assertions/assertion.h"
#include "assertions/func_spec.h"
#include "common/diag.h"
#include "frontend/expr_side_effects.h"
#include "frontend/parse_render.h"
#include "frontend/parse_tree_alloc.h"
#include "frontend/partial_stmt.h"
#include "semantics/env.h"
#include "semantics/expr_checks.h"

namespace {

// Walks an expression in evaluation order, collects its reads and updates, and stops with an error
// where two unordered ones may touch the same object. The records go into one growing vector, so
// the accesses of a subexpression form an index range, and Walk hands the ranges of sibling
// operands to PairCheck. A sequence point leaves the records in place but clears their active
// flag, which keeps them out of conflicts with the enclosing expression's own access.
// AccessesMayConflict decides about aliasing and leaves its assumptions on the variables, where
// later walks find them.
enum WalkMode : int32_t {
  WALK_CHECK = 0,
  // Records nothing and stops at the first increment or decrement it reaches.
  WALK_CONSTANT = 2,
};

struct AccessRecord {
  ParsedExpr *node;
  bool write;
  // Cleared once the access is sequenced before whatever encloses it. Sibling comparisons in
  // PairCheck ignore the flag: in x + f(x++) the update is complete before f runs, yet still
  // unordered with the left x.
  bool active;
  bool call_effect = false;  // a call whose specification touches memory
};

// What C leaves unordered, named when a call meets another access there.
struct OpenOrder {
  // The text opens the error message; one of the three pointers below goes with it.
  const char *parts;                        // "The operands", ...
  const ParsedExpr *expr = nullptr;         // the expression named, or
  const ParsedCommand *command = nullptr;   // the command named, or
  const ParsedInitializer *list = nullptr;  // the initializer list named
};

struct AccessWalk {
  // Records are never removed, so index ranges saved during the walk stay valid.
  std::vector<AccessRecord> records;
  WalkMode mode = WALK_CHECK;
  // Stays set once an update has been recorded. Until then no pair can conflict, and the pairwise
  // comparisons are skipped.
  bool update_seen = false;
  bool rewrite = false;
  // The target of a compound assignment: its read comes after the calls.
  const ParsedExpr *read_after_calls = nullptr;
};

// These two marks live on the variable and not in the walk, so what one expression establishes is
// seen when later ones are checked.
int32_t &AddressTaken(ProgVar *var) { return var->work[0]; }
int32_t &AssumedUnaliased(ProgVar *var) { return var->work[1]; }

CType *Resolved(const ParsedExpr *e) { return e != nullptr ? CTypeResolveAlias(e->type) : nullptr; }

bool HasArrayType(const ParsedExpr *e) {
  CType *t = Resolved(e);
  return t != nullptr && t->tag == CTYPE_ARRAY;
}

// Indexed by 1 for updates and 2 for initializer lists; entry 0 is never picked.
const char *kMessages[] = {
    nullptr,
    "Unsequenced accesses to a possibly shared object include an update",
    "Initializer list elements are evaluated in an unspecified order; an update in one element "
    "conflicts with an access to a possibly shared object in another",
};

bool AccessesMayConflict(ParsedExpr *p, ParsedExpr *q);

void AppendInitializerText(std::string &out, const ParsedInitializer *init);

void AppendExprText(std::string &out, const ParsedExpr *e) {
  char *text = ParsedExprToString(e);
  out += text;
  free(text);
}

// Rebuilds the source form of an initializer, such as {.x = a, [i] = b}, recursing into nested
// braces.
void AppendInitializerText(std::string &out, const ParsedInitializer *init) {
  if (init == nullptr) return;
  if (init->kind == PI_EXPR) {
    AppendExprText(out, init->expr);
    return;
  }
  out += "{";
  for (const ParsedInitItem *item = init->items; item != nullptr; item = item->next) {
    if (item != init->items) out += ", ";
    for (const ParsedDesignator *d = item->designators; d != nullptr; d = d->next) {
      if (d->kind == PDS_INDEX) {
        out += "[";
        AppendExprText(out, d->index);
        out += "]";
      } else {
        out += ".";
        out += d->field != nullptr ? d->field : "<anonymous>";
      }
    }
    if (item->designators != nullptr) out += " = ";
    AppendInitializerText(out, item->init);
  }
  out += "}";
}

std::string OpenOrderText(const OpenOrder &order) {
  std::string text;
  if (order.command != nullptr) {
    char *c = ParsedCommandToString(order.command);
    text = c;
    free(c);
  } else if (order.list != nullptr) {
    AppendInitializerText(text, order.list);
  } else {
    AppendExprText(text, order.expr);
  }
  return text;
}

// A pair of which one is a call that touches memory: fatal unless the other
// cannot be seen or changed by the call.
void CheckCallOrder(const AccessWalk &w, const AccessRecord &a, const AccessRecord &b,
                    const OpenOrder &order) {
  // If both are calls that touch memory, a is taken as the call and b as the other access.
  const AccessRecord &call = a.call_effect ? a : b;
  const AccessRecord &other = a.call_effect ? b : a;
  // A call whose specification holds no cell touches no memory.
  if (!other.call_effect && other.node->kind == PE_CALL) return;
  // In x += f() the target is read after the call, so this read is in no doubt; a write is still
  // checked.
  if (!other.write && other.node == w.read_after_calls) return;
  // A call has no root variable, so this turns on the other access: a local whose address was
  // never taken is out of the call's reach and passes.
  if (!AccessesMayConflict(call.node, other.node)) return;
  SetCurrentLocationFrom(b.node->loc);
  char *first = ParsedExprToString(a.node);
  char *second = ParsedExprToString(b.node);
  AddErrorHint("Conflicting accesses: %s and %s\n", first, second);
  free(first);
  free(second);
  FatalSyntaxError(
      "%s of `%s' are evaluated in an unspecified order; a call whose specification reads or "
      "writes memory and another access to memory among them could give different results in "
      "different orders",
      order.parts, OpenOrderText(order).c_str());
}

// Compares every record of one half-open range with every record of the other; an empty range
// compares nothing.
void PairCheck(AccessWalk &w, size_t a_begin, size_t a_end, size_t b_begin, size_t b_end,
               int32_t message, const OpenOrder &order) {
  for (size_t i = a_begin; i < a_end; i++) {
    for (size_t j = b_begin; j < b_end; j++) {
      // Two reads give the same result in either order.
      if (!w.records[i].write && !w.records[j].write) continue;
      if (w.records[i].call_effect || w.records[j].call_effect) {
        CheckCallOrder(w, w.records[i], w.records[j], order);
        continue;
      }
      ReportConflictingAccesses(w.records[i].node, w.records[j].node, message);
    }
  }
}

// The pair-check of the operands of e or of its arguments. Out of line, so
// that the recursive walk's frames stay as small as they were: the deepest
// trees the parser builds must still be walked.
[[gnu::noinline]] void PairCheckParts(AccessWalk &w, size_t a_begin, size_t a_end, size_t b_begin,
                                      size_t b_end, const ParsedExpr *e) {
  PairCheck(w, a_begin, a_end, b_begin, b_end, ACCESS_CONFLICT_UPDATE,
            OpenOrder{e->kind == PE_CALL ? "The arguments" : "The operands", e});
}

bool SpecsHoldCells(const FuncSpec *specs) {
  // Without a specification nothing says what the call leaves alone.
  if (specs == nullptr) return true;
  // One cell in the precondition or postcondition of any specification is enough, as the call may
  // run under any of them.
  for (const FuncSpec *spec = specs; spec != nullptr; spec = spec->next) {
    for (const AssertionList *a = spec->require; a != nullptr; a = a->next) {
      if (a->assertion != nullptr && a->assertion->sep_list != nullptr) return true;
    }
    for (const AssertionList *a = spec->post.ensure; a != nullptr; a = a->next) {
      if (a->assertion != nullptr && a->assertion->sep_list != nullptr) return true;
    }
  }
  return false;
}

// A call through anything but a function's name has unknown specifications.
bool CallTouchesMemory(const ParsedExpr *call) {
  const ParsedExpr *callee = call->call.callee;
  if (callee == nullptr || callee->kind != PE_VAR) return true;
  const ProgVar *var = callee->var.prog_var;
  // A variable holding a function pointer ends up here too, since its kind is not
  // PROGVAR_FUNCTION.
  if (var == nullptr || var->kind != PROGVAR_FUNCTION || var->func == nullptr) return true;
  return SpecsHoldCells(var->func->specs);
}

void Deactivate(AccessWalk &w, size_t from) {
  for (size_t i = from; i < w.records.size(); i++) w.records[i].active = false;
}

// An access of n as a value: what the walk of n wrote conflicts with n.
void Access(AccessWalk &w, ParsedExpr *n, size_t start, bool place) {
  // As a place just the address is used, and the object itself is not read.
  if (place) return;
  // In p[i++] the update of i is tested against the read of p[i++], because p might point at i.
  // Updates that a sequence point has closed off are skipped.
  for (size_t i = start; i < w.records.size(); i++) {
    if (w.records[i].active && w.records[i].write) {
      ReportConflictingAccesses(w.records[i].node, n, ACCESS_CONFLICT_UPDATE);
    }
  }
  if (w.mode == WALK_CHECK) w.records.push_back({n, false, true});
}

// Finds the variable whose storage the address of e points into: s for s.a[2], null for *p or
// p->f, where the address comes from a pointer's value. An array index continues into the array,
// so a decayed array, which is &a[0], leads to a.
ProgVar *AddressRoot(const ParsedExpr *e) {
  while (e != nullptr) {
    if (e->kind == PE_VAR) return e->var.prog_var;
    if (e->kind == PE_DOT) {
      e = e->member.operand;
    } else if (e->kind == PE_INDEX && HasArrayType(e->index.array)) {
      e = e->index.array;
    } else if (e->kind == PE_DEREF && e->operand.operand != nullptr &&
               e->operand.operand->kind == PE_ADDRESS_OF) {
      e = e->operand.operand->operand.operand;
    } else {
      return nullptr;
    }
  }
  return nullptr;
}

// True for 0 && x and 1 || x, where C never evaluates the right side.
bool IsDecidingLiteral(const ParsedExpr *e, int32_t op) {
  if (e == nullptr || e->kind != PE_INT_LIT) return false;
  return op == PBO_LAND ? e->int_lit.value == 0 : e->int_lit.value != 0;
}

ParsedExpr *TypedLike(ParsedExpr *node, const ParsedExpr *like) {
  // The location the node was created with is freed before the copy replaces it.
  SourceLocationFree(node->loc);
  node->loc = SourceLocationCopy(like->loc);
  node->type = like->type;
  // The node shares the type of like and therefore needs a reference of its own.
  if (node->type != nullptr) node->type->references++;
  return node;
}

// a && b becomes a ? !!b : 0, and a || b becomes a ? 1 : !!b.
void RewriteLogical(ParsedExpr *e) {
  // Everything needed is read out before e is overwritten as a conditional.
  int32_t op = e->binop.op;
  ParsedExpr *left = e->binop.left;
  ParsedExpr *right = e->binop.right;
  // Two negations reduce the right side to 0 or 1, as the operator must yield: a && 5 gives 1, not
  // 5.
  ParsedExpr *inner = TypedLike(ParsedExprUnary(PUO_NOT, right), e);
  ParsedExpr *negated = TypedLike(ParsedExprUnary(PUO_NOT, inner), e);
  ParsedExpr *literal =
      TypedLike(ParsedExprIntLiteral(op == PBO_LAND ? 0 : 1, 0, 0, 0), e);
  // The node is changed in place, so its parent's pointer, its type and its location stay as they
  // were.
  e->kind = PE_CONDITIONAL;
  e->conditional.cond = left;
  e->conditional.then_expr = op == PBO_LAND ? negated : literal;
  e->conditional.else_expr = op == PBO_LAND ? literal : negated;
}

void Walk(AccessWalk &w, ParsedExpr *e, bool place);

void WalkInitializerList(AccessWalk &w, ParsedInitializer *init) {
  if (init == nullptr) return;
  if (init->kind == PI_EXPR) {
    Walk(w, init->expr, false);
    return;
  }
  std::vector<size_t> starts;
  for (ParsedInitItem *item = init->items; item != nullptr; item = item->next) {
    size_t begin = w.records.size();
    for (ParsedDesignator *d = item->designators; d != nullptr; d = d->next) {
      // An index designator is a constant expression; it gets a walk of its own that rejects
      // updates and adds nothing to these records.
      if (d->kind == PDS_INDEX) CheckConstantUpdates(d->index);
    }
    WalkInitializerList(w, item->init);
    if (w.update_seen) {
      // Compares this element with all earlier ones at once, from the start of the first. For the
      // first element the range is empty. Both {x++, x} and {x, x++} are caught, since the test
      // runs after the later element has been walked.
      PairCheck(w, starts.empty() ? begin : starts.front(), begin, begin, w.records.size(),
                ACCESS_CONFLICT_INITIALIZER, OpenOrder{"The elements", nullptr, nullptr, init});
    }
    starts.push_back(begin);
  }
}

void Walk(AccessWalk &w, ParsedExpr *e, bool place) {
  if (e == nullptr) return;
  // Records from this index on belong to e, which is how the cases below tell their own accesses
  // from those of the surroundings.
  size_t start = w.records.size();
  switch (static_cast<ParsedExprKind>(e->kind)) {
    case PE_INT_LIT:
    case PE_FLOAT_LIT:
    case PE_STRING_LIT:
    case PE_ENUMERATOR:
    case PE_SIZEOF_TYPE:
    case PE_SIZEOF_EXPR:
      // sizeof does not evaluate its operand.
      return;
    case PE_VAR:
      Access(w, e, start, place);
      return;
    case PE_DEREF:
      Walk(w, e->operand.operand, false);
      Access(w, e, start, place);
      return;
    case PE_ARROW:
      // The pointer is read even if the member is merely a place, so it is walked as a value.
      Walk(w, e->member.operand, false);
      Access(w, e, start, place);
      return;
    case PE_DOT:
      // Selecting a member does not read the whole struct, so the base is walked as a place.
      Walk(w, e->member.operand, true);
      Access(w, e, start, place);
      return;
    case PE_INDEX: {
      // An array base contributes its address and is not read, while a pointer base has to be
      // loaded first.
      bool base_place = w.mode == WALK_CHECK && HasArrayType(e->index.array);
      Walk(w, e->index.array, base_place);
      size_t mid = w.records.size();
      Walk(w, e->index.index, false);
      // C does not order the base against the index, so they are treated like the operands of a
      // binary operator.
      if (w.update_seen) PairCheckParts(w, start, mid, mid, w.records.size(), e);
      Access(w, e, start, place);
      return;
    }
    case PE_ADDRESS_OF:
      if (w.mode == WALK_CHECK) {
        ProgVar *root = AddressRoot(e->operand.operand);
        if (root != nullptr) {
          // Marked during the walk, so that from here on accesses through pointers may reach this
          // variable.
          AddressTaken(root) = 1;
          // An earlier decision relied on no pointer leading to this variable. Taking its address
          // now removes the ground for that decision, which cannot be revisited, so the check
          // stops here.
          if (AssumedUnaliased(root)) {
            SetCurrentLocationFrom(e->loc);
            FatalSyntaxError("Unsequenced accesses may alias the address of '%s'",
                             root->name != nullptr ? root->name : "<anonymous>");
          }
        }
      }
      // Nothing is read from the operand itself, but expressions inside it, such as the index in
      // &a[i++], are evaluated and recorded.
      Walk(w, e->operand.operand, true);
      return;
    case PE_UNOP: {
      int32_t op = e->unop.op;
      if (op != PUO_PRE_INC && op != PUO_POST_INC && op != PUO_PRE_DEC && op != PUO_POST_DEC) {
        Walk(w, e->unop.operand, false);
        return;
      }
      w.update_seen = true;
      if (w.mode == WALK_CONSTANT) {
        SetCurrentLocationFrom(e->loc);
        FatalSyntaxError("Increment/decrement is not allowed in a constant expression");
      }
      ParsedExpr *operand = e->unop.operand;
      Walk(w, operand, true);
      // An update is tested against reads as well as writes made while locating its operand: in
      // (*p)++ the read of p is held against *p.
      for (size_t i = start; i < w.records.size(); i++) {
        if (w.records[i].active) {
          ReportConflictingAccesses(w.records[i].node, operand, ACCESS_CONFLICT_UPDATE);
        }
      }
      if (w.mode == WALK_CHECK) w.records.push_back({operand, true, true});
      return;
    }
    case PE_CAST:
      Walk(w, e->cast.operand, false);
      return;
    case PE_BINOP: {
      int32_t op = e->binop.op;
      if (op == PBO_LAND || op == PBO_LOR) {
        Walk(w, e->binop.left, false);
        // The left side is complete before the right side starts, so its accesses no longer clash
        // with what encloses the operator.
        Deactivate(w, start);
        // The right side is never evaluated, so it adds no records, and the node is left as it is.
        if (IsDecidingLiteral(e->binop.left, op)) return;
        Walk(w, e->binop.right, false);
        // Done after both sides have been walked, so nested logical operators are rewritten first.
        if (w.rewrite) RewriteLogical(e);
        return;
      }
      Walk(w, e->binop.left, false);
      size_t mid = w.records.size();
      Walk(w, e->binop.right, false);
      if (w.update_seen) PairCheckParts(w, start, mid, mid, w.records.size(), e);
      return;
    }
    case PE_CONDITIONAL: {
      Walk(w, e->conditional.cond, false);
      Deactivate(w, start);
      const ParsedExpr *cond = e->conditional.cond;
      if (cond != nullptr && cond->kind == PE_INT_LIT) {
        // With a literal condition the other branch never runs, and its accesses must not be
        // counted.
        Walk(w, cond->int_lit.value != 0 ? e->conditional.then_expr : e->conditional.else_expr,
             false);
        return;
      }
      // The branches are not compared with each other, because one of them runs; both are recorded
      // for comparison with what surrounds the conditional.
      Walk(w, e->conditional.then_expr, false);
      Walk(w, e->conditional.else_expr, false);
      return;
    }
    case PE_CALL: {
      Walk(w, e->call.callee, false);
      for (ParsedArg *a = e->call.args; a != nullptr; a = a->next) {
        size_t begin = w.records.size();
        Walk(w, a->expr, false);
        if (w.update_seen) {
          // Compares this argument with the callee expression and all earlier arguments, none of
          // which C orders against it.
          PairCheckParts(w, begin, w.records.size(), start, begin, e);
        }
      }
      if (w.mode == WALK_CHECK) {
        // With UnsequencedCallEffects off, a call is recorded as a plain access and cannot
        // conflict by itself.
        bool effect = UnsequencedCallEffects != 0 && CallTouchesMemory(e);
        w.records.push_back({e, effect, true, effect});
        if (effect) w.update_seen = true;
      }
      // Arguments and body are finished before the result is used, so the call's own record is
      // closed as well. In x = f(x++) the update therefore does not clash with the assignment.
      Deactivate(w, start);
      return;
    }
    case PE_COMPOUND_LIT:
      WalkInitializerList(w, e->compound.init);
      Access(w, e, start, place);
      return;
  }
  // Every case above returns, so this is reached only by a kind the switch does not know.
  FatalInternalError("CheckUnsequencedAccesses: unknown expression kind %d", e->kind);
}

// The variable an access is rooted in, or null.
ProgVar *AccessRoot(const ParsedExpr *e) {
  if (e == nullptr) return nullptr;
  switch (e->kind) {
    case PE_VAR:
      return e->var.prog_var;
    case PE_DOT:
      return AccessRoot(e->member.operand);
    case PE_DEREF:
      if (e->operand.operand != nullptr && e->operand.operand->kind == PE_ADDRESS_OF) {
        return AccessRoot(e->operand.operand->operand.operand);
      }
      return nullptr;
    // (&s)->f is the same object as s.f and is rooted in s; through any other pointer the variable
    // is unknown.
    case PE_ARROW:
      if (e->member.operand != nullptr && e->member.operand->kind == PE_ADDRESS_OF) {
        return AccessRoot(e->member.operand->operand.operand);
      }
      return nullptr;
    case PE_INDEX:
      // An element of an array lies inside the variable, whereas indexing a pointer may lead
      // anywhere.
      return HasArrayType(e->index.array) ? AccessRoot(e->index.array) : nullptr;
    default:
      return nullptr;
  }
}

bool SameVariable(const ParsedExpr *a, const ParsedExpr *b) {
  return a != nullptr && b != nullptr && a->kind == PE_VAR && b->kind == PE_VAR &&
         a->var.prog_var != nullptr && a->var.prog_var == b->var.prog_var;
}

// Different fields of a struct never overlap, but those of a union share storage.
bool FieldOfStruct(const FieldInfo *f) {
  return f != nullptr && f->owner != nullptr && f->owner->is_union == 0;
}

// True means proven apart; false merely means not proven. Equal trailing fields are peeled from
// both sides until something differs: s.a.x and s.b.x lose x, and then a and b differ within the
// same struct s, so they are disjoint.
bool StructurallyDisjoint(const ParsedExpr *p, const ParsedExpr *q) {
  while (p != nullptr && q != nullptr && p->kind == q->kind) {
    if (p->kind == PE_DOT) {
      if (p->member.field == q->member.field) {
        p = p->member.operand;
        q = q->member.operand;
        continue;
      }
      CType *t = Resolved(p->member.operand);
      return SameVariable(p->member.operand, q->member.operand) && t != nullptr &&
             t->tag == CTYPE_STRUCT;
    }
    if (p->kind == PE_INDEX) {
      const ParsedExpr *i = p->index.index, *j = q->index.index;
      // Both indexes must be literals, so a[0] and a[1] are apart while a[i] and a[j] stay
      // undecided.
      return SameVariable(p->index.array, q->index.array) && i->kind == PE_INT_LIT &&
             j->kind == PE_INT_LIT && i->int_lit.value != j->int_lit.value;
    }
    if (p->kind == PE_ARROW) {
      return SameVariable(p->member.operand, q->member.operand) &&
             p->member.field != q->member.field && FieldOfStruct(p->member.field);
    }
    return false;
  }
  return false;
}

bool IsPointer(CType *t) { return t != nullptr && t->tag == CTYPE_POINTER; }

// A pointer variable cannot be reached through an access of this type.
bool CannotTouchPointer(CType *var_type, CType *other) {
  if (other == nullptr) return false;
  if (other->tag == CTYPE_BASIC) {
    // C lets character types access any object, so an access of those kinds may reach the pointer.
    return other->basic.kind != CTYPE_CHAR && other->basic.kind != CTYPE_UCHAR;
  }
  if (other->tag == CTYPE_ENUM) return true;
  if (other->tag == CTYPE_POINTER) {
    // Compares whether each pointee is itself a pointer: an int * variable cannot be reached by an
    // access of type int **, but one of type char * counts as possible.
    bool a = IsPointer(CTypeResolveAlias(var_type->pointer.pointee));
    bool b = IsPointer(CTypeResolveAlias(other->pointer.pointee));
    return a != b;
  }
  return false;
}

// The aliasing decision; a local found unaliased is marked so.
bool AccessesMayConflict(ParsedExpr *p, ParsedExpr *q) {
  ProgVar *rp = AccessRoot(p);
  ProgVar *rq = AccessRoot(q);
  // Two different named variables never share storage, whatever their types.
  if (rp != nullptr && rq != nullptr && rp != rq) return false;
  if (StructurallyDisjoint(p, q)) return false;
  // One side is a known variable and the other goes through a pointer or a call, so the question
  // is whether that other side can reach the variable.
  if ((rp == nullptr) != (rq == nullptr)) {
    ProgVar *root = rp != nullptr ? rp : rq;
    ParsedExpr *rooted = rp != nullptr ? p : q;
    ParsedExpr *other = rp != nullptr ? q : p;
    if (root->kind == PROGVAR_FUNCTION) return false;
    CType *var_type = CTypeResolveAlias(root->ctype);
    // Calls are left out because their type is that of the result and says nothing about the
    // memory they touch.
    if (rooted->kind == PE_VAR && other->kind != PE_CALL && IsPointer(var_type) &&
        CannotTouchPointer(var_type, Resolved(other))) {
      return false;
    }
    // No pointer can lead to a local whose address has not been taken so far. The assumption is
    // noted on the variable, so that a later & on it is caught in Walk.
    if (root->kind == PROGVAR_LOCAL && !AddressTaken(root)) {
      AssumedUnaliased(root) = 1;
      return false;
    }
  }
  // Covers the same variable without proof of disjoint parts and two accesses of unknown origin;
  // both count as conflicts.
  return true;
}

}  // namespace

// Off by default; any nonzero value makes calls that touch memory count as updates.
int32_t UnsequencedCallEffects = 0;

void ReportConflictingAccesses(ParsedExpr *p, ParsedExpr *q, int32_t message) {
  // Most callers pass pairs without testing them first, so returning quietly is the normal outcome
  // for harmless ones.
  if (!AccessesMayConflict(p, q)) return;
  SetCurrentLocationFrom(q->loc);
  char *a = ParsedExprToString(p);
  char *b = ParsedExprToString(q);
  AddErrorHint("Conflicting accesses: %s and %s\n", a, b);
  free(a);
  free(b);
  FatalSyntaxError("%s", kMessages[message == ACCESS_CONFLICT_INITIALIZER ? 2 : 1]);
}

void CheckUnsequencedAccesses(ParsedExpr *e) {
  AccessWalk w;
  // Logical operators become conditionals only if the expression has side effects; otherwise the
  // tree keeps its && and ||.
  w.rewrite = ExprHasSideEffects(e) != 0;
  Walk(w, e, false);
}

void CheckConstantUpdates(ParsedExpr *e) {
  AccessWalk w;
  w.mode = WALK_CONSTANT;
  Walk(w, e, false);
}

void CheckInitializerListAccesses(ParsedInitializer *init) {
  AccessWalk w;
  WalkInitializerList(w, init);
}

void CheckCommandAccesses(ParsedCommand *c) {
  if (c == nullptr) return;
  AccessWalk w;
  switch (static_cast<ParsedCommandKind>(c->kind)) {
    case PC_EXPR:
      return;
    case PC_INCDEC:
      // The operand is walked as a place: the command's own read and write form one step, and just
      // the accesses inside the operand need checking.
      Walk(w, c->incdec.operand, true);
      return;
    case PC_ASSIGN: {
      ParsedExpr *target = c->assign.left;
      w.rewrite = ExprHasSideEffects(target) || ExprHasSideEffects(c->assign.right);
      if (c->assign.op != PAO_ASSIGN) w.read_after_calls = target;
      // Plain assignment does not read its target, while a compound one such as += does and is
      // walked as a value.
      Walk(w, target, c->assign.op == PAO_ASSIGN);
      size_t mid = w.records.size();
      Walk(w, c->assign.right, false);
      if (w.update_seen) {
        PairCheck(w, 0, mid, mid, w.records.size(), ACCESS_CONFLICT_UPDATE,
                  OpenOrder{"The target's address and the value", nullptr, c});
      }
      // Updates still open on either side clash with the store to the target: i = i++ is reported,
      // whereas updates inside a call's arguments have already been closed.
      for (size_t i = 0; i < w.records.size(); i++) {
        if (w.records[i].active && w.records[i].write) {
          ReportConflictingAccesses(w.records[i].node, target, ACCESS_CONFLICT_UPDATE);
        }
      }
      return;
    }
  }
  FatalInternalError("CheckCommandAccesses: unknown command kind %d", c->kind);
}
