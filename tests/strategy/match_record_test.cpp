// Records named by rules: lookup, field addresses and struct storage types.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "assertions/mapping.h"
#include "assertions/record_names.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "strategy/match.h"
#include "strategy/pattern.h"
#include "tests/common/child_run.h"
#include "tests/strategy/unify_fixture.h"

namespace {

// Builds a small environment of structs, a union and typedefs, and checks that a rule naming a
// record ends at the right record or field id. SetUp creates the records, and the test tables
// point at them through member pointers that are resolved on the running fixture. Lookup is tested
// alone first, then as part of matching field addresses and storage types. Instantiation goes the
// other way, from a pattern and its bindings to a term or type. A match writes into the bindings
// b_, so the matching tests replace them before each row, while the instantiation tests fill them
// once and only read them.
char *Str(const char *text) { return strdup(text); }

// struct point { int x; int y; }; typedef struct point pt_t;
// typedef struct { int z; } anon_t; union point { int w; } (a union of the
// same name, told apart by kind).
class MatchRecordTest : public UnifyFixture {
 protected:
  // The base fixture is set up first, since the rest works on the inherited env.
  void SetUp() override {
    UnifyFixture::SetUp();
    b_ = charMappingNew(1);
    point_ = EnvNewStructRecord("point", &env);
    // The field list is built from its tail: y gets nullptr as the field after it, x gets y, and
    // fields is then set to the head, x.
    y_ = EnvAddField("y", CTypeBasic(CTYPE_INT), point_, nullptr, &env);
    x_ = EnvAddField("x", CTypeBasic(CTYPE_INT), point_, y_, &env);
    point_->fields = x_;
    EnvAddTypeAlias(xstrdup("pt_t"), CTypeStruct(point_), &env);
    // This record is given no name, so rules can reach it only by its display name or by the
    // typedef anon_t.
    anon_ = EnvNewAnonymousStruct(nullptr, &env.tables);
    z_ = EnvAddField("z", CTypeBasic(CTYPE_INT), anon_, nullptr, &env);
    anon_->fields = z_;
    EnvAddTypeAlias(xstrdup("anon_t"), CTypeStruct(anon_), &env);
    upoint_ = EnvNewUnionRecord("upoint", &env);
    w_ = EnvAddField("w", CTypeBasic(CTYPE_INT), upoint_, nullptr, &env);
    upoint_->fields = w_;
    // An alias that leads to a scalar, for the lookup row that must find no record.
    EnvAddTypeAlias(xstrdup("int_t"), CTypeBasic(CTYPE_INT), &env);
  }
  void TearDown() override {
    charMappingFree(b_);
    UnifyFixture::TearDown();
  }
  // RecordDisplayName returns a heap string that is freed here after the copy. Callers keep the
  // result in a local, because some tables hold its c_str() pointer for the whole loop.
  std::string AnonDisplay() {
    char *name = RecordDisplayName(anon_, &env);
    std::string s = name;
    free(name);
    return s;
  }
  // Drops the bindings of the previous row. A ?a that stayed bound would have to agree with the
  // next term instead of binding anew.
  void Fresh() {
    charMappingFree(b_);
    b_ = charMappingNew(1);
  }
  charMapping *b_ = nullptr;

