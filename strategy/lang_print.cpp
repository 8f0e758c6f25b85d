// Debug printers of the rule-language parse trees. Each text is built once by
// an appender; the public printers write it to standard output.
#include <cstdio>
#include <cstdlib>

#include "common/memory.h"
#include "strategy/lang_tree.h"

namespace {

// Turns parsed rules and their parts into debug text by walking the trees recursively. The
// appenders share one growing buffer passed down as out, so nested nodes add their text in reading
// order, and a list is walked through its next links until null. An entry point makes the buffer,
// runs one appender from the root, then writes the text to stdout or hands it to its caller. The
// tables here are indexed by the numeric codes stored in the nodes, so the order of their entries
// must match those codes.
const char *const kBinopTexts[] = {" == ", " != ", " <= ", " >= ", " < ",  " > ",  " -> ",
                                   " . ",  " || ", " + ",  " * ",  " - ",  " / ",  " & ",
                                   " | ",  " ^ ",  " >> ", " << ", " % "};
// Single characters, not a terminated string, so it may only be read one element at a time.
// AppendExpr and print_lang_unop both test for 0 to 2 with literal numbers; a new entry needs both
// tests widened.
const char kUnopChars[] = {'-', '!', '~'};
// Twelve entries, matching the literal bound 11 in AppendExpr and print_lang_token; code 6, for
// example, gives I32.
const char *const kTokenTexts[] = {"NULL", "null", "I8",  "U8",  "I16",  "U16",
                                   "I32",  "U32",  "I64", "U64", "I128", "U128"};
// Each prefix brings its own opening parenthesis, which the variable case of AppendExpr closes
// after the type.
const char *const kVarPrefixes[] = {"NormalVAR(", "ExistsVAR(", "AtomVAR(", "PatternVAR("};

// The bound comes from the table's size, so a new operator needs only a new entry at the right
// position. A code outside the table adds nothing, which leaves the two operands side by side. The
// spaces around the operator are part of the entry: code 9 adds " + ".
void AppendBinop(StrBuf *out, int32_t code) {
  if (code >= 0 && code < static_cast<int32_t>(sizeof kBinopTexts / sizeof kBinopTexts[0])) {
    StrBufAppend(out, kBinopTexts[code]);
  }
}

void AppendStoreType(StrBuf *out, const PatternStoreCType *type) {
  StrBufAppendOwned(out, PatternStoreCTypeDebugText(type));
}

// The comma depends on a following element, so none trails the last one; a null list gives
// "PatternPolyTypeList()".
void AppendPolyTypeList(StrBuf *out, const PatternPolyTypeList *list) {
  StrBufAppend(out, "PatternPolyTypeList(");
  for (; list != nullptr; list = list->next) {
    StrBufAppendOwned(out, PatternPolyTypeDebugText(list->head));
    if (list->next != nullptr) StrBufAppend(out, ",");
  }
  StrBufAppend(out, ")");
}

// Declared early because AppendExprList and AppendExpr call each other: a call's arguments are
// themselves expressions.
void AppendExpr(StrBuf *out, const lang_expr *expr);

void AppendExprList(StrBuf *out, const lang_expr_list *list) {
  StrBufAppend(out, "expr_list{");
  for (; list != nullptr; list = list->next) {
    StrBufAppend(out, "\n");
    AppendExpr(out, list->expr);
  }
  StrBufAppend(out, "\n }");
}

// Appends one node and recurses into its operands. A null node adds nothing, so absent operands
// need no test at the call sites. Cases that print fully return; whatever leaves the switch
// reaches the "Unknown expr type" line at the end. With x a variable of kind 0, x + 1 becomes
// "(NormalVAR(x : T) + CONST(1))", where T stands for the type's text.
void AppendExpr(StrBuf *out, const lang_expr *expr) {
  if (expr == nullptr) return;
  switch (static_cast<LangExprKind>(expr->kind)) {
    case LANG_EXPR_CONST:
      // The cast makes the argument match %llu whatever integer type the field has.
      StrBufAppendF(out, "CONST(%llu)", static_cast<unsigned long long>(expr->value));
      return;
    case LANG_EXPR_VAR: {
      int32_t k = expr->var.kind;
      // The kind is checked before it indexes the table; an unexpected one still prints the name
      // and type under "UnknownVAR(".
      StrBufAppend(out, k >= 0 && k <= 3 ? kVarPrefixes[k] : "UnknownVAR(");
      StrBufAppendF(out, "%s : ", expr->var.name != nullptr ? expr->var.name : "(null)");
      StrBufAppendOwned(out, PatternPolyTypeDebugText(expr->var.type));
      StrBufAppend(out, ")");
      return;
    }
    case LANG_EXPR_INDEX:
      AppendExpr(out, expr->index.list);
      StrBufAppend(out, "[");
      AppendExpr(out, expr->index.index);
      StrBufAppend(out, "]");
      return;
    case LANG_EXPR_BINOP:
      // Parentheses are put around every binary and unary node, so the nesting of the tree shows
      // without knowing operator precedence.
      StrBufAppend(out, "(");
      AppendExpr(out, expr->binop.left);
      AppendBinop(out, expr->binop.op);
      AppendExpr(out, expr->binop.right);
      StrBufAppend(out, ")");
      return;
    case LANG_EXPR_UNOP:
      StrBufAppend(out, "(");
      if (expr->unop.op >= 0 && expr->unop.op <= 2) StrBufAppendChar(out, kUnopChars[expr->unop.op]);
      AppendExpr(out, expr->unop.operand);
      StrBufAppend(out, ")");
      return;
    case LANG_EXPR_FUNC:
      AppendExpr(out, expr->func.callee);
      StrBufAppend(out, "(");
      AppendPolyTypeList(out, expr->func.types);
      AppendExprList(out, expr->func.args);
      // Both counts are the numbers stored in the node, not counted from the lists just printed,
      // so the text shows both for comparison.
      StrBufAppendF(out, ",number of types:%d", expr->func.type_count);
      StrBufAppendF(out, ",number of paras:%d", expr->func.arg_count);
      StrBufAppend(out, "))");
      return;
    case LANG_EXPR_NULL:
      if (expr->which >= 0 && expr->which <= 11) StrBufAppend(out, kTokenTexts[expr->which]);
      return;
    case LANG_EXPR_SIZEOF:
      StrBufAppend(out, "SIZEOF(");
      AppendStoreType(out, expr->type);
      StrBufAppend(out, ")");
      return;
    case LANG_EXPR_POINTER_OFFSET:
      StrBufAppend(out, "pointer_offset(");
      AppendExpr(out, expr->pointer_offset.pointer);
      StrBufAppend(out, ",");
      AppendExpr(out, expr->pointer_offset.index);
      StrBufAppend(out, ",");
      AppendStoreType(out, expr->pointer_offset.type);
      StrBufAppend(out, ")");
      return;
    case LANG_EXPR_DATA_AT:
      StrBufAppend(out, "DATA_AT(");
      AppendExpr(out, expr->data_at.addr);
      StrBufAppend(out, ",");
      AppendStoreType(out, expr->data_at.type);
      StrBufAppend(out, ",");
      AppendExpr(out, expr->data_at.value);
      StrBufAppend(out, ")");
      return;
    case LANG_EXPR_UNDEF_DATA_AT:
      StrBufAppend(out, "UNDEF_DATA_AT(");
      AppendExpr(out, expr->undef_data_at.addr);
      StrBufAppend(out, ",");
      AppendStoreType(out, expr->undef_data_at.type);
      StrBufAppend(out, ")");
      return;
    case LANG_EXPR_STRING:
      break;  // the debug form has no text for string literals
  }
  StrBufAppend(out, "Unknown expr type\n");
}

// The action itself must not be null, since its name is read at once; a null arg just leaves the
// inner parentheses empty.
void AppendAction(StrBuf *out, const lang_action *action) {
  StrBufAppendF(out, "(%s(", action->name != nullptr ? action->name : "(null)");
  AppendExpr(out, action->arg);
  StrBufAppend(out, "))");
}

void AppendPattern(StrBuf *out, const lang_pattern *pattern) {
  // Side 1 is the left and 0 the right; other values print as UNKNOWN rather than being taken for
  // either.
  StrBufAppend(out, pattern->side == 0 ? "RIGHT(" : pattern->side == 1 ? "LEFT(" : "UNKNOWN(");
  AppendExpr(out, pattern->expr);
  StrBufAppendF(out, "at %d)", pattern->at);
}

void AppendPatternList(StrBuf *out, const lang_pattern_list *list) {
  StrBufAppend(out, "pattern_list(");
  for (; list != nullptr; list = list->next) {
    StrBufAppend(out, "\n");
    AppendPattern(out, list->pattern);
  }
  StrBufAppend(out, "\n )");
}

void AppendPriority(StrBuf *out, const lang_priority *priority) {
  StrBufAppendF(out, "priority(%s,%d)", priority->scope != nullptr ? priority->scope : "(null)",
                priority->level);
}

void AppendPriorityList(StrBuf *out, const lang_priority_list *list) {
  StrBufAppend(out, "priority_list(");
  for (; list != nullptr; list = list->next) {
    StrBufAppend(out, "\n");
    AppendPriority(out, list->priority);
  }
  StrBufAppend(out, "\n )");
}

void AppendActionList(StrBuf *out, const lang_action_list *list) {
  StrBufAppend(out, "action_list(\n");
  for (; list != nullptr; list = list->next) {
    AppendAction(out, list->action);
    StrBufAppend(out, "\n ");
  }
  StrBufAppend(out, ")\n");
}

// The checks go through the same appender as the actions, so the text has two "action_list("
// blocks: the first holds the actions, the second the checks.
void AppendCmd(StrBuf *out, const lang_cmd *cmd) {
  StrBufAppendF(out, "cmd(ID:%u\n", cmd->id);
  AppendPriorityList(out, cmd->priorities);
  AppendPatternList(out, cmd->patterns);
  AppendActionList(out, cmd->actions);
  AppendActionList(out, cmd->checks);
}

const char kSeparator[] = "-----------------------------------------\n";  // 41 dashes

// A separator precedes the first rule and follows each one, so two rules give three separators and
// an empty list still gives one.
void AppendRuleList(StrBuf *out, const lang_rule_list *rules) {
  StrBufAppend(out, "rule_lists:\n");
  StrBufAppend(out, kSeparator);
  for (; rules != nullptr; rules = rules->next) {
    AppendCmd(out, rules->rule);
    StrBufAppend(out, kSeparator);
  }
  StrBufAppend(out, "\n");
}

// Runs one appender on a fresh buffer and frees it after writing. T is deduced from both
// arguments, so an appender paired with a node of another type does not compile. No newline is
// added beyond what the appender wrote.
template <typename T>
void PrintWith(void (*append)(StrBuf *, const T *), const T *value) {
  StrBuf out = StrBufNew();
  append(&out, value);
  fputs(StrBufCStr(&out), stdout);
  StrBufFree(&out);
}

}  // namespace

