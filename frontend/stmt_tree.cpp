// Statement trees: nodes, locations, release, control contexts, the builder's
// life cycle and the goto transfer for the executor.
#include "frontend/stmt_tree.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/diag.h"
#include "common/memory.h"
#include "frontend/parse_tree_alloc.h"

// ---- Nodes ---------------------------------------------------------------------

namespace {

// Zeroed at start, which means no operations are installed. StateOps tests free_states alone for
// this, so an installer has to fill the whole table together.
PSTreeStateOps state_ops{};
ControlFlowExecHook control_flow_exec = nullptr;

// Goes through the table at each use rather than caching it, so a later PSTreeSetStateOps takes
// effect at once. The caller's text names what needed the operations.
const PSTreeStateOps &StateOps(const char *what) {
  if (state_ops.free_states == nullptr) {
    FatalInternalError("no executor state operations are installed for %s", what);
  }
  return state_ops;
}

// A null set is answered without the table, so trees whose gotos hold no states work even when no
// executor is linked in.
bool SymStateIsEmpty(const SymState *states) {
  return states == nullptr || StateOps("a goto's states").is_empty(states);
}

// The null test comes first for the same reason: releasing a goto without states must not demand
// installed operations.
void SymStateFree(SymState *states) {
  if (states != nullptr) StateOps("a goto's states").free_states(states);
}

void ExecStateScopeListFree(ExecStateScope *chain) {
  if (chain != nullptr) StateOps("a goto's scopes").free_scopes(chain);
}

// Returns the address of the link, not the next frame, so PSTreeGotoTransfer can both follow the
// chain and cut or rejoin it.
ExecStateScope **NextScope(ExecStateScope *frame) {
  return StateOps("a goto's scopes").scope_next(frame);
}

// The new record must have null locations, because PSTreeNodeSetLocations frees the old ones
// before it writes the copies.
PSTreeNode *NewNode(PSTreeNodeKind kind, PartialStmt *stmt) {
  PSTreeNode *node = parse_tree_alloc::NewRecord<PSTreeNode>();
  node->kind = kind;
  node->stmt = stmt;
  PSTreeNodeSetLocations(node);
  return node;
}

}  // namespace

PSTreeNode *PSTreeNodeSimple(PartialStmt *stmt) { return NewNode(PSN_SIMPLE, stmt); }

// target is the address of a slot, not its content: the slot may still be empty now and receive
// states later. The node does not own it.
PSTreeNode *PSTreeNodeBreak(PartialStmt *stmt, SymState **target, int32_t exit_depth) {
  PSTreeNode *node = NewNode(PSN_BREAK, stmt);
  node->jump.target = target;
  node->jump.exit_depth = exit_depth;
  return node;
}

// Target and exit depth are not known here; they are filled in once the label has been found.
PSTreeNode *PSTreeNodeGoto(PartialStmt *stmt) { return NewNode(PSN_GOTO, stmt); }
PSTreeNode *PSTreeNodeLabel(PartialStmt *stmt) { return NewNode(PSN_LABEL, stmt); }

PSTreeNode *PSTreeNodeContinue(PartialStmt *stmt, SymState **target, int32_t exit_depth) {
  PSTreeNode *node = NewNode(PSN_CONTINUE, stmt);
  node->jump.target = target;
  node->jump.exit_depth = exit_depth;
  return node;
}

PSTreeNode *PSTreeNodeReturn(PartialStmt *stmt, SymState **target) {
  PSTreeNode *node = NewNode(PSN_RETURN, stmt);
  node->ret.target = target;
  return node;
}

// Takes over inv as well as stmt; NodePartsFree releases both.
PSTreeNode *PSTreeNodeWhile(PartialStmt *stmt, PartialStmt *inv) {
  PSTreeNode *node = NewNode(PSN_WHILE, stmt);
  node->loop.inv = inv;
  node->loop.body = PSTreeNodeBranchHead(1);
  return node;
}

PSTreeNode *PSTreeNodeFor(PartialStmt *cond_step, PartialStmt *inv) {
  PSTreeNode *node = NewNode(PSN_FOR, cond_step);
  node->loop.inv = inv;
  node->loop.body = PSTreeNodeBranchHead(1);
  return node;
}

