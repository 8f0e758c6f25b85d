// Record strategies: generation, loading and export of per-struct rule texts.
#include "strategy/record_strategy.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "assertions/record_names.h"
#include "common/diag.h"
#include "common/file.h"
#include "common/hashmap.h"
#include "common/memory.h"
#include "common/path.h"
#include "common/settings.h"
#include "common/trace.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/prelude.h"
#include "strategy/strategy_load.h"
#include "strategy/strategy_solver.h"

namespace {

// Takes a new text over into a std::string.
std::string Take(char *text) {
  // Null becomes the empty string, because a std::string must not be built from a null pointer.
  // The argument is freed here, so pass only strings the caller owns.
  std::string out = text != nullptr ? text : "";
  free(text);
  return out;
}

// The attribute names argument 1 as the format and argument 2 as the first value, which lets the
// compiler check the many long formats below against their arguments.
std::string Fmt(const char *format, ...) ORVO_PRINTF(1, 2);
std::string Fmt(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = xvformat(format, args);
  va_end(args);
  return Take(text);
}

// Looks through aliases and gives null for anything but a struct or union, a null type included.
// The callers use it both as the test for a nested record and to fetch it. Pointers are not
// followed.
RecordInfo *RecordOfType(CType *type) {
  CType *t = CTypeResolveAlias(type);
  if (t == nullptr || (t->tag != CTYPE_STRUCT && t->tag != CTYPE_UNION)) return nullptr;
  return t->record;
}


// The names of one record, formed once per text.
struct Names {
  // The predicates pred and undef describe a record with a value and an uninitialised one. The
  // module is the prefix before "::" in array predicates, make and zero are function names, type
  // is the logic type's name, and ctype is the storage type text that goes inside sizeof.
  std::string base, pred, undef, type, module, make, zero, ctype;
};

// Forms each name through its Record...Name helper and takes the new string over, so the result
// owns its text and needs no cleanup by the caller.
Names NamesOf(const RecordInfo *record, SymbolEnv *env) {
  Names n;
  n.base = Take(RecordNameOf(record, env));
  n.pred = Take(RecordPredName(record, env));
  n.undef = Take(RecordUndefPredName(record, env));
  n.type = Take(RecordTypeName(record, env));
  n.module = Take(RecordArrayPredName(record, env));
  n.make = Take(RecordMakeFuncName(record, env));
  n.zero = Take(RecordZeroFuncName(record, env));
  // The storage type gets its own copy of the name, since n.base is still needed afterwards. It
  // exists just long enough to be printed.
  StoreCType *store = record->is_union ? StoreCTypeUnionByName(xstrdup(n.base.c_str()))
                                       : StoreCTypeStructByName(xstrdup(n.base.c_str()));
  n.ctype = Take(StoreCTypeToString(store, env));
  StoreCTypeFree(store);
  return n;
}

// Copies the field list into a vector in declaration order. Rule ids and match positions are
// computed from these indices. The FieldInfo pointers still belong to the record.
std::vector<FieldInfo *> Fields(const RecordInfo *record) {
  std::vector<FieldInfo *> fields;
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) fields.push_back(f);
  return fields;
}

std::string FieldAddress(const RecordInfo *record, const FieldInfo *field, const std::string &base,
                         SymbolEnv *env) {
  // The temporary string from Take lives until the end of the full expression, so its c_str() is
  // valid during the call. The same pattern recurs below. For base p, record node and field next
  // the result is "field_addr(p, node, next)"; the base may itself be such a text, which gives
  // nested addresses.
  return Fmt("field_addr(%s, %s, %s)", base.c_str(), Take(RecordNameOf(record, env)).c_str(), field->name);
}

// The storage type is built just for printing and freed before the text is returned.
std::string StoreText(CType *type, SymbolEnv *env) {
  StoreCType *store = recordFieldStoreCType(type, env);
  std::string text = Take(StoreCTypeToString(store, env));
  StoreCTypeFree(store);
  return text;
}

std::string Cell(const RecordInfo *record, const FieldInfo *field, const std::string &base,
                 const std::string &value, SymbolEnv *env) {
  return Take(recordFieldCellText(record, field, base.c_str(), value.c_str(), env));
}

std::string UndefCell(const RecordInfo *record, const FieldInfo *field, const std::string &base, SymbolEnv *env) {
  return Take(recordFieldUndefCellText(record, field, base.c_str(), env));
}

std::string Constructor(const RecordInfo *record, bool pattern, SymbolEnv *env) {
  return Take(recordConstructorTerm(record, pattern, env));
}

// Starts the recursion with an empty prefix. Mode 0 names cells with values, mode 1 uninitialised
// cells, and mode 2 accepts either.
std::string AnyField(const RecordInfo *record, const std::string &base, int32_t mode, SymbolEnv *env) {
  return Take(recordAnyFieldPattern(record, base.c_str(), "", mode, env));
}

// "right : (A == B) at 0" and its mirror, under two ids.
void AppendEquationPair(std::string *out, uint32_t id, const std::string &a, const std::string &b) {
  *out += Fmt(
      "id : %u\npriority : core(0)\nright : (%s == %s) at 0\naction : right_erase(0);\n\n"
      "id : %u\npriority : core(0)\nright : (%s == %s) at 0\naction : right_erase(0);\n\n",
      id, a.c_str(), b.c_str(), id + 1, b.c_str(), a.c_str());
}

// Works together with recordFieldHasZero, which calls back here for nested structs, so one float
// or union at any depth of nested structs makes the answer false. A record without fields answers
// true.
bool AllFieldsHaveZero(const RecordInfo *record) {
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    if (!recordFieldHasZero(f->ctype)) return false;
  }
  return true;
}

// Writes equations that simplify record values: a projection of a constructor term gives that
// argument, and a record equals the constructor applied to its own projections. With
// field_strategy 1 it adds the equations for projections of updated records.
void SectionValues(std::string *out, const RecordInfo *record, const Names &n, SymbolEnv *env) {
  std::vector<FieldInfo *> fields = Fields(record);
  std::string pattern = Constructor(record, true, env);
  for (size_t k = 0; k < fields.size(); ++k) {
    std::string proj = Take(RecordUniqueFieldName(fields[k], env));
    // Each call uses two ids, the given one and the next, hence the step of 2. For fields a and b,
    // k = 1 takes 1000002 and 1000003 and equates b's projection of make(?_a, ?_b) with ?_b.
    AppendEquationPair(out, static_cast<uint32_t>(1000000 + 2 * k), proj + "(" + pattern + ")",
                       std::string("?_") + fields[k]->name);
  }
  // Rule 53000 needs the constructor applied to each projection of the same r, in declaration
  // order, on both sides of its alternative.
  std::string list;
  for (size_t k = 0; k < fields.size(); ++k) {
    list += Fmt("%s%s(r : <%s>)", k == 0 ? "" : ", ", Take(RecordUniqueFieldName(fields[k], env)).c_str(),
                n.type.c_str());
  }
  *out += Fmt(
      "id : 53000\npriority : core(0)\nright : ((?r == %s(%s)) || (%s(%s) == ?r)) at 0\n"
      "action : right_erase(0);\n\n",
      n.make.c_str(), list.c_str(), n.make.c_str(), list.c_str());
  // Update functions enter the proof state through the pack rules of SectionUpdate, which are
  // generated under the same condition, so other records can do without these equations.
  if (record->field_strategy != 1) return;
  const bool zero = AllFieldsHaveZero(record);
  const size_t nf = fields.size();
  // The outer index c is the updated field and the inner index l the projected one, so there are
  // nf * nf combinations for each form of the updated record.
  for (size_t c = 0; c < nf; ++c) {
    FieldInfo *d = fields[c];
    std::string upd = Take(RecordUpdateFuncName(record, d, env));
    std::string fresh = Fmt("?_%s_new", d->name);
    std::string updated = Fmt("?update_record_%u", static_cast<unsigned>(c));
    for (size_t l = 0; l < nf; ++l) {
      FieldInfo *e = fields[l];
      // Numbers the pair (c, l) densely in steps of 2. With 3 fields, c = 1 and l = 2 give u = 10,
      // so the first family uses 1100010 and 1100011. The three families start 100000 apart, which
      // leaves room for 223 fields.
      const uint32_t u = static_cast<uint32_t>(2 * (c * nf + l));
      std::string proj = Take(RecordUniqueFieldName(e, env));
      // For an arbitrary record, projecting the updated field gives the new value, while
      // projecting another field looks through the update to the old record.
      AppendEquationPair(out, 1100000 + u, Fmt("%s(%s(%s, %s))", proj.c_str(), upd.c_str(), updated.c_str(), fresh.c_str()),
                         e == d ? fresh : Fmt("%s(%s : <%s>)", proj.c_str(), updated.c_str(), n.type.c_str()));
      // Here the old record is a constructor term, so an untouched field reduces directly to its
      // pattern variable instead of to a projection.
      AppendEquationPair(out, 1200000 + u,
                         Fmt("%s(%s(%s, %s))", proj.c_str(), upd.c_str(), pattern.c_str(), fresh.c_str()),
                         e == d ? fresh : std::string("?_") + e->name);
      // For the zero record an untouched field reduces to its zero term. That term is meaningful
      // only if each field has one, hence the condition.
      if (zero) {
        AppendEquationPair(out, 1300000 + u,
                           Fmt("%s(%s(%s(), %s))", proj.c_str(), upd.c_str(), n.zero.c_str(), fresh.c_str()),
                           e == d ? fresh : Take(recordFieldZeroTerm(e->ctype, env)));
      }
    }
  }
}

