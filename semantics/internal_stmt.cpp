// Construction and release of internal commands, statements and cases, the
// translation of checked commands, and FuncSpecDispose.
#include "semantics/internal_stmt.h"

#include <cstdlib>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/assertion.h"
#include "assertions/func_spec.h"
#include "common/diag.h"
#include "semantics/ctype.h"
#include "semantics/expr_checks.h"

namespace {

// Allocates with calloc and runs no constructor, so T has to be a plain struct for which all-zero
// bytes are a valid empty state. The release functions below rely on that: slots that a kind does
// not use stay null.
template <typename T>
T *Zeroed() {
  auto *p = static_cast<T *>(calloc(1, sizeof(T)));
  if (p == nullptr) FatalInternalError("Failure in malloc.");
  return p;
}

// Adds the reference that InternalCommandFree drops later. The parse tree or other caller keeps
// its own reference, so neither side depends on the other being released last.
CType *Hold(CType *type) {
  if (type != nullptr) type->references++;
  return type;
}

// Leaves value and all three type slots null. A constructor fills in only what its kind uses,
// which lets InternalCommandFree release every slot without looking at kind.
InternalCommand *NewCommand(InternalCommandKind kind, int32_t op, InternalExpr *expr) {
  auto *c = Zeroed<InternalCommand>();
  c->kind = kind;
  c->op = op;
  c->expr = expr;
  return c;
}

// The payload starts zeroed, and the caller must then fill the union member that belongs to kind.
// Kinds without a payload, such as break and skip, are complete as returned.
InternalStmt *NewStmt(InternalStmtKind kind) {
  auto *s = Zeroed<InternalStmt>();
  s->kind = kind;
  return s;
}

// Common builder for the three loop kinds, which share one union member. While and do-while pass
// null for init and step, so FreeLoop can treat all three alike.
InternalStmt *NewLoop(InternalStmtKind kind, AssertionList *inv, int32_t partial,
                      InternalCommand *init, InternalExpr *cond, InternalCommand *step,
                      InternalStmt *body) {
  InternalStmt *s = NewStmt(kind);
  s->loop.inv = inv;
  s->loop.partial = partial;
  s->loop.init = init;
  s->loop.cond = cond;
  s->loop.step = step;
  s->loop.body = body;
  return s;
}

// Used for both definitions and mere declarations of structs and unions; only the kind tells them
// apart. The record is stored as a plain pointer, so it must outlive the statement.
InternalStmt *NewRecordStmt(InternalStmtKind kind, RecordInfo *record) {
  InternalStmt *s = NewStmt(kind);
  s->record = record;
  return s;
}

InternalStmt *NewEnumStmt(InternalStmtKind kind, EnumInfo *enum_info) {
  InternalStmt *s = NewStmt(kind);
  s->enum_info = enum_info;
  return s;
}

// Parts may be missing, as in a for loop without a condition or any while loop, which has no init
// or step. They are passed on as null without a test here.
void FreeLoop(InternalStmt *s) {
  AssertionListFree(s->loop.inv);
  InternalCommandFree(s->loop.init);
  InternalExprFree(s->loop.cond);
  InternalCommandFree(s->loop.step);
  InternalStmtFree(s->loop.body);
}

// Releases what one statement owns apart from the rest of a sequence.
void FreeOwnedParts(InternalStmt *s) {
  // Kinds in the first group either have no payload or point to borrowed environment records, so
  // nothing is released for them. Moving one of them to a releasing case would free data that the
  // environment still uses.
  switch (static_cast<InternalStmtKind>(s->kind)) {
    case IS_DECL:
    case IS_TYPEDEF:
    case IS_BREAK:
    case IS_CONTINUE:
    case IS_SKIP:
    case IS_STRUCT_DEF:
    case IS_STRUCT_DECL:
    case IS_UNION_DEF:
    case IS_UNION_DECL:
    case IS_ENUM_DEF:
    case IS_ENUM_DECL:
      return;
    case IS_COMMAND:
      InternalCommandFree(s->command);
      return;
    case IS_SEQ:
      // Only first is released here. The rest link is picked up by InternalStmtFree, which reads
      // it before this call; releasing it here as well would free it twice.
      InternalStmtFree(s->seq.first);
      return;
    case IS_IF:
      InternalExprFree(s->if_stmt.cond);
      InternalStmtFree(s->if_stmt.then_branch);
      InternalStmtFree(s->if_stmt.else_branch);
      return;
    case IS_SWITCH:
      InternalExprFree(s->switch_stmt.expr);
      InternalCaseListFree(s->switch_stmt.cases);
      return;
    case IS_WHILE:
    case IS_DO_WHILE:
    case IS_FOR:
      FreeLoop(s);
      return;
    case IS_RETURN:
      InternalExprFree(s->ret);
      return;
    case IS_ASSERT:
      AssertionListFree(s->assertion.list);
      return;
    case IS_LOCAL_SPEC:
      // FuncSpecDispose handles a single specification, so the chain is walked here. The successor
      // has to be saved first because spec is gone after the call.
      for (FuncSpec *spec = s->specs; spec != nullptr;) {
        FuncSpec *next = spec->next;
        FuncSpecDispose(spec);
        spec = next;
      }
      return;
    case IS_DO_ANNOT:
    // The annotation text and the marker name share the text member and are both handed to free,
    // so the constructors must be given heap strings.
    case IS_PROOF_MARKER:
      free(s->text);
      return;
    case IS_BLOCK:
      InternalStmtFree(s->body);
      return;
  }
  // Reached only for a kind outside the enum, since each case returns. A new statement kind must
  // be added to the switch before it can be released.
  FatalInternalError("InternalStmtFree: unknown statement kind %d", s->kind);
}

}  // namespace

