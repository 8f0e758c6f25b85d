// Storage atoms of new objects over every shape of C type, with the marks
// they leave on records and built-in array element types.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "SymExec/middle_end/RecordCopy.h"
#include "SymExec/middle_end/RecordStorage.h"
#include "SymExec/middle_end/ReleaseStorage.h"
#include "assertions/assertion.h"
#include "assertions/basic_format.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "assertions/record_names.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "strategy/array_builtin.h"
#include "tests/SymExec/spec_apply_fixture.h"

namespace {

using spec_apply_test::SpecWorld;

// Declarations that each test's world is built from. Type() looks up type aliases, so a shape
// needs a typedef to be reachable from a table row. Struct A puts an array inside a record, N
// nests A and so holds that array one level deeper, and W nests the array-free P. Struct Q is
// declared without a body, which gives the fatal tests a record with no registered predicate.
// Changing a field name, its order or an array length changes the expected strings in the tables
// below.
const char *const kShapes = R"(
enum E { E0, E1 };
enum S { SN = -1, S0 };
struct P { int x; int y; };
struct A { int n; int arr[4]; };
struct N { struct A in; char c; };
struct W { struct P p; unsigned char tag; };
union U { struct A a; int z; };
typedef int T_int;
typedef int *T_ptr;
typedef int T_arr[4];
typedef unsigned char T_uc[4];
typedef enum E T_enum[3];
typedef enum S T_senum[3];
typedef int *T_parr[2];
typedef struct P T_recarr[5];
typedef int T_nest[2][3];
typedef struct P T_P;
typedef struct A T_A;
typedef struct N T_N;
typedef struct W T_W;
typedef union U T_U;
typedef double T_darr[2];
struct Q;
typedef struct Q T_Q;
)";

// Each test gets a new fixture object and SetUp gives it a new world. That matters because the
// marks on records and on built-in array element types are read back through env() or the record:
// a test that first expects a mark to be clear relies on no earlier test having set it in the same
// world.
class RecordStorageTest : public ::testing::Test {
 protected:
  void SetUp() override { world_ = new SpecWorld(kShapes); }
  void TearDown() override { delete world_; }

  SymbolEnv *env() { return world_->env(); }
  // The CType stays with the alias table, so callers don't free it. An unknown alias aborts the
  // run at once, since a misspelt row would otherwise go on with a null type, which StoragePredNew
  // treats as one of its fatal cases.
  CType *Type(const char *alias) {
    TypeAliasInfo *info = EnvLookupTypeAlias(alias, env());
    if (info == nullptr) abort();
    return info->ctype;
  }
  // TransType builds a value that the caller owns; the tests release it with NimbratypeFree once
  // the storage has been added.
  Nimbratype *Nt(const char *alias) { return TransType(Type(alias)); }
  // The alias has to be resolved before the record is read, because the CType behind "T_P" names a
  // typedef rather than the struct itself. Use it with aliases of structs and unions.
  RecordInfo *Record(const char *alias) { return CTypeResolveAlias(Type(alias))->record; }
  // Caches the variable's id per name and builds a new term on each call. Var("a") called twice
  // therefore gives two terms with the same id: they stand for the same address, yet one can be
  // handed over to an atom while the other is freed by the test.
  ExprVal *Var(const char *name) {
    auto it = vars_.find(name);
    if (it == vars_.end()) {
      LogicVar *v = EnvNewLogicVar(LOGIC_GEN_EXISTS, name, env());
      LogicVarTypeSet(v, nullptr, EnvPolyTypeZ(&env()->tables));
      it = vars_.emplace(name, v->id).first;
    }
    return ExprValNewVar(it->second);
  }
  // The id is copied out before the temporary term is freed. The variable itself lives in the
  // environment, so the id stays valid afterwards.
  int32_t VarId(const char *name) {
    ExprVal *v = Var(name);
    int32_t id = static_cast<int32_t>(v->app.ref.value);
    ExprValFree(v);
    return id;
  }
  // The separation atoms of the assertion as printed, in list order.
  std::string Seps(Assertion *a) {
    // List order puts the newest atom first, so the expected strings read backwards from
    // declaration order: for struct A the atom of arr comes before that of n, and for int[2][3]
    // element 1 comes before element 0.
    std::string out;
    for (SepList *n = a->sep_list; n != nullptr; n = n->next) {
      char *t = SepToStrBasic(n->sep, env());
      if (!out.empty()) out += " ; ";
      out += t != nullptr ? t : "";
      free(t);
    }
    return Plain(out);
  }
  // Without the numeric suffixes of variable names, which depend on the prelude.
  static std::string Plain(const std::string &text) {
    // A name printed as a_57 becomes a, and record_arr_12 becomes record_arr. Projections such as
    // A_arr or N_in keep their underscore, because the pattern needs digits straight after it. Two
    // variables with the same name but different ids look alike after this step.
    return std::regex_replace(text, std::regex("([A-Za-z])_[0-9]+"), "$1");
  }
  // Takes over the atom: it is hung into a temporary assertion and goes away with it. The caller
  // must neither free the atom nor read it afterwards.
  std::string SepText(Sep *sep) {
    Assertion *a = AssertionNew();
    a->sep_list = SepListPrepend(sep, nullptr);
    std::string s = Seps(a);
    AssertionFree(a);
    return s;
  }