// Emits nothing if some field has no zero, and AppendSection then leaves out the heading too.
// Rules 52000 and 52001 equate the zero function with the constructor applied to zeros, rule 11
// unfolds a zero struct wanted on the right into its cells, and rule 12 cancels it against cells
// on the left.
void SectionZero(std::string *out, const RecordInfo *record, const Names &n, SymbolEnv *env) {
  if (!AllFieldsHaveZero(record)) return;
  std::vector<FieldInfo *> fields = Fields(record);
  // Spells out the zero record field by field; two integer fields give make(0, 0).
  std::string z = n.make + "(";
  for (size_t k = 0; k < fields.size(); ++k) {
    if (k != 0) z += ", ";
    z += Take(recordFieldZeroTerm(fields[k]->ctype, env));
  }
  z += ")";
  *out += Fmt(
      "id : 52000\npriority : core(0)\nright : (%s() == %s) at 0\naction : right_erase(0);\n\n"
      "id : 52001\npriority : core(0)\nright : (%s == %s()) at 0\naction : right_erase(0);\n\n"
      "id : 11\npriority : core(1)\nright : %s(?p, %s()) at 0\naction : right_erase(0);\n",
      n.zero.c_str(), z.c_str(), z.c_str(), n.zero.c_str(), n.pred.c_str(), n.zero.c_str());
  // These lines continue the action list of rule 11 and are indented to line up with its first
  // action. The rule has erased the struct from the right, so one zero cell per field has to take
  // its place.
  for (FieldInfo *f : fields) {
    *out += Fmt("         %s(%s);\n", "right_add",
                Cell(record, f, "p", Take(recordFieldZeroTerm(f->ctype, env)), env).c_str());
  }
  // Rule 12 folds the zero cells and cancels the target's zero struct; it
  // puts no struct back on the source, which would count the resource twice.
  *out += "\nid : 12\npriority : post(1)\n";
  // The first cell binds ?p and the later ones refer to p, so the cells must belong to the same
  // address. Positions start at 1 because 0 is taken by the struct on the right.
  for (size_t k = 0; k < fields.size(); ++k) {
    *out += Fmt("%s%s at %d\n", k == 0 ? "left : " : "       ",
                Cell(record, fields[k], k == 0 ? "?p" : "p", Take(recordFieldZeroTerm(fields[k]->ctype, env)), env)
                    .c_str(),
                static_cast<int>(k + 1));
  }
  *out += Fmt("right : %s(p, %s()) at 0\naction : ", n.pred.c_str(), n.zero.c_str());
  // Erases the matched cells from the highest position down: with two fields the actions are
  // left_erase(2), left_erase(1), right_erase(0). The index is unsigned, so the loop must stop at
  // 1 and not test for a value below 0.
  for (size_t k = fields.size(); k >= 1; --k) {
    *out += Fmt("%sleft_erase(%d);\n", k == fields.size() ? "" : "         ", static_cast<int>(k));
  }
  *out += "         right_erase(0);\n\n";
}

// Opens a struct for one field and closes it again. A rule in remainder splits the struct into the
// wanted cell and a predicate for the rest, keeping the old record as the value of both. The rules
// in pack join the two. The texts are separate because each gets its own heading.
void SectionUpdate(std::string *remainder, std::string *pack, const RecordInfo *record, const Names &n,
                   SymbolEnv *env) {
  std::vector<FieldInfo *> fields = Fields(record);
  for (size_t k = 0; k < fields.size(); ++k) {
    FieldInfo *f = fields[k];
    std::string cell = Cell(record, f, "p", Fmt("?_%s_value", f->name), env);
    // A goal may also ask for a cell inside a nested record, so the cells of that record are
    // accepted as triggers for opening the outer struct.
    if (RecordInfo *nested = RecordOfType(f->ctype)) {
      // The field name serves as prefix, which keeps the variables apart: field x inside f becomes
      // ?_f_x_value, while the outer cell uses ?_f_value.
      char *inner = recordAnyFieldPattern(nested, FieldAddress(record, f, "p", env).c_str(),
                                          Fmt("_%s", f->name).c_str(), 0, env);
      cell = Fmt("((%s) || (%s))", cell.c_str(), inner);
      free(inner);
    }
    // The cell put on the left holds the projection of old_record and not a new variable. The
    // first pack rule recognises this unchanged value again.
    std::string proj = Take(RecordUniqueFieldName(f, env));
    *remainder += Fmt(
        "id : %u\npriority : core(1)\nleft : %s(?p, ?old_record) at 0\nright : %s at 1\n"
        "action : left_erase(0);\n         left_add(%s(p, old_record));\n         left_add(%s);\n\n",
        static_cast<unsigned>(5000000 + k), n.pred.c_str(), cell.c_str(),
        Take(RecordRemainderPredName(record, f, env)).c_str(),
        Cell(record, f, "p", proj + "(old_record)", env).c_str());
  }
  // Two rules per field. The even id, at post(1), matches a cell that still holds the old
  // projection and restores the same record. The odd id, at post(2), takes another value and wraps
  // the record in the field's update function. For k = 1 the ids are 6000002 and 6000003.
  for (size_t k = 0; k < fields.size(); ++k) {
    FieldInfo *g = fields[k];
    std::string rem = Take(RecordRemainderPredName(record, g, env));
    std::string proj = Take(RecordUniqueFieldName(g, env));
    // The question mark binds the variable in the pattern; substr(1) drops it for the action,
    // which refers to the bound value.
    std::string fresh = Fmt("?_%s_new", g->name);
    *pack += Fmt(
        "id : %u\npriority : post(1)\nleft : %s(?p, ?old_record) at 0\n       %s at 1\n"
        "action : left_erase(1);\n         left_erase(0);\n         left_add(%s(p, old_record));\n\n"
        "id : %u\npriority : post(2)\nleft : %s(?p, ?old_record) at 0\n       %s at 1\n"
        "action : left_erase(1);\n         left_erase(0);\n         left_add(%s(p, %s(old_record, %s)));\n\n",
        static_cast<unsigned>(6000000 + 2 * k), rem.c_str(), Cell(record, g, "p", proj + "(old_record)", env).c_str(),
        n.pred.c_str(), static_cast<unsigned>(6000001 + 2 * k), rem.c_str(), Cell(record, g, "p", fresh, env).c_str(),
        n.pred.c_str(), Take(RecordUpdateFuncName(record, g, env)).c_str(), fresh.substr(1).c_str());
  }
}

// Unfolds the whole struct at once when the goal wants one of its cells; it replaces SectionUpdate
// for records whose field_strategy is not 1. Rule 19 applies to a constructor term and rule 20 to
// any value v.
void SectionSplit(std::string *out, const RecordInfo *record, const Names &n, SymbolEnv *env) {
  // The base is p without a question mark, because the left pattern has already bound the address.
  std::string any = AnyField(record, "p", 0, env);
  *out += Fmt("id : 19\npriority : core(1)\nleft : %s(?p, %s) at 0\nright : %s at 1\naction : left_erase(0);\n",
              n.pred.c_str(), Constructor(record, true, env).c_str(), any.c_str());
  // The names such as _a are those bound by the constructor pattern ?_a, so each cell receives the
  // matching constructor argument.
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    *out += Fmt("         %s(%s);\n", "left_add", Cell(record, f, "p", Fmt("_%s", f->name), env).c_str());
  }
  *out += Fmt("\nid : 20\npriority : core(1)\nleft : %s(?p, ?v) at 0\nright : %s at 1\naction : left_erase(0);\n",
              n.pred.c_str(), any.c_str());
  // Nothing is known about the shape of v here, so each cell holds the field's projection of v.
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    std::string proj = Take(RecordUniqueFieldName(f, env));
    *out += Fmt("         %s(%s);\n", "left_add", Cell(record, f, "p", proj + "(v)", env).c_str());
  }
  *out += "\n";
}

// The mirror of the left unfolding: the cells are already on the left and the goal asks for the
// whole struct. Rule 21 handles a constructor term as the wanted value, and rule 22 any value v.
void SectionRightUnfold(std::string *out, const RecordInfo *record, const Names &n, SymbolEnv *env) {
  // Here the cell on the left comes first and binds the address, so the base is ?p, and the struct
  // pattern on the right refers to p.
  std::string any = AnyField(record, "?p", 0, env);
  *out += Fmt("id : 21\npriority : core(3)\nleft : %s at 0\nright : %s(p, %s) at 1\naction : right_erase(1);\n",
              any.c_str(), n.pred.c_str(), Constructor(record, true, env).c_str());
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    *out += Fmt("         %s(%s);\n", "right_add", Cell(record, f, "p", Fmt("_%s", f->name), env).c_str());
  }
  *out += Fmt("\nid : 22\npriority : core(3)\nleft : %s at 0\nright : %s(p, ?v) at 1\naction : right_erase(1);\n",
              any.c_str(), n.pred.c_str());
  // Each field value becomes a new existential first, because the cells and the closing equation
  // refer to these names.
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    *out += Fmt("         right_exist_add(_%s);\n", f->name);
  }
  // After the cells the rule adds v == make(_a, ...), which ties the existentials back to the
  // value the goal asked for. Without it v would be left unconstrained.
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    *out += Fmt("         %s(%s);\n", "right_add", Cell(record, f, "p", Fmt("_%s", f->name), env).c_str());
  }
  *out += Fmt("         right_add((v == %s));\n\n", Constructor(record, false, env).c_str());
}

