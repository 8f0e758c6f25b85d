// Singly linked lists: four typed lists with a {head, tail} header, and IdList.
//
// The typed lists share one scheme of fourteen operations, written once in
// common/list_scheme.h for these and the other modules' typed lists. A null header is
// the empty list everywhere; the operations that add elements create the
// header when given null and return it. IntList holds values, PtrList borrows
// its pointers (never freed or copied), StringList and StringPairList own
// their strings: the add operations take them over, free releases them and
// copies duplicate them.
//
// IdList is headerless: a list is a pointer to its first node, null is empty,
// and lists may share tails (IdListCons shares). IdListConcat and IdListUnion
// look for nodes that the second list shares with the first, so they never
// link a cycle or free a node that the first list still holds.
#pragma once

#include <cstdint>

struct IntListNode {
  int32_t value;
  IntListNode *next;
};
struct IntList {
  IntListNode *head;
  IntListNode *tail;
};

struct PtrListNode {
  void *ptr;  // borrowed
  PtrListNode *next;
};
struct PtrList {
  PtrListNode *head;
  PtrListNode *tail;
};

struct StringListNode {
  char *str;  // owned, may be null
  StringListNode *next;
};
struct StringList {
  StringListNode *head;
  StringListNode *tail;
};

struct StringPairListNode {
  char *name;   // owned, may be null
  char *value;  // owned, may be null
  StringPairListNode *next;
};
struct StringPairList {
  StringPairListNode *head;
  StringPairListNode *tail;
};

bool IntListIsEmpty(const IntList *list);
int32_t IntListLength(const IntList *list);
IntList *IntListNew();
IntList *IntListPrepend(int32_t value, IntList *list);
IntList *IntListPrependNode(IntListNode *node, IntList *list);
IntList *IntListAppend(int32_t value, IntList *list);
IntList *IntListAppendNode(IntListNode *node, IntList *list);
void IntListRemoveNode(IntList *list, IntListNode *node);
void IntListNodeFree(IntListNode *node);
IntList *IntListConcat(IntList *first, IntList *second);  // consumes both headers
IntList *IntListReverse(IntList *list);
IntList *IntListCopy(const IntList *list);
IntListNode *IntListNodeCopy(const IntListNode *node);
void IntListFree(IntList *list);

bool PtrListIsEmpty(const PtrList *list);
int32_t PtrListLength(const PtrList *list);
PtrList *PtrListNew();
PtrList *PtrListPrepend(void *ptr, PtrList *list);
PtrList *PtrListPrependNode(PtrListNode *node, PtrList *list);
PtrList *PtrListAppend(void *ptr, PtrList *list);
PtrList *PtrListAppendNode(PtrListNode *node, PtrList *list);
void PtrListRemoveNode(PtrList *list, PtrListNode *node);
void PtrListNodeFree(PtrListNode *node);
PtrList *PtrListConcat(PtrList *first, PtrList *second);
PtrList *PtrListReverse(PtrList *list);
PtrList *PtrListCopy(const PtrList *list);
PtrListNode *PtrListNodeCopy(const PtrListNode *node);
void PtrListFree(PtrList *list);

bool StringListIsEmpty(const StringList *list);
int32_t StringListLength(const StringList *list);
StringList *StringListNew();
StringList *StringListPrepend(char *str, StringList *list);  // takes ownership of str
StringList *StringListPrependNode(StringListNode *node, StringList *list);
StringList *StringListAppend(char *str, StringList *list);  // takes ownership of str
StringList *StringListAppendNode(StringListNode *node, StringList *list);
void StringListRemoveNode(StringList *list, StringListNode *node);
void StringListNodeFree(StringListNode *node);
StringList *StringListConcat(StringList *first, StringList *second);
StringList *StringListReverse(StringList *list);
StringList *StringListCopy(const StringList *list);
StringListNode *StringListNodeCopy(const StringListNode *node);
void StringListFree(StringList *list);
// "%s " per string ("<null>" for null), then a line feed, on standard output.
void StringListPrint(const StringList *list);
// Ascending by strcmp, null first; exchanges strings, the nodes stay in place.
void StringListSortNodes(StringListNode *first);
void StringListSort(StringList *list);
void StringListSortUnique(StringList *list);

bool StringPairListIsEmpty(const StringPairList *list);
int32_t StringPairListLength(const StringPairList *list);
StringPairList *StringPairListNew();
StringPairList *StringPairListPrepend(char *name, char *value, StringPairList *list);
StringPairList *StringPairListPrependNode(StringPairListNode *node, StringPairList *list);
StringPairList *StringPairListAppend(char *name, char *value, StringPairList *list);
StringPairList *StringPairListAppendNode(StringPairListNode *node, StringPairList *list);
void StringPairListRemoveNode(StringPairList *list, StringPairListNode *node);
void StringPairListNodeFree(StringPairListNode *node);
StringPairList *StringPairListConcat(StringPairList *first, StringPairList *second);
StringPairList *StringPairListReverse(StringPairList *list);
StringPairList *StringPairListCopy(const StringPairList *list);
StringPairListNode *StringPairListNodeCopy(const StringPairListNode *node);
void StringPairListFree(StringPairList *list);

struct IdList {
  uint32_t id;
  IdList *next;
};

IdList *IdListNil();
IdList *IdListCons(uint32_t id, IdList *list);  // shares list
IdList *IdListSnoc(uint32_t id, IdList *list);  // appends in place, returns the head
IdList *IdListConcat(IdList *first, IdList *second);
IdList *IdListReverse(IdList *list);
bool IdListMember(uint32_t id, const IdList *list);
IdList *IdListRemove(uint32_t id, IdList *list);
IdList *IdListSort(IdList *list);
IdList *IdListSortUnique(IdList *list);
IdList *IdListDedupe(IdList *list);
// Consumes both lists: the first in its order, then the new ids of the second.
IdList *IdListUnion(IdList *first, IdList *second);
IdList *IdListCopy(const IdList *list);
void IdListFree(IdList *list);
