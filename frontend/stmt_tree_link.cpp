// Statement trees: linking pieces by kind, closing single-statement bodies,
// jump targets and the switch checks.
#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/memory.h"
#include "frontend/stmt_tree.h"
#include "semantics/ctype.h"
#include "semantics/env.h"

namespace {

// Makes node the cursor's next. A cursor that already has one would lose
// the rest of its chain.
PSTreeNode *Link(PSTreeNode *cursor, PSTreeNode *node) {
  ORVO_CHECK_AT("frontend/stmt_tree_link", cursor != nullptr && cursor->next == nullptr);
  cursor->next = node;
  return node;
}

// PSTreeCloseBodies uses this to refuse a declaration as the whole body of a control statement,
// and OpenContextCheck uses it to let declarations stand before the first case of a switch.
bool IsDecl(int32_t kind) { return kind == PS_LOCAL_DECL || kind == PS_TYPEDEF; }

// Annotations that may stand in a virtual else.
bool IsElseAnnotation(int32_t kind) {
  // Both tests are ranges over the enum's order, so a kind inserted between the end points becomes
  // an annotation here without any edit to this line.
  return (kind >= PS_ASSERT && kind <= PS_GIVEN) ||
         (kind >= PS_BRANCH_NAME && kind <= PS_CASE_TRANSITION);
}

// A statement cannot stand where the top entry waits for something else.
void OpenContextCheck(const ControlContext *ctx, int32_t stmt_kind, bool dead_zone_too) {
  // The fatal calls do not return, so the cases need no break. The handlers that can satisfy a
  // waiting entry, such as LinkWhile for a do-while condition, deal with it before they call this
  // check.
  const ControlEntry *top = ctx->top;
  if (top == nullptr) return;
  switch (top->kind) {
    case CT_DO_WHILE_COND:
      FatalSyntaxError("Expected do-while condition after 'do' body.");
    case CT_DO_WHILE_END:
      FatalSyntaxError("Expected ';' after do-while condition.");
    case CT_INV_PENDING:
      FatalSyntaxError("Expected loop after loop invariant.");
    case CT_SWITCH:
      // Only declarations, case and default pass while dead_zone is set. Handlers clear the flag
      // at the first label, after which any statement is accepted here.
      if (dead_zone_too && top->dead_zone && stmt_kind != PS_CASE && stmt_kind != PS_DEFAULT &&
          !IsDecl(stmt_kind)) {
        FatalSyntaxError("Statements between 'switch' and first 'case'/'default' will be ignored.");
      }
      return;
    default:
      return;
  }
}

[[noreturn]] void SingleDeclError() {
  FatalSyntaxError("single variable or type definition is not allowed after control statement.");
}

// ---- Jumps ---------------------------------------------------------------------------

JumpRecord *NewJumpRecord(ControlContext *ctx, const char *name, PSTreeNode *node) {
  // The record captures the open scopes at this moment, so it must be made before
  // PSTreeCloseBodies runs for the same statement: closing pops entries, and the path would then
  // describe an outer place.
  JumpRecord *rec = static_cast<JumpRecord *>(xmalloc(sizeof(JumpRecord)));
  rec->name = xstrdup(name);
  rec->node = node;
  rec->id = ctx->next_jump_id++;
  rec->depth = ctx->scopes;
  // At least one element is requested, so a jump at depth 0 never asks for a zero-sized block.
  rec->path = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * (rec->depth > 0 ? rec->depth : 1)));
  // The stack is walked from the innermost entry outwards, so the path is filled from its end and
  // reads outermost first. With scope 3 around scope 7, depth is 2: 7 goes to path[1], then 3 to
  // path[0]. This relies on ctx->scopes being equal to the number of scope-opening entries on the
  // stack.
  int32_t at = rec->depth;
  for (const ControlEntry *e = ctx->top; e != nullptr; e = e->below) {
    if (ControlKindOpensScope(e->kind)) rec->path[--at] = e->id;
  }
  rec->next = nullptr;
  return rec;
}

const JumpRecord *FindJump(const JumpRecord *list, const char *name) {
  for (; list != nullptr; list = list->next) {
    if (StrEqual(list->name, name)) return list;
  }
  return nullptr;
}

