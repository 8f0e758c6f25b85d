// The head/tail list scheme, written once for every typed list.
//
// A typed list is a header {head, tail} over nodes linked through `next`; a
// null header is the empty list, and the operations that add elements create
// the header when given null. What differs between lists is only how a
// node's elements are released and copied: a list module specializes
// list_scheme::Elements<Node> with
//     static void Release(Node *node);                   // frees what the node owns
//     static void Copy(Node *to, const Node *from);      // deep-copies the elements
// in its own source file, before it instantiates the operations below, and
// defines its public functions as one-line calls to them; a list with the
// usual names (L##IsEmpty .. L##Free) gets twelve of them from
// ORVO_LIST_SCHEME_FUNCTIONS(L, N) and writes only its Prepend and Append.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/memory.h"

namespace list_scheme {

template <typename N>
struct Elements;

template <typename L>
L *NewHeader() {
  L *list = static_cast<L *>(xmalloc(sizeof(L)));
  list->head = nullptr;
  list->tail = nullptr;
  return list;
}

template <typename N>
N *NewNode() {
  N *node = static_cast<N *>(xmalloc(sizeof(N)));
  memset(node, 0, sizeof(N));
  return node;
}

template <typename L>
bool IsEmpty(const L *list) {
  return list == nullptr || list->head == nullptr;
}

template <typename L>
int32_t Length(const L *list) {
  if (list == nullptr) return 0;
  int32_t n = 0;
  for (auto *node = list->head; node != nullptr; node = node->next) n++;
  return n;
}

template <typename L, typename N>
L *PrependNode(N *node, L *list) {
  if (list == nullptr) list = NewHeader<L>();
  if (node == nullptr) return list;
  node->next = list->head;
  list->head = node;
  if (list->tail == nullptr) list->tail = node;
  return list;
}

template <typename L, typename N>
L *AppendNode(N *node, L *list) {
  if (list == nullptr) list = NewHeader<L>();
  if (node == nullptr) return list;
  node->next = nullptr;
  if (list->tail == nullptr) {
    list->head = node;
  } else {
    list->tail->next = node;
  }
  list->tail = node;
  return list;
}

template <typename N>
void NodeFree(N *node) {
  if (node == nullptr) return;
  Elements<N>::Release(node);
  free(node);
}

template <typename L, typename N>
void RemoveNode(L *list, N *node) {
  if (list == nullptr || node == nullptr) return;
  N *prev = nullptr;
  for (N *cur = list->head; cur != nullptr; prev = cur, cur = cur->next) {
    if (cur != node) continue;
    if (prev == nullptr) {
      list->head = cur->next;
    } else {
      prev->next = cur->next;
    }
    if (list->tail == cur) list->tail = prev;
    NodeFree(cur);
    return;
  }
}

// Consumes both headers.
template <typename L>
L *Concat(L *first, L *second) {
  if (first == nullptr) return second;
  if (second == nullptr || first == second) return first;
  if (first->head == nullptr) {
    free(first);
    return second;
  }
  if (second->head != nullptr) {
    first->tail->next = second->head;
    first->tail = second->tail;
  }
  free(second);
  return first;
}

// Reverses a chain of nodes in place and returns its new first node; serves
// the headerless lists (a pointer to the first node) as well.
template <typename N>
N *ReverseNodes(N *first) {
  N *prev = nullptr;
  while (first != nullptr) {
    N *next = first->next;
    first->next = prev;
    prev = first;
    first = next;
  }
  return prev;
}

template <typename L>
L *Reverse(L *list) {
  if (list == nullptr) return nullptr;
  list->tail = list->head;
  list->head = ReverseNodes(list->head);
  return list;
}

template <typename N>
N *NodeCopy(const N *node) {
  if (node == nullptr) return nullptr;
  N *copy = NewNode<N>();
  Elements<N>::Copy(copy, node);
  return copy;
}

// A null list copies to a new empty header.
template <typename L>
L *Copy(const L *list) {
  L *copy = NewHeader<L>();
  if (list == nullptr) return copy;
  for (auto *node = list->head; node != nullptr; node = node->next)
    AppendNode(NodeCopy(node), copy);
  return copy;
}

template <typename L>
void Free(L *list) {
  if (list == nullptr) return;
  auto *node = list->head;
  while (node != nullptr) {
    auto *next = node->next;
    NodeFree(node);
    node = next;
  }
  free(list);
}

}  // namespace list_scheme

// The public functions of a list L with node N, one line each.
#define ORVO_LIST_SCHEME_FUNCTIONS(L, N)                                               \
  bool L##IsEmpty(const L *list) { return list_scheme::IsEmpty(list); }                \
  int32_t L##Length(const L *list) { return list_scheme::Length(list); }               \
  L *L##New() { return list_scheme::NewHeader<L>(); }                                  \
  L *L##PrependNode(N *node, L *list) { return list_scheme::PrependNode(node, list); } \
  L *L##AppendNode(N *node, L *list) { return list_scheme::AppendNode(node, list); }   \
  void L##RemoveNode(L *list, N *node) { list_scheme::RemoveNode(list, node); }        \
  void L##NodeFree(N *node) { list_scheme::NodeFree(node); }                           \
  L *L##Concat(L *first, L *second) { return list_scheme::Concat(first, second); }     \
  L *L##Reverse(L *list) { return list_scheme::Reverse(list); }                        \
  L *L##Copy(const L *list) { return list_scheme::Copy(list); }                        \
  N *L##NodeCopy(const N *node) { return list_scheme::NodeCopy(node); }                \
  void L##Free(L *list) { list_scheme::Free(list); }
