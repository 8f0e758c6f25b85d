// The built-in logic prelude: a golden listing of every built-in entity with
// its id and type, the aliases, the fresh-id counter and the C rules import.
#include "semantics/prelude.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "assertions/binder.h"
#include "common/hashmap.h"
#include "common/vec.h"
#include "compiler/logic_type.h"
#include "semantics/env.h"
#include "semantics/renaming.h"
#include "tests/common/printed.h"

namespace {

// These tests pin down what EnvInitBuiltin puts into an environment, down to the ids, since a
// moved id would change what existing references mean. Dump writes all of it as text for
// comparison with a stored listing, using KindText and TypeText for kinds and types. Further tests
// look up single names, add the float families on demand and check that collisions end the
// process. The settings read during initialisation are globals, so this guard saves them on
// construction and restores them afterwards.
struct SettingsGuard {
  int32_t arch = ParasArch;
  const char *endian = ParasEndian;
  int32_t no_crules = ParasNoCRules;
  ~SettingsGuard() {
    ParasArch = arch;
    ParasEndian = endian;
    ParasNoCRules = no_crules;
  }
};

// Arrows group to the right, so only an arrow on the left side needs parentheses: "(* -> *) -> *"
// against "* -> * -> *".
std::string KindText(const Kind *k) {
  if (k == nullptr) return "?";
  if (k->tag == KIND_STAR) return "*";
  if (k->tag == KIND_ARROW) {
    std::string from = KindText(k->arrow.from);
    if (k->arrow.from != nullptr && k->arrow.from->tag == KIND_ARROW)
      from = std::string("(").append(from).append(")");
    return from + " -> " + KindText(k->arrow.to);
  }
  return "var";
}

// The two flags tell the call where its text will stand. An application is bracketed only as an
// argument, as in "list (list Z)", and an arrow both as an argument and on the left of another
// arrow. The function part of an application is printed with neither flag set.
std::string TypeText(const CoreType *t, SymbolEnv *env, bool arrow_operand = false,
                     bool app_argument = false) {
  if (t == nullptr) return "<untyped>";
  switch (t->tag) {
    case CORE_TYPE_FREE_REF: {
      atype *decl = EnvFindAtypeById(static_cast<int32_t>(t->free.id), env);
      // An id without a declaration is printed as "#?" and the number, so a dangling reference
      // shows up in the listing instead of stopping it.
      return decl != nullptr ? decl->name : std::string("#?").append(std::to_string(t->free.id));
    }
    case CORE_TYPE_BOUND_REF:
      return std::string("#").append(std::to_string(t->bound.index));
    case CORE_TYPE_APP: {
      std::string s =
          TypeText(t->app.function, env) + " " + TypeText(t->app.argument, env, false, true);
      return app_argument ? std::string("(").append(s).append(")") : s;
    }
    case CORE_TYPE_ARROW: {
      std::string s = TypeText(t->arrow.from, env, true) + " -> " + TypeText(t->arrow.to, env);
      return arrow_operand || app_argument ? std::string("(").append(s).append(")") : s;
    }
  }
  return "?";
}

std::string Dump(SymbolEnv *env) {
  std::ostringstream out;
  for (int32_t id = 1; id < static_cast<int32_t>(env->tables.next_id); id++) {
    if (atype *a = EnvFindAtypeById(id, env)) {
      out << id << " atype " << a->name << " : " << KindText(a->kind)
          << (a->is_const ? "" : " (quantified)") << "\n";
    } else if (LogicVar *v = EnvFindLogicVarById(id, env)) {
      CoreType *body = LogicVarCoreType(v);
      size_t params = v->signature != nullptr ? vec_length(&v->signature->params.binders) : 0;
      // The prefix appears once, however many type parameters there are. Inside the body they are
      // printed as "#" and their index.
      out << id << " logic " << v->name << " : " << (params > 0 ? "forall A. " : "")
          << TypeText(body, env) << " [" << LogicVarCategoryName(v->category) << "]\n";
    } else if (TypeAliasInfo *t = EnvFindTypeAliasById(id, &env->tables)) {
      char *text = CTypeToString(t->ctype);
      out << id << " typedef " << t->name << " : " << text << "\n";
      free(text);
    } else {
      out << id << " <none>\n";
    }
  }
  // Names bound in the file scope to a variable of another name, oldest first.
  HashMap *idents = env->ephemeral->global->scope->idents;
  std::vector<std::string> aliases;
  for (HashMapEntry *e = idents->newest; e != nullptr; e = e->older) {
    EnvBinding *b = static_cast<EnvBinding *>(e->value);
    const char *key = static_cast<const char *>(e->key);
    // An ordinary variable is bound under its own name; a key that differs from it is an alias.
    if (b->kind == ENV_BIND_LOGICVAR && strcmp(key, b->logicvar->name) != 0) {
      aliases.push_back(std::string("alias ") + key + " -> " + std::to_string(b->logicvar->id));
    }
  }
  // The map is walked from the newest entry, so the collected lines are written backwards to get
  // the oldest first.
  for (auto it = aliases.rbegin(); it != aliases.rend(); ++it) out << *it << "\n";
  for (ExternCoqItem *item = env->extern_items; item != nullptr; item = item->next) {
    out << "extern " << item->kind << " " << item->text << "\n";
  }
  out << "next " << env->tables.next_id << "\n";
  return out.str();
}

// Expected ids are kept as text and read with atoi. Several aliases may share one variable:
// has_char_permission and has_I8_permission both lead to 92.
const char *const kAliases[][2] = {
    {"store_LL", "78"},
    {"store_ULL", "79"},
    {"has_char_permission", "92"},
    {"has_I8_permission", "92"},
    {"has_uchar_permission", "93"},
    {"has_U8_permission", "93"},
    {"has_short_permission", "94"},
    {"has_I16_permission", "94"},
    {"has_ushort_permission", "95"},
    {"has_U16_permission", "95"},
    {"has_int_permission", "96"},
    {"has_I32_permission", "96"},
    {"has_uint_permission", "97"},
    {"has_U32_permission", "97"},
    {"has_LL_permission", "98"},
    {"has_I64_permission", "98"},
    {"has_ULL_permission", "99"},
    {"has_U64_permission", "99"},
    {"has_ptr_permission", "100"},
};

// SetUp is left out because a test may have to change the settings before initialising. TearDown
// always frees env, so every test must leave it initialised. The guard is a member and restores
// the settings after TearDown.
class PreludeTest : public testing::Test {
 protected:
  SettingsGuard guard;
  SymbolEnv env;
  void TearDown() override { EnvFree(&env); }
};

TEST_F(PreludeTest, GoldenListing) {
  EnvInitBuiltin(&env);
  std::string actual = Dump(&env);
  std::ifstream in(std::string(ORVO_TEST_DATA) + "/semantics/data/prelude.txt");
  ASSERT_TRUE(in.good());
  std::stringstream golden;
  golden << in.rdbuf();
  // Compared by hand because a failed EXPECT_EQ would print both full listings. The actual text
  // goes to a file instead, ready to be compared with the stored one.
  if (actual != golden.str()) {
    std::string path = testing::TempDir() + "prelude.actual";
    // The temporary stream is flushed and closed at the end of this statement, before the failure
    // message names the path.
    std::ofstream(path) << actual;
    ADD_FAILURE() << "prelude listing differs; actual written to " << path;
  }
}

TEST_F(PreludeTest, AliasesNameExistingVariables) {
  EnvInitBuiltin(&env);
  for (const auto &alias : kAliases) {
    SCOPED_TRACE(alias[0]);
    LogicVar *v = EnvLookupLogicVar(alias[0], &env);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->id, atoi(alias[1]));
  }
  // Compares pointers: an alias is a second binding to the same LogicVar, not a copy with equal
  // contents.
  EXPECT_EQ(EnvLookupLogicVar("store_LL", &env), EnvLookupLogicVar("store_int64", &env));
  EXPECT_EQ(EnvLookupLogicVar("has_I8_permission", &env),
            EnvLookupLogicVar("undef_store_char", &env));
}

