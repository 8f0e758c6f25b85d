// Statement trees (PSTree) of function bodies and their builder.
//
// The statement pieces of a body (PartialStmt) arrive flat, one at a time, in
// source order. ASTBuilderAddStmt links each into a tree that has the nesting
// of the C statements: a chain is a body (a branch head, one node per
// statement or construct, an end node once the body is closed), and the node
// of a construct stands in its enclosing chain. A stack of control contexts
// decides where single-statement bodies end, gives break, continue, return
// and goto their target slots and the number of contexts they leave, lowers
// switch into case blocks and attaches loop invariants to their loops.
// Placement errors end the run as fatal syntax errors.
//
// Ownership: the builder takes over every piece it is given. Pieces the tree
// does not keep are released at once: block braces, `do`, `else`,
// `default`, the shell of a `for` (its statements move into the tree) and the
// `;` that ends a do-while. The tree owns the pieces it keeps, its nodes and
// the goto state sets and scope snapshots; the state slots of labels, loops,
// switches and blocks belong to the executor. ASTBuilderFree releases the
// builder and its contexts, never the tree (PSTreeNodeFree does).
//
// Nesting is bounded at kParseMaxDepth control contexts, so that passes
// over a tree may recurse once per level; release and printing do not.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frontend/partial_stmt.h"

struct ExecStateScope;
struct SymState;
struct SymbolEnv;

enum PSTreeNodeKind : int32_t {
  PSN_SIMPLE = 0,        // stmt: any piece without a construct of its own
  PSN_BREAK = 1,         // stmt; jump.target, jump.exit_depth
  PSN_GOTO = 2,          // stmt; go.target (null until the label is known), go.exit_depth,
                         // go.states, go.scopes
  PSN_LABEL = 3,         // stmt; label.states
  PSN_CONTINUE = 4,      // stmt; jump.target, jump.exit_depth
  PSN_RETURN = 5,        // stmt; ret.target
  PSN_WHILE = 6,         // stmt (PS_WHILE); loop.*
  PSN_FOR = 7,           // stmt (PS_FOR_COND_STEP); loop.*
  PSN_DO_WHILE = 8,      // stmt (the PS_WHILE condition, null until it arrives); loop.*
  PSN_IF = 9,            // stmt (PS_IF); branch.then_branch, branch.else_branch
  PSN_BRANCH_HEAD = 10,  // open_body
  PSN_END = 11,          // none
  PSN_SWITCH = 12,       // stmt (PS_SWITCH); sw.*
  PSN_CASE = 13,         // case_node.piece (PS_CASE), case_node.body; stmt stays null
  PSN_DEFAULT = 14,      // dflt.body
  PSN_BLOCK = 15,        // block.body, block.states
};

// One case value of a switch, newest first.
struct PSCaseValue {
  uint64_t value;        // converted to the switch's promoted type when it is known
  SourceLocation *loc;   // owned copy of the label's location, may be null
  PSCaseValue *next;
};

struct PSTreeNode {
  int32_t kind;  // PSTreeNodeKind
  SourceLocation *start_loc;  // owned, may be null
  SourceLocation *end_loc;    // owned, may be null
  uint8_t open_body;  // PSN_BRANCH_HEAD: 1 while its body has not been opened by a brace
  PartialStmt *stmt;  // owned, may be null
  union {
    struct { SymState **target; int32_t exit_depth; } jump;
    struct {
      SymState **target;
      int32_t exit_depth;
      SymState *states;        // owned; null is empty
      ExecStateScope *scopes;  // owned snapshot, innermost first
    } go;
    struct { SymState *states; } label;
    struct { SymState **target; } ret;
    struct {
      PartialStmt *inv;  // owned PS_INV; an empty one when none was written
      PSTreeNode *body;
      SymState *break_states;
      SymState *continue_states;
      uint8_t flag;
    } loop;
    struct { PSTreeNode *then_branch; PSTreeNode *else_branch; } branch;
    struct {
      PSTreeNode *body;
      SourceLocation *default_loc;  // owned; set by the first default label
      PSCaseValue *values;          // owned
      SymState *break_states;
    } sw;
    struct { PartialStmt *piece; PSTreeNode *body; } case_node;
    struct { PSTreeNode *body; } dflt;
    struct { PSTreeNode *body; SymState *states; } block;
  };
  PSTreeNode *next;
};

