/*
 * Tests the names generated for C structs and unions, the symbols created for them in the
 * environment, and the marks that record their use. The fixture links records by hand into an
 * environment built for each test, since names depend on which records joined before and in what
 * order. Each test then calls the naming, generating or marking functions and reads the result
 * back, with symbol types rendered as text so that expectations look like signatures.
 */
#include "assertions/record_names.h"

#include "assertions/binder.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/prelude.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Takes ownership of a malloc'd string and frees it after copying. Null becomes "<null>", because
// building a std::string from a null pointer is undefined; free accepts null.
std::string Take(char *text) {
  std::string result = text != nullptr ? text : "<null>";
  free(text);
  return result;
}

// Replacement works per byte, so the two bytes after "caf" give two underscores. A first byte that
// cannot start an identifier also gets an underscore in front: "2d" becomes "_2d", and c3 followed
// by "a" becomes "__a", one underscore added and one replacing the byte.
TEST(RecordNamesTest, IdentifierSafeName) {
  struct Case { const char *text; const char *want; };
  // The last input is two literals because a hex escape swallows all hex digits after it; written
  // as one, the "a" would join the escape.
  const Case cases[] = {
      {"my-struct", "my_struct"}, {"2d", "_2d"},       {"", "_"},
      {nullptr, "_"},             {"caf\xc3\xa9", "caf__"}, {"_ok9", "_ok9"},
      {"\xc3" "a", "__a"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(Take(IdentifierSafeName(c.text)), c.want);
  }
}

class RecordNamesEnvTest : public testing::Test {
 protected:
  void SetUp() override { EnvInitBuiltin(&env_); }
  void TearDown() override { EnvFree(&env_); }

  // A defined record with int fields (or the given types), in field order.
  RecordInfo *Record(bool is_union, const char *tag, std::vector<std::pair<const char *, CType *>> fields,
                     int32_t field_strategy = 0) {
    RecordInfo *record = tag == nullptr
                             ? (is_union ? EnvNewAnonymousUnion("<anonymous union>", &env_.tables)
                                         : EnvNewAnonymousStruct("<anonymous struct>", &env_.tables))
                             : (is_union ? EnvNewUnionRecord(tag, &env_) : EnvNewStructRecord(tag, &env_));
    // last is the tail of the list, so fields keep the argument order, which is also the argument
    // order of the generated constructor.
    FieldInfo *last = nullptr;
    for (auto &[name, type] : fields) {
      FieldInfo *f = EnvAddField(name, type != nullptr ? type : CTypeBasic(CTYPE_INT), record,
                                 nullptr, &env_);
      if (last == nullptr) {
        record->fields = f;
      } else {
        last->next = f;
      }
      last = f;
    }
    // Generation produces nothing for an undefined record, so the symbol tests depend on this
    // flag.
    record->defined = 1;
    record->field_strategy = field_strategy;
    return record;
  }
  RecordInfo *Struct(const char *tag, std::vector<std::pair<const char *, CType *>> fields = {},
                     int32_t field_strategy = 0) {
    return Record(false, tag, std::move(fields), field_strategy);
  }
  FieldInfo *Field(RecordInfo *record, const char *name) {
    for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
      if (std::string(f->name) == name) return f;
    }
    return nullptr;
  }
  // The frozen type of a generated symbol, as text over atype ids.
  std::string TypeOf(const char *name) {
    // An absent symbol yields a text instead of a failure, so tables can also list symbols that
    // must not exist.
    LogicVar *var = EnvLookupLogicVar(name, &env_);
    if (var == nullptr) return "<missing>";
    return CoreText(LogicVarCoreType(var));
  }
  // Renders a type recursively. Only applications get parentheses, as in "(list Recordpoint)"; a
  // free reference prints its atype's name, or "?" if the id is unknown.
  std::string CoreText(const CoreType *t) {
    switch (CoreTypeTag(t)) {
      case CORE_TYPE_FREE_REF: {
        atype *decl = EnvFindAtypeById(static_cast<int32_t>(CoreTypeFreeId(t)), &env_);
        return decl != nullptr ? decl->name : "?";
      }
      case CORE_TYPE_BOUND_REF: {
        std::string text("#");
        text += std::to_string(CoreTypeBoundIndex(t));
        return text;
      }
      case CORE_TYPE_APP: {
        std::string text("(");
        text += CoreText(CoreTypeAppFunction(t));
        text += ' ';
        text += CoreText(CoreTypeAppArgument(t));
        text += ')';
        return text;
      }
      case CORE_TYPE_ARROW: {
        std::string text = CoreText(CoreTypeArrowFrom(t));
        text += " -> ";
        text += CoreText(CoreTypeArrowTo(t));
        return text;
      }
    }
    return "?";
  }

  SymbolEnv env_;
};