// The condition follows the body in the source, so there is no statement to copy locations from
// yet. Both stay null until a statement extends the node.
PSTreeNode *PSTreeNodeDoWhile() {
  PSTreeNode *node = NewNode(PSN_DO_WHILE, nullptr);
  node->loop.body = PSTreeNodeBranchHead(1);
  return node;
}

// Both branches get a head at once, so else_branch is not null even when no else follows.
PSTreeNode *PSTreeNodeIf(PartialStmt *stmt) {
  PSTreeNode *node = NewNode(PSN_IF, stmt);
  node->branch.then_branch = PSTreeNodeBranchHead(1);
  node->branch.else_branch = PSTreeNodeBranchHead(1);
  return node;
}

// Bypasses NewNode, which would leave the locations null for want of a statement. Two separate
// copies are taken because NodeFree releases start and end independently.
PSTreeNode *PSTreeNodeBranchHead(uint8_t open_body) {
  PSTreeNode *node = parse_tree_alloc::NewRecord<PSTreeNode>();
  node->kind = PSN_BRANCH_HEAD;
  node->open_body = open_body;
  node->start_loc = CopyCurrentLocation();
  node->end_loc = CopyCurrentLocation();
  return node;
}

PSTreeNode *PSTreeNodeEnd() {
  PSTreeNode *node = parse_tree_alloc::NewRecord<PSTreeNode>();
  node->kind = PSN_END;
  node->start_loc = CopyCurrentLocation();
  node->end_loc = CopyCurrentLocation();
  return node;
}

PSTreeNode *PSTreeNodeSwitch(PartialStmt *stmt) {
  PSTreeNode *node = NewNode(PSN_SWITCH, stmt);
  node->sw.body = PSTreeNodeBranchHead(1);
  return node;
}

// The piece is kept in case_node and not in stmt, so NewNode cannot copy its locations and they
// are copied here. The slots are still null at that point, so nothing is overwritten.
PSTreeNode *PSTreeNodeCase(PartialStmt *piece) {
  PSTreeNode *node = NewNode(PSN_CASE, nullptr);
  node->case_node.piece = piece;
  if (piece != nullptr) {
    node->start_loc = SourceLocationCopy(piece->start_loc);
    node->end_loc = SourceLocationCopy(piece->end_loc);
  }
  node->case_node.body = PSTreeNodeBranchHead(1);
  return node;
}

PSTreeNode *PSTreeNodeDefault() {
  PSTreeNode *node = NewNode(PSN_DEFAULT, nullptr);
  node->dflt.body = PSTreeNodeBranchHead(1);
  return node;
}

// The flag goes to the body's head, not to the block node itself; the root block is made with 0.
PSTreeNode *PSTreeNodeBlock(uint8_t open_body) {
  PSTreeNode *node = NewNode(PSN_BLOCK, nullptr);
  node->block.body = PSTreeNodeBranchHead(open_body);
  return node;
}

// Returns the appended node rather than the start of the chain, so passing the result back in as
// chain keeps the walk short. With a null chain, node simply starts a new one.
PSTreeNode *PSTreeNodeAppend(PSTreeNode *chain, PSTreeNode *node) {
  if (chain == nullptr) return node;
  while (chain->next != nullptr) chain = chain->next;
  chain->next = node;
  return node;
}

// ---- Locations -------------------------------------------------------------------

void PSTreeNodeSetLocations(PSTreeNode *node) {
  // The old copies are freed first, so the call can be repeated after the node's statement has
  // changed.
  if (node == nullptr) return;
  SourceLocationFree(node->start_loc);
  SourceLocationFree(node->end_loc);
  node->start_loc = node->stmt != nullptr ? SourceLocationCopy(node->stmt->start_loc) : nullptr;
  node->end_loc = node->stmt != nullptr ? SourceLocationCopy(node->stmt->end_loc) : nullptr;
}

void PSTreeNodeFillLocations(PSTreeNode *node, const PartialStmt *stmt) {
  if (node == nullptr || stmt == nullptr || stmt->start_loc == nullptr || stmt->end_loc == nullptr) {
    return;
  }
  // The two slots are filled independently: a node that has a start but no end keeps its start and
  // gains just the end.
  if (node->start_loc == nullptr) node->start_loc = SourceLocationCopy(stmt->start_loc);
  if (node->end_loc == nullptr) node->end_loc = SourceLocationCopy(stmt->end_loc);
}

