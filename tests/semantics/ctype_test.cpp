// C types: reference counts, equality, sizes under both data models, texts.
#include "semantics/ctype.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SymExec/Paras.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// Holds one reference on a type for the length of a test.
struct Held {
  // Constructors return a type with a count of 0, so one Held raises it to 1 and its release frees
  // the type, unless something else holds it as well.
  CType *type;
  explicit Held(CType *t) : type(t) { type->references++; }
  ~Held() { CTypeRelease(type); }
  // A copy would release the type a second time without having added a reference.
  Held(const Held &) = delete;
  Held &operator=(const Held &) = delete;
};

// Takes over s: the text is copied before the free, and a null becomes "<null>" so that a
// comparison fails with a readable value.
std::string Text(char *s) {
  std::string out = s != nullptr ? s : "<null>";
  free(s);
  return out;
}

// Changes the data model for one scope. The initializer of saved runs before the constructor body,
// so it keeps the old value for the destructor to put back.
struct ArchGuard {
  int32_t saved = ParasArch;
  explicit ArchGuard(int32_t arch) { ParasArch = arch; }
  ~ArchGuard() { ParasArch = saved; }
};

TEST(CTypeTest, ReleaseFreesAtZeroAndChildrenFollow) {
  CType *i = CTypeBasic(CTYPE_INT);
  // A new type belongs to nobody yet; building a parent around it adds the parent's reference, as
  // the next lines check.
  EXPECT_EQ(i->references, 0);
  CType *p = CTypePointer(i);
  EXPECT_EQ(i->references, 1);
  CType *a = CTypeArray(p, 3);
  EXPECT_EQ(p->references, 1);
  i->references++;  // a second holder of the int
  a->references++;
  // The count of a falls from 1 to 0, which releases p, whose count falls from 1 to 0, which
  // releases i, whose count only falls from 2 to 1.
  CTypeRelease(a);  // frees the array and the pointer; the int survives
  EXPECT_EQ(i->references, 1);
  EXPECT_EQ(i->basic.kind, CTYPE_INT);
  CTypeRelease(i);  // ASan reports a double free or a leak otherwise
}

TEST(CTypeTest, FunctionOwnsResultAndParameters) {
  CType *ret = CTypeBasic(CTYPE_VOID);
  CTypeList *params =
      CTypeListCons(CTypeBasic(CTYPE_INT), CTypeListCons(CTypeBasic(CTYPE_CHAR), nullptr));
  CType *f = CTypeFunction(ret, params);
  EXPECT_EQ(ret->references, 1);
  // The copy has its own nodes but shares the types, so the first parameter goes from 1 to 2, and
  // back to 1 when the copy is freed.
  CTypeList *copy = CTypeListCopy(params);
  EXPECT_EQ(params->type->references, 2);
  EXPECT_TRUE(CTypeListEqual(copy, params));
  CTypeListFree(copy);
  EXPECT_EQ(params->type->references, 1);
  // The function has taken over the result and the parameter list, so raising its count to 1 and
  // releasing it frees them too; freeing params here would do it twice.
  f->references++;
  CTypeRelease(f);
}

using CTypeDeathTest = testing::Test;

// A type fresh from its constructor has a count of 0, so it must be held before it can be
// released. The pattern leaves the line number of the check open.
TEST(CTypeDeathTest, ReleasingAtZeroFailsInternalCheck) {
  EXPECT_EXIT(
      {
        CType *t = CTypeBasic(CTYPE_INT);
        CTypeRelease(t);
      },
      testing::ExitedWithCode(1),
      "Internal check failed: type->references > 0 \\(semantics/ctype:[0-9]+\\)");
}

TEST(CTypeTest, Equality) {
  // Both records get the name "s", so only their identity can tell the two structs apart. They
  // stand before the Held objects, which are destroyed first.
  RecordInfo r1 = {};
  RecordInfo r2 = {};
  r1.name = const_cast<char *>("s");
  r2.name = const_cast<char *>("s");
  TypeAliasInfo alias = {};
  alias.name = const_cast<char *>("myint");
  Held int_t(CTypeBasic(CTYPE_INT));
  // A plain pointer that adds no reference; int_t is declared before typedef_int and so outlives
  // it.
  alias.ctype = int_t.type;
  Held s1(CTypeStruct(&r1)), s2(CTypeStruct(&r2)), s1b(CTypeStruct(&r1));
  Held typedef_int(CTypeAlias(&alias));
  Held arr3(CTypeArray(CTypeBasic(CTYPE_INT), 3)), arr4(CTypeArray(CTypeBasic(CTYPE_INT), 4));
  Held arr3b(CTypeArray(CTypeBasic(CTYPE_INT), 3));
  Held f1(CTypeFunction(CTypeBasic(CTYPE_INT), CTypeListCons(CTypeBasic(CTYPE_INT), nullptr)));
  Held f2(CTypeFunction(
      CTypeBasic(CTYPE_INT),
      CTypeListCons(CTypeBasic(CTYPE_INT), CTypeListCons(CTypeBasic(CTYPE_INT), nullptr))));
  // An alias with nothing behind it compares equal to a null type.
  Held unbound(CTypeAlias(nullptr));
  struct Case {
    const char *name;
    CType *a;
    CType *b;
    bool want;
  };
  const Case cases[] = {
      {"SameNameDifferentRecords", s1.type, s2.type, false},
      {"SameRecord", s1.type, s1b.type, true},
      {"TypedefOfIntIsInt", typedef_int.type, int_t.type, true},
      {"ArrayLengthsDiffer", arr3.type, arr4.type, false},
      {"ArraysEqual", arr3.type, arr3b.type, true},
      {"ParameterListLengthsDiffer", f1.type, f2.type, false},
      {"UnboundAliasIsNull", unbound.type, nullptr, true},
      {"NullAgainstType", nullptr, int_t.type, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CTypeEqual(c.a, c.b), c.want);
    // The arguments are swapped because equality must hold both ways, also when only one side is
    // an alias or null.
    EXPECT_EQ(CTypeEqual(c.b, c.a), c.want);
  }
}

