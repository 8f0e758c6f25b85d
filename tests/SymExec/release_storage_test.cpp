// Releasing the storage of locals, compound literals and temporary records
// at the end of their lifetime, over every shape a state can hold it in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Trans/Cexpr.h"
#include "SymExec/middle_end/RecordStorage.h"
#include "SymExec/middle_end/ReleaseStorage.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "SymExec/middle_end/SymState.h"
#include "assertions/assertion.h"
#include "assertions/basic_format.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "assertions/state_list.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "strategy/strategy_load.h"
#include "tests/SymExec/spec_apply_fixture.h"
#include "tests/common/child_run.h"

namespace {

using spec_apply_test::SpecWorld;

// Declarations for the release tests. U has a struct as first member and an int as second, so a
// release can meet storage that belongs to either. The two functions carry specifications for the
// return checks: keeps returns nothing and demands an empty state, while ret must define __return.
const char *const kShapes = R"(
enum E { E0, E1 };
struct P { int x; int y; };
struct A { int n; int arr[4]; };
union U { struct P p; int z; };
typedef int T_int;
typedef int *T_ptr;
typedef int T_arr[4];
typedef unsigned char T_uc[4];
typedef enum E T_enum[3];
typedef struct P T_recarr[5];
typedef int T_nest[2][3];
typedef struct P T_P;
typedef struct A T_A;
typedef union U T_U;

void keeps(int *p)
  /*@ Require emp
      Ensure emp */;

int ret(int x)
  /*@ Require emp
      Ensure __return == x */;
)";

// The helpers are public because the table rows hold lambdas that build states through a
// ReleaseTest pointer from outside the class. Most helpers take over the terms they are given, so
// a term that is needed again has to be copied first.
class ReleaseTest : public ::testing::Test {
 public:
  // The world comes first, since the strategies are loaded into its environment. They are needed
  // because a release applies specifications, and these have to match storage that the state may
  // hold in another form.
  void SetUp() override {
    world_ = new SpecWorld(kShapes, false);
    loadBuiltinStrategies(env());
    VcCheckInstallHooks();
  }
  void TearDown() override {
    // The checks are reset while the environment still exists, and the world is deleted after
    // that.
    VcCheckReset();
    delete world_;
  }

  SymbolEnv *env() { return world_->env(); }
  CType *Type(const char *alias) {
    TypeAliasInfo *info = EnvLookupTypeAlias(alias, env());
    if (info == nullptr) abort();
    return info->ctype;
  }
  Nimbratype *Nt(const char *alias) { return TransType(Type(alias)); }
  // A logic variable of type Z (one per name).
  ExprVal *Var(const char *name) {
    auto it = vars_.find(name);
    if (it == vars_.end()) {
      LogicVar *v = EnvNewLogicVar(LOGIC_GEN_EXISTS, name, env());
      LogicVarTypeSet(v, nullptr, EnvPolyTypeZ(&env()->tables));
      it = vars_.emplace(name, v->id).first;
    }
    return ExprValNewVar(it->second);
  }
  // A logic variable typed with the C type's logic type (one per name).
  ExprVal *TypedVar(const char *name, const char *alias) {
    auto it = vars_.find(name);
    if (it == vars_.end()) {
      LogicVar *v = EnvNewLogicVar(LOGIC_GEN_EXISTS, name, env());
      LogicVarTypeSet(v, nullptr, EnvPolyTypeOfCType(Type(alias), env()));
      it = vars_.emplace(name, v->id).first;
    }
    return ExprValNewVar(it->second);
  }
  int32_t VarId(const char *name) {
    ExprVal *v = Var(name);
    int32_t id = static_cast<int32_t>(v->app.ref.value);
    ExprValFree(v);
    return id;
  }
  // A local program variable of the alias' type; its address is "<name>_p".
  int32_t Local(const char *name, const char *alias) {
    ProgVar *v = EnvNewLocalProgVar(name, Type(alias), env());
    locals_[v->id] = v->addr_id;
    return v->id;
  }
  // Works for ids that came from Local; at() throws for others instead of making up an address.
  ExprVal *Addr(int32_t local) { return ExprValNewVar(locals_.at(local)); }
  // Binds the local to its address in the state's table.
  void Bind(Assertion *a, int32_t local) {
    ExprVal *addr = Addr(local);
    LocalInsert(local, addr, a->local_list);
    ExprValFree(addr);
  }
  // Binds in the order given, which makes the last one the newest. LocalsReleaseAllNewestFirst
  // depends on that order.
  Assertion *State(std::initializer_list<int32_t> bound) {
    Assertion *a = AssertionNew();
    for (int32_t l : bound) Bind(a, l);
    return a;
  }
  // Prepends, so the atom pushed last is printed first by Seps.
  void Push(Assertion *a, Sep *sep) { a->sep_list = SepListPrepend(sep, a->sep_list); }
  void Undef(Assertion *a, ExprVal *addr, const char *alias) {
    Push(a, StoragePredNew(addr, Type(alias), 0, nullptr, nullptr, env()));
  }
  void Init(Assertion *a, ExprVal *addr, const char *alias, ExprVal *value) {
    Push(a, StoragePredNew(addr, Type(alias), 1, value, nullptr, env()));
  }
  void DeclareExist(Assertion *a, const char *name) {
    AssertionDeclareExistVar(a, VarId(name), env());
  }
  int32_t Pred(const char *name) {
    LogicVar *v = EnvLookupLogicVar(name, env());
    if (v == nullptr) abort();
    return v->id;
  }
  // The arguments keep the order in which they are written, as the text IntArray.undef_full((&x),
  // 3) in the failure test confirms. The terms go over to the atom.
  void PredAt(Assertion *a, const char *name, std::vector<ExprVal *> args) {
    ExprValList *list = ExprValListNew();
    for (ExprVal *e : args) list = ExprValListAppend(e, list);
    Push(a, SepNewPred(Pred(name), PolyTypeListNew(), list));
  }
  // The step type is int whatever the base points to, so element 2 of a record array prints as
  // pointer_offset(r_p, 2, I32). Expected strings have to be written that way.
  ExprVal *Offset(ExprVal *base, int i) {
    return ExprValNewPtrOffset(base, ExprValNewConst(static_cast<uint64_t>(i)), NimbratypeInt(0));
  }
  ExprVal *Field(ExprVal *base, const char *record, const char *field) {
    RecordInfo *r = CTypeResolveAlias(Type(record))->record;
    for (FieldInfo *f = r->fields; f != nullptr; f = f->next) {
      if (std::string(f->name) == field) return ExprValNewFieldAddr(base, f->id);
    }
    abort();
  }
  // The separation atoms as printed, in list order, without numeric suffixes.
  std::string Seps(Assertion *a) {
    std::string out;
    for (SepList *n = a->sep_list; n != nullptr; n = n->next) {
      char *t = SepToStrBasic(n->sep, env());
      if (!out.empty()) out += " ; ";
      out += t != nullptr ? t : "";
      free(t);
    }
    return Plain(out);
  }
  static std::string Plain(const std::string &text) {
    return std::regex_replace(text, std::regex("([A-Za-z])_[0-9]+"), "$1");
  }
  std::string Ids(const BinderGroup *group) {
    std::string out;
    for (size_t i = 0; i < BinderGroupSize(group); i++) {
      if (!out.empty()) out += " ";
      // The cast is there because BinderGroupAt takes a non-const group; the name is just read.
      out += Plain(BinderGroupAt(const_cast<BinderGroup *>(group), i)->name);
    }
    return out;
  }