void PSTreeNodeExtendTo(PSTreeNode *node, const PartialStmt *stmt) {
  if (node == nullptr || stmt == nullptr || stmt->start_loc == nullptr || stmt->end_loc == nullptr) {
    return;
  }
  if (node->start_loc == nullptr) node->start_loc = SourceLocationCopy(stmt->start_loc);
  SourceLocationAssign(&node->end_loc, stmt->end_loc);
}

// ---- Release -----------------------------------------------------------------------

namespace {

void CaseValuesFree(PSCaseValue *values) {
  while (values != nullptr) {
    PSCaseValue *next = values->next;
    SourceLocationFree(values->loc);
    free(values);
    values = next;
  }
}

// Releases the node's own parts; its sub-chains go onto the work list, so
// that deep trees release without deep recursion.
void NodePartsFree(PSTreeNode *node, std::vector<PSTreeNode *> *chains) {
  // There is no default case; each known kind returns, so reaching the fatal error below means the
  // kind field holds an unknown value.
  switch (static_cast<PSTreeNodeKind>(node->kind)) {
    // The target pointers of jumps and returns are left alone, since they point at slots that live
    // in other nodes.
    case PSN_SIMPLE:
    case PSN_BREAK:
    case PSN_LABEL:
    case PSN_CONTINUE:
    case PSN_RETURN:
      PartialStmtFree(node->stmt);
      return;
    // States and scopes are still present here if the goto was not transferred; PSTreeGotoTransfer
    // nulls both after moving them, so they are not freed twice.
    case PSN_GOTO:
      PartialStmtFree(node->stmt);
      SymStateFree(node->go.states);
      ExecStateScopeListFree(node->go.scopes);
      return;
    case PSN_WHILE:
    case PSN_FOR:
    case PSN_DO_WHILE:
      PartialStmtFree(node->stmt);
      PartialStmtFree(node->loop.inv);
      chains->push_back(node->loop.body);
      return;
    case PSN_IF:
      PartialStmtFree(node->stmt);
      chains->push_back(node->branch.then_branch);
      chains->push_back(node->branch.else_branch);
      return;
    case PSN_BRANCH_HEAD:
    case PSN_END:
      return;
    case PSN_SWITCH:
      PartialStmtFree(node->stmt);
      chains->push_back(node->sw.body);
      SourceLocationFree(node->sw.default_loc);
      CaseValuesFree(node->sw.values);
      return;
    case PSN_CASE:
      PartialStmtFree(node->case_node.piece);
      chains->push_back(node->case_node.body);
      return;
    case PSN_DEFAULT:
      chains->push_back(node->dflt.body);
      return;
    case PSN_BLOCK:
      chains->push_back(node->block.body);
      return;
  }
  FatalInternalError("PSTreeNodeFree: unknown node kind %d", node->kind);
}

// The sub-chain pointers are copied onto the work list before the node is freed, so the list does
// not depend on the node's memory. The node's next link is not followed.
void NodeFree(PSTreeNode *node, std::vector<PSTreeNode *> *chains) {
  NodePartsFree(node, chains);
  SourceLocationFree(node->start_loc);
  SourceLocationFree(node->end_loc);
  free(node);
}

// Finishes one chain while the bodies found in it queue up. For an if whose then and else bodies
// are pushed in that order, the else body is released first. Null chains on the list are skipped
// by the inner loop.
void ChainsFree(std::vector<PSTreeNode *> *chains) {
  while (!chains->empty()) {
    PSTreeNode *chain = chains->back();
    chains->pop_back();
    while (chain != nullptr) {
      PSTreeNode *next = chain->next;
      NodeFree(chain, chains);
      chain = next;
    }
  }
}

}  // namespace

// Siblings along next survive, and a predecessor would keep a dangling link, so the node should be
// a root or already unlinked from its chain.
void PSTreeNodeFree(PSTreeNode *node) {
  if (node == nullptr) return;
  std::vector<PSTreeNode *> chains;
  NodeFree(node, &chains);
  ChainsFree(&chains);
}

void PSTreeNodeListFree(PSTreeNode *chain) {
  std::vector<PSTreeNode *> chains{chain};
  ChainsFree(&chains);
}

