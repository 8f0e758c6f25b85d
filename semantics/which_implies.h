// The elaborated record of a `which implies` step: the existential binders of
// the premise and the two checked assertions. The statement checks store one
// in the PS_WHICH_IMPLIES piece, which owns it; the executor lowers it when
// the step runs.
#pragma once

struct IdList;
struct ParsedAssertion;

struct WhichImpliesAnnot {
  IdList *binder_ids;           // owned
  ParsedAssertion *premise;     // owned
  ParsedAssertion *conclusion;  // owned
};

WhichImpliesAnnot *WhichImpliesAnnotNew(IdList *binder_ids, ParsedAssertion *premise,
                                        ParsedAssertion *conclusion);  // takes over all three
void WhichImpliesAnnotFree(WhichImpliesAnnot *record);                  // null is fine
