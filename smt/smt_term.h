// SmtTerm and SmtProp: the term and formula language of the solver.
//
// Every tree is owned by one holder and deep-copied where it is shared;
// nothing is reference counted. Constructors take over their children and do
// not check their input: a kind outside the ranges gives a node that carries
// only the kind. Printing, the equalities and the failures here are internal
// errors of the solver: a message, then smt_throw(-1).
//
// Two list shapes occur: the lists the bridge builds end in NULL; the
// solver's own lists end in an empty sentinel node, and their printers stop
// before the last node.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "common/memory.h"

enum SMTPROP_OP : int32_t {
  SMT_ADD = 1,
  SMT_MINUS = 2,
  SMT_MULT = 3,
  SMT_DIV = 4,
  SMT_FP32_ADD = 5,
  SMT_FP32_SUB = 6,
  SMT_FP32_MUL = 7,
  SMT_FP32_DIV = 8,
  SMT_FP64_ADD = 9,
  SMT_FP64_SUB = 10,
  SMT_FP64_MUL = 11,
  SMT_FP64_DIV = 12,
  SMT_NEG = 13,
  SMT_FP32_NEG = 14,  // 14..20: the unary floating-point operators
  SMT_FP64_NEG = 15,
  SMT_FP32_ABS = 16,
  SMT_FP64_ABS = 17,
  SMT_FP32_TAN = 18,
  SMT_FP64_TAN = 19,
  SMT_FP64_SQRT = 20,
  SMT_AND = 30,
  SMT_OR = 31,
  SMT_IMPLY = 32,
  SMT_IFF = 33,
  SMT_NOT = 34,
  SMT_LE = 35,
  SMT_LT = 36,
  SMT_GE = 37,
  SMT_GT = 38,
  SMT_EQ = 39,
  SMT_FP32_LE = 40,
  SMT_FP32_LT = 41,
  SMT_FP32_GE = 42,
  SMT_FP32_GT = 43,
  SMT_FP32_EQ = 44,
  SMT_FP64_LE = 45,
  SMT_FP64_LT = 46,
  SMT_FP64_GE = 47,
  SMT_FP64_GT = 48,
  SMT_FP64_EQ = 49,
};

inline bool SmtOpIsUnaryFp(int32_t op) { return op >= SMT_FP32_NEG && op <= SMT_FP64_SQRT; }
inline bool SmtOpIsFpCompare(int32_t op) { return op >= SMT_FP32_LE && op <= SMT_FP64_EQ; }

enum SmtTermKind : int32_t {
  SMT_LiaBTerm = 21,  // op (ADD, MINUS, MULT, DIV), left, right
  SMT_LiaUTerm = 22,  // op (NEG), left
  SMT_NiaBTerm = 23,  // op (MULT, DIV), left, right
  SMT_Fp32Term = 24,  // op 5-8, 14, 16, 18; left, and right for binary operators
  SMT_Fp64Term = 25,  // op 9-12, 15, 17, 19, 20; left, and right for binary operators
  SMT_UFTerm = 26,    // uf
  SMT_ConstNum = 27,  // num
  SMT_VarId = 28,     // num
  SMT_VarName = 29,   // name
};

struct SmtTerm;

// An application: name, argument count and exactly that many owned
// arguments (args may be null when the count is 0).
struct SmtUFApp {
  char *name;
  int32_t count;
  SmtTerm **args;
};

struct SmtTerm {
  int32_t kind;  // SmtTermKind
  union {
    int32_t op;    // SMTPROP_OP, kinds 21-25
    SmtUFApp *uf;  // kind 26
    uint64_t num;  // kinds 27 and 28
    char *name;    // kind 29
  };
  SmtTerm *left;
  SmtTerm *right;
};

enum SmtPropKind : int32_t {
  SMTB_PROP = 50,           // op (AND, OR, IMPLY, IFF), prop1, prop2
  SMTU_PROP = 51,           // op (NOT), prop1
  SMTAT_PROP_EQ = 52,       // op (EQ, FP32_EQ, FP64_EQ), term1, term2
  SMTAT_PROP_LIA = 53,      // op 35-38, 40-43, 45-48, term1, term2
  SMTAT_PROP_UF_EQ = 54,    // definition: application = variable
  SMTAT_PROP_LIA_EQ = 55,   // definition: linear term = variable
  SMTAT_PROP_NIA_EQ = 56,   // definition: nonlinear term = variable
  SMT_PROPVAR = 57,         // var
  SMTTF_PROP = 58,          // tf
};