TEST_F(PreludeTest, ArrayFamiliesAndFixedIds) {
  EnvInitBuiltin(&env);
  struct Case {
    const char *name;
    int32_t id;
  };
  // The spellings with "." and "::" are separate variables with their own ids, such as 81 and 151
  // for the two forms of BoolArray full.
  const Case cases[] = {
      {"BoolArray.full", 81},
      {"BoolArray::full", 151},
      {"BoolArray.missing_i", 152},
      {"BoolArray::missing_i", 153},
      {"BoolArray.undef_full", 101},
      {"BoolArray::undef_full", 162},
      {"CharArray::full", 173},
      {"PtrArray::mixed_missing_i", 370},
      {"INT64_MAX", 16},
      {"UINT_MAX", 140},
      {"Zpow", 26},
      {"fp128_to_fp64", 117},
      {"store_union", 118},
      {"repeat_Z", 150},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LogicVar *v = EnvLookupLogicVar(c.name, &env);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->id, c.id);
    EXPECT_EQ(v->category, LOGIC_EXTERN);
  }
  TypeAliasInfo *i128 = EnvLookupTypeAlias("__int128_t", &env);
  TypeAliasInfo *u128 = EnvLookupTypeAlias("__uint128_t", &env);
  ASSERT_NE(i128, nullptr);
  ASSERT_NE(u128, nullptr);
  EXPECT_EQ(i128->id, 371);
  EXPECT_EQ(u128->id, 372);
  EXPECT_EQ(i128->ctype->basic.kind, CTYPE_INT128);
  EXPECT_EQ(u128->ctype->basic.kind, CTYPE_UINT128);
  // The option atype is found, not created again.
  atype *option = EnvOptionAtype(KindStar(), &env);
  EXPECT_EQ(option->id, 134);
  EXPECT_EQ(EnvNextId(&env), 373);
}

