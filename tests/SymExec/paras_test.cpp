#include "SymExec/Paras.h"

#include <gtest/gtest.h>

namespace {

TEST(ParasTest, InitialSettings) {
  EXPECT_EQ(ParasInputStream, nullptr);
  EXPECT_EQ(ParasInputFileName, nullptr);
  EXPECT_EQ(ParasArch, 32);
  EXPECT_STREQ(ParasEndian, "big");
  EXPECT_EQ(ParasCRulesModule, nullptr);
  EXPECT_EQ(ParasNoCRules, 0);
  EXPECT_EQ(ParasSyntaxOnly, 0);
  EXPECT_EQ(JsonOutput, 0);
  EXPECT_EQ(PlainOutput, 0);
  EXPECT_EQ(ExecInfoOutput, 0);
  EXPECT_EQ(CoqOutput, 1);
  EXPECT_EQ(LeanOutput, 0);
  EXPECT_EQ(QuietOutput, 0);
}

struct DataModelCase {
  const char *name;
  int32_t arch;
  const char *endian;
  const char *crules;
  int32_t pointerSize;
  int32_t longKind, ulongKind;
  int32_t sizeTKind, ptrdiffTKind;
  const char *byArch;
  const char *module;
};

const DataModelCase kDataModelCases[] = {
    {"Initial", 32, "big", nullptr, 4, ARCH_KIND_INT, ARCH_KIND_UINT, ARCH_KIND_UINT, ARCH_KIND_INT,
     "naive_C_Rules", "naive_C_Rules"},
    {"Lp64Little", 64, "little", nullptr, 8, ARCH_KIND_LONGLONG, ARCH_KIND_ULONGLONG,
     ARCH_KIND_ULONG, ARCH_KIND_LONG, "Snaive_C_Rules64", "Snaive_C_Rules64"},
    {"Lp64Big", 64, "big", nullptr, 8, ARCH_KIND_LONGLONG, ARCH_KIND_ULONGLONG, ARCH_KIND_ULONG,
     ARCH_KIND_LONG, "naive_C_Rules64", "naive_C_Rules64"},
    {"Ilp32Little", 32, "little", nullptr, 4, ARCH_KIND_INT, ARCH_KIND_UINT, ARCH_KIND_UINT,
     ARCH_KIND_INT, "Snaive_C_Rules", "Snaive_C_Rules"},
    {"CRulesWinsOverArchAndEndian", 64, "little", "MyRules", 8, ARCH_KIND_LONGLONG,
     ARCH_KIND_ULONGLONG, ARCH_KIND_ULONG, ARCH_KIND_LONG, "Snaive_C_Rules64", "MyRules"},
    {"CRulesUnder32", 32, "big", "MyRules", 4, ARCH_KIND_INT, ARCH_KIND_UINT, ARCH_KIND_UINT,
     ARCH_KIND_INT, "naive_C_Rules", "MyRules"},
    {"OtherArchCountsAs32", 48, "little", nullptr, 4, ARCH_KIND_INT, ARCH_KIND_UINT, ARCH_KIND_UINT,
     ARCH_KIND_INT, "Snaive_C_Rules", "Snaive_C_Rules"},
    {"OtherEndianCountsAsBig", 64, "middle", nullptr, 8, ARCH_KIND_LONGLONG, ARCH_KIND_ULONGLONG,
     ARCH_KIND_ULONG, ARCH_KIND_LONG, "naive_C_Rules64", "naive_C_Rules64"},
    {"NoEndian", 32, nullptr, nullptr, 4, ARCH_KIND_INT, ARCH_KIND_UINT, ARCH_KIND_UINT,
     ARCH_KIND_INT, "naive_C_Rules", "naive_C_Rules"},
};

TEST(ParasTest, DataModel) {
  const int32_t savedArch = ParasArch;
  const char *savedEndian = ParasEndian;
  const char *savedCRules = ParasCRulesModule;
  for (const DataModelCase &c : kDataModelCases) {
    SCOPED_TRACE(c.name);
    ParasArch = c.arch;
    ParasEndian = c.endian;
    ParasCRulesModule = c.crules;
    EXPECT_EQ(ArchPointerSize(), c.pointerSize);
    EXPECT_EQ(ArchResolveLongKind(ARCH_KIND_LONG), c.longKind);
    EXPECT_EQ(ArchResolveLongKind(ARCH_KIND_ULONG), c.ulongKind);
    EXPECT_EQ(ArchSizeTKind(), c.sizeTKind);
    EXPECT_EQ(ArchPtrdiffTKind(), c.ptrdiffTKind);
    EXPECT_STREQ(DefaultCRulesModuleNameByArch(), c.byArch);
    EXPECT_STREQ(DefaultCRulesModuleName(), c.module);
    // Every other kind passes through unchanged.
    for (int32_t kind :
         std::initializer_list<int32_t>{0, 5, ARCH_KIND_INT, ARCH_KIND_UINT, ARCH_KIND_LONGLONG,
                                        ARCH_KIND_ULONGLONG, 12, -1}) {
      EXPECT_EQ(ArchResolveLongKind(kind), kind) << kind;
    }
  }
  ParasArch = savedArch;
  ParasEndian = savedEndian;
  ParasCRulesModule = savedCRules;
}

}  // namespace