inline bool SmtPropIsAtom(int32_t kind) { return kind >= SMTAT_PROP_EQ && kind <= SMTAT_PROP_NIA_EQ; }

struct SmtProp {
  int32_t kind;  // SmtPropKind
  union {
    int32_t op;   // kinds 50-56
    int32_t var;  // kind 57
    uint8_t tf;   // kind 58: 1 true, 0 false
  };
  union {
    SmtProp *prop1;  // kinds 50, 51
    SmtTerm *term1;  // kinds 52-56
  };
  union {
    SmtProp *prop2;  // kind 50
    SmtTerm *term2;  // kinds 52-56
  };
};

// Arguments for SmtUFAppFromList; NULL-terminated.
struct SmtTermList {
  SmtTerm *term;
  SmtTermList *next;
};

struct SmtPropList {
  SmtProp *prop;
  SmtPropList *next;
};

// --- Construction -------------------------------------------------------------

SmtTerm *SmtTermNew(int32_t kind, int32_t op, uint64_t value, const char *name, SmtUFApp *uf,
                    SmtTerm *left, SmtTerm *right);
SmtProp *SmtPropNew(int32_t kind, int32_t op, SmtProp *left, SmtProp *right, SmtTerm *tleft,
                    SmtTerm *tright, uint8_t tf);
SmtUFApp *SmtUFAppNew(const char *name, int32_t count, ...);  // takes count SmtTerm *
SmtUFApp *SmtUFAppTrue();
SmtUFApp *SmtUFAppFalse();
SmtUFApp *SmtUFAppFromList(const char *name, SmtTermList *list);  // consumes the list
SmtTermList *SmtTermListNew(SmtTerm *term);
SmtTermList *SmtListAppend(SmtTermList *list, SmtTerm *term);

// Shorthands for the common kinds (copies of the names).
SmtTerm *SmtTermVar(const char *name);
SmtTerm *SmtTermConst(uint64_t value);
SmtTerm *SmtTermApp(SmtUFApp *uf);
SmtTerm *SmtTermBin(int32_t kind, int32_t op, SmtTerm *left, SmtTerm *right);
SmtProp *SmtPropAtom(int32_t kind, int32_t op, SmtTerm *left, SmtTerm *right);
SmtProp *SmtPropBin(int32_t op, SmtProp *left, SmtProp *right);
SmtProp *SmtPropNot(SmtProp *operand);
SmtProp *SmtPropConst(bool value);
SmtProp *SmtPropVar(int32_t number);

// --- Copy and release ---------------------------------------------------------

SmtUFApp *SmtUFAppCopy(const SmtUFApp *uf);
SmtTerm *SmtTermCopy(const SmtTerm *term);
SmtProp *SmtPropCopy(const SmtProp *prop);
void SmtUFAppFree(SmtUFApp *uf);
void SmtTermFree(SmtTerm *term);  // null is fine
void SmtPropFree(SmtProp *prop);  // null is fine
void SmtPropListFree(SmtPropList *list);

struct SmtTermDeleter {
  void operator()(SmtTerm *t) const { SmtTermFree(t); }
};
struct SmtPropDeleter {
  void operator()(SmtProp *p) const { SmtPropFree(p); }
};
using SmtTermOwner = std::unique_ptr<SmtTerm, SmtTermDeleter>;
using SmtPropOwner = std::unique_ptr<SmtProp, SmtPropDeleter>;

// --- Equality -----------------------------------------------------------------

int SmtTerm_eqb(const SmtTerm *a, const SmtTerm *b);
// NOTE: the operator of equalities and negations is not compared.
int SmtProp_eqb(const SmtProp *a, const SmtProp *b);

// --- Printing -----------------------------------------------------------------

char *SmtTermToString(const SmtTerm *term);  // caller frees
char *SmtPropToString(const SmtProp *prop);
char *SmtUFAppToString(const SmtUFApp *uf);
void SmtTermPrint(const SmtTerm *term, FILE *stream);
void SmtPropPrint(const SmtProp *prop, FILE *stream);
void SmtUFAppPrint(const SmtUFApp *uf, FILE *stream);
void SmtTermPrintStdout(const SmtTerm *term);
void SmtPropPrintStdout(const SmtProp *prop);
void SmtUFAppPrintStdout(const SmtUFApp *uf);
// Each proposition of a node that has a successor, followed by "\n".
void SmtPropListPrint(const SmtPropList *list, FILE *stream);
void SmtPropListPrintStdout(const SmtPropList *list);

// The conjunction of the list's propositions ending in TT; the list is unchanged.
SmtProp *SmtPropListConj(const SmtPropList *list);