// Rule 23 unfolds an uninitialised struct on the left. Mode 1 limits the trigger to uninitialised
// cells on the right.
void SectionUndefUnfold(std::string *out, const RecordInfo *record, const Names &n, SymbolEnv *env) {
  *out += Fmt("id : 23\npriority : core(1)\nleft : %s(?p) at 0\nright : %s at 1\naction : left_erase(0);\n",
              n.undef.c_str(), AnyField(record, "p", 1, env).c_str());
  // The struct was erased from the left, so a cell must be added for each field, not just for the
  // wanted one.
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    *out += Fmt("         %s(%s);\n", "left_add", UndefCell(record, f, "p", env).c_str());
  }
  *out += "\n";
}

// Rule 25 lets a struct with a value satisfy a goal for an uninitialised one. Both sides are
// erased and v is simply forgotten.
void SectionToUndef(std::string *out, const Names &n) {
  *out += Fmt(
      "id : 25\npriority : core(1)\nleft : %s(?p, ?v) at 0\nright : %s(p) at 1\naction : left_erase(0);\n"
      "         right_erase(1);\n\n",
      n.pred.c_str(), n.undef.c_str());
}

// Handles a goal for one uninitialised element of an array field while the left still has the
// whole uninitialised struct. It unfolds the struct and takes out the element in one step.
void SectionArrayFieldUndef(std::string *out, const RecordInfo *record, const Names &n, SymbolEnv *env) {
  // Counts emitted rules and not fields, so the ids run from 2000000 without gaps when fields are
  // skipped.
  uint32_t j = 0;
  for (FieldInfo *t = record->fields; t != nullptr; t = t->next) {
    CType *type = CTypeResolveAlias(t->ctype);
    // Arrays whose elements are records are left out, because the goal pattern below is a plain
    // undef_data_at cell.
    if (type == nullptr || type->tag != CTYPE_ARRAY || RecordOfType(type->array.element) != nullptr) continue;
    std::string element = StoreText(type->array.element, env);
    std::string address = FieldAddress(record, t, "p", env);
    // For an int field of length 8 the rule checks 0 <= i and i < 8, then leaves
    // IntArray::undef_missing_i over the field's address with the bounds 0 and 8.
    std::string module = Take(recordFieldArrayModule(type->array.element, env));
    *out += Fmt("id : %u\npriority : %s(%d)\n", 2000000 + j, "core", 2);
    *out += Fmt("%s%s at %d\n", "left : ", Fmt("%s(?p)", n.undef.c_str()).c_str(), 0);
    *out += Fmt("%s%s at %d\n", "right : ",
                Fmt("undef_data_at(%s, %s)",
                    Fmt("pointer_offset(%s, ?i, %s)", address.c_str(), element.c_str()).c_str(), element.c_str())
                    .c_str(),
                0);
    *out += Fmt("%s%s(%s);\n", "check : ", "infer", "(0 <= i)");
    *out += Fmt("%s%s(%s);\n", "         ", "infer", Fmt("(i < %u)", type->array.length).c_str());
    *out += Fmt("%s%s(%s);\n", "action : ", "right_erase", "0");
    *out += Fmt("%s%s(%s);\n", "         ", "left_erase", "0");
    *out += Fmt("%s%s(%s);\n", "         ", "left_add",
                Fmt("%s::undef_missing_i(%s, i, 0, %u)", module.c_str(), address.c_str(), type->array.length).c_str());
    // The array field is already covered by its undef_missing_i. The remaining fields must be
    // given back as cells, since the struct that contained them is erased.
    for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
      if (f == t) continue;
      *out += Fmt("%s%s(%s);\n", "         ", "left_add", UndefCell(record, f, "p", env).c_str());
    }
    *out += "\n";
    ++j;
  }
}

// Rule 24 unfolds an uninitialised struct on the right. Mode 2 accepts an uninitialised cell or
// one with a value as the trigger, as either shows that the left side is held in pieces.
void SectionRightUndefUnfold(std::string *out, const RecordInfo *record, const Names &n, SymbolEnv *env) {
  *out += Fmt("id : 24\npriority : core(3)\nleft : %s at 0\nright : %s(p) at 1\naction : right_erase(1);\n",
              AnyField(record, "?p", 2, env).c_str(), n.undef.c_str());
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    *out += Fmt("         %s(%s);\n", "right_add", UndefCell(record, f, "p", env).c_str());
  }
  *out += "\n";
}

// The fixed array template, one rule per row, patterns with positions.
struct TemplateRule {
  // Ids share one number space with the generated array rules. 112, 113, 118, 119, 1311 and 1312
  // are absent from the tables because appendRecordArrayElementRule writes them.
  int id;
  // Written out as it stands, so it holds the full text such as core(1) or post(4).
  const char *priority;
  // Each pattern carries its own "at n". The erase actions refer to that number and not to the
  // index in this vector.
  std::vector<const char *> left;
  std::vector<const char *> right;
  // May be empty, as may the pattern lists; the field is then left out of the text.
  std::vector<const char *> checks;
  std::vector<const char *> actions;
};

// The head goes before the first item and the indent before the others. An empty list writes
// nothing, not even the head. Patterns get no terminator, while checks and actions end in a
// semicolon.
void AppendTemplateField(std::string *out, const char *head, const char *indent,
                         const std::vector<const char *> &items, const char *terminator) {
  for (size_t i = 0; i < items.size(); ++i) {
    *out += i == 0 ? head : indent;
    *out += items[i];
    *out += terminator;
    *out += '\n';
  }
}

// Lays the rows out as rule text with the @...@ placeholders still in place, so one layout can be
// expanded for many records.
std::string LayoutTemplate(const std::vector<TemplateRule> &rules) {
  std::string out;
  for (const TemplateRule &r : rules) {
    out += "id : " + std::to_string(r.id) + "\npriority : " + r.priority + "\n";
    AppendTemplateField(&out, "left : ", "       ", r.left, "");
    AppendTemplateField(&out, "right : ", "        ", r.right, "");
    AppendTemplateField(&out, "check : ", "         ", r.checks, ";");
    AppendTemplateField(&out, "action : ", "         ", r.actions, ";");
    out += '\n';
  }
  return out;
}

// Adjacent string literals join, so these macros can stand in the middle of a pattern. This form
// has ?i and binds the index; the next one uses an index already bound by another pattern.
#define ELEM_Q "(p + (?i * sizeof(@CTYPE@)))"
#define ELEM_I "(p + (i * sizeof(@CTYPE@)))"
// The address of element x, the first one of a segment from x to y.
#define ELEM_X "(p + (x * sizeof(@CTYPE@)))"
// A one-element list, used when an array grows at its end.
#define CONS_V "cons{<@TYPE@>}(v, nil{<@TYPE@>}())"

// Rule 101 takes element i out of a full array. The array keeps a hole at i with the list l
// unchanged, and the goal v == l[i] links the wanted value to the list.
const std::vector<TemplateRule> kPiece1 = {
    {101, "core(1)", {"@MODULE@::full(?p, ?n, ?l) at 0"}, {"@PRED@(" ELEM_Q ", ?v) at 1"},
     {"infer((0 <= i))", "infer((i < n))"},
     {"right_erase(1)", "left_erase(0)", "left_add(@MODULE@::missing_i(p, i, 0, n, l))", "right_add((v == l[i]))"}},
};