// ---- Control contexts ----------------------------------------------------------------

namespace {

// The contexts whose node's range grows with the statements inside them.
bool ExtendsWithStatements(int32_t kind) {
  // The kinds that return false keep something other than a node in the entry's union, or nothing
  // at all, so their node member must not be read. The do-while condition and the state after a
  // then branch count because they hold the construct's node again.
  switch (static_cast<ControlKind>(kind)) {
    case CT_VIRTUAL:
    case CT_WHILE:
    case CT_FOR:
    case CT_DO_WHILE:
    case CT_DO_WHILE_COND:
    case CT_SWITCH:
    case CT_IF_THEN:
    case CT_IF_AFTER_THEN:
    case CT_IF_ELSE:
    case CT_CASE:
    case CT_DEFAULT:
      return true;
    case CT_FUNC:
    case CT_DO_WHILE_END:
    case CT_INV_PENDING:
      return false;
  }
  return false;
}

// A case label ends the case before it, so it must not stretch that earlier case's range.
bool StopsAtLabels(int32_t kind) { return kind == CT_CASE || kind == CT_DEFAULT; }

// The end of the last statement that extended the popped entry's node.
void SettleEnd(ControlContext *ctx, const ControlEntry *entry) {
  if (!ExtendsWithStatements(entry->kind)) return;
  // An entry that met no statement keeps its node's end as it was. It still has to leave the
  // count, or ControlContextExtend would go on walking the stack for an entry that is gone.
  if (!entry->started) {
    ctx->unstarted--;
    return;
  }
  // For "case 1: x; case 2:", the latest end is that of the second label, but the first case must
  // end at x, which last_body_end holds.
  bool body_only = StopsAtLabels(entry->kind);
  const SourceLocation *end = body_only ? ctx->last_body_end : ctx->last_end;
  int64_t at = body_only ? ctx->last_body_end_at : ctx->last_end_at;
  // An entry pushed when the count was 5 ignores an end recorded at 5, which lies before it, and
  // accepts one recorded at 6.
  if (end == nullptr || at <= entry->opened_at || entry->node == nullptr) return;
  SourceLocationAssign(&entry->node->end_loc, end);
}

// Keeps all of the context's counters and shortcuts in step with the stack; PopEntry undoes the
// same steps, so a change here needs its counterpart there.
ControlEntry *Push(ControlContext *ctx, ControlKind kind, bool numbered) {
  if (ctx->entries >= kParseMaxDepth) {
    FatalSyntaxError("Statement nesting is deeper than the limit of %d levels", kParseMaxDepth);
  }
  ControlEntry *entry = static_cast<ControlEntry *>(calloc(1, sizeof(ControlEntry)));
  if (entry == nullptr) FatalInternalError("Failure in malloc control stack.");
  entry->kind = kind;
  // The counter is not wound back on a pop, so two scopes opened one after the other get different
  // ids and jump paths can tell them apart.
  entry->id = numbered ? ctx->next_entry_id++ : 0;
  entry->below = ctx->top;
  // Marks which statements came before the entry; SettleEnd compares against it.
  entry->opened_at = ctx->statements;
  ctx->top = entry;
  ctx->entries++;
  if (ControlKindOpensScope(kind)) ctx->scopes++;
  if (ExtendsWithStatements(kind)) ctx->unstarted++;
  if (kind == CT_FUNC) ctx->func = entry;
  // Taken after the increment above, so it includes the entry itself: a CT_FUNC at the bottom
  // records 1 and a CT_WHILE directly on it records 2.
  entry->scopes_at = ctx->scopes;
  bool loop = kind == CT_WHILE || kind == CT_FOR || kind == CT_DO_WHILE;
  // A switch becomes the break target but not the loop. For a switch inside a while, break_target
  // is the switch and loop is still the while; popping the switch makes the while the break target
  // again.
  if (loop || kind == CT_SWITCH) {
    entry->outer_break_target = ctx->break_target;
    ctx->break_target = entry;
  }
  if (loop) {
    entry->outer_loop = ctx->loop;
    ctx->loop = entry;
  }
  return entry;
}

// Used for numbered entries that carry a node and need no further setup.
void PushNode(ControlContext *ctx, ControlKind kind, PSTreeNode *node, uint8_t is_virtual) {
  ControlEntry *entry = Push(ctx, kind, true);
  entry->node = node;
  entry->is_virtual = is_virtual;
}

// The nodes named by the records belong to the tree and are not touched.
void JumpRecordsFree(JumpRecord *list) {
  while (list != nullptr) {
    JumpRecord *next = list->next;
    free(list->name);
    free(list->path);
    free(list);
    list = next;
  }
}

}  // namespace