// ---- Commands -------------------------------------------------------------------

InternalCommand *InternalCommandExpr(InternalExpr *expr) { return NewCommand(IC_EXPR, 0, expr); }

// The target goes into the general expr slot and the source into value: for x += y, expr is x and
// value is y. Only two type slots are used, and types[2] stays null.
InternalCommand *InternalCommandAssign(int32_t op, InternalExpr *target, InternalExpr *value,
                                       CType *op_type, CType *target_type) {
  InternalCommand *c = NewCommand(IC_ASSIGN, op, target);
  c->value = value;
  c->types[0] = Hold(op_type);
  c->types[1] = Hold(target_type);
  return c;
}

// The operand is stored once in expr and value stays null. The three types are held separately, so
// passing the same CType for all of them adds three references, matched by three releases in
// InternalCommandFree.
InternalCommand *InternalCommandIncDec(int32_t code, InternalExpr *operand, CType *step_type,
                                       CType *one_type, CType *operand_type) {
  InternalCommand *c = NewCommand(IC_INCDEC, code, operand);
  c->types[0] = Hold(step_type);
  c->types[1] = Hold(one_type);
  c->types[2] = Hold(operand_type);
  return c;
}

// Needs no switch on kind, because slots that the kind leaves unused are null from allocation. A
// new owned field must be released here as well.
void InternalCommandFree(InternalCommand *command) {
  if (command == nullptr) return;
  InternalExprFree(command->expr);
  InternalExprFree(command->value);
  for (CType *type : command->types) CTypeRelease(type);
  free(command);
}

// Builds a separate command and leaves the parsed one unchanged. The type slots are copied as they
// stand, so the checks that fill them must have run before this call.
InternalCommand *TranslateParsedCommand(const ParsedCommand *command) {
  if (command == nullptr) {
    FatalSyntaxError("Missing parsed simple command while translating command");
  }
  switch (static_cast<ParsedCommandKind>(command->kind)) {
    case PC_EXPR:
      return InternalCommandExpr(ParsedExprToInternalExpr(command->expr.expr));
    case PC_ASSIGN: {
      // Both sides are translated into locals so that the left side always comes first. As direct
      // call arguments their order would be up to the compiler.
      InternalExpr *target = ParsedExprToInternalExpr(command->assign.left);
      InternalExpr *value = ParsedExprToInternalExpr(command->assign.right);
      return InternalCommandAssign(command->assign.op, target, value, command->assign.op_type,
                                   command->assign.target_type);
    }
    case PC_INCDEC:
      return InternalCommandIncDec(
          command->incdec.code, ParsedExprToInternalExpr(command->incdec.operand),
          command->incdec.step_type, command->incdec.one_type, command->incdec.operand_type);
  }
  // Control gets here only with an unknown kind. There is no return value after the call, so the
  // function depends on FatalInternalError not returning.
  FatalInternalError("TranslateParsedCommand: unknown command kind %d", command->kind);
}