// The core rules take elements out and match, join or split ranges; the post rules put elements
// back. A range includes x and excludes y, so seg(p, 2, 5, l) covers elements 2 to 4 and element i
// sits at l[i - 2]. Rule 102 closes a hole whose value is unchanged, while 103 records a new value
// with replace_Znth. Rule 1014 extends a full array of n elements by the one at index n, giving n
// + 1.
const std::vector<TemplateRule> kPiece2 = {
    {102, "post(1)", {"@MODULE@::missing_i(?p, ?i, 0, ?n, ?l) at 0", "@PRED@(" ELEM_I ", l[i]) at 1"}, {},
     {"infer((0 <= i))", "infer((i < n))"}, {"left_erase(1)", "left_erase(0)", "left_add(@MODULE@::full(p, n, l))"}},
    {103, "post(3)", {"@MODULE@::missing_i(?p, ?i, 0, ?n, ?l) at 0", "@PRED@(" ELEM_I ", ?v) at 1"}, {},
     {"infer((0 <= i))", "infer((i < n))"},
     {"left_erase(1)", "left_erase(0)", "left_add(@MODULE@::full(p, n, replace_Znth{<@TYPE@>}(i, v, l)))"}},
    {114, "core(1)", {"@MODULE@::full(?p, ?n, ?l1) at 0"}, {"@MODULE@::full(p, n, ?l2) at 1"}, {},
     {"right_erase(1)", "left_erase(0)", "right_add((l1 == l2))"}},
    {115, "core(1)", {"@MODULE@::seg(?p, ?x, ?y, ?l1) at 0"}, {"@MODULE@::seg(p, x, y, ?l2) at 1"}, {},
     {"right_erase(1)", "left_erase(0)", "right_add((l1 == l2))"}},
    {1210, "core(1)", {"@MODULE@::seg(?p, 0, ?i, ?l1) at 0"}, {"@MODULE@::full(p, ?n, ?l2) at 1"},
     {"infer((i == n))"}, {"left_erase(0)", "right_erase(1)", "right_add((l1 == l2))"}},
    {1211, "core(1)", {"@MODULE@::full(?p, ?n, ?l) at 0"}, {"@MODULE@::undef_full(p, n) at 1"}, {},
     {"left_erase(0)", "right_erase(1)"}},
    {116, "core(1)", {"@MODULE@::undef_full(?p, ?n) at 0"}, {"@MODULE@::undef_full(p, n) at 1"}, {},
     {"right_erase(1)", "left_erase(0)"}},
    {117, "core(1)", {"@MODULE@::undef_seg(?p, ?x, ?y) at 0"}, {"@MODULE@::undef_seg(p, x, y) at 1"}, {},
     {"right_erase(1)", "left_erase(0)"}},
    {1005, "core(1)", {"@MODULE@::missing_i(?p, ?i, ?v, ?n, ?l) at 0"}, {"@MODULE@::missing_i(p, i, v, n, l) at 1"},
     {}, {"left_erase(0)", "right_erase(1)"}},
    {104, "core(1)", {"@MODULE@::seg(?p, ?x, ?y, ?l) at 0"}, {"@PRED@(" ELEM_Q ", ?v) at 1"},
     {"infer((x <= i))", "infer((i < y))"},
     {"right_erase(1)", "left_erase(0)", "left_add(@MODULE@::missing_i(p, i, x, y, l))",
      "right_add((v == l[(i - x)]))"}},
    {105, "core(1)", {"@MODULE@::seg(?p, ?x, ?y, ?l1) at 0", "@MODULE@::seg(p, y, ?z, ?l2) at 1"},
     {"@MODULE@::seg(p, x, z, ?l3) at 2"}, {"infer((y <= z))", "infer((x <= y))"},
     {"right_erase(2)", "left_erase(0)", "left_erase(1)", "right_add((l3 == app{<@TYPE@>}(l1, l2)))"}},
    {1009, "core(1)", {"@MODULE@::seg(?p, ?x, ?z, ?l3) at 2"},
     {"@MODULE@::seg(p, x, ?y, ?l1) at 0", "@MODULE@::seg(p, y, z, ?l2) at 1"},
     {"infer((y <= z))", "infer((x <= y))", "infer((Zlength{<@TYPE@>}(l1) == (y - x)))"},
     {"left_erase(2)", "right_erase(0)", "right_erase(1)", "right_add((l3 == app{<@TYPE@>}(l1, l2)))"}},
    {106, "core(1)", {}, {"@MODULE@::seg(?p, ?x, x, ?l) at 0"}, {},
     {"right_erase(0)", "right_add((l == nil{<@TYPE@>}()))"}},
    {107, "post(1)", {"@MODULE@::missing_i(?p, ?i, ?x, ?y, ?l) at 0", "@PRED@(" ELEM_I ", l[(i - x)]) at 1"}, {},
     {"infer((x <= i))", "infer((i < y))"}, {"left_erase(1)", "left_erase(0)", "left_add(@MODULE@::seg(p, x, y, l))"}},
    {1012, "post(4)", {"@MODULE@::missing_i(?p, ?i, ?x, ?y, ?l) at 0", "@PRED@(" ELEM_I ", ?v) at 1"}, {},
     {"infer((x <= i))", "infer((i < y))"},
     {"left_erase(1)", "left_erase(0)",
      "left_add(@MODULE@::seg(p, x, y, replace_Znth{<@TYPE@>}((i - x), v, l)))"}},
    {1014, "post(4)", {"@MODULE@::full(?p, ?n, ?l) at 0", "@PRED@(" ELEM_Q ", ?v) at 1"}, {}, {"infer((i == n))"},
     {"left_erase(1)", "left_erase(0)", "left_add(@MODULE@::full(p, (n + 1), app{<@TYPE@>}(l, " CONS_V ")))"}},
    {1015, "post(4)", {"@MODULE@::seg(?p, ?x, ?y, ?l) at 0", "@PRED@(" ELEM_Q ", ?v) at 1"}, {}, {"infer((i == y))"},
     {"left_erase(1)", "left_erase(0)", "left_add(@MODULE@::seg(p, x, (y + 1), app{<@TYPE@>}(l, " CONS_V ")))"}},
    {1016, "post(4)",
     {"@MODULE@::full((?p + (?i * sizeof(@CTYPE@))), ?n, ?l) at 0",
      "@PRED@((p + ((i - 1) * sizeof(@CTYPE@))), ?v) at 1"},
     {}, {"infer((0 < i))"},
     {"left_erase(1)", "left_erase(0)",
      "left_add(@MODULE@::full((p + ((i - 1) * sizeof(@CTYPE@))), (n + 1), cons{<@TYPE@>}(v, l)))"}},
    {108, "core(3)", {"@MODULE@::undef_full(?p, ?n) at 0"}, {"@UNDEF@(" ELEM_Q ") at 1"},
     {"infer((0 <= i))", "infer((i < n))"},
     {"right_erase(1)", "left_erase(0)", "left_add(@MODULE@::undef_missing_i(p, i, 0, n))"}},
    {1104, "core(1)", {"@MODULE@::undef_seg(?p, ?x, ?y) at 0"}, {"@UNDEF@(" ELEM_Q ") at 1"},
     {"infer((x <= i))", "infer((i < y))"},
     {"right_erase(1)", "left_erase(0)", "left_add(@MODULE@::undef_missing_i(p, i, x, y))"}},
    {109, "post(1)", {"@MODULE@::undef_missing_i(?p, ?i, 0, ?n) at 0", "@UNDEF@(" ELEM_I ") at 1"}, {},
     {"infer((0 <= i))", "infer((i < n))"}, {"left_erase(1)", "left_erase(0)", "left_add(@MODULE@::undef_full(p, n))"}},
    {1105, "post(1)", {"@MODULE@::undef_missing_i(?p, ?i, ?x, ?y) at 0", "@UNDEF@(" ELEM_I ") at 1"}, {},
     {"infer((x <= i))", "infer((i < y))"},
     {"left_erase(1)", "left_erase(0)", "left_add(@MODULE@::undef_seg(p, x, y))"}},
};

// Rules for uninitialised ranges, empty arrays and the shape predicates, which carry no list. A
// hole at the edge of a range shrinks the range: with x = 2 and y = 5, rule 1113 turns a hole at 2
// into undef_seg(p, 3, 5), and rule 1114 turns a hole at 4 into undef_seg(p, 2, 4).
const std::vector<TemplateRule> kPiece3 = {
    {110, "core(1)", {"@MODULE@::undef_seg(?p, ?x, ?y) at 0"}, {"@UNDEF@(" ELEM_X ") at 1"}, {"infer((x < y))"},
     {"right_erase(1)", "left_erase(0)", "left_add(@MODULE@::undef_seg(p, (x + 1), y))"}},
    {1106, "core(1)", {"@MODULE@::undef_seg(?p, ?x, ?y) at 0", "@MODULE@::undef_seg(p, y, ?z) at 1"},
     {"@MODULE@::undef_seg(p, x, z) at 2"}, {"infer((y <= z))", "infer((x <= y))"},
     {"right_erase(2)", "left_erase(0)", "left_erase(1)"}},
    {1107, "core(1)", {"@MODULE@::undef_seg(?p, ?x, ?z) at 2"},
     {"@MODULE@::undef_seg(p, x, ?y) at 0", "@MODULE@::undef_seg(p, y, z) at 1"},
     {"infer((y <= z))", "infer((x <= y))"}, {"left_erase(2)", "right_erase(0)", "right_erase(1)"}},
    {1108, "core(1)", {}, {"@MODULE@::undef_seg(?p, ?x, x) at 0"}, {}, {"right_erase(0)"}},
    {1109, "core(1)", {"@MODULE@::undef_full(?p, ?n) at 0"}, {"@MODULE@::undef_seg(p, 0, n) at 1"}, {},
     {"right_erase(1)", "left_erase(0)"}},
    {1110, "core(1)", {}, {"@MODULE@::undef_full(?p, ?n) at 0"}, {"infer((n == 0))"}, {"right_erase(0)"}},
    {1111, "core(1)", {"@MODULE@::undef_seg(?p, ?x, ?y) at 0"}, {}, {"infer((x == y))"}, {"left_erase(0)"}},
    {1113, "post(0)", {"@MODULE@::undef_missing_i(?p, ?i, ?x, ?y) at 0"}, {}, {"infer((i == x))", "infer((i < y))"},
     {"left_erase(0)", "left_add(@MODULE@::undef_seg(p, (x + 1), y))"}},
    {1114, "post(0)", {"@MODULE@::undef_missing_i(?p, ?i, ?x, ?y) at 0"}, {},
     {"infer(((i + 1) == y))", "infer((x <= i))"}, {"left_erase(0)", "left_add(@MODULE@::undef_seg(p, x, i))"}},
    {111, "core(1)", {}, {"@MODULE@::full(?p, ?n, ?l) at 0"}, {"infer((n == 0))"},
     {"right_erase(0)", "right_add((l == nil{<@TYPE@>}()))"}},
    {1301, "core(1)", {"@MODULE@::full_shape(?p, ?n) at 0"}, {"@PRED@(" ELEM_Q ", ?v) at 1"},
     {"infer((0 <= i))", "infer((i < n))"},
     {"left_erase(0)", "left_exist_add(shape_v)", "left_add(@MODULE@::missing_i_shape(p, i, 0, n))",
      "left_add(@PRED@(" ELEM_I ", shape_v))"}},
    {1302, "post(1)", {"@MODULE@::missing_i_shape(?p, ?i, 0, ?n) at 0", "@PRED@(" ELEM_I ", ?v) at 1"}, {},
     {"infer((0 <= i))", "infer((i < n))"}, {"left_erase(1)", "left_erase(0)", "left_add(@MODULE@::full_shape(p, n))"}},
    {1303, "core(1)", {"@MODULE@::seg_shape(?p, ?x, ?y) at 0"}, {"@PRED@(" ELEM_X ", ?v) at 1"}, {"infer((x < y))"},
     {"left_erase(0)", "left_exist_add(shape_v)", "left_add(@PRED@(" ELEM_X ", shape_v))",
      "left_add(@MODULE@::seg_shape(p, (x + 1), y))"}},
    {1304, "post(1)", {"@MODULE@::seg_shape(?p, ?x, ?y) at 0", "@PRED@(" ELEM_Q ", ?v) at 1"}, {},
     {"infer((x == (i + 1)))"}, {"left_erase(1)", "left_erase(0)", "left_add(@MODULE@::seg_shape(p, i, y))"}},
    {1305, "post(1)", {"@MODULE@::seg_shape(?p, ?y, ?z) at 0", "@PRED@((p + (z * sizeof(@CTYPE@))), ?v) at 1"}, {},
     {}, {"left_erase(1)", "left_erase(0)", "left_add(@MODULE@::seg_shape(p, y, (z + 1)))"}},
    {1306, "core(1)", {"@MODULE@::seg_shape(?p, ?x, ?y) at 0"}, {}, {"infer((x == y))"}, {"left_erase(0)"}},
    {1307, "core(1)", {}, {"@MODULE@::seg_shape(?p, ?x, ?y) at 0"}, {"infer((x == y))"}, {"right_erase(0)"}},
    {1308, "core(1)", {}, {"@MODULE@::full_shape(?p, ?n) at 0"}, {"infer((n == 0))"}, {"right_erase(0)"}},
    {1309, "core(1)", {"@MODULE@::seg_shape(?p, 0, ?i) at 0"}, {"@MODULE@::full_shape(p, ?n) at 1"},
     {"infer((i == n))"}, {"left_erase(0)", "right_erase(1)"}},
    {1310, "core(1)", {"@MODULE@::seg_shape(?p, ?x, ?y) at 0"}, {"@MODULE@::seg_shape(p, ?x1, ?y1) at 1"},
     {"infer((y1 == y))", "infer((x1 == x))"}, {"right_erase(1)", "left_erase(0)"}},
};