// The float and double families are not part of the prelude. The first call gives them the next
// free ids, 373 to 396, and a second call must leave the counter at 397.
TEST_F(PreludeTest, FloatFamiliesOnDemandOnce) {
  EnvInitBuiltin(&env);
  EnvAddFloatArrayFamilies(&env);
  EXPECT_EQ(EnvLookupLogicVar("FloatArray.full", &env)->id, 373);
  EXPECT_EQ(EnvLookupLogicVar("FloatArray::full", &env)->id, 374);
  EXPECT_EQ(EnvLookupLogicVar("DoubleArray::undef_seg", &env)->id, 396);
  uint32_t next = env.tables.next_id;
  EXPECT_EQ(next, 397u);
  EnvAddFloatArrayFamilies(&env);
  EXPECT_EQ(env.tables.next_id, next);
}

struct CRulesCase {
  const char *name;
  int32_t arch;
  const char *endian;
  int32_t no_crules;
  const char *printed;  // null: no item
};

// The import depends on the settings at the moment of initialisation, so they are set before each
// EnvInitBuiltin. The counter is 373 with or without the import, which means the item takes no id.
TEST_F(PreludeTest, CRulesImportUnderEachSetting) {
  const CRulesCase cases[] = {
      {"InitialDataModel", 32, "big", 0, "Import naive_C_Rules.\n"},
      {"LittleEndian64", 64, "little", 0, "Import Snaive_C_Rules64.\n"},
      {"NoCRules", 32, "big", 1, nullptr},
      {"NoCRules64", 64, "little", 1, nullptr},
  };
  for (const CRulesCase &c : cases) {
    SCOPED_TRACE(c.name);
    ParasArch = c.arch;
    ParasEndian = c.endian;
    ParasNoCRules = c.no_crules;
    // Each row gets its own environment, freed at the end of the iteration; the fixture's env is
    // not involved.
    SymbolEnv e;
    EnvInitBuiltin(&e);
    EXPECT_EQ(e.tables.next_id, 373u);
    if (c.printed == nullptr) {
      EXPECT_EQ(e.extern_items, nullptr);
    } else {
      ASSERT_NE(e.extern_items, nullptr);
      EXPECT_EQ(e.extern_items->kind, 0);
      EXPECT_EQ(e.extern_items->next, nullptr);
      EXPECT_EQ(e.extern_items->file, nullptr);
      EXPECT_EQ(e.extern_items->line, 0);
      EXPECT_EQ(PrintedText([&](FILE *out) { EnvPrintExternCoqItems(&e, out); }), c.printed);
    }
    EnvFree(&e);
  }
  // This test has not used env so far, so it is initialised here to give TearDown something valid
  // to free.
  env = SymbolEnv{};
  EnvInit(&env);
}

TEST(PreludeDeathTest, CollisionsAreFatal) {
  // Id 500 is unused, so the name alone causes the collision. The second case does the same for a
  // logic variable, and the third reverses it with a new name and the id 26 that Zpow already
  // holds.
  EXPECT_EXIT(
      {
        SymbolEnv e;
        EnvInitBuiltin(&e);
        EnvAddBuiltinAtype(500, "Z", KindStar(), &e);
      },
      testing::ExitedWithCode(1), "atype name collision: `Z`");
  EXPECT_EXIT(
      {
        SymbolEnv e;
        EnvInitBuiltin(&e);
        EnvAddBuiltinLogicConst(500, "Zpow", nullptr, &e);
      },
      testing::ExitedWithCode(1), "logic var name collision: `Zpow`");
  EXPECT_EXIT(
      {
        SymbolEnv e;
        EnvInitBuiltin(&e);
        EnvAddBuiltinLogicConst(26, "Zpow2", nullptr, &e);
      },
      testing::ExitedWithCode(1), "logic var id collision: id 26 requested for `Zpow2`");
}

}  // namespace