  SpecWorld *world_ = nullptr;
  std::map<std::string, int32_t> vars_;
};

// One row: the type, whether initialized, the printed atom, the built-in
// predicate id when the atom is one (else -1), and the element type that
// must be triggered afterwards (else -1).
struct StorageRow {
  const char *alias;
  int initialized;
  const char *expected;
  int builtin_id;
  int triggered;
};

// Gives the id of a predicate atom that refers to a free logic name, and -1 for other atoms such
// as store and has_permission. A row that expects an id of 86, for example, fails on -1 when a
// plain cell was built instead of an array predicate.
int32_t PredId(const Sep *sep) {
  if (sep->tag != SEP_PRED || sep->pred.ref.kind != LOGIC_REF_FREE) return -1;
  return static_cast<int32_t>(sep->pred.ref.value);
}

// Runs StoragePredNew over one alias per shape and compares the atom by its text, and by its fixed
// id where the row gives one. Scalars become a single cell, arrays of built-in elements a
// predicate of the element's family, and records and record arrays predicates named after the
// record, for which the rows carry -1 and rely on the text.
TEST_F(RecordStorageTest, StoragePredNewTable) {
  const StorageRow rows[] = {
      {"T_int", 0, "has_permission ( a , I32 )", -1, -1},
      {"T_int", 1, "store ( a , I32 , v )", -1, -1},
      {"T_ptr", 0, "has_permission ( a , PTR )", -1, -1},
      {"T_arr", 0, "IntArray.undef_full(a, 4)", 106, 5},
      {"T_arr", 1, "IntArray.full(a, 4, v)", 86, 5},
      {"T_uc", 0, "UCharArray.undef_full(a, 4)", 103, 2},
      // An enum's array is that of its compatible type: unsigned int
      // without a negative enumerator, int with one.
      {"T_enum", 0, "UIntArray.undef_full(a, 3)", 107, 6},
      {"T_senum", 0, "IntArray.undef_full(a, 3)", 106, 5},
      {"T_parr", 1, "PtrArray.full(a, 2, v)", 90, 9},
      {"T_recarr", 0, "StructPArray.undef_full(a, 5)", -1, -1},
      {"T_recarr", 1, "StructPArray.full(a, 5, v)", -1, -1},
      {"T_P", 0, "UndefStructPredP(a)", -1, -1},
      {"T_P", 1, "StructPredP(a, v)", -1, -1},
      {"T_A", 0, "UndefStructPredA(a)", -1, -1},
      {"T_U", 1, "UnionPredU(a, v)", -1, -1},
  };
  for (const StorageRow &row : rows) {
    SCOPED_TRACE(std::string(row.alias) + (row.initialized ? " initialized" : " undefined"));
    // The address and value terms go over to the new atom, so they are built in place and not
    // freed here. The value is null exactly when the row is undefined; an initialized row without
    // a value would end the process, as the Fatals test shows.
    Sep *sep = StoragePredNew(Var("a"), Type(row.alias), row.initialized,
                              row.initialized ? Var("v") : nullptr, "table row", env());
    if (row.builtin_id >= 0) {
      EXPECT_EQ(PredId(sep), row.builtin_id);
    }
    if (row.triggered >= 0) {
      EXPECT_EQ(isArrayBuiltinTriggered(env(), row.triggered), 1);
    }
    // The text comparison comes last because SepText frees the atom, while PredId above still has
    // to read it.
    EXPECT_EQ(SepText(sep), row.expected);
  }
}

}  // namespace