// Adds the length facts that array predicates imply: n for a full array and y - x for a range, so
// 3 for the range from 2 to 5. The check in each row names the same fact as the action, so change
// the two together.
const std::vector<TemplateRule> kPiece4 = {
    {1201, "array_length(0)", {"@MODULE@::full(?p, ?n, ?l) at 0"}, {}, {"absense((Zlength{<@TYPE@>}(l) == n))"},
     {"left_add((Zlength{<@TYPE@>}(l) == n))"}},
    {1202, "array_length(0)", {"@MODULE@::seg(?p, ?x, ?y, ?l) at 0"}, {},
     {"absense((Zlength{<@TYPE@>}(l) == (y - x)))"}, {"left_add((Zlength{<@TYPE@>}(l) == (y - x)))"}},
    {1203, "array_length(0)", {"@MODULE@::missing_i(?p, ?i, ?x, ?y, ?l) at 0"}, {},
     {"absense((Zlength{<@TYPE@>}(l) == (y - x)))"}, {"left_add((Zlength{<@TYPE@>}(l) == (y - x)))"}},
};

// Builds the joined text before freeing the old one, then replaces the pointer. The argument must
// point to a heap string or null, and copies of the old pointer are invalid afterwards.
void AppendText(char **text, const std::string &more) {
  std::string joined = std::string(*text != nullptr ? *text : "") + more;
  free(*text);
  *text = xstrdup(joined.c_str());
}

// Assembles the rules for arrays of this record from the fixed pieces and from rules that depend
// on its fields. The field rules let a goal for a single field cell reach into an array element.
void SectionArrays(std::string *out, RecordInfo *record, const Names &n, SymbolEnv *env) {
  // The order must match kNames in expandRecordArrayTemplate: MODULE, PRED, UNDEF, TYPE, CTYPE.
  // The pointers borrow from n.
  const char *values[5] = {n.module.c_str(), n.pred.c_str(), n.undef.c_str(), n.type.c_str(), n.ctype.c_str()};
  // Starts from a heap string because the append helpers free and replace it.
  char *text = xstrdup("");
  expandRecordArrayTemplate(&text, recordArrayTemplatePiece(0), values);
  // Three addresses of an element: q binds the index as ?i, i uses an index already bound, and x
  // is the first element of a range.
  std::string q = Fmt("(p + (?i * sizeof(%s)))", n.ctype.c_str());
  std::string i = Fmt("(p + (i * sizeof(%s)))", n.ctype.c_str());
  std::string x = Fmt("(p + (x * sizeof(%s)))", n.ctype.c_str());
  const char *m = n.module.c_str();
  const char *pred = n.pred.c_str();
  const char *ct = n.ctype.c_str();
  std::string body;
  // The field index determines the ids: four per field from 3000000 and two per field from
  // 4000000. The second field, k = 1, gets 3000004 to 3000007 and 4000002 to 4000003.
  uint32_t k = 0;
  for (FieldInfo *e = record->fields; e != nullptr; e = e->next, ++k) {
    std::string cellQ = Cell(record, e, q, "?v", env);
    // These two rules leave the wanted cell on the right. They take the element out of the array
    // as a struct predicate, and the struct rules then unfold it to reach the field.
    body += Fmt(
        "id : %u\npriority : core(1)\nleft : %s::full(?p, ?n, ?l) at 0\nright : %s at 1\n"
        "check : infer((0 <= i));\n         infer((i < n));\naction : left_erase(0);\n"
        "         left_add(%s::missing_i(p, i, 0, n, l));\n         left_add(%s((p + (i * sizeof(%s))), l[i]));\n\n"
        "id : %u\npriority : core(1)\nleft : %s::seg(?p, ?x, ?y, ?l) at 0\nright : %s at 1\n"
        "check : infer((x <= i));\n         infer((i < y));\naction : left_erase(0);\n"
        "         left_add(%s::missing_i(p, i, x, y, l));\n"
        "         left_add(%s((p + (i * sizeof(%s))), l[(i - x)]));\n\n",
        3000000 + 4 * k, m, cellQ.c_str(), m, pred, ct, 3000001 + 4 * k, m, cellQ.c_str(), m, pred, ct);
    std::string undefQ = UndefCell(record, e, q, env);
    // Shared by the full and the segment rule. The two pieces after the question mark form the
    // binders: "n" with an empty text gives ?n, and "x" with ", ?y" gives ?x, ?y.
    const char *kUndefRule =
        "id : %u\npriority : core(1)\nleft : %s::%s(?p, ?%s%s) at 0\nright : %s at 1\n"
        "check : infer((%s <= i));\n         infer((i < %s));\naction : right_erase(1);\n"
        "         left_erase(0);\n         left_add(%s::undef_missing_i(p, i, %s, %s));\n";
    for (int seg = 0; seg < 2; ++seg) {
      body += seg == 0 ? Fmt(kUndefRule, 3000002 + 4 * k, m, "undef_full", "n", "", undefQ.c_str(), "0", "n", m,
                             "0", "n")
                       : Fmt(kUndefRule, 3000003 + 4 * k, m, "undef_seg", "x", ", ?y", undefQ.c_str(), "x", "y",
                             m, "x", "y");
      // Unlike the value rules, these erase the wanted cell at once. The element's other fields
      // must therefore be added as cells, and field e is left out because it has just been used
      // up.
      for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
        if (f != e) body += Fmt("         left_add(%s);\n", UndefCell(record, f, i, env).c_str());
      }
      body += "\n";
    }
    // A shape predicate knows no values, so the element taken out gets a new existential,
    // shape_record. The full form accepts any index in range, while the segment form opens its
    // first element x and keeps the range from x + 1.
    body += Fmt(
        "id : %u\npriority : core(1)\nleft : %s::full_shape(?p, ?n) at 0\nright : %s at 1\n"
        "check : infer((0 <= i));\n         infer((i < n));\naction : left_erase(0);\n"
        "         left_exist_add(shape_record);\n         left_add(%s::missing_i_shape(p, i, 0, n));\n"
        "         left_add(%s((p + (i * sizeof(%s))), shape_record));\n\n"
        "id : %u\npriority : core(1)\nleft : %s::seg_shape(?p, ?x, ?y) at 0\nright : %s at 1\n"
        "check : infer((x < y));\naction : left_erase(0);\n         left_exist_add(shape_record);\n"
        "         left_add(%s((p + (x * sizeof(%s))), shape_record));\n"
        "         left_add(%s::seg_shape(p, (x + 1), y));\n\n",
        4000000 + 2 * k, m, cellQ.c_str(), m, pred, ct, 4000001 + 2 * k, m, Cell(record, e, x, "?v", env).c_str(),
        pred, ct, m);
  }
  // The pieces and generated rules are appended in a fixed sequence, so the text comes out the
  // same for the same record.
  AppendText(&text, body);
  expandRecordArrayTemplate(&text, recordArrayTemplatePiece(1), values);
  // The three flags are segment, replace and shape. Rules 112 and 113 close a hole in a full
  // array, 118 and 119 one in a segment. The first of each pair keeps the list and has level 1;
  // the second records new values and has level 3.
  appendRecordArrayElementRule(&text, 112, 1, false, false, false, record, env, m);
  appendRecordArrayElementRule(&text, 113, 3, false, true, false, record, env, m);
  appendRecordArrayElementRule(&text, 118, 1, true, false, false, record, env, m);
  appendRecordArrayElementRule(&text, 119, 3, true, true, false, record, env, m);
  expandRecordArrayTemplate(&text, recordArrayTemplatePiece(2), values);
  // The shape versions: 1311 closes a hole in a full array and 1312 extends a segment downwards by
  // one element.
  appendRecordArrayElementRule(&text, 1311, 1, false, false, true, record, env, m);
  appendRecordArrayElementRule(&text, 1312, 1, true, false, true, record, env, m);
  expandRecordArrayTemplate(&text, recordArrayTemplatePiece(3), values);
  *out += Take(text);
}