// Bases must differ even when case is ignored, because function names are lowercased and both
// records would otherwise get make_record_node. The record created first keeps the plain name and
// the later one gets _2. Without an environment there is nothing to clash with.
TEST_F(RecordNamesEnvTest, NamesDifferingOnlyInCaseGetDistinctBases) {
  RecordInfo *upper = Struct("Node");
  RecordInfo *lower = Struct("node");
  EXPECT_EQ(Take(RecordBaseName(upper, &env_)), "Node");
  EXPECT_EQ(Take(RecordBaseName(lower, &env_)), "node_2");
  EXPECT_EQ(Take(RecordMakeFuncName(upper, &env_)), "make_record_node");
  EXPECT_EQ(Take(RecordMakeFuncName(lower, &env_)), "make_record_node_2");
  EXPECT_EQ(Take(RecordTypeName(lower, &env_)), "Recordnode_2");
  // Asking in the other order gives the same names.
  EXPECT_EQ(Take(RecordBaseName(lower, &env_)), "node_2");
  EXPECT_EQ(Take(RecordBaseName(upper, &env_)), "Node");
  EXPECT_EQ(Take(RecordBaseName(lower, nullptr)), "node");
}

// Structs and unions are counted separately, so the union is number 1 after two structs. Without
// an environment the number falls back to 1, even for s2, and a null record is named like an
// anonymous struct.
TEST_F(RecordNamesEnvTest, AnonymousRecordsAreNumberedPerKind) {
  RecordInfo *s1 = Struct(nullptr);
  RecordInfo *s2 = Struct(nullptr);
  RecordInfo *u1 = Record(true, nullptr, {});
  EXPECT_EQ(Take(RecordBaseName(s1, &env_)), "AnonymousS1");
  EXPECT_EQ(Take(RecordBaseName(s2, &env_)), "AnonymousS2");
  EXPECT_EQ(Take(RecordDisplayName(s2, &env_)), "anonymous struct 2");
  EXPECT_EQ(Take(RecordBaseName(u1, &env_)), "AnonymousU1");
  EXPECT_EQ(Take(RecordDisplayName(u1, &env_)), "anonymous union 1");
  EXPECT_EQ(Take(RecordDisplayName(nullptr, nullptr)), "anonymous struct 1");
  EXPECT_EQ(Take(RecordBaseName(nullptr, nullptr)), "AnonymousS1");
  EXPECT_EQ(Take(RecordBaseName(s2, nullptr)), "AnonymousS1");
}

