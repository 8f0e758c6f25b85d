// Print-name maps, contexts and the collection of an assertion's names for
// proof output.
#include "SymExec/SymExec/WitnessDef/PrintName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/hashmap.h"
#include "common/memory.h"
#include "semantics/nimbratype.h"
#include "semantics/renaming.h"
#include "tests/assertions/assertion_catalogue.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/common/child_run.h"

namespace {

// Frees its map at the end of the scope, also when an assertion returns early. Copying a holder
// would free the map twice. A test that frees the map itself must set the pointer to null.
struct MapHolder {
  PrintNameMap *map;
  ~MapHolder() { PrintNameMapFree(map); }
};

class PrintNameTest : public LogicEnvTest {
 protected:
  // Adds a kind-0 name and answers its printed text.
  static std::string Add(PrintNameMap *map, const char *text, int32_t id) {
    // The map gets a heap copy of the text. The answer is read back through the id, so it shows
    // the text after escaping and numbering: adding "x" a second time under a new id answers
    // "x_2".
    PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup(text), id);
    return PrintNameGetText(PrintNameMapFind(map, id));
  }
  // Captures the printed map from a child process, which lets two maps be compared as plain text.
  static std::string Dump(const PrintNameMap *map, SymbolEnv *env) {
    ChildResult r = RunInChild([&] { PrintNameMapDump(map, env); });
    return r.out;
  }
  // Makes an extern symbol, the kind of variable whose name a new map reserves, and types it as Z.
  int32_t Extern(const char *name) {
    LogicVar *var = EnvNewLogicVar(LOGIC_EXTERN, name, &env);
    LogicVarTypeSetMono(var, CZ());
    return var->id;
  }
};

using PrintNameDeathTest = PrintNameTest;

// Texts that are in use in every new map, even in one made without an environment. "bool" also
// stands in the keyword table, which changes its result.
const char *const kReserved[] = {
    "Z",     "Int",    "nat",    "Nat",     "list",      "List",       "option",
    "Option", "unit",  "Unit",   "bool",    "Bool",      "string",     "String",
    "ascii", "Char",   "Type",   "Prop",    "Set",       "Eq",         "Real",
    "Prod",  "R",      "Datatypes", "emp",  "TT",        "FF",         "Inhabited",
    "inhabitant", "UINT_MAX", "UINT64_MAX", "fp32_of_real", "fp64_of_real", "fp128_of_real",
};

// Words that are escaped with an underscore before the map checks whether the text is taken.
const char *const kKeywords[] = {
    "as",    "at",   "cofix", "else", "end", "exists", "exists2", "fix",   "for",
    "forall", "fun", "if",    "in",   "let", "match",  "mod",     "return", "then",
    "using", "where", "with", "bool", "enum", "fn",    "i8",      "i16",   "i32",
    "i64",   "struct", "u8",  "u16",  "u32", "u64",    "union",   "void",
};

TEST_F(PrintNameTest, ReservedTextsTakeANumberedVariant) {
  // The fixed size makes an accidental change to the table show up as a failure.
  EXPECT_EQ(std::size(kReserved), 34u);
  // Without an environment only the built-in texts are reserved, so the results do not depend on
  // any declared symbol.
  MapHolder m{PrintNameMapNew(nullptr)};
  int32_t id = 1000;
  for (const char *text : kReserved) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(PrintNameMapIsUsed(m.map, text));
    // "bool" is a keyword too: it is escaped first, and "bool_" is free.
    std::string want = std::string(text) + (std::string(text) == "bool" ? "_" : "_2");
    // Numbering starts at 2, so "Z" becomes "Z_2". Each text uses a new id, because an id cannot
    // take a second, different text.
    EXPECT_EQ(Add(m.map, text, id++), want);
  }
}

TEST_F(PrintNameTest, KeywordsGetAnUnderscore) {
  EXPECT_EQ(std::size(kKeywords), 35u);
  MapHolder m{PrintNameMapNew(nullptr)};
  int32_t id = 1000;
  for (const char *word : kKeywords) {
    SCOPED_TRACE(word);
    char *escaped = PrintNameEscapeKeyword(word);
    // The escape is checked on its own first, then through the map, where the escaped text must
    // also be free to come out without a number.
    EXPECT_EQ(std::string(escaped), std::string(word) + "_");
    free(escaped);
    EXPECT_EQ(Add(m.map, word, id++), std::string(word) + "_");
  }
  // A second fun takes the numbered variant of the escaped text.
  EXPECT_EQ(Add(m.map, "fun", id++), "fun__2");
  // Only whole keywords are escaped.
  EXPECT_EQ(Add(m.map, "funny", id++), "funny");
  // Keyword matching is case-sensitive, so "Fun" stays as it is although "fun" is escaped.
  EXPECT_EQ(Add(m.map, "Fun", id++), "Fun");
}