void AppendSection(std::string *out, const char *title, const std::string &body) {
  // Sections may have no rules, for example the zero rules of a record with a float field. No
  // heading is written then.
  if (body.empty()) return;
  *out += Fmt("// %s\n\n", title);
  *out += body;
}

// Also through nested structs and unions: the any-field pattern names the
// cells of their fields too.
bool HasFloatArrayField(const RecordInfo *record) {
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    CType *t = CTypeResolveAlias(f->ctype);
    // A nested record is searched in turn, and a negative result there must not end the loop over
    // the outer fields.
    if (RecordInfo *nested = RecordOfType(t)) {
      if (HasFloatArrayField(nested)) return true;
      continue;
    }
    if (t == nullptr || t->tag != CTYPE_ARRAY) continue;
    while (t != nullptr && t->tag == CTYPE_ARRAY) t = CTypeResolveAlias(t->array.element);
    // A plain float field does not count, because the loop above has passed over fields that are
    // not arrays. What matters is the element type under the array dimensions.
    if (t != nullptr && t->tag == CTYPE_BASIC && (t->basic.kind == CTYPE_FLOAT || t->basic.kind == CTYPE_DOUBLE)) {
      return true;
    }
  }
  return false;
}

// Declares the generated symbols of the record and of every record its
// fields reach, arrays followed to their element type: the text names them.
void GenerateReachedDefinitions(RecordInfo *record, SymbolEnv *env, std::set<const RecordInfo *> *seen) {
  // The set makes sure that a record reached by several fields is handled once. Null arrives here
  // for fields that are not records and ends the recursion.
  if (record == nullptr || !seen->insert(record).second) return;
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    CType *t = CTypeResolveAlias(f->ctype);
    while (t != nullptr && t->tag == CTYPE_ARRAY) t = CTypeResolveAlias(t->array.element);
    // Pointers are not followed, so a list node that points to its own type does not recurse.
    // Nested records are declared first, then the record containing them.
    GenerateReachedDefinitions(RecordOfType(t), env, seen);
  }
  RecordGenerateDefinitions(record, env);
}

// Returns the reason why no rules can be generated, or an empty string. The path names the field
// from the outermost record: if field b holds a struct whose field grid is int[2][3], the reason
// is "field b.grid is an array of arrays".
std::string SkipReason(const RecordInfo *record, SymbolEnv *env, const std::string &path) {
  if (record->fields == nullptr) {
    return path.empty() ? std::string("it has no fields") : Fmt("field %s has no fields", path.c_str());
  }
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    std::string here = path.empty() ? std::string(f->name) : path + "." + f->name;
    CType *t = CTypeResolveAlias(f->ctype);
    // Only the element type directly under the first dimension needs a look: another array or a
    // long double there has no array predicate family to use.
    if (t != nullptr && t->tag == CTYPE_ARRAY) {
      CType *element = CTypeResolveAlias(t->array.element);
      if (element != nullptr && element->tag == CTYPE_ARRAY) {
        return Fmt("field %s is an array of arrays", here.c_str());
      }
      if (element != nullptr && element->tag == CTYPE_BASIC && element->basic.kind == CTYPE_LONGDOUBLE) {
        return Fmt("field %s is an array of long double", here.c_str());
      }
    }
    // A nested record's cells appear in the outer record's rules, so a reason found inside it
    // rules out the outer record as well.
    if (RecordInfo *nested = RecordOfType(t)) {
      std::string inner = SkipReason(nested, env, here);
      if (!inner.empty()) return inner;
    }
  }
  return "";
}

// Adds a slash only where one is missing: "out" and "out/" both lead to "out/f". An empty folder
// adds none, so the path stays relative; testing n first also avoids reading before the string.
std::string FolderJoin(const char *folder, const std::string &file) {
  size_t n = strlen(folder);
  bool bare = n == 0 || folder[n - 1] == '/' || folder[n - 1] == '\\';
  return std::string(folder) + (bare ? "" : "/") + file;
}

}  // namespace

// Writes the cell of one field at a base address: the record predicate for a nested struct or
// union, "full" with the declared length for an array, and data_at for the rest. An int field buf
// of length 8 gives IntArray::full(field_addr(p, s, buf), 8, v). The value is inserted as text, so
// it may be a pattern variable or a term. The caller frees the result.
char *recordFieldCellText(const RecordInfo *record, const FieldInfo *field, const char *base, const char *value,
                          SymbolEnv *env) {
  std::string address = FieldAddress(record, field, base, env);
  CType *type = CTypeResolveAlias(field->ctype);
  if (RecordInfo *nested = RecordOfType(type)) {
    return xformat("%s(%s, %s)", Take(RecordPredName(nested, env)).c_str(), address.c_str(), value);
  }
  if (type != nullptr && type->tag == CTYPE_ARRAY) {
    return xformat("%s::full(%s, %u, %s)", Take(recordFieldArrayModule(type->array.element, env)).c_str(),
                   address.c_str(), type->array.length, value);
  }
  return xformat("data_at(%s, %s, %s)", address.c_str(), StoreText(field->ctype, env).c_str(), value);
}

// Makes the same three-way choice as recordFieldCellText, which it must keep matching, but its
// predicates carry no value.
char *recordFieldUndefCellText(const RecordInfo *record, const FieldInfo *field, const char *base,
                               SymbolEnv *env) {
  std::string address = FieldAddress(record, field, base, env);
  CType *type = CTypeResolveAlias(field->ctype);
  if (RecordInfo *nested = RecordOfType(type)) {
    return xformat("%s(%s)", Take(RecordUndefPredName(nested, env)).c_str(), address.c_str());
  }
  if (type != nullptr && type->tag == CTYPE_ARRAY) {
    return xformat("%s::undef_full(%s, %u)", Take(recordFieldArrayModule(type->array.element, env)).c_str(),
                   address.c_str(), type->array.length);
  }
  return xformat("undef_data_at(%s, %s)", address.c_str(), StoreText(field->ctype, env).c_str());
}

// Translates a field's C type to a new storage type that the caller frees. A missing type is an
// error here, whereas several of the helpers below fall back to a default.
StoreCType *recordFieldStoreCType(CType *ctype, SymbolEnv *env) {
  CType *type = CTypeResolveAlias(ctype);
  if (type == nullptr) FatalErrorOfKind(DIAG_SYMEXEC, "record strategy: missing field CType");
  switch (type->tag) {
    case CTYPE_STRUCT:
      return StoreCTypeStructByName(RecordNameOf(type->record, env));
    case CTYPE_UNION:
      return StoreCTypeUnionByName(RecordNameOf(type->record, env));
    // The pointed-to type is dropped, so pointer fields share one storage type and recursive
    // structs cause no endless descent.
    case CTYPE_POINTER:
      return StoreCTypePtr();
    case CTYPE_ARRAY:
      return StoreCTypeArray(recordFieldStoreCType(type->array.element, env),
                             static_cast<int32_t>(type->array.length));
    case CTYPE_BASIC:
    case CTYPE_ENUM:
    case CTYPE_FUNCTION:
    case CTYPE_ALIAS: {
      // The intermediate type serves only for the conversion and is freed before the result is
      // returned.
      Nimbratype *nimbra = TransType(type);
      StoreCType *store = StoreCTypeFromNimbratype(nimbra);
      NimbratypeFree(nimbra);
      return store;
    }
  }
  FatalInternalError("recordFieldStoreCType: unknown C type tag %d", static_cast<int>(type->tag));
}

// Gives the prefix before "::" for arrays of this element type, as a new string. A record has its
// own module, pointers share PtrArray, and a null type gives IntArray.
char *recordFieldArrayModule(CType *element, SymbolEnv *env) {
  CType *type = CTypeResolveAlias(element);
  if (type == nullptr) return xstrdup("IntArray");
  switch (type->tag) {
    case CTYPE_BASIC:
    case CTYPE_ENUM:
      switch (CTypeBasicOrEnumKind(type)) {
        case CTYPE_BOOL:
          return xstrdup("BoolArray");
        case CTYPE_CHAR:
          return xstrdup("CharArray");
        case CTYPE_UCHAR:
          return xstrdup("UCharArray");
        case CTYPE_SHORT:
          return xstrdup("ShortArray");
        case CTYPE_USHORT:
          return xstrdup("UShortArray");
        case CTYPE_INT:
          return xstrdup("IntArray");
        case CTYPE_UINT:
          return xstrdup("UIntArray");
        case CTYPE_LONGLONG:
          return xstrdup("Int64Array");
        case CTYPE_ULONGLONG:
          return xstrdup("UInt64Array");
        case CTYPE_FLOAT:
          return xstrdup("FloatArray");
        case CTYPE_DOUBLE:
          return xstrdup("DoubleArray");
        // Kinds without a case of their own use IntArray. Long double also ends up here, but
        // recordStrategySkipReason turns away records with such an array field before rules are
        // generated.
        default:
          return xstrdup("IntArray");
      }
    case CTYPE_STRUCT:
    case CTYPE_UNION:
      return RecordArrayPredName(type->record, env);
    case CTYPE_POINTER:
    case CTYPE_ARRAY:
    case CTYPE_FUNCTION:
      return xstrdup("PtrArray");
    case CTYPE_ALIAS:
      return xstrdup("IntArray");
  }
  FatalInternalError("recordFieldArrayModule: unknown C type tag %d", static_cast<int>(type->tag));
}

