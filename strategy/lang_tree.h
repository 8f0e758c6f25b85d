// Parse trees of the rule language: one lang_rule_file per rule text, holding
// its include paths and its rules (lang_cmd), every term a lang_expr.
//
// Types inside the trees are already pattern types (strategy/pattern.h).
// Constructors take ownership of nested nodes and of the texts they are given;
// every name, the names of variable nodes included, is owned by its node (the
// parser copies the constant spellings of keyword names), so releasing a tree
// releases all of it.
#pragma once

#include <cstdint>

#include "strategy/pattern.h"

struct StringList;

enum LangExprKind : int32_t {
  LANG_EXPR_CONST = 0,           // value
  LANG_EXPR_VAR = 1,             // var.kind (LangVarKind), var.name, var.type (may be null)
  LANG_EXPR_INDEX = 2,           // index.list, index.index
  LANG_EXPR_BINOP = 3,           // binop.op (LangBinop), binop.left, binop.right
  LANG_EXPR_UNOP = 4,            // unop.op (0 '-', 1 '!', 2 '~'), unop.operand
  LANG_EXPR_FUNC = 5,            // func.callee, .types, .args, .arg_count, .type_count
  LANG_EXPR_NULL = 6,            // which: 0 written null, 1 written NULL
  LANG_EXPR_SIZEOF = 7,          // type
  LANG_EXPR_POINTER_OFFSET = 8,  // pointer_offset.pointer, .index, .type
  LANG_EXPR_DATA_AT = 9,         // data_at.addr, .type, .value
  LANG_EXPR_UNDEF_DATA_AT = 10,  // undef_data_at.addr, .type
  LANG_EXPR_STRING = 11,         // text
};

enum LangVarKind : int32_t {
  LANG_NORMAL_VAR = 0,
  LANG_EXISTS_VAR = 1,
  LANG_ATOM_VAR = 2,
  LANG_PATTERN_VAR = 3,
};

// Binary codes, in the order of their debug texts.
enum LangBinop : int32_t {
  LANG_EQ = 0, LANG_NEQ = 1, LANG_LE = 2, LANG_GE = 3, LANG_LT = 4, LANG_GT = 5,
  LANG_MAPSTO = 6,  // the mapping arrow of an action argument
  LANG_PROJ = 7,    // projection; the right side is a name
  LANG_ALT = 8,     // alternatives
  LANG_PLUS = 9, LANG_MULT = 10, LANG_MINUS = 11, LANG_DIV = 12, LANG_BAND = 13, LANG_BOR = 14,
  LANG_BXOR = 15, LANG_SHR = 16, LANG_SHL = 17, LANG_MOD = 18,
};

struct lang_expr;
struct lang_expr_list {
  lang_expr *expr;
  lang_expr_list *next;
};

struct lang_expr {
  int32_t kind;
  int32_t depth;  // of the tree below, 1 for a leaf; set by the constructors
  union {
    uint64_t value;
    struct {
      int32_t kind;
      char *name;
      PatternPolyType *type;
    } var;
    struct {
      lang_expr *list;
      lang_expr *index;
    } index;
    struct {
      int32_t op;
      lang_expr *left;
      lang_expr *right;
    } binop;
    struct {
      int32_t op;
      lang_expr *operand;
    } unop;
    struct {
      lang_expr *callee;
      PatternPolyTypeList *types;
      lang_expr_list *args;
      int32_t arg_count;
      int32_t type_count;
    } func;
    int32_t which;
    PatternStoreCType *type;
    struct {
      lang_expr *pointer;
      lang_expr *index;
      PatternStoreCType *type;
    } pointer_offset;
    struct {
      lang_expr *addr;
      PatternStoreCType *type;
      lang_expr *value;
    } data_at;
    struct {
      lang_expr *addr;
      PatternStoreCType *type;
    } undef_data_at;
    char *text;
  };
};

struct lang_pattern {
  int32_t side;  // 0 right, 1 left, 2 not yet assigned
  lang_expr *expr;
  int32_t at;
};
struct lang_pattern_list {
  lang_pattern *pattern;
  lang_pattern_list *next;
};
struct lang_priority {
  char *scope;
  int32_t level;
};
struct lang_priority_list {
  lang_priority *priority;
  lang_priority_list *next;
};
// Checks are actions too, named "absense" or "infer".
struct lang_action {
  char *name;
  lang_expr *arg;
};
struct lang_action_list {
  lang_action *action;
  lang_action_list *next;
};
struct lang_cmd {
  uint32_t id;
  int32_t first_line, first_column, last_line, last_column;
  lang_priority_list *priorities;
  lang_pattern_list *patterns;  // left and right patterns in text order
  lang_action_list *actions;
  lang_action_list *checks;  // may be null
};
struct lang_rule_list {
  lang_cmd *rule;
  int32_t first_line, first_column, last_line, last_column;
  lang_rule_list *next;
};
struct lang_rule_file {
  StringList *include_paths;  // never null
  lang_rule_list *rules;
};