TEST_F(PrintNameTest, PercentSignsBecomeUnderscores) {
  struct Case {
    const char *name;
    const char *escaped;
  };
  // "mod%" ends as "mod_" through the percent rule alone, and "mod" reaches the same text through
  // the keyword rule. Neither gets a second underscore, and an empty name stays empty.
  const Case cases[] = {{"a%b", "a_b"}, {"%%", "__"}, {"mod%", "mod_"}, {"mod", "mod_"}, {"", ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char *escaped = PrintNameEscapeKeyword(c.name);
    EXPECT_STREQ(escaped, c.escaped);
    free(escaped);
  }
  MapHolder m{PrintNameMapNew(nullptr)};
  // Clashes are found on the escaped text. "a%b" twice and "a_b" once all want "a_b", so they
  // become "a_b", "a_b_2" and "a_b_3".
  EXPECT_EQ(Add(m.map, "a%b", 1), "a_b");
  EXPECT_EQ(Add(m.map, "a%b", 2), "a_b_2");
  EXPECT_EQ(Add(m.map, "a_b", 3), "a_b_3");
}

TEST_F(PrintNameTest, ReservingTextsSplitsThemIntoIdentifiers) {
  MapHolder m{PrintNameMapNew(nullptr)};
  // The dot, blanks, parentheses and plus sign separate identifiers, while quotes, underscores and
  // inner digits belong to them. A leading digit is dropped, so "2baz" reserves "baz".
  PrintNameMapReserveText(m.map, "Foo.f' (bar_1 + 2baz)");
  // A null text is accepted and reserves nothing.
  PrintNameMapReserveText(m.map, nullptr);
  for (const char *used : {"Foo", "f'", "bar_1", "baz"}) EXPECT_TRUE(PrintNameMapIsUsed(m.map, used)) << used;
  // Neither the dotted whole nor a prefix such as "bar" counts as used; only the complete pieces
  // are reserved.
  for (const char *unused : {"f", "2baz", "bar", "Foo.f'", "1", ""}) {
    EXPECT_FALSE(PrintNameMapIsUsed(m.map, unused)) << unused;
  }
  // A null map reports nothing as used, not even a built-in text such as "Z".
  EXPECT_FALSE(PrintNameMapIsUsed(nullptr, "Z"));
}

TEST_F(PrintNameTest, EnvironmentSymbolsAndRenamingsAreReserved) {
  Extern("f");
  // The dotted target is reserved by its parts, "Foo" and "f'", as the checks below show.
  EnvAddLeanRenaming("f", "Foo.f'", &env);
  Extern("g");
  EnvAddCoqRenaming(xstrdup("g"), xstrdup("coq_g"), &env);
  int32_t local = Id("local_only");
  (void)local;
  EnvAddAtype("mytype", KindStar(), &env);
  EnvAddQuantifiedAtype("T", KindStar(), &env);
  // The map must be made after the symbols and renamings, since it reserves those present at that
  // moment.
  MapHolder m{PrintNameMapNew(&env)};
  for (const char *used : {"f", "Foo", "f'", "g", "coq_g", "mytype", "list", "Z"}) {
    EXPECT_TRUE(PrintNameMapIsUsed(m.map, used)) << used;
  }
  // Free logic variables and type parameters reserve nothing.
  for (const char *unused : {"local_only", "T"}) EXPECT_FALSE(PrintNameMapIsUsed(m.map, unused)) << unused;
  // "Foo" is taken only because it is part of a renaming's target. "T" is a type parameter,
  // reserves nothing and keeps its text.
  EXPECT_EQ(Add(m.map, "Foo", 5000), "Foo_2");
  EXPECT_EQ(Add(m.map, "T", 5001), "T");
}

// The reserved texts are kept across maps: each map sees the symbols and
// renamings of the moment it was made, whatever comes or goes later.
TEST_F(PrintNameTest, MapsReserveTheSymbolsOfTheirTime) {
  int32_t early = Extern("early");
  MapHolder before{PrintNameMapNew(&env)};
  int32_t late = Extern("late");
  EnvAddCoqRenaming(xstrdup("early"), xstrdup("early_coq"), &env);
  // No symbol is called "unknown", so the target of this renaming is not reserved in the map made
  // next.
  EnvAddCoqRenaming(xstrdup("unknown"), xstrdup("not_reserved"), &env);
  MapHolder after{PrintNameMapNew(&env)};
  // The copy is made after "late" exists, yet it must carry the reserved texts of its source and
  // not those of the current environment.
  MapHolder copy{PrintNameMapDeepCopy(before.map)};
  for (const PrintNameMap *m : {before.map, copy.map}) {
    EXPECT_TRUE(PrintNameMapIsUsed(m, "early"));
    EXPECT_FALSE(PrintNameMapIsUsed(m, "late"));
    EXPECT_FALSE(PrintNameMapIsUsed(m, "early_coq"));
  }
  for (const char *used : {"early", "late", "early_coq"}) {
    EXPECT_TRUE(PrintNameMapIsUsed(after.map, used)) << used;
  }
  EXPECT_FALSE(PrintNameMapIsUsed(after.map, "not_reserved"));
  // The same request gives different answers: "late" is free in the older map and taken in the
  // newer one, where it becomes "late_2".
  EXPECT_EQ(Add(before.map, "late", 5000), "late");
  EXPECT_EQ(Add(after.map, "late", 5000), "late_2");
  // A symbol gone is free again for maps made after.
  EnvRemoveLogicVarById(late, &env.tables);
  MapHolder gone{PrintNameMapNew(&env)};
  EXPECT_FALSE(PrintNameMapIsUsed(gone.map, "late"));
  EXPECT_TRUE(PrintNameMapIsUsed(gone.map, "early_coq"));
  // Removing the variable does not reach back into a map that already reserved its name.
  EXPECT_TRUE(PrintNameMapIsUsed(after.map, "late"));
  (void)early;
}

TEST_F(PrintNameTest, ReAddingAndProgramAddresses) {
  MapHolder m{PrintNameMapNew(nullptr)};
  EXPECT_EQ(Add(m.map, "x", 1), "x");
  EXPECT_EQ(Add(m.map, "x", 2), "x_2");
  EXPECT_EQ(Add(m.map, "x", 1), "x");  // the same kind and text change nothing
  EXPECT_TRUE(PrintNameMapIsUsed(m.map, "x_2"));
  EXPECT_FALSE(PrintNameMapIsUsed(m.map, "x_3"));
  // A program address keeps its text even when the identifier is taken, and
  // reserves nothing.
  PrintNameMapAdd(m.map, PRINT_NAME_PROGRAM_ADDRESS, xstrdup("x"), 3);
  const PrintName *address = PrintNameMapFind(m.map, 3);
  EXPECT_EQ(PrintNameGetKind(address), PRINT_NAME_PROGRAM_ADDRESS);
  EXPECT_STREQ(PrintNameGetText(address), "x");
  PrintNameMapAdd(m.map, PRINT_NAME_PROGRAM_ADDRESS, xstrdup("q"), 4);
  // The address "q" leaves the identifier "q" free, so id 5 can still take it without a number.
  EXPECT_FALSE(PrintNameMapIsUsed(m.map, "q"));
  EXPECT_EQ(Add(m.map, "q", 5), "q");
  // The preferred text is the one asked for, before numbering: id 2 prints as "x_2" but prefers
  // "x".
  EXPECT_STREQ(PrintNameGetPreferredText(PrintNameMapFind(m.map, 2)), "x");
  // An unknown id in a valid map answers null; it is not a fatal error.
  EXPECT_EQ(PrintNameMapFind(m.map, 99), nullptr);
}

TEST_F(PrintNameTest, FreshAndProposedIdentifiers) {
  MapHolder m{PrintNameMapNew(nullptr)};
  // Proposing only computes a free text. It leaves the map unchanged, so the fresh identifier
  // asked for next gets the same "t".
  char *proposed = PrintNameMapProposeIdentifier(m.map, "t");
  EXPECT_STREQ(proposed, "t");
  EXPECT_FALSE(PrintNameMapIsUsed(m.map, "t"));
  char *fresh = PrintNameMapFreshIdentifier(m.map, "t");
  EXPECT_STREQ(fresh, "t");
  EXPECT_TRUE(PrintNameMapIsUsed(m.map, "t"));
  char *second = PrintNameMapFreshIdentifier(m.map, "t");
  EXPECT_STREQ(second, "t_2");
  // With "t" and "t_2" taken, the next free text is "t_3".
  char *unique = PrintNameMapUniqueIdentifier(m.map, "t");
  EXPECT_STREQ(unique, "t_3");
  // The four strings are separate heap copies owned by the caller, even where their texts are
  // equal.
  free(proposed);
  free(fresh);
  free(second);
  free(unique);
}

TEST_F(PrintNameTest, ContextsNameBoundVariables) {
  MapHolder m{PrintNameMapNew(nullptr)};
  // Ids 1 and 2 occupy "x" and "x_2", so the first bound x below must become "x_3".
  Add(m.map, "x", 1);
  Add(m.map, "x", 2);
  PrintNameContext top;
  PrintNameContextInit(&top, m.map, nullptr);
  ClosedBinder x{};
  ClosedBinderInitTerm(&x, "x", CZ());
  ClosedBinder fun{};
  ClosedBinderInitTerm(&fun, "fun", CZ());
  // Bound references count binders from the inside out: index 0 is the innermost one, index 1 the
  // one around it.
  LogicVarRef index0;
  LogicVarRefOfIndex(&index0, 0);
  LogicVarRef index1;
  LogicVarRefOfIndex(&index1, 1);

  PrintNameContext first;
  // Bind answers the enclosing frame. There is none under a top context, so the result is null;
  // for the nested binder below it is the frame of first.
  EXPECT_EQ(PrintNameContextBind(&first, &top, &x), nullptr);
  EXPECT_STREQ(PrintNameContextBoundValueName(&first, index0), "x_3");
  EXPECT_FALSE(PrintNameMapIsUsed(m.map, "x_3"));  // not entered into the map
  {
    // Nested: the outer binder's name is taken too.
    PrintNameContext nested;
    EXPECT_EQ(PrintNameContextBind(&nested, &first, &x), &first.frame);
    EXPECT_STREQ(PrintNameContextBoundValueName(&nested, index0), "x_4");
    // Seen from the nested context, index 1 reaches past its own binder to the outer x, which
    // keeps the name it was given.
    EXPECT_STREQ(PrintNameContextBoundValueName(&nested, index1), "x_3");
    PrintNameContext keyword;
    PrintNameContextBind(&keyword, &nested, &fun);
    EXPECT_STREQ(PrintNameContextBoundValueName(&keyword, index0), "fun_");
    // Lookups by id still go to the shared map, however many binders lie between.
    EXPECT_EQ(PrintNameContextFind(&keyword, 2), PrintNameMapFind(m.map, 2));
    // Contexts are unbound from the inside out, since an inner context still refers to the names
    // and frames of the outer ones.
    PrintNameContextUnbind(&keyword);
    PrintNameContextUnbind(&nested);
    // Unbinding also clears the pointer to the generated name, so the context holds no dangling
    // text.
    EXPECT_EQ(nested.fresh_name, nullptr);
  }
  PrintNameContextUnbind(&first);
  // A sibling quantifier reuses the name.
  PrintNameContext sibling;
  PrintNameContextBind(&sibling, &top, &x);
  EXPECT_STREQ(PrintNameContextBoundValueName(&sibling, index0), "x_3");
  PrintNameContextUnbind(&sibling);

  PrintNameContext plain;
  // Without a map there is nothing to clash with: lookups answer null and a bound variable keeps
  // its plain name.
  PrintNameContextInit(&plain, nullptr, nullptr);
  EXPECT_EQ(PrintNameContextFind(&plain, 1), nullptr);
  PrintNameContext bound_without_map;
  PrintNameContextBind(&bound_without_map, &plain, &x);
  EXPECT_STREQ(PrintNameContextBoundValueName(&bound_without_map, index0), "x");
  PrintNameContextUnbind(&bound_without_map);
  // The binders are freed after the last context that was bound to them has been unbound.
  ClosedBinderFree(&x);
  ClosedBinderFree(&fun);
}

TEST_F(PrintNameTest, DefaultValueNames) {
  MapHolder m{PrintNameMapNew(nullptr)};
  PolyType *types[] = {TZ(), TListOf(TZ()), TNat()};
  // Each distinct type gets its own name, numbered in the order of preparation. Preparing a type
  // again, as done last with Z, answers the name it already has.
  EXPECT_STREQ(PrintNameMapPrepareDefaultValueName(m.map, types[0]), "__default");
  EXPECT_STREQ(PrintNameMapPrepareDefaultValueName(m.map, types[1]), "__default_2");
  EXPECT_STREQ(PrintNameMapPrepareDefaultValueName(m.map, types[2]), "__default_3");
  EXPECT_STREQ(PrintNameMapPrepareDefaultValueName(m.map, types[0]), "__default");
  PolyType *again = TListOf(TZ());
  // The lookup compares types by structure and not by address, so a newly built list of Z finds
  // the name prepared for the other one.
  EXPECT_STREQ(PrintNameMapDefaultValueName(m.map, again), "__default_2");
  EXPECT_TRUE(PrintNameMapIsUsed(m.map, "__default_3"));
  // Default value names share the texts of ordinary identifiers. Three are taken, so the
  // identifier becomes "__default_4".
  EXPECT_EQ(Add(m.map, "__default", 1), "__default_4");
  PolyTypeFree(again);
  // The map does not take over the types it prepares names for; the test still frees them.
  for (PolyType *t : types) PolyTypeFree(t);
}

TEST_F(PrintNameTest, DeepCopyIsEqualAndIndependent) {
  int32_t x = Id("x");
  int32_t y = Id("y");
  MapHolder original{PrintNameMapNew(&env)};
  Add(original.map, "x", x);
  // Id y is given the wanted text "x" on purpose, so that a numbered name, "x_2", is part of what
  // gets copied.
  Add(original.map, "x", y);
  PrintNameMapAdd(original.map, PRINT_NAME_PROGRAM_ADDRESS, xstrdup("p"), 7);
  PolyType *z = TZ();
  PrintNameMapPrepareDefaultValueName(original.map, z);
  PrintNameMap *fresh_used = original.map;
  // "h" becomes used without an entry for an id. The dump comparison cannot show that, so the used
  // texts are checked separately on the copy.
  char *fresh = PrintNameMapFreshIdentifier(fresh_used, "h");
  free(fresh);

  MapHolder copy{PrintNameMapDeepCopy(original.map)};
  EXPECT_EQ(PrintNameMapDeepCopy(nullptr), nullptr);
  EXPECT_EQ(Dump(copy.map, &env), Dump(original.map, &env));
  // Equal dumps prove equal entries; the count also compares the number of reserved texts.
  EXPECT_EQ(copy.map->used->count, original.map->used->count);
  EXPECT_STREQ(PrintNameMapDefaultValueName(copy.map, z), "__default");
  EXPECT_TRUE(PrintNameMapIsUsed(copy.map, "h"));
  // Each goes on alone.
  EXPECT_EQ(Add(copy.map, "x", 20), "x_3");
  // Id 20 already has another text in the copy. If the two maps shared their entries, this would
  // be a conflict and end the process.
  EXPECT_EQ(Add(original.map, "w", 20), "w");
  // Freeing the source first shows that the copy keeps no pointer into it. The pointer is then
  // nulled, so the holder does not free the map again.
  PrintNameMapFree(original.map);
  original.map = nullptr;
  EXPECT_EQ(Add(copy.map, "x", 21), "x_4");
  EXPECT_STREQ(PrintNameGetText(PrintNameMapFind(copy.map, y)), "x_2");
  PolyTypeFree(z);
}

TEST_F(PrintNameTest, RenameIdentifier) {
  MapHolder m{PrintNameMapNew(nullptr)};
  Add(m.map, "x", 1);
  Add(m.map, "y", 2);
  // "y" belongs to id 2, so the renamed id prints as "y_2" while its preferred text becomes the
  // plain "y".
  PrintNameMapRenameIdentifier(m.map, 1, "y");
  EXPECT_STREQ(PrintNameGetText(PrintNameMapFind(m.map, 1)), "y_2");
  EXPECT_STREQ(PrintNameGetPreferredText(PrintNameMapFind(m.map, 1)), "y");
  EXPECT_FALSE(PrintNameMapIsUsed(m.map, "x"));  // the old text is free again
  EXPECT_EQ(Add(m.map, "x", 3), "x");
  PrintNameMapRenameIdentifier(m.map, 2, "y");  // its own text is released first
  EXPECT_STREQ(PrintNameGetText(PrintNameMapFind(m.map, 2)), "y");
}

TEST_F(PrintNameTest, DumpListsEveryEntryOldestFirst) {
  int32_t x = Id("x");
  atype *type_param = EnvAddQuantifiedAtype("A", KindStar(), &env);
  MapHolder m{PrintNameMapNew(&env)};
  Add(m.map, "x", x);
  Add(m.map, "A", type_param->id);
  // An id well above x has no variable in the environment, so its environment name prints as "?".
  // The type parameter prints "?" too.
  PrintNameMapAdd(m.map, PRINT_NAME_PROGRAM_ADDRESS, xstrdup("p"), x + 1000);
  std::string want = "Printing PrintNameMap\n" + std::to_string(x) +
                     " -> x (identifier), by env name is x\n" + std::to_string(type_param->id) +
                     " -> A (identifier), by env name is ?\n" + std::to_string(x + 1000) +
                     " -> p (program address), by env name is ?\n" +
                     "---------------------------------\n";
  EXPECT_EQ(Dump(m.map, &env), want);
  // A null map prints just the header and the closing line.
  EXPECT_EQ(Dump(nullptr, &env), "Printing PrintNameMap\n---------------------------------\n");
}

TEST_F(PrintNameTest, AddForIdFromTheEnvironment) {
  int32_t x = Id("x");
  int32_t n = Id("n");
  // Marks n as an entry value, which is printed with the suffix "_pre".
  EnvFindLogicVarById(n, &env)->pre_state = 1;
  atype *type_param = EnvAddQuantifiedAtype("A", KindStar(), &env);
  ProgVar *p = EnvNewLocalProgVar("p", CTypeBasic(CTYPE_INT), &env);
  ProjectionInfo *projection = EnvAddProjection("proj", nullptr, AtypeNewConst(EnvFindAtypeById(1, &env)), &env);
  // A function's parameter q and the block local that hides it.
  EnvEnterEphemeralEnv(&env.ephemeral);
  ProgVar *q = EnvNewLocalProgVar("q", CTypeBasic(CTYPE_INT), &env);
  // The inner scope lets a second q exist beside the parameter. Both have their own address id,
  // and the two must print differently.
  EnvPushScope(&env);
  ProgVar *hiding_q = EnvNewLocalProgVar("q", CTypeBasic(CTYPE_INT), &env);
  EnvPopScope(&env);
  // Both scopes are closed before any name is asked for, so the address ids have to resolve
  // without them.
  EnvLeaveEphemeralEnv(&env.ephemeral);
  MapHolder m{PrintNameMapNew(&env)};
  // Takes "p" as an identifier first, so the address case shows that an address keeps its text
  // despite the clash.
  Add(m.map, "p", Id("p"));
  struct Case {
    const char *name;
    int32_t id;
    const char *printed;
    uint32_t kind;
  };
  const Case cases[] = {
      {"logic variable", x, "x", PRINT_NAME_IDENTIFIER},
      {"entry value", n, "n_pre", PRINT_NAME_IDENTIFIER},
      {"type parameter", type_param->id, "A", PRINT_NAME_IDENTIFIER},
      {"program address, p taken", p->addr_id, "p", PRINT_NAME_PROGRAM_ADDRESS},
      {"parameter", q->addr_id, "q", PRINT_NAME_PROGRAM_ADDRESS},
      {"block local hiding the parameter", hiding_q->addr_id, "q#2", PRINT_NAME_PROGRAM_ADDRESS},
      {"projection", projection->id, "proj_2", PRINT_NAME_IDENTIFIER},
      {"projection variable", projection->var->id, "proj_3", PRINT_NAME_IDENTIFIER},
  };
  // The order of the cases matters for the projection: "proj" is already taken when the map is
  // made, so the projection becomes "proj_2" and its variable, added next, "proj_3".
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PrintNameMapAddForId(c.id, m.map, &env);
    PrintNameMapAddForId(c.id, m.map, &env);  // a named id is left alone
    const PrintName *name = PrintNameMapFind(m.map, c.id);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(PrintNameGetText(name), c.printed);
    EXPECT_EQ(PrintNameGetKind(name), c.kind);
  }
  // Not_Addr is false for the address of a program variable and true for an ordinary logic
  // variable.
  EXPECT_FALSE(Not_Addr(p->addr_id, &env));
  EXPECT_TRUE(Not_Addr(x, &env));
}