// Gives the zero value as term text: an int field gives 0 and int[8] gives repeat_Z{Z}(0, 8).
// Types without a zero also reach the final "0", so callers must ask recordFieldHasZero or
// AllFieldsHaveZero first.
char *recordFieldZeroTerm(CType *ctype, SymbolEnv *env) {
  CType *type = CTypeResolveAlias(ctype);
  if (RecordInfo *nested = RecordOfType(type)) return xformat("%s()", Take(RecordZeroFuncName(nested, env)).c_str());
  if (type != nullptr && type->tag == CTYPE_ARRAY) {
    return xformat("repeat_Z{%s}(%s, %u)", Take(recordFieldLogicTypeArg(type->array.element, env)).c_str(),
                   Take(recordFieldZeroTerm(type->array.element, env)).c_str(), type->array.length);
  }
  return xstrdup("0");
}

// Gives the logic type as it is written inside braces. Named types stand in angle brackets,
// integers, enums and pointers are Z, and arrays nest: int[2][3] gives list{list{Z}}.
char *recordFieldLogicTypeArg(CType *ctype, SymbolEnv *env) {
  CType *type = CTypeResolveAlias(ctype);
  if (type == nullptr) return xstrdup("Z");
  if (type->tag == CTYPE_BASIC) {
    switch (type->basic.kind) {
      case CTYPE_FLOAT:
        return xstrdup("<fp32>");
      case CTYPE_DOUBLE:
        return xstrdup("<fp64>");
      case CTYPE_LONGDOUBLE:
        return xstrdup("<fp128>");
      default:
        return xstrdup("Z");
    }
  }
  if (RecordInfo *nested = RecordOfType(type)) return xformat("<%s>", Take(RecordTypeName(nested, env)).c_str());
  if (type->tag == CTYPE_ARRAY) {
    return xformat("list{%s}", Take(recordFieldLogicTypeArg(type->array.element, env)).c_str());
  }
  return xstrdup("Z");
}

// Tells whether recordFieldZeroTerm gives a usable term. Floating kinds and unions have none, an
// array follows its element, and a struct needs a zero for each of its fields.
bool recordFieldHasZero(CType *ctype) {
  CType *type = CTypeResolveAlias(ctype);
  if (type == nullptr) return true;
  switch (type->tag) {
    case CTYPE_BASIC:
      return type->basic.kind != CTYPE_FLOAT && type->basic.kind != CTYPE_DOUBLE &&
             type->basic.kind != CTYPE_LONGDOUBLE;
    case CTYPE_UNION:
      return false;
    case CTYPE_STRUCT:
      return type->record == nullptr || AllFieldsHaveZero(type->record);
    case CTYPE_ARRAY:
      return recordFieldHasZero(type->array.element);
    case CTYPE_ENUM:
    case CTYPE_POINTER:
    case CTYPE_FUNCTION:
    case CTYPE_ALIAS:
      return true;
  }
  FatalInternalError("recordFieldHasZero: unknown C type tag %d", static_cast<int>(type->tag));
}

// Applies the constructor to one variable per field: for a and b, make(?_a, ?_b) as a pattern and
// make(_a, _b) as a term. The sections build their cells from the same underscore names, so the
// naming must stay the same in both.
char *recordConstructorTerm(const RecordInfo *record, bool pattern, SymbolEnv *env) {
  std::string text = Take(RecordMakeFuncName(record, env)) + "(";
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    if (f != record->fields) text += ", ";
    text += Fmt("%s_%s%s", pattern ? "?" : "", f->name, "");
  }
  return xstrdup((text + ")").c_str());
}

// Builds an alternative that matches any one cell of the record, including the cells of nested
// records. The rules use it as the trigger that shows a struct has to be unfolded. The result is a
// new string.
char *recordAnyFieldPattern(const RecordInfo *record, const char *base, const char *prefix, int32_t mode,
                            SymbolEnv *env) {
  std::string out;
  int32_t count = 0;
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next, ++count) {
    // The path grows with the nesting, so variables of different depths do not clash: field c
    // inside b becomes ?_b_c_value.
    std::string path = prefix[0] != '\0' ? Fmt("%s_%s", prefix, f->name) : Fmt("_%s", f->name);
    std::string value = Fmt("?%s_value", path.c_str());
    std::string piece;
    switch (mode) {
      case 0:
        piece = Cell(record, f, base, value, env);
        break;
      case 1:
        piece = UndefCell(record, f, base, env);
        break;
      default:
        piece = Fmt("(%s || %s)", UndefCell(record, f, base, env).c_str(), Cell(record, f, base, value, env).c_str());
        break;
    }
    if (count != 0) out += " || ";
    out += "(" + piece + ")";
    // A nested record contributes twice: as a whole predicate, added above, and through its own
    // cells, whose base is the field's address.
    if (RecordInfo *nested = RecordOfType(f->ctype)) {
      out += Fmt(" || (%s)",
                 Take(recordAnyFieldPattern(nested, FieldAddress(record, f, base, env).c_str(), path.c_str(), mode,
                                            env))
                     .c_str());
    }
  }
  if (count == 1) return xstrdup(out.c_str());
  if (count == 0) return xstrdup("");
  return xformat("(%s)", out.c_str());
}

// Turns the empty string of SkipReason into null, so callers can test the pointer. A reason that
// is returned must be freed.
char *recordStrategySkipReason(const RecordInfo *record, SymbolEnv *env) {
  std::string reason = SkipReason(record, env, "");
  return reason.empty() ? nullptr : xstrdup(reason.c_str());
}

// Puts the sections together in a fixed order. The caller must first have ruled out a skip reason,
// which also guarantees at least one field, and have declared the symbols the text names. The
// result is a new string.
char *generateRecordStrategyText(RecordInfo *record, SymbolEnv *env) {
  Names n = NamesOf(record, env);
  std::string out, body;
  SectionValues(&body, record, n, env);
  AppendSection(&out, "record value simplification and eta rules", body);
  body.clear();
  SectionZero(&body, record, n, env);
  AppendSection(&out, "zero record rules", body);
  body.clear();
  // One of the two ways to open a struct on the left is chosen: field by field with a remainder,
  // or all cells at once. Their rules react to the same goals, so the text holds just one of them.
  if (record->field_strategy == 1) {
    std::string pack;
    SectionUpdate(&body, &pack, record, n, env);
    AppendSection(&out, "left struct predicate remainder rules", body);
    AppendSection(&out, "struct predicate remainder pack rules", pack);
  } else {
    SectionSplit(&body, record, n, env);
    AppendSection(&out, "left struct predicate unfold rules", body);
  }
  body.clear();
  SectionRightUnfold(&body, record, n, env);
  AppendSection(&out, "right struct predicate unfold rules", body);
  body.clear();
  SectionUndefUnfold(&body, record, n, env);
  AppendSection(&out, "left undef struct predicate unfold rules", body);
  body.clear();
  SectionToUndef(&body, n);
  AppendSection(&out, "struct predicate to undef predicate rules", body);
  body.clear();
  SectionArrayFieldUndef(&body, record, n, env);
  AppendSection(&out, "array field undef element rules", body);
  body.clear();
  SectionRightUndefUnfold(&body, record, n, env);
  AppendSection(&out, "right undef struct predicate unfold rules", body);
  body.clear();
  SectionArrays(&body, record, n, env);
  AppendSection(&out, "array rules", body);
  out += "// mixed_* strategies are intentionally unsupported for struct arrays.\n";
  return xstrdup(out.c_str());
}

// Writes a rule that folds the loose field cells of one element back into the array. The head at
// position 0 is the array with a hole, or the segment to be extended, and the cells follow from 1.
// With replace the new values go into the list; with shape there is no list, and replace has no
// effect on the result.
void appendRecordArrayElementRule(char **text, uint32_t id, int32_t level, bool segment, bool replace, bool shape,
                                  const RecordInfo *record, SymbolEnv *env, const char *module) {
  Names n = NamesOf(record, env);
  std::string out = Fmt("id : %u\npriority : %s(%d)\n", id, "post", level);
  std::string head;
  if (!shape) {
    head = Fmt("%s::%s(%s)", module, "missing_i", segment ? "?p, ?i, ?x, ?y, ?l" : "?p, ?i, 0, ?n, ?l");
  } else if (!segment) {
    head = Fmt("%s::%s(%s)", module, "missing_i_shape", "?p, ?i, 0, ?n");
  } else {
    head = Fmt("%s::%s(%s)", module, "seg_shape", "?p, ?x, ?y");
  }
  out += Fmt("%s%s at %d\n", "left : ", head.c_str(), 0);
  // The seg_shape head does not mention i, so there the cell addresses have to bind it. In the
  // other forms the head has bound ?i already.
  const char *index = segment && shape ? "?i" : "i";
  // Position 0 belongs to the head, so k starts at 1, while count ends as the number of cells and
  // thus as the highest position used.
  int k = 1;
  int32_t count = 0;
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next, ++k, ++count) {
    std::string address = Fmt("(%s + (%s * sizeof(%s)))", "p", index, n.ctype.c_str());
    out += Fmt("%s%s at %d\n", "       ", Cell(record, f, address, Fmt("?_%s", f->name), env).c_str(), k);
  }
  bool checked = false;
  // Without replace the list stays as it was, which holds only if the cells still make up the old
  // element. In a segment the list starts at x, so with x = 2 element 5 is compared with l[3].
  if (!replace && !shape) {
    out += Fmt("check : infer((%s == l[%s]));\n", Constructor(record, false, env).c_str(), segment ? "(i - x)" : "i");
    checked = true;
  }
  // The shape segment grows at its lower end: a segment starting at x = 3 takes in element 2 and
  // then runs from 2. The other forms test that i lies within the bounds of the array.
  if (segment && shape) {
    out += Fmt("%s%s(%s);\n", checked ? "         " : "check : ", "infer", "(x == (i + 1))");
  } else {
    out += Fmt("%s%s(%s);\n", checked ? "         " : "check : ", "infer", segment ? "(x <= i)" : "(0 <= i)");
    out += Fmt("%s%s(%s);\n", "         ", "infer", segment ? "(i < y)" : "(i < n)");
  }
  // Erases the cells from the highest position down to the head at 0; two fields give 2, 1, 0. The
  // counter is signed, so the loop can end below 0.
  for (int32_t j = count; j >= 0; --j) {
    out += Fmt("%s%s(%s);\n", j == count ? "action : " : "         ", "left_erase", std::to_string(j).c_str());
  }
  std::string added;
  if (shape) {
    added = Fmt("%s::%s(p, %s)", module, segment ? "seg_shape" : "full_shape", segment ? "i, y" : "n");
  } else if (replace) {
    // The new element is the constructor applied to the matched cell values, placed at the index
    // relative to the start of the list.
    added = Fmt("%s::%s(p, %s, replace_Znth{<%s>}(%s, %s, l))", module, segment ? "seg" : "full",
                segment ? "x, y" : "n", n.type.c_str(), segment ? "(i - x)" : "i",
                Constructor(record, false, env).c_str());
  } else {
    added = Fmt("%s::%s(p, %s, l)", module, segment ? "seg" : "full", segment ? "x, y" : "n");
  }
  out += Fmt("         left_add(%s);\n\n", added.c_str());
  AppendText(text, out);
}

