// The proof-producing check: the counterpart of smt_solver that records, for
// an unsatisfiable formula over integers and uninterpreted functions, a proof
// of false from the assumption of the formula (step 1), ending in a SCOPE
// that discharges it.
//
// The check runs under its own exit guard: an internal error ends it with
// status 1 and nothing else. Its trace lines go to standard output,
// unsilenced. A formula with a constant outside the signed 32-bit range, or
// one whose blocking clauses outgrow the instance's clause room, answers
// status 1 without a proof.
#pragma once

#include "smt/proof_term.h"
#include "smt/smt_term.h"

// A new result; the proposition is neither changed nor freed.
SmtProofResult *smt_proof_check(const SmtProp *prop);