// Stores into the union's states member, so this entry's node must not be read.
void ControlContextPushFunc(ControlContext *ctx, SymState **return_slot) {
  Push(ctx, CT_FUNC, true)->states = return_slot;
}

void ControlContextPushVirtual(ControlContext *ctx, PSTreeNode *block, uint8_t is_virtual) {
  PushNode(ctx, CT_VIRTUAL, block, is_virtual);
}

void ControlContextPushWhile(ControlContext *ctx, PSTreeNode *node) {
  PushNode(ctx, CT_WHILE, node, 1);
}

void ControlContextPushFor(ControlContext *ctx, PSTreeNode *node) { PushNode(ctx, CT_FOR, node, 1); }

void ControlContextPushDoWhile(ControlContext *ctx, PSTreeNode *node) {
  PushNode(ctx, CT_DO_WHILE, node, 1);
}

// Carries the do node a second time, so the statement with the condition still extends the loop's
// range after the body's entry has gone. It opens no scope, hence no id.
void ControlContextPushDoWhileCond(ControlContext *ctx, PSTreeNode *do_node) {
  Push(ctx, CT_DO_WHILE_COND, false)->node = do_node;
}

void ControlContextPushDoWhileEnd(ControlContext *ctx) { Push(ctx, CT_DO_WHILE_END, false); }

// The entry owns inv until ControlContextTakePendingInv hands it on or ControlContextFree releases
// it.
void ControlContextPushInvPending(ControlContext *ctx, PartialStmt *inv) {
  Push(ctx, CT_INV_PENDING, false)->inv = inv;
}

void ControlContextPushSwitch(ControlContext *ctx, PSTreeNode *node) {
  ControlEntry *entry = Push(ctx, CT_SWITCH, true);
  entry->node = node;
  entry->dead_zone = 1;
  entry->is_virtual = 1;
}

void ControlContextPushCase(ControlContext *ctx, PSTreeNode *node) {
  PushNode(ctx, CT_CASE, node, 0);
}

void ControlContextPushDefault(ControlContext *ctx, PSTreeNode *node) {
  PushNode(ctx, CT_DEFAULT, node, 0);
}

void ControlContextPushIfThen(ControlContext *ctx, PSTreeNode *if_node) {
  PushNode(ctx, CT_IF_THEN, if_node, 1);
}

// Keeps the if at hand after its then branch has ended, while it is still open whether an else
// follows.
void ControlContextPushIfAfterThen(ControlContext *ctx, PSTreeNode *if_node) {
  Push(ctx, CT_IF_AFTER_THEN, false)->node = if_node;
}

void ControlContextPushIfElse(ControlContext *ctx, PSTreeNode *if_node) {
  PushNode(ctx, CT_IF_ELSE, if_node, 1);
}

namespace {

// settle: write the end of the entry's node; not when the whole context is
// freed, as the tree may be gone by then.
void PopEntry(ControlContext *ctx, bool settle) {
  ControlEntry *top = ctx->top;
  if (top == nullptr) return;
  if (settle) {
    // SettleEnd lowers the unstarted count itself, so the other branch does it just for the case
    // where settling is skipped.
    SettleEnd(ctx, top);
  } else if (ExtendsWithStatements(top->kind) && !top->started) {
    ctx->unstarted--;
  }
  ctx->top = top->below;
  ctx->entries--;
  if (ControlKindOpensScope(top->kind)) ctx->scopes--;
  // The links saved by Push are restored only when the entry leaving is the current target;
  // popping an if inside a loop changes neither.
  if (top == ctx->break_target) ctx->break_target = top->outer_break_target;
  if (top == ctx->loop) ctx->loop = top->outer_loop;
  // No outer function link is saved, so the next CT_FUNC is looked up by walking down; in the
  // usual stack with one at the bottom the result is null.
  if (top == ctx->func) {
    ctx->func = nullptr;
    for (ControlEntry *e = ctx->top; e != nullptr && ctx->func == nullptr; e = e->below) {
      if (e->kind == CT_FUNC) ctx->func = e;
    }
  }
  // A pending invariant is not released here, so it has to be taken or freed before its entry is
  // popped.
  free(top);
}

}  // namespace

