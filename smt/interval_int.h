// Integer stage of the interval check: exact GMP intervals over the integer
// atoms of a model. The floating-point stages read it for integer-to-float
// conversions.
#pragma once

#include <gmp.h>

#include <cstdint>

struct SmtTerm;
struct SmtProp;
struct IntIntervalStage;

// A set of integers between two bounds; an infinity flag of -1/+1 stands for
// minus/plus infinity, 0 for the finite bound beside it.
struct IntInterval {
  int32_t lo_inf;
  mpz_t lo;
  int32_t hi_inf;
  mpz_t hi;
  uint8_t empty;
};

// Releases the bounds of an interval returned by value.
void int_interval_clear(IntInterval *interval);
// A missing interval counts as empty.
int int_interval_is_empty(const IntInterval *interval);
// Bounds as doubles rounded outward (minus/plus infinity when unbounded).
double int_interval_lower_double(const IntInterval *interval);
double int_interval_upper_double(const IntInterval *interval);

// The interval of an integer term computed bottom-up after propagation.
IntInterval int_stage_eval_term(IntIntervalStage *stage, const SmtTerm *term);
