// Classifications of array element types and the per-environment record of
// triggered and loaded types.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/LocalList.h"
#include "assertions/assertion.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/trace.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/prelude.h"
#include "strategy/array_builtin.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_load.h"
#include "common/list.h"

namespace {

// Runs print with stdout captured and returns the text. gtest allows one stdout capture at a time,
// so print must not start another.
std::string Printed(const std::function<void()> &print) {
  testing::internal::CaptureStdout();
  print();
  // The capture works below stdio, so text still in the stdio buffer has to be pushed out before
  // it is read back.
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The position in this table is the array type index, and kModules and kStems must keep the same
// order: 5 is Int, IntArray and int. The same number is the bit position in the environment's
// masks.
const char *const kNames[] = {"Bool", "Char", "UChar", "Short",  "UShort",
                              "Int",  "UInt", "Int64", "UInt64", "Ptr"};
const char *const kModules[] = {"BoolArray",   "CharArray", "UCharArray", "ShortArray",
                                "UShortArray", "IntArray",  "UIntArray",  "Int64Array",
                                "UInt64Array", "PtrArray"};
const char *const kStems[] = {"bool", "char", "uchar", "short",  "ushort",
                              "int",  "uint", "int64", "uint64", "ptr"};
// Each of these is valid after any module name, joined by either "." or "::".
const char *const kSuffixes[] = {"full",
                                 "undef_full",
                                 "missing_i",
                                 "seg",
                                 "full_shape",
                                 "seg_shape",
                                 "missing_i_shape",
                                 "undef_seg",
                                 "undef_missing_i",
                                 "mixed_full",
                                 "mixed_seg",
                                 "mixed_missing_i"};

// An index outside 0 to 9 gives the text "Invalid" rather than null, so the result can be printed
// without a check.
TEST(ArrayTriggeredTest, TypeNames) {
  for (int32_t i = 0; i < 10; i++) EXPECT_STREQ(arrayBuiltinTypeName(i), kNames[i]);
  for (int32_t i : {-1, 10, 11, 1000}) EXPECT_STREQ(arrayBuiltinTypeName(i), "Invalid");
}

// The argument 1 selects the unsigned variant, so NimbratypeInt8(0) is Char and NimbratypeInt8(1)
// is UChar. An enum counts as Int, and an array of int has no index of its own although its
// element type has one.
TEST(ArrayTriggeredTest, IndexOfNimbratype) {
  struct Case {
    const char *name;
    Nimbratype *type;
    int32_t want;
  };
  const Case cases[] = {
      {"Bool", NimbratypeBool(), 0},
      {"Char", NimbratypeInt8(0), 1},
      {"UChar", NimbratypeInt8(1), 2},
      {"Short", NimbratypeInt16(0), 3},
      {"UShort", NimbratypeInt16(1), 4},
      {"Int", NimbratypeInt(0), 5},
      {"UInt", NimbratypeInt(1), 6},
      {"Int64", NimbratypeInt64(0), 7},
      {"UInt64", NimbratypeInt64(1), 8},
      {"Pointer", NimbratypePointer(NimbratypeDouble()), 9},
      {"Enum", NimbratypeEnum(3), 5},
      {"Void", NimbratypeVoid(), -1},
      {"Int128", NimbratypeInt128(0), -1},
      {"UInt128", NimbratypeInt128(1), -1},
      {"Float", NimbratypeFloat(), -1},
      {"Double", NimbratypeDouble(), -1},
      {"LongDouble", NimbratypeLongDouble(), -1},
      {"ArrayOfInt", NimbratypeArray(NimbratypeInt(0), 4), -1},
      {"Struct", NimbratypeStruct(1), -1},
      {"Union", NimbratypeUnion(2), -1},
      {"Function", NimbratypeFunction(NimbratypeInt(0), nullptr), -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(arrayBuiltinIndexOfNimbratype(c.type), c.want);
    // The table holds the pointer to each type, so a row is dead after its single check.
    NimbratypeFree(c.type);
  }
  EXPECT_EQ(arrayBuiltinIndexOfNimbratype(nullptr), -1);
}

// Unlike the Nimbratype lookup, an enum has no index here.
TEST(ArrayTriggeredTest, IndexOfStoreCType) {
  struct Case {
    StoreCTypeKind kind;
    int32_t want;
  };
  const Case cases[] = {
      {SCT_VOID, -1}, {SCT_BOOL, 0},    {SCT_I8, 1},     {SCT_U8, 2},      {SCT_I16, 3},
      {SCT_U16, 4},   {SCT_I32, 5},     {SCT_U32, 6},    {SCT_I64, 7},     {SCT_U64, 8},
      {SCT_I128, -1}, {SCT_U128, -1},   {SCT_FLOAT, -1}, {SCT_DOUBLE, -1}, {SCT_LONGDOUBLE, -1},
      {SCT_PTR, 9},   {SCT_STRUCT, -1}, {SCT_UNION, -1}, {SCT_ENUM, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    // Only the kind is filled in and the rest stays zero, so these rows show that the kind alone
    // decides the result.
    StoreCType type = {};
    type.kind = c.kind;
    EXPECT_EQ(arrayBuiltinIndexOfStoreCType(&type), c.want);
  }
  StoreCType *array = StoreCTypeArray(StoreCTypeInt32(0), 4);
  EXPECT_EQ(arrayBuiltinIndexOfStoreCType(array), -1);
  StoreCTypeFree(array);
  EXPECT_EQ(arrayBuiltinIndexOfStoreCType(nullptr), -1);
}

// Two runs of ten ids map to the types: 81 to 90 and 101 to 110. For example, 86 and 106 are both
// 5 (Int), while 91 and 100 lie just outside the runs and give -1.
TEST(ArrayTriggeredTest, IndexOfPredicateId) {
  for (int32_t i = 0; i < 10; i++) {
    EXPECT_EQ(arrayBuiltinIndexOfPredicateId(81 + i), i);
    EXPECT_EQ(arrayBuiltinIndexOfPredicateId(101 + i), i);
  }
  // The neighbours: the store predicates and the undefined-store predicates.
  for (int32_t id : {-1, 0, 71, 80, 91, 100, 111, 118}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(arrayBuiltinIndexOfPredicateId(id), -1);
  }
}

// Tries every stem with both store prefixes and every module with every suffix and both
// separators, then the names that need an exact match.
TEST(ArrayTriggeredTest, IndexOfPredicateName) {
  for (int32_t i = 0; i < 10; i++) {
    SCOPED_TRACE(kNames[i]);
    EXPECT_EQ(arrayBuiltinIndexOfPredicateName((std::string("store_") + kStems[i]).c_str()), i);
    EXPECT_EQ(arrayBuiltinIndexOfPredicateName((std::string("undef_store_") + kStems[i]).c_str()),
              i);
    for (const char *suffix : kSuffixes) {
      SCOPED_TRACE(suffix);
      EXPECT_EQ(arrayBuiltinIndexOfPredicateName((std::string(kModules[i]) + "." + suffix).c_str()),
                i);
      EXPECT_EQ(
          arrayBuiltinIndexOfPredicateName((std::string(kModules[i]) + "::" + suffix).c_str()), i);
    }
  }
  struct Case {
    const char *name;
    int32_t want;
  };
  // String predicates count as Char (1). A module name needs a full separator and a complete
  // suffix: "IntArray:seg", "IntArray::segment" and "IntArray::seg " with its trailing space all
  // give -1.
  const Case cases[] = {
      {"store_string", 1},
      {"store_stringLit", 1},
      {"GlobalStrings", 1},
      {"GlobalStrings_missing", 1},
      {"IntArray", -1},
      {"IntArray.", -1},
      {"IntArray::", -1},
      {"IntArray:seg", -1},
      {"IntArray::segment", -1},
      {"IntArray::seg ", -1},
      {"FloatArray::seg", -1},
      {"store_float", -1},
      {"store_LL", -1},
      {"data_at", -1},
      {"", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(arrayBuiltinIndexOfPredicateName(c.name), c.want);
  }
  EXPECT_EQ(arrayBuiltinIndexOfPredicateName(nullptr), -1);
}

// Triggered and loaded are separate masks in the environment with one bit per type index; marking
// one does not touch the other.
TEST(ArrayTriggeredTest, MarkAndTest) {
  SymbolEnv env = {};
  for (int32_t i = 0; i < 10; i++) {
    EXPECT_EQ(isArrayBuiltinTriggered(&env, i), 0);
    EXPECT_EQ(isArrayBuiltinLoaded(&env, i), 0);
  }
  markArrayBuiltinTriggered(&env, 5, "here");
  markArrayBuiltinTriggeredNoSource(&env, 9);
  markArrayBuiltinLoaded(&env, 2);
  // Bits 5 and 9 give 32 + 512 = 544.
  EXPECT_EQ(env.triggered_array_types, (1u << 5) | (1u << 9));
  EXPECT_EQ(env.loaded_array_types, 1u << 2);
  for (int32_t i = 0; i < 10; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(isArrayBuiltinTriggered(&env, i), i == 5 || i == 9 ? 1 : 0);
    EXPECT_EQ(isArrayBuiltinLoaded(&env, i), i == 2 ? 1 : 0);
  }
  // Marking again keeps the bit; the masks never lose bits.
  markArrayBuiltinTriggered(&env, 5, "again");
  EXPECT_EQ(env.triggered_array_types, (1u << 5) | (1u << 9));

  // Out of range and absent environments: nothing changes, 0 is answered.
  for (int32_t i : {-1, 10, 31, 32, 100}) {
    SCOPED_TRACE(i);
    // 10 and 31 would fit in a 32-bit mask but name no type, while -1 and 32 are not even valid
    // shift counts for one, so the range check has to come before the shift.
    markArrayBuiltinTriggered(&env, i, "x");
    markArrayBuiltinTriggeredNoSource(&env, i);
    markArrayBuiltinLoaded(&env, i);
    EXPECT_EQ(isArrayBuiltinTriggered(&env, i), 0);
    EXPECT_EQ(isArrayBuiltinLoaded(&env, i), 0);
  }
  EXPECT_EQ(env.triggered_array_types, (1u << 5) | (1u << 9));
  EXPECT_EQ(env.loaded_array_types, 1u << 2);
  // Index 5 is valid, so the null environment is the only reason for the calls to do nothing.
  markArrayBuiltinTriggered(nullptr, 5, "x");
  markArrayBuiltinLoaded(nullptr, 5);
  EXPECT_EQ(isArrayBuiltinTriggered(nullptr, 5), 0);
  EXPECT_EQ(isArrayBuiltinLoaded(nullptr, 5), 0);
}

// A line is printed only when a triggered bit is newly set, with ExecInfoOutput on and both
// JsonOutput and QuietOutput off. The bit itself is set whatever the switches say.
TEST(ArrayTriggeredTest, TraceOnlyWhenVerboseAndNotQuiet) {
  struct Case {
    const char *name;
    int32_t exec_info, json, quiet;
    bool traced;
  };
  const Case cases[] = {
      {"Verbose", 1, 0, 0, true},
      {"Silent", 0, 0, 0, false},
      {"Quiet", 1, 0, 1, false},
      {"Json", 1, 1, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SymbolEnv env = {};
    ExecInfoOutput = c.exec_info;
    JsonOutput = c.json;
    QuietOutput = c.quiet;
    // Five calls give at most two lines: the repeated mark of 5, the index out of range and the
    // loaded mark print nothing, and the call without a source reports "unknown".
    std::string out = Printed([&] {
      markArrayBuiltinTriggered(&env, 5, "assertion sep derived predicate: IntArray::seg");
      markArrayBuiltinTriggered(&env, 5, "second");  // already set: no line
      markArrayBuiltinTriggeredNoSource(&env, 9);
      markArrayBuiltinTriggered(&env, 10, "out of range");
      markArrayBuiltinLoaded(&env, 0);
    });
    EXPECT_EQ(out, c.traced ? "[array-builtin] triggered type=Int source=assertion sep derived "
                              "predicate: IntArray::seg\n"
                              "[array-builtin] triggered type=Ptr source=unknown\n"
                            : "");
    // The same in every row, so the silent ones still record both types.
    EXPECT_EQ(env.triggered_array_types, (1u << 5) | (1u << 9));
  }
}

// Assertions over the builtin environment, with the Int array predicate of
// the specification language.
class ArrayScanTest : public testing::Test {
 protected:
  // gtest builds a new fixture for each test, so the masks checked in one test hold no bits from
  // another.
  void SetUp() override {
    InstallLocalListCallbacks();
    EnvInitBuiltin(&env_);
  }
  void TearDown() override { EnvFree(&env_); }

  // A missing name is reported as a failure and becomes -1 instead of a null dereference.
  // EXPECT_NE is used because the ASSERT macros cannot appear in a function that returns a value.
  int32_t IdOf(const char *name) {
    LogicVar *var = EnvLookupLogicVar(name, &env_);
    EXPECT_NE(var, nullptr) << name;
    return var == nullptr ? -1 : var->id;
  }

  // The caller has to free the result, directly or through Scanned or a list. The traces expected
  // below follow the order of the atoms given here.
  static Assertion *WithSeps(std::initializer_list<Sep *> seps) {
    Assertion *assertion = AssertionNew();
    for (Sep *sep : seps) AssertionAddSep(assertion, sep);
    return assertion;
  }

  // Scans with tracing on and frees the assertion, so the caller must not use it afterwards. Tests
  // that want tracing off or a null environment call the scan themselves.
  std::string Scanned(Assertion *assertion) {
    ExecInfoOutput = 1;
    std::string out = Printed([&] { scanAssertionArrayBuiltins(assertion, &env_); });
    AssertionFree(assertion);
    return out;
  }

  // IdOf looks names up in the same environment that the scan reads, so the ids put into atoms
  // resolve to the names expected in the trace.
  SymbolEnv env_;
};

TEST_F(ArrayScanTest, DerivedPredicateMarksWithItsName) {
  // Building the builtin environment triggers no type by itself, so the bit seen after the scan
  // comes from the atom.
  EXPECT_EQ(env_.triggered_array_types, 0u);
  std::string out = Scanned(WithSeps({SepNewPred(IdOf("IntArray::seg"), nullptr, nullptr)}));
  EXPECT_EQ(out,
            "[array-builtin] triggered type=Int source=assertion sep derived predicate: "
            "IntArray::seg\n");
  EXPECT_EQ(env_.triggered_array_types, 1u << 5);
  // Scanning only triggers types; loading their rules is a separate step.
  EXPECT_EQ(env_.loaded_array_types, 0u);
}

TEST_F(ArrayScanTest, SilentUnlessVerbose) {
  // Built and scanned by hand because Scanned would switch the tracing on.
  Assertion *assertion = WithSeps({SepNewPred(IdOf("IntArray::seg"), nullptr, nullptr)});
  ExecInfoOutput = 0;
  std::string out = Printed([&] { scanAssertionArrayBuiltins(assertion, &env_); });
  AssertionFree(assertion);
  EXPECT_EQ(out, "");
  EXPECT_EQ(env_.triggered_array_types, 1u << 5);
}

// Twelve atoms give five lines: the others are kinds the scan passes over, name no array type, or
// repeat a type already set.
TEST_F(ArrayScanTest, EveryKindOfAtom) {
  LogicVarRef bound = {};
  LogicVarRefOfIndex(&bound, 0);
  Sep *bound_pred = SepNewPred(IdOf("CharArray.full"), nullptr, nullptr);
  // The reference replaces the looked-up id. If the atom were not skipped, Char would be reported
  // here as the derived predicate CharArray.full, not later through id 102.
  bound_pred->pred.ref = bound;  // a predicate parameter: skipped
  std::string out = Scanned(WithSeps({
      SepNewDataAt(nullptr, NimbratypeInt(0), nullptr),
      SepNewUndefDataAt(nullptr, NimbratypeInt8(0)),
      bound_pred,
      SepNewPred(IdOf("store_int"), nullptr, nullptr),            // 76: not an array id, by name
      SepNewPred(86, nullptr, nullptr),                           // IntArray.full by id: again Int
      SepNewPred(102, nullptr, nullptr),                          // CharArray.undef_full by id
      SepNewArr(nullptr, NimbratypeInt128(0), nullptr, nullptr),  // no array type
      SepNewArr(nullptr, NimbratypeInt16(1), nullptr, nullptr),
      SepNewPred(IdOf("store_union"), nullptr, nullptr),  // a name of no array
      SepNewPred(999999, nullptr, nullptr),               // no entry
      SepNewPred(IdOf("PtrArray::mixed_missing_i"), nullptr, nullptr),
      SepNewPred(IdOf("undef_store_uint64"), nullptr, nullptr),
  }));
  // The first atom to set a bit decides the source shown. The int and char cells at the head of
  // the list are not reported: Int comes from store_int and Char from id 102. Id 86 adds no line
  // because Int is already set.
  EXPECT_EQ(out,
            "[array-builtin] triggered type=Int source=assertion sep derived predicate: "
            "store_int\n"
            "[array-builtin] triggered type=Char source=assertion sep core predicate: builtin "
            "predicate id\n"
            "[array-builtin] triggered type=UShort source=assertion sep array predicate\n"
            "[array-builtin] triggered type=Ptr source=assertion sep derived predicate: "
            "PtrArray::mixed_missing_i\n"
            "[array-builtin] triggered type=UInt64 source=assertion sep derived predicate: "
            "undef_store_uint64\n");
  // Char, UShort, Int, UInt64 and Ptr: 2 + 16 + 32 + 256 + 512 = 818. The Int128 array,
  // store_union and the unknown id add no bit.
  EXPECT_EQ(env_.triggered_array_types, (1u << 1) | (1u << 4) | (1u << 5) | (1u << 8) | (1u << 9));
}

TEST_F(ArrayScanTest, ListScansEveryAssertionInOrder) {
  // The element type is what counts: an array of pointers to int triggers Ptr, not Int.
  AssertionList *list = AssertionListAppend(
      WithSeps({SepNewArr(nullptr, NimbratypePointer(NimbratypeInt(0)), nullptr, nullptr)}),
      nullptr);
  list = AssertionListAppend(nullptr, list);  // a node may hold none
  // Id 81 is the first of its run, so it stands for index 0 (Bool). It sits behind the empty node,
  // which shows that the scan goes on past one.
  list = AssertionListAppend(WithSeps({SepNewPred(81, nullptr, nullptr)}), list);
  ExecInfoOutput = 1;
  std::string out = Printed([&] { scanAssertionListArrayBuiltins(list, &env_); });
  EXPECT_EQ(out,
            "[array-builtin] triggered type=Ptr source=assertion sep array predicate\n"
            "[array-builtin] triggered type=Bool source=assertion sep core predicate: builtin "
            "predicate id\n");
  EXPECT_EQ(env_.triggered_array_types, (1u << 0) | (1u << 9));
  AssertionListFree(list);

  // Absent inputs change nothing.
  scanAssertionListArrayBuiltins(nullptr, &env_);
  scanAssertionArrayBuiltins(nullptr, &env_);
  // Id 85 would set bit 4 (UShort), so a scan that wrongly reached env_ would show in the mask
  // below.
  Assertion *assertion = WithSeps({SepNewPred(85, nullptr, nullptr)});
  scanAssertionArrayBuiltins(assertion, nullptr);
  AssertionFree(assertion);
  EXPECT_EQ(env_.triggered_array_types, (1u << 0) | (1u << 9));
}

// Covers the three ways to have no work: no environment, no triggered type, and a triggered type
// already marked as loaded.
TEST(ArrayTriggeredTest, LoadingWithNothingToLoad) {
  loadTriggeredArrayStrategies(nullptr);
  SymbolEnv env = {};
  loadTriggeredArrayStrategies(&env);
  markArrayBuiltinTriggered(&env, 3, "x");
  // Set by hand in place of a real load, so the next call finds Short triggered but with nothing
  // left to do.
  markArrayBuiltinLoaded(&env, 3);
  loadTriggeredArrayStrategies(&env);
  EXPECT_EQ(env.loaded_array_types, 1u << 3);
}

// A type's loaded bit is what makes a repeated load a no-op, so two calls in a row must leave one
// copy of each text in the list.
TEST(ArrayTriggeredTest, LoadingATriggeredTypeLoadsItsFourTextsOnce) {
  SymbolEnv env;
  EnvInitBuiltin(&env);
  markArrayBuiltinTriggered(&env, 5, "x");
  loadTriggeredArrayStrategies(&env);
  loadTriggeredArrayStrategies(&env);
  EXPECT_EQ(isArrayBuiltinLoaded(&env, 5), 1);
  // Char was never triggered, so loading Int must not mark it.
  EXPECT_EQ(isArrayBuiltinLoaded(&env, 1), 0);
  std::vector<std::string> loaded;
  // The list pointer is null until something has been loaded, so the walk has to allow for that;
  // an empty result then fails the comparison below.
  for (const StringListNode *n = LoadedStrategyFiles != nullptr ? LoadedStrategyFiles->head : nullptr;
       n != nullptr; n = n->next) {
    loaded.push_back(n->str);
  }
  // The vectors are compared element by element, so the load order is checked along with the
  // names. A text left in the list by an earlier test would also fail here.
  const std::vector<std::string> want = {"builtin/int_array.strategies", "builtin/undef_int_array.strategies",
                                         "builtin/mixed_int_array.strategies",
                                         "builtin/int_array_shape.strategies"};
  EXPECT_EQ(loaded, want);
  // The array2 dependency triggers Int and loads nothing twice.
  loadTriggeredArrayStrategyDependency("array2", &env);
  // Still four, because Int was already marked as loaded when the dependency asked for it.
  EXPECT_EQ(StringListLength(LoadedStrategyFiles), 4);
  // The rule library and the list of loaded files belong to the process, not to env, so they need
  // their own cleanup to keep the loaded texts from reaching later tests.
  freeStrategyLib();
  StrategyLoadReset();
  EnvFree(&env);
}

}  // namespace
