// C types of annotation terms and the rewriting of the built-in store
// predicates.
//
// AsrtComputeCTypes gives every annotation term that stands for a C value
// its C type (one reference per slot) and the memory predicates their
// storage types. AsrtRewriteStorePredicates turns the conjuncts that apply a
// built-in store or permission predicate of the prelude (store_int and its
// relatives, their undefined forms and aliases) into data_at and permission
// nodes. Both run on resolved trees.
#pragma once

#include "frontend/parsed_assertion.h"

struct SymbolEnv;

void AsrtComputeCTypes(ParsedAssertion *a);
void AsrtRewriteStorePredicates(ParsedAssertion *a, SymbolEnv *env);