TEST_F(PrintNameTest, AddressVariableTests) {
  ProgVar *p = EnvNewLocalProgVar("p", CTypeBasic(CTYPE_INT), &env);
  int32_t addr = p->addr_id;
  ExprPtr plain(ExprValNewVar(addr));
  ExprPtr applied(App("f", {ExprValNewVar(addr)}));
  // Here the address id is the head of an application. That still does not count as an address
  // variable; only the bare variable does.
  ExprPtr applied_addr(ExprValNewApp(addr, PolyTypeListNew(), List({C(1)})));
  ExprPtr sum(ExprValNewBinop(EXPR_BINOP_ADD, ExprValNewVar(addr), C(1)));
  ExprPtr bound(Bound(0));
  // The single false answer: the expression is nothing but the address variable. Applications,
  // sums and bound variables that merely contain or resemble one answer true.
  EXPECT_FALSE(Not_Addr_Var(plain.get(), &env));
  EXPECT_TRUE(Not_Addr_Var(applied.get(), &env));
  EXPECT_TRUE(Not_Addr_Var(applied_addr.get(), &env));
  EXPECT_TRUE(Not_Addr_Var(sum.get(), &env));
  EXPECT_TRUE(Not_Addr_Var(bound.get(), &env));
  ExprPtr other(V("q"));
  EXPECT_TRUE(Not_Addr_Var(other.get(), &env));
}