namespace {

// Follows two separate marks on one record. The predicate for a single struct sets the mark for
// values and leaves the one for arrays clear; an array of five P then sets the array mark on P,
// the element's record.
TEST_F(RecordStorageTest, RecordMarksFollowTheAtoms) {
  RecordInfo *p = Record("T_P");
  // W contains a P as a field, so it shows that marking P does not spread outwards to a record
  // that holds it.
  RecordInfo *w = Record("T_W");
  EXPECT_FALSE(RecordValuesUsed(p));
  EXPECT_FALSE(RecordArraysUsed(p));
  SepFree(StoragePredNew(Var("a"), Type("T_P"), 0, nullptr, nullptr, env()));
  EXPECT_TRUE(RecordIsUsed(p));
  EXPECT_TRUE(RecordValuesUsed(p));
  EXPECT_FALSE(RecordArraysUsed(p));
  EXPECT_FALSE(RecordValuesUsed(w));  // untouched records keep their marks clear
  SepFree(StoragePredNew(Var("a"), Type("T_recarr"), 0, nullptr, nullptr, env()));
  EXPECT_TRUE(RecordArraysUsed(p));
}

// Tells which types contain an array that matters for storage. The search goes through nested
// structs, so N counts because of in.arr, and an array of records counts by itself. The union
// gives 0 although its first member is the struct A that has an array field: unions are not
// searched.
TEST_F(RecordStorageTest, NimbratypeHasArrayTable) {
  const std::pair<const char *, int32_t> rows[] = {
      {"T_int", 0}, {"T_arr", 1}, {"T_P", 0}, {"T_A", 1},
      {"T_N", 1},   {"T_W", 0},   {"T_U", 0}, {"T_recarr", 1},
  };
  for (const auto &[alias, has] : rows) {
    SCOPED_TRACE(alias);
    Nimbratype *t = Nt(alias);
    EXPECT_EQ(NimbratypeHasArray(t, env()), has);
    NimbratypeFree(t);
  }
}

// Checks the undefined storage of records. A struct stays one predicate, while a union is opened
// down to cells: U starts with an A called a, so its storage is the array at &(&(a->a)->arr) and
// the int at &(&(a->a)->n), and nothing is added for z.
TEST_F(RecordStorageTest, UndefinedRecordStorage) {
  struct Row {
    const char *alias;
    const char *expected;
  };
  const Row rows[] = {
      // A struct with an array field is still one undefined record predicate.
      {"T_A", "UndefStructPredA(a)"},
      {"T_P", "UndefStructPredP(a)"},
      // A union is its first member's storage, field by field.
      {"T_U", "IntArray.undef_full(&(&(a->a)->arr), 4) ; has_permission ( &(&(a->a)->n) , I32 )"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.alias);
    Assertion *a = AssertionNew();
    ExprVal *addr = Var("a");
    Nimbratype *t = Nt(row.alias);
    // The address and type remain the test's own and are freed below, unlike the terms given to
    // StoragePredNew.
    RecordUndefStorageAdd(a, addr, t, env());
    EXPECT_EQ(Seps(a), row.expected);
    // The assertion started empty and the test never declares the address variable, so finding a
    // binder shows that adding the storage also declares the variable it uses.
    EXPECT_NE(AssertionFindBinder(a, addr->app.ref.value), nullptr);
    NimbratypeFree(t);
    ExprValFree(addr);
    AssertionFree(a);
  }
}

// Covers arrays added directly to an assertion. Unlike StoragePredNew, which ends the process for
// T_nest, this path takes int[2][3] apart into two int arrays of length 3, whose addresses are a
// offset by 0 and 1 in steps of I32[3].
TEST_F(RecordStorageTest, UndefinedArrayStorage) {
  struct Row {
    const char *alias;
    const char *expected;
    int triggered;
  };
  const Row rows[] = {
      {"T_arr", "IntArray.undef_full(a, 4)", 5},
      {"T_uc", "UCharArray.undef_full(a, 4)", 2},
      {"T_recarr", "StructPArray.undef_full(a, 5)", -1},
      // Nested arrays: one element array per element address.
      {"T_nest",
       "IntArray.undef_full(pointer_offset(a, 1, I32[3]), 3) ; "
       "IntArray.undef_full(pointer_offset(a, 0, I32[3]), 3)",
       5},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.alias);
    Assertion *a = AssertionNew();
    ExprVal *addr = Var("a");
    Nimbratype *t = Nt(row.alias);
    ArrayUndefStorageAdd(a, addr, t, env());
    EXPECT_EQ(Seps(a), row.expected);
    if (row.triggered >= 0) {
      EXPECT_EQ(isArrayBuiltinTriggered(env(), row.triggered), 1);
    }
    NimbratypeFree(t);
    ExprValFree(addr);
    AssertionFree(a);
  }
  // The same ids are asked for by element type alone. The plain int gives 106 and the unsigned
  // 8-bit type 103, the ids that the arrays T_arr and T_uc received in StoragePredNewTable, so
  // both ways of choosing a predicate have to agree.
  Nimbratype *i = NimbratypeInt(0), *u = NimbratypeInt8(1),
             *p = NimbratypePointer(NimbratypeVoid());
  EXPECT_EQ(UndefArrayPredIdOfNimbratype(i), 106);
  EXPECT_EQ(UndefArrayPredIdOfNimbratype(u), 103);
  EXPECT_EQ(UndefArrayPredIdOfNimbratype(p), 110);
  NimbratypeFree(i);
  NimbratypeFree(u);
  NimbratypeFree(p);
}

// The field id of a field of the record behind a type alias.
int32_t FieldId(RecordInfo *record, const char *name) {
  for (FieldInfo *f = record->fields; f != nullptr; f = f->next) {
    if (std::string(f->name) == name) return f->id;
  }
  // A wrong field name stops the run here instead of handing an invalid id to ExprValNewFieldAddr.
  abort();
}