// A break or continue leaves every scope above its target: the scope count
// now less the count with the target pushed.
PSTreeNode *LinkBreak(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  ControlEntry *e = ctx->break_target;
  if (e == nullptr) FatalSyntaxError("'break' statement not within loop or switch.");
  // The target is the address of a slot inside the node, not its content, so the node must stay
  // where it is. The kind decides which member of the node holds the slot, as a switch and a loop
  // keep theirs apart.
  SymState **target = e->kind == CT_SWITCH ? &e->node->sw.break_states : &e->node->loop.break_states;
  // With ctx->scopes at 4 and scopes_at at 2, passed is 2 and the node is built with 3, one more
  // than the scopes above the target.
  int32_t passed = ctx->scopes - e->scopes_at;
  PSTreeNode *node = Link(cursor, PSTreeNodeBreak(stmt, target, passed + 1));
  return PSTreeCloseBodies(node, ctx, PS_BREAK);
}

PSTreeNode *LinkContinue(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  // The innermost loop is kept apart from break_target, so a continue inside a switch inside a
  // loop reaches the loop, and passed then also counts the scopes opened since that loop was
  // pushed.
  ControlEntry *e = ctx->loop;
  if (e == nullptr) FatalSyntaxError("'continue' statement not within loop.");
  SymState **target = &e->node->loop.continue_states;
  int32_t passed = ctx->scopes - e->scopes_at;
  PSTreeNode *node = Link(cursor, PSTreeNodeContinue(stmt, target, passed + 1));
  return PSTreeCloseBodies(node, ctx, PS_CONTINUE);
}

PSTreeNode *LinkReturn(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  SymState **target = ctx->func != nullptr ? ctx->func->states : nullptr;
  if (target == nullptr) FatalSyntaxError("'return' statement not within function.");
  PSTreeNode *node = Link(cursor, PSTreeNodeReturn(stmt, target));
  return PSTreeCloseBodies(node, ctx, PS_RETURN);
}

PSTreeNode *LinkGoto(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  const char *name = stmt->label.name;
  // Labels are known only once they have been passed; the executor moves
  // states forward only.
  if (FindJump(ctx->labels, name) != nullptr) {
    FatalSyntaxError("Unsupported backward goto to label `%s'.", name);
  }
  PSTreeNode *node = Link(cursor, PSTreeNodeGoto(stmt));
  // The goto stays open until LinkLabel fills its target. The record is taken before the bodies
  // close, while the scopes around the goto are still on the stack.
  JumpRecord *rec = NewJumpRecord(ctx, name, node);
  // Gotos are appended in source order, starting from the last one so that the list is not walked
  // again each time. The order decides which undefined label ASTBuilderAddStmt reports first.
  JumpRecord **tail = ctx->last_goto != nullptr ? &ctx->last_goto->next : &ctx->gotos;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = rec;
  ctx->last_goto = rec;
  ctx->unresolved++;
  return PSTreeCloseBodies(node, ctx, PS_GOTO);
}

PSTreeNode *LinkLabel(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  const char *name = stmt->label.name;
  if (FindJump(ctx->labels, name) != nullptr) FatalSyntaxError("Duplicate label `%s'.", name);
  PSTreeNode *node = Link(cursor, PSTreeNodeLabel(stmt));
  // As for a goto, the path must be recorded before PSTreeCloseBodies can pop the scopes around
  // the label.
  JumpRecord *label = NewJumpRecord(ctx, name, node);
  label->next = ctx->labels;
  ctx->labels = label;
  // Every goto still open under this name is resolved now. Later gotos to the same name are
  // refused by LinkGoto, so one pass per label is enough.
  for (JumpRecord *go = ctx->gotos; go != nullptr; go = go->next) {
    if (go->node->go.target != nullptr || !StrEqual(go->name, name)) continue;
    // The label must stand in a scope that encloses the goto.
    if (go->depth < label->depth ||
        memcmp(go->path, label->path, sizeof(int32_t) * label->depth) != 0) {
      FatalSyntaxError("Unsupported inward goto to label `%s'.", name);
    }
    // The label's path must be a prefix of the goto's path. A goto at {3, 7, 9} reaches a label at
    // {3, 7} with exit depth 1, but not one at {3, 8}, a sibling scope. The depth test comes first
    // so that memcmp stays within the shorter path.
    go->node->go.target = &node->label.states;
    go->node->go.exit_depth = go->depth - label->depth;
    ctx->unresolved--;
  }
  return PSTreeCloseBodies(node, ctx, PS_LABEL);
}

// ---- Loops and branches ------------------------------------------------------------------

PartialStmt *InvOrEmpty(PartialStmt *inv) { return inv != nullptr ? inv : PartialStmtInv(nullptr, nullptr); }

