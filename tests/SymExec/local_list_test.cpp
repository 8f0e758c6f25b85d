// Local-variable tables: probing, insertion, asm bindings, merge, copy,
// equality, and the conversion of assertions to and from addressable form.
#include "SymExec/SymExec/LocalList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "semantics/ctype.h"
#include "tests/assertions/logic_fixture.h"

namespace {

using LocalListTest = LogicEnvTest;
using LocalListDeathTest = LogicEnvTest;

// Follows the next links from head, so the ids come out in list order (newest first), not in slot
// order. Cases use it to check that copying and growing keep that order.
std::vector<int32_t> Ids(const LocalList *table) {
  std::vector<int32_t> ids;
  for (const LocalListEntry *e = table->head; e != nullptr; e = e->next) ids.push_back(e->id);
  return ids;
}

// The loop at the end hands every case a fresh table and frees it afterwards. A case therefore
// must not free t itself, but has to free a second table it still holds when it ends.
TEST_F(LocalListTest, Table) {
  using Ints = std::vector<int32_t>;
  struct Case {
    const char *name;
    std::function<void(LocalList *)> run;
  };
  const Case cases[] = {
      {"NewTable",
       [](LocalList *t) {
         EXPECT_EQ(t->count, 0);
         EXPECT_EQ(t->head, nullptr);
         EXPECT_EQ(LocalFind(5, t), nullptr);
         // An empty table and a null one count as equal, whichever side the null is on.
         EXPECT_EQ(LocalListEqual(t, nullptr), 1);
         EXPECT_EQ(LocalListEqual(nullptr, t), 1);
         EXPECT_EQ(LocalHasAsmBinding(t), 0);
       }},
      {"SharedHomeSlotAndDeletedSlots",
       [&](LocalList *t) {
         // With 256 slots, 261 % 256 = 5, so both ids have home slot 5. The second insertion finds
         // it taken and moves on to slot 6, while its home stays 5.
         EXPECT_EQ(Insert(5, C(50), t), 1);
         EXPECT_EQ(Insert(261, C(2610), t), 1);
         EXPECT_EQ(LocalFindEntry(5, t), LocalListSlot(t, 5));
         EXPECT_EQ(LocalFindEntry(261, t), LocalListSlot(t, 6));
         EXPECT_EQ(LocalListSlot(t, 6)->home, 5);
         EXPECT_EQ(LocalListSlot(t, 7), nullptr);  // never filled
         // Removal leaves a deleted mark instead of an empty slot. An empty slot 5 would end the
         // probe for 261 before it reached slot 6.
         EXPECT_EQ(LocalRemove(5, t), 1);
         EXPECT_EQ(LocalListSlot(t, 5)->state, LOCAL_SLOT_DELETED);
         EXPECT_EQ(LocalFind(261, t)->const_value, 2610u);  // steps over the deleted slot
         EXPECT_EQ(LocalRemove(5, t), 0);
         // 517 = 2 * 256 + 5, so its probe also starts at slot 5 and may take the deleted slot
         // there.
         EXPECT_EQ(Insert(517, C(5170), t), 1);
         EXPECT_EQ(LocalFindEntry(517, t), LocalListSlot(t, 5));  // reuses it
         // 517 comes first although it sits in the lower slot: list order follows insertion, not
         // slot position.
         EXPECT_EQ(Ids(t), (Ints{517, 261}));
         EXPECT_EQ(t->count, 2);
       }},
      {"CopyTakesMemoryForItsBindingsOnly",
       [&](LocalList *t) {
         EXPECT_EQ(t->filled, 0);
         EXPECT_EQ(t->by_slot, nullptr);  // an empty table holds no slots
         // 259 % 256 = 3, so 259 is pushed from its home slot 3 to slot 4.
         for (int32_t id : {3, 259, 7}) ASSERT_EQ(Insert(id, C(id), t), 1);
         EXPECT_EQ(LocalRemove(3, t), 1);
         EXPECT_EQ(t->filled, 3);  // the deleted mark stays for the probe
         // The copy is filled from the two live entries and carries no deleted mark. With 3 gone,
         // 259 lands in its home slot.
         LocalList *copy = LocalListCopy(t);
         EXPECT_EQ(copy->filled, 2);
         EXPECT_LE(copy->capacity, 4);
         EXPECT_EQ(Ids(copy), Ids(t));
         EXPECT_EQ(LocalFindEntry(259, copy), LocalListSlot(copy, 3));  // 3 is free again
         // Equality must not depend on slots: 259 is in slot 3 of the copy but in slot 4 of t.
         EXPECT_EQ(LocalListEqual(copy, t), 1);
         LocalListFree(copy);
       }},
      {"AFullTableDoublesItsSlots",
       [&](LocalList *t) {
         // The ids run from 3 to 768 in steps of 3. As 3 and 256 share no factor, their homes are
         // all different and the 256 entries fill the 256 slots exactly.
         for (int32_t id = 1; id <= 256; id++) ASSERT_EQ(Insert(id * 3, C(id), t), 1);
         EXPECT_EQ(t->slot_count, 256);
         EXPECT_EQ(LocalRemove(6, t), 1);  // a deleted mark the growth drops
         // The slot freed by the removal is the one place left, so this insertion must reuse it
         // and not trigger growth.
         EXPECT_EQ(Insert(6, C(2), t), 1);
         EXPECT_EQ(t->slot_count, 256);  // the deleted slot was free
         // The 257th live entry finds no room, which forces the doubling.
         EXPECT_EQ(Insert(1000, C(0), t), 1);
         EXPECT_EQ(t->slot_count, 512);
         EXPECT_EQ(t->count, 257);
         EXPECT_EQ(t->filled, 257);
         EXPECT_EQ(LocalFind(1000, t)->const_value, 0u);
         // Growth has to place old entries anew, since a home depends on the slot count: 768 % 256
         // = 0, but 768 % 512 = 256.
         EXPECT_EQ(LocalFind(768, t)->const_value, 256u);
         EXPECT_EQ(LocalFind(6, t)->const_value, 2u);
         EXPECT_EQ(LocalFindEntry(1000, t)->home, 1000 % 512);
         std::vector<int32_t> ids = Ids(t);
         ASSERT_EQ(ids.size(), 257u);
         EXPECT_EQ(ids[0], 1000);  // still newest first
         // 6 was removed and inserted again, so it ranks as newer than 768.
         EXPECT_EQ(ids[1], 6);
         EXPECT_EQ(ids[2], 768);
         EXPECT_EQ(ids[256], 3);
         // These ids run from 771 to 1800 and skip 1000, which is no multiple of 3, so none is a
         // duplicate. 257 + 344 = 601 entries exceed 512 slots, hence one more doubling.
         for (int32_t id = 257; id <= 600; id++) ASSERT_EQ(Insert(id * 3, C(id), t), 1);
         EXPECT_EQ(t->slot_count, 1024);
         EXPECT_EQ(LocalFind(1800, t)->const_value, 600u);
         // The duplicate check must still find an entry that was inserted after the table grew.
         EXPECT_EQ(Insert(1800, C(1), t), 0);
         LocalList *copy = LocalListCopy(t);
         EXPECT_EQ(Ids(copy), Ids(t));
         EXPECT_EQ(LocalListEqual(copy, t), 1);
         LocalListFree(copy);
       }},
      {"DuplicateKeepsTheOldValue",
       [&](LocalList *t) {
         EXPECT_EQ(Insert(7, C(1), t), 1);
         // A second insertion of an id is refused with 0, not treated as an update. To change a
         // value, remove the entry first, as the Equality case does.
         EXPECT_EQ(Insert(7, C(2), t), 0);
         EXPECT_EQ(LocalFind(7, t)->const_value, 1u);
         EXPECT_EQ(Insert(1, C(1), nullptr), 0);
       }},
      {"AsmEntriesAreHiddenFromLocalFind",
       [&](LocalList *t) {
         ExprPtr v(V("r"));
         EXPECT_EQ(LocalInsertAsm(9, T_ASM_VALUE, "rax", v.get(), t), 1);
         // LocalFind answers for plain bindings, so an asm entry looks absent to it.
         // LocalFindEntry returns the entry whatever its kind.
         EXPECT_EQ(LocalFind(9, t), nullptr);
         ASSERT_NE(LocalFindEntry(9, t), nullptr);
         EXPECT_STREQ(LocalFindEntry(9, t)->asm_name, "rax");
         EXPECT_EQ(LocalHasAsmBinding(t), 1);
         EXPECT_EQ(LocalHasAsmValue(t, v.get()), 1);
         EXPECT_EQ(LocalInsertAsm(10, T_ASM_MEM, "m", v.get(), t), 1);
         ExprPtr other(V("s"));
         EXPECT_EQ(LocalHasAsmValue(t, other.get()), 0);
       }},
      {"AsmRefusals",
       [&](LocalList *t) {
         ExprPtr v(V("r"));
         // Four refusals in turn: the plain kind, no name, no value, and a kind number that is not
         // accepted. The count at the end shows that none left an entry behind.
         EXPECT_EQ(LocalInsertAsm(9, T_LOCAL_PLAIN, "rax", v.get(), t), 0);
         EXPECT_EQ(LocalInsertAsm(9, T_ASM_VALUE, nullptr, v.get(), t), 0);
         EXPECT_EQ(LocalInsertAsm(9, T_ASM_VALUE, "rax", nullptr, t), 0);
         EXPECT_EQ(LocalInsertAsm(9, 3, "rax", v.get(), t), 0);
         EXPECT_EQ(t->count, 0);
       }},
      {"MergeKeepsThePlainDestinationBinding",
       [&](LocalList *t) {
         Insert(1, C(2), t);
         LocalList *source = LocalListNew();
         Insert(1, C(1), source);
         Insert(2, V("y"), source);
         // The source is not freed here, unlike second tables in the cases that keep them: after a
         // merge, go on with the returned table.
         EXPECT_EQ(LocalListMerge(t, source), t);
         EXPECT_EQ(LocalFind(1, t)->const_value, 2u);
         // Id 2 was missing from the destination and is added at the head, while id 1 keeps the
         // destination's 2 over the source's 1.
         EXPECT_EQ(DumpLocalList(t, &env), "local ?2\n  app y\nlocal ?1\n  const 2\n");
       }},
      {"MergeAgreeingAsmBindings",
       [&](LocalList *t) {
         ExprPtr v(V("r"));
         LocalInsertAsm(9, T_ASM_VALUE, "rax", v.get(), t);
         LocalList *source = LocalListNew();
         LocalInsertAsm(9, T_ASM_VALUE, "rax", v.get(), source);
         // Kind, name and value all agree, so the two bindings collapse into one. The death tests
         // below show what a disagreement does.
         EXPECT_EQ(LocalListMerge(t, source), t);
         EXPECT_EQ(t->count, 1);
       }},
      {"MergeWithoutDestinationOrWithItself",
       [&](LocalList *t) {
         LocalList *source = LocalListNew();
         // With a null side the other table comes back as is, and merging a table with itself must
         // neither free nor duplicate it. That leaves source valid for the single free below.
         EXPECT_EQ(LocalListMerge(nullptr, source), source);
         EXPECT_EQ(LocalListMerge(source, source), source);
         EXPECT_EQ(LocalListMerge(t, nullptr), t);
         LocalListFree(source);
       }},
      {"MergeIntoAFullTableGrowsIt",
       [&](LocalList *t) {
         // Fills the slots completely, so the merge itself has to make room for the source's two
         // bindings, one plain and one asm.
         for (int32_t id = 1; id <= 256; id++) Insert(id, C(id), t);
         LocalList *source = LocalListNew();
         Insert(999, C(9), source);
         ExprPtr v(V("x"));
         LocalInsertAsm(998, T_ASM_VALUE, "rax", v.get(), source);
         EXPECT_EQ(LocalListMerge(t, source), t);
         EXPECT_EQ(LocalFind(999, t)->const_value, 9u);
         EXPECT_STREQ(LocalFindEntry(998, t)->asm_name, "rax");
         EXPECT_EQ(t->count, 258);
       }},
      {"CopyKeepsTheOrder",
       [&](LocalList *t) {
         Insert(1, V("x"), t);
         Insert(2, V("y"), t);
         // LocalInsertBinding accepts an asm binding without a value, so copy, dump and equality
         // must all cope with a null value here.
         LocalInsertBinding(3, T_ASM_MEM, "m", nullptr, t);
         LocalList *copy = LocalListCopy(t);
         EXPECT_EQ(Ids(copy), (Ints{3, 2, 1}));
         EXPECT_EQ(DumpLocalList(copy, &env), DumpLocalList(t, &env));
         EXPECT_EQ(LocalListEqual(t, copy), 1);
         LocalListFree(copy);
         EXPECT_EQ(LocalListCopy(nullptr), nullptr);
       }},
      {"Equality",
       [&](LocalList *t) {
         Insert(1, V("x"), t);
         LocalList *other = LocalListNew();
         // A plain entry may exist with a null value. It must differ from an entry with a value in
         // both argument orders, so neither side may be read without a null check.
         LocalInsert(1, nullptr, other);
         EXPECT_EQ(LocalListEqual(t, other), 0);  // a plain entry without value
         EXPECT_EQ(LocalListEqual(other, t), 0);
         LocalRemove(1, other);
         // This x is built separately from the one in t, so equality has to compare the
         // expressions, not their pointers.
         Insert(1, V("x"), other);
         EXPECT_EQ(LocalListEqual(t, other), 1);
         ExprPtr v(V("r"));
         LocalInsertAsm(9, T_ASM_VALUE, "rax", v.get(), t);
         // Id, kind and value match those in t; the register name alone makes the tables unequal.
         LocalInsertAsm(9, T_ASM_VALUE, "rbx", v.get(), other);
         EXPECT_EQ(LocalListEqual(t, other), 0);
         LocalListFree(other);
       }},
      {"RemovalAndSubstitution",
       [&](LocalList *t) {
         Insert(1, V("x"), t);
         Insert(2, App("f", {V("x")}), t);
         // Removes the newest entry, so head must move on to id 1 and that entry's prev must be
         // cleared.
         EXPECT_EQ(LocalRemove(2, t), 1);
         EXPECT_EQ(t->head->id, 1);
         EXPECT_EQ(t->head->prev, nullptr);
         Insert(3, TApp("g", {TZ()}, {V("x")}), t);
         ExprPtr x(V("x")), y(V("y"));
         // The replacement has to reach into arguments: x occurs directly in entry 1 and inside
         // the application in entry 3.
         LocalListSubstExprVal(t, x.get(), y.get());
         PolyType *z = TZ(), *nat = TNat();
         LocalListSubstPolyType(t, z, nat);
         // Both types are freed before the dump, so the table must not rely on the caller's nat
         // after the substitution.
         PolyTypeFree(z);
         PolyTypeFree(nat);
         EXPECT_EQ(DumpLocalList(t, &env), "local ?3\n  app g [nat]\n    app y\nlocal ?1\n  app y\n");
         EXPECT_EQ(LocalRemove(1, nullptr), 0);
       }},
  };
  // An ASSERT that fails inside a case returns from its lambda only, so the table is still freed
  // and the later cases still run.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LocalList *table = LocalListNew();
    c.run(table);
    LocalListFree(table);
  }
  LocalListFree(nullptr);
}