  SpecWorld *world_ = nullptr;
  std::map<std::string, int32_t> vars_;
  // From a local's id to the id of its address variable.
  std::map<int32_t, int32_t> locals_;
};
using ReleaseDeathTest = ReleaseTest;

// ---- RemoveMemPermission --------------------------------------------------------

struct RemoveRow {
  const char *name;
  const char *alias;
  // Builds the storage of the local at its address in the state.
  std::function<void(ReleaseTest *, Assertion *, int32_t)> build;
};

// Builds the storage of a local x in many forms, releases it, and expects the cell of a second
// local to be all that remains. A form that a release fails to recognise would end the process,
// and one that it recognises in part would leave an atom behind and change the text.
TEST_F(ReleaseTest, RemoveMemPermissionEveryShape) {
  const RemoveRow rows[] = {
      {"IntUndefined", "T_int",
       [](ReleaseTest *t, Assertion *a, int32_t x) { t->Undef(a, t->Addr(x), "T_int"); }},
      {"IntInitialized", "T_int",
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         t->Init(a, t->Addr(x), "T_int", ExprValNewConst(3));
       }},
      {"Pointer", "T_ptr",
       [](ReleaseTest *t, Assertion *a, int32_t x) { t->Undef(a, t->Addr(x), "T_ptr"); }},
      {"IntArrayUndefined", "T_arr",
       [](ReleaseTest *t, Assertion *a, int32_t x) { t->Undef(a, t->Addr(x), "T_arr"); }},
      {"IntArrayFull", "T_arr",
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         t->Init(a, t->Addr(x), "T_arr", t->Var("l"));
       }},
      {"UCharArray", "T_uc",
       [](ReleaseTest *t, Assertion *a, int32_t x) { t->Undef(a, t->Addr(x), "T_uc"); }},
      {"EnumArray", "T_enum",
       [](ReleaseTest *t, Assertion *a, int32_t x) { t->Undef(a, t->Addr(x), "T_enum"); }},
      {"RecordArrayWhole", "T_recarr",
       [](ReleaseTest *t, Assertion *a, int32_t x) { t->Undef(a, t->Addr(x), "T_recarr"); }},
      {"RecordArraySplit", "T_recarr",
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         // One element taken out as its own record, the rest as missing_i.
         t->PredAt(a, "StructPArray.missing_i",
                   {t->Addr(x), ExprValNewConst(1), ExprValNewConst(0), ExprValNewConst(5),
                    t->Var("l")});
         // The array is held in three pieces: the predicate without element 1, element 1 as a
         // whole record, and field x of element 2 as a cell. Everything found under the array's
         // address goes, in contrast to arrays of built-in elements, for which
         // ArrayReleasedWholeOrFails expects a failure.
         t->Init(a, t->Offset(t->Addr(x), 1), "T_P", t->Var("v"));
         t->Init(a, t->Field(t->Offset(t->Addr(x), 2), "T_P", "x"), "T_int", t->Var("w"));
       }},
      {"NestedArray", "T_nest",
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         Nimbratype *type = t->Nt("T_nest");
         ExprVal *addr = t->Addr(x);
         // Nested arrays are added through ArrayUndefStorageAdd because StoragePredNew accepts no
         // array as element type. The local ends up with two int arrays, neither of which is a
         // predicate for the declared type.
         ArrayUndefStorageAdd(a, addr, type, t->env());
         ExprValFree(addr);
         NimbratypeFree(type);
       }},
      {"StructWholeUndefined", "T_P",
       [](ReleaseTest *t, Assertion *a, int32_t x) { t->Undef(a, t->Addr(x), "T_P"); }},
      {"StructWholeInitialized", "T_P",
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         t->Init(a, t->Addr(x), "T_P", t->Var("v"));
       }},
      {"StructFieldCellsUndefined", "T_P",
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         t->Undef(a, t->Field(t->Addr(x), "T_P", "x"), "T_int");
         t->Undef(a, t->Field(t->Addr(x), "T_P", "y"), "T_int");
       }},
      {"StructFieldCellsInitialized", "T_P",
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         t->Init(a, t->Field(t->Addr(x), "T_P", "x"), "T_int", ExprValNewConst(1));
         t->Init(a, t->Field(t->Addr(x), "T_P", "y"), "T_int", ExprValNewConst(2));
       }},
      {"StructFieldCellsMixed", "T_P",
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         t->Init(a, t->Field(t->Addr(x), "T_P", "x"), "T_int", ExprValNewConst(1));
         t->Undef(a, t->Field(t->Addr(x), "T_P", "y"), "T_int");
       }},
      {"StructWithArrayUndefined", "T_A",
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         Nimbratype *type = t->Nt("T_A");
         ExprVal *addr = t->Addr(x);
         RecordUndefStorageAdd(a, addr, type, t->env());
         ExprValFree(addr);
         NimbratypeFree(type);
       }},
      {"StructWithArraySplit", "T_A",
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         RecordInfo *r = CTypeResolveAlias(t->Type("T_A"))->record;
         ExprVal *addr = t->Addr(x);
         // Puts the fields of A into the state one by one, an int cell and an int array, where the
         // row above holds the record as one predicate.
         RecordFieldsUndefAdd(a, addr, r, 0, t->env());
         ExprValFree(addr);
       }},
      {"UnionFirstMember", "T_U",
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         Nimbratype *type = t->Nt("T_U");
         ExprVal *addr = t->Addr(x);
         RecordUndefStorageAdd(a, addr, type, t->env());
         ExprValFree(addr);
         NimbratypeFree(type);
       }},
      {"UnionSecondMember", "T_U",
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         // The union is held through z, its second member. A release that tried the first member
         // alone would not find this cell.
         t->Init(a, t->Field(t->Addr(x), "T_U", "z"), "T_int", ExprValNewConst(7));
       }},
  };
  for (const RemoveRow &row : rows) {
    SCOPED_TRACE(row.name);
    int32_t x = Local("x", row.alias);
    int32_t other = Local("o", "T_int");
    Assertion *a = State({other, x});
    row.build(this, a, x);
    // The neighbour's cell is added after x's storage and so stands first in the list, which means
    // the release has to look past an atom that is not its own.
    Init(a, Addr(other), "T_int", ExprValNewConst(9));
    // The state handed in must not be used after the call; the returned one takes its place.
    a = RemoveMemPermission(a, x, env());
    EXPECT_EQ(Seps(a), "store ( o_p , I32 , 9 )");
    ExprVal *addr = Addr(x);
    // The text above covers the atoms that are printed, and this query asks directly whether x's
    // address is still used in the state.
    EXPECT_EQ(AssertionMentionsAddress(a, addr), 0);
    // The binding stays: only LocalRelease drops it.
    EXPECT_NE(LocalFind(x, a->local_list), nullptr);
    ExprValFree(addr);
    AssertionFree(a);
  }
}