PSTreeNode *LinkWhile(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  ControlEntry *top = ctx->top;
  // This while is the tail of a do loop: its condition goes into the node that LinkDo made, and no
  // new node is linked. The do node is also the cursor, since the chain continues after it, but
  // the loop is complete only when the ';' arrives.
  if (top->kind == CT_DO_WHILE_COND) {
    PSTreeNode *do_node = top->node;
    do_node->stmt = stmt;
    do_node->loop.inv = InvOrEmpty(do_node->loop.inv);
    ControlContextPop(ctx);
    ControlContextPushDoWhileEnd(ctx);
    return do_node;
  }
  // The pending invariant is taken before the check, because OpenContextCheck refuses a stack
  // whose top still waits for a loop.
  PartialStmt *inv = InvOrEmpty(ControlContextTakePendingInv(ctx));
  OpenContextCheck(ctx, PS_WHILE, true);
  PSTreeNode *node = Link(cursor, PSTreeNodeWhile(stmt, inv));
  ControlContextPushWhile(ctx, node);
  return node->loop.body;
}

PSTreeNode *LinkDo(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  // No pending invariant is taken here, so one written before 'do' is refused by this check. For a
  // do loop it belongs between the body and the 'while', where LinkInv stores it.
  OpenContextCheck(ctx, PS_DO, true);
  PartialStmtFree(stmt);
  PSTreeNode *node = Link(cursor, PSTreeNodeDoWhile());
  ControlContextPushDoWhile(ctx, node);
  return node->loop.body;
}

// The pointer is cleared as it is taken, so the PartialStmtFree in LinkFor cannot free a piece
// that the tree now holds. TakeListCellStmt does the same for the init list.
PartialStmt *TakeForCondStep(PartialStmt *stmt) {
  PartialStmt *cond_step = stmt->for_stmt.cond_step;
  stmt->for_stmt.cond_step = nullptr;
  return cond_step;
}

PartialStmt *TakeListCellStmt(PartialStmtListNode *cell) {
  PartialStmt *stmt = cell->stmt;
  cell->stmt = nullptr;
  return stmt;
}

PSTreeNode *LinkFor(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  // The result is a block that holds the init statements, then the for node, then an end. On the
  // stack this is a CT_VIRTUAL entry with CT_FOR directly above it, and both places that close a
  // for depend on that pair and pop the two together.
  PartialStmt *inv = InvOrEmpty(ControlContextTakePendingInv(ctx));
  OpenContextCheck(ctx, PS_FOR, true);
  // The scope of the loop's own declarations.
  PSTreeNode *scope = PSTreeNodeBlock(0);
  PSTreeNodeFillLocations(scope, stmt);
  Link(cursor, scope);
  ControlContextPushVirtual(ctx, scope, 1);
  PSTreeNode *at = scope->block.body;
  if (stmt->for_stmt.init != nullptr) {
    for (PartialStmtListNode *cell = stmt->for_stmt.init->head; cell != nullptr; cell = cell->next) {
      // The init statements are linked directly and not through LinkSimple: the virtual scope is
      // on top of the stack, and PSTreeCloseBodies would refuse them as statements of a virtual
      // else.
      at = Link(at, PSTreeNodeSimple(TakeListCellStmt(cell)));
    }
  }
  PSTreeNode *node = Link(at, PSTreeNodeFor(TakeForCondStep(stmt), inv));
  // Freed only now that the init statements and the condition have been detached and the block has
  // its locations.
  PartialStmtFree(stmt);
  ControlContextPushFor(ctx, node);
  return node->loop.body;
}

PSTreeNode *LinkIf(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  OpenContextCheck(ctx, PS_IF, true);
  PSTreeNode *node = Link(cursor, PSTreeNodeIf(stmt));
  ControlContextPushIfThen(ctx, node);
  return node->branch.then_branch;
}

PSTreeNode *LinkElse(PartialStmt *stmt, ControlContext *ctx) {
  // An else attaches to the if on top of the stack, not to the cursor, so this function takes no
  // cursor. The general check runs first to give its more specific message when the top waits for
  // something else.
  if (ctx->top->kind != CT_IF_AFTER_THEN) {
    OpenContextCheck(ctx, PS_ELSE, true);
    FatalSyntaxError("'else' without matching 'if'.");
  }
  PSTreeNode *if_node = ctx->top->node;
  ControlContextPop(ctx);
  ControlContextPushIfElse(ctx, if_node);
  bool is_virtual = stmt->else_stmt.is_virtual != 0;
  PartialStmtFree(stmt);
  PSTreeNode *cursor = if_node->branch.else_branch;
  if (!is_virtual) return cursor;
  // The virtual else of an annotation holds annotations only, in a block.
  PSTreeNode *block = Link(cursor, PSTreeNodeBlock(1));
  ControlContextPushVirtual(ctx, block, 1);
  return block->block.body;
}