// Copies the piece and replaces each @NAME@ by the value at the same index as its name. Inserted
// values are not scanned again. A literal @ cannot appear in a piece, and the piece must not be
// null.
void expandRecordArrayTemplate(char **text, const char *piece, const char *const values[5]) {
  static const char *const kNames[5] = {"MODULE", "PRED", "UNDEF", "TYPE", "CTYPE"};
  std::string out;
  for (const char *at = piece; *at != '\0';) {
    if (*at != '@') {
      out += *at++;
      continue;
    }
    const char *close = strchr(at + 1, '@');
    if (close == nullptr) FatalErrorOfKind(DIAG_SYMEXEC, "unterminated record array template placeholder");
    const int length = static_cast<int>(close - at - 1);
    const char *value = nullptr;
    bool known = false;
    for (int i = 0; i < 5; ++i) {
      // Comparing the length as well as the characters keeps a name from matching a mere beginning
      // of another one.
      if (strlen(kNames[i]) == static_cast<size_t>(length) && strncmp(kNames[i], at + 1, length) == 0) {
        value = values != nullptr ? values[i] : nullptr;
        known = true;
      }
    }
    // A null value counts as unknown, so a missing name stops the generation and does not leave a
    // hole in the rule text.
    if (!known || value == nullptr) {
      FatalErrorOfKind(DIAG_SYMEXEC, "unknown record array template placeholder: %.*s", length, at + 1);
    }
    out += value;
    at = close + 1;
  }
  AppendText(text, out);
}

// Lays out the four pieces at the first call and keeps them until the program ends, so the
// returned pointers stay valid and must not be freed. Index 0 is kPiece1, and an index outside 0
// to 3 gives null. The tables are built during static initialisation, so do not call this from
// another static initialiser.
const char *recordArrayTemplatePiece(int32_t index) {
  static std::string *pieces = nullptr;
  if (pieces == nullptr) {
    pieces = new std::string[4]{LayoutTemplate(kPiece1), LayoutTemplate(kPiece2), LayoutTemplate(kPiece3),
                                LayoutTemplate(kPiece4)};
  }
  return index >= 0 && index < 4 ? pieces[index].c_str() : nullptr;
}

// Generates and loads the rules of one struct, at most once per record. Unions and records without
// a definition are passed over and stay unmarked, so a struct defined later can still be loaded.
void loadRecordStrategies(RecordInfo *record, SymbolEnv *env) {
  if (record == nullptr || record->is_union || !record->defined) return;
  if (record->state[RECORD_MARK_STRATEGIES_LOADED]) return;
  // Set before the skip test, so a struct without rules is warned about once and not at each call.
  record->state[RECORD_MARK_STRATEGIES_LOADED] = 1;
  std::string base = Take(RecordNameOf(record, env));
  if (char *reason = recordStrategySkipReason(record, env)) {
    Warning("record strategy: no rules for struct %s: %s", base.c_str(), reason);
    free(reason);
    return;
  }
  // The text may name the FloatArray and DoubleArray predicates, so their families must be in the
  // environment before it is loaded.
  if (HasFloatArrayField(record)) EnvAddFloatArrayFamilies(env);
  std::set<const RecordInfo *> seen;
  // The symbols must exist before the text that names them is loaded.
  GenerateReachedDefinitions(record, env, &seen);
  // recordOfStrategyTextName takes this name apart again, so its prefix and suffix there must
  // change together with this format.
  std::string name = Fmt("builtin/struct_%s.strategies", base.c_str());
  char *text = generateRecordStrategyText(record, env);
  loadRecordStrategyText(name.c_str(), text, env, record);
  free(text);
}

// Writes the same generated text to a file named after the struct. A record that cannot have rules
// is passed over silently; an output error is fatal.
void exportRecordStrategyFile(RecordInfo *record, const char *folder, SymbolEnv *env) {
  if (record == nullptr || record->is_union || !record->defined || folder == nullptr) return;
  // A text that cannot load is not worth a file.
  if (char *reason = recordStrategySkipReason(record, env)) {
    free(reason);
    return;
  }
  MakeDirectories(folder);
  std::string base = Take(RecordNameOf(record, env));
  std::string path = FolderJoin(folder, Fmt("struct_%s.strategies", base.c_str()));
  std::set<const RecordInfo *> seen;
  // Export may come without an earlier load, so the symbols are declared here as well.
  GenerateReachedDefinitions(record, env, &seen);
  char *text = generateRecordStrategyText(record, env);
  // Binary mode keeps the line ends as written on Windows too.
  FILE *out = PathFopenRegular(path.c_str(), "wb");
  if (out == nullptr) {
    free(text);
    FatalErrorOfKind(DIAG_IO, "cannot open record strategy export file: %s", path.c_str());
  }
  fprintf(out, "// Generated record strategies for struct %s.\n", base.c_str());
  fputs("// Load this file explicitly from a strategy-file if needed.\n\n", out);
  fputs(text, out);
  free(text);
  // The error flag must be read before fclose, after which the stream is no longer valid. The
  // result of fclose counts as well, since buffered text may not reach the file until then.
  bool failed = ferror(out) != 0;
  if (fclose(out) != 0 || failed) {
    FatalErrorOfKind(DIAG_IO, "cannot open record strategy export file: %s", path.c_str());
  }
}

// Exports the used, defined structs that have not been exported yet. Returns true if this call
// wrote at least one file, and false when no export folder is set.
bool exportRecordStrategies(SymbolEnv *env) {
  if (env == nullptr || ParasExportRecordStrategyDir == nullptr) return false;
  std::vector<RecordInfo *> records;
  for (const HashMapEntry *e = env->tables.structs != nullptr ? env->tables.structs->newest : nullptr; e != nullptr;
       e = e->older) {
    records.push_back(static_cast<RecordInfo *>(e->value));
  }
  // The table is walked from newest to oldest; sorting by id makes the order of files and trace
  // lines independent of that.
  std::sort(records.begin(), records.end(), [](const RecordInfo *a, const RecordInfo *b) { return a->id < b->id; });
  bool wrote = false;
  for (RecordInfo *record : records) {
    if (record->is_union || !record->defined || !RecordIsUsed(record)) continue;
    if (record->state[RECORD_MARK_STRATEGIES_EXPORTED]) continue;
    if (char *reason = recordStrategySkipReason(record, env)) {  // never written
      free(reason);
      continue;
    }
    exportRecordStrategyFile(record, ParasExportRecordStrategyDir, env);
    // Set after the file has been written, so a later call does not write it again. Skipped
    // records stay unmarked and are tested anew.
    record->state[RECORD_MARK_STRATEGIES_EXPORTED] = 1;
    wrote = true;
    if (TraceEnabled()) {
      TraceWrite("[record-strategy-export] struct=%s\n", Take(RecordNameOf(record, env)).c_str());
    }
  }
  return wrote;
}

// Finds the struct for a name formed by loadRecordStrategies. Null means that the name has another
// form or that no defined struct matches.
RecordInfo *recordOfStrategyTextName(const char *name, SymbolEnv *env) {
  static const char kPrefix[] = "builtin/struct_";
  static const char kSuffix[] = ".strategies";
  if (name == nullptr || env == nullptr || strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return nullptr;
  size_t length = strlen(name);
  // The sizes include the terminating zero, hence the - 1. The length test makes sure that prefix
  // and suffix do not overlap and keeps the suffix pointer inside the string.
  if (length < sizeof kPrefix - 1 + sizeof kSuffix - 1 ||
      strcmp(name + length - (sizeof kSuffix - 1), kSuffix) != 0) {
    return nullptr;
  }
  // For "builtin/struct_node.strategies" the length is 30; less 15 for the prefix and 11 for the
  // suffix, 4 characters remain, "node".
  std::string base(name + sizeof kPrefix - 1, length - (sizeof kPrefix - 1) - (sizeof kSuffix - 1));
  for (const HashMapEntry *e = env->tables.structs != nullptr ? env->tables.structs->newest : nullptr; e != nullptr;
       e = e->older) {
    RecordInfo *record = static_cast<RecordInfo *>(e->value);
    // Compares the name from RecordNameOf, from which the text name was built, and not the table's
    // key. The walk starts with the newest entry, so that one wins if two names agree.
    if (record->defined && !record->is_union && Take(RecordNameOf(record, env)) == base) return record;
  }
  return nullptr;
}