// The deepest expression tree the parser builds: every walk over the trees
// recurses, and left-associative operators would otherwise nest without bound.
constexpr int32_t kLangExprMaxDepth = 10000;

lang_expr *new_lang_expr_const(uint64_t value);
lang_expr *new_lang_expr_var(char *name, PatternPolyType *type, int32_t var_kind);
lang_expr *new_lang_expr_index(lang_expr *list, lang_expr *index);
lang_expr *new_lang_expr_binop(int32_t op, lang_expr *left, lang_expr *right);
lang_expr *new_lang_expr_unop(int32_t op, lang_expr *operand);
// Counts both lists into the node.
lang_expr *new_lang_expr_func(lang_expr *callee, PatternPolyTypeList *types, lang_expr_list *args);
lang_expr *new_lang_expr_null(int32_t which);
lang_expr *new_lang_expr_sizeof(PatternStoreCType *type);
lang_expr *new_lang_expr_pointer_offset(lang_expr *pointer, lang_expr *index,
                                        PatternStoreCType *type);
lang_expr *new_lang_expr_data_at(lang_expr *addr, PatternStoreCType *type, lang_expr *value);
lang_expr *new_lang_expr_undef_data_at(lang_expr *addr, PatternStoreCType *type);
lang_expr *new_lang_expr_string(const char *text);  // stores a copy
lang_expr_list *new_lang_expr_list(lang_expr *expr, lang_expr_list *next);

lang_cmd *new_lang_cmd(uint32_t id, int32_t first_line, int32_t first_column, int32_t last_line,
                       int32_t last_column, lang_priority_list *priorities,
                       lang_pattern_list *patterns, lang_action_list *actions,
                       lang_action_list *checks);
lang_pattern *new_lang_pattern(lang_expr *expr, int32_t at);  // side 2
lang_pattern_list *new_lang_pattern_list(lang_pattern *pattern, lang_pattern_list *next);
lang_pattern_list *lang_pattern_list_set_side(lang_pattern_list *list, int32_t side);
// Consumes both: the patterns of first, in order, followed by second.
lang_pattern_list *lang_pattern_list_concat(lang_pattern_list *first, lang_pattern_list *second);
lang_priority *new_lang_priority(char *scope, int32_t level);
lang_priority_list *new_lang_priority_list(lang_priority *priority, lang_priority_list *next);
lang_action *new_lang_action(char *name, lang_expr *arg);
lang_action_list *new_lang_action_list(lang_action *action, lang_action_list *next);
lang_rule_list *new_lang_rule_list(lang_cmd *rule, int32_t first_line, int32_t first_column,
                                   int32_t last_line, int32_t last_column, lang_rule_list *next);
lang_rule_file *new_lang_rule_file(StringList *include_paths, lang_rule_list *rules);

// Written type names: "Z", "Prop", "Bool", "Assertion" ("asrt") in any case
// are constants; every other bare name is a type variable, every other name
// in angle brackets a constant. The name is read, not taken.
PatternPolyType *lang_polytype_of_name(const char *name);
PatternPolyType *lang_polytype_of_const_name(const char *name);
char *lang_lowercase_copy(const char *text);

lang_expr *lang_expr_copy(const lang_expr *expr);
lang_expr_list *lang_expr_list_copy(const lang_expr_list *list);
void lang_expr_free(lang_expr *expr);  // null is fine
void lang_expr_list_free(lang_expr_list *list);
void lang_cmd_free(lang_cmd *cmd);
void lang_rule_list_free(lang_rule_list *rules);
void lang_rule_file_free(lang_rule_file *file);

// Reads only. Stops with "Empty include path" at a missing path; in the trace
// prints each path as "add path:%s \n".
void lang_check_include_paths(const StringList *paths);

// Debug printers, on standard output.
void print_lang_binop(int32_t code);
void print_lang_unop(int32_t code);
void print_lang_token(int32_t index);
void print_lang_expr(const lang_expr *expr);
void print_lang_expr_list(const lang_expr_list *list);
void print_lang_action(const lang_action *action);
void print_lang_pattern(const lang_pattern *pattern);
void print_lang_pattern_list(const lang_pattern_list *list);
void print_lang_priority(const lang_priority *priority);
void print_lang_priority_list(const lang_priority_list *list);
void print_lang_action_list(const lang_action_list *list);
void print_lang_cmd(const lang_cmd *cmd);
void print_lang_rule_list(const lang_rule_list *rules);
// The print_lang_expr text as a new string.
char *lang_expr_debug_text(const lang_expr *expr);