// A write to a field can't use a record held as one undefined predicate, so FieldWriteSplitRecord
// replaces the predicate with the storage of its fields and returns 1. It returns 0 and leaves the
// state alone when the base of the written address holds no such predicate. For a write to a.in.n,
// both the N at a and the A nested in it are opened, which gives three atoms.
TEST_F(RecordStorageTest, RecordUndefPredAtAndSplit) {
  RecordInfo *arec = Record("T_A");
  RecordInfo *nrec = Record("T_N");
  struct Row {
    const char *name;
    const char *held;  // the record whose undefined predicate is held at a
    int on_b;          // the write goes to a field of b instead of a
    int nested;        // the write goes to a.in.n instead of a.arr
    int split;
    const char *expected;
  };
  const Row rows[] = {
      {"field of the held record", "T_A", 0, 0, 1,
       "IntArray.undef_full(&(a->arr), 4) ; has_permission ( &(a->n) , I32 )"},
      {"field of another base", "T_A", 1, 0, 0, "UndefStructPredA(a)"},
      {"field in a nested record", "T_N", 0, 1, 1,
       "has_permission ( &(a->c) , I8 ) ; IntArray.undef_full(&(&(a->in)->arr), 4) ; "
       "has_permission ( &(&(a->in)->n) , I32 )"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Assertion *a = AssertionNew();
    ExprVal *base = Var("a");
    Nimbratype *t = Nt(row.held);
    RecordUndefStorageAdd(a, base, t, env());
    NimbratypeFree(t);
    RecordInfo *held = Record(row.held);
    // The query needs the base and the record to match together: another base b gives 0, and so
    // does the right base with the other of the two records.
    EXPECT_EQ(RecordUndefPredAt(a, base, held, env()), 1);
    ExprVal *b = Var("b");
    EXPECT_EQ(RecordUndefPredAt(a, b, held, env()), 0);
    EXPECT_EQ(RecordUndefPredAt(a, base, held == arec ? nrec : arec, env()), 0);
    // The nested address is built from the inside out, first &(a->in) and then the field n of
    // that. The base is deep-copied because the new address term takes over what it is given,
    // while base is still needed for the queries below.
    ExprVal *addr =
        row.nested
            ? ExprValNewFieldAddr(ExprValNewFieldAddr(ExprValDeepCopy(base), FieldId(nrec, "in")),
                                  FieldId(arec, "n"))
            : ExprValNewFieldAddr(ExprValDeepCopy(row.on_b ? b : base), FieldId(arec, "arr"));
    EXPECT_EQ(FieldWriteSplitRecord(a, addr, env()), row.split);
    EXPECT_EQ(Seps(a), row.expected);
    EXPECT_EQ(RecordUndefPredAt(a, base, held, env()), row.split ? 0 : 1);
    // A second write finds nothing left to split.
    EXPECT_EQ(FieldWriteSplitRecord(a, addr, env()), 0);
    // An address that is no field address never splits.
    EXPECT_EQ(FieldWriteSplitRecord(a, base, env()), 0);
    ExprValFree(addr);
    ExprValFree(b);
    ExprValFree(base);
    AssertionFree(a);
  }
}

using RecordStorageDeathTest = RecordStorageTest;

// EXPECT_EXIT runs its statement in a child process and matches the pattern against standard
// error. The parent never executes the failing call, so a, addr and the types can be shared by
// several checks and still have to be freed at the end.
TEST_F(RecordStorageDeathTest, Fatals) {
  EXPECT_EXIT(StoragePredNew(nullptr, Type("T_int"), 0, nullptr, nullptr, env()),
              testing::ExitedWithCode(1), "storage predicate requires an address and type");
  EXPECT_EXIT(StoragePredNew(Var("a"), nullptr, 0, nullptr, nullptr, env()),
              testing::ExitedWithCode(1), "storage predicate requires an address and type");
  EXPECT_EXIT(StoragePredNew(Var("a"), Type("T_int"), 1, nullptr, nullptr, env()),
              testing::ExitedWithCode(1), "initialized storage predicate requires a value");
  // A double has no array predicate here, and neither has an array as element. The next check uses
  // T_nest for the second case, which ArrayUndefStorageAdd would accept.
  EXPECT_EXIT(StoragePredNew(Var("a"), Type("T_darr"), 0, nullptr, nullptr, env()),
              testing::ExitedWithCode(1), "unsupported storage array element type");
  EXPECT_EXIT(StoragePredNew(Var("a"), Type("T_nest"), 0, nullptr, nullptr, env()),
              testing::ExitedWithCode(1), "unsupported storage array element type");
  EXPECT_EXIT(StoragePredNew(Var("a"), Type("T_Q"), 0, nullptr, nullptr, env()),
              testing::ExitedWithCode(1), "storage predicate .*Q.* is not registered");
  Nimbratype *i = Nt("T_int"), *arr = Nt("T_arr"), *d = Nt("T_darr"), *q = Nt("T_Q");
  Assertion *a = AssertionNew();
  ExprVal *addr = Var("a");
  EXPECT_EXIT(RecordUndefStorageAdd(a, addr, i, env()), testing::ExitedWithCode(1),
              "expected struct/union type");
  EXPECT_EXIT(RecordUndefStorageAdd(a, addr, arr, env()), testing::ExitedWithCode(1),
              "expected struct/union type");
  EXPECT_EXIT(RecordUndefStorageAdd(a, addr, q, env()), testing::ExitedWithCode(1),
              "record logic predicate is not registered");
  EXPECT_EXIT(ArrayUndefStorageAdd(a, addr, i, env()), testing::ExitedWithCode(1),
              "expected array type");
  EXPECT_EXIT(ArrayUndefStorageAdd(a, addr, d, env()), testing::ExitedWithCode(1),
              "unsupported array type");
  // The element type belongs to d and is freed together with it, so it has no release of its own.
  EXPECT_EXIT(UndefArrayPredIdOfNimbratype(d->array.element), testing::ExitedWithCode(1),
              "unsupported array type");
  ExprValFree(addr);
  AssertionFree(a);
  NimbratypeFree(i);
  NimbratypeFree(arr);
  NimbratypeFree(d);
  NimbratypeFree(q);
}

}  // namespace

