// Applying record copies to states: materialising a record value into
// temporary storage, copy-initialising from an expression, and the failure of
// a copy whose requirements the state does not hold. Strategies load, since
// the copies reshape record storage through them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/VcCheck.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/Trans/Cexpr.h"
#include "SymExec/middle_end/RecordCopy.h"
#include "SymExec/middle_end/RecordStorage.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/assertion.h"
#include "assertions/basic_format.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/settings.h"
#include "frontend/partial_stmt.h"
#include "semantics/env.h"
#include "semantics/func_specs.h"
#include "semantics/nimbratype.h"
#include "semantics/pipeline.h"
#include "tests/SymExec/spec_apply_fixture.h"
#include "tests/common/child_run.h"

namespace {

using spec_apply_test::SpecWorld;

const char kRecords[] =
    "struct P { int x; int y; };\n"
    "union U { int i; unsigned char b; };\n"
    "typedef struct P T_P;\n"
    "typedef union U T_U;\n"
    "struct P make(int a) /*@ Require a > 0 Ensure emp */;\n"
    "union U umake(int a) /*@ Require a > 0 Ensure emp */;\n"
    "void use(int a)\n"
    "  /*@ Require a > 0 Ensure emp */\n"
    "{\n"
    "  umake(a);\n"
    "  make(a);\n"
    "}\n";

// The analysed expressions of the first two expression statements of the
// body: the union call, then the struct call.
Cexpr *g_expr = nullptr;
Cexpr *g_struct_call = nullptr;

void Piece(const PartialStmt *stmt, SymbolEnv *) {
  const CSimpleCommand *c = stmt->kind == PS_EXPR ? stmt->expr.exec : nullptr;
  if (c == nullptr || c->t != C_Eval || c->eval.expr == nullptr) return;
  if (g_expr == nullptr) {
    g_expr = CexprDeepCopy(c->eval.expr);
  } else if (g_struct_call == nullptr) {
    g_struct_call = CexprDeepCopy(c->eval.expr);
  }
}

// The Require of `use` in addressable form, taken while the body is done:
// the pipeline releases the opened instances right after.
AssertionList *g_use_entry = nullptr;

void Done(func_info *func, ASTBuilder *, PSTreeNode *, SymbolEnv *env) {
  const SpecInstance *inst = FuncDefInstanceList(func);
  if (std::string(func->name) != "use" || inst == nullptr) return;
  g_use_entry = AssertionListToAddressable(inst->opened.require, env);
}

class RecordCopyApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Releases check the witnesses of their reshaping at once.
    VcCheckInstallHooks();
    SemanticSetBodyHooks(BodyDriverHooks{Piece, Done});
    world_ = new SpecWorld(kRecords, false);
    SemanticSetBodyHooks(BodyDriverHooks{});
  }
  void TearDown() override {
    CexprFree(g_expr);
    CexprFree(g_struct_call);
    g_expr = nullptr;
    g_struct_call = nullptr;
    AssertionListFree(g_use_entry);
    g_use_entry = nullptr;
    delete world_;
  }
  SymbolEnv *env() { return world_->env(); }
  Nimbratype *Nt(const char *alias) {
    TypeAliasInfo *info = EnvLookupTypeAlias(alias, env());
    if (info == nullptr) abort();
    return TransType(info->ctype);
  }
  int32_t Field(const char *record_alias, const char *name) {
    TypeAliasInfo *info = EnvLookupTypeAlias(record_alias, env());
    for (FieldInfo *f = CTypeResolveAlias(info->ctype)->record->fields; f != nullptr; f = f->next) {
      if (std::string(f->name) == name) return f->id;
    }
    abort();
  }
  SpecWorld *world_ = nullptr;

 public:
  ExprVal *NewAddress(Assertion *a, const char *name) { return Address(a, name); }

 protected:
  // A new existential address variable of the assertion.
  ExprVal *Address(Assertion *a, const char *name) {
    LogicVar *v = EnvNewLogicVar(LOGIC_GEN_EXISTS, name, env());
    LogicVarTypeSet(v, nullptr, EnvPolyTypeZ(&env()->tables));
    AssertionDeclareExistVar(a, v->id, env());
    return ExprValNewVar(v->id);
  }
  // A struct P at addr held as two initialized field cells.
  void FieldCells(Assertion *a, const ExprVal *addr, int x, int y) {
    AssertionAddSep(a, SepNewDataAt(ExprValNewFieldAddr(ExprValDeepCopy(addr), Field("T_P", "x")),
                                    NimbratypeInt(0), ExprValNewConst(x)));
    AssertionAddSep(a, SepNewDataAt(ExprValNewFieldAddr(ExprValDeepCopy(addr), Field("T_P", "y")),
                                    NimbratypeInt(0), ExprValNewConst(y)));
  }
  std::string Seps(const Assertion *a) {
    std::string out;
    for (const SepList *n = a->sep_list; n != nullptr; n = n->next) {
      char *t = SepToStrBasic(n->sep, env());
      if (!out.empty()) out += " ; ";
      out += t != nullptr ? t : "";
      free(t);
    }
    return std::regex_replace(out, std::regex("([A-Za-z])_[0-9]+"), "$1");
  }
};

