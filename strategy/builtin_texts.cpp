/*
 * Holds the built-in strategy rules as tables and renders them as text in the rule language. The
 * common and string-literal texts are fixed, laid out once and kept in static strings. The array
 * texts come from four templates shared by ten element types: a caller names a type by its stem
 * and picks a text kind, the stem gives a module name and an element tag, the kind gives a
 * template, and the laid-out template is then filled with those two names. Array names and texts
 * are handed out as fresh malloc copies, whereas the fixed texts remain owned here.
 */
#include "strategy/builtin_texts.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/diag.h"

namespace {

// One rule of a text: patterns carry their " at N" position.
struct RuleSpec {
  // Unique within one table but reused between tables: id 1 occurs in each of them. Ids need be
  // neither consecutive nor sorted, since they are printed as they stand.
  int id;
  // Printed verbatim, as a group name with a number in parentheses, such as core(1) or post(4).
  const char *priority;
  // Patterns over what is held; the right list has those over what is still required. A name is
  // usually introduced with a question mark and then repeated bare to mean the same term, so in
  // rule 7 of the common table the second pattern demands the same p, ty and x as the first.
  std::vector<const char *> left;
  // Positions are numbered across both lists together, and the erase actions refer to them, so
  // changing a position means changing the matching left_erase or right_erase too. They need not
  // follow the written order: rule 9 of the defined arrays has its left pattern at 2 and its right
  // ones at 0 and 1.
  std::vector<const char *> right;
  // Conditions written as infer(...) or absense(...). The spelling is part of the emitted text.
  // Entries have no semicolon of their own, because AppendField adds it.
  std::vector<const char *> checks;
  // Printed in the order given here, again without semicolons.
  std::vector<const char *> actions;
};

// Writes one item per line, with the field name on the first line only. Later lines start with as
// many spaces as the head is long, so the items line up: for left the head takes 7 characters and
// a second pattern is indented by 7 spaces.
void AppendField(std::string *out, const char *field, const std::vector<const char *> &items,
                 const char *terminator) {
  // A field without items is left out altogether, so a rule with no left patterns has no left line
  // instead of an empty one.
  if (items.empty()) return;
  std::string head = std::string(field) + " : ";
  std::string indent(head.size(), ' ');
  for (size_t i = 0; i < items.size(); ++i) {
    *out += i == 0 ? head : indent;
    *out += items[i];
    *out += terminator;
    *out += '\n';
  }
}

// Renders the rules in table order, with the fields of each in the fixed order id, priority, left,
// right, check, action. Array templates pass through here with their placeholders still in place.
std::string Layout(const std::vector<RuleSpec> &rules) {
  std::string out;
  for (size_t i = 0; i < rules.size(); ++i) {
    const RuleSpec &r = rules[i];
    // The blank line goes between rules only: none before the first and none after the last, whose
    // text ends with the newline of its last field.
    if (i != 0) out += '\n';
    out += "id : " + std::to_string(r.id) + "\n";
    out += std::string("priority : ") + r.priority + "\n";
    AppendField(&out, "left", r.left, "");
    AppendField(&out, "right", r.right, "");
    // Checks and actions end in a semicolon, while the patterns above get an empty terminator.
    AppendField(&out, "check", r.checks, ";");
    AppendField(&out, "action", r.actions, ";");
  }
  return out;
}

// Several rules use a marker to fire only once. When a held and a required cell agree in address
// and type but not in value, rule 6 requires x == y and adds should_be_equal on the left; its
// absense check then blocks a second round, and rule 8 removes both cells on finding that
// equation. Rules 12 and 13 clear such markers away. Rules 15 to 17 treat two held cells at one
// address likewise, with dup_data_at_error_prop as the marker. The range rules, such as 19, test
// for the very fact they add.
const std::vector<RuleSpec> kCommonRules = {
    {0, "core(0)", {"(?x : ?__builtin_A == x) at 0"}, {}, {}, {"left_erase(0)"}},
    {1, "core(0)", {}, {"(?x : ?__builtin_A == x) at 0"}, {}, {"right_erase(0)"}},
    {3, "core(1)", {}, {"exists x, (x : ?__builtin_A == ?y : ?__builtin_A) || (?y == x) at 0"}, {},
     {"instantiate(x -> y)"}},
    {6, "core(0)", {"data_at(?p : Z, ?ty, ?x : front_end_type_value(ty)) at 0"},
     {"data_at(p, ty, ?y : front_end_type_value(ty)) at 1"},
     {"absense(should_be_equal{front_end_type_value(ty)}(x, y))"},
     {"right_add(x == y)", "left_add(should_be_equal{front_end_type_value(ty)}(x, y))"}},
    {7, "core(3)", {"data_at(?p : Z, ?ty, ?x : front_end_type_value(ty)) at 0"}, {"data_at(p, ty, x) at 1"},
     {}, {"left_erase(0)", "right_erase(1)"}},
    {8, "core(3)", {"data_at(?p : Z, ?ty, ?x : front_end_type_value(ty)) at 0"},
     {"data_at(p, ty, ?y : front_end_type_value(ty)) at 1", "(x == y) at 2"}, {},
     {"left_erase(0)", "right_erase(1)"}},
    {9, "core(3)", {"data_at(?p : Z, ?ty, ?x : front_end_type_value(ty)) at 0"}, {"undef_data_at(p, ty) at 1"},
     {}, {"left_erase(0)", "right_erase(1)"}},
    {10, "core(3)", {"undef_data_at(?p : Z, ?ty) at 0"}, {"undef_data_at(p, ty) at 1"}, {},
     {"left_erase(0)", "right_erase(1)"}},
    {11, "core(4)", {"data_at(?p, ?ty, ?x) at 0", "(p == ?q) || (?q == p) at 1"}, {"data_at(q, ty, ?y) at 2"}, {},
     {"left_erase(0)", "right_erase(2)", "right_add(x == y)"}},
    {12, "Tagcancel(1)", {"should_be_equal{?__builtin_A}(?a, ?b) at 0"}, {}, {}, {"left_erase(0)"}},
    {13, "Tagcancel(1)", {}, {"should_be_equal{?__builtin_A}(?a, ?b) at 0"}, {}, {"right_erase(0)"}},
    {14, "core(199)", {}, {"undef_data_at(?p : Z, ?ty) at 0"}, {},
     {"right_erase(0)", "right_exist_add(x : front_end_type_value(ty))", "right_add(data_at(p, ty, x))"}},
    {15, "core(1)",
     {"data_at(?p : Z, ?ty, ?x : front_end_type_value(ty)) at 0",
      "data_at(p, ?ty1, ?y : front_end_type_value(ty1)) at 1"},
     {}, {"absense(dup_data_at_error_prop())"},
     {"right_add(dup_data_at_error(p))", "left_add(dup_data_at_error_prop())"}},
    {16, "core(1)", {"data_at(?p : Z, ?ty, ?x : front_end_type_value(ty)) at 0", "undef_data_at(p, ?ty1) at 1"},
     {}, {"absense(dup_data_at_error_prop())"},
     {"right_add(dup_data_at_error(p))", "left_add(dup_data_at_error_prop())"}},
    {17, "core(1)", {"undef_data_at(?p : Z, ?ty) at 0", "undef_data_at(p, ?ty1) at 1"}, {},
     {"absense(dup_data_at_error_prop())"},
     {"right_add(dup_data_at_error(p))", "left_add(dup_data_at_error_prop())"}},
    {18, "Tagcancel(1)", {"dup_data_at_error_prop() at 0"}, {}, {}, {"left_erase(0)"}},
    {19, "local(0)", {"data_at(?p : Z, I32, ?x : Z) at 0"}, {}, {"absense(x >= INT_MIN())"},
     {"left_add(x >= INT_MIN())"}},
    {20, "local(0)", {"data_at(?p : Z, I32, ?x : Z) at 0"}, {}, {"absense(x <= INT_MAX())"},
     {"left_add(x <= INT_MAX())"}},
    {21, "local(0)", {"data_at(?p : Z, U32, ?x : Z) at 0"}, {}, {"absense(x >= 0)"}, {"left_add(x >= 0)"}},
    {22, "local(0)", {"data_at(?p : Z, U32, ?x : Z) at 0"}, {}, {"absense(x <= UINT_MAX())"},
     {"left_add(x <= UINT_MAX())"}},
    {36, "local(0)", {"data_at(?p : Z, I64, ?x : Z) at 0"}, {}, {"absense(x >= INT64_MIN())"},
     {"left_add(x >= INT64_MIN())"}},
    {37, "local(0)", {"data_at(?p : Z, I64, ?x : Z) at 0"}, {}, {"absense(x <= INT64_MAX())"},
     {"left_add(x <= INT64_MAX())"}},
    {38, "local(0)", {"data_at(?p : Z, U64, ?x : Z) at 0"}, {}, {"absense(x >= 0)"}, {"left_add(x >= 0)"}},
    {39, "local(0)", {"data_at(?p : Z, U64, ?x : Z) at 0"}, {}, {"absense(x <= UINT64_MAX())"},
     {"left_add(x <= UINT64_MAX())"}},
    {46, "local(0)", {"data_at(?p : Z, BOOL, ?x : Z) at 0"}, {}, {"absense(x >= 0)"}, {"left_add(x >= 0)"}},
    {47, "local(0)", {"data_at(?p : Z, BOOL, ?x : Z) at 0"}, {}, {"absense(x <= 1)"}, {"left_add(x <= 1)"}},
    {23, "core(4)", {}, {"unsigned_last_nbits(?x, ?n) >= 0 at 0"}, {"infer(n > 0)"}, {"right_erase(0)"}},
};

// No rule here turns a literal held on the left into CharArray cells: those
// cells are writable, and a write into a string literal is undefined in C.
// A literal's characters are read directly from its store_stringLit atom by
// the executor; a literal can still stand for a required literal (6) and be
// given up as a required one (15).
const std::vector<RuleSpec> kStringLiteralRules = {
    {1, "core(1)", {"GlobalStrings(?LitMap) at 0"}, {"store_stringLit(?addr, ?s) at 1"}, {"infer(addr == LitMap(s))"},
     {"right_erase(1)", "left_erase(0)",
      "left_add(GlobalStrings_missing(LitMap, cons{<String>}(s, nil{<String>})))"}},
    {2, "core(2)",
     {"GlobalStrings_missing(?LitMap, cons{<String>}(?s, nil{<String>})) at 0", "store_stringLit(LitMap(s), s) at 1"},
     {}, {}, {"left_erase(1)", "left_erase(0)", "left_add(GlobalStrings(LitMap))"}},
    {3, "core(1)", {"GlobalStrings_missing(?LitMap, ?l) at 0", "StringNotIn(?s, l) at 2"},
     {"store_stringLit(?addr, s) at 1"}, {"infer(addr == LitMap(s))"},
     {"right_erase(1)", "left_erase(0)", "left_add(GlobalStrings_missing(LitMap, cons{<String>}(s, l)))"}},
    {4, "core(3)",
     {"GlobalStrings_missing(?LitMap, cons{<String>}(?s, ?l)) at 0", "store_stringLit(LitMap(s), s) at 1"}, {}, {},
     {"left_erase(1)", "left_erase(0)", "left_add(GlobalStrings_missing(LitMap, l))"}},
    {6, "core(1)", {"store_stringLit(?addr, ?s1) at 0"}, {"store_stringLit(addr, ?s2) at 1"}, {},
     {"right_erase(1)", "left_erase(0)", "right_add(s1 == s2)"}},
    {7, "core(1)", {"GlobalStrings(?LitMap) at 0", "store_stringLit(?addr, ?s) at 1"}, {},
     {"infer(addr == LitMap(s))"},
     {"left_erase(0)", "left_add(GlobalStrings_missing(LitMap, cons{<String>}(s, nil{<String>})))"}},
    {8, "core(1)", {"store_string(?addr, ?zs) at 0"}, {"data_at(pointer_offset(addr, ?i, I8), I8, ?v) at 1"},
     {"infer(0 <= i)", "infer(i < string_length(zs) + 1)"},
     {"left_erase(0)", "left_add(valid_string(zs))",
      "left_add(CharArray::full(addr, string_length(zs) + 1, c_string(zs)))"}},
    {9, "core(1)", {}, {"StringNotIn(?s, nil{<String>}) at 0"}, {}, {"right_erase(0)"}},
    {10, "core(1)", {}, {"StringNotIn(?s, cons{<String>}(?head, ?tail)) at 0"}, {},
     {"right_erase(0)", "right_add(s != head)", "right_add(StringNotIn(s, tail))"}},
    {11, "core(3)", {"GlobalStrings_missing(?map, ?xs) at 0"}, {"store_stringLit(?addr, ?s) at 1"},
     {"absense(StringLookup(s, xs))", "absense(StringNotIn(s, xs))"}, {"left_add(StringLookup(s, xs))"}},
    {12, "core(2)", {"StringLookup(?s, nil{<String>}) at 0"}, {}, {},
     {"left_erase(0)", "left_add(StringNotIn(s, nil{<String>}))"}},
    {13, "core(2)", {"StringLookup(?s, cons{<String>}(?head, ?tail)) at 0"}, {},
     {"infer(s != head)", "absense(StringLookup(s, tail))", "absense(StringNotIn(s, tail))"},
     {"left_add(StringLookup(s, tail))"}},
    {14, "core(2)", {"StringLookup(?s, cons{<String>}(?head, ?tail)) at 0", "StringNotIn(s, tail) at 1"}, {},
     {"infer(s != head)"}, {"left_erase(0)", "left_add(StringNotIn(s, cons{<String>}(head, tail)))"}},
    {15, "core(4)", {}, {"store_stringLit(?addr, ?s) at 0"}, {},
     {"right_erase(0)", "right_add(valid_stringLit(s))",
      "right_add(CharArray::full(addr, StringLength(s) + 1, StringToList(s, StringLength(s) + 1)))"}},
    {16, "core(4)", {}, {"store_string(?addr, ?zs) at 0"}, {},
     {"right_erase(0)", "right_add(valid_string(zs))",
      "right_add(CharArray::full(addr, string_length(zs) + 1, c_string(zs)))"}},
    {17, "core(1)", {"store_string(?addr, ?zs1) at 0"}, {"store_string(addr, ?zs2) at 1"}, {},
     {"right_erase(1)", "left_erase(0)", "right_add(zs1 == zs2)"}},
};

// Array templates: "%s" before "::" is the module, any other "%s" the
// element tag.
const std::vector<RuleSpec> kArrayDefinedRules = {
    {1, "core(1)", {"%s::full(?p, ?n, ?l) at 0"}, {"data_at(pointer_offset(p, ?i, %s), %s, ?v) at 1"},
     {"infer(0 <= i)", "infer(i < n)"},
     {"right_erase(1)", "left_erase(0)", "left_add(%s::missing_i(p, i, 0, n, l))", "right_add(v == l[i])"}},
    {2, "post(1)", {"%s::missing_i(?p, ?i, 0, ?n, ?l) at 0", "data_at(pointer_offset(p, i, %s), %s, l[i]) at 1"}, {},
     {"infer(0 <= i)", "infer(i < n)"}, {"left_erase(1)", "left_erase(0)", "left_add(%s::full(p, n, l))"}},
    {31, "post(2)",
     {"%s::missing_i(?p, ?i, 0, ?n, ?l) at 0", "data_at(pointer_offset(p, i, %s), %s, Znth{Z}(i, l, 0)) at 1"}, {},
     {"infer(0 <= i)", "infer(i < n)"}, {"left_erase(1)", "left_erase(0)", "left_add(%s::full(p, n, l))"}},
    {3, "post(3)", {"%s::missing_i(?p, ?i, 0, ?n, ?l) at 0", "data_at(pointer_offset(p, i, %s), %s, ?v) at 1"}, {},
     {"infer(0 <= i)", "infer(i < n)"},
     {"left_erase(1)", "left_erase(0)", "left_add(%s::full(p, n, replace_Znth{Z}(i, v, l)))"}},
    {4, "core(1)", {"%s::full(?p, ?n, ?l1) at 0"}, {"%s::full(p, n, ?l2) at 1"}, {},
     {"right_erase(1)", "left_erase(0)", "right_add(l1 == l2)"}},
    {5, "core(1)", {"%s::missing_i(?p, ?i, ?v, ?n, ?l) at 0"}, {"%s::missing_i(p, i, v, n, l) at 1"}, {},
     {"left_erase(0)", "right_erase(1)"}},
    {6, "core(1)", {"%s::seg(?p, ?x, ?y, ?l1) at 0"}, {"%s::seg(p, x, y, ?l2) at 1"}, {},
     {"right_erase(1)", "left_erase(0)", "right_add(l1 == l2)"}},
    {17, "core(1)", {"%s::seg(?p, 0, ?i, ?l1) at 0"}, {"%s::full(p, ?n, ?l2) at 1"}, {"infer(i == n)"},
     {"left_erase(0)", "right_erase(1)", "right_add(l1 == l2)"}},
    {7, "core(1)", {"%s::seg(?p, ?x, ?y, ?l) at 0"}, {"data_at(pointer_offset(p, ?i, %s), %s, ?v) at 1"},
     {"infer(x <= i)", "infer(i < y)"},
     {"right_erase(1)", "left_erase(0)", "left_add(%s::missing_i(p, i, x, y, l))", "right_add(v == l[i - x])"}},
    {8, "core(1)", {"%s::seg(?p, ?x, ?y, ?l1) at 0", "%s::seg(p, y, ?z, ?l2) at 1"}, {"%s::seg(p, x, z, ?l3) at 2"},
     {"infer(y <= z)", "infer(x <= y)"},
     {"right_erase(2)", "left_erase(0)", "left_erase(1)", "right_add(l3 == app{Z}(l1, l2))"}},
    {9, "core(1)", {"%s::seg(?p, ?x, ?z, ?l3) at 2"}, {"%s::seg(p, x, ?y, ?l1) at 0", "%s::seg(p, y, z, ?l2) at 1"},
     {"infer(y <= z)", "infer(x <= y)"},
     {"left_erase(2)", "right_erase(0)", "right_erase(1)", "right_add(l3 == app{Z}(l1, l2))",
      "right_add(Zlength{Z}(l1) == y - x)"}},
    {10, "core(1)", {}, {"%s::seg(?p, ?x, x, ?l) at 0"}, {}, {"right_erase(0)", "right_add(l == nil{Z})"}},
    {11, "post(1)", {"%s::missing_i(?p, ?i, ?x, ?y, ?l) at 0", "data_at(pointer_offset(p, i, %s), %s, l[i - x]) at 1"},
     {}, {"infer(x <= i)", "infer(i < y)"}, {"left_erase(1)", "left_erase(0)", "left_add(%s::seg(p, x, y, l))"}},
    {12, "post(4)", {"%s::missing_i(?p, ?i, ?x, ?y, ?l) at 0", "data_at(pointer_offset(p, i, %s), %s, ?v) at 1"}, {},
     {"infer(x <= i)", "infer(i < y)"},
     {"left_erase(1)", "left_erase(0)", "left_add(%s::seg(p, x, y, replace_Znth{Z}(i - x, v, l)))"}},
    {13, "core(1)", {}, {"%s::full(?p, ?n, ?l) at 0"}, {"infer(n == 0)"}, {"right_erase(0)", "right_add(l == nil{Z})"}},
    {14, "post(4)", {"%s::full(?p, ?n, ?l) at 0", "data_at(pointer_offset(p, ?i, %s), %s, ?v) at 1"}, {},
     {"infer(i == n)"},
     {"left_erase(1)", "left_erase(0)", "left_add(%s::full(p, n + 1, app{Z}(l, cons{Z}(v, nil{Z}))))"}},
    {15, "post(4)", {"%s::seg(?p, ?x, ?y, ?l) at 0", "data_at(pointer_offset(p, ?i, %s), %s, ?v) at 1"}, {},
     {"infer(i == y)"},
     {"left_erase(1)", "left_erase(0)", "left_add(%s::seg(p, x, y + 1, app{Z}(l, cons{Z}(v, nil{Z}))))"}},
    {16, "post(4)",
     {"%s::full(pointer_offset(?p, ?i, %s), ?n, ?l) at 0", "data_at(pointer_offset(p, i - 1, %s), %s, ?v) at 1"}, {},
     {"infer(0 < i)"},
     {"left_erase(1)", "left_erase(0)", "left_add(%s::full(pointer_offset(p, i - 1, %s), n + 1, cons{Z}(v, l)))"}},
    {101, "array_length(0)", {"%s::full(?p, ?n, ?l) at 0"}, {}, {"absense(Zlength{Z}(l) == n)"},
     {"left_add(Zlength{Z}(l) == n)"}},
    {102, "array_length(0)", {"%s::seg(?p, ?x, ?y, ?l) at 0"}, {}, {"absense(Zlength{Z}(l) == y - x)"},
     {"left_add(Zlength{Z}(l) == y - x)"}},
    {103, "array_length(0)", {"%s::missing_i(?p, ?i, ?x, ?y, ?l) at 0"}, {}, {"absense(Zlength{Z}(l) == y - x)"},
     {"left_add(Zlength{Z}(l) == y - x)"}},
    {104, "core(1)", {"%s::full(?p, ?n, ?l) at 0"}, {"%s::undef_full(p, n) at 1"}, {},
     {"left_erase(0)", "right_erase(1)"}},
};

// No element list is tracked here, only bounds, and segments are half-open: undef_seg(p, x, x) is
// empty and rule 8 drops it. Taking a cell leaves a hole that putting the cell back closes, or
// that becomes a shorter segment if it lies at an end. With bounds 2 and 5, a hole at 2 becomes
// undef_seg(p, 3, 5) by rule 13, and a hole at 4 becomes undef_seg(p, 2, 4) by rule 14.
const std::vector<RuleSpec> kArrayUndefRules = {
    {16, "core(1)", {"%s::undef_full(?p, ?n) at 0"}, {"%s::undef_full(p, n) at 1"}, {},
     {"right_erase(1)", "left_erase(0)"}},
    {17, "core(1)", {"%s::undef_seg(?p, ?x, ?y) at 0"}, {"%s::undef_seg(p, x, y) at 1"}, {},
     {"right_erase(1)", "left_erase(0)"}},
    {1, "core(3)", {"%s::undef_full(?p, ?n) at 0"}, {"undef_data_at(pointer_offset(p, ?i, %s), %s) at 1"},
     {"infer(0 <= i)", "infer(i < n)"},
     {"right_erase(1)", "left_erase(0)", "left_add(%s::undef_missing_i(p, i, 0, n))"}},
    {2, "post(1)", {"%s::undef_missing_i(?p, ?i, 0, ?n) at 0", "undef_data_at(pointer_offset(p, i, %s), %s) at 1"},
     {}, {"infer(0 <= i)", "infer(i < n)"}, {"left_erase(1)", "left_erase(0)", "left_add(%s::undef_full(p, n))"}},
    {3, "core(1)", {"%s::undef_seg(?p, ?x, ?y) at 0"}, {"undef_data_at(pointer_offset(p, x, %s), %s) at 1"},
     {"infer(x < y)"}, {"right_erase(1)", "left_erase(0)", "left_add(%s::undef_seg(p, x + 1, y))"}},
    {4, "core(1)", {"%s::undef_seg(?p, ?x, ?y) at 0"}, {"undef_data_at(pointer_offset(p, ?i, %s), %s) at 1"},
     {"infer(x <= i)", "infer(i < y)"},
     {"right_erase(1)", "left_erase(0)", "left_add(%s::undef_missing_i(p, i, x, y))"}},
    {5, "post(1)", {"%s::undef_missing_i(?p, ?i, ?x, ?y) at 0", "undef_data_at(pointer_offset(p, i, %s), %s) at 1"},
     {}, {"infer(x <= i)", "infer(i < y)"},
     {"left_erase(1)", "left_erase(0)", "left_add(%s::undef_seg(p, x, y))"}},
    {6, "core(1)", {"%s::undef_seg(?p, ?x, ?y) at 0", "%s::undef_seg(p, y, ?z) at 1"},
     {"%s::undef_seg(p, x, z) at 2"}, {"infer(y <= z)", "infer(x <= y)"},
     {"right_erase(2)", "left_erase(0)", "left_erase(1)"}},
    {7, "core(1)", {"%s::undef_seg(?p, ?x, ?z) at 2"},
     {"%s::undef_seg(p, x, ?y) at 0", "%s::undef_seg(p, y, z) at 1"}, {"infer(y <= z)", "infer(x <= y)"},
     {"left_erase(2)", "right_erase(0)", "right_erase(1)"}},
    {8, "core(1)", {}, {"%s::undef_seg(?p, ?x, x) at 0"}, {}, {"right_erase(0)"}},
    {9, "core(1)", {"%s::undef_full(?p, ?n) at 0"}, {"%s::undef_seg(p, 0, n) at 1"}, {},
     {"right_erase(1)", "left_erase(0)"}},
    {10, "core(1)", {}, {"%s::undef_full(?p, ?n) at 0"}, {"infer(n == 0)"}, {"right_erase(0)"}},
    {11, "core(1)", {"%s::undef_seg(?p, ?x, ?y) at 0"}, {}, {"infer(x == y)"}, {"left_erase(0)"}},
    {12, "core(1)", {"%s::undef_seg(?p, ?x, ?y) at 0"}, {"%s::undef_seg(p, ?x1, ?y1) at 1"},
     {"infer(y1 == y)", "infer(x1 == x)"}, {"right_erase(1)", "left_erase(0)"}},
    {15, "core(1)", {"%s::undef_full(?p, ?n) at 0"}, {"undef_data_at(pointer_offset(p, 0, %s), %s) at 1"},
     {"infer(0 < n)"}, {"right_erase(1)", "left_erase(0)", "left_add(%s::undef_seg(p, 1, n))"}},
    {13, "post(0)", {"%s::undef_missing_i(?p, ?i, ?x, ?y) at 0"}, {}, {"infer(i == x)", "infer(i < y)"},
     {"left_erase(0)", "left_add(%s::undef_seg(p, x + 1, y))"}},
    {14, "post(0)", {"%s::undef_missing_i(?p, ?i, ?x, ?y) at 0"}, {}, {"infer(i + 1 == y)", "infer(x <= i)"},
     {"left_erase(0)", "left_add(%s::undef_seg(p, x, i))"}},
};

// The lists hold options: Some for a cell with a value, None for an undefined one. Reading a cell
// therefore requires its entry to be Some (rules 1 and 7), and putting back an undefined cell
// stores None (rule 14). Rules 15 and 16 turn an undefined array with one written cell into a
// mixed one: for n = 3, i = 1 and v = 7 the list becomes None, Some(7), None. In a segment the
// list index is i - x, so cell 3 of a segment starting at 2 is entry 1.
const std::vector<RuleSpec> kArrayMixedRules = {
    {1, "core(1)", {"%s::mixed_full(?p, ?n, ?l) at 0"}, {"data_at(pointer_offset(p, ?i, %s), %s, ?v) at 1"},
     {"infer(0 <= i)", "infer(i < n)"},
     {"right_erase(1)", "left_erase(0)", "left_add(%s::mixed_missing_i(p, i, 0, n, l))", "right_exist_add(v1)",
      "right_add(l[i] == Some{Z}(v1))", "right_add(v == v1)"}},
    {2, "post(1)", {"%s::mixed_missing_i(?p, ?i, 0, ?n, ?l) at 0", "data_at(pointer_offset(p, i, %s), %s, ?v) at 1"},
     {}, {"infer(0 <= i)", "infer(i < n)", "infer(Some{Z}(v) == l[i])"},
     {"left_erase(1)", "left_erase(0)", "left_add(%s::mixed_full(p, n, l))"}},
    {3, "post(3)", {"%s::mixed_missing_i(?p, ?i, 0, ?n, ?l) at 0", "data_at(pointer_offset(p, i, %s), %s, ?v) at 1"},
     {}, {"infer(0 <= i)", "infer(i < n)"},
     {"left_erase(1)", "left_erase(0)",
      "left_add(%s::mixed_full(p, n, replace_Znth{option{Z}}(i, Some{Z}(v), l)))"}},
    {4, "core(1)", {"%s::mixed_full(?p, ?n, ?l1) at 0"}, {"%s::mixed_full(p, n, ?l2) at 1"}, {},
     {"right_erase(1)", "left_erase(0)", "right_add(l1 == l2)"}},
    {5, "core(1)", {"%s::mixed_missing_i(?p, ?i, ?v, ?n, ?l) at 0"}, {"%s::mixed_missing_i(p, i, v, n, l) at 1"}, {},
     {"left_erase(0)", "right_erase(1)"}},
    {6, "core(1)", {"%s::mixed_seg(?p, ?x, ?y, ?l1) at 0"}, {"%s::mixed_seg(p, x, y, ?l2) at 1"}, {},
     {"right_erase(1)", "left_erase(0)", "right_add(l1 == l2)"}},
    {7, "core(1)", {"%s::mixed_seg(?p, ?x, ?y, ?l) at 0"}, {"data_at(pointer_offset(p, ?i, %s), %s, ?v) at 1"},
     {"infer(x <= i)", "infer(i < y)"},
     {"right_erase(1)", "left_erase(0)", "left_add(%s::mixed_missing_i(p, i, x, y, l))", "right_exist_add(v1)",
      "right_add(Some{Z}(v1) == l[i - x])", "right_add(v == v1)"}},
    {8, "core(1)", {"%s::mixed_seg(?p, ?x, ?y, ?l1) at 0", "%s::mixed_seg(p, y, ?z, ?l2) at 1"},
     {"%s::mixed_seg(p, x, z, ?l3) at 2"}, {"infer(y <= z)", "infer(x <= y)"},
     {"right_erase(2)", "left_erase(0)", "left_erase(1)", "right_add(l3 == app{option{Z}}(l1, l2))"}},
    {9, "core(1)", {"%s::mixed_seg(?p, ?x, ?z, ?l3) at 2"},
     {"%s::mixed_seg(p, x, ?y, ?l1) at 0", "%s::mixed_seg(p, y, z, ?l2) at 1"}, {"infer(y <= z)", "infer(x <= y)"},
     {"left_erase(2)", "right_erase(0)", "right_erase(1)", "right_add(l3 == app{option{Z}}(l1, l2))",
      "right_add(Zlength{option{Z}}(l1) == y - x)"}},
    {10, "core(1)", {}, {"%s::mixed_seg(?p, ?x, x, ?l) at 0"}, {},
     {"right_erase(0)", "right_add(l == nil{option{Z}})"}},
    {11, "post(1)",
     {"%s::mixed_missing_i(?p, ?i, ?x, ?y, ?l) at 0", "data_at(pointer_offset(p, i, %s), %s, ?v) at 1"}, {},
     {"infer(x <= i)", "infer(i < y)", "infer(Some{Z}(v) == l[i - x])"},
     {"left_erase(1)", "left_erase(0)", "left_add(%s::mixed_seg(p, x, y, l))"}},
    {12, "post(4)",
     {"%s::mixed_missing_i(?p, ?i, ?x, ?y, ?l) at 0", "data_at(pointer_offset(p, i, %s), %s, ?v) at 1"}, {},
     {"infer(x <= i)", "infer(i < y)"},
     {"left_erase(1)", "left_erase(0)",
      "left_add(%s::mixed_seg(p, x, y, replace_Znth{option{Z}}(i - x, Some{Z}(v), l)))"}},
    {13, "core(1)", {"%s::mixed_full(?p, ?n, ?l) at 0"}, {"undef_data_at(pointer_offset(p, ?i, %s), %s) at 1"},
     {"infer(0 <= i)", "infer(i < n)"},
     {"right_erase(1)", "left_erase(0)", "left_add(%s::mixed_missing_i(p, i, 0, n, l))"}},
    {14, "post(3)",
     {"%s::mixed_missing_i(?p, ?i, 0, ?n, ?l) at 0", "undef_data_at(pointer_offset(p, i, %s), %s) at 1"}, {},
     {"infer(0 <= i)", "infer(i < n)"},
     {"left_erase(1)", "left_erase(0)", "left_add(%s::mixed_full(p, n, replace_Znth{option{Z}}(i, None{Z}, l)))"}},
    {15, "post(4)", {"%s::undef_missing_i(?p, ?i, 0, ?n) at 0", "data_at(pointer_offset(p, i, %s), %s, ?v) at 1"},
     {}, {"infer(0 <= i)", "infer(i < n)"},
     {"left_erase(1)", "left_erase(0)",
      "left_add(%s::mixed_full(p, n, replace_Znth{option{Z}}(i, Some{Z}(v), repeat_Z{option{Z}}(None{Z}, n))))"}},
    {16, "post(5)", {"%s::undef_missing_i(?p, ?i, ?x, ?y) at 0", "data_at(pointer_offset(p, i, %s), %s, ?v) at 1"},
     {}, {"infer(x <= i)", "infer(i < y)"},
     {"left_erase(1)", "left_erase(0)",
      "left_add(%s::mixed_seg(p, x, y, replace_Znth{option{Z}}(i - x, Some{Z}(v), "
      "repeat_Z{option{Z}}(None{Z}, y - x))))"}},
    {101, "array_length(0)", {"%s::mixed_full(?p, ?n, ?l) at 0"}, {}, {"absense(Zlength{option{Z}}(l) == n)"},
     {"left_add(Zlength{option{Z}}(l) == n)"}},
    {102, "array_length(0)", {"%s::mixed_seg(?p, ?x, ?y, ?l) at 0"}, {},
     {"absense(Zlength{option{Z}}(l) == y - x)"}, {"left_add(Zlength{option{Z}}(l) == y - x)"}},
    {103, "array_length(0)", {"%s::mixed_missing_i(?p, ?i, ?x, ?y, ?l) at 0"}, {},
     {"absense(Zlength{option{Z}}(l) == y - x)"}, {"left_add(Zlength{option{Z}}(l) == y - x)"}},
    {104, "core(1)", {"%s::mixed_full(?p, ?n, ?l) at 0"}, {"%s::undef_full(p, n) at 1"}, {},
     {"left_erase(0)", "right_erase(1)"}},
};

// These predicates carry no list of values, so a cell taken out gets a fresh existential value.
// Rules 1 and 3 add that cell on the left and leave the required data_at in place, unlike the
// defined template, which removes it at once. Rules 4 and 5 grow a segment by one cell at either
// end: seg_shape(p, 3, 5) with cell 2 becomes seg_shape(p, 2, 5), and with cell 5 it becomes
// seg_shape(p, 3, 6).
const std::vector<RuleSpec> kArrayShapeRules = {
    {1, "core(1)", {"%s::full_shape(?p, ?n) at 0"}, {"data_at(pointer_offset(p, ?i, %s), %s, ?v) at 1"},
     {"infer(0 <= i)", "infer(i < n)"},
     {"left_erase(0)", "left_exist_add(x)", "left_add(%s::missing_i_shape(p, i, 0, n))",
      "left_add(data_at(pointer_offset(p, i, %s), %s, x))"}},
    {2, "post(1)", {"%s::missing_i_shape(?p, ?i, 0, ?n) at 0", "data_at(pointer_offset(p, i, %s), %s, ?v) at 1"}, {},
     {"infer(0 <= i)", "infer(i < n)"}, {"left_erase(1)", "left_erase(0)", "left_add(%s::full_shape(p, n))"}},
    {3, "core(1)", {"%s::seg_shape(?p, ?x, ?y) at 0"}, {"data_at(pointer_offset(p, x, %s), %s, ?v) at 1"},
     {"infer(x < y)"},
     {"left_erase(0)", "left_exist_add(v0)", "left_add(data_at(pointer_offset(p, x, %s), %s, v0))",
      "left_add(%s::seg_shape(p, x + 1, y))"}},
    {4, "post(1)", {"%s::seg_shape(?p, ?x, ?y) at 0", "data_at(pointer_offset(p, ?i, %s), %s, ?v) at 1"}, {},
     {"infer(x == i + 1)"}, {"left_erase(1)", "left_erase(0)", "left_add(%s::seg_shape(p, i, y))"}},
    {5, "post(1)", {"%s::seg_shape(?p, ?y, ?z) at 0", "data_at(pointer_offset(p, z, %s), %s, ?v) at 1"}, {}, {},
     {"left_erase(1)", "left_erase(0)", "left_add(%s::seg_shape(p, y, z + 1))"}},
    {6, "core(1)", {"%s::seg_shape(?p, ?x, ?y) at 0"}, {}, {"infer(x == y)"}, {"left_erase(0)"}},
    {7, "core(1)", {}, {"%s::seg_shape(?p, ?x, ?y) at 0"}, {"infer(x == y)"}, {"right_erase(0)"}},
    {8, "core(1)", {}, {"%s::full_shape(?p, ?n) at 0"}, {"infer(n == 0)"}, {"right_erase(0)"}},
    {9, "core(1)", {"%s::seg_shape(?p, 0, ?i) at 0"}, {"%s::full_shape(p, ?n) at 1"}, {"infer(i == n)"},
     {"left_erase(0)", "right_erase(1)"}},
    {10, "core(1)", {"%s::seg_shape(?p, ?x, ?y) at 0"}, {"%s::seg_shape(p, ?x1, ?y1) at 1"},
     {"infer(y1 == y)", "infer(x1 == x)"}, {"right_erase(1)", "left_erase(0)"}},
};

// What one element type contributes to its texts. The stem is the lookup key and also goes into
// the text name, the module replaces the placeholders before "::", and the index picks the element
// tag.
struct StemRow {
  const char *stem;
  const char *module;
  int32_t index;
};

// The index of a row has to equal its position, because arrayStrategyStem goes by position while
// buildArrayStrategyText goes by the stored index. The order and the module names also have to
// agree with kRows in strategy/array_builtin.cpp, which recognises predicates by these module
// names.
const StemRow kStemRows[kArrayStrategyStemCount] = {
    {"bool", "BoolArray", 0},   {"char", "CharArray", 1},     {"uchar", "UCharArray", 2},
    {"short", "ShortArray", 3}, {"ushort", "UShortArray", 4}, {"int", "IntArray", 5},
    {"uint", "UIntArray", 6},   {"int64", "Int64Array", 7},   {"uint64", "UInt64Array", 8},
    {"ptr", "PtrArray", 9},
};

// Ordered like kStemRows and read through the index of a row: uint has index 6 and so gets U32.
// These are the tags that the data_at patterns of the common rules use too, such as I32 in rule
// 19.
const char *const kElementTags[kArrayStrategyStemCount] = {"BOOL", "I8",  "U8",  "I16", "U16",
                                                           "I32",  "U32", "I64", "U64", "PTR"};

// Subscripted by the text kind, so the order has to follow the values of the ARRAY_TEXT constants.
// Each entry needs exactly one placeholder for the stem.
const char *const kTextNameFormats[kArrayStrategyTextCount] = {
    "builtin/%s_array.strategies", "builtin/undef_%s_array.strategies", "builtin/mixed_%s_array.strategies",
    "builtin/%s_array_shape.strategies"};

// Finds the row by an exact, case-sensitive match. The result refers to the static table, so it
// stays valid and is not freed.
const StemRow &FindStemRow(const char *stem) {
  for (const StemRow &row : kStemRows) {
    // The null test keeps strcmp from being called on a null stem; such a stem matches no row and
    // ends in the fatal error below.
    if (stem != nullptr && strcmp(row.stem, stem) == 0) return row;
  }
  // There is no row to return at this point, so the function depends on this call not coming back.
  FatalSymexecError("Missing builtin array strategy metadata.");
}

// Maps a text kind to its template and also serves as the check on the kind, since an unknown one
// is fatal. A new kind needs a case here and an entry in kTextNameFormats at the same subscript.
const std::vector<RuleSpec> &TemplateOf(int32_t kind) {
  switch (kind) {
    case ARRAY_TEXT_DEFINED:
      // Taking a cell turns an array into missing_i, which keeps the whole list and the position
      // of the hole. With full(p, 5, l) held and cell 2 required, rule 1 leaves missing_i(p, 2, 0,
      // 5, l) and requires v == l[2]. Putting the cell back restores l if the value is unchanged
      // (rule 2), or else stores v with replace_Znth (rule 3). As the list keeps its length, rule
      // 103 gives y - x for missing_i as well, for instance 4 with bounds 2 and 6.
      return kArrayDefinedRules;
    case ARRAY_TEXT_UNDEF:
      return kArrayUndefRules;
    case ARRAY_TEXT_MIXED:
      return kArrayMixedRules;
    case ARRAY_TEXT_SHAPE:
      return kArrayShapeRules;
  }
  FatalError("Unknown array strategy text kind %d.", kind);
}

// Fills the placeholders of a laid-out template.
std::string Fill(const std::string &text, const char *module, const char *tag) {
  std::string out;
  // Only an estimate to cut down on reallocation; the string still grows if the names take more
  // room.
  out.reserve(text.size() + text.size() / 4);
  for (size_t i = 0; i < text.size(); ++i) {
    // The length test comes before the look at the next character, so a percent sign at the very
    // end, or one not followed by s, is copied unchanged.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
      // The two characters after the placeholder decide which name goes in. For int, "%s::full(p,
      // n, l)" becomes "IntArray::full(p, n, l)", while both placeholders in
      // "data_at(pointer_offset(p, i, %s), %s, v)" become I32. At the end of the text, i + 2 is at
      // most the size, which compare accepts; the empty rest differs from "::" and so selects the
      // tag.
      out += text.compare(i + 2, 2, "::") == 0 ? module : tag;
      // Skips the s; the loop's own increment then moves past it, so inserted names are not
      // scanned for placeholders.
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Returns a malloc copy that its holder releases with free, not delete. The result is not null,
// because running out of memory is fatal.
char *Duplicate(const std::string &s) {
  char *copy = static_cast<char *>(malloc(s.size() + 1));
  if (copy == nullptr) FatalError("Out of memory.");
  // The extra byte carries over the terminating null that c_str provides.
  memcpy(copy, s.c_str(), s.size() + 1);
  return copy;
}

}  // namespace

const char *builtinCommonStrategiesText() {
  // Laid out on the first call and shared by later ones, so callers must not free or change the
  // text. That first call has to come after the rule tables of this file are initialised, which
  // rules out calls from static initialisers elsewhere.
  static const std::string text = Layout(kCommonRules);
  return text.c_str();
}

// In these rules GlobalStrings_missing lists the literals already taken from the map, and one may
// be taken again only if StringNotIn shows it is not listed. Rules 11 to 14 derive that by walking
// the list: for s = c and the list a, b, StringLookup is added for (a, b), then (b), then the
// empty list, where it turns into StringNotIn, which is built back up to (b) and (a, b). Each step
// needs s to differ from the head. The returned text is static, like the common one.
const char *builtinStringLiteralStrategiesText() {
  static const std::string text = Layout(kStringLiteralRules);
  return text.c_str();
}

const char *arrayStrategyStem(int32_t index) {
  // An index out of range gives null, not an error. Passing that null on to the two functions
  // below is fatal, so a caller has to test for it first.
  if (index < 0 || index >= kArrayStrategyStemCount) return nullptr;
  return kStemRows[index].stem;
}

// Builds the name under which a text is known: uint with the undefined kind gives
// builtin/undef_uint_array.strategies, and int with the shape kind gives
// builtin/int_array_shape.strategies. The caller owns the result.
char *arrayStrategyTextName(const char *stem, int32_t kind) {
  const StemRow &row = FindStemRow(stem);
  TemplateOf(kind);  // rejects an unknown kind
  // Has to follow the kind check, since an unknown kind would read outside the array.
  std::string name = kTextNameFormats[kind];
  // Replaces the two placeholder characters. It counts on find succeeding: a format without a
  // placeholder would make replace throw.
  name.replace(name.find("%s"), 2, row.stem);
  return Duplicate(name);
}

// Lays out and fills the whole template on each call; nothing is cached, and the caller owns the
// copy. Text and name for the same stem and kind belong together, as both pick their entry by the
// same two arguments.
char *buildArrayStrategyText(const char *stem, int32_t kind) {
  const StemRow &row = FindStemRow(stem);
  // Guards the subscript into kElementTags, which uses the stored index and not the position of
  // the row.
  if (row.index < 0 || row.index >= kArrayStrategyStemCount) {
    FatalSymexecError("Unknown builtin array ctype kind.");
  }
  // Filling comes after layout, which does not disturb the alignment, because the indent depends
  // on the field name alone. The kind is checked only here, inside TemplateOf, so with both
  // arguments wrong the stem is reported first.
  return Duplicate(Fill(Layout(TemplateOf(kind)), row.module, kElementTags[row.index]));
}
