/*
 * Builds, joins, frees and deep-copies the records of a GNU asm statement, and remembers where
 * each scanned literal's text came from. For a literal the scanner calls AsmStringBegin, then
 * AsmStringMarkBoundary at each seam, then AsmStringFinish, which moves the positions gathered in
 * current_positions into finished_pieces. ParsedAsmTemplateNew later unlinks the matching piece
 * and hands its positions to the template. Concatenation and annotations then extend that
 * template, with every offset counted in bytes of the joined text. Copies are built field by field
 * and leave the two lists alone, so a statement can be copied at any time.
 */
#include "frontend/inline_asm.h"

#include <cstdlib>
#include <cstring>

#include "common/list.h"
#include "common/memory.h"
#include "frontend/parsed_assertion.h"
#include "frontend/parser.h"

namespace {

// The literal being scanned and the finished literals no template claimed yet.
ParsedAsmTextPos *current_positions = nullptr;
// Newest first, since AsmStringFinish pushes at the head. When two pieces agree in position, file
// and text, the later one is therefore claimed first.
AsmStringPiece *finished_pieces = nullptr;

// Zeroing gives every record null next, loc and payload pointers, so a fresh record already ends
// its list and can be released half filled. It suits plain structs only, as no constructor runs
// and the records are released with free.
template <typename T>
T *NewZeroed() {
  auto *record = static_cast<T *>(xmalloc(sizeof(T)));
  memset(static_cast<void *>(record), 0, sizeof(T));
  return record;
}

// exact is 1 for positions the scanner reported and 0 for the stand-by that ParsedAsmTemplateNew
// makes when nothing matched.
ParsedAsmTextPos *NewTextPos(uint32_t offset, const char *file, int32_t line, int32_t column,
                             int32_t exact) {
  auto *pos = NewZeroed<ParsedAsmTextPos>();
  pos->offset = offset;
  pos->loc = SourceLocationNew(file, line, column);
  pos->exact = exact;
  return pos;
}

void TextPosListFree(ParsedAsmTextPos *list) {
  while (list != nullptr) {
    ParsedAsmTextPos *next = list->next;
    SourceLocationFree(list->loc);
    free(list);
    list = next;
  }
}

// Each annotation owns its item, so the item goes with the node.
void AnnotListFree(ParsedAsmAnnot *list) {
  while (list != nullptr) {
    ParsedAsmAnnot *next = list->next;
    PartialProgramFree(list->item);
    free(list);
    list = next;
  }
}

// Absent name lists stay absent.
StringList *CopyNames(const StringList *names) {
  return names != nullptr ? StringListCopy(names) : nullptr;
}

// Two null names count as the same file, while a null and a real name do not; strcmp is reached
// only with two non-null strings.
bool SameFile(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return strcmp(a, b) == 0;
}

// Keep this set equal to the cases of AsmAnnotationItemCopy. A kind accepted here but not handled
// there would parse and then stop with a fatal error when its statement is copied.
bool IsTemplateAnnotationKind(int32_t kind) {
  switch (kind) {
    case PP_ASSERT:
    case PP_INV:
    case PP_CASE_TRANSITION:
    case PP_BRANCH_NAME:
    case PP_BRANCH_CLEAR:
    case PP_BRANCH_JOIN:
    case PP_DESTRUCT:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Positions left from a literal that was begun but not finished are dropped here, so they cannot
// leak into the new one. The first entry has offset 0 and stands for the opening quote.
void AsmStringBegin(const char *file, int32_t line, int32_t column) {
  TextPosListFree(current_positions);
  current_positions = NewTextPos(0, file, line, column, 1);
}

// Appends at the tail, so positions stay in the order the seams were met. For "ab" "cde" joined
// into one literal, the list holds offset 0 for the first quote and offset 2 for the seam.
void AsmStringMarkBoundary(uint32_t offset, const char *file, int32_t line, int32_t column) {
  ParsedAsmTextPos **tail = &current_positions;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = NewTextPos(offset, file, line, column, 1);
}

// line and column are the key ParsedAsmTemplateNew compares, so both calls must use the same point
// of the literal. The file is not stored separately; it is read from the first position.
void AsmStringFinish(const char *text, int32_t line, int32_t column) {
  auto *piece = NewZeroed<AsmStringPiece>();
  piece->text = xstrdup(text != nullptr ? text : "");
  piece->line = line;
  piece->column = column;
  piece->positions = current_positions;
  piece->next = finished_pieces;
  finished_pieces = piece;
  // The piece owns the list now. Without this reset the next AsmStringBegin would free positions
  // still in use.
  current_positions = nullptr;
}

// Drops the unfinished literal and all unclaimed pieces. Positions already claimed belong to their
// templates and are not affected.
void AsmStringPiecesClear() {
  TextPosListFree(current_positions);
  current_positions = nullptr;
  while (finished_pieces != nullptr) {
    AsmStringPiece *next = finished_pieces->next;
    free(finished_pieces->text);
    TextPosListFree(finished_pieces->positions);
    free(finished_pieces);
    finished_pieces = next;
  }
}

// Takes the piece whose line, column, file and text all match, or falls back to a single inexact
// position, so the template always starts with at least one position.
ParsedAsmTemplate *ParsedAsmTemplateNew(char *text, int32_t line, int32_t column) {
  auto *tmpl = NewZeroed<ParsedAsmTemplate>();
  tmpl->text = text != nullptr ? text : xstrdup("");
  // link points at the pointer that leads to the piece, so a match is unlinked the same way at the
  // head and in the middle of the list.
  for (AsmStringPiece **link = &finished_pieces; *link != nullptr; link = &(*link)->next) {
    AsmStringPiece *piece = *link;
    // A piece without positions, as left by a finish with no begin, is skipped; the file test
    // below reads the first position.
    if (piece->line != line || piece->column != column || piece->positions == nullptr) continue;
    if (!SameFile(piece->positions->loc != nullptr ? piece->positions->loc->file : nullptr,
                  CurrentFileName)) {
      continue;
    }
    if (strcmp(piece->text, tmpl->text) != 0) continue;
    // The positions move to the template, so only the piece's own text and record are freed below.
    tmpl->positions = piece->positions;
    *link = piece->next;
    free(piece->text);
    free(piece);
    return tmpl;
  }
  tmpl->positions = NewTextPos(0, CurrentFileName, line, column, 0);
  return tmpl;
}

// Appends second to first and returns first; second's lists are relinked rather than copied, so
// only its text and record are freed. With "nop;" and "ret;", length is 4: a position at 0 in
// second becomes 4, and an annotation at its end moves from 4 to 8.
ParsedAsmTemplate *ParsedAsmTemplateConcat(ParsedAsmTemplate *first, ParsedAsmTemplate *second) {
  // Measured before first->text is replaced, because afterwards strlen would count both parts and
  // shift second's offsets too far.
  uint32_t length = static_cast<uint32_t>(strlen(first->text));
  char *text = xformat("%s%s", first->text, second->text);
  free(first->text);
  first->text = text;
  for (ParsedAsmTextPos *p = second->positions; p != nullptr; p = p->next) p->offset += length;
  ParsedAsmTextPos **pos_tail = &first->positions;
  while (*pos_tail != nullptr) pos_tail = &(*pos_tail)->next;
  *pos_tail = second->positions;
  for (ParsedAsmAnnot *a = second->annotations; a != nullptr; a = a->next) a->offset += length;
  ParsedAsmAnnot **annot_tail = &first->annotations;
  while (*annot_tail != nullptr) annot_tail = &(*annot_tail)->next;
  *annot_tail = second->annotations;
  free(second->text);
  free(second);
  return first;
}

// Takes over item and places it at the current end of the text. After "nop;" the offset is 4 and
// stays 4 when more text is concatenated. Several annotations in a row share one offset and keep
// their source order through the tail insertion.
ParsedAsmTemplate *ParsedAsmTemplateAddAnnotation(ParsedAsmTemplate *tmpl, PartialProgram *item) {
  if (!IsTemplateAnnotationKind(item->kind)) {
    FatalSyntaxError("Expected an assertion, invariant or case transition in asm");
  }
  auto *annot = NewZeroed<ParsedAsmAnnot>();
  annot->offset = static_cast<uint32_t>(strlen(tmpl->text));
  annot->item = item;
  ParsedAsmAnnot **tail = &tmpl->annotations;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = annot;
  return tmpl;
}

// For strings that need only their text: the template record and positions are released and the
// caller owns the returned string. Annotations are refused because a bare string has nowhere to
// keep them.
char *ParsedAsmTemplateTakeText(ParsedAsmTemplate *tmpl) {
  if (tmpl->annotations != nullptr) {
    FatalSyntaxError("Asm annotations are only allowed in the instruction template");
  }
  char *text = tmpl->text;
  TextPosListFree(tmpl->positions);
  free(tmpl);
  return text;
}

void ParsedAsmTemplateFree(ParsedAsmTemplate *tmpl) {
  if (tmpl == nullptr) return;
  free(tmpl->text);
  TextPosListFree(tmpl->positions);
  AnnotListFree(tmpl->annotations);
  free(tmpl);
}

ParsedAsmStmt *ParsedAsmStmtNew() { return NewZeroed<ParsedAsmStmt>(); }

PartialProgram *PartialProgramAsm(ParsedAsmStmt *stmt) {
  // Any item constructor gives a zeroed record; the kind and payload are ours.
  PartialProgram *item = PartialProgramEmpty();
  item->kind = PP_ASM;
  item->asm_stmt = stmt;
  return item;
}

// loc stays null here; whoever builds the operand sets it afterwards, as ParsedAsmOperandListCopy
// does.
ParsedAsmOperand *ParsedAsmOperandNew(char *name, char *constraint, ParsedExpr *expr) {
  auto *operand = NewZeroed<ParsedAsmOperand>();
  operand->name = name;
  operand->constraint = constraint;
  operand->expr = expr;
  return operand;
}

ParsedAsmClobber *ParsedAsmClobberNew(char *text) {
  auto *clobber = NewZeroed<ParsedAsmClobber>();
  clobber->text = text;
  return clobber;
}

ParsedAsmOperands *ParsedAsmOperandsNew(ParsedAsmOperandsEntry *entries) {
  auto *operands = NewZeroed<ParsedAsmOperands>();
  operands->entries = entries;
  return operands;
}

// Turns the kind word into an AsmOperandKind but keeps direction as a string. The direction must
// match exactly, so "wr" is rejected. loc is left null for the caller to fill.
ParsedAsmOperandsEntry *ParsedAsmOperandsEntryNew(char *name, char *kind_word, ParsedTypeName *type,
                                                  ParsedExpr *expr, char *direction) {
  int32_t kind;
  if (strcmp(kind_word, "register") == 0) {
    kind = ASM_REG;
  } else if (strcmp(kind_word, "memory") == 0) {
    kind = ASM_MEM;
  } else if (strcmp(kind_word, "immediate") == 0) {
    kind = ASM_IMM;
  } else {
    // kind has no value on this branch, so the code depends on FatalSyntaxError not returning.
    FatalSyntaxError("Unknown asm operand kind `%s'", kind_word);
  }
  if (strcmp(direction, "r") != 0 && strcmp(direction, "w") != 0 && strcmp(direction, "rw") != 0) {
    FatalSyntaxError("Asm operand direction must be r, w or rw");
  }
  // Freed only now because the message above prints it; the entry keeps just the number.
  free(kind_word);
  auto *entry = NewZeroed<ParsedAsmOperandsEntry>();
  entry->name = name;
  entry->kind = kind;
  entry->type = type;
  entry->direction = direction;
  entry->expr = expr;
  return entry;
}

void ParsedAsmOperandListFree(ParsedAsmOperand *list) {
  while (list != nullptr) {
    ParsedAsmOperand *next = list->next;
    free(list->name);
    free(list->constraint);
    ParsedExprFree(list->expr);
    SourceLocationFree(list->loc);
    free(list);
    list = next;
  }
}

void ParsedAsmClobberListFree(ParsedAsmClobber *list) {
  while (list != nullptr) {
    ParsedAsmClobber *next = list->next;
    free(list->text);
    SourceLocationFree(list->loc);
    free(list);
    list = next;
  }
}

void ParsedAsmOperandsEntryListFree(ParsedAsmOperandsEntry *list) {
  while (list != nullptr) {
    ParsedAsmOperandsEntry *next = list->next;
    free(list->name);
    free(list->direction);
    ParsedExprFree(list->expr);
    ParsedTypeNameFree(list->type);
    SourceLocationFree(list->loc);
    free(list);
    list = next;
  }
}

void ParsedAsmOperandsFree(ParsedAsmOperands *operands) {
  if (operands == nullptr) return;
  ParsedAsmOperandsEntryListFree(operands->entries);
  free(operands);
}

// Releases the whole tree, including annotation items inside the template. Absent parts are null
// and pass through the helpers harmlessly.
void ParsedAsmStmtFree(ParsedAsmStmt *stmt) {
  if (stmt == nullptr) return;
  ParsedAsmTemplateFree(stmt->template_);
  ParsedAsmOperandListFree(stmt->outputs);
  ParsedAsmOperandListFree(stmt->inputs);
  ParsedAsmClobberListFree(stmt->clobbers);
  ParsedAsmOperandsFree(stmt->operands_annotation);
  SourceLocationFree(stmt->loc);
  free(stmt);
}

// tail always addresses the pointer to fill next, so the copy keeps the source order without a
// special first case, and an empty list gives null. The other list copies below work the same way.
ParsedAsmTextPos *ParsedAsmTextPosListCopy(const ParsedAsmTextPos *list) {
  ParsedAsmTextPos *head = nullptr;
  ParsedAsmTextPos **tail = &head;
  for (const ParsedAsmTextPos *p = list; p != nullptr; p = p->next) {
    auto *copy = NewZeroed<ParsedAsmTextPos>();
    copy->offset = p->offset;
    copy->loc = SourceLocationCopy(p->loc);
    copy->exact = p->exact;
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

ParsedAsmAnnot *ParsedAsmAnnotListCopy(const ParsedAsmAnnot *list) {
  ParsedAsmAnnot *head = nullptr;
  ParsedAsmAnnot **tail = &head;
  for (const ParsedAsmAnnot *a = list; a != nullptr; a = a->next) {
    auto *copy = NewZeroed<ParsedAsmAnnot>();
    copy->offset = a->offset;
    copy->item = AsmAnnotationItemCopy(a->item);
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

ParsedAsmOperand *ParsedAsmOperandListCopy(const ParsedAsmOperand *list) {
  ParsedAsmOperand *head = nullptr;
  ParsedAsmOperand **tail = &head;
  for (const ParsedAsmOperand *o = list; o != nullptr; o = o->next) {
    // Only the name may be absent; the constraint is duplicated without a check and must be set.
    ParsedAsmOperand *copy = ParsedAsmOperandNew(o->name != nullptr ? xstrdup(o->name) : nullptr,
                                                 xstrdup(o->constraint), ParsedExprCopy(o->expr));
    copy->loc = SourceLocationCopy(o->loc);
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

ParsedAssertItem *AsmAssertItemListCopy(const ParsedAssertItem *list) {
  ParsedAssertItem *head = nullptr;
  ParsedAssertItem **tail = &head;
  for (const ParsedAssertItem *i = list; i != nullptr; i = i->next) {
    *tail = ParsedAssertItemNew(CopyNames(i->case_names), ParsedAssertionCopy(i->assertion),
                                i->plain, CopyNames(i->by_names), nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

ParsedCaseTransition *ParsedCaseTransitionListCopy(const ParsedCaseTransition *list) {
  ParsedCaseTransition *head = nullptr;
  ParsedCaseTransition **tail = &head;
  for (const ParsedCaseTransition *t = list; t != nullptr; t = t->next) {
    *tail = ParsedCaseTransitionNew(CopyNames(t->sources),
                                    t->target != nullptr ? xstrdup(t->target) : nullptr, nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

ParsedBranchCase *ParsedBranchCaseListCopy(const ParsedBranchCase *list) {
  ParsedBranchCase *head = nullptr;
  ParsedBranchCase **tail = &head;
  for (const ParsedBranchCase *c = list; c != nullptr; c = c->next) {
    *tail = ParsedBranchCaseNew(CopyNames(c->names), ParsedAssertionCopy(c->assertion), nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

// Rebuilds the item through the constructor for its kind, with deep-copied arguments, so a new
// field in one of these payloads has to be added here as well. Null marks, targets and name lists
// stay null.
PartialProgram *AsmAnnotationItemCopy(const PartialProgram *item) {
  PartialProgram *copy = nullptr;
  switch (item->kind) {
    case PP_ASSERT:
      copy = PartialProgramAssert(
          AsmAssertItemListCopy(item->assert_stmt.items),
          CopyNames(item->assert_stmt.branch_selectors),
          item->assert_stmt.mark != nullptr ? xstrdup(item->assert_stmt.mark) : nullptr);
      break;
    case PP_INV:
      copy = PartialProgramInv(AsmAssertItemListCopy(item->inv.items),
                               ParsedCaseTransitionListCopy(item->inv.transitions));
      break;
    case PP_CASE_TRANSITION:
      copy = PartialProgramCaseTransition(ParsedCaseTransitionListCopy(item->transitions));
      break;
    case PP_BRANCH_NAME:
      copy = PartialProgramBranchName(ParsedBranchCaseListCopy(item->branch_cases));
      break;
    case PP_BRANCH_CLEAR:
      copy = PartialProgramBranchClear(CopyNames(item->names));
      break;
    case PP_BRANCH_JOIN:
      copy = PartialProgramBranchJoin(
          CopyNames(item->branch_join.names),
          item->branch_join.target != nullptr ? xstrdup(item->branch_join.target) : nullptr,
          ParsedAssertionCopy(item->branch_join.assertion), item->branch_join.plain,
          CopyNames(item->branch_join.by_names));
      break;
    case PP_DESTRUCT:
      copy = PartialProgramDestruct(CopyNames(item->destruct.names),
                                    ParsedBranchCaseListCopy(item->destruct.cases));
      break;
    default:
      FatalSyntaxError("This annotation is not supported inside an asm template");
  }
  // The constructors above are given no locations, so the source range is copied separately for
  // every kind.
  copy->start = SourceLocationCopy(item->start);
  copy->end = SourceLocationCopy(item->end);
  return copy;
}

ParsedAsmStmt *ParsedAsmStmtCopy(const ParsedAsmStmt *stmt) {
  if (stmt == nullptr) return nullptr;
  ParsedAsmStmt *copy = ParsedAsmStmtNew();
  copy->qualifiers = stmt->qualifiers;
  copy->loc = SourceLocationCopy(stmt->loc);
  if (stmt->template_ != nullptr) {
    // Filled by hand instead of through ParsedAsmTemplateNew, which would search finished_pieces
    // and could claim a scanned piece or add a fallback position in place of the real ones.
    auto *tmpl = NewZeroed<ParsedAsmTemplate>();
    tmpl->text = xstrdup(stmt->template_->text);
    tmpl->positions = ParsedAsmTextPosListCopy(stmt->template_->positions);
    tmpl->annotations = ParsedAsmAnnotListCopy(stmt->template_->annotations);
    copy->template_ = tmpl;
  }
  copy->outputs = ParsedAsmOperandListCopy(stmt->outputs);
  copy->inputs = ParsedAsmOperandListCopy(stmt->inputs);
  ParsedAsmClobber **clobber_tail = &copy->clobbers;
  for (const ParsedAsmClobber *c = stmt->clobbers; c != nullptr; c = c->next) {
    *clobber_tail = ParsedAsmClobberNew(xstrdup(c->text));
    (*clobber_tail)->loc = SourceLocationCopy(c->loc);
    clobber_tail = &(*clobber_tail)->next;
  }
  // Keeps a missing operands annotation (null) distinct from one with no entries, which is copied
  // as a record whose entries are null.
  if (stmt->operands_annotation != nullptr) {
    copy->operands_annotation = ParsedAsmOperandsNew(nullptr);
    ParsedAsmOperandsEntry **tail = &copy->operands_annotation->entries;
    for (const ParsedAsmOperandsEntry *e = stmt->operands_annotation->entries; e != nullptr;
         e = e->next) {
      // ParsedAsmOperandsEntryNew is not used because it expects the kind as a word, while the
      // source entry already holds the checked number.
      auto *entry = NewZeroed<ParsedAsmOperandsEntry>();
      entry->name = xstrdup(e->name);
      entry->kind = e->kind;
      entry->type = ParsedTypeNameCopy(e->type);
      entry->direction = xstrdup(e->direction);
      entry->expr = ParsedExprCopy(e->expr);
      entry->loc = SourceLocationCopy(e->loc);
      *tail = entry;
      tail = &entry->next;
    }
  }
  return copy;
}