// ---- Statements -----------------------------------------------------------------

InternalStmt *InternalStmtDecl(ProgVar *var) {
  InternalStmt *s = NewStmt(IS_DECL);
  s->var = var;
  return s;
}

InternalStmt *InternalStmtTypedef(TypeAliasInfo *alias) {
  InternalStmt *s = NewStmt(IS_TYPEDEF);
  s->alias = alias;
  return s;
}

InternalStmt *InternalStmtCommand(InternalCommand *command) {
  InternalStmt *s = NewStmt(IS_COMMAND);
  s->command = command;
  return s;
}

// Sequences are meant to lean to the right: a, b, c becomes Seq(a, Seq(b, c)). Release and
// printing then loop over the rest links, while a chain nested through first would recurse once
// per level.
InternalStmt *InternalStmtSeq(InternalStmt *first, InternalStmt *rest) {
  InternalStmt *s = NewStmt(IS_SEQ);
  s->seq.first = first;
  s->seq.rest = rest;
  return s;
}

// A null else_branch stands for an if without else; the printer tests for it to decide whether to
// write the else line.
InternalStmt *InternalStmtIf(InternalExpr *cond, InternalStmt *then_branch,
                             InternalStmt *else_branch) {
  InternalStmt *s = NewStmt(IS_IF);
  s->if_stmt.cond = cond;
  s->if_stmt.then_branch = then_branch;
  s->if_stmt.else_branch = else_branch;
  return s;
}

InternalStmt *InternalStmtSwitch(InternalExpr *expr, InternalCaseList *cases) {
  InternalStmt *s = NewStmt(IS_SWITCH);
  s->switch_stmt.expr = expr;
  s->switch_stmt.cases = cases;
  return s;
}

InternalStmt *InternalStmtWhile(AssertionList *inv, int32_t partial, InternalExpr *cond,
                                InternalStmt *body) {
  return NewLoop(IS_WHILE, inv, partial, nullptr, cond, nullptr, body);
}

InternalStmt *InternalStmtDoWhile(AssertionList *inv, int32_t partial, InternalExpr *cond,
                                  InternalStmt *body) {
  return NewLoop(IS_DO_WHILE, inv, partial, nullptr, cond, nullptr, body);
}

InternalStmt *InternalStmtFor(AssertionList *inv, int32_t partial, InternalCommand *init,
                              InternalExpr *cond, InternalCommand *step, InternalStmt *body) {
  return NewLoop(IS_FOR, inv, partial, init, cond, step, body);
}

InternalStmt *InternalStmtBreak() { return NewStmt(IS_BREAK); }
InternalStmt *InternalStmtContinue() { return NewStmt(IS_CONTINUE); }

InternalStmt *InternalStmtReturn(InternalExpr *expr) {
  InternalStmt *s = NewStmt(IS_RETURN);
  s->ret = expr;
  return s;
}

InternalStmt *InternalStmtAssert(int32_t partial, AssertionList *list) {
  InternalStmt *s = NewStmt(IS_ASSERT);
  s->assertion.partial = partial;
  s->assertion.list = list;
  return s;
}

// Takes the whole chain linked through next, not just its first element. A specification in it
// must not be released elsewhere, since FreeOwnedParts walks to the end of the chain.
InternalStmt *InternalStmtLocalSpec(FuncSpec *specs) {
  InternalStmt *s = NewStmt(IS_LOCAL_SPEC);
  s->specs = specs;
  return s;
}

