// Annotation printer: a ParsedAssertion written back in annotation syntax
// with only the parentheses its binding strengths require.
//
// Binding strength: lower binds tighter. Binary operators take theirs from
// the operator table (the separating conjunction `*` binds like
// multiplication, `&&` tighter than `||`), every other kind from the kind
// table (atoms 0, postfix forms 1, prefix forms 2, connectives 13,
// `|=` 20, quantifiers 25). Binary operators print left-associated,
// implications right-associated.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frontend/parsed_assertion.h"

// Blanks written after each line break by the multi-line form; 0 outside it.
extern int32_t ParsedAssertionPrintIndent;
void ParsedAssertionPrintIndentReset();  // back to 0

int32_t ParsedAssertionPrecedence(const ParsedAssertion *node);  // null: 0

// No line break at the end (a `|=` specification spans lines of its own).
void ParsedAssertionPrint(FILE *out, const ParsedAssertion *node);
void ParsedAssertionPrintStdout(const ParsedAssertion *node);
// One conjunct (or separating factor) per line; ends with a line break.
void ParsedAssertionPrintLines(FILE *out, const ParsedAssertion *node);
