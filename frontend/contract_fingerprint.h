// Contract fingerprints: canonical texts of function signatures and
// specifications, compared byte for byte across translation units and
// stored in record files and Given manifests. varnel's worker writes them;
// the semantic check of function heads compares them too, so that a
// specification restated on a later declaration or the definition is the
// same one to the verifier exactly when it is the same one to varnel.
//
// The signature fingerprint is the C type of a declaration as written,
// without parameter names. The canonical fingerprint of a specification
// writes every parameter and binder as its binding position ("bound%d;"),
// so renaming them changes nothing, while every other difference shows.
// Specification names and derived-from names are in neither text.
//
// Items of the text, each ending with ';': strings "%zu:%s;" (byte length,
// bytes), integers "%d;", unsigned values "%llu;", and "N;" for anything
// missing. Nothing read from the checker slots of the trees is written, so
// the texts depend only on what the source says; the trees must still be as
// the parser built them (before the semantic check converts a type name).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/memory.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"

enum FingerprintBinderKind : int32_t {
  FP_BINDER_TERM = 0,  // a parameter, a With variable or a quantified variable
  FP_BINDER_TYPE = 1,  // a type variable
};

struct FingerprintBinder {
  const char *name;  // borrowed from the tree; may be null (never matches)
  int32_t kind;      // FingerprintBinderKind
};

// The text under construction and the binders in scope. Scopes restore
// `binder_count` when they end.
struct FingerprintBuilder {
  StrBuf text;
  FingerprintBinder *binders;
  size_t binder_count;
  size_t binder_capacity;
};

// New strings (caller frees).
char *signature_fingerprint(const ParsedTypeName *type_name);
char *canonical_fingerprint(const ParsedTypeName *type_name, const ParsedFuncSpec *spec);

// The builder and the productions, for callers that compose texts.
void fingerprint_builder_init(FingerprintBuilder *b);
void fingerprint_builder_free(FingerprintBuilder *b);
char *fingerprint_builder_detach(FingerprintBuilder *b);  // the text; the builder stays usable

// The innermost function level of the declarator with a non-empty parameter
// list, through pointer and array levels (null when there is none). A lone
// `void` parameter counts as empty.
const ParsedDeclarator *find_function_declarator(const ParsedDeclarator *d);
// Pushes the declaration's parameter names (term binders) in order.
void push_param_binders(FingerprintBuilder *b, const ParsedTypeName *type_name);
void push_binder(FingerprintBuilder *b, const char *name, int32_t kind);
void fingerprint_name(FingerprintBuilder *b, const char *name);  // string item; null: "N;"
void fingerprint_var(FingerprintBuilder *b, const char *name, int32_t kind);
void fingerprint_ctype(FingerprintBuilder *b, const ParsedTypeName *type_name);
void fingerprint_spec_body(FingerprintBuilder *b, const ParsedFuncSpec *spec);
void fingerprint_type_binders(FingerprintBuilder *b, const ParsedTypeBinder *list);
void fingerprint_logic_type(FingerprintBuilder *b, const Atype *type);
void fingerprint_kind(FingerprintBuilder *b, const Kind *kind);
void fingerprint_assertion(FingerprintBuilder *b, const ParsedAssertion *node);
// ParsedBinOp 0-9 unchanged, 10-17 as 11-18; another code is an internal error.
int32_t fingerprint_binop_code(int32_t op);
