// Nimbratype, StoreCType and TransType.
#include "semantics/nimbratype.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "SymExec/Paras.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/env.h"

namespace {

// These tests cover three neighbouring type forms: Nimbratype trees, the translation of CType into
// them, and StoreCType with its conversions both ways. Small owners free each form at the end of a
// scope, and Sig turns a Nimbratype tree into a short string so that tables can compare whole
// trees. Results that depend on the data model are checked under a temporary ParasArch of 32 and
// of 64. Fatal errors are checked with EXPECT_EXIT, which runs the failing call in a child
// process.
struct NimbraDeleter {
  void operator()(Nimbratype *t) const { NimbratypeFree(t); }
};
using NimbraPtr = std::unique_ptr<Nimbratype, NimbraDeleter>;
// The same ownership for StoreCType: a StorePtr frees its tree with StoreCTypeFree when the scope
// ends.
struct StoreDeleter {
  void operator()(StoreCType *t) const { StoreCTypeFree(t); }
};
using StorePtr = std::unique_ptr<StoreCType, StoreDeleter>;

// CType is reference counted, so this adds one reference for the scope and gives it back at the
// end. Use it as a named local, as below, so that each added reference is released once.
struct Held {
  CType *type;
  explicit Held(CType *t) : type(t) { type->references++; }
  ~Held() { CTypeRelease(type); }
};

// The member initialiser stores the old value before the constructor body overwrites ParasArch, so
// the destructor can restore it even when a check leaves the block early.
struct ArchGuard {
  int32_t saved = ParasArch;
  explicit ArchGuard(int32_t arch) { ParasArch = arch; }
  ~ArchGuard() { ParasArch = saved; }
};

// Takes over heap text: copies it, frees it, and turns a null into "<null>" so that a comparison
// fails readably.
std::string Text(char *s) {
  std::string out = s != nullptr ? s : "<null>";
  free(s);
  return out;
}

// A compact signature of a Nimbratype for comparisons in tables.
std::string Sig(const Nimbratype *t) {
  if (t == nullptr) return "null";
  switch (t->t) {
    case NT_VOID:
      return "void";
    case NT_BOOL:
      return "bool";
    case NT_INT8:
      return t->is_unsigned ? "u8" : "i8";
    case NT_INT16:
      return t->is_unsigned ? "u16" : "i16";
    case NT_INT32:
      return t->is_unsigned ? "u32" : "i32";
    case NT_INT64:
      return t->is_unsigned ? "u64" : "i64";
    case NT_INT128:
      return t->is_unsigned ? "u128" : "i128";
    case NT_FLOAT:
      return "float";
    case NT_DOUBLE:
      return "double";
    case NT_LONGDOUBLE:
      return "ldouble";
    case NT_POINTER:
      // Inner types are written by recursion, so a pointer to a pointer to int becomes
      // "ptr(ptr(i32))".
      return "ptr(" + Sig(t->pointee) + ")";
    case NT_ARRAY:
      return "arr(" + Sig(t->array.element) + "," + std::to_string(t->array.length) + ")";
    case NT_FUNCTION: {
      std::string s = "fn(" + Sig(t->function.result) + ";";
      // A missing parameter list is written as "-" to keep it apart from an empty one:
      // "fn(void;-)" against "fn(void;)". Equality treats the two as different, so the signature
      // must too.
      if (t->function.params == nullptr) return s + "-)";
      // Each parameter is followed by a comma, the last one included, so a function taking one int
      // reads "fn(void;i32,)".
      for (NimbratypeListNode *n = t->function.params->head; n; n = n->next)
        s += Sig(n->data) + ",";
      return s + ")";
    }
    case NT_STRUCT:
      return "struct#" + std::to_string(t->id);
    case NT_UNION:
      return "union#" + std::to_string(t->id);
    case NT_ENUM:
      return "enum#" + std::to_string(t->id);
  }
  // Reached only with a tag that no case above handles.
  return "?";
}

// Translates each C type twice, under 32 and 64 bits. Only types containing long differ: unsigned
// long is u32 and then u64, and the change also reaches a long parameter inside a function type.
// long long stays i64 in both.
TEST(TransTypeTest, TableUnderBothDataModels) {
  // One record serves as both struct and union, since only its id shows up in the signatures.
  RecordInfo rec = {};
  rec.id = 12;
  EnumInfo en = {};  // declared, never defined
  en.id = 30;
  // Zero initialisation leaves has_negative at 0, so this defined enum becomes u32. The one below
  // sets the flag and becomes i32, as does an enum that is not defined at all.
  EnumInfo non_negative = {};
  non_negative.defined = 1;
  EnumInfo with_negative = {};
  with_negative.defined = 1;
  with_negative.has_negative = 1;
  TypeAliasInfo charp = {};
  charp.name = const_cast<char *>("charp");
  // The alias only stores a raw pointer to this type, so the reference is held separately. Locals
  // are destroyed in reverse order, so this one is released after alias_t.
  Held charp_type(CTypePointer(CTypeBasic(CTYPE_CHAR)));
  charp.ctype = charp_type.type;
  Held ulong_t(CTypeBasic(CTYPE_ULONG)), long_t(CTypeBasic(CTYPE_LONG));
  Held llong(CTypeBasic(CTYPE_LONGLONG)), enum_t(CTypeEnum(&en)), alias_t(CTypeAlias(&charp));
  Held unsigned_enum(CTypeEnum(&non_negative)), signed_enum(CTypeEnum(&with_negative));
  Held struct_ptr(CTypePointer(CTypeStruct(&rec))), uni(CTypeUnion(&rec));
  Held arr(CTypeArray(CTypeBasic(CTYPE_USHORT), 5));
  Held fn(CTypeFunction(CTypeBasic(CTYPE_VOID), CTypeListCons(CTypeBasic(CTYPE_LONG), nullptr)));
  Held i128(CTypeBasic(CTYPE_INT128)), b(CTypeBasic(CTYPE_BOOL)), ld(CTypeBasic(CTYPE_LONGDOUBLE));
  struct Case {
    const char *name;
    CType *type;
    const char *want32;
    const char *want64;
  };
  const Case cases[] = {
      {"UnsignedLong", ulong_t.type, "u32", "u64"},
      {"Long", long_t.type, "i32", "i64"},
      {"LongLong", llong.type, "i64", "i64"},
      {"UndefinedEnumIsSignedInt", enum_t.type, "i32", "i32"},
      {"EnumWithoutNegativeIsUnsignedInt", unsigned_enum.type, "u32", "u32"},
      {"EnumWithNegativeIsSignedInt", signed_enum.type, "i32", "i32"},
      {"TypedefOfCharPointer", alias_t.type, "ptr(i8)", "ptr(i8)"},
      {"PointerToStruct", struct_ptr.type, "ptr(struct#12)", "ptr(struct#12)"},
      {"Union", uni.type, "union#12", "union#12"},
      {"Array", arr.type, "arr(u16,5)", "arr(u16,5)"},
      {"Function", fn.type, "fn(void;i32,)", "fn(void;i64,)"},
      {"Int128", i128.type, "i128", "i128"},
      {"Bool", b.type, "bool", "bool"},
      {"LongDouble", ld.type, "ldouble", "ldouble"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The braces end the guard's life before the next block sets the other data model.
      ArchGuard arch(32);
      NimbraPtr t(TransType(c.type));
      EXPECT_EQ(Sig(t.get()), c.want32);
    }
    {
      ArchGuard arch(64);
      NimbraPtr t(TransType(c.type));
      EXPECT_EQ(Sig(t.get()), c.want64);
    }
  }
  // Unlike TransType, which exits on a null type, this variant passes the null through.
  EXPECT_EQ(TransTypeOrNull(nullptr), nullptr);
  // A null C parameter list becomes a real, empty list, which the caller must free.
  NimbratypeList *empty = TransTypeList(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(NimbratypeListIsEmpty(empty));
  NimbratypeListFree(empty);
}

// Compatibility is looser than equality in one respect shown here: void below a pointer matches
// another pointee, also two levels down. Plain int and void remain incompatible, and array lengths
// and signedness must still agree.
TEST(NimbratypeTest, EqualityAndCompatibility) {
  NimbraPtr ptr_s1(NimbratypePointer(NimbratypeStruct(3)));
  NimbraPtr ptr_s1b(NimbratypePointer(NimbratypeStruct(3)));
  NimbraPtr i32(NimbratypeInt(0)), u32(NimbratypeInt(1)), vd(NimbratypeVoid());
  NimbraPtr p_int(NimbratypePointer(NimbratypeInt(0))), p_void(NimbratypePointer(NimbratypeVoid()));
  NimbraPtr pp_int(NimbratypePointer(NimbratypePointer(NimbratypeInt(0))));
  NimbraPtr pp_void(NimbratypePointer(NimbratypePointer(NimbratypeVoid())));
  NimbraPtr fn_missing(NimbratypeFunction(NimbratypeVoid(), nullptr));
  NimbraPtr fn_missing_b(NimbratypeFunction(NimbratypeVoid(), nullptr));
  // Differs from fn_missing only in having an allocated list without elements, which is enough to
  // make the two neither equal nor compatible.
  NimbraPtr fn_empty(NimbratypeFunction(NimbratypeVoid(), NimbratypeListNew()));
  NimbraPtr a3(NimbratypeArray(NimbratypeInt(0), 3)), a4(NimbratypeArray(NimbratypeInt(0), 4));
  struct Case {
    const char *name;
    const Nimbratype *a, *b;
    bool equal, compatible;
  };
  const Case cases[] = {
      {"PointersToSameStruct", ptr_s1.get(), ptr_s1b.get(), true, true},
      {"IntAndUnsigned", i32.get(), u32.get(), false, false},
      {"PointerToIntAndToVoid", p_int.get(), p_void.get(), false, true},
      {"IntAndVoid", i32.get(), vd.get(), false, false},
      {"VoidBelowTwoLevels", pp_int.get(), pp_void.get(), false, true},
      {"MissingParameterLists", fn_missing.get(), fn_missing_b.get(), true, true},
      {"MissingAndEmptyList", fn_missing.get(), fn_empty.get(), false, false},
      {"ArrayLengths", a3.get(), a4.get(), false, false},
      {"NullAndType", nullptr, vd.get(), false, false},
      {"BothNull", nullptr, nullptr, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NimbratypeEqual(c.a, c.b), c.equal);
    EXPECT_EQ(NimbratypeCompatible(c.a, c.b), c.compatible);
    // A copy gives a missing parameter list an empty one, so functions are
    // checked separately below.
    if (c.a != nullptr && c.a->t != NT_FUNCTION) {
      NimbraPtr copy(NimbratypeDeepCopy(c.a));
      EXPECT_TRUE(NimbratypeEqual(copy.get(), c.a));
    }
  }
}

TEST(NimbratypeTest, CopyOfFunctionWithoutListGetsEmptyList) {
  NimbraPtr fn(NimbratypeFunction(NimbratypeVoid(), nullptr));
  NimbraPtr copy(NimbratypeDeepCopy(fn.get()));
  // Must be an ASSERT, because the next line works on the list itself.
  ASSERT_NE(copy->function.params, nullptr);
  EXPECT_TRUE(NimbratypeListIsEmpty(copy->function.params));
}

TEST(NimbratypeTest, InnerSizes) {
  struct Case {
    const char *name;
    Nimbratype *type;
    int32_t size32, size64;
  };
  // Array sizes multiply through the levels: 3 * 4 * 2 bytes gives 24 under both data models,
  // while 10 pointers take 10 * 4 = 40 or 10 * 8 = 80 bytes.
  const Case cases[] = {
      {"ArrayOfArraysOfU16", NimbratypeArray(NimbratypeArray(NimbratypeInt16(1), 4), 3), 24, 24},
      {"Pointer", NimbratypePointer(NimbratypeVoid()), 4, 8},
      {"Bool", NimbratypeBool(), 1, 1},
      {"Int128", NimbratypeInt128(0), 16, 16},
      {"Float", NimbratypeFloat(), 4, 4},
      {"PointerArray", NimbratypeArray(NimbratypePointer(NimbratypeVoid()), 10), 40, 80},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    {
      ArchGuard arch(32);
      EXPECT_EQ(GetInnerTypeSize(c.type), c.size32);
    }
    {
      ArchGuard arch(64);
      EXPECT_EQ(GetInnerTypeSize(c.type), c.size64);
    }
    // Freed once, after both measurements have used the same tree.
    NimbratypeFree(c.type);
  }
}

using NimbratypeDeathTest = testing::Test;

// Each call must end the process with code 1 and its message on stderr. The overflow row asks for
// 2^29 elements of 8 bytes, which is 4294967296 and above the limit of 2147483647. An alias bound
// to nothing gives the same message as a null type.
TEST(NimbratypeDeathTest, Errors) {
  struct Case {
    const char *name;
    // The lambdas capture nothing, which is what lets them convert to a plain function pointer.
    void (*run)();
    const char *message;
  };
  const Case cases[] = {
      {"StructSize", [] { GetInnerTypeSize(NimbratypeStruct(1)); },
       "GetInnerTypeSize: struct type size is not available here"},
      {"FunctionSize", [] { GetInnerTypeSize(NimbratypeFunction(NimbratypeVoid(), nullptr)); },
       "GetInnerTypeSize: function type has no object size"},
      {"NullSize", [] { GetInnerTypeSize(nullptr); }, "GetInnerTypeSize: NULL type"},
      {"SizeOverflow", [] { GetInnerTypeSize(NimbratypeArray(NimbratypeInt64(0), 1 << 29)); },
       "GetInnerTypeSize: array size exceeds 2147483647 bytes"},
      {"NullPointee", [] { NimbratypePointer(nullptr); }, "Pointer type requires a pointee type"},
      {"NegativeLength", [] { NimbratypeArray(NimbratypeVoid(), -1); },
       "NimbratypeArray: negative array length -1"},
      {"PointedOfInt", [] { GetPointedType(NimbratypeInt(0)); }, "GetPointedType: not a pointer"},
      {"TransTypeNull", [] { TransType(nullptr); }, "TransType: null source type"},
      {"TransTypeUnboundAlias", [] { TransType(CTypeAlias(nullptr)); },
       "TransType: null source type"},
      {"TransTypeUnresolvedStruct", [] { TransType(CTypeStruct(nullptr)); },
       "TransType: unresolved struct type"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The call runs in the child process, so whatever it allocates never reaches the parent.
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

TEST(StoreCTypeTest, ConversionsAndTexts) {
  NimbraPtr ptr_struct(NimbratypePointer(NimbratypeStruct(4)));
  // The StoreCType form keeps only the fact that this is a pointer, so converting back can give no
  // more than a pointer to void.
  StorePtr ptr(StoreCTypeFromNimbratype(ptr_struct.get()));
  EXPECT_EQ(ptr->kind, SCT_PTR);
  NimbraPtr back(StoreCTypeToNimbratype(ptr.get()));
  EXPECT_EQ(Sig(back.get()), "ptr(void)");  // the pointee is lost on the way

  struct Case {
    const char *name;
    StoreCType *type;
    const char *text;
    const char *nimbra;
  };
  // Each row is printed, converted to a Nimbratype and back, and deep copied, and both results
  // must equal the start. With no environment, records are printed by id, as in "struct #12".
  const Case cases[] = {
      {"ArrayOfU8", StoreCTypeArray(StoreCTypeInt8(1), 10), "U8[10]", "arr(u8,10)"},
      {"StructById", StoreCTypeRecordById(SCT_STRUCT, 12), "struct #12", "struct#12"},
      {"UnionById", StoreCTypeRecordById(SCT_UNION, 7), "union #7", "union#7"},
      {"Bool", StoreCTypeBool(), "BOOL", "bool"},
      {"I128", StoreCTypeInt128(0), "I128", "i128"},
      {"U64", StoreCTypeInt64(1), "U64", "u64"},
      {"LongDouble", StoreCTypeLongDouble(), "long double", "ldouble"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text(StoreCTypeToString(c.type, nullptr)), c.text);
    NimbraPtr n(StoreCTypeToNimbratype(c.type));
    EXPECT_EQ(Sig(n.get()), c.nimbra);
    StorePtr round(StoreCTypeFromNimbratype(n.get()));
    EXPECT_TRUE(StoreCTypeEqual(round.get(), c.type));
    StorePtr copy(StoreCTypeDeepCopy(c.type));
    EXPECT_TRUE(StoreCTypeEqual(copy.get(), c.type));
    // The converted and copied trees outlive this call and are freed at the end of the iteration,
    // so none of them may share nodes with c.type.
    StoreCTypeFree(c.type);
  }
  StorePtr by_name(StoreCTypeStructByName(xstrdup("list")));
  StorePtr by_id(StoreCTypeRecordById(SCT_STRUCT, 12));
  EXPECT_EQ(Text(StoreCTypeToString(by_name.get(), nullptr)), "struct list");
  // A record given by name and one given by id are different values; no lookup is made to find out
  // whether they mean the same struct.
  EXPECT_FALSE(StoreCTypeEqual(by_name.get(), by_id.get()));
  StorePtr copy(StoreCTypeDeepCopy(by_name.get()));
  EXPECT_TRUE(StoreCTypeEqual(copy.get(), by_name.get()));
  // Compares the pointers, not the text: the copy needs its own name because both trees are freed
  // separately.
  EXPECT_NE(copy->record.name, by_name->record.name);
}

TEST(StoreCTypeTest, RequireScalar) {
  // An enum is turned into its signed 32-bit scalar. Only the result is freed here, so e must not
  // be used after the call.
  StoreCType *e = StoreCTypeRecordById(SCT_ENUM, 3);
  StorePtr scalar(StoreCTypeRequireScalar(e));
  EXPECT_EQ(scalar->kind, SCT_I32);
  StoreCType *p = StoreCTypePtr();
  // A type that is already scalar comes back as the same pointer, so it is freed once through p
  // and not wrapped a second time.
  EXPECT_EQ(StoreCTypeRequireScalar(p), p);
  StoreCTypeFree(p);
  EXPECT_EXIT(StoreCTypeRequireScalar(StoreCTypeArray(StoreCTypeBool(), 2)),
              testing::ExitedWithCode(1),
              "Non-scalar StoreCType requires a record or array storage predicate");
  EXPECT_EXIT(StoreCTypeRequireScalar(StoreCTypeVoid()), testing::ExitedWithCode(1),
              "Non-scalar StoreCType requires a record or array storage predicate");
}

TEST(StoreCTypeTest, AtomicNamesAndErrors) {
  // The position in this table is the numeric kind, so it also fixes the order of the enumerators:
  // 0 is void, 6 is I32 and 18 is enum. 19 is the first value without a name.
  const char *const want[] = {"void",        "BOOL", "I8",     "U8",    "I16",  "U16",   "I32",
                              "U32",         "I64",  "U64",    "I128",  "U128", "float", "double",
                              "long double", "PTR",  "struct", "union", "enum"};
  for (int32_t k = 0; k < 19; k++) EXPECT_STREQ(StoreCTypeAtomicName(k), want[k]);
  EXPECT_EXIT(StoreCTypeAtomicName(19), testing::ExitedWithCode(1),
              "StoreCType 19 has no atomic name");
  // A record known only by name has no id to put into a Nimbratype, so the conversion is fatal.
  EXPECT_EXIT(StoreCTypeToNimbratype(StoreCTypeStructByName(xstrdup("s"))),
              testing::ExitedWithCode(1), "Cannot convert an unresolved StoreCType to a C type");
  EXPECT_EXIT(StoreCTypeFromNimbratype(NimbratypeFunction(NimbratypeVoid(), nullptr)),
              testing::ExitedWithCode(1), "A function has no StoreCType; use its pointer type");
  EXPECT_EXIT(StoreCTypeToString(nullptr, nullptr), testing::ExitedWithCode(1),
              "Missing StoreCType");
}

TEST(StoreCTypeTest, SizeThroughLayoutRecords) {
  SymbolEnv env;
  EnvInit(&env);
  RecordInfo *rec = EnvNewStructRecord("pair", &env);
  // Size and alignment are set by hand in place of a computed layout. The array size below then
  // follows from the record: 3 * 8 = 24.
  rec->size = 8;
  rec->align = 4;
  StorePtr arr(StoreCTypeArray(StoreCTypeRecordById(SCT_STRUCT, rec->id), 3));
  EXPECT_EQ(StoreCTypeSizeOf(arr.get(), &env), 24);
  StorePtr st(StoreCTypeRecordById(SCT_STRUCT, rec->id));
  EXPECT_EQ(Text(StoreCTypeToString(st.get(), &env)), "struct pair");
  EXPECT_EQ(Text(StoreCTypeToString(arr.get(), &env)), "struct pair[3]");
  // arr and st are destroyed after the environment. That works because they were built from the
  // record's id and not from a pointer to it.
  EnvFree(&env);
}

TEST(NimbratypeListTest, Operations) {
  // Appending to a null list creates one. The next two calls make it void, int, bool, and removing
  // the tail leaves void, int.
  NimbratypeList *list = NimbratypeListAppend(NimbratypeInt(0), nullptr);
  NimbratypeListAppend(NimbratypeBool(), list);
  NimbratypeListPrepend(NimbratypeVoid(), list);
  EXPECT_EQ(NimbratypeListLength(list), 3);
  NimbratypeListRemoveNode(list, list->tail);
  EXPECT_EQ(Sig(list->tail->data), "i32");
  NimbratypeList *copy = NimbratypeListCopy(list);
  NimbratypeListReverse(copy);
  EXPECT_EQ(Sig(copy->head->data), "i32");
  EXPECT_EQ(Sig(copy->tail->data), "void");
  // Joining a list with itself returns it unchanged. The length of 4 below confirms that: two
  // elements here plus two from the copy.
  EXPECT_EQ(NimbratypeListConcat(list, list), list);
  NimbratypeList *joined = NimbratypeListConcat(list, copy);
  EXPECT_EQ(NimbratypeListLength(joined), 4);
  // The joined list has taken over the nodes of copy, so only this one list is freed.
  NimbratypeListFree(joined);
}

}  // namespace