// ---- Nodes ---------------------------------------------------------------------

// Each constructor sets the statement (taken over) and copies its locations;
// state slots start empty. Structure nodes get their body heads (open_body 1,
// except for PSTreeNodeBlock, which is told). Heads and ends are located at
// the current source location.
PSTreeNode *PSTreeNodeSimple(PartialStmt *stmt);
PSTreeNode *PSTreeNodeBreak(PartialStmt *stmt, SymState **target, int32_t exit_depth);
PSTreeNode *PSTreeNodeGoto(PartialStmt *stmt);
PSTreeNode *PSTreeNodeLabel(PartialStmt *stmt);
PSTreeNode *PSTreeNodeContinue(PartialStmt *stmt, SymState **target, int32_t exit_depth);
PSTreeNode *PSTreeNodeReturn(PartialStmt *stmt, SymState **target);
PSTreeNode *PSTreeNodeWhile(PartialStmt *stmt, PartialStmt *inv);
PSTreeNode *PSTreeNodeFor(PartialStmt *cond_step, PartialStmt *inv);
PSTreeNode *PSTreeNodeDoWhile();
PSTreeNode *PSTreeNodeIf(PartialStmt *stmt);
PSTreeNode *PSTreeNodeBranchHead(uint8_t open_body);
PSTreeNode *PSTreeNodeEnd();
PSTreeNode *PSTreeNodeSwitch(PartialStmt *stmt);
PSTreeNode *PSTreeNodeCase(PartialStmt *piece);
PSTreeNode *PSTreeNodeDefault();
PSTreeNode *PSTreeNodeBlock(uint8_t open_body);

// Appends node at the end of the chain that starts at chain; returns node.
PSTreeNode *PSTreeNodeAppend(PSTreeNode *chain, PSTreeNode *node);

// Locations: Set replaces both by copies of the node's own statement's
// (empty without one); Fill copies into empty slots only; ExtendTo fills an
// empty start and replaces the end. Fill and ExtendTo do nothing unless the
// statement has both locations.
void PSTreeNodeSetLocations(PSTreeNode *node);
void PSTreeNodeFillLocations(PSTreeNode *node, const PartialStmt *stmt);
void PSTreeNodeExtendTo(PSTreeNode *node, const PartialStmt *stmt);

void PSTreeNodeFree(PSTreeNode *node);      // with its sub-chains; null is fine
void PSTreeNodeListFree(PSTreeNode *chain);  // every node along next

// ---- Control contexts ---------------------------------------------------------

enum ControlKind : int32_t {
  CT_FUNC = 0,           // states: the root's state slot (return target)
  CT_VIRTUAL = 1,        // node: a PSN_BLOCK; is_virtual (for scope, virtual else: 1; brace: 0)
  CT_WHILE = 2,          // node; is_virtual
  CT_FOR = 3,            // node; is_virtual
  CT_DO_WHILE = 4,       // node; is_virtual
  CT_DO_WHILE_COND = 5,  // node: the do node; id 0
  CT_DO_WHILE_END = 6,   // none; id 0
  CT_INV_PENDING = 7,    // inv: the pending PS_INV; id 0
  CT_SWITCH = 8,         // node; dead_zone, is_virtual
  CT_CASE = 9,           // node
  CT_DEFAULT = 10,       // node
  CT_IF_THEN = 11,       // node: the PSN_IF; is_virtual
  CT_IF_AFTER_THEN = 12, // node: the PSN_IF; id 0
  CT_IF_ELSE = 13,       // node: the PSN_IF; is_virtual
};