TEST_F(PrintNameTest, MapLists) {
  // Each map names id 1 after its own text, so the order shows in the names.
  auto named = [](const char *text) {
    PrintNameMap *map = PrintNameMapNew(nullptr);
    PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup(text), 1);
    return map;
  };
  auto texts = [](const PrintNameMapList *list) {
    std::string s;
    for (const PrintNameMapListNode *n = list == nullptr ? nullptr : list->head; n != nullptr;
         n = n->next) {
      s += PrintNameGetText(PrintNameMapFind(n->map, 1));
    }
    return s;
  };
  EXPECT_TRUE(PrintNameMapListIsEmpty(nullptr));
  // Append and prepend store the given map in the list and answer the list, so the maps are freed
  // with it and not by the test.
  PrintNameMapList *list = PrintNameMapListAppend(named("b"), PrintNameMapListNew());
  list = PrintNameMapListPrepend(named("a"), list);
  list = PrintNameMapListAppend(named("c"), list);
  EXPECT_EQ(texts(list), "abc");
  EXPECT_EQ(PrintNameMapListLength(list), 3);
  // The copy has maps of its own. It still reads "abc" after the original is reversed and loses
  // b's map.
  PrintNameMapList *copy = PrintNameMapListCopy(list);
  PrintNameMapListReverse(list);
  EXPECT_EQ(texts(list), "cba");
  // Reversing must also move the tail pointer; otherwise a later append would attach to the wrong
  // node.
  EXPECT_EQ(list->tail->map, list->head->next->next->map);
  PrintNameMapListRemoveNode(list, list->head->next);  // frees b's map
  EXPECT_EQ(texts(list), "ca");
  // The copied node has its own map for "a", so list and copy can both free theirs.
  PrintNameMapListNode *cell = PrintNameMapListNodeCopy(copy->head);
  list = PrintNameMapListAppendNode(cell, list);
  list = PrintNameMapListConcat(list, copy);  // the copy's header is consumed
  // The parts are "ca", the copied node "a" and the whole copy "abc".
  EXPECT_EQ(texts(list), "caaabc");
  EXPECT_FALSE(PrintNameMapListIsEmpty(list));
  // Copying a null list gives a real, empty list, which has to be freed like any other.
  PrintNameMapList *empty_copy = PrintNameMapListCopy(nullptr);
  EXPECT_TRUE(PrintNameMapListIsEmpty(empty_copy));
  PrintNameMapListFree(empty_copy);
  PrintNameMapListFree(list);
  PrintNameMapListFree(nullptr);
}