TEST_F(RecordCopyApplyTest, MaterialisedValueLivesInATemporaryRecord) {
  Nimbratype *p = Nt("T_P");
  Assertion *a = AssertionNew();
  ExprVal *s = Address(a, "s");
  FieldCells(a, s, 1, 2);
  CexprExecStateSet *set = CexprExecStateSetFromAssertions(AssertionListPrepend(a, nullptr));
  StackPush(set->states, ExprValNewConst(9));  // what lies below stays
  StackPush(set->states, ExprValDeepCopy(s));
  // An obligation of the evaluation so far must survive the materialisation.
  set->witnesses->safety = SafetyCheckerWitNew(AssertionNew(), PropListPrepend(PropNewTrue(), nullptr),
                                               set->witnesses->safety, env());
  CexprExecStateSet *out = RecordRValueMaterialize(set, p, env());
  ASSERT_NE(out, nullptr);
  ASSERT_NE(out->states, nullptr);
  EXPECT_EQ(out->states->next, nullptr);
  CexprExecState *st = out->states;
  // The top of the stack is the fresh "record_return" address.
  ExprVal *top = StackTop(st);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->tag, EXPR_VAL_APP);
  LogicVar *r = EnvFindLogicVarById(static_cast<int32_t>(top->app.ref.value), env());
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->name, "record_return");
  EXPECT_EQ(r->category, LOGIC_GEN_EXISTS);
  EXPECT_NE(AssertionFindBinder(st->assertion, r->id), nullptr);
  ExprVal *below = StackPop(st);
  ExprValFree(below);
  ASSERT_NE(StackTop(st), nullptr);
  ExprVal *nine = ExprValNewConst(9);
  EXPECT_TRUE(ExprValEqual(StackTop(st), nine));
  ExprValFree(nine);
  // The temporary record is listed with its type.
  ASSERT_NE(st->temps, nullptr);
  EXPECT_EQ(st->temps->next, nullptr);
  ExprVal *rv = ExprValNewVar(r->id);
  EXPECT_TRUE(ExprValEqual(st->temps->addr, rv));
  EXPECT_EQ(st->temps->type->t, NT_STRUCT);
  // Both the source and the copy hold the values; nothing else is left.
  std::string seps = Seps(st->assertion);
  EXPECT_NE(seps.find("&(s->x)"), std::string::npos) << seps;
  EXPECT_NE(seps.find("&(record_return->x)"), std::string::npos) << seps;
  EXPECT_NE(seps.find("&(record_return->y)"), std::string::npos) << seps;
  EXPECT_EQ(seps.find("UndefStructPred"), std::string::npos) << seps;
  EXPECT_EQ(seps.find("has_permission"), std::string::npos) << seps;
  // The copy's own witnesses and the earlier ones are in the new set.
  ASSERT_NE(out->witnesses, nullptr);
  EXPECT_NE(out->witnesses->safety, nullptr);
  EXPECT_NE(out->witnesses->func_call, nullptr);
  ExprValFree(rv);
  WitnessSetFree(out->witnesses);
  CexprExecStateSetFree(out);
  ExprValFree(s);
  NimbratypeFree(p);
}

