// Rule-language parse trees: construction, copy, release, type names and the
// include-path check.
#include "strategy/lang_tree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <initializer_list>

#include "common/settings.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/trace.h"

namespace {

// Builds one node for the constructors below and stops the program when memory runs out, so they
// use the result without a null check. T has to be a plain struct, because calloc runs no
// constructor and the nodes are later released with free.
template <typename T>
T *Alloc(const char *message) {
  // Zeroed memory gives fields a constructor leaves alone a defined value: null pointers and zero
  // counts.
  T *node = static_cast<T *>(calloc(1, sizeof(T)));
  if (node == nullptr) FatalInternalError("%s", message);
  return node;
}

// Depth 1 is already right for a leaf. Constructors with child expressions overwrite it once the
// children are stored.
lang_expr *NewExpr(int32_t kind) {
  lang_expr *e = Alloc<lang_expr>("Failure in malloc lang_expr.");
  e->kind = kind;
  e->depth = 1;
  return e;
}

// A missing child counts 0, so it never raises the depth of its parent.
int32_t DepthOf(const lang_expr *e) { return e != nullptr ? e->depth : 0; }

// Depth of a node from its direct children: the deepest one plus 1. Children of depth 3 and 1 give
// 4; if they are all null the result is 1, the same as a leaf.
int32_t Below(std::initializer_list<const lang_expr *> children) {
  int32_t depth = 0;
  for (const lang_expr *c : children) depth = std::max(depth, DepthOf(c));
  return depth + 1;
}

// Counts nodes, including any whose expr is null; a null list gives 0.
int32_t ListLength(const lang_expr_list *list) {
  int32_t n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

}  // namespace

lang_expr *new_lang_expr_const(uint64_t value) {
  lang_expr *e = NewExpr(LANG_EXPR_CONST);
  e->value = value;
  return e;
}

// Stores the name and type pointers as given. The name must come from the heap, since
// lang_expr_free passes it to free; a literal has to be duplicated first.
lang_expr *new_lang_expr_var(char *name, PatternPolyType *type, int32_t var_kind) {
  lang_expr *e = NewExpr(LANG_EXPR_VAR);
  e->var.kind = var_kind;
  e->var.name = name;
  e->var.type = type;
  return e;
}

lang_expr *new_lang_expr_index(lang_expr *list, lang_expr *index) {
  lang_expr *e = NewExpr(LANG_EXPR_INDEX);
  e->index.list = list;
  e->index.index = index;
  // Depth is computed once, from the children as they are now. Swapping in a deeper child later
  // would leave this node and its ancestors with stale values.
  e->depth = Below({list, index});
  return e;
}

lang_expr *new_lang_expr_binop(int32_t op, lang_expr *left, lang_expr *right) {
  lang_expr *e = NewExpr(LANG_EXPR_BINOP);
  e->binop.op = op;
  e->binop.left = left;
  e->binop.right = right;
  e->depth = Below({left, right});
  return e;
}

lang_expr *new_lang_expr_unop(int32_t op, lang_expr *operand) {
  lang_expr *e = NewExpr(LANG_EXPR_UNOP);
  e->unop.op = op;
  e->unop.operand = operand;
  e->depth = Below({operand});
  return e;
}

// The counts and the depth are taken from the lists at this moment, so both lists must be complete
// before the call.
lang_expr *new_lang_expr_func(lang_expr *callee, PatternPolyTypeList *types,
                              lang_expr_list *args) {
  lang_expr *e = NewExpr(LANG_EXPR_FUNC);
  e->func.callee = callee;
  e->func.types = types;
  e->func.args = args;
  e->func.arg_count = ListLength(args);
  e->func.type_count = PatternPolyTypeListLength(types);
  // The argument list has no fixed size, so the maximum is gathered here rather than through
  // Below. A callee of depth 1 with arguments of depth 2 and 4 gives 5; type arguments do not
  // count.
  int32_t depth = DepthOf(callee);
  for (const lang_expr_list *l = args; l != nullptr; l = l->next) depth = std::max(depth, DepthOf(l->expr));
  e->depth = depth + 1;
  return e;
}

lang_expr *new_lang_expr_null(int32_t which) {
  lang_expr *e = NewExpr(LANG_EXPR_NULL);
  e->which = which;
  return e;
}

lang_expr *new_lang_expr_sizeof(PatternStoreCType *type) {
  lang_expr *e = NewExpr(LANG_EXPR_SIZEOF);
  e->type = type;
  return e;
}

lang_expr *new_lang_expr_pointer_offset(lang_expr *pointer, lang_expr *index,
                                        PatternStoreCType *type) {
  lang_expr *e = NewExpr(LANG_EXPR_POINTER_OFFSET);
  e->pointer_offset.pointer = pointer;
  e->pointer_offset.index = index;
  e->pointer_offset.type = type;
  e->depth = Below({pointer, index});
  return e;
}

lang_expr *new_lang_expr_data_at(lang_expr *addr, PatternStoreCType *type, lang_expr *value) {
  lang_expr *e = NewExpr(LANG_EXPR_DATA_AT);
  e->data_at.addr = addr;
  e->data_at.type = type;
  e->data_at.value = value;
  // The stored type adds nothing to the depth; only the address and value expressions do.
  e->depth = Below({addr, value});
  return e;
}

lang_expr *new_lang_expr_undef_data_at(lang_expr *addr, PatternStoreCType *type) {
  lang_expr *e = NewExpr(LANG_EXPR_UNDEF_DATA_AT);
  e->undef_data_at.addr = addr;
  e->undef_data_at.type = type;
  e->depth = Below({addr});
  return e;
}

lang_expr *new_lang_expr_string(const char *text) {
  lang_expr *e = NewExpr(LANG_EXPR_STRING);
  // Unlike the name in new_lang_expr_var, the text is duplicated here, so the caller keeps its own
  // string and must still release it if it was allocated.
  e->text = xstrdup(text);
  return e;
}

// Puts expr in front of next, so a list built by repeated calls comes out in reverse order of the
// calls.
lang_expr_list *new_lang_expr_list(lang_expr *expr, lang_expr_list *next) {
  lang_expr_list *l = Alloc<lang_expr_list>("Failure in malloc lang_expr_list.");
  l->expr = expr;
  l->next = next;
  return l;
}

// The command takes over the four lists, and lang_cmd_free releases them with it. A list must
// therefore not be shared between two commands.
lang_cmd *new_lang_cmd(uint32_t id, int32_t first_line, int32_t first_column, int32_t last_line,
                       int32_t last_column, lang_priority_list *priorities,
                       lang_pattern_list *patterns, lang_action_list *actions,
                       lang_action_list *checks) {
  lang_cmd *c = Alloc<lang_cmd>("Failure in malloc lang_cmd.");
  c->id = id;
  c->first_line = first_line;
  c->first_column = first_column;
  c->last_line = last_line;
  c->last_column = last_column;
  c->priorities = priorities;
  c->patterns = patterns;
  c->actions = actions;
  c->checks = checks;
  return c;
}

lang_pattern *new_lang_pattern(lang_expr *expr, int32_t at) {
  lang_pattern *p = Alloc<lang_pattern>("Failure in malloc lang_pattern.");
  // The explicit 2 matters: the zero left by Alloc would already mean a right-hand pattern. It
  // stays until lang_pattern_list_set_side replaces it.
  p->side = 2;
  p->expr = expr;
  p->at = at;
  return p;
}

lang_pattern_list *new_lang_pattern_list(lang_pattern *pattern, lang_pattern_list *next) {
  lang_pattern_list *l = Alloc<lang_pattern_list>("Failure in malloc lang_pattern_list.");
  l->pattern = pattern;
  l->next = next;
  return l;
}

// Changes the patterns in place and returns the same head, so the call can be nested in another
// one. It runs to the end of the list, so sides have to be set before lang_pattern_list_concat
// joins left and right patterns. No entry may hold a null pattern.
lang_pattern_list *lang_pattern_list_set_side(lang_pattern_list *list, int32_t side) {
  for (lang_pattern_list *l = list; l != nullptr; l = l->next) l->pattern->side = side;
  return list;
}

// Rebuilds the nodes of first and hangs second behind them unchanged: [a, b] and [c] give new
// nodes for a and b followed by the old node of c. The caller must drop its pointer to first,
// whose nodes are freed.
lang_pattern_list *lang_pattern_list_concat(lang_pattern_list *first, lang_pattern_list *second) {
  lang_pattern_list *result = nullptr;
  // tail is the address of the link to fill next. With an empty first it still points at result,
  // so the function simply returns second.
  lang_pattern_list **tail = &result;
  while (first != nullptr) {
    *tail = new_lang_pattern_list(first->pattern, nullptr);
    tail = &(*tail)->next;
    // The link has to be read before the node is freed.
    lang_pattern_list *next = first->next;
    free(first);  // its pattern now belongs to the new node
    first = next;
  }
  *tail = second;
  return result;
}

// The scope text is kept, not copied, and lang_cmd_free later frees it, so it must be a heap
// string.
lang_priority *new_lang_priority(char *scope, int32_t level) {
  lang_priority *p = Alloc<lang_priority>("Failure in malloc lang_priority.");
  p->scope = scope;
  p->level = level;
  return p;
}

lang_priority_list *new_lang_priority_list(lang_priority *priority, lang_priority_list *next) {
  lang_priority_list *l = Alloc<lang_priority_list>("Failure in malloc lang_priority_list.");
  l->priority = priority;
  l->next = next;
  return l;
}

// Takes over both the name and the argument; ActionListFree releases them.
lang_action *new_lang_action(char *name, lang_expr *arg) {
  lang_action *a = Alloc<lang_action>("Failure in malloc lang_action.");
  a->name = name;
  a->arg = arg;
  return a;
}

lang_action_list *new_lang_action_list(lang_action *action, lang_action_list *next) {
  lang_action_list *l = Alloc<lang_action_list>("Failure in malloc lang_action_list.");
  l->action = action;
  l->next = next;
  return l;
}

lang_rule_list *new_lang_rule_list(lang_cmd *rule, int32_t first_line, int32_t first_column,
                                   int32_t last_line, int32_t last_column, lang_rule_list *next) {
  lang_rule_list *l = Alloc<lang_rule_list>("Failure in malloc lang_rule_list.");
  l->rule = rule;
  l->first_line = first_line;
  l->first_column = first_column;
  l->last_line = last_line;
  l->last_column = last_column;
  l->next = next;
  return l;
}

lang_rule_file *new_lang_rule_file(StringList *include_paths, lang_rule_list *rules) {
  lang_rule_file *f = Alloc<lang_rule_file>("Failure in malloc lang_rule_file.");
  // Replacing null with an empty list keeps include_paths non-null, so readers can walk it without
  // a check.
  f->include_paths = include_paths != nullptr ? include_paths : StringListNew();
  f->rules = rules;
  return f;
}

// ---- Type names ------------------------------------------------------------------

char *lang_lowercase_copy(const char *text) {
  if (text == nullptr) return nullptr;
  // The copy belongs to the caller, as in ReservedTypeName, which frees it after comparing.
  char *copy = xstrdup(text);
  for (char *c = copy; *c != '\0'; ++c) {
    // Only the letters A to Z change, whatever the locale: "PrOp" becomes "prop", while digits,
    // underscores and bytes outside ASCII stay as they are.
    if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
  }
  return copy;
}

namespace {

// The canonical constant of a reserved type name, or null.
const char *ReservedTypeName(const char *name) {
  // Comparing a lowered copy lets one strcmp per spelling cover all mixtures of case, so "ASRT"
  // and "Assertion" both give "Assertion".
  char *lower = lang_lowercase_copy(name);
  const char *result = nullptr;
  if (lower == nullptr) return nullptr;
  if (strcmp(lower, "z") == 0) {
    result = "Z";
  } else if (strcmp(lower, "asrt") == 0 || strcmp(lower, "assertion") == 0) {
    result = "Assertion";
  } else if (strcmp(lower, "prop") == 0) {
    result = "Prop";
  } else if (strcmp(lower, "bool") == 0) {
    result = "Bool";
  }
  // result points at a string literal and not into lower, so it stays valid after this. Callers
  // must not free it.
  free(lower);
  return result;
}

}  // namespace

// "PROP" becomes the constant "Prop", while "A" or "list" becomes a type variable with its own
// spelling kept. The literal is duplicated because the type node needs a heap string of its own.
PatternPolyType *lang_polytype_of_name(const char *name) {
  const char *reserved = ReservedTypeName(name);
  if (reserved != nullptr) return PatternPolyTypeConst(xstrdup(reserved));
  return PatternPolyTypeVar(xstrdup(name));
}

// Differs from lang_polytype_of_name only for names that are not reserved: "list" gives the
// constant "list" here instead of a variable.
PatternPolyType *lang_polytype_of_const_name(const char *name) {
  const char *reserved = ReservedTypeName(name);
  return PatternPolyTypeConst(xstrdup(reserved != nullptr ? reserved : name));
}

// ---- Copy and release ------------------------------------------------------------

lang_expr *lang_expr_copy(const lang_expr *expr) {
  // A null child is copied as null, so trees with absent parts keep their shape.
  if (expr == nullptr) return nullptr;
  // Copies go through the constructors, which work out depth and the list counts again. The cast
  // to the enum, with no default label, lets a compiler warn when a new kind has no case.
  switch (static_cast<LangExprKind>(expr->kind)) {
    case LANG_EXPR_CONST:
      return new_lang_expr_const(expr->value);
    case LANG_EXPR_VAR:
      return new_lang_expr_var(xstrdup(expr->var.name), PatternPolyTypeDeepCopy(expr->var.type),
                               expr->var.kind);
    case LANG_EXPR_INDEX:
      return new_lang_expr_index(lang_expr_copy(expr->index.list), lang_expr_copy(expr->index.index));
    case LANG_EXPR_BINOP:
      return new_lang_expr_binop(expr->binop.op, lang_expr_copy(expr->binop.left),
                                 lang_expr_copy(expr->binop.right));
    case LANG_EXPR_UNOP:
      return new_lang_expr_unop(expr->unop.op, lang_expr_copy(expr->unop.operand));
    case LANG_EXPR_FUNC:
      return new_lang_expr_func(lang_expr_copy(expr->func.callee),
                                PatternPolyTypeListDeepCopy(expr->func.types),
                                lang_expr_list_copy(expr->func.args));
    case LANG_EXPR_NULL:
      return new_lang_expr_null(expr->which);
    case LANG_EXPR_SIZEOF:
      return new_lang_expr_sizeof(PatternStoreCTypeDeepCopy(expr->type));
    case LANG_EXPR_POINTER_OFFSET:
      return new_lang_expr_pointer_offset(lang_expr_copy(expr->pointer_offset.pointer),
                                          lang_expr_copy(expr->pointer_offset.index),
                                          PatternStoreCTypeDeepCopy(expr->pointer_offset.type));
    case LANG_EXPR_DATA_AT:
      return new_lang_expr_data_at(lang_expr_copy(expr->data_at.addr),
                                   PatternStoreCTypeDeepCopy(expr->data_at.type),
                                   lang_expr_copy(expr->data_at.value));
    case LANG_EXPR_UNDEF_DATA_AT:
      return new_lang_expr_undef_data_at(lang_expr_copy(expr->undef_data_at.addr),
                                         PatternStoreCTypeDeepCopy(expr->undef_data_at.type));
    case LANG_EXPR_STRING:
      // No xstrdup here, unlike the variable case above: new_lang_expr_string makes the copy
      // itself.
      return new_lang_expr_string(expr->text);
  }
  // Reached only when kind holds a value outside LangExprKind, since the cases above all return.
  FatalInternalError("Unknown expr type: unexpected deep copy case");
}

lang_expr_list *lang_expr_list_copy(const lang_expr_list *list) {
  // Filling the link through tail keeps the order of the source list; a null list gives null.
  lang_expr_list *first = nullptr;
  lang_expr_list **tail = &first;
  for (; list != nullptr; list = list->next) {
    *tail = new_lang_expr_list(lang_expr_copy(list->expr), nullptr);
    tail = &(*tail)->next;
  }
  return first;
}

// Releases the children before the node, choosing the union member by kind. The tree must own its
// nodes singly: a subtree reachable from two parents would be freed twice, which is why
// lang_expr_copy duplicates everything. Recursion goes as deep as the tree.
void lang_expr_free(lang_expr *expr) {
  if (expr == nullptr) return;
  switch (static_cast<LangExprKind>(expr->kind)) {
    case LANG_EXPR_CONST:
    // These kinds hold only a number, so there is nothing to release besides the node.
    case LANG_EXPR_NULL:
      break;
    case LANG_EXPR_VAR:
      free(expr->var.name);
      finiPatternPolyType(expr->var.type);
      break;
    case LANG_EXPR_INDEX:
      lang_expr_free(expr->index.list);
      lang_expr_free(expr->index.index);
      break;
    case LANG_EXPR_BINOP:
      lang_expr_free(expr->binop.left);
      lang_expr_free(expr->binop.right);
      break;
    case LANG_EXPR_UNOP:
      lang_expr_free(expr->unop.operand);
      break;
    case LANG_EXPR_FUNC:
      lang_expr_free(expr->func.callee);
      finiPatternPolyTypeList(expr->func.types);
      lang_expr_list_free(expr->func.args);
      break;
    case LANG_EXPR_SIZEOF:
      finiPatternStoreCType(expr->type);
      break;
    case LANG_EXPR_POINTER_OFFSET:
      lang_expr_free(expr->pointer_offset.pointer);
      lang_expr_free(expr->pointer_offset.index);
      finiPatternStoreCType(expr->pointer_offset.type);
      break;
    case LANG_EXPR_DATA_AT:
      lang_expr_free(expr->data_at.addr);
      finiPatternStoreCType(expr->data_at.type);
      lang_expr_free(expr->data_at.value);
      break;
    case LANG_EXPR_UNDEF_DATA_AT:
      lang_expr_free(expr->undef_data_at.addr);
      finiPatternStoreCType(expr->undef_data_at.type);
      break;
    case LANG_EXPR_STRING:
      free(expr->text);
      break;
  }
  free(expr);
}

// Walks the list in a loop and recurses only into the expressions, so a long argument list does
// not use up the stack.
void lang_expr_list_free(lang_expr_list *list) {
  while (list != nullptr) {
    lang_expr_list *next = list->next;
    lang_expr_free(list->expr);
    free(list);
    list = next;
  }
}

namespace {

// Serves both the actions and the checks of a command, as they share one list type. An entry
// without an action is accepted.
void ActionListFree(lang_action_list *list) {
  while (list != nullptr) {
    lang_action_list *next = list->next;
    if (list->action != nullptr) {
      free(list->action->name);
      lang_expr_free(list->action->arg);
      free(list->action);
    }
    free(list);
    list = next;
  }
}

}  // namespace

void lang_cmd_free(lang_cmd *cmd) {
  if (cmd == nullptr) return;
  // The loop header has no step because the node is gone by the end of the body; next is saved
  // first and assigned last.
  for (lang_priority_list *l = cmd->priorities; l != nullptr;) {
    lang_priority_list *next = l->next;
    // The test is needed for reading scope only; the free of priority below does nothing on null.
    if (l->priority != nullptr) free(l->priority->scope);
    free(l->priority);
    free(l);
    l = next;
  }
  for (lang_pattern_list *l = cmd->patterns; l != nullptr;) {
    lang_pattern_list *next = l->next;
    if (l->pattern != nullptr) lang_expr_free(l->pattern->expr);
    free(l->pattern);
    free(l);
    l = next;
  }
  ActionListFree(cmd->actions);
  ActionListFree(cmd->checks);
  free(cmd);
}

// Releases the nodes together with their commands, so no pointer to a rule of this file may be
// used afterwards.
void lang_rule_list_free(lang_rule_list *rules) {
  while (rules != nullptr) {
    lang_rule_list *next = rules->next;
    lang_cmd_free(rules->rule);
    free(rules);
    rules = next;
  }
}

void lang_rule_file_free(lang_rule_file *file) {
  if (file == nullptr) return;
  StringListFree(file->include_paths);
  lang_rule_list_free(file->rules);
  free(file);
}

void lang_check_include_paths(const StringList *paths) {
  if (paths == nullptr) return;
  // Stops at the first bad entry, so paths before it may already have been printed. A null list or
  // a list without nodes passes.
  for (const StringListNode *n = paths->head; n != nullptr; n = n->next) {
    // An empty text names no file either.
    if (n->str == nullptr || n->str[0] == '\0') FatalDslSyntaxError("Empty include path");
    // Both conditions must hold: tracing switched on and quiet output off.
    if (TraceEnabled() && QuietOutput == 0) printf("add path:%s \n", n->str);
  }
}