namespace {

// Checks the four ways to add initialized storage. FIELDS hands each field a projection of the
// value: n of a struct A gets A_n(v), and the array inside N gets A_arr(N_in(v)). A nested struct
// is opened when it contains an array, as in N, but stays one predicate when it does not, as the P
// inside W does.
TEST_F(RecordStorageTest, InitializedStorage) {
  enum Op { WHOLE, FIELDS, FULL, MIXED };
  struct Row {
    const char *name;
    Op op;
    const char *alias;
    const char *expected;
    int triggered;
  };
  const Row rows[] = {
      {"whole struct", WHOLE, "T_P", "StructPredP(a, v)", -1},
      {"whole struct marks its array fields", WHOLE, "T_A", "StructPredA(a, v)", 5},
      {"fields of a struct with an array", FIELDS, "T_A",
       "IntArray.full(&(a->arr), 4, A_arr(v)) ; store ( &(a->n) , I32 , A_n(v) )", 5},
      {"fields through a nested struct", FIELDS, "T_N",
       "store ( &(a->c) , I8 , N_c(v) ) ; IntArray.full(&(&(a->in)->arr), 4, A_arr(N_in(v))) ; "
       "store ( &(&(a->in)->n) , I32 , A_n(N_in(v)) )",
       5},
      {"fields with a whole nested struct", FIELDS, "T_W",
       "store ( &(a->tag) , U8 , W_tag(v) ) ; StructPredP(&(a->p), W_p(v))", -1},
      {"full int array", FULL, "T_arr", "IntArray.full(a, 4, v)", 5},
      {"full record array", FULL, "T_recarr", "StructPArray.full(a, 5, v)", -1},
      {"mixed int array", MIXED, "T_arr", "IntArray.mixed_full(a, 4, v)", 5},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Assertion *a = AssertionNew();
    ExprVal *addr = Var("a");
    Nimbratype *t = Nt(row.alias);
    // The value terms are handed over to the storage, hence a new Var("v") in each case, whereas
    // addr and t stay with the test.
    switch (row.op) {
      case WHOLE:
        RecordWholeStorageAdd(a, addr, t, Var("v"), env());
        break;
      case FIELDS:
        RecordFieldStorageAdd(a, addr, t, Var("v"), env());
        break;
      case FULL:
        FullArrayStorageAdd(a, addr, t, Var("v"), env());
        break;
      case MIXED:
        MixedArrayStorageAdd(a, addr, t, Var("v"), env());
        break;
    }
    EXPECT_EQ(Seps(a), row.expected);
    // The first struct A row prints as a record predicate and still expects mark 5: the int array
    // inside the struct has to be marked even though no IntArray atom appears in the state.
    if (row.triggered >= 0) {
      EXPECT_EQ(isArrayBuiltinTriggered(env(), row.triggered), 1);
    }
    NimbratypeFree(t);
    ExprValFree(addr);
    AssertionFree(a);
  }
}

// ArrayShapePredId joins the element family and the shape into one name, so int and "full" must
// give the id registered as IntArray.full. For a record element it has to agree with
// RecordArrayShapePredId, and two shapes of the same record have different ids.
TEST_F(RecordStorageTest, ShapePredicateIds) {
  Nimbratype *i = NimbratypeInt(0), *p = Nt("T_P");
  EXPECT_EQ(ArrayShapePredId(i, env(), "full"), EnvLookupLogicVar("IntArray.full", env())->id);
  int32_t rec = RecordArrayShapePredId(p, env(), "undef_full");
  EXPECT_EQ(ArrayShapePredId(p, env(), "undef_full"), rec);
  EXPECT_NE(RecordArrayShapePredId(p, env(), "full"), rec);
  NimbratypeFree(i);
  NimbratypeFree(p);
}

// Lists what the initialized paths refuse. Nested arrays are accepted when undefined but not as
// full or mixed storage, and a union is refused by both record functions although its undefined
// storage is supported. An unknown shape is reported with the joined name, here
// IntArray.no_such_shape.
TEST_F(RecordStorageDeathTest, InitializedFatals) {
  Nimbratype *nest = Nt("T_nest"), *d = Nt("T_darr"), *u = Nt("T_U"), *i = Nt("T_int");
  Assertion *a = AssertionNew();
  ExprVal *addr = Var("a");
  EXPECT_EXIT(FullArrayStorageAdd(a, addr, nest, Var("v"), env()), testing::ExitedWithCode(1),
              "nested array full initializer is not supported yet");
  EXPECT_EXIT(FullArrayStorageAdd(a, addr, d, Var("v"), env()), testing::ExitedWithCode(1),
              "Unsupported array initializer element type");
  EXPECT_EXIT(FullArrayStorageAdd(a, addr, i, Var("v"), env()), testing::ExitedWithCode(1),
              "expected array type");
  EXPECT_EXIT(MixedArrayStorageAdd(a, addr, nest, Var("v"), env()), testing::ExitedWithCode(1),
              "nested mixed array storage is not supported yet");
  EXPECT_EXIT(RecordWholeStorageAdd(a, addr, u, Var("v"), env()), testing::ExitedWithCode(1),
              "whole record storage currently supports struct only");
  EXPECT_EXIT(RecordFieldStorageAdd(a, addr, u, Var("v"), env()), testing::ExitedWithCode(1),
              "record field storage currently supports struct only");
  EXPECT_EXIT(ArrayShapePredId(d->array.element, env(), "full"), testing::ExitedWithCode(1),
              "Unsupported array predicate element type");
  EXPECT_EXIT(RecordArrayShapePredId(i, env(), "full"), testing::ExitedWithCode(1),
              "expected struct/union type");
  EXPECT_EXIT(ArrayShapePredId(i, env(), "no_such_shape"), testing::ExitedWithCode(1),
              "array predicate IntArray.no_such_shape is not registered");
  ExprValFree(addr);
  AssertionFree(a);
  NimbratypeFree(nest);
  NimbratypeFree(d);
  NimbratypeFree(u);
  NimbratypeFree(i);
}

}  // namespace