TEST_F(RecordCopyApplyTest, AnEmptySetPassesThrough) {
  Nimbratype *p = Nt("T_P");
  CexprExecStateSet *set = CexprExecStateSetNew();
  EXPECT_EQ(RecordRValueMaterialize(set, p, env()), set);
  EXPECT_EQ(RecordRValueMaterialize(nullptr, p, env()), nullptr);
  // Even with a type that is no record: there is nothing to materialise.
  Nimbratype *i = NimbratypeInt(0);
  EXPECT_EQ(RecordRValueMaterialize(set, i, env()), set);
  NimbratypeFree(i);
  WitnessSetFree(set->witnesses);
  CexprExecStateSetFree(set);
  NimbratypeFree(p);
}

TEST_F(RecordCopyApplyTest, ApplyAllGivesEveryOutcomeAndTheWitnesses) {
  Nimbratype *p = Nt("T_P");
  Assertion *a = AssertionNew();
  ExprVal *s = Address(a, "s");
  ExprVal *d = Address(a, "d");
  FieldCells(a, s, 3, 4);
  RecordUndefStorageAdd(a, d, p, env());
  FuncSpec *spec = RecordCopySpecNew(a, d, s, p, env());
  ExecOutcome out{};
  RecordSpecApplyAll(&out, a, spec, "record copy initialization", env());
  ASSERT_NE(out.states, nullptr);
  EXPECT_EQ(out.states->next, nullptr);
  std::string seps = Seps(out.states->assertion);
  EXPECT_NE(seps.find("&(d->x)"), std::string::npos) << seps;
  EXPECT_EQ(seps.find("UndefStructPred"), std::string::npos) << seps;
  ASSERT_NE(out.witnesses, nullptr);
  EXPECT_NE(out.witnesses->func_call, nullptr);
  // The failure texts of the application are cleared for the next one.
  EXPECT_EQ(CallFailurePreconditionText(), nullptr);
  AssertionListFree(out.states);
  WitnessSetFree(out.witnesses);
  FuncSpecFree(spec);
  ExprValFree(s);
  ExprValFree(d);
  NimbratypeFree(p);
}