PSTreeNode *LinkBlockBegin(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  OpenContextCheck(ctx, PS_BLOCK_BEGIN, true);
  ControlEntry *top = ctx->top;
  // A head with open_body set has just been returned by its control statement and has no content
  // yet. After a case label the brace is an ordinary block instead, because more statements of the
  // same case may follow it.
  if (cursor->kind == PSN_BRANCH_HEAD && cursor->open_body) {
    switch (top->kind) {
      case CT_WHILE:
      case CT_FOR:
      case CT_DO_WHILE:
      case CT_IF_THEN:
      case CT_IF_ELSE:
        // The brace opens the body the head waits for: no block of its own.
        top->is_virtual = 0;
        // With the flag cleared, a second '{' right after the first opens a block of its own. With
        // is_virtual at 0, PSTreeCloseBodies stops at this entry, so only a '}' ends the body.
        cursor->open_body = 0;
        PartialStmtFree(stmt);
        return cursor;
      case CT_CASE:
      case CT_DEFAULT:
        break;
      default:
        FatalSyntaxError("Unexpected '{' in virtual else.");
    }
  }
  PSTreeNode *block = PSTreeNodeBlock(0);
  PSTreeNodeFillLocations(block, stmt);
  PartialStmtFree(stmt);
  Link(cursor, block);
  // The 0 marks a block with real braces, in which PSTreeCloseBodies accepts every kind of
  // statement.
  ControlContextPushVirtual(ctx, block, 0);
  return block->block.body;
}

PSTreeNode *LinkBlockEnd(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  PartialStmtFree(stmt);
  // The end node closes the chain inside the braces. What follows is linked after the node that
  // owns the chain, which is why the cases below go on from node and not from cursor.
  Link(cursor, PSTreeNodeEnd());
  ControlEntry *top = ctx->top;
  PSTreeNode *node = top->node;
  switch (static_cast<ControlKind>(top->kind)) {
    // The null cursor tells ASTBuilderAddStmt that the function is complete.
    case CT_FUNC:
      ControlContextPop(ctx);
      return nullptr;
    case CT_VIRTUAL:
      // A for scope (virtual 1) ends with its loop, never by a brace.
      if (top->is_virtual && (top->below == nullptr || top->below->kind != CT_IF_ELSE)) {
        FatalInternalError("virtual block recieve real block end.");
      }
      ControlContextPop(ctx);
      return PSTreeCloseBodies(node, ctx, PS_BLOCK_END);
    case CT_WHILE:
    case CT_SWITCH:
    case CT_IF_ELSE:
      ControlContextPop(ctx);
      return PSTreeCloseBodies(node, ctx, PS_BLOCK_END);
    case CT_FOR: {
      // Two ends are needed: the one linked above ends the loop body, this one ends the scope
      // block around the for node. The chain then goes on after the scope block.
      Link(node, PSTreeNodeEnd());
      ControlContextPop(ctx);
      ORVO_CHECK_AT("frontend/stmt_tree_link", ctx->top != nullptr && ctx->top->kind == CT_VIRTUAL);
      PSTreeNode *scope = ctx->top->node;
      ControlContextPop(ctx);
      return PSTreeCloseBodies(scope, ctx, PS_BLOCK_END);
    }
    // The loop still lacks its condition and ';', so no enclosing body is closed yet.
    case CT_DO_WHILE:
      ControlContextPop(ctx);
      ControlContextPushDoWhileCond(ctx, node);
      return node;
    // Whether the if is complete depends on the next piece: LinkElse continues it, anything else
    // makes ASTBuilderCloseIfWithoutElse finish it.
    case CT_IF_THEN:
      ControlContextPop(ctx);
      ControlContextPushIfAfterThen(ctx, node);
      return node;
    case CT_CASE:
    case CT_DEFAULT: {
      // The last case has no brace of its own, so this '}' ends the switch as well: the first end
      // closes the case body, the one after the case node closes the switch body, and two entries
      // are popped. The kind is read before the pop for use in the message.
      bool is_case = top->kind == CT_CASE;
      Link(node, PSTreeNodeEnd());
      ControlContextPop(ctx);
      if (ctx->top == nullptr || ctx->top->kind != CT_SWITCH) {
        FatalInternalError(is_case ? "case block end without switch."
                                   : "default block end without switch.");
      }
      PSTreeNode *sw = ctx->top->node;
      ControlContextPop(ctx);
      return PSTreeCloseBodies(sw, ctx, PS_BLOCK_END);
    }
    case CT_DO_WHILE_COND:
      FatalSyntaxError("expecting while condition after do-while block.");
    case CT_DO_WHILE_END:
      FatalSyntaxError("expecting ';' after do-while condition.");
    case CT_INV_PENDING:
      FatalSyntaxError("expect loop after loop invariant.");
    case CT_IF_AFTER_THEN:
      FatalInternalError("if after then shouldn't be handled here.");
  }
  FatalInternalError("unknown control stack type.");
}