// The queries of the release of storage, over the same shapes.
namespace {

// Looks for one term inside another, in each kind of operand a term can have: field base, offset
// base and index, unary and binary operands, call arguments and element index. Release relies on
// the answer to tell whether storage at an address is still around, so a position left out of the
// search would hide a leftover.
TEST_F(RecordStorageTest, ExprValMentionsTable) {
  int32_t fid = FieldId(Record("T_A"), "n");
  auto plus = [](ExprVal *l, ExprVal *r) { return ExprValNewBinop(EXPR_BINOP_ADD, l, r); };
  struct Row {
    const char *name;
    ExprVal *term;
    int32_t mentions;
  };
  Row rows[] = {
      {"the address itself", Var("a"), 1},
      {"another variable", Var("b"), 0},
      {"a constant", ExprValNewConst(7), 0},
      {"field address", ExprValNewFieldAddr(Var("a"), fid), 1},
      {"field address of another base", ExprValNewFieldAddr(Var("b"), fid), 0},
      {"pointer offset base", ExprValNewPtrOffset(Var("a"), ExprValNewConst(1), NimbratypeInt(0)),
       1},
      {"pointer offset index", ExprValNewPtrOffset(Var("b"), Var("a"), NimbratypeInt(0)), 1},
      {"unary operand", ExprValNewUnop(EXPR_UNOP_NEG, Var("a")), 1},
      {"binary right operand", plus(Var("b"), Var("a")), 1},
      {"binary without it", plus(Var("b"), ExprValNewConst(1)), 0},
      {"application argument",
       ExprValNewApp(VarId("f"), PolyTypeListNew(), ExprValListAppend(Var("a"), ExprValListNew())),
       1},
      {"element access", ExprValNewIndex(Var("l"), Var("a")), 1},
      {"element access without it", ExprValNewIndex(Var("l"), Var("b")), 0},
  };
  // This term is a different object from the ones inside the rows, so a match has to come from
  // comparing terms and not pointers.
  ExprVal *a = Var("a");
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ExprValMentions(row.term, a), row.mentions);
    ExprValFree(row.term);
  }
  // A longer address is not mentioned by its own base.
  ExprVal *field = ExprValNewFieldAddr(Var("a"), fid);
  // The search goes one way: &(a->n) contains a, but a does not contain &(a->n).
  EXPECT_EQ(ExprValMentions(a, field), 0);
  ExprValFree(field);
  ExprValFree(a);
}

// RecordWholePredRemove returns the state itself after taking out a record predicate at the
// address and null when there was none to take. It accepts both the initialized P at b and the
// undefined N at c, but leaves the array predicate at a alone, and a second call for c finds
// nothing.
TEST_F(RecordStorageTest, MentionsAndWholeRecordRemoval) {
  Nimbratype *arr = Nt("T_arr"), *p = Nt("T_P"), *n = Nt("T_N");
  Assertion *state = AssertionNew();
  ExprVal *a = Var("a"), *b = Var("b"), *c = Var("c"), *d = Var("d");
  ArrayUndefStorageAdd(state, a, arr, env());           // a built-in array predicate at a
  RecordWholeStorageAdd(state, b, p, Var("v"), env());  // an initialized record at b
  RecordUndefStorageAdd(state, c, n, env());            // an undefined record at c
  EXPECT_EQ(AssertionMentionsAddress(state, a), 1);
  EXPECT_EQ(AssertionMentionsAddress(state, b), 1);
  EXPECT_EQ(AssertionMentionsAddress(state, d), 0);
  // The value of a record atom counts as well: the predicate's arguments are all looked at.
  ExprVal *v = Var("v");
  EXPECT_EQ(AssertionMentionsAddress(state, v), 1);
  ExprValFree(v);
  // Not a whole-record predicate: the array stays.
  EXPECT_EQ(RecordWholePredRemove(state, a, env()), nullptr);
  EXPECT_EQ(RecordWholePredRemove(state, d, env()), nullptr);
  EXPECT_EQ(RecordWholePredRemove(state, b, env()), state);
  EXPECT_EQ(AssertionMentionsAddress(state, b), 0);
  EXPECT_EQ(RecordWholePredRemove(state, c, env()), state);
  EXPECT_EQ(AssertionMentionsAddress(state, c), 0);
  EXPECT_EQ(AssertionMentionsAddress(state, a), 1);
  EXPECT_EQ(RecordWholePredRemove(state, c, env()), nullptr);
  for (ExprVal *e : {a, b, c, d}) ExprValFree(e);
  NimbratypeFree(arr);
  NimbratypeFree(p);
  NimbratypeFree(n);
  AssertionFree(state);
}

}  // namespace

// Copy specifications for sources held undefined, mixed and full.
namespace {

std::string SpecText(const FuncSpec *spec, SymbolEnv *env) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buf, &size);
  // The stream has to be closed before buf is read: open_memstream sets the buffer pointer and
  // size on a flush or close. The buffer then belongs to the caller and is freed after the copy.
  FPrintFuncSpecBasic(out, spec, env);
  fclose(out);
  std::string s = buf;
  free(buf);
  return s;
}

