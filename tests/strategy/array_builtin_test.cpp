// Array element types of C types.
#include "strategy/array_builtin.h"

#include <gtest/gtest.h>

#include "SymExec/Paras.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "strategy/strategy_load.h"

namespace {

// Checks each C type under both settings of ParasArch, since the width of long decides its array
// type: Long has index 5 (Int) at 32 and 7 at 64, while LongLong is 7 at both.
TEST(ArrayBuiltinTest, IndexOfCType) {
  EnumInfo en = {};  // not defined: int
  EnumInfo unsigned_en = {};
  unsigned_en.defined = 1;
  EnumInfo signed_en = {};
  signed_en.defined = 1;
  signed_en.has_negative = 1;
  RecordInfo rec = {};
  TypeAliasInfo alias = {};
  CType *uint_t = CTypeBasic(CTYPE_UINT);
  // The test's own reference on the aliased type, paired with the CTypeRelease at the end, keeps
  // alias.ctype valid for the whole table.
  uint_t->references++;
  alias.ctype = uint_t;
  struct Case {
    const char *name;
    CType *type;
    int32_t want32, want64;
  };
  const Case cases[] = {
      {"Bool", CTypeBasic(CTYPE_BOOL), 0, 0},
      {"Char", CTypeBasic(CTYPE_CHAR), 1, 1},
      {"UChar", CTypeBasic(CTYPE_UCHAR), 2, 2},
      {"Short", CTypeBasic(CTYPE_SHORT), 3, 3},
      {"UShort", CTypeBasic(CTYPE_USHORT), 4, 4},
      {"Int", CTypeBasic(CTYPE_INT), 5, 5},
      {"UInt", CTypeBasic(CTYPE_UINT), 6, 6},
      {"Long", CTypeBasic(CTYPE_LONG), 5, 7},
      {"UnsignedLong", CTypeBasic(CTYPE_ULONG), 6, 8},
      {"LongLong", CTypeBasic(CTYPE_LONGLONG), 7, 7},
      {"ULongLong", CTypeBasic(CTYPE_ULONGLONG), 8, 8},
      {"Int128", CTypeBasic(CTYPE_INT128), -1, -1},
      {"Double", CTypeBasic(CTYPE_DOUBLE), -1, -1},
      {"Void", CTypeBasic(CTYPE_VOID), -1, -1},
      {"Pointer", CTypePointer(CTypeBasic(CTYPE_DOUBLE)), 9, 9},
      {"Enum", CTypeEnum(&en), 5, 5},
      {"EnumWithoutNegative", CTypeEnum(&unsigned_en), 6, 6},
      {"EnumWithNegative", CTypeEnum(&signed_en), 5, 5},
      {"Struct", CTypeStruct(&rec), -1, -1},
      {"Array", CTypeArray(CTypeBasic(CTYPE_INT), 2), -1, -1},
      {"AliasOfUInt", CTypeAlias(&alias), 6, 6},
      {"UnboundAlias", CTypeAlias(nullptr), -1, -1},
  };
  // ParasArch is global, so its value is put back after the loop; the EXPECT checks don't return
  // early, so a failed row still reaches that line.
  int32_t saved = ParasArch;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ParasArch = 32;
    EXPECT_EQ(arrayBuiltinIndexOfCType(c.type), c.want32);
    ParasArch = 64;
    EXPECT_EQ(arrayBuiltinIndexOfCType(c.type), c.want64);
    // Taking a reference first gives CTypeRelease one to drop. The row's type must not be used
    // after this.
    c.type->references++;
    CTypeRelease(c.type);
  }
  ParasArch = saved;
  EXPECT_EQ(arrayBuiltinIndexOfCType(nullptr), -1);
  CTypeRelease(uint_t);
}

// Holds only if nothing run earlier in the same process has left the list set.
TEST(StrategyLoadTest, LoadedListStartsUnset) { EXPECT_EQ(LoadedStrategyFiles, nullptr); }

}  // namespace