TEST(CTypeTest, SizesAndAlignmentsUnderBothDataModels) {
  // Size and alignment are filled in by hand, since no layout runs here; the struct rows must
  // return them unchanged, and five elements give 5 * 12 = 60.
  RecordInfo rec = {};
  rec.size = 12;
  rec.align = 4;
  EnumInfo en = {};
  struct Case {
    const char *name;
    CType *type;
    int32_t size32, size64, align32, align64;
  };
  // Two rows of three ints, built from the inside out: 2 * 3 * 4 = 24.
  Held i23(CTypeArray(CTypeArray(CTypeBasic(CTYPE_INT), 3), 2));
  Held zero(CTypeArray(CTypeBasic(CTYPE_INT), 0));
  Held lng(CTypeBasic(CTYPE_LONG)), ulng(CTypeBasic(CTYPE_ULONG));
  Held vd(CTypeBasic(CTYPE_VOID)), e(CTypeEnum(&en));
  Held d10(CTypeArray(CTypeBasic(CTYPE_DOUBLE), 10));
  Held ptr(CTypePointer(CTypeBasic(CTYPE_CHAR)));
  Held ld(CTypeBasic(CTYPE_LONGDOUBLE)), i128(CTypeBasic(CTYPE_UINT128));
  Held st(CTypeStruct(&rec)), starr(CTypeArray(CTypeStruct(&rec), 5));
  const Case cases[] = {
      {"IntTwoByThree", i23.type, 24, 24, 4, 4},
      {"ZeroLengthArray", zero.type, 0, 0, 4, 4},
      {"Long", lng.type, 4, 8, 4, 8},
      {"UnsignedLong", ulng.type, 4, 8, 4, 8},
      {"Void", vd.type, 1, 1, 1, 1},
      {"Enum", e.type, 4, 4, 4, 4},
      {"DoubleArray", d10.type, 80, 80, 8, 8},
      {"Pointer", ptr.type, 4, 8, 4, 8},
      {"LongDouble", ld.type, 16, 16, 16, 16},
      {"Unsigned128", i128.type, 16, 16, 16, 16},
      {"LaidOutStruct", st.type, 12, 12, 4, 4},
      {"StructArray", starr.type, 60, 60, 4, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Each model has its own block, so the first guard restores ParasArch before the second
      // saves it. The same type object is measured in both, so a long must give 4 and then 8, and
      // its size may not be fixed when it is built.
      ArchGuard arch(32);
      EXPECT_EQ(CTypeSizeOf(c.type), c.size32);
      EXPECT_EQ(CTypeAlignOf(c.type), c.align32);
    }
    {
      ArchGuard arch(64);
      EXPECT_EQ(CTypeSizeOf(c.type), c.size64);
      EXPECT_EQ(CTypeAlignOf(c.type), c.align64);
    }
  }
}