// The copy specification depends on how the source is held. Undefined cells give an undefined
// target and no With variables; full and mixed arrays give the target the same shape and contents
// as the source. The source storage appears again in Ensure, so a copy does not use it up.
TEST_F(RecordStorageTest, CopySpecifications) {
  enum Source { UNDEF_WHOLE, FIELDS_UNDEF, FIELDS_FULL, FIELDS_MIXED, NO_STATE };
  struct Row {
    const char *name;
    const char *alias;
    Source source;
    uint64_t with_count;
    const char *expected;
  };
  const Row rows[] = {
      {"undefined whole source", "T_A", UNDEF_WHOLE, 0,
       "WithT: With: Require:\nexists s d ,\nIntArray.undef_full(&(d->arr), 4) "
       "*\nIntArray.undef_full(&(s->arr), 4) *\nhas_permission ( &(d->n) , I32 ) *\nhas_permission "
       "( &(s->n) , I32 )Ensure:\nexists s d ,\nIntArray.undef_full(&(d->arr), 4) "
       "*\nIntArray.undef_full(&(s->arr), 4) *\nhas_permission ( &(d->n) , I32 ) *\nhas_permission "
       "( &(s->n) , I32 )ret_value: void\n"},
      {"undefined field cells", "T_A", FIELDS_UNDEF, 0,
       "WithT: With: Require:\nexists s d ,\nIntArray.undef_full(&(d->arr), 4) "
       "*\nIntArray.undef_full(&(s->arr), 4) *\nhas_permission ( &(d->n) , I32 ) *\nhas_permission "
       "( &(s->n) , I32 )Ensure:\nexists s d ,\nIntArray.undef_full(&(d->arr), 4) "
       "*\nIntArray.undef_full(&(s->arr), 4) *\nhas_permission ( &(d->n) , I32 ) *\nhas_permission "
       "( &(s->n) , I32 )ret_value: void\n"},
      {"full array field", "T_A", FIELDS_FULL, 2,
       "WithT: With: record_n record_arr Require:\nexists s d ,\nIntArray.undef_full(&(d->arr), 4) "
       "*\nIntArray.full(&(s->arr), 4, record_arr) *\nhas_permission ( &(d->n) , I32 ) *\nstore ( "
       "&(s->n) , I32 , record_n )Ensure:\nexists s d ,\nIntArray.full(&(d->arr), 4, record_arr) "
       "*\nIntArray.full(&(s->arr), 4, record_arr) *\nstore ( &(d->n) , I32 , record_n ) *\nstore "
       "( &(s->n) , I32 , record_n )ret_value: void\n"},
      {"mixed array field", "T_A", FIELDS_MIXED, 2,
       "WithT: With: record_n record_arr_mixed Require:\nexists s d "
       ",\nIntArray.undef_full(&(d->arr), 4) *\nIntArray.mixed_full(&(s->arr), 4, "
       "record_arr_mixed) *\nhas_permission ( &(d->n) , I32 ) *\nstore ( &(s->n) , I32 , record_n "
       ")Ensure:\nexists s d ,\nIntArray.mixed_full(&(d->arr), 4, record_arr_mixed) "
       "*\nIntArray.mixed_full(&(s->arr), 4, record_arr_mixed) *\nstore ( &(d->n) , I32 , record_n "
       ") *\nstore ( &(s->n) , I32 , record_n )ret_value: void\n"},
      {"initialized struct without a state", "T_P", NO_STATE, 2,
       "WithT: With: record_x record_y Require:\nexists s d ,\nhas_permission ( &(d->y) , I32 ) "
       "*\nstore ( &(s->y) , I32 , record_y ) *\nhas_permission ( &(d->x) , I32 ) *\nstore ( "
       "&(s->x) , I32 , record_x )Ensure:\nexists s d ,\nstore ( &(d->y) , I32 , record_y ) "
       "*\nstore ( &(s->y) , I32 , record_y ) *\nstore ( &(d->x) , I32 , record_x ) *\nstore ( "
       "&(s->x) , I32 , record_x )ret_value: void\n"},
      {"union copies its first member", "T_U", NO_STATE, 2,
       "WithT: With: record_n record_arr Require:\nexists s d "
       ",\nIntArray.undef_full(&(&(d->a)->arr), 4) *\nIntArray.full(&(&(s->a)->arr), 4, "
       "record_arr) *\nhas_permission ( &(&(d->a)->n) , I32 ) *\nstore ( &(&(s->a)->n) , I32 , "
       "record_n )Ensure:\nexists s d ,\nIntArray.full(&(&(d->a)->arr), 4, record_arr) "
       "*\nIntArray.full(&(&(s->a)->arr), 4, record_arr) *\nstore ( &(&(d->a)->n) , I32 , record_n "
       ") *\nstore ( &(&(s->a)->n) , I32 , record_n )ret_value: void\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Nimbratype *t = Nt(row.alias);
    ExprVal *s = Var("s"), *d = Var("d");
    Assertion *state = AssertionNew();
    RecordInfo *arec = Record("T_A");
    ExprVal *sn = ExprValNewFieldAddr(ExprValDeepCopy(s), FieldId(arec, "n"));
    ExprVal *sarr = ExprValNewFieldAddr(ExprValDeepCopy(s), FieldId(arec, "arr"));
    Nimbratype *arr = Nt("T_arr");
    switch (row.source) {
      case UNDEF_WHOLE:
        RecordUndefStorageAdd(state, s, t, env());
        break;
      case FIELDS_UNDEF:
        // The same undefined storage as in the row before, but already split into fields. Both
        // rows expect the same text, since the specification describes the cells and not the
        // predicate they came from.
        RecordFieldsUndefAdd(state, s, arec, 0, env());
        break;
      case FIELDS_FULL:
      case FIELDS_MIXED:
        if (row.source == FIELDS_FULL) {
          FullArrayStorageAdd(state, sarr, arr, Var("l"), env());
        } else {
          MixedArrayStorageAdd(state, sarr, arr, Var("l"), env());
        }
        // Adds the cell of n beside the array, so that both fields of A are covered. Its value k
        // and the array's l don't show up in the expected text: the specification uses its own
        // variables record_n and record_arr, which is also why with_count is 2.
        state->sep_list = SepListPrepend(
            SepNewDataAt(ExprValDeepCopy(sn), NimbratypeInt(0), Var("k")), state->sep_list);
        break;
      case NO_STATE:
        break;
    }
    // Without a state there is nothing to tell how the source is held, so the other constructor is
    // used, which takes the source as fully initialized.
    FuncSpec *spec = row.source == NO_STATE ? RecordCopySpecInitialized(d, s, t, env())
                                            : RecordCopySpecNew(state, d, s, t, env());
    EXPECT_EQ(spec->with_count, row.with_count);
    EXPECT_EQ(Plain(SpecText(spec, env())), row.expected);
    FuncSpecFree(spec);
    NimbratypeFree(arr);
    NimbratypeFree(t);
    for (ExprVal *e : {s, d, sn, sarr}) ExprValFree(e);
    AssertionFree(state);
  }
}

// Storing a whole value turns the undefined predicate at d into StructPredP(d, v). The value is
// supplied by the caller and not read from memory, so there are no With variables and v is bound
// in Ensure alone.
TEST_F(RecordStorageTest, ValueStoreSpecification) {
  Nimbratype *p = Nt("T_P");
  ExprVal *d = Var("d");
  FuncSpec *spec = RecordValueStoreSpec(d, Var("v"), p, env());
  EXPECT_EQ(spec->with_count, 0u);
  EXPECT_EQ(Plain(SpecText(spec, env())),
            "WithT: With: Require:\nexists d ,\nUndefStructPredP(d)Ensure:\nexists d v "
            ",\nStructPredP(d, v)ret_value: void\n");
  FuncSpecFree(spec);
  ExprValFree(d);
  NimbratypeFree(p);
}

TEST_F(RecordStorageDeathTest, ValueStoreOfUnion) {
  Nimbratype *u = Nt("T_U");
  ExprVal *d = Var("d");
  EXPECT_EXIT(RecordValueStoreSpec(d, Var("v"), u, env()), testing::ExitedWithCode(1),
              "whole record value initializer currently supports struct only");
  ExprValFree(d);
  NimbratypeFree(u);
}

}  // namespace