 public:  // the tables below name the records through member pointers
  RecordInfo *point_ = nullptr, *anon_ = nullptr, *upoint_ = nullptr;
  FieldInfo *x_ = nullptr, *y_ = nullptr, *z_ = nullptr, *w_ = nullptr;
};

// Name and kind must both fit. The name upoint exists, yet asking for a struct gives null, and
// pt_t asked for as a union gives null because the alias leads to a struct. The word "anonymous"
// finds nothing although an unnamed struct is present.
TEST_F(MatchRecordTest, FindRecordByNameDisplayNameTagAndAlias) {
  const std::string anon = AnonDisplay();
  struct Case {
    const char *name;
    std::string lookup;
    int32_t isUnion;
    RecordInfo *MatchRecordTest::*want;  // null member: no record
  };
  const Case cases[] = {
      {"RecordName", "point", 0, &MatchRecordTest::point_},
      {"DisplayNameOfAnonymous", anon, 0, &MatchRecordTest::anon_},
      {"AliasOfNamed", "pt_t", 0, &MatchRecordTest::point_},
      {"AliasOfAnonymous", "anon_t", 0, &MatchRecordTest::anon_},
      {"UnionByName", "upoint", 1, &MatchRecordTest::upoint_},
      {"UnionAskedAsStruct", "upoint", 0, nullptr},
      {"StructAskedAsUnion", "point", 1, nullptr},
      {"AliasOfOtherKind", "pt_t", 1, nullptr},
      {"AliasOfScalar", "int_t", 0, nullptr},
      {"Anonymous", "anonymous", 0, nullptr},
      {"Unknown", "nowhere", 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A null member pointer must not be applied to an object, so it is turned into a null record
    // first.
    RecordInfo *want = c.want != nullptr ? this->*c.want : nullptr;
    EXPECT_EQ(findRecordByName(c.lookup.c_str(), c.isUnion, &env), want);
  }
}

TEST_F(MatchRecordTest, FieldAddressWithAndWithoutRecordName) {
  const std::string anon = AnonDisplay();
  // The terms are built from a base and a field id, without a record name. For example pt_t leads
  // to point, whose y has the id stored in ofPoint, so that row matches; anon_t has no field y, so
  // that row fails.
  ExprVal *ofPoint = ExprValNewFieldAddr(V("p"), y_->id);
  ExprVal *ofAnon = ExprValNewFieldAddr(V("p"), z_->id);
  struct Case {
    const char *name;
    const ExprVal *term;
    const char *record;  // null: the pattern names no record
    const char *field;
    int32_t want;
  };
  const Case cases[] = {
      {"NoRecordName", ofPoint, nullptr, "y", 1},
      {"NoRecordNameOtherField", ofPoint, nullptr, "x", 0},
      {"ByName", ofPoint, "point", "y", 1},
      {"ByTypeAlias", ofPoint, "pt_t", "y", 1},
      {"ByDisplayName", ofAnon, anon.c_str(), "z", 1},
      {"AnonymousByAlias", ofAnon, "anon_t", "z", 1},
      {"OtherRecordName", ofPoint, "anon_t", "y", 0},
      {"UnknownRecordName", ofPoint, "nowhere", "y", 0},
      {"AnonymousNeverNamesARecord", ofAnon, "anonymous", "z", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    PatternExpr *pattern = PatternExprFieldAddr(PatternExprPatternVar(Str("a")),
                                                c.record != nullptr ? Str(c.record) : nullptr,
                                                Str(c.field));
    EXPECT_EQ(matchExprVal(c.term, pattern, b_, nullptr, &env), c.want);
    // Only a match promises a binding for ?a. The assertion stops the test before a null value is
    // read.
    if (c.want == 1) {
      const MappingValue *v = charMappingFind("a", b_);
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(Text(static_cast<const ExprVal *>(v->payload)), "p");
    }
    finiPatternExpr(pattern);
  }
  // The last binding can refer into its term, so the bindings go before the terms do.
  Fresh();
  ExprValFree(ofPoint);
  ExprValFree(ofAnon);
}

// The actual type carries a record id and the pattern a name, so the name has to resolve to the
// record with that id. Both sides use the row's kind, which leaves the record alone to decide.
TEST_F(MatchRecordTest, StructStorageTypeByNameAgainstRecordId) {
  const std::string anon = AnonDisplay();
  struct Case {
    const char *name;
    StoreCTypeKind kind;
    RecordInfo *MatchRecordTest::*actual;
    const char *named;
    int32_t want;
  };
  const Case cases[] = {
      {"SameRecord", SCT_STRUCT, &MatchRecordTest::point_, "point", 1},
      {"SameRecordByAlias", SCT_STRUCT, &MatchRecordTest::point_, "pt_t", 1},
      {"AnonymousByDisplayName", SCT_STRUCT, &MatchRecordTest::anon_, anon.c_str(), 1},
      {"OtherRecord", SCT_STRUCT, &MatchRecordTest::anon_, "point", 0},
      {"UnknownName", SCT_STRUCT, &MatchRecordTest::point_, "nowhere", 0},
      {"UnionByName", SCT_UNION, &MatchRecordTest::upoint_, "upoint", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    StoreCType *actual = StoreCTypeRecordById(c.kind, (this->*c.actual)->id);
    PatternStoreCType *pattern =
        PatternStoreCTypeOfStoreCType(StoreCTypeRecordByName(c.kind, Str(c.named)));
    EXPECT_EQ(matchPatternStoreCType(actual, pattern, b_, &env), c.want);
    finiPatternStoreCType(pattern);
    StoreCTypeFree(actual);
  }
}

TEST_F(MatchRecordTest, InstantiationFindsRecordAndField) {
  // Instantiation needs ?a bound beforehand; this one binding serves each pattern below.
  charMappingInsert("a", mappingValueOfExprVal(V("p"), 1), b_);
  for (const char *record : {"point", "pt_t"}) {
    SCOPED_TRACE(record);
    PatternExpr *pattern =
        PatternExprFieldAddr(PatternExprPatternVar(Str("a")), Str(record), Str("x"));
    ExprVal *made = instPatternExpr(pattern, b_, &env);
    ASSERT_EQ(made->tag, EXPR_VAL_FIELD_ADDR);
    // The made term holds an id, not the names, so point and its alias pt_t must give the same
    // result.
    EXPECT_EQ(made->field_addr.field_id, x_->id);
    EXPECT_EQ(Text(made->field_addr.base), "p");
    ExprValFree(made);
    finiPatternExpr(pattern);
  }
  // Not found as a struct, the name is tried as a union.
  PatternExpr *inUnion =
      PatternExprFieldAddr(PatternExprPatternVar(Str("a")), Str("upoint"), Str("w"));
  ExprVal *made = instPatternExpr(inUnion, b_, &env);
  EXPECT_EQ(made->field_addr.field_id, w_->id);
  ExprValFree(made);
  finiPatternExpr(inUnion);

  // A storage type given by name comes out given by id, with the name left null.
  PatternStoreCType *byName =
      PatternStoreCTypeOfStoreCType(StoreCTypeRecordByName(SCT_STRUCT, Str("pt_t")));
  StoreCType *type = instPatternStoreCType(byName, b_, &env);
  EXPECT_EQ(type->kind, SCT_STRUCT);
  EXPECT_EQ(type->record.id, point_->id);
  EXPECT_EQ(type->record.name, nullptr);
  StoreCTypeFree(type);
  finiPatternStoreCType(byName);
}

TEST_F(MatchRecordTest, InstantiationFatalMessages) {
  charMappingInsert("a", mappingValueOfExprVal(V("p"), 1), b_);
  // Returns a closure, so that filling the table does not yet run the fatal call. The inner lambda
  // copies record and name because those parameters are gone when the child runs it.
  auto field = [&](const char *record, const char *name) {
    return [this, record, name] {
      instPatternExpr(
          PatternExprFieldAddr(PatternExprPatternVar(Str("a")), Str(record), Str(name)), b_,
          &env);
    };
  };
  struct Case {
    const char *name;
    std::function<void()> body;
    const char *message;
  };
  // The message tells which step failed: nowhere stops at the record although x is a real field
  // name, while point is found and the search stops at field q.
  const Case cases[] = {
      {"UnknownRecord", field("nowhere", "x"), "Can't find nowhere in environment"},
      {"AnonymousRecord", field("anonymous", "z"), "Can't find anonymous in environment"},
      {"UnknownField", field("point", "q"), "Field q not found in instPatternExpr()"},
      {"UnknownStorageRecord",
       [this] {
         instPatternStoreCType(
             PatternStoreCTypeOfStoreCType(StoreCTypeRecordByName(SCT_STRUCT, Str("nowhere"))),
             b_, &env);
       },
       "Can't find record nowhere"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The fatal error ends the process, so each body runs in a child. Its error output is compared
    // whole, and any extra text fails the row.
    ChildResult r = RunPlainInChild(c.body);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::string("fatal error: ") + c.message + "\n");
  }
}

}  // namespace