class AddressableTest : public LogicEnvTest {
 protected:
  ProgVar *i = nullptr;
  ProgVar *s = nullptr;
  ProgVar *u = nullptr;

  // The base SetUp has to run first, because the three variables are registered in its env. They
  // cover a struct and two integer types, signed and unsigned.
  void SetUp() override {
    LogicEnvTest::SetUp();
    i = EnvNewLocalProgVar("i", CTypeBasic(CTYPE_INT), &env);
    s = EnvNewLocalProgVar("s", CTypeStruct(EnvNewStructRecord("S", &env)), &env);
    u = EnvNewLocalProgVar("u", CTypeBasic(CTYPE_UINT), &env);
  }
};

TEST_F(AddressableTest, RoundTrip) {
  AssertionPtr a(AssertionNew());
  // Three kinds of binding: i has a value, s is bound to its own address variable, and u has no
  // value. Going to addressable form, i gets a data_at cell, u an undef_data_at cell, and s no
  // cell at all.
  Insert(i->id, C(3), a->local_list);
  Insert(s->id, ExprValNewVar(s->addr_id), a->local_list);
  Insert(u->id, nullptr, a->local_list);
  ToAddressable(a.get(), &env);
  EXPECT_EQ(D(a.get()),
            "assertion\n"
            "  local i\n    app i_p\n"
            "  local s\n    app s_p\n"
            "  local u\n    app u_p\n"
            "  data_at I32\n    app i_p\n    const 3\n"
            "  undef_data_at U32\n    app u_p\n");
  // Going back folds the cells into the bindings. The trip is not an identity: s started with its
  // address as value and returns with null, as u does.
  FromAddressable(a.get());
  EXPECT_EQ(D(a.get()),
            "assertion\n"
            "  local i\n    const 3\n"
            "  local s\n    null\n"
            "  local u\n    null\n");

  AssertionList *list = AssertionListPrepend(AssertionNew(), nullptr);
  Insert(i->id, C(4), list->assertion->local_list);
  std::string before = DumpAssertionList(list, &env);
  AssertionListCheckAddressable(list, &env);  // convertible: only read
  EXPECT_EQ(DumpAssertionList(list, &env), before);
  // Unlike the single-assertion calls above, which change their argument, the list conversions
  // return a new list. The input stays usable, and all three lists are freed separately.
  AssertionList *addressable = AssertionListToAddressable(list, &env);
  AssertionList *back = AssertionListFromAddressable(addressable);
  EXPECT_EQ(DumpAssertionList(back, &env), DumpAssertionList(list, &env));
  // Guards the comparison above, which would also hold if neither conversion changed anything.
  EXPECT_NE(DumpAssertionList(addressable, &env), DumpAssertionList(list, &env));
  AssertionListFree(list);
  AssertionListFree(addressable);
  AssertionListFree(back);
}