// ---- Switch --------------------------------------------------------------------------------

// The value as an object of the integer type holds it (long by the data
// model); a value of any other type, or of no known type, stays as it is.
uint64_t InIntegerType(uint64_t value, CType *type, bool promote) {
  CType *t = CTypeResolveAlias(type);
  if (t == nullptr) return value;
  int32_t kind;
  if (t->tag == CTYPE_ENUM) {
    kind = EnumCompatibleKind(t->enum_info);
  } else if (t->tag == CTYPE_BASIC && t->basic.kind != CTYPE_VOID && t->basic.kind < CTYPE_FLOAT) {
    kind = t->basic.kind;
  } else {
    return value;
  }
  if (promote && BasicKindRank(kind) < BasicKindRank(CTYPE_INT)) kind = CTYPE_INT;
  // Conversion to bool tests for nonzero, so it must come before the masking: 256 becomes 1, where
  // keeping the low 8 bits would give 0.
  if (kind == CTYPE_BOOL) return value != 0 ? 1 : 0;
  int32_t bits = BasicKindSize(kind) * 8;
  // A 64-bit type already holds the value as it is, and shifting by 64 below would be undefined.
  if (bits <= 0 || bits >= 64) return value;
  uint64_t mask = (uint64_t{1} << bits) - 1;
  value &= mask;
  // Signed values are extended to all 64 bits so that equal values have equal patterns. For a
  // 32-bit int, 4294967295 has bit 31 set and becomes the pattern of -1.
  if (BasicKindIsSigned(kind) && ((value >> (bits - 1)) & 1) != 0) value |= ~mask;
  return value;
}

void CheckDuplicateCase(PSTreeNode *sw, const PartialStmt *piece) {
  const ParsedExpr *label = piece->cond.expr;
  uint64_t value = 0;
  // A label whose value cannot be worked out is accepted without comparison.
  if (!CaseLabelConstValue(label, &value)) return;
  // Labels compare as C compares them: converted to the promoted type of
  // the controlling expression, so -1 and 4294967295u meet on an unsigned
  // switch. Without a checked type the 64-bit values compare.
  value = InIntegerType(value, label->type, false);
  CType *switch_type = sw->stmt != nullptr && sw->stmt->cond.expr != nullptr
                           ? sw->stmt->cond.expr->type
                           : nullptr;
  // Promotion matters for narrow types: on an unsigned char switch, -1 and 255 are compared as int
  // and stay different, while masking to 8 bits would make them equal.
  value = InIntegerType(value, switch_type, true);
  const SourceLocation *where = label->loc != nullptr ? label->loc : piece->start_loc;
  for (const PSCaseValue *c = sw->sw.values; c != nullptr; c = c->next) {
    if (c->value != value) continue;
    // The current location is moved to the second label before the error is raised; the hint names
    // the first one.
    SetCurrentLocationFrom(where);
    unsigned long long shown = value;
    if (c->loc != nullptr) {
      AddErrorHint("First case label with value %llu appears at line %d, column %d.\n", shown,
                   c->loc->line, c->loc->column);
    } else {
      AddErrorHint("First case label with value %llu appears at an unknown location.\n", shown);
    }
    FatalSyntaxError("Duplicate case label value %llu in switch statement", shown);
  }
  PSCaseValue *entry = static_cast<PSCaseValue *>(xmalloc(sizeof(PSCaseValue)));
  // The converted value is stored, so later labels must pass through the same two conversions
  // before they are compared with it.
  entry->value = value;
  entry->loc = SourceLocationCopy(where);
  entry->next = sw->sw.values;
  sw->sw.values = entry;
}

void CheckDuplicateDefault(PSTreeNode *sw, const PartialStmt *piece) {
  // default_loc doubles as the mark that a default has been seen, so it must not stay null once
  // one is accepted.
  const SourceLocation *first = sw->sw.default_loc;
  if (first != nullptr) {
    SetCurrentLocationFrom(piece->start_loc);
    AddErrorHint("First default label appears at line %d, column %d.\n", first->line,
                 first->column);
    FatalSyntaxError("Duplicate default label in switch statement");
  }
  // A label without a location of its own is remembered at the current one,
  // so that a second default is still found.
  sw->sw.default_loc = piece->start_loc != nullptr ? SourceLocationCopy(piece->start_loc)
                                                  : CopyCurrentLocation();
}