void ControlContextPop(ControlContext *ctx) { PopEntry(ctx, true); }

// Records the statement's end once in the context instead of writing it to each open node;
// SettleEnd copies it to the nodes as their entries close.
void ControlContextExtend(ControlContext *ctx, const PartialStmt *stmt) {
  // A statement without both locations is not counted either, so the counts match the recorded
  // ends.
  if (stmt == nullptr || stmt->start_loc == nullptr || stmt->end_loc == nullptr) return;
  bool label = stmt->kind == PS_CASE || stmt->kind == PS_DEFAULT;
  ctx->statements++;
  SourceLocationAssign(&ctx->last_end, stmt->end_loc);
  ctx->last_end_at = ctx->statements;
  if (!label) {
    SourceLocationAssign(&ctx->last_body_end, stmt->end_loc);
    ctx->last_body_end_at = ctx->statements;
  }
  // Only the entries not extended before need the walk; they lie near the top.
  for (ControlEntry *e = ctx->top; e != nullptr && ctx->unstarted > 0; e = e->below) {
    // Skips instead of stopping, because an entry further down may still be unstarted. A case
    // passed over by a label stays in the count and is started by its first body statement.
    if (!ExtendsWithStatements(e->kind) || e->started || (label && StopsAtLabels(e->kind))) {
      continue;
    }
    // Fills the start for good, while the end written here is provisional and is replaced at the
    // pop. With a while and its if both new, the first statement starts both and the count drops
    // from 2 to 0, so the next statement needs no walk.
    PSTreeNodeExtendTo(e->node, stmt);
    e->started = 1;
    ctx->unstarted--;
  }
}

// Looks at the top entry alone, so the invariant must be taken before anything else is pushed over
// it. The caller owns the result.
PartialStmt *ControlContextTakePendingInv(ControlContext *ctx) {
  if (ctx->top == nullptr || ctx->top->kind != CT_INV_PENDING) return nullptr;
  PartialStmt *inv = ctx->top->inv;
  ctx->top->inv = nullptr;
  ControlContextPop(ctx);
  return inv;
}

// Touches no tree node while unwinding, so the tree may be released before or after the context.
void ControlContextFree(ControlContext *ctx) {
  if (ctx == nullptr) return;
  while (ctx->top != nullptr) {
    // A pending invariant is owned by its entry until its loop takes it.
    if (ctx->top->kind == CT_INV_PENDING) PartialStmtFree(ctx->top->inv);
    PopEntry(ctx, false);
  }
  JumpRecordsFree(ctx->labels);
  JumpRecordsFree(ctx->gotos);
  SourceLocationFree(ctx->last_end);
  SourceLocationFree(ctx->last_body_end);
  free(ctx);
}