TEST(CTypeDeathTest, SizeErrors) {
  struct Case {
    const char *name;
    // Builds the type within the EXPECT_EXIT statement, which runs in a child process, so nothing
    // is left over in the test's own process.
    CType *(*make)();
    // Matched as a regular expression, hence the escaped full stops.
    const char *message;
  };
  const Case cases[] = {
      {"Function", [] { return CTypeFunction(CTypeBasic(CTYPE_INT), nullptr); },
       "Cannot compute size of function type\\."},
      {"UnresolvedStruct", [] { return CTypeStruct(nullptr); },
       "Cannot compute size of unresolved struct type\\."},
      {"UnresolvedUnion", [] { return CTypeUnion(nullptr); },
       "Cannot compute size of unresolved union type\\."},
      {"UnresolvedAlias", [] { return CTypeAlias(nullptr); },
       "Cannot compute size of unresolved type alias\\."},
      // 2^16 * 2^16 ints: the element count alone passes 32 bits.
      {"OverflowingArray",
       [] { return CTypeArray(CTypeArray(CTypeBasic(CTYPE_INT), 65536), 65536); },
       "Cannot compute size of type: it exceeds 2147483647 bytes\\."},
      // 2^29 doubles: the count fits, the byte size does not.
      {"OverflowingBytes", [] { return CTypeArray(CTypeBasic(CTYPE_DOUBLE), 1u << 29); },
       "Cannot compute size of type: it exceeds 2147483647 bytes\\."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(CTypeSizeOf(c.make()), testing::ExitedWithCode(1), c.message);
  }
  EXPECT_EXIT(CTypeSizeOf(nullptr), testing::ExitedWithCode(1),
              "Cannot compute size of missing type\\.");
  EXPECT_EXIT(CTypeAlignOf(CTypeFunction(CTypeBasic(CTYPE_INT), nullptr)),
              testing::ExitedWithCode(1), "Cannot compute alignment of function type\\.");
  EXPECT_EXIT(CTypeAlignOf(CTypeStruct(nullptr)), testing::ExitedWithCode(1),
              "Cannot compute alignment of unresolved struct type\\.");
}

TEST(CTypeTest, Texts) {
  RecordInfo rec = {};
  rec.name = const_cast<char *>("list");
  TypeAliasInfo size_type = {};
  size_type.name = const_cast<char *>("size_type");
  Held fn_ptr(CTypePointer(
      CTypeFunction(CTypeBasic(CTYPE_VOID), CTypeListCons(CTypeBasic(CTYPE_INT), nullptr))));
  Held arr_ptr(CTypePointer(CTypeArray(CTypeBasic(CTYPE_INT), 3)));
  Held fn(CTypeFunction(
      CTypePointer(CTypeBasic(CTYPE_INT)),
      CTypeListCons(CTypeBasic(CTYPE_INT), CTypeListCons(CTypeBasic(CTYPE_CHAR), nullptr))));
  Held ulong_ptrs(CTypeArray(CTypePointer(CTypeBasic(CTYPE_ULONG)), 4));
  Held alias(CTypeAlias(&size_type)), anon_alias(CTypeAlias(nullptr));
  Held no_record(CTypeStruct(nullptr)), with_record(CTypeUnion(&rec));
  // A kind outside the named ones, to reach the fallback text.
  Held bad_basic(CTypeBasic(static_cast<CTypeBasicKind>(17)));
  struct Case {
    const char *name;
    CType *type;
    const char *decl;
    const char *want;
  };
  // Names go inside the declarator as in C: a pointer to an array needs brackets, "int32 (*p)[3]",
  // and an array of pointers does not. Both an empty and a null name give the bare type.
  const Case cases[] = {
      {"PointerToFunction", fn_ptr.type, "", "void (*)(int32)"},
      {"PointerToArrayNamed", arr_ptr.type, "p", "int32 (*p)[3]"},
      {"FunctionReturningPointer", fn.type, "f", "int32 *f(int32, int8)"},
      {"ArrayOfPointers", ulong_ptrs.type, nullptr, "unsigned long *[4]"},
      {"Typedef", alias.type, "", "size_type"},
      {"AliasWithoutRecord", anon_alias.type, "x", "anonymous x"},
      {"StructWithoutRecord", no_record.type, "", "struct <unknown>"},
      {"UnionNamed", with_record.type, "u", "union list u"},
      {"UnknownBasicKind", bad_basic.type, "", "<unknown basic type>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text(CTypeToDeclString(c.type, c.decl)), c.want);
  }
  // A null type gives a null text, whereas the null list below gives an empty one.
  EXPECT_EQ(CTypeToDeclString(nullptr, "x"), nullptr);
  CTypeList *list = CTypeListCons(alias.type, CTypeListCons(arr_ptr.type, nullptr));
  EXPECT_EQ(Text(CTypeListToString(list)), "size_type, int32 (*)[3]");
  EXPECT_EQ(Text(CTypeListToString(nullptr)), "");
  // Drops only the references the list took; the Held objects still keep theirs.
  CTypeListFree(list);
}

TEST(CTypeTest, FromNimbratype) {
  struct Case {
    const char *name;
    Nimbratype *type;
    const char *want;
  };
  // Built once and converted under both models, so conversion must leave its input usable; they
  // are freed after the last round. The 64-bit row must read "uint64" under either model, not
  // "unsigned long".
  const Case cases[] = {
      {"Unsigned64IsUnsignedLongLong", NimbratypeInt64(1), "uint64"},
      {"Signed8", NimbratypeInt8(0), "int8"},
      {"Unsigned128", NimbratypeInt128(1), "uint128"},
      {"PointerToVoid", NimbratypePointer(NimbratypeVoid()), "void *"},
      {"ArrayOfDouble", NimbratypeArray(NimbratypeDouble(), 7), "double [7]"},
      {"Function",
       NimbratypeFunction(NimbratypeBool(), NimbratypeListAppend(NimbratypeFloat(), nullptr)),
       "_Bool (float)"},
      {"UnknownStructId", NimbratypeStruct(99), "struct <unknown>"},
  };
  for (int32_t arch : {32, 64}) {
    ArchGuard guard(arch);
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      Held t(CTypeFromNimbratype(c.type, nullptr));
      EXPECT_EQ(Text(CTypeToString(t.type)), c.want);
    }
  }
  for (const Case &c : cases) NimbratypeFree(c.type);
}

}  // namespace