TEST_F(RecordCopyApplyTest, FailuresStopWithTheirHints) {
  struct Row {
    const char *name;
    const char *operation;
    const char *hint;
    const char *message;
  };
  const Row rows[] = {
      {"Named", "record copy initialization",
       "record copy initialization failed because the current assertion does not entail the "
       "required memory assertion.\n",
       "fatal error: cannot establish the memory requirements for record copy initialization\n"},
      {"Unnamed", nullptr,
       "Internal specification application failed because the current assertion does not entail "
       "the required memory assertion.\n",
       "fatal error: cannot establish the memory requirements for record operation\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ChildResult r = RunPlainInChild([&] {
      Nimbratype *p = Nt("T_P");
      Assertion *a = AssertionNew();
      ExprVal *s = Address(a, "s");
      ExprVal *d = Address(a, "d");
      // The source holds only one of its two fields.
      AssertionAddSep(a, SepNewDataAt(ExprValNewFieldAddr(ExprValDeepCopy(s), Field("T_P", "x")),
                                      NimbratypeInt(0), ExprValNewConst(1)));
      RecordUndefStorageAdd(a, d, p, env());
      FuncSpec *spec = RecordCopySpecInitialized(d, s, p, env());
      ExecOutcome out{};
      RecordSpecApplyAll(&out, a, spec, row.operation, env());
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind(row.message, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(row.hint), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Required memory assertion:\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Current assertion:\n"), std::string::npos) << r.err;
  }
}

TEST_F(RecordCopyApplyTest, NonRecordMaterialisationIsFatal) {
  ChildResult r = RunPlainInChild([&] {
    Nimbratype *i = NimbratypeInt(0);
    CexprExecStateSet *set = CexprExecStateSetFromAssertions(AssertionListPrepend(AssertionNew(), nullptr));
    StackPush(set->states, ExprValNewConst(1));
    RecordRValueMaterialize(set, i, env());
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "fatal error: record right-value materialization requires a record type\n");
}

// The entry state of `use` with undefined storage of the type at a new d.
AssertionList *UseEntry(RecordCopyApplyTest *t, SpecWorld *world, const Nimbratype *type,
                        ExprVal **d) {
  if (g_use_entry == nullptr) abort();
  AssertionList *entry = AssertionListDeepCopy(g_use_entry);
  for (AssertionList *n = entry; n != nullptr; n = n->next) {
    free(n->assertion->spec_name);
    n->assertion->spec_name = xstrdup("default");
  }
  *d = t->NewAddress(entry->assertion, "d");
  RecordUndefStorageAdd(entry->assertion, *d, type, world->env());
  return entry;
}

TEST_F(RecordCopyApplyTest, StructFromACallIsCopiedLikeAnyStructSource) {
  // The call's result holds no storage: the state-aware copy, which needs
  // the source's fields, cannot be established (a whole-value store would
  // need only the destination and go through).
  ASSERT_NE(g_struct_call, nullptr);
  ASSERT_EQ(g_struct_call->t, C_CALL);
  ChildResult r = RunPlainInChild([&] {
    Nimbratype *p = Nt("T_P");
    ExprVal *d = nullptr;
    AssertionList *entry = UseEntry(this, world_, p, &d);
    ExecOutcome out{};
    RecordCopyInit(&out, entry, d, g_struct_call, p, env());
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("fatal error: cannot establish the memory requirements for record copy "
                        "initialization",
                        0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find("record copy initialization failed because the current assertion does not "
                       "entail the required memory assertion.\n"),
            std::string::npos)
      << r.err;
}

TEST_F(RecordCopyApplyTest, StructFromAVariableIsCopiedAndTheTemporaryReleased) {
  // `use`'s parameter-free struct source: a local whose fields are cells.
  Nimbratype *p = Nt("T_P");
  ExprVal *d = nullptr;
  AssertionList *entry = UseEntry(this, world_, p, &d);
  ProgVar *src = EnvNewLocalProgVar("src", CTypeResolveAlias(EnvLookupTypeAlias("T_P", env())->ctype),
                                    env());
  ExprVal *addr = ExprValNewVar(src->addr_id);
  LocalInsert(src->id, addr, entry->assertion->local_list);
  AssertionDeclareExistVar(entry->assertion, src->addr_id, env());
  FieldCells(entry->assertion, addr, 5, 6);
  Cexpr *read = CexprNewVar(src->id, NimbratypeDeepCopy(p));
  ExecOutcome out{};
  RecordCopyInit(&out, entry, d, read, p, env());
  ASSERT_NE(out.states, nullptr);
  EXPECT_EQ(out.states->next, nullptr);
  std::string seps = Seps(out.states->assertion);
  // d holds the values; the materialised temporary is gone again.
  EXPECT_NE(seps.find("&(d->x)"), std::string::npos) << seps;
  EXPECT_NE(seps.find("&(src_p->x)"), std::string::npos) << seps;
  EXPECT_EQ(seps.find("record_return"), std::string::npos) << seps;
  EXPECT_EQ(seps.find("UndefStructPred"), std::string::npos) << seps;
  ASSERT_NE(out.witnesses, nullptr);
  EXPECT_NE(out.witnesses->func_call, nullptr);
  CexprFree(read);
  AssertionListFree(out.states);
  WitnessSetFree(out.witnesses);
  ExprValFree(addr);
  ExprValFree(d);
  NimbratypeFree(p);
}

TEST_F(RecordCopyApplyTest, UnionFromACallIsRefused) {
  ASSERT_NE(g_expr, nullptr);
  ASSERT_EQ(g_expr->t, C_CALL);
  ChildResult r = RunPlainInChild([&] {
    Nimbratype *u = Nt("T_U");
    ExprVal *d = nullptr;
    AssertionList *entry = UseEntry(this, world_, u, &d);
    ExecOutcome out{};
    RecordCopyInit(&out, entry, d, g_expr, u, env());
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("fatal error: whole record value initializer currently supports struct only", 0), 0u)
      << r.err;
}

}  // namespace