namespace {

// Indexed by ControlKind, so the order must follow the enum: kind 7 gives "CT_INV_PENDING". A new
// kind needs an entry here and a new upper bound in ControlContextDump.
const char *const kControlKindNames[] = {
    "CT_FUNC",         "CT_VIRTUAL",      "CT_WHILE",       "CT_FOR",           "CT_DO_WHILE",
    "CT_DO_WHILE_COND", "CT_DO_WHILE_END", "CT_INV_PENDING", "CT_SWITCH",        "CT_CASE",
    "CT_DEFAULT",      "CT_IF_THEN",      "CT_IF_AFTER_THEN", "CT_IF_ELSE",
};

const char *YesNo(uint8_t flag) { return flag ? "yes" : "no"; }

// The kind decides which union member is read; the function entry prints its slot address and the
// pending one its statement, not a node.
void DumpEntry(const ControlEntry *e, FILE *out) {
  switch (static_cast<ControlKind>(e->kind)) {
    case CT_FUNC:
      fprintf(out, " (func_info @ %p)", static_cast<void *>(e->states));
      return;
    case CT_VIRTUAL:
      fprintf(out, " (virtual_node @ %p, virtual=%s)", static_cast<void *>(e->node),
              YesNo(e->is_virtual));
      return;
    case CT_WHILE:
      fprintf(out, " (while_node @ %p, virtual=%s)", static_cast<void *>(e->node),
              YesNo(e->is_virtual));
      return;
    case CT_FOR:
      fprintf(out, " (for_node @ %p, virtual=%s)", static_cast<void *>(e->node),
              YesNo(e->is_virtual));
      return;
    case CT_DO_WHILE:
      fprintf(out, " (do_while_node @ %p, virtual=%s)", static_cast<void *>(e->node),
              YesNo(e->is_virtual));
      return;
    case CT_DO_WHILE_COND:
      fprintf(out, " (do_while_node @ %p)", static_cast<void *>(e->node));
      return;
    case CT_DO_WHILE_END:
      return;
    case CT_INV_PENDING:
      fprintf(out, " (pending_inv @ %p)", static_cast<void *>(e->inv));
      return;
    case CT_SWITCH:
      fprintf(out, " (switch_node @ %p, dead_zone=%s, virtual=%s)", static_cast<void *>(e->node),
              YesNo(e->dead_zone), YesNo(e->is_virtual));
      return;
    case CT_CASE:
      fprintf(out, " (case_node @ %p)", static_cast<void *>(e->node));
      return;
    case CT_DEFAULT:
      fprintf(out, " (default_node @ %p)", static_cast<void *>(e->node));
      return;
    case CT_IF_THEN:
    case CT_IF_ELSE:
      fprintf(out, " (if_node @ %p, virtual=%s)", static_cast<void *>(e->node),
              YesNo(e->is_virtual));
      return;
    case CT_IF_AFTER_THEN:
      fprintf(out, " (if_node @ %p)", static_cast<void *>(e->node));
      return;
  }
  // An unknown kind has been named "UNKNOWN" already and has no details.
}

}  // namespace

void ControlContextDump(const ControlContext *ctx, FILE *out) {
  if (ctx == nullptr) {
    fputs("control_context is NULL\n", out);
    return;
  }
  fputs("\n========== Control Context Stack ==========\n\n", out);
  if (ctx->top == nullptr) fputs("Stack is empty\n", out);
  int32_t j = 0;
  for (const ControlEntry *e = ctx->top; e != nullptr; e = e->below, j++) {
    // The range is tested before the kind is used as an index. CT_IF_ELSE must stay the last kind
    // for this to hold.
    bool known = e->kind >= 0 && e->kind <= CT_IF_ELSE;
    // An empty string padded to width 2 * j makes the indent, so the top entry starts at the
    // margin and entry 3 is indented by six blanks.
    fprintf(out, "%*s[%d] %s", 2 * j, "", j, known ? kControlKindNames[e->kind] : "UNKNOWN");
    if (known) DumpEntry(e, out);
    fputc('\n', out);
  }
  fputs("==========================================\n\n", out);
}

// ---- Builder life cycle ----------------------------------------------------------------

ASTBuilder *ASTBuilderNew(PSTreeNode **root) {
  ASTBuilder *builder = static_cast<ASTBuilder *>(calloc(1, sizeof(ASTBuilder)));
  if (builder == nullptr) FatalInternalError("Failure in malloc ASTBuilder.");
  ControlContext *ctx = static_cast<ControlContext *>(calloc(1, sizeof(ControlContext)));
  if (ctx == nullptr) FatalInternalError("Failure in malloc control context.");
  // Both counters must be set before the first push, which takes id 1 for the function and leaves
  // 0 to mean unnumbered.
  ctx->next_entry_id = 1;
  ctx->next_jump_id = 1;
  builder->root = PSTreeNodeBlock(0);
  // The root has to exist by now, as its block's slot is where the function's return states
  // gather.
  ControlContextPushFunc(ctx, &builder->root->block.states);
  builder->cursor = builder->root->block.body;
  builder->context = ctx;
  // Matches the one scope that the CT_FUNC entry has just opened in the context.
  builder->scope_count = 1;
  if (root != nullptr) *root = builder->root;
  return builder;
}

// The builder's pointer to the root is lost here, so whoever needs the tree must have fetched it
// before.
void ASTBuilderFree(ASTBuilder *builder) {
  if (builder == nullptr) return;
  ControlContextFree(builder->context);
  free(builder);
}