// Takes its code by value, so it can't go through PrintWith, which passes a pointer; the buffer
// steps are repeated here. An unknown code prints nothing.
void print_lang_binop(int32_t code) {
  StrBuf out = StrBufNew();
  AppendBinop(&out, code);
  fputs(StrBufCStr(&out), stdout);
  StrBufFree(&out);
}

void print_lang_unop(int32_t code) {
  if (code >= 0 && code <= 2) putchar(kUnopChars[code]);
}

void print_lang_token(int32_t index) {
  if (index >= 0 && index <= 11) fputs(kTokenTexts[index], stdout);
}

// A null expression prints nothing and a null list prints its empty frame, but the printers of a
// single action, pattern, priority or rule need a real node.
void print_lang_expr(const lang_expr *expr) { PrintWith(AppendExpr, expr); }
void print_lang_expr_list(const lang_expr_list *list) { PrintWith(AppendExprList, list); }
void print_lang_action(const lang_action *action) { PrintWith(AppendAction, action); }
void print_lang_pattern(const lang_pattern *pattern) { PrintWith(AppendPattern, pattern); }
void print_lang_pattern_list(const lang_pattern_list *list) { PrintWith(AppendPatternList, list); }
void print_lang_priority(const lang_priority *priority) { PrintWith(AppendPriority, priority); }
void print_lang_priority_list(const lang_priority_list *list) {
  PrintWith(AppendPriorityList, list);
}
void print_lang_action_list(const lang_action_list *list) { PrintWith(AppendActionList, list); }
void print_lang_cmd(const lang_cmd *cmd) { PrintWith(AppendCmd, cmd); }
void print_lang_rule_list(const lang_rule_list *rules) { PrintWith(AppendRuleList, rules); }

// Gives the same text as print_lang_expr, but as a string. The buffer is detached instead of
// freed, because its text must outlive this call; a null expr adds nothing to it.
char *lang_expr_debug_text(const lang_expr *expr) {
  StrBuf out = StrBufNew();
  AppendExpr(&out, expr);
  return StrBufDetach(&out);
}