TEST_F(RecordNamesEnvTest, DerivedNames) {
  RecordInfo *s = Struct("my-pt", {{"x-1", nullptr}});
  RecordInfo *u = Record(true, "U", {});
  FieldInfo *x = s->fields;
  struct Case { std::string got; const char *want; };
  const Case cases[] = {
      {Take(RecordTypeName(s, &env_)), "Recordmy_pt"},
      {Take(RecordPredName(s, &env_)), "StructPredmy_pt"},
      {Take(RecordPredName(u, &env_)), "UnionPredU"},
      {Take(RecordUndefPredName(u, &env_)), "UndefUnionPredU"},
      {Take(RecordStoreAsElementName(s, &env_)), "StoreStructmy_ptAsElement"},
      {Take(RecordArrayPredName(u, &env_)), "UnionUArray"},
      {Take(RecordZeroFuncName(u, &env_)), "zero_record_u"},
      {Take(RecordUpdateFuncName(s, x, &env_)), "update_record_my_pt_x_1"},
      {Take(RecordRemainderPredName(s, x, &env_)), "StructPredmy_pt_remainder_x_1"},
      {Take(RecordUniqueFieldName(x, &env_)), "my_pt_x_1"},
      {Take(RecordUniqueFieldName(x, nullptr)), "my_pt_x_1"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want);
}

// Joining tag and field can clash: a_b with c and a with b_c both give a_b_c. The struct a_b was
// created first and keeps the plain name, although the field of a is asked for earlier.
TEST_F(RecordNamesEnvTest, FieldProjectionNamesAreUnique) {
  RecordInfo *point = Struct("point", {{"x", nullptr}, {"y", nullptr}});
  RecordInfo *vec3 = Struct("vec3", {{"x", nullptr}});
  RecordInfo *ab = Struct("a_b", {{"c", nullptr}});
  RecordInfo *a = Struct("a", {{"b_c", nullptr}});
  EXPECT_EQ(Take(RecordUniqueFieldName(Field(point, "x"), &env_)), "point_x");
  EXPECT_EQ(Take(RecordUniqueFieldName(Field(point, "y"), &env_)), "point_y");
  EXPECT_EQ(Take(RecordUniqueFieldName(Field(vec3, "x"), &env_)), "vec3_x");
  EXPECT_EQ(Take(RecordUniqueFieldName(Field(a, "b_c"), &env_)), "a_b_c_2");
  EXPECT_EQ(Take(RecordUniqueFieldName(Field(ab, "c"), &env_)), "a_b_c");
}

// The names are kept with the environment and extended as records join; a
// record's names must not depend on when they were first asked for. One
// environment is asked after every new record, another only at the end.
TEST_F(RecordNamesEnvTest, NamesAskedAsRecordsJoinEqualNamesAskedAtTheEnd) {
  struct Spec {
    bool is_union;
    const char *tag;
    std::vector<const char *> fields;
  };
  // Chosen for clashes: three tags that differ only in case, a union tag equal to the suffixed
  // name of "node", two tag and field pairs that both join to a_b_c, and anonymous records in
  // between.
  const std::vector<Spec> specs = {
      {false, "Node", {"x", "y"}}, {false, "node", {"x"}},     {false, nullptr, {"b_c"}},
      {true, "node_2", {"v"}},     {false, "a_b", {"c"}},      {false, "a", {"b_c"}},
      {true, nullptr, {"x"}},      {false, "NODE", {"x", "x2"}}, {false, nullptr, {}},
  };
  auto names_of = [](const std::vector<RecordInfo *> &records, SymbolEnv *env) {
    std::vector<std::string> names;
    for (RecordInfo *r : records) {
      names.push_back(Take(RecordBaseName(r, env)));
      names.push_back(Take(RecordDisplayName(r, env)));
      for (FieldInfo *f = r->fields; f != nullptr; f = f->next) {
        names.push_back(Take(RecordUniqueFieldName(f, env)));
      }
    }
    return names;
  };
  std::vector<RecordInfo *> asked_early;
  std::vector<std::string> early;
  for (const Spec &spec : specs) {
    std::vector<std::pair<const char *, CType *>> fields;
    for (const char *f : spec.fields) fields.emplace_back(f, nullptr);
    asked_early.push_back(Record(spec.is_union, spec.tag, fields));
    // Each round overwrites early, so the last round's answers remain. The earlier rounds matter
    // because they make the environment store names before later records join.
    early = names_of(asked_early, &env_);  // every record so far, again
  }
  SymbolEnv late_env;
  EnvInitBuiltin(&late_env);
  // Record builds in env_, so the fresh environment is swapped in for the second pass. Until the
  // swap back, the records in asked_early belong to late_env.
  std::swap(env_, late_env);
  std::vector<RecordInfo *> asked_late;
  for (const Spec &spec : specs) {
    std::vector<std::pair<const char *, CType *>> fields;
    for (const char *f : spec.fields) fields.emplace_back(f, nullptr);
    asked_late.push_back(Record(spec.is_union, spec.tag, fields));
  }
  std::vector<std::string> late = names_of(asked_late, &env_);
  // Returns the first environment to the fixture, so that TearDown and the call below free one
  // each.
  std::swap(env_, late_env);
  EnvFree(&late_env);
  EXPECT_EQ(early, late);
  // Node fills positions 0 to 3 with its base name, display name and two field names, which puts
  // the next record's base name at 4.
  EXPECT_EQ(early[0], "Node");
  EXPECT_EQ(early[4], "node_2");  // "node" after "Node"
}

// The constructor takes one Z per int field. The array predicate full is found under both the "."
// and "::" spellings, and field strategy 0 leaves out updates and remainders.
TEST_F(RecordNamesEnvTest, StructDefinitions) {
  RecordInfo *point = Struct("point", {{"x", nullptr}, {"y", nullptr}});
  RecordGenerateDefinitions(point, &env_);
  struct Case { const char *name; const char *type; };
  const Case cases[] = {
      {"make_record_point", "Z -> Z -> Recordpoint"},
      {"zero_record_point", "Recordpoint"},
      {"StructPredpoint", "Z -> Recordpoint -> Assertion"},
      {"UndefStructPredpoint", "Z -> Assertion"},
      {"StructpointArray.full", "Z -> Z -> (list Recordpoint) -> Assertion"},
      {"StructpointArray::full", "Z -> Z -> (list Recordpoint) -> Assertion"},
      {"StructpointArray.seg_shape", "Z -> Z -> Z -> Assertion"},
      {"StructpointArray::mixed_seg", "Z -> Z -> Z -> (list (option Recordpoint)) -> Assertion"},
      {"update_record_point_x", "<missing>"},
      {"StructPredpoint_remainder_x", "<missing>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TypeOf(c.name), c.type);
    LogicVar *var = EnvLookupLogicVar(c.name, &env_);
    if (var != nullptr) {
      EXPECT_EQ(var->record, point);
    }
  }
  ProjectionInfo *px = EnvLookupProjection("point_x", &env_);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(CoreText(LogicVarCoreType(px->var)), "Recordpoint -> Z");
  EXPECT_EQ(px->var->record, point);

  // A second generation reuses every symbol.
  LogicVar *make = EnvLookupLogicVar("make_record_point", &env_);
  // Comparing pointers shows that the registered symbols themselves stay, not just equal
  // replacements.
  RecordGenerateDefinitions(point, &env_);
  EXPECT_EQ(EnvLookupLogicVar("make_record_point", &env_), make);
  EXPECT_EQ(EnvLookupProjection("point_x", &env_), px);
}

// Strategy 1 adds an update function and a remainder predicate for the field. A record without
// fields has a constructor without arguments, so its type has no arrow.
TEST_F(RecordNamesEnvTest, FieldStrategyAddsUpdatesAndRemainders) {
  RecordInfo *point = Struct("point", {{"x", nullptr}}, 1);
  RecordGenerateDefinitions(point, &env_);
  EXPECT_EQ(TypeOf("update_record_point_x"), "Recordpoint -> Z -> Recordpoint");
  EXPECT_EQ(TypeOf("StructPredpoint_remainder_x"), "Z -> Recordpoint -> Assertion");
  RecordInfo *empty = Struct("empty");
  RecordGenerateDefinitions(empty, &env_);
  EXPECT_EQ(TypeOf("make_record_empty"), "Recordempty");
}

// A union has one constructor per field and no make_record_ function. Constructor names are
// lowercased, so Small gives make_union_val_small, while the projection Val_f keeps the tag's
// case.
TEST_F(RecordNamesEnvTest, UnionDefinitions) {
  RecordInfo *u = Record(true, "Val", {{"Small", nullptr}, {"f", CTypeBasic(CTYPE_DOUBLE)}});
  RecordGenerateDefinitions(u, &env_);
  EXPECT_EQ(TypeOf("make_union_val_small"), "Z -> RecordVal");
  EXPECT_EQ(TypeOf("make_union_val_f"), "fp64 -> RecordVal");
  EXPECT_EQ(TypeOf("UnionPredVal"), "Z -> RecordVal -> Assertion");
  EXPECT_EQ(TypeOf("UndefUnionPredVal"), "Z -> Assertion");
  EXPECT_EQ(TypeOf("UnionValArray.undef_full"), "Z -> Z -> Assertion");
  EXPECT_EQ(TypeOf("make_record_val"), "<missing>");
  EXPECT_NE(EnvLookupProjection("Val_f", &env_), nullptr);
}

// A member held by value needs the inner record's type, so inner is generated too. A pointer
// member is just Z, which leaves target alone.
TEST_F(RecordNamesEnvTest, NestedRecordsAreGeneratedFirstButNotThroughPointers) {
  RecordInfo *inner = Struct("inner", {{"v", nullptr}});
  RecordInfo *target = Struct("target", {{"v", nullptr}});
  RecordInfo *outer =
      Struct("outer", {{"in", CTypeStruct(inner)}, {"p", CTypePointer(CTypeStruct(target))}});
  RecordGenerateDefinitions(outer, &env_);
  EXPECT_EQ(TypeOf("make_record_inner"), "Z -> Recordinner");
  EXPECT_EQ(TypeOf("make_record_outer"), "Recordinner -> Z -> Recordouter");
  EXPECT_EQ(TypeOf("make_record_target"), "<missing>");
  // The larger id shows that the inner atype was created before the outer one.
  EXPECT_GT(EnvLookupAtype("Recordouter", &env_)->id, EnvLookupAtype("Recordinner", &env_)->id);
}

TEST_F(RecordNamesEnvTest, UndefinedRecordsGenerateNothing) {
  // Created directly, because the Struct helper would mark it as defined.
  RecordInfo *later = EnvNewStructRecord("later", &env_);
  RecordGenerateDefinitions(later, &env_);
  RecordGenerateDefinitions(nullptr, &env_);
  EXPECT_EQ(EnvLookupLogicVar("make_record_later", &env_), nullptr);
}

// Marking A's values reaches the records stored inside it. C lies under two array layers and also
// gets the arrays mark, B is a plain member and does not, and D is behind a pointer and stays
// unmarked.
TEST_F(RecordNamesEnvTest, MarksFollowValuesAndArraysButNotPointers) {
  RecordInfo *b = Struct("B", {{"v", nullptr}});
  RecordInfo *c = Struct("C", {{"v", nullptr}});
  RecordInfo *d = Struct("D", {{"v", nullptr}});
  RecordInfo *a = Struct("A", {{"b", CTypeStruct(b)},
                               {"cs", CTypeArray(CTypeArray(CTypeStruct(c), 2), 3)},
                               {"p", CTypePointer(CTypeStruct(d))}});
  RecordMarkValuesUsed(a);
  EXPECT_TRUE(RecordIsUsed(a) && RecordValuesUsed(a));
  EXPECT_FALSE(RecordArraysUsed(a));
  EXPECT_TRUE(RecordIsUsed(b) && RecordValuesUsed(b));
  EXPECT_FALSE(RecordArraysUsed(b));
  EXPECT_TRUE(RecordIsUsed(c) && RecordValuesUsed(c) && RecordArraysUsed(c));
  EXPECT_FALSE(RecordIsUsed(d) || RecordValuesUsed(d));
  EXPECT_FALSE(RecordIsUsed(nullptr));
}

TEST_F(RecordNamesEnvTest, UsedMarksFollowFieldTypes) {
  RecordInfo *inner = Struct("Inner", {{"v", nullptr}});
  RecordInfo *elem = Struct("Elem", {{"v", nullptr}});
  RecordInfo *pointed = Struct("Pointed", {{"v", nullptr}});
  RecordInfo *outer = Struct("Outer", {{"in", CTypeStruct(inner)},
                                       {"es", CTypeArray(CTypeStruct(elem), 4)},
                                       {"p", CTypePointer(CTypeStruct(pointed))}});
  RecordInfo *undefined = EnvNewStructRecord("Undefined", &env_);
  // This mark also passes through members and array elements, but it does not set the values mark
  // on them.
  RecordMarkUsed(outer);
  EXPECT_TRUE(RecordIsUsed(outer));
  EXPECT_TRUE(RecordIsUsed(inner));
  EXPECT_TRUE(RecordIsUsed(elem));
  EXPECT_FALSE(RecordIsUsed(pointed));
  EXPECT_FALSE(RecordValuesUsed(inner));
  // An undefined record ignores the mark; on a defined one, the arrays mark brings the values and
  // used marks with it.
  RecordMarkArraysUsed(undefined);
  EXPECT_FALSE(RecordArraysUsed(undefined));
  RecordMarkArraysUsed(pointed);
  EXPECT_TRUE(RecordArraysUsed(pointed) && RecordValuesUsed(pointed) && RecordIsUsed(pointed));
}

}  // namespace