PSTreeNode *ASTBuilderRoot(const ASTBuilder *builder) {
  return builder != nullptr ? builder->root : nullptr;
}

// Answers from the running count of unresolved gotos, without going through the goto records.
bool ASTBuilderHasPendingGotos(const ASTBuilder *builder) {
  return builder != nullptr && builder->context != nullptr && builder->context->unresolved > 0;
}

// ---- Goto transfer ------------------------------------------------------------------------

namespace {

// The executor's state move along a jump, through the hook it installs.
void ControlFlowExec(SymState *states, SymState **target, ExecStateScope *scopes, SymbolEnv *env) {
  if (control_flow_exec == nullptr) {
    FatalInternalError("ControlFlowExec is not installed: only the executor moves states along a jump");
  }
  control_flow_exec(states, target, scopes, env);
}

}  // namespace

void PSTreeSetStateOps(const PSTreeStateOps *ops) {
  // Passing null puts the empty table back; trees that still hold goto states or scopes then can
  // no longer be released without a fatal error.
  state_ops = ops != nullptr ? *ops : PSTreeStateOps{};
}

void PSTreeSetControlFlowExec(ControlFlowExecHook hook) { control_flow_exec = hook; }

// May be called again for the same label: gotos already moved have null states and are passed
// over, while those that gained states since are moved.
void PSTreeGotoTransfer(ASTBuilder *builder, PSTreeNode *label, SymbolEnv *env) {
  if (builder == nullptr || builder->context == nullptr || label == nullptr ||
      label->kind != PSN_LABEL) {
    return;
  }
  // Gotos are matched by the address of this slot, not by label name. An unresolved goto has a
  // null target and so does not match.
  SymState **slot = &label->label.states;
  for (JumpRecord *rec = builder->context->gotos; rec != nullptr; rec = rec->next) {
    PSTreeNode *go = rec->node;
    // The order of the tests matters: the kind is checked before the goto fields of the union are
    // read, and the state operations are needed just for gotos that target this label.
    if (go == nullptr || go->kind != PSN_GOTO || go->go.target != slot ||
        SymStateIsEmpty(go->go.states)) {
      continue;
    }
    // The scopes the goto leaves are the innermost exit-depth frames.
    ExecStateScope *left = go->go.scopes;
    ExecStateScope *last = nullptr;
    ExecStateScope *frame = left;
    // With frames A, B, C and exit depth 2, the loop ends with last at B and frame at C. With
    // depth 0 it does not run, and last stays null.
    for (int32_t i = 0; i < go->go.exit_depth; i++) {
      if (frame == nullptr) FatalInternalError("goto scope snapshot is shorter than exit depth.");
      last = frame;
      frame = *NextScope(frame);
    }
    ExecStateScope *rest = frame;
    // Cuts the chain so that the hook sees just the frames being left, A and B in that example;
    // the frames from C outward stay in force at the label.
    if (last != nullptr) *NextScope(last) = nullptr;
    ControlFlowExec(go->go.states, slot, last != nullptr ? left : nullptr, env);
    // The hook has taken the states over. Clearing the pointer keeps NodePartsFree from freeing
    // them again.
    go->go.states = nullptr;
    // The chain is rejoined before it is freed; otherwise C and the frames beyond it would be
    // lost.
    if (last != nullptr) *NextScope(last) = rest;
    ExecStateScopeListFree(go->go.scopes);
    go->go.scopes = nullptr;
  }
}

// Push and PopEntry both ask this to raise and lower the scope count, so the answer for a kind
// must not change while it is on the stack.
bool ControlKindOpensScope(int32_t kind) {
  switch (static_cast<ControlKind>(kind)) {
    case CT_FUNC:
    case CT_VIRTUAL:
    case CT_WHILE:
    case CT_FOR:
    case CT_DO_WHILE:
    case CT_SWITCH:
    case CT_CASE:
    case CT_DEFAULT:
    case CT_IF_THEN:
    case CT_IF_ELSE:
      return true;
    // These kinds are bookkeeping between parts of a construct and stand for no C scope of their
    // own, so they do not add to the scope count.
    case CT_DO_WHILE_COND:
    case CT_DO_WHILE_END:
    case CT_INV_PENDING:
    case CT_IF_AFTER_THEN:
      return false;
  }
  return false;
}