PSTreeNode *LinkCaseOrDefault(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  bool is_case = stmt->kind == PS_CASE;
  PSTreeNode *at = cursor;
  ControlEntry *top = ctx->top;
  if (top->kind == CT_CASE || top->kind == CT_DEFAULT) {
    // The previous case ends; the new one follows it in the switch body.
    Link(cursor, PSTreeNodeEnd());
    // The new label is linked after the previous case node, not after the last statement in its
    // body, which makes the cases siblings in the switch body.
    at = top->node;
    ControlContextPop(ctx);
    PSTreeCloseBodies(at, ctx, stmt->kind);
  } else {
    OpenContextCheck(ctx, stmt->kind, true);
  }
  top = ctx->top;
  // Only the top entry counts: a label inside a nested block or loop is refused even if a switch
  // lies further down the stack.
  if (top == nullptr || top->kind != CT_SWITCH) {
    FatalSyntaxError(is_case ? "'case' statement not within switch."
                             : "'default' statement not within switch.");
  }
  PSTreeNode *sw = top->node;
  PSTreeNode *node;
  if (is_case) {
    CheckDuplicateCase(sw, stmt);
    top->dead_zone = 0;
    node = Link(at, PSTreeNodeCase(stmt));
    ControlContextPushCase(ctx, node);
    return node->case_node.body;
  }
  CheckDuplicateDefault(sw, stmt);
  top->dead_zone = 0;
  // The piece can go only after CheckDuplicateDefault has read its location; the default node
  // keeps nothing from it.
  PartialStmtFree(stmt);
  node = Link(at, PSTreeNodeDefault());
  ControlContextPushDefault(ctx, node);
  return node->dflt.body;
}

PSTreeNode *LinkSwitch(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  OpenContextCheck(ctx, PS_SWITCH, true);
  PSTreeNode *node = Link(cursor, PSTreeNodeSwitch(stmt));
  ControlContextPushSwitch(ctx, node);
  return node->sw.body;
}

PSTreeNode *LinkInv(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  ControlEntry *top = ctx->top;
  // Tested before OpenContextCheck, which would refuse the waiting do loop. An invariant never
  // becomes a node of the chain, so the cursor is returned unchanged on both paths.
  if (top->kind == CT_DO_WHILE_COND) {
    PSTreeNode *do_node = top->node;
    // A second invariant would silently replace the first: refused as a
    // second invariant before a while loop is.
    if (do_node->loop.inv != nullptr) FatalSyntaxError("Expected loop after loop invariant.");
    do_node->loop.inv = stmt;
    return cursor;
  }
  OpenContextCheck(ctx, PS_INV, true);
  // The invariant waits on the stack until LinkWhile or LinkFor takes it; any other statement
  // meets this entry and is refused.
  ControlContextPushInvPending(ctx, stmt);
  return cursor;
}

PSTreeNode *LinkSimple(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  int32_t kind = stmt->kind;
  // The check for a waiting entry comes after the link here: PSTreeCloseBodies makes it when it
  // finds such an entry on top.
  PSTreeNode *node = Link(cursor, PSTreeNodeSimple(stmt));
  return PSTreeCloseBodies(node, ctx, kind);
}

}  // namespace

// ---- Public operations ------------------------------------------------------------------------

