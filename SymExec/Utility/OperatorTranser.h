// Fixed translations between the C operator codes and the logic's codes.
//
// The C side numbers operators as the parser does (ParsedBinOp, ParsedUnOp,
// ParsedAssignOp in frontend/parse_tree.h); the executor's Cexpr forms use
// the same numbers. The assertion language numbers its own operators:
//   binary term operators  0 ADD, 1 SUB, 2 MUL, 3 DIV, 4 MOD, 5 AND, 6 OR,
//                          7 XOR, 8 SHL, 9 SHR            (EXPR_BINOP_*)
//   unary term operators   0 NEG, 1 BNOT, 2 NOT          (EXPR_UNOP_*)
//   comparisons            0 LE, 1 GE, 2 LT, 3 GT, 4 EQ, 5 NEQ  (PROP_*)
// The enumerations themselves belong to the term and proposition modules;
// this module only maps numbers. A code outside an operation's domain is a
// fatal symexec error.
#pragma once

#include <cstdint>

// C binary 0-4 and 13-17 to term operators 0-9; comparisons and the logical
// operators have no term operator.
uint32_t CBinOpToExprBinOp(uint32_t op);
uint32_t ExprBinOpToCBinOp(uint32_t op);
// C comparisons 5-10 to comparison propositions and back.
uint32_t CCompareOpToPropCompareOp(uint32_t op);
uint32_t PropCompareOpToCCompareOp(uint32_t op);
// C unary -, ! and ~ to term operators and back.
uint32_t CUnOpToExprUnOp(uint32_t op);
uint32_t ExprUnOpToCUnOp(uint32_t op);
// The operator a compound assignment (codes 1-10) computes with; plain
// assignment has none.
uint32_t CAssignOpToExprBinOp(uint32_t op);
// The negated comparison (not the one with its sides swapped): LE <-> GT,
// GE <-> LT, EQ <-> NEQ. Applying it twice gives the code back.
uint32_t PropCompareOpReverse(uint32_t op);
bool CIsCompareOp(uint32_t op);