struct ControlEntry {
  int32_t kind;  // ControlKind
  int32_t id;
  ControlEntry *below;
  union {
    PSTreeNode *node;
    SymState **states;
    PartialStmt *inv;  // owned while pending
  };
  uint8_t is_virtual;  // 1 while a loop or branch body has not been opened by a brace
  uint8_t dead_zone;   // CT_SWITCH: 1 until the first case or default
  uint8_t started;     // a statement has extended its node (ControlContextExtend)
  int64_t opened_at;   // the context's statement count when it was pushed
  int32_t scopes_at;   // the context's scope count with this entry pushed
  // Loops and switches: the innermost break (loop) target below this one.
  ControlEntry *outer_break_target;
  ControlEntry *outer_loop;
};

// A goto or label as the builder saw it. path holds the ids of the enclosing
// scope-making entries, outermost first.
struct JumpRecord {
  char *name;  // owned
  PSTreeNode *node;
  int32_t id;
  int32_t *path;  // owned
  int32_t depth;  // entries of path
  JumpRecord *next;
};

// The contexts that open a scope of their own (in the environment, and on the
// path of a goto or label); other kinds and unknown codes do not.
bool ControlKindOpensScope(int32_t kind);

struct ControlContext {
  ControlEntry *top;
  int32_t next_entry_id;  // CT_FUNC gets 1
  int32_t next_jump_id;   // shared by labels and gotos, from 1
  int32_t unresolved;     // gotos whose label has not appeared yet
  int32_t entries;        // entries on the stack
  int32_t scopes;         // entries on the stack that open a scope
  ControlEntry *func;     // the innermost CT_FUNC entry, or null
  // The innermost loop or switch (what a break leaves) and the innermost
  // loop (what a continue repeats), or null; a break or continue then needs
  // no walk down the stack.
  ControlEntry *break_target;
  ControlEntry *loop;
  JumpRecord *labels;     // newest first
  JumpRecord *gotos;      // in source order
  JumpRecord *last_goto;  // the end of gotos (null: walk to it)
  // Location ranges of the open constructs (ControlContextExtend): the
  // statements seen, how many entries have not been extended yet, and the end
  // of the latest statement and of the latest one that is not a case label,
  // with their counts.
  int64_t statements;
  int32_t unstarted;
  SourceLocation *last_end;       // owned
  int64_t last_end_at;
  SourceLocation *last_body_end;  // owned
  int64_t last_body_end_at;
};

// Every open construct's range grows to cover the statement (a case label
// does not belong to the case before it), as PSTreeNodeExtendTo would make
// it. A construct's start is filled by the first statement it meets; its end
// is written when its entry is popped, so a statement costs the same however
// deeply it is nested.
void ControlContextExtend(ControlContext *ctx, const PartialStmt *stmt);

// Push operations: the entry takes the next entry id unless its kind has id
// 0. A stack deeper than kParseMaxDepth is a fatal syntax error.
void ControlContextPushFunc(ControlContext *ctx, SymState **return_slot);
void ControlContextPushVirtual(ControlContext *ctx, PSTreeNode *block, uint8_t is_virtual);
void ControlContextPushWhile(ControlContext *ctx, PSTreeNode *node);
void ControlContextPushFor(ControlContext *ctx, PSTreeNode *node);
void ControlContextPushDoWhile(ControlContext *ctx, PSTreeNode *node);
void ControlContextPushDoWhileCond(ControlContext *ctx, PSTreeNode *do_node);
void ControlContextPushDoWhileEnd(ControlContext *ctx);
void ControlContextPushInvPending(ControlContext *ctx, PartialStmt *inv);
void ControlContextPushSwitch(ControlContext *ctx, PSTreeNode *node);
void ControlContextPushCase(ControlContext *ctx, PSTreeNode *node);
void ControlContextPushDefault(ControlContext *ctx, PSTreeNode *node);
void ControlContextPushIfThen(ControlContext *ctx, PSTreeNode *if_node);
void ControlContextPushIfAfterThen(ControlContext *ctx, PSTreeNode *if_node);
void ControlContextPushIfElse(ControlContext *ctx, PSTreeNode *if_node);