TEST(StoreCTypeModuleNameTest, EveryKind) {
  struct Case {
    StoreCTypeKind kind;
    const char *name;
  };
  // Each module name belongs to one kind, except "Int", which enums share with the signed 32-bit
  // integer.
  const Case cases[] = {
      {SCT_BOOL, "Bool"},      {SCT_I8, "Char"},     {SCT_U8, "UChar"},
      {SCT_I16, "Short"},      {SCT_U16, "UShort"},  {SCT_I32, "Int"},
      {SCT_U32, "UInt"},       {SCT_I64, "Int64"},   {SCT_U64, "UInt64"},
      {SCT_I128, "Int128"},    {SCT_U128, "UInt128"}, {SCT_FLOAT, "Float"},
      {SCT_DOUBLE, "Double"},  {SCT_LONGDOUBLE, "LongDouble"}, {SCT_PTR, "Ptr"},
      {SCT_ENUM, "Int"},
  };
  for (const Case &c : cases) {
    StoreCType type{};
    type.kind = c.kind;
    EXPECT_STREQ(StoreCTypeModuleName(&type), c.name) << c.kind;
  }
  // These kinds have no module name. The call ends the process, so each one runs in a child, and
  // the message must carry the number of the kind.
  for (StoreCTypeKind kind : {SCT_VOID, SCT_STRUCT, SCT_UNION, SCT_ARRAY}) {
    StoreCType type{};
    type.kind = kind;
    ChildResult r = RunPlainInChild([&] { StoreCTypeModuleName(&type); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "fatal error: unknown data_at memory store_type " + std::to_string(kind) + "\n");
  }
}

TEST(CoreKindToTextTest, StarsAndArrows) {
  CoreKind *kind = CoreKindNewArrow(CoreKindNewArrow(CoreKindNewStar(), CoreKindNewStar()),
                                    CoreKindNewStar());
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  CoreKindToText(kind, out);
  // The stream's buffer and size are only reliable after a flush or close, so the text is read
  // after this call. The buffer is then freed by the caller.
  fclose(out);
  // Each arrow gets its own parentheses, including the outermost one.
  EXPECT_STREQ(text, "((Type -> Type) -> Type)");
  free(text);
  CoreKindRelease(kind);
}

// The catalogue's names as collected for proof output, on the cases where
// binders decide: context and GIVEN binders win over environment names.
TEST(CollectAssertionPrintNamesTest, BindersFirstThenTypesThenVariables) {
  CatalogueWorld w;
  CatalogueWorldInit(&w);
  struct Case {
    const char *name;
    std::vector<std::pair<int32_t, std::string>> names;
  };
  // In "locals" two ids print as "p": one is a logic variable, the other a program address, and
  // addresses do not take part in numbering.
  const Case cases[] = {
      {"two_x", {{w.x, "x"}, {w.x_other, "x_2"}}},
      {"exists", {{w.e_rec, "r"}, {w.e_used, "e"}, {w.y, "y"}}},
      {"locals", {{w.p_logic, "p"}, {w.p->addr_id, "p"}, {w.v, "v"}}},
      {"type_param", {{static_cast<int32_t>(w.type_a), "A"}, {w.xs, "xs"}, {w.a_val, "a"}}},
      {"function_pointer", {{w.y, "y"}, {w.v, "v"}, {w.w, "w"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Assertion *a = CatalogueFind(c.name)->build(&w);
    PrintNameMap *map = PrintNameMapNew(&w.env);
    CollectAssertionPrintNames(a, map, &w.env);
    CollectAssertionPrintNames(a, map, &w.env);  // a second collection changes nothing
    // Comparing the count as well shows that no name was collected beyond the expected ones.
    EXPECT_EQ(map->names->count, c.names.size());
    for (const auto &[id, text] : c.names) {
      const PrintName *name = PrintNameMapFind(map, id);
      ASSERT_NE(name, nullptr) << text;
      EXPECT_EQ(PrintNameGetText(name), text);
    }
    // The list owns a deep copy, so it and the assertion can be freed separately.
    AssertionList *list = AssertionListPrepend(AssertionDeepCopy(a), nullptr);
    PrintNameMap *from_list = PrintNameMapNew(&w.env);
    CollectAssertionListPrintNames(list, from_list, &w.env);
    PrintNameMap *from_entailment = PrintNameMapNew(&w.env);
    // The same assertion stands on both sides of the entailment, so collecting the second side
    // must add nothing.
    CollectEntailmentPrintNames(a, list, from_entailment, &w.env);
    EXPECT_EQ(from_list->names->count, c.names.size());
    EXPECT_EQ(from_entailment->names->count, c.names.size());
    PrintNameMapFree(from_list);
    PrintNameMapFree(from_entailment);
    AssertionListFree(list);
    PrintNameMapFree(map);
    AssertionFree(a);
  }
  CatalogueWorldFree(&w);
}

// Each failure ends the process with status 1, so every case runs in a child and its error output
// is compared in full.
TEST_F(PrintNameDeathTest, Messages) {
  struct Case {
    const char *name;
    std::function<void()> run;
    std::string message;
  };
  int32_t x = Id("x");
  const std::vector<Case> cases = {
      {"add to a null map", [] { PrintNameMapAdd(nullptr, 0, xstrdup("x"), 1); },
       "PrintNameMapAdd: null input"},
      {"add a null text",
       [] { PrintNameMapAdd(PrintNameMapNew(nullptr), 0, nullptr, 1); },
       "PrintNameMapAdd: null input"},
      {"add an unknown kind",
       [] { PrintNameMapAdd(PrintNameMapNew(nullptr), 2, xstrdup("x"), 1); },
       "PrintNameMapAdd: unknown print-name kind 2"},
      {"conflicting text",
       [] {
         PrintNameMap *m = PrintNameMapNew(nullptr);
         PrintNameMapAdd(m, 0, xstrdup("x"), 7);
         // Adding id 7 again is allowed only with the same kind and text; here the text differs,
         // in the next case the kind.
         PrintNameMapAdd(m, 0, xstrdup("y"), 7);
       },
       "PrintNameMapAdd: conflicting print name for id 7"},
      {"conflicting kind",
       [] {
         PrintNameMap *m = PrintNameMapNew(nullptr);
         PrintNameMapAdd(m, 0, xstrdup("x"), 7);
         PrintNameMapAdd(m, 1, xstrdup("x"), 7);
       },
       "PrintNameMapAdd: conflicting print name for id 7"},
      {"exhausted suffixes",
       [] {
         // The limit is global. Lowering it inside the child keeps it from reaching the other
         // cases.
         PrintNameSetSuffixLimit(3);
         PrintNameMap *m = PrintNameMapNew(nullptr);
         // Four ids want the same text, which is enough to run past a limit of 3.
         for (int32_t id = 1; id <= 4; ++id) PrintNameMapAdd(m, 0, xstrdup("x"), id);
       },
       "PrintNameMapAdd: exhausted identifier suffixes"},
      {"propose with a null name",
       [] { PrintNameMapProposeIdentifier(PrintNameMapNew(nullptr), nullptr); },
       "PrintNameMapFreshIdentifier: null input"},
      {"fresh on a null map", [] { PrintNameMapFreshIdentifier(nullptr, "x"); },
       "PrintNameMapFreshIdentifier: null input"},
      {"rename on a null map", [] { PrintNameMapRenameIdentifier(nullptr, 1, "x"); },
       "PrintNameMapRenameIdentifier: null input"},
      {"rename a missing name",
       [] { PrintNameMapRenameIdentifier(PrintNameMapNew(nullptr), 4, "x"); },
       "cannot rename missing or non-identifier print name 4"},
      {"rename a program address",
       [] {
         PrintNameMap *m = PrintNameMapNew(nullptr);
         PrintNameMapAdd(m, 1, xstrdup("p"), 4);
         // Id 4 exists but is a program address, and it is reported with the same message as a
         // missing id.
         PrintNameMapRenameIdentifier(m, 4, "x");
       },
       "cannot rename missing or non-identifier print name 4"},
      {"find in a null map", [] { PrintNameMapFind(nullptr, 1); },
       "PrintNameMapFind: null mapping"},
      {"kind of a null name", [] { PrintNameGetKind(nullptr); },
       "PrintNameGetKind: null print name"},
      {"text of an unknown kind",
       [] {
         // The name is built by hand because PrintNameMapAdd refuses unknown kinds.
         PrintName name{5, const_cast<char *>("a"), const_cast<char *>("a")};
         PrintNameGetText(&name);
       },
       "PrintNameGetText: unknown print-name kind 5"},
      {"incomplete name",
       [] {
         PrintName name{0, const_cast<char *>("a"), nullptr};
         PrintNameGetPreferredText(&name);
       },
       "PrintNameGetPreferredText: incomplete print name"},
      {"missing default value name",
       [] {
         PolyType *z = PolyTypeApp(1, PolyTypeListNew());
         // Looking up a default value name does not create it; the type must have been prepared in
         // that map before.
         PrintNameMapDefaultValueName(PrintNameMapNew(nullptr), z);
       },
       "PrintNameMap: missing prepared default value name"},
      {"id unknown to the environment",
       [this] { PrintNameMapAddForId(987654, PrintNameMapNew(&env), &env); },
       "Cannot find print name for 987654"},
      {"collect with a null assertion",
       [this] { CollectAssertionPrintNames(nullptr, PrintNameMapNew(&env), &env); },
       "CollectAssertionPrintNames: null input"},
      {"collect with a null map",
       [this] { CollectAssertionPrintNames(AssertionNew(), nullptr, &env); },
       "CollectAssertionPrintNames: null input"},
      {"collect a list without environment",
       [] { CollectAssertionListPrintNames(nullptr, PrintNameMapNew(nullptr), nullptr); },
       "CollectAssertionListPrintNames: null mapping or environment"},
      {"collect an entailment without source",
       [this] { CollectEntailmentPrintNames(nullptr, nullptr, PrintNameMapNew(&env), &env); },
       "CollectEntailmentPrintNames: null input"},
      {"bound name of a free reference",
       [x] {
         PrintNameContext ctx;
         PrintNameContextInit(&ctx, nullptr, nullptr);
         LogicVarRef ref;
         // A reference by id is free, so it is refused before any binder is looked up.
         LogicVarRefOfId(&ref, static_cast<uint32_t>(x));
         PrintNameContextBoundValueName(&ctx, ref);
       },
       "PrintNameContextBoundValueName: expected a bound reference"},
      {"bound name out of scope",
       [] {
         PrintNameContext ctx;
         PrintNameContextInit(&ctx, nullptr, nullptr);
         LogicVarRef ref;
         // Even index 0 is out of scope here, as the context has no binder at all.
         LogicVarRefOfIndex(&ref, 0);
         PrintNameContextBoundValueName(&ctx, ref);
       },
       "unbound term index in lexical scope"},
      {"binding exhausts suffixes",
       [] {
         PrintNameSetSuffixLimit(3);
         PrintNameMap *m = PrintNameMapNew(nullptr);
         // These two take "x" and "x_2", so the bound x would need a third variant, which the
         // limit of 3 no longer allows.
         PrintNameMapAdd(m, 0, xstrdup("x"), 1);
         PrintNameMapAdd(m, 0, xstrdup("x"), 2);
         PrintNameContext top;
         PrintNameContextInit(&top, m, nullptr);
         ClosedBinder x{};
         ClosedBinderInitTerm(&x, "x", CoreTypeNewFreeRef(1));
         PrintNameContext inner;
         PrintNameContextBind(&inner, &top, &x);
       },
       "printing exhausted identifier suffixes"},
      {"Not_Addr of an unknown id", [this] { Not_Addr(987654, &env); },
       "Not_Addr: cannot find logic variable 987654"},
      {"Not_Addr_Var of null", [this] { Not_Addr_Var(nullptr, &env); },
       "Input expr of Not_Addr_Var is NULL"},
      {"Not_Addr_Var of an unknown head",
       [this] {
         // The id is in no table, so the test cannot decide whether it is an address and fails
         // instead of guessing.
         ExprVal *e = ExprValNewVar(987654);
         Not_Addr_Var(e, &env);
       },
       "Cannot find function info for 987654"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild(c.run);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "fatal error: " + c.message + "\n");
  }
}

}  // namespace