PSTreeNode *PSTreeCloseBodies(PSTreeNode *cursor, ControlContext *ctx, int32_t stmt_kind) {
  // One statement can end several bodies. In while (a) for (;;) x; the statement x ends the for
  // body, the for node ends its scope block, and that block ends the while body, so the cursor
  // becomes the while node. The loop stops at a braced body or at a statement that is still
  // unfinished.
  bool decl = IsDecl(stmt_kind);
  for (;;) {
    ControlEntry *top = ctx->top;
    if (top == nullptr) return cursor;
    PSTreeNode *node = top->node;
    switch (top->kind) {
      case CT_WHILE:
      case CT_IF_ELSE:
        if (!top->is_virtual) return cursor;
        if (decl) SingleDeclError();
        Link(cursor, PSTreeNodeEnd());
        cursor = node;
        ControlContextPop(ctx);
        continue;
      case CT_FOR: {
        if (!top->is_virtual) return cursor;
        if (decl) SingleDeclError();
        Link(cursor, PSTreeNodeEnd());
        // The for node is the last in its scope block, so that chain is ended too and both entries
        // are popped, as LinkBlockEnd does for a braced body.
        Link(node, PSTreeNodeEnd());
        ControlContextPop(ctx);
        ORVO_CHECK_AT("frontend/stmt_tree_link", ctx->top != nullptr && ctx->top->kind == CT_VIRTUAL);
        cursor = ctx->top->node;
        ControlContextPop(ctx);
        continue;
      }
      case CT_DO_WHILE:
        if (!top->is_virtual) return cursor;
        if (decl) SingleDeclError();
        Link(cursor, PSTreeNodeEnd());
        ControlContextPop(ctx);
        // Closing stops here because the 'while' must come next. Enclosing bodies are closed
        // later, when PSTreeLink sees the ';' after the condition.
        ControlContextPushDoWhileCond(ctx, node);
        return node;
      case CT_IF_THEN:
        if (!top->is_virtual) return cursor;
        if (decl) SingleDeclError();
        Link(cursor, PSTreeNodeEnd());
        ControlContextPop(ctx);
        // An else may still follow, so the enclosing bodies stay open until the if is known to be
        // complete.
        ControlContextPushIfAfterThen(ctx, node);
        return node;
      case CT_CASE:
      case CT_DEFAULT:
        // A declaration directly under a case label is refused; inside braces the block's own
        // entry is on top and accepts it.
        if (decl) {
          FatalSyntaxError("Variable or type definition inside switch case/default is not allowed.");
        }
        return cursor;
      case CT_SWITCH:
        if (top->dead_zone && !decl) {
          FatalSyntaxError(
              "Statements between 'switch' and first 'case'/'default' will be ignored.");
        }
        return cursor;
      case CT_VIRTUAL:
        // The virtual scope of a for does not reach this test when its loop closes, since it is
        // popped together with its CT_FOR entry.
        if (top->is_virtual && !IsElseAnnotation(stmt_kind)) {
          FatalSyntaxError("Statements are not allowed inside virtual else.");
        }
        return cursor;
      case CT_DO_WHILE_COND:
      case CT_DO_WHILE_END:
      case CT_INV_PENDING:
        OpenContextCheck(ctx, stmt_kind, false);
        return cursor;
      default:
        return cursor;
    }
  }
}

PSTreeNode *PSTreeLink(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx) {
  if (ctx == nullptr || ctx->top == nullptr) FatalInternalError("PSTreeLink outside of function.");
  ORVO_CHECK_AT("frontend/stmt_tree_link", stmt != nullptr && cursor != nullptr);
  int32_t kind = stmt->kind;
  // This runs before the dispatch because several handlers free the piece.
  if (kind != PS_BLOCK_BEGIN && kind != PS_BLOCK_END) ControlContextExtend(ctx, stmt);
  if (kind < 0 || kind > PS_ASM_CALL) FatalInternalError("unknown PartialStmt type in PSTreeLink.");
  switch (static_cast<PartialStmtKind>(kind)) {
    case PS_EXPR:
    case PS_ASM:
    case PS_ASM_CALL:
      return LinkSimple(cursor, stmt, ctx);
    case PS_LOCAL_DECL:
    case PS_TYPEDEF:
      OpenContextCheck(ctx, kind, false);
      return LinkSimple(cursor, stmt, ctx);
    case PS_ASSERT:
    case PS_WHICH_IMPLIES:
    case PS_DO_STRATEGY:
    case PS_GIVEN:
    case PS_BRANCH_NAME:
    case PS_BRANCH_CLEAR:
    case PS_BRANCH_JOIN:
    case PS_DESTRUCT:
    case PS_CASE_TRANSITION:
    case PS_PRINT_BREAKPOINT:
    case PS_STRING_INIT:
      // Annotations end no body: the statement that follows them does.
      OpenContextCheck(ctx, kind, true);
      return Link(cursor, PSTreeNodeSimple(stmt));
    case PS_EMPTY:
      // This ';' is the end of a do-while and not an empty statement: it adds no node, and the
      // finished loop now counts as the statement that may end enclosing bodies. The cursor is
      // already the do node.
      if (ctx->top->kind == CT_DO_WHILE_END) {
        PartialStmtFree(stmt);
        ControlContextPop(ctx);
        return PSTreeCloseBodies(cursor, ctx, PS_EMPTY);
      }
      return LinkSimple(cursor, stmt, ctx);
    case PS_BREAK:
      return LinkBreak(cursor, stmt, ctx);
    case PS_CONTINUE:
      return LinkContinue(cursor, stmt, ctx);
    case PS_RETURN:
      return LinkReturn(cursor, stmt, ctx);
    case PS_GOTO:
      return LinkGoto(cursor, stmt, ctx);
    case PS_LABEL:
      return LinkLabel(cursor, stmt, ctx);
    case PS_WHILE:
      return LinkWhile(cursor, stmt, ctx);
    case PS_DO:
      return LinkDo(cursor, stmt, ctx);
    case PS_FOR:
      return LinkFor(cursor, stmt, ctx);
    case PS_FOR_COND_STEP:
      FatalInternalError("for condition should be processed in for.");
    case PS_IF:
      return LinkIf(cursor, stmt, ctx);
    case PS_ELSE:
      return LinkElse(stmt, ctx);
    case PS_BLOCK_BEGIN:
      return LinkBlockBegin(cursor, stmt, ctx);
    case PS_BLOCK_END:
      return LinkBlockEnd(cursor, stmt, ctx);
    case PS_SWITCH:
      return LinkSwitch(cursor, stmt, ctx);
    case PS_CASE:
    case PS_DEFAULT:
      return LinkCaseOrDefault(cursor, stmt, ctx);
    case PS_INV:
      return LinkInv(cursor, stmt, ctx);
  }
  FatalInternalError("unknown PartialStmt type in PSTreeLink.");
}