// The failures of one release, each in a child: the exact message and the
// hints, each ending its line, on standard error and nothing on standard
// output.
TEST_F(ReleaseTest, RemoveMemPermissionFailures) {
  struct Row {
    const char *name;
    const char *alias;
    bool bound;
    std::function<void(ReleaseTest *, Assertion *, int32_t)> build;
    std::string out;
    // Pieces are matched from left to right, so their order in a row is part of the test. The
    // struct without a binding expects the general message first, then the advice on bindings,
    // then the one on records.
    std::vector<std::string> err;  // pieces the diagnostic holds, in order
  };
  const std::string missing =
      "Cannot release local variable `x' when leaving its scope: its address binding is "
      "missing from the current symbolic state";
  const std::string keep =
      "Ensure assertions and loop invariants preserve the local variable's address binding. "
      "For an array accessed through a pointer alias, mention the array itself or retain an "
      "equality between the alias and the array.";
  const std::string record =
      "Check the preceding Assert and loop invariant: local record `x' is still in scope. "
      "Preserve its storage, for example StructPredP(&x, value) for initialized storage or "
      "UndefStructPredP(&x) for uninitialized storage, according to the actual state.";
  const Row rows[] = {
      {"NoBindingInt", "T_int", false, [](ReleaseTest *, Assertion *, int32_t) {}, "",
       {missing, keep}},
      {"NoBindingStruct", "T_P", false, [](ReleaseTest *, Assertion *, int32_t) {}, "",
       {missing, keep, record}},
      {"NoCell", "T_int", true, [](ReleaseTest *, Assertion *, int32_t) {}, "",
       {"Fail to Remove Memory Permission of x:", "Address found: x_p", "Current assertion is:"}},
      // A predicate of another length is not the array: the strategies
      // cannot reshape it into the declared one.
      {"ArrayOtherLength", "T_arr", true,
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         t->PredAt(a, "IntArray.undef_full", {t->Addr(x), ExprValNewConst(3)});
       },
       "",
       {"Fail to Remove Memory Permission of x:", "Address found: x_p",
        "Current assertion is:\nIntArray.undef_full((&x), 3)"}},
      // Nothing the record attempts recognise, yet storage at its address.
      {"StructInUnknownShape", "T_P", true,
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         t->PredAt(a, "IntArray.undef_full", {t->Addr(x), ExprValNewConst(2)});
       },
       "", {"RemoveMemPermission: struct/union free spec failed"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int32_t x = Local("x", row.alias);
    // A failed release ends the process, so it runs in a child and the parent reads its exit code
    // and output. What the child does to the environment is not seen by the next row.
    ChildResult r = RunInChild([&] {
      Assertion *a = row.bound ? State({x}) : State({});
      row.build(this, a, x);
      RemoveMemPermission(a, x, env());
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Plain(r.out), row.out);
    std::string err = Plain(r.err);
    size_t at = 0;
    for (const std::string &piece : row.err) {
      size_t found = err.find(piece, at);
      EXPECT_NE(found, std::string::npos) << piece << "\nin\n" << err;
      // The search moves on past a piece that was found. After a failed one it stays where it was,
      // so the remaining pieces are still looked for and reported.
      if (found != std::string::npos) at = found + piece.size();
    }
    EXPECT_TRUE(!err.empty() && err.back() == '\n') << err;
    if (err.find("Current assertion is:") != std::string::npos) {
      // Every hint ends its line: none runs into the next.
      EXPECT_EQ(err.find("Current assertion is:"), err.find("\nCurrent assertion is:") + 1) << err;
    }
  }
}

// An array is released whole or not at all: when the state holds one
// element cell beside the rest, no cell may stay behind after the release.
TEST_F(ReleaseTest, ArrayReleasedWholeOrFails) {
  int32_t x = Local("x", "T_arr");
  struct Row {
    const char *name;
    std::function<void(ReleaseTest *, Assertion *, int32_t)> build;
  };
  const Row rows[] = {
      // Element 1 taken out, the rest as undef_missing_i.
      {"MissingPlusCell",
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         // The arguments are the address, the index left out, and the bounds 0 and 4. Together
         // with the cell at offset 1 that accounts for elements 0 to 3.
         t->PredAt(a, "IntArray.undef_missing_i",
                   {t->Addr(x), ExprValNewConst(1), ExprValNewConst(0), ExprValNewConst(4)});
         t->Undef(a, t->Offset(t->Addr(x), 1), "T_int");
       }},
      // Element 0 as a cell at the array's own address, the rest as a
      // segment: the cell alone is not the array.
      {"CellAtTheAddressPlusSegment",
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         // The segment runs from 1 up to 4 and covers elements 1 to 3. The cell for element 0 has
         // the same address as the array itself, so a search by address alone could mistake it for
         // the whole.
         t->PredAt(a, "IntArray.undef_seg", {t->Addr(x), ExprValNewConst(1), ExprValNewConst(4)});
         t->Undef(a, t->Addr(x), "T_int");
       }},
      // The whole predicate goes, a stray cell at the address would stay.
      {"WholeAndStrayCell",
       [](ReleaseTest *t, Assertion *a, int32_t x) {
         t->Undef(a, t->Addr(x), "T_arr");
         t->Undef(a, t->Addr(x), "T_int");
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ChildResult r = RunInChild([&] {
      Assertion *a = State({x});
      row.build(this, a, x);
      a = RemoveMemPermission(a, x, env());
      // If the release did return, this line would put the remaining atoms on standard output, and
      // the check for empty output would show which piece was left.
      printf("released: %s\n", Seps(a).c_str());  // never reached
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Fail to Remove Memory Permission of x:" + std::to_string(x)),
              std::string::npos)
        << r.err;
  }
}

// The witnesses of a release application are checked at once: a side
// condition the solve could only assume makes the attempt fail, even though
// the application itself went through and --full-auto is on.
TEST_F(ReleaseTest, ReleaseWitnessesCheckedAtOnce) {
  int32_t x = Local("x", "T_int");
  // A release of x's cell that holds only when n is 4.
  auto spec = [&]() {
    Assertion *require = AssertionNew();
    Undef(require, Addr(x), "T_int");
    // This side condition is what separates the two rows; the memory part matches in both.
    AssertionAddProp(require, PropNewCompare(PROP_EQ, Var("n"), ExprValNewConst(4)));
    BinderGroup with;
    BinderGroupInit(&with);
    return InternalSpecNew(&with, AssertionListPrepend(require, nullptr),
                           AssertionListPrepend(AssertionNew(), nullptr), nullptr);
  };
  struct Row {
    const char *name;
    bool known;  // the state says n == 4
    bool released;
  };
  const Row rows[] = {{"Unproved", false, false}, {"Proved", true, true}};
  // A global that outlives the test, so it is set back to 0 at the end.
  ParasFullAuto = 1;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Assertion *a = State({x});
    Undef(a, Addr(x), "T_int");
    // A cell that the specification does not mention. It has to come through the release
    // untouched.
    Init(a, Var("q"), "T_int", ExprValNewConst(0));
    if (row.known) AssertionAddProp(a, PropNewCompare(PROP_EQ, Var("n"), ExprValNewConst(4)));
    FuncSpec *f = spec();
    // The application alone accepts the state, recording the assumption.
    ExprValList *no_args = ExprValListNew();
    // Works on a copy, since the same state is needed again for ReleaseSpecApply below.
    SpecApplyResult *applied = ApplyFuncSpec(AssertionDeepCopy(a), env(), nullptr, f, nullptr,
                                             no_args, APPLY_MODE_MEMORY, nullptr);
    ASSERT_NE(applied, nullptr);
    // A partial solve is present in both rows, even when the state contains n == 4, so its
    // presence does not yet mean failure. The condition still has to be checked against the state.
    EXPECT_NE(applied->res->witnesses->partial_solve, nullptr);
    SpecApplyResultFree(applied);
    ExprValListFree(no_args);

    Assertion *post = ReleaseSpecApply(a, f, env());
    EXPECT_EQ(post != nullptr, row.released);
    if (post != nullptr) { EXPECT_EQ(Seps(post), "store ( q , I32 , 0 )"); }
    EXPECT_EQ(ParasFullAuto, 1);  // restored after the check
    // In the unproved row post is null, and AssertionFree is called with it all the same.
    AssertionFree(post);
    FuncSpecFree(f);
    AssertionFree(a);
  }
  ParasFullAuto = 0;
}

// Each release attempt on its own: which shapes it takes and which it
// leaves to the next attempt.
TEST_F(ReleaseTest, ReleaseAttempts) {
  int32_t s = Local("s", "T_P");
  int32_t u = Local("u", "T_U");
  CType *p = Type("T_P");
  CType *un = Type("T_U");
  RecordInfo *union_record = CTypeResolveAlias(un)->record;
  // The second member of U, given to RecordFieldsFreeSpec to choose that member. For the struct
  // the same argument is null.
  const FieldInfo *z = union_record->fields->next;
  using Attempt = std::function<Assertion *(ReleaseTest *, Assertion *)>;
  struct Row {
    const char *name;
    std::function<void(ReleaseTest *, Assertion *)> build;
    Attempt attempt;
    bool released;
  };
  auto undef_whole = [s](ReleaseTest *t, Assertion *a) { t->Undef(a, t->Addr(s), "T_P"); };
  auto init_whole = [s](ReleaseTest *t, Assertion *a) {
    // TypedVar gives the value the logic type of the struct, where Var would give it type Z.
    t->Init(a, t->Addr(s), "T_P", t->TypedVar("pv", "T_P"));
    t->DeclareExist(a, "pv");
  };
  auto undef_cells = [s](ReleaseTest *t, Assertion *a) {
    t->Undef(a, t->Field(t->Addr(s), "T_P", "x"), "T_int");
    t->Undef(a, t->Field(t->Addr(s), "T_P", "y"), "T_int");
  };
  auto init_cells = [s](ReleaseTest *t, Assertion *a) {
    t->Init(a, t->Field(t->Addr(s), "T_P", "x"), "T_int", ExprValNewConst(1));
    t->Init(a, t->Field(t->Addr(s), "T_P", "y"), "T_int", ExprValNewConst(2));
  };
  // Wraps RecordPredFreeSpec, which looks for one predicate covering the record. The attempt
  // leaves the address term to its caller, so the wrapper frees it after the call; the two
  // wrappers below do the same.
  auto pred = [s, p](int32_t initialized) -> Attempt {
    return [s, p, initialized](ReleaseTest *t, Assertion *a) {
      ExprVal *addr = t->Addr(s);
      Assertion *post = RecordPredFreeSpec(a, addr, p, t->env(), initialized);
      ExprValFree(addr);
      return post;
    };
  };
  auto fields = [s, p](int32_t initialized) -> Attempt {
    return [s, p, initialized](ReleaseTest *t, Assertion *a) {
      ExprVal *addr = t->Addr(s);
      Assertion *post = RecordFieldsFreeSpec(a, addr, p, nullptr, t->env(), 0, initialized);
      ExprValFree(addr);
      return post;
    };
  };
  // RecordCellsFreeSpec takes whatever is held at the record, be it the whole predicate or
  // separate cells. The flag decides what an empty find means: with strict 1 the result is null,
  // with 0 it counts as released.
  auto cells = [s, p](int32_t strict) -> Attempt {
    return [s, p, strict](ReleaseTest *t, Assertion *a) {
      ExprVal *addr = t->Addr(s);
      Assertion *post = RecordCellsFreeSpec(a, addr, p, t->env(), strict);
      ExprValFree(addr);
      return post;
    };
  };
  const Row rows[] = {
      {"PredUndefinedOnUndefined", undef_whole, pred(0), true},
      {"PredInitializedOnInitialized", init_whole, pred(1), true},
      {"PredInitializedOnUndefined", undef_whole, pred(1), false},
      {"FieldsUndefinedOnUndefinedCells", undef_cells, fields(0), true},
      {"FieldsInitializedOnInitializedCells", init_cells, fields(1), true},
      {"FieldsInitializedOnUndefinedCells", undef_cells, fields(1), false},
      {"FieldsOnWholePredicateMissing", [](ReleaseTest *, Assertion *) {}, fields(0), false},
      {"CellsOfWholePredicate", init_whole, cells(1), true},
      {"CellsOfFieldCells", init_cells, cells(1), true},
      {"CellsNothingStrict", [](ReleaseTest *, Assertion *) {}, cells(1), false},
      {"CellsNothingNotStrict", [](ReleaseTest *, Assertion *) {}, cells(0), true},
      {"UnionSecondMemberInitialized",
       [u](ReleaseTest *t, Assertion *a) {
         t->Init(a, t->Field(t->Addr(u), "T_U", "z"), "T_int", ExprValNewConst(7));
       },
       [u, un, z](ReleaseTest *t, Assertion *a) {
         ExprVal *addr = t->Addr(u);
         Assertion *post = RecordFieldsFreeSpec(a, addr, un, z, t->env(), 0, 1);
         ExprValFree(addr);
         return post;
       },
       true},
      {"UnionSecondMemberUndefined",
       [u](ReleaseTest *t, Assertion *a) {
         // The cell is initialized with 7 while the attempt asks for undefined storage. It is
         // still released, because a cell with a known value also grants the permission to it.
         t->Init(a, t->Field(t->Addr(u), "T_U", "z"), "T_int", ExprValNewConst(7));
       },
       [u, un, z](ReleaseTest *t, Assertion *a) {
         ExprVal *addr = t->Addr(u);
         Assertion *post = RecordFieldsFreeSpec(a, addr, un, z, t->env(), 0, 0);
         ExprValFree(addr);
         return post;
       },
       true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Assertion *a = State({s, u});
    row.build(this, a);
    Init(a, Var("q"), "T_int", ExprValNewConst(0));
    // Taken before the attempt, so that the comparison below catches a change to the input state,
    // whether the attempt succeeded or not.
    std::string before = Seps(a);
    Assertion *post = row.attempt(this, a);
    EXPECT_EQ(post != nullptr, row.released);
    if (post != nullptr) {
      EXPECT_NE(post, a);
      EXPECT_EQ(Seps(post), "store ( q , I32 , 0 )");
    }
    EXPECT_EQ(Seps(a), before);  // the state read stays as it was
    AssertionFree(post);
    AssertionFree(a);
  }
}

// Checks which atoms count as part of a record or array at a given address, and then the tests on
// single atoms behind that choice. The state mixes storage of a struct, a record array and an int
// array, so each row also shows that the others' atoms are passed over.
TEST_F(ReleaseTest, CollectingRecordCells) {
  int32_t s = Local("s", "T_P");
  int32_t r = Local("r", "T_recarr");
  int32_t i = Local("i", "T_arr");
  Assertion *a = State({});
  ExprVal *sp = Addr(s), *rp = Addr(r), *ip = Addr(i);
  // Just y is present, so the collection for s holds one cell. A member without storage is left
  // out and causes no failure.
  Init(a, Field(Addr(s), "T_P", "y"), "T_int", ExprValNewConst(2));
  Undef(a, Addr(r), "T_recarr");
  Init(a, Offset(Addr(r), 2), "T_P", Var("v"));
  Init(a, Field(Offset(Addr(r), 3), "T_P", "x"), "T_int", ExprValNewConst(3));
  Undef(a, Addr(i), "T_arr");
  Undef(a, Addr(i), "T_uc");  // another element family at the same address
  Undef(a, Offset(Addr(i), 1), "T_int");
  struct Row {
    const char *name;
    ExprVal *addr;
    const char *alias;
    const char *expected;
  };
  const Row rows[] = {
      {"StructByMembers", sp, "T_P", "store ( &(s_p->y) , I32 , 2 )"},
      {"RecordArray", rp,
       "T_recarr",
       "StructPArray.undef_full(r_p, 5) ; StructPredP(pointer_offset(r_p, 2, I32), v) ; "
       "store ( &(pointer_offset(r_p, 3, I32)->x) , I32 , 3 )"},
      {"IntArrayFamilyOnly", ip, "T_arr",
       "IntArray.undef_full(i_p, 4) ; has_permission ( pointer_offset(i_p, 1, I32) , I32 )"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Assertion *target = AssertionNew();
    // Copies the matching atoms into target, which is freed in each round while the state is used
    // again. The copies come out in the reverse of the state's list order: the array predicate of
    // r was pushed first, stands behind its element atoms in the state, and is printed first here.
    RecordCellsCollect(target, a, row.addr, Type(row.alias), env());
    EXPECT_EQ(Seps(target), row.expected);
    AssertionFree(target);
  }
  // Predicate tests on single atoms.
  Sep *whole = StoragePredNew(ExprValDeepCopy(sp), Type("T_P"), 0, nullptr, nullptr, env());
  Sep *inner = StoragePredNew(Offset(ExprValDeepCopy(sp), 1), Type("T_P"), 0, nullptr, nullptr,
                              env());
  Sep *shape = StoragePredNew(ExprValDeepCopy(rp), Type("T_recarr"), 0, nullptr, nullptr, env());
  EXPECT_EQ(RecordPredAt(whole, Type("T_P"), sp, 0, env()), 1);
  EXPECT_EQ(RecordPredAt(inner, Type("T_P"), sp, 0, env()), 0);
  // The flag widens the test from the exact address to places inside it: the record at offset 1
  // from s does not match with 0 and does match with 1.
  EXPECT_EQ(RecordPredAt(inner, Type("T_P"), sp, 1, env()), 1);
  EXPECT_EQ(RecordPredAt(whole, Type("T_A"), sp, 0, env()), 0);
  EXPECT_EQ(RecordArrayShapeAt(shape, Type("T_P"), rp, env()), 1);
  EXPECT_EQ(RecordArrayShapeAt(shape, Type("T_A"), rp, env()), 0);
  // A record predicate is not an array shape, even when the record type and the address are both
  // right.
  EXPECT_EQ(RecordArrayShapeAt(whole, Type("T_P"), sp, env()), 0);
  EXPECT_EQ(RecordArrayShapeId(Type("T_P"), env(), "undef_full"),
            static_cast<int32_t>(shape->pred.ref.value));
  SepFree(whole);
  SepFree(inner);
  SepFree(shape);
  ExprValFree(sp);
  ExprValFree(rp);
  ExprValFree(ip);
  AssertionFree(a);
}

// ---- Scopes and the whole table -----------------------------------------------------

// A frame built by hand: locals newest first, as a block lists them.
struct Frame {
  ExecStateScope scope{};
  std::vector<CVarEntry *> entries;
  Frame(int32_t id, std::initializer_list<std::pair<int32_t, Nimbratype *>> locals,
        std::initializer_list<uint32_t> givens = {}) {
    scope.scope_id = id;
    for (const auto &[local, type] : locals) {
      entries.push_back(CVarEntryNew(local, nullptr, type));
      // Adds at the front, so locals given as n, arr are listed as arr, n. The givens below are
      // appended instead and keep their order.
      scope.locals = CVarEntryListCons(entries.back(), scope.locals);
    }
    for (uint32_t g : givens) scope.givens = IdListSnoc(g, scope.givens);
  }
  ~Frame() {
    // Frees the list nodes without the entries, which are then freed one by one through the
    // vector. Freeing them with the list as well would release them twice.
    CVarEntryListShellFree(scope.locals);
    for (CVarEntry *e : entries) CVarEntryFree(e);
    IdListFree(scope.givens);
  }
};

// Leaves a block with two locals while an outer one stays alive. ReleaseScopeStorage removes both
// the storage and the binding of the frame's locals, whereas RemoveMemPermission leaves the
// binding in place.
TEST_F(ReleaseTest, BlockWithIntAndArray) {
  int32_t n = Local("n", "T_int");
  int32_t arr = Local("arr", "T_arr");
  int32_t outer = Local("outer", "T_int");
  Frame frame(3, {{n, Nt("T_int")}, {arr, Nt("T_arr")}});
  Assertion *a = State({outer, n, arr});
  Init(a, Addr(outer), "T_int", ExprValNewConst(1));
  Undef(a, Addr(arr), "T_arr");
  Init(a, Addr(n), "T_int", Var("v"));
  DeclareExist(a, "v");
  a = ReleaseScopeStorage(a, &frame.scope, env());
  EXPECT_EQ(Seps(a), "store ( outer_p , I32 , 1 )");
  EXPECT_EQ(LocalFind(n, a->local_list), nullptr);
  EXPECT_EQ(LocalFind(arr, a->local_list), nullptr);
  EXPECT_NE(LocalFind(outer, a->local_list), nullptr);
  EXPECT_EQ(Ids(&a->exist_list), "v");  // ReleaseScopeStorage keeps existentials
  // Without a frame there is no storage to release, but the existentials are still tidied: v was
  // the value of n's cell, nothing uses it any more, and it is dropped.
  a = ReleaseScopeInAssertion(a, nullptr, env());
  EXPECT_EQ(Ids(&a->exist_list), "");
  AssertionFree(a);
}

// A compound literal belongs to the block whose scope id it was registered with. Leaving scope 4
// takes the literal of that scope with its storage and keeps the one from scope 3, entry and cell
// alike.
TEST_F(ReleaseTest, CompoundLiteralsOfTheFrame) {
  Frame frame(4, {});
  Assertion *a = State({});
  Nimbratype *p = Nt("T_P");
  Nimbratype *i = NimbratypeInt(0);
  ExprVal *mine = Var("lit");
  ExprVal *other = Var("older");
  DeclareExist(a, "lit");
  DeclareExist(a, "older");
  AssertionAddCompoundLiteral(a, other, i, 3);
  AssertionAddCompoundLiteral(a, mine, p, 4);
  Init(a, ExprValDeepCopy(mine), "T_P", Var("v"));
  Init(a, ExprValDeepCopy(other), "T_int", ExprValNewConst(5));
  a = ReleaseScopeStorage(a, &frame.scope, env());
  EXPECT_EQ(Seps(a), "store ( older , I32 , 5 )");
  ASSERT_NE(a->compound_literals, nullptr);
  EXPECT_EQ(a->compound_literals->scope_id, 3);
  EXPECT_EQ(a->compound_literals->next, nullptr);
  // Without a frame nothing of scope 3 goes.
  a = ReleaseScopeStorage(a, nullptr, env());
  EXPECT_EQ(Seps(a), "store ( older , I32 , 5 )");
  AssertionFree(a);

  // Storage consumed before the block ends.
  ChildResult r = RunInChild([&] {
    Assertion *b = State({});
    // The literal is registered but the state holds no storage at its address, so the block exit
    // can't release it and ends the process with the address in the message.
    AssertionAddCompoundLiteral(b, mine, p, 4);
    ReleaseScopeStorage(b, &frame.scope, env());
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(Plain(r.err).find("Anonymous compound literal storage is unavailable at block exit"),
            std::string::npos)
      << r.err;
  EXPECT_NE(Plain(r.err).find("Anonymous object address: lit"), std::string::npos) << r.err;
  ExprValFree(mine);
  ExprValFree(other);
  NimbratypeFree(p);
  NimbratypeFree(i);
}

// Variables that were fixed for the length of a block turn back into existentials when it ends.
// The frame lists h and g, so both move in front of e, which was existential already, while kept
// belongs to no list of the frame and stays given.
TEST_F(ReleaseTest, GivensBecomeExistentialsAgain) {
  int32_t g = VarId("g");
  int32_t h = VarId("h");
  int32_t e = VarId("e");
  Frame frame(5, {}, {static_cast<uint32_t>(h), static_cast<uint32_t>(g)});
  Assertion *a = State({});
  AssertionDeclareExistVar(a, e, env());
  AssertionDeclareGivenVar(a, g, env());
  AssertionDeclareGivenVar(a, h, env());
  AssertionDeclareGivenVar(a, VarId("kept"), env());
  Init(a, Var("q"), "T_int", ExprValNewConst(0));
  ExprVal *gv = Var("g"), *hv = Var("h"), *ev = Var("e"), *kv = Var("kept");
  // The two equations use all four variables, so none of them can be dropped as unused when the
  // scope is released.
  AssertionAddProp(a, PropNewCompare(PROP_EQ, gv, hv));
  AssertionAddProp(a, PropNewCompare(PROP_EQ, ev, kv));
  // The second branch is a deep copy, and both must come out the same, which shows that the scope
  // is released in each assertion of the list.
  AssertionList *list = AssertionListPrepend(a, AssertionListPrepend(AssertionDeepCopy(a), nullptr));
  list = ReleaseScopeInList(list, &frame.scope, env());
  for (AssertionList *n = list; n != nullptr; n = n->next) {
    EXPECT_EQ(Ids(&n->assertion->given_vars), "kept");
    EXPECT_EQ(Ids(&n->assertion->exist_list), "h g e");
  }
  AssertionListFree(list);
  EXPECT_EQ(ReleaseScopeInList(nullptr, &frame.scope, env()), nullptr);

  // Lists g twice. The release then stops with an error, after printing the givens in the order of
  // the frame, here g h g.
  Frame twice(6, {}, {static_cast<uint32_t>(g), static_cast<uint32_t>(h), static_cast<uint32_t>(g)});
  ChildResult r = RunInChild([&] {
    ReleaseScopeInList(AssertionListPrepend(State({}), nullptr), &twice.scope, env());
  });
  EXPECT_EQ(r.exitCode, 1);
  std::string err = Plain(r.err);
  EXPECT_NE(err.find("[Debug Info] Current State given_vars:\n"), std::string::npos) << err;
  EXPECT_NE(err.find("g h g\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Duplicated given variable g : " + std::to_string(g) + " in the state"),
            std::string::npos)
      << err;
}

// Releases the locals of all scopes at once, as a return does. The state is changed in place, its
// table of bindings ends up empty, and a cell that belongs to no local remains.
TEST_F(ReleaseTest, LocalsReleaseAllNewestFirst) {
  int32_t x = Local("x", "T_int");
  int32_t s = Local("s", "T_P");
  int32_t y = Local("y", "T_arr");
  Assertion *a = State({x, s, y});
  Undef(a, Addr(x), "T_int");
  Init(a, Addr(s), "T_P", Var("v"));
  Init(a, Addr(y), "T_arr", Var("l"));
  Init(a, Var("q"), "T_int", ExprValNewConst(0));
  Assertion *same = a;
  LocalsReleaseAll(a, env());
  EXPECT_EQ(a, same);  // released in place
  EXPECT_EQ(Seps(a), "store ( q , I32 , 0 )");
  EXPECT_EQ(a->local_list->count, 0);
  AssertionFree(a);
  // A null state is accepted and nothing happens.
  LocalsReleaseAll(nullptr, env());

  // With no storage at all, the newest local is the one reported.
  ChildResult r = RunInChild([&] { LocalsReleaseAll(State({x, y}), env()); });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Fail to Remove Memory Permission of y:" + std::to_string(y)),
            std::string::npos)
      << r.err;
}

// The cell of x goes, yet its value v is what the function returns. The release must count the
// return value as a use: v stays bound although no atom mentions it, while w is used nowhere and
// disappears.
TEST_F(ReleaseTest, ReturnStateKeepsWhatTheValueUses) {
  int32_t x = Local("x", "T_int");
  Frame frame(2, {{x, Nt("T_int")}});
  Assertion *a = State({x});
  Init(a, Addr(x), "T_int", Var("v"));
  DeclareExist(a, "v");
  DeclareExist(a, "w");
  ReturnStateList *state = ReturnStateListPrepend(a, Var("v"), nullptr);
  ReleaseScopeInReturnState(state, &frame.scope, env());
  EXPECT_EQ(Seps(state->assertion), "");
  EXPECT_EQ(Ids(&state->assertion->exist_list), "v");
  ReturnStateListFree(state);
}

// ---- Temporary records --------------------------------------------------------------

TEST_F(ReleaseTest, TemporaryRecords) {
  Nimbratype *p = Nt("T_P");
  ExprVal *r = Var("record_return");
  struct Row {
    const char *name;
    std::function<void(ReleaseTest *, Assertion *, ExprVal *)> build;
  };
  const Row rows[] = {
      {"WholeInitialized",
       [](ReleaseTest *t, Assertion *a, ExprVal *r) {
         t->Init(a, ExprValDeepCopy(r), "T_P", t->Var("v"));
       }},
      {"WholeUndefined",
       [](ReleaseTest *t, Assertion *a, ExprVal *r) {
         t->Undef(a, ExprValDeepCopy(r), "T_P");
       }},
      {"FieldCells",
       [](ReleaseTest *t, Assertion *a, ExprVal *r) {
         t->Init(a, t->Field(ExprValDeepCopy(r), "T_P", "x"), "T_int", ExprValNewConst(1));
         t->Undef(a, t->Field(ExprValDeepCopy(r), "T_P", "y"), "T_int");
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Assertion *a = State({});
    Init(a, Var("q"), "T_int", ExprValNewConst(0));
    row.build(this, a, r);
    a = ReleaseTempRecord(a, r, p, env());
    EXPECT_EQ(Seps(a), "store ( q , I32 , 0 )");
    AssertionFree(a);
  }
  // Nothing mentions the address: the very same state comes back.
  Assertion *a = State({});
  Init(a, Var("q"), "T_int", ExprValNewConst(0));
  // Comparing pointers shows that no new state is built when there is nothing to release.
  EXPECT_EQ(ReleaseTempRecord(a, r, p, env()), a);
  AssertionFree(a);

  // The temporaries a state carries, in a set and in explicit lists.
  CexprExecStateSet *set = CexprExecStateSetNew();
  BinderGroup none;
  BinderGroupInit(&none);
  Assertion *held = State({});
  Init(held, ExprValDeepCopy(r), "T_P", Var("v"));
  set->states = CexprExecStateNew(held, ExprValListNew(), nullptr, none, nullptr);
  // The entry does not take over r and p, which are used again below and freed at the end of the
  // test.
  CexprExecStateAddTemp(set->states, r, p);
  ReleaseStateTemps(set, env());
  EXPECT_EQ(Seps(set->states->assertion), "");
  // The list of temporaries has to be emptied along with the storage, because a second release
  // would otherwise look for records that are already gone.
  EXPECT_EQ(set->states->temps, nullptr);
  // The witnesses are freed on their own before the set that points to them.
  WitnessSetFree(set->witnesses);
  CexprExecStateSetFree(set);

  // A list of one temporary on the stack; the null is its end. The functions that take it just
  // read it.
  TempRecordEntry entry{r, p, nullptr};
  Assertion *one = State({});
  Init(one, ExprValDeepCopy(r), "T_P", Var("v"));
  // The second node has no assertion. ReleaseTempsInList must pass over it and leave it null, as
  // the check below confirms.
  AssertionList *list = AssertionListPrepend(one, AssertionListPrepend(nullptr, nullptr));
  list = ReleaseTempsInList(list, &entry, env());
  EXPECT_EQ(Seps(list->assertion), "");
  EXPECT_EQ(list->next->assertion, nullptr);
  AssertionListFree(list);
  EXPECT_EQ(ReleaseTempsInAssertion(nullptr, &entry, env()), nullptr);

  ExprValFree(r);
  NimbratypeFree(p);
}

// A temporary record that can't be fully released ends the process. In the second row the record
// itself can be released, but a cell at offset 3 from the same address remains, so success of an
// attempt is not enough: the address is looked for once more afterwards.
TEST_F(ReleaseTest, TemporaryRecordFailures) {
  Nimbratype *p = Nt("T_P");
  ExprVal *r = Var("record_return");
  struct Row {
    const char *name;
    std::function<void(ReleaseTest *, Assertion *, ExprVal *)> build;
  };
  const Row rows[] = {
      // Only a piece no attempt covers.
      {"NothingReleases",
       [](ReleaseTest *t, Assertion *a, ExprVal *r) {
         t->PredAt(a, "IntArray.undef_full", {ExprValDeepCopy(r), ExprValNewConst(2)});
       }},
      // The record goes, a cell inside it stays behind.
      {"StillMentioned",
       [](ReleaseTest *t, Assertion *a, ExprVal *r) {
         t->Init(a, ExprValDeepCopy(r), "T_P", t->Var("v"));
         t->Undef(a, t->Offset(ExprValDeepCopy(r), 3), "T_int");
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ChildResult res = RunInChild([&] {
      Assertion *a = State({});
      row.build(this, a, r);
      ReleaseTempRecord(a, r, p, env());
    });
    EXPECT_EQ(res.exitCode, 1);
    std::string err = Plain(res.err);
    EXPECT_NE(err.find("Cannot release temporary record storage"), std::string::npos) << err;
    EXPECT_NE(err.find("Temporary record address: record_return\n"), std::string::npos) << err;
  }
  ExprValFree(r);
  NimbratypeFree(p);
}

// ---- Return checks -------------------------------------------------------------------

class ReturnCheckTest : public ReleaseTest {
 public:
  // A returned state of the function's specification holding local x.
  Assertion *Returned(const char *func, int32_t x) {
    Assertion *a = State({x});
    Init(a, Addr(x), "T_int", ExprValNewConst(4));
    a->spec_name = xstrdup(world_->Spec(func)->name);
    a->branch_name = xstrdup("b1");
    return a;
  }
  FuncSpec *Specs(const char *func) { return world_->Func(func)->specs; }
};
using ReturnCheckDeathTest = ReturnCheckTest;

// The local's cell would make an Ensure of emp fail, so the witness is built from a state whose
// locals have been released. This happens on a copy: the cell is still present in the list that
// the test passed in.
TEST_F(ReturnCheckTest, LocalsLeaveTheReturnedState) {
  int32_t x = Local("x", "T_int");
  ReturnStateList *states = ReturnStateListPrepend(Returned("keeps", x), nullptr, nullptr);
  StringList *scopes = StringListNew();
  ReturnCheckWit *w = ReturnCheckWitBuild(states, scopes, Specs("keeps"), env());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Seps(w->state->assertion), "");
  EXPECT_EQ(w->state->assertion->local_list->count, 0);
  // The caller's state is untouched.
  EXPECT_EQ(Seps(states->assertion), "store ( x_p , I32 , 4 )");
  // Freed separately from the states and the scope list, which the witness does not own.
  ReturnCheckWitListFree(w);
  ReturnStateListFree(states);
  StringListFree(scopes);
}

// Collecting a return check names the scope "core" and runs the check at once, with the outcome in
// the cache. With the local released, emp holds and the result is 1; the extra cell at q belongs
// to no local, so it remains and the result is 0.
TEST_F(ReturnCheckTest, CollectAddsCoreAndChecks) {
  int32_t x = Local("x", "T_int");
  struct Row {
    const char *name;
    bool extra_cell;  // a cell that is no local's: Ensure emp cannot hold
    int32_t result;
  };
  const Row rows[] = {{"KeepsNothing", false, 1}, {"LeftOverCell", true, 0}};
  for (const Row &row : rows) {
    for (bool take : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (take ? " taking" : " borrowing"));
      Assertion *a = Returned("keeps", x);
      if (row.extra_cell) Init(a, Var("q"), "T_int", ExprValNewConst(0));
      SymState *post = SymStateNewNormal(AssertionListPrepend(a, nullptr));
      WitnessSet *set = WitnessSetNew();
      // Both ways give the same result and differ in ownership: the taking one moves the assertion
      // out of the post state, the other leaves it there. In both cases the test still frees the
      // post state itself.
      if (take) {
        ReturnCheckWitCollectTaking(post, Specs("keeps"), env(), set);
      } else {
        ReturnCheckWitCollect(post, Specs("keeps"), env(), set);
      }
      // Only the taking collection leaves the post state without its assertion.
      EXPECT_EQ(post->normal->assertion == nullptr, take);
      ASSERT_NE(set->return_check, nullptr);
      std::string scopes;
      for (StringListNode *n = set->return_check->scopes->head; n != nullptr; n = n->next) {
        scopes += std::string(n->str) + ";";
      }
      EXPECT_EQ(scopes, "core;");
      ASSERT_NE(set->return_check->cache->head, nullptr);
      EXPECT_EQ(set->return_check->cache->head->result, row.result);
      WitnessSetFree(set);
      SymStateFree(post);
    }
  }
}

// A branch name in Ensure is kept when the function has two specifications and cleared when it has
// one. The single case runs first, and the second round still finds e1, so the names are cleared
// on the witness's own copy and not in the specification.
TEST_F(ReturnCheckTest, BranchNamesClearedWithOneInstance) {
  int32_t x = Local("x", "T_int");
  FuncSpec *first = FuncSpecDeepCopy(Specs("keeps"));
  FuncSpec *second = FuncSpecDeepCopy(Specs("keeps"));
  // The name is replaced so that the two copies can be told apart; the returned state carries the
  // name of the first.
  free(second->name);
  second->name = xstrdup("other");
  for (FuncSpec *s : {first, second}) {
    for (AssertionList *n = s->post.ensure; n != nullptr; n = n->next) {
      n->assertion->branch_name = xstrdup("e1");
    }
  }
  for (bool two : {false, true}) {
    SCOPED_TRACE(two ? "two" : "one");
    first->next = two ? second : nullptr;
    ReturnStateList *states = ReturnStateListPrepend(Returned("keeps", x), nullptr, nullptr);
    ReturnCheckWit *w = ReturnCheckWitBuild(states, nullptr, first, env());
    ASSERT_NE(w, nullptr);
    const char *name = w->targets->assertion->branch_name;
    if (two) {
      ASSERT_NE(name, nullptr);
      EXPECT_STREQ(name, "e1");
    } else {
      EXPECT_EQ(name, nullptr);
    }
    ReturnCheckWitListFree(w);
    ReturnStateListFree(states);
  }
  // The link is cut before the two specifications are freed one after the other, so that neither
  // is reached through the other.
  first->next = nullptr;
  FuncSpecFree(first);
  FuncSpecFree(second);
}

// The return statement and the Ensure clause have to agree on whether there is a value. Both
// mismatches end the process: keeps returns 1 although its Ensure says nothing of __return, and
// ret returns nothing although its Ensure needs it. The pieces are searched for one by one,
// without regard to their order.
TEST_F(ReturnCheckTest, ValueAndVoidMismatches) {
  int32_t x = Local("x", "T_int");
  struct Row {
    const char *name;
    const char *func;
    bool value;
    std::vector<std::string> err;
  };
  const Row rows[] = {
      {"VoidReturnsValue", "keeps", true,
       {"Void function returns a value, but the selected Ensure clause does not define "
        "`__return'",
        "Returned value:", "Selected spec: "}},
      {"NonVoidWithoutValue", "ret", false,
       {"Non-void function reaches a return statement without a return value, but the "
        "selected Ensure clause expects `__return'",
        "Return statement state:", "Selected spec: "}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ChildResult r = RunInChild([&] {
      ReturnStateList *states = ReturnStateListPrepend(
          Returned(row.func, x), row.value ? ExprValNewConst(1) : nullptr, nullptr);
      ReturnCheckWitBuild(states, nullptr, Specs(row.func), env());
    });
    EXPECT_EQ(r.exitCode, 1);
    for (const std::string &piece : row.err) {
      EXPECT_NE(r.err.find(piece), std::string::npos) << piece << "\nin\n" << r.err;
    }
  }
}

}  // namespace