namespace {

// The variable has to be declared in both branches of the list, since either may go on to use the
// returned record. The two results share the name record_return and differ in their ids, so code
// that looks them up by printed name can't tell them apart.
TEST_F(RecordStorageTest, RecordReturnVariables) {
  AssertionList *branches =
      AssertionListPrepend(AssertionNew(), AssertionListPrepend(AssertionNew(), nullptr));
  ExprVal *r1 = RecordReturnVarNew(branches, env());
  ExprVal *r2 = RecordReturnVarNew(branches, env());
  EXPECT_FALSE(ExprValEqual(r1, r2));  // every materialisation gets its own
  for (ExprVal *r : {r1, r2}) {
    LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(r->app.ref.value), env());
    ASSERT_NE(var, nullptr);
    EXPECT_STREQ(var->name, "record_return");
    EXPECT_EQ(var->category, LOGIC_GEN_EXISTS);
    for (AssertionList *n = branches; n != nullptr; n = n->next) {
      EXPECT_NE(AssertionFindBinder(n->assertion, var->id), nullptr);
    }
  }
  ExprValFree(r1);
  ExprValFree(r2);
  AssertionListFree(branches);
}

TEST_F(RecordStorageTest, ArrayFieldsTriggered) {
  // Only the element types of arrays inside the type are marked.
  Nimbratype *w = Nt("T_W"), *n = Nt("T_N");
  // W goes first because the loop below needs a table without marks. W has a nested struct but no
  // array, so the whole table must still be clear; N then sets entry 5 through the int array in
  // its nested A.
  RecordMarkArrayFieldsTriggered(w, env());
  for (int32_t i = 0; i < ARRAY_BUILTIN_TYPE_COUNT; i++)
    EXPECT_EQ(isArrayBuiltinTriggered(env(), i), 0) << i;
  RecordMarkArrayFieldsTriggered(n, env());
  EXPECT_EQ(isArrayBuiltinTriggered(env(), 5), 1);
  EXPECT_EQ(isArrayBuiltinTriggered(env(), 1), 0);
  NimbratypeFree(w);
  NimbratypeFree(n);
}

}  // namespace