void ASTBuilderCloseIfWithoutElse(ASTBuilder *builder, const PartialStmt *stmt) {
  // An else must find the if still waiting on the stack. Every other piece, a closing brace
  // included, proves that the if has none.
  if (builder == nullptr || stmt == nullptr || stmt->kind == PS_ELSE) return;
  ControlContext *ctx = builder->context;
  // NOTE: ending a then branch can end the enclosing if's then branch too
  // (if (a) if (b) x; y;): that if must also be closed before y links after
  // it, or y would be linked at a cursor that moves back later.
  while (ctx->top != nullptr && ctx->top->kind == CT_IF_AFTER_THEN) {
    PSTreeNode *if_node = ctx->top->node;
    // An if without else gets an else chain of just its head and an end, so both branches are
    // always terminated.
    PSTreeNodeAppend(if_node->branch.else_branch, PSTreeNodeEnd());
    ControlContextPop(ctx);
    builder->cursor = PSTreeCloseBodies(if_node, ctx, PS_IF);
  }
}

int32_t ASTBuilderAddStmt(ASTBuilder *builder, PartialStmt *stmt) {
  ORVO_CHECK_AT("frontend/stmt_tree_link", builder != nullptr && stmt != nullptr);
  // This can move the cursor, so it must come before the link, which reads it.
  ASTBuilderCloseIfWithoutElse(builder, stmt);
  // The root is extended first, as the link may free the piece.
  PSTreeNodeExtendTo(builder->root, stmt);
  builder->cursor = PSTreeLink(builder->cursor, stmt, builder->context);
  if (builder->cursor != nullptr) return 0;
  // Gotos lead forward, so a missing label is certain only once the function has closed. The
  // return value is 1 for a complete function and 0 while more pieces are expected.
  for (const JumpRecord *go = builder->context->gotos; go != nullptr; go = go->next) {
    if (go->node->go.target == nullptr) FatalSyntaxError("Undefined label `%s'.", go->name);
  }
  return 1;
}

bool CaseLabelConstValue(const ParsedExpr *e, uint64_t *value) {
  if (e == nullptr) return false;
  // The arithmetic is unsigned and wraps, so negative labels have defined results: 2 - 5 gives the
  // 64-bit pattern of -3. When the result is false, *value has not been written.
  uint64_t a = 0, b = 0;
  switch (e->kind) {
    case PE_INT_LIT:
      *value = e->int_lit.value;
      return true;
    case PE_UNOP:
      // Negation and subtraction are the only operators worked out; a label with any other
      // operator gives false, even if its operands are constants.
      if (e->unop.op != PUO_NEG || !CaseLabelConstValue(e->unop.operand, &a)) return false;
      *value = uint64_t{0} - a;
      return true;
    case PE_BINOP:
      if (e->binop.op != PBO_SUB || !CaseLabelConstValue(e->binop.left, &a) ||
          !CaseLabelConstValue(e->binop.right, &b)) {
        return false;
      }
      *value = a - b;
      return true;
    case PE_ENUMERATOR:
      // The value passes through int64_t so that a negative enumerator is sign-extended and
      // matches the same number written with a minus sign.
      if (e->enumerator.info == nullptr) return false;
      *value = static_cast<uint64_t>(static_cast<int64_t>(e->enumerator.info->value));
      return true;
    default:
      return false;
  }
}
