// Renaming and type substitution over lists of logic-variable ids.
#pragma once

struct ExprVal;
struct IdList;
struct PolyType;
struct SymbolEnv;

// When from and to are both applications, replaces in place every id equal to
// from's free variable id by to's; otherwise the list is left as it is.
IdList *IdListRenameVar(IdList *list, const ExprVal *from, const ExprVal *to);
// Replaces every subtree equal to pattern by replacement inside the recorded
// type of the logic variable id. A null pattern or replacement does nothing.
void LogicVarSubstPolyType(int id, const PolyType *pattern, const PolyType *replacement, SymbolEnv *env);
// LogicVarSubstPolyType on every id when list, pattern and replacement are all
// given.
void IdListSubstPolyType(const IdList *list, const PolyType *pattern, const PolyType *replacement,
                         SymbolEnv *env);