TEST_F(AddressableTest, UndefinedCellGivesNoValue) {
  AssertionPtr a(AssertionNew());
  // Starts directly from addressable form: i is bound to its address and the cell there is
  // undefined. The cell is consumed and i ends with null, while the unrelated predicate P must
  // survive.
  Insert(i->id, ExprValNewVar(i->addr_id), a->local_list);
  AssertionAddSep(a.get(), SepNewUndefDataAt(ExprValNewVar(i->addr_id), NimbratypeInt(0)));
  AssertionAddSep(a.get(), SPred("P", {}));
  FromAddressable(a.get());
  EXPECT_EQ(D(a.get()), "assertion\n  local i\n    null\n  sep_pred P\n");
}

// Each case runs in a child process that is expected to exit, so the tables it leaves unfreed and
// the variables it adds to env do not reach the next case.
TEST_F(LocalListDeathTest, Failures) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  const Case cases[] = {
      {"AsmIntoPlain",
       [&] {
         LocalList *dst = LocalListNew();
         // Two plain bindings of one id merge quietly in favour of the destination; a plain one
         // against an asm one is fatal.
         Insert(9, V("x"), dst);
         LocalList *src = LocalListNew();
         ExprVal *v = V("x");
         LocalInsertAsm(9, T_ASM_VALUE, "rax", v, src);
         LocalListMerge(dst, src);
       },
       "Conflicting asm LOCAL bindings during merge"},
      {"AsmNamesDiffer",
       [&] {
         ExprVal *v = V("x");
         LocalList *dst = LocalListNew();
         // Kind and value are the same on both sides, so the conflict comes from the names alone.
         LocalInsertAsm(9, T_ASM_MEM, "a", v, dst);
         LocalList *src = LocalListNew();
         LocalInsertAsm(9, T_ASM_MEM, "b", v, src);
         LocalListMerge(dst, src);
       },
       "Conflicting asm LOCAL bindings during merge"},
      {"ToAddressableWithAsm",
       [&] {
         Assertion *a = AssertionNew();
         ExprVal *v = V("x");
         LocalInsertAsm(9, T_ASM_VALUE, "rax", v, a->local_list);
         ToAddressable(a, &env);
       },
       "C addressability conversion of asm assertions is not implemented"},
      {"FromAddressableWithAsm",
       [&] {
         Assertion *a = AssertionNew();
         ExprVal *v = V("x");
         LocalInsertAsm(9, T_ASM_MEM, "m", v, a->local_list);
         FromAddressable(a);
       },
       "C addressability conversion of asm assertions is not implemented"},
      {"UnknownLocal",
       [&] {
         Assertion *a = AssertionNew();
         Insert(987654, C(1), a->local_list);
         ToAddressable(a, &env);
       },
       "ToAddressable: unknown local variable 987654"},
      // The check stops as the conversion would, at the first bad branch.
      {"CheckAddressableWithAsm",
       [&] {
         AssertionList *list = AssertionListPrepend(AssertionNew(), nullptr);
         ExprVal *v = V("x");
         LocalInsertAsm(9, T_ASM_VALUE, "rax", v, list->assertion->local_list);
         ProgVar *i = EnvNewLocalProgVar("i", CTypeBasic(CTYPE_INT), &env);
         // Prepending puts the convertible branch in front, so the check must get past it and
         // still stop at the asm branch behind.
         list = AssertionListPrepend(AssertionNew(), list);
         Insert(i->id, C(1), list->assertion->local_list);
         AssertionListCheckAddressable(list, &env);
       },
       "C addressability conversion of asm assertions is not implemented"},
      {"CheckAddressableUnknownLocal",
       [&] {
         AssertionList *list = AssertionListPrepend(AssertionNew(), nullptr);
         Insert(987654, C(1), list->assertion->local_list);
         ProgVar *i = EnvNewLocalProgVar("i", CTypeBasic(CTYPE_INT), &env);
         // The same order again: the branch with the known local i comes first, the unknown id
         // second.
         list = AssertionListPrepend(AssertionNew(), list);
         Insert(i->id, C(1), list->assertion->local_list);
         AssertionListCheckAddressable(list, &env);
       },
       "ToAddressable: unknown local variable 987654"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Passes only if the child exits with code 1 and its stderr matches the message. A case that
    // returns normally, or dies from a signal, fails.
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