InternalStmt *InternalStmtDoAnnot(char *text) {
  InternalStmt *s = NewStmt(IS_DO_ANNOT);
  s->text = text;
  return s;
}

InternalStmt *InternalStmtSkip() { return NewStmt(IS_SKIP); }

InternalStmt *InternalStmtBlock(InternalStmt *body) {
  InternalStmt *s = NewStmt(IS_BLOCK);
  s->body = body;
  return s;
}

// The name is kept in the same text member that do-annotations use, so the kind alone says how the
// string is to be printed.
InternalStmt *InternalStmtProofMarker(char *name) {
  InternalStmt *s = NewStmt(IS_PROOF_MARKER);
  s->text = name;
  return s;
}

InternalStmt *InternalStmtStructDef(RecordInfo *record) {
  return NewRecordStmt(IS_STRUCT_DEF, record);
}
InternalStmt *InternalStmtStructDecl(RecordInfo *record) {
  return NewRecordStmt(IS_STRUCT_DECL, record);
}
InternalStmt *InternalStmtUnionDef(RecordInfo *record) {
  return NewRecordStmt(IS_UNION_DEF, record);
}
InternalStmt *InternalStmtUnionDecl(RecordInfo *record) {
  return NewRecordStmt(IS_UNION_DECL, record);
}
InternalStmt *InternalStmtEnumDef(EnumInfo *enum_info) {
  return NewEnumStmt(IS_ENUM_DEF, enum_info);
}
InternalStmt *InternalStmtEnumDecl(EnumInfo *enum_info) {
  return NewEnumStmt(IS_ENUM_DECL, enum_info);
}

// With Seq(a, Seq(b, c)) the loop frees a and the outer node, then b and the inner node, and
// finally c, whose rest is taken as null because it is not a sequence.
void InternalStmtFree(InternalStmt *stmt) {
  // A long sequence is released along its rest links, not by recursion.
  while (stmt != nullptr) {
    // Must be read before the two calls below, since the node is freed by then. The kind test is
    // needed because seq.rest shares its storage with other payloads.
    InternalStmt *rest = stmt->kind == IS_SEQ ? stmt->seq.rest : nullptr;
    FreeOwnedParts(stmt);
    free(stmt);
    stmt = rest;
  }
}

// ---- Cases ------------------------------------------------------------------------

InternalCase *InternalCaseNew(InternalExpr *label, InternalStmt *body) {
  auto *c = Zeroed<InternalCase>();
  c->kind = ICASE_CASE;
  c->label = label;
  c->body = body;
  return c;
}

// The label stays null from the zeroed allocation. InternalCaseFree passes it on as it is, so both
// case kinds share one release path.
InternalCase *InternalCaseDefault(InternalStmt *body) {
  auto *c = Zeroed<InternalCase>();
  c->kind = ICASE_DEFAULT;
  c->body = body;
  return c;
}

InternalCaseList *InternalCaseListCons(InternalCase *item, InternalCaseList *rest) {
  auto *cell = Zeroed<InternalCaseList>();
  cell->item = item;
  cell->next = rest;
  return cell;
}

// Releases the label and the whole body, including any sequence behind it. The list cell that
// points to the item is not touched; InternalCaseListFree frees that.
void InternalCaseFree(InternalCase *item) {
  if (item == nullptr) return;
  InternalExprFree(item->label);
  InternalStmtFree(item->body);
  free(item);
}

// Saves the link before freeing the cell. Cells and cases are separate allocations, so both calls
// are needed.
void InternalCaseListFree(InternalCaseList *list) {
  while (list != nullptr) {
    InternalCaseList *next = list->next;
    InternalCaseFree(list->item);
    free(list);
    list = next;
  }
}

// ---- Specifications -------------------------------------------------------------

void FuncSpecDispose(FuncSpec *spec) {
  // The callbacks are installed on each call, right before the release that needs them, so callers
  // do not have to arrange any setup beforehand.
  if (spec == nullptr) return;
  InstallLocalListCallbacks();
  FuncSpecFree(spec);
}