void ControlContextPop(ControlContext *ctx);  // an empty stack is left alone
// The statement of a top CT_INV_PENDING (the entry is popped), else null.
PartialStmt *ControlContextTakePendingInv(ControlContext *ctx);
// Entries, a pending invariant, then the label and goto records.
void ControlContextFree(ControlContext *ctx);  // null is fine
// The stack from the top, one line per entry, with the node addresses.
void ControlContextDump(const ControlContext *ctx, FILE *out);

// ---- Builder ---------------------------------------------------------------------

struct ASTBuilder {
  PSTreeNode *root;    // a PSN_BLOCK: the function
  PSTreeNode *cursor;  // the node after which the next statement is linked; null when complete
  ControlContext *context;
  int32_t scope_count;  // kept equal to the environment's open scopes by the statement checks
};

// A root block with a body head, a context holding CT_FUNC, the cursor on
// the head and scope count 1; *root receives the root.
ASTBuilder *ASTBuilderNew(PSTreeNode **root);
void ASTBuilderFree(ASTBuilder *builder);  // not the tree; null is fine
PSTreeNode *ASTBuilderRoot(const ASTBuilder *builder);
bool ASTBuilderHasPendingGotos(const ASTBuilder *builder);

// Links one statement (taken over); 1 when it was the function's closing
// brace, 0 otherwise. A goto still unresolved then is "Undefined label".
int32_t ASTBuilderAddStmt(ASTBuilder *builder, PartialStmt *stmt);
// Ends the then branch of every if that the statement does not continue
// with an else; the statement checks call it before they open scopes.
void ASTBuilderCloseIfWithoutElse(ASTBuilder *builder, const PartialStmt *stmt);

// Links stmt (taken over) after cursor; the new cursor, or null when the
// statement closed the function.
PSTreeNode *PSTreeLink(PSTreeNode *cursor, PartialStmt *stmt, ControlContext *ctx);
// Ends the single-statement bodies that a statement of the given kind just
// completed; the new cursor.
PSTreeNode *PSTreeCloseBodies(PSTreeNode *cursor, ControlContext *ctx, int32_t stmt_kind);

// The value of a case label written as an integer literal, an enumerator, or
// a unary or binary minus of such; false for every other expression.
bool CaseLabelConstValue(const ParsedExpr *e, uint64_t *value);

// For the executor: moves the states of every goto that targets this label
// (a PSN_LABEL) out of the contexts it leaves into the label's states.
void PSTreeGotoTransfer(ASTBuilder *builder, PSTreeNode *label, SymbolEnv *env);

// Goto nodes hold the executor's states and the snapshot of the scopes they
// leave; the tree knows neither, so it reaches them through these operations,
// which the executor's state module installs as it is linked in. A goto that
// holds states or scopes without them is a fatal internal error.
struct PSTreeStateOps {
  bool (*is_empty)(const SymState *states);
  void (*free_states)(SymState *states);
  void (*free_scopes)(ExecStateScope *chain);
  ExecStateScope **(*scope_next)(ExecStateScope *frame);  // the link to the next outer frame
};
void PSTreeSetStateOps(const PSTreeStateOps *ops);  // copied

// The executor's state move along a jump: takes over states, merges them
// into *target, leaving the given scopes. Without the executor installed the
// transfer stops with "ControlFlowExec is not installed: ...".
using ControlFlowExecHook = void (*)(SymState *states, SymState **target, ExecStateScope *scopes,
                                     SymbolEnv *env);
void PSTreeSetControlFlowExec(ControlFlowExecHook hook);  // null removes it

// ---- Text --------------------------------------------------------------------------

// The tree one line per node, indented by two blanks per level. Nodes that
// own a state slot (blocks, loops, switches, labels) are numbered "#N" in
// order, and jumps name their target by that number: "break; -> #2 break,
// exit 2". Caller frees.
char *PSTreeToString(const PSTreeNode *root);
void PSTreePrint(FILE *out, const PSTreeNode *root);
void PSTreePrintStdout(const PSTreeNode *root);
