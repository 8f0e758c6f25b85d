// Logic kinds and types.
//
// Two families live here. CoreKind and CoreType are the closed, immutable,
// reference-counted forms that everything stores once type checking is over;
// a type names environment atypes by id (free references) and enclosing type
// binders by de Bruijn index (bound references, innermost is 0). Kind and
// Atype are the mutable forms of type inference: unification variables are
// bound in place and followed as links. A finished Atype is frozen into a
// CoreType, and a CoreType is thawed back into an Atype for a new inference.
//
// Ownership: constructors take over the references they are given; every
// "new" result carries one reference for the caller. Names inside kinds and
// type variables are borrowed: whoever creates such a name (the annotation
// grammar, the prelude) owns it and keeps it alive as long as the types. The
// only copies made here (AtypeClone and the fresh variables of signature
// instantiation) are owned by the type that holds them and freed with it.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Core kinds and types

enum CoreKindNodeTag : uint32_t {
  CORE_KIND_STAR = 0,   // the kind of types
  CORE_KIND_ARROW = 1,  // from, to
};

struct CoreKind {
  uint64_t references;
  uint32_t tag;
  CoreKind *from;  // owned; arrows only
  CoreKind *to;    // owned; arrows only
};

enum CoreTypeNodeTag : uint32_t {
  CORE_TYPE_FREE_REF = 0,   // free.id: atype id of the environment
  CORE_TYPE_BOUND_REF = 1,  // bound.index: de Bruijn index
  CORE_TYPE_APP = 2,        // app.function, app.argument (curried)
  CORE_TYPE_ARROW = 3,      // arrow.from, arrow.to
};

struct CoreType {
  uint64_t references;
  uint32_t tag;
  union {
    struct { uint32_t id; } free;
    struct { uint64_t index; } bound;
    struct { CoreType *function; CoreType *argument; } app;
    struct { CoreType *from; CoreType *to; } arrow;
  };
};

CoreKind *CoreKindNewStar();
CoreKind *CoreKindNewArrow(CoreKind *from, CoreKind *to);  // takes over both
CoreKind *CoreKindRetain(CoreKind *kind);                  // null gives null
void CoreKindRelease(CoreKind *kind);                      // null is ignored
uint32_t CoreKindTag(const CoreKind *kind);
CoreKind *CoreKindArrowFrom(const CoreKind *kind);  // borrowed
CoreKind *CoreKindArrowTo(const CoreKind *kind);    // borrowed
bool CoreKindEqual(const CoreKind *a, const CoreKind *b);

// Leaves of small ids and indices are shared: a new reference to one node.
CoreType *CoreTypeNewFreeRef(uint32_t atype_id);
CoreType *CoreTypeNewBoundRef(uint64_t index);
// Drops the references the shared leaves are kept by (their holders keep
// theirs); later calls make them anew.
void CoreTypeSharedReset();
CoreType *CoreTypeNewApp(CoreType *function, CoreType *argument);  // takes over both
CoreType *CoreTypeNewArrow(CoreType *from, CoreType *to);          // takes over both
CoreType *CoreTypeRetain(CoreType *type);                          // null gives null
void CoreTypeRelease(CoreType *type);                              // null is ignored
bool CoreTypeEqual(const CoreType *a, const CoreType *b);
bool CoreTypeClosedBelow(const CoreType *type, uint64_t n);
bool CoreTypeIsLocallyClosed(const CoreType *type);

// New types. Unchanged leaves are shared; the argument keeps its reference.
CoreType *CoreTypeSubst(CoreType *type, const CoreType *pattern, CoreType *replacement);
CoreType *CoreTypeClose(CoreType *type, uint32_t atype_id, uint64_t index);
CoreType *CoreTypeOpen(CoreType *type, uint64_t index, CoreType *replacement);

// Checked accessors; results are borrowed.
uint32_t CoreTypeTag(const CoreType *type);
uint32_t CoreTypeFreeId(const CoreType *type);
uint64_t CoreTypeBoundIndex(const CoreType *type);
CoreType *CoreTypeAppFunction(const CoreType *type);
CoreType *CoreTypeAppArgument(const CoreType *type);
CoreType *CoreTypeArrowFrom(const CoreType *type);
CoreType *CoreTypeArrowTo(const CoreType *type);

// ---------------------------------------------------------------------------
// Inference kinds and types

enum KindTag : uint32_t {
  KIND_STAR = 0,
  KIND_ARROW = 1,  // arrow.from, arrow.to
  KIND_VAR = 2,    // var.name (borrowed, may be null), var.binding (owned or null)
};

struct Kind {
  uint64_t refcnt;
  uint32_t tag;
  union {
    struct { Kind *from; Kind *to; } arrow;
    struct { const char *name; Kind *binding; } var;
  };
};

// The environment's declaration of a type constant or constructor (flag, name,
// id, Kind); defined with the symbol environment.
struct atype;

enum AtypeTag : uint32_t {
  ATYPE_CONST = 0,  // cn.decl (borrowed, owned by the environment)
  ATYPE_ARROW = 1,  // arrow.from, arrow.to
  ATYPE_APP = 2,    // app.function, app.argument (curried)
  ATYPE_QVAR = 3,   // var.name, var.kind: a rigid type variable
  ATYPE_UVAR = 4,   // var.name, var.kind, binding: a unification variable
  ATYPE_BOUND = 5,  // bound.index: thawed bound reference, no kind
};

struct Atype {
  uint32_t refcnt;
  uint32_t tag;
  union {
    struct { atype *decl; } cn;
    struct { Atype *from; Atype *to; } arrow;
    struct { Atype *function; Atype *argument; } app;
    struct { const char *name; Kind *kind; } var;
    struct { uint64_t index; } bound;
  };
  Atype *binding;    // ATYPE_UVAR only: owned, null while unresolved
  char *owned_name;  // a name copy this type frees, or null when var.name is borrowed
};

// Reasons of a failed unification or freeze.
enum UnifyReason : int {
  UNIFY_OK = 0,
  UNIFY_TYPE_MISMATCH = 1,
  UNIFY_KIND_MISMATCH = 2,
  UNIFY_CIRCULAR = 3,
  UNIFY_UNRESOLVED = 4,
  UNIFY_FOREIGN_QVAR = 5,  // a quantified variable not among those being frozen
};

struct UnifyFailure {
  int reason;
  Atype *left;   // borrowed, resolved
  Atype *right;  // borrowed, resolved
};

struct SymbolEnv;

Kind *KindStar();
Kind *KindArrow(Kind *from, Kind *to);  // takes over both
Kind *KindNewVar();
Kind *KindNamedVar(const char *name);  // name borrowed
Kind *KindRetain(Kind *kind);
void KindRelease(Kind *kind);
void KindAssign(Kind **slot, Kind *kind);
int KindUnify(Kind *a, Kind *b, UnifyFailure *report);
bool KindOccurs(const Kind *var, const Kind *kind);
bool KindEqual(const Kind *a, const Kind *b);
CoreKind *KindFreeze(const Kind *kind);
Kind *KindFromCoreKind(const CoreKind *kind);
uint32_t KindCheckResolved(const Kind *kind);
bool KindIsStar(const Kind *kind);
bool KindIsArrow(const Kind *kind);
bool KindIsVar(const Kind *kind);
void *KindCopy(void *kind);  // KindRetain for generic list callbacks
void KindFree(void *kind);   // KindRelease for generic list callbacks

Atype *AtypeNewConst(atype *decl);
Atype *AtypeNewArrow(Atype *from, Atype *to);         // takes over both
Atype *AtypeNewApp(Atype *function, Atype *argument);  // takes over both
Atype *AtypeNewQuantVar(const char *name, Kind *kind);  // name borrowed, kind taken over
Atype *AtypeNewBound(uint64_t index);
Atype *AtypeRetain(Atype *type);
void AtypeRelease(Atype *type);
void AtypeFree(void *type);
void AtypeAssign(Atype **slot, Atype *type);
Atype *AtypeResolve(Atype *type);  // borrowed representative; compresses paths
const Atype *AtypeFollow(const Atype *type);  // the same without rewriting bindings
Atype *AtypeClone(const Atype *type);
Kind *AtypeKindOf(Atype *type, UnifyFailure *report);
int AtypeUnify(Atype *a, Atype *b, UnifyFailure *report);
bool AtypeOccurs(Atype *var, Atype *type);
CoreType *AtypeFreeze(Atype *type, Atype *const *quantified, size_t count, UnifyFailure *report);
Atype *AtypeFromCoreType(const CoreType *type, SymbolEnv *env);
bool AtypeAlphaEqual(const Atype *a, const Atype *b);
void AtypeDeclFree(atype *decl);

// Checked forms: failures end the run with a fatal diagnostic.
void KindUnifyChecked(Kind *a, Kind *b);
Kind *AtypeInferKind(Atype *type);
void AtypeCheckStarKind(Atype *type);
void AtypeUnifyChecked(Atype *a, Atype *b);
[[noreturn]] void ReportTypeMismatch(const Atype *left, const Atype *right);
CoreType *AtypeFreezeChecked(Atype *type);
void AtypeCheckResolved(Atype *type);

bool AtypeIsConst(const Atype *type);
bool AtypeIsApp(const Atype *type);
bool AtypeIsQuantVar(const Atype *type);
bool AtypeIsUnifVar(const Atype *type);
bool AtypeIsList(const Atype *type);
bool AtypeIsProd(const Atype *type);
bool AtypeIsProp(const Atype *type);
bool AtypeIsFpSpec(const Atype *type);

// Variables that own a copy of their name (null stays null), for types that
// may outlive the text they were named after. The unification variable has
// only this form outside this module: a borrowed name is too easy to outlive.
Atype *AtypeNewQuantVarCopyName(const char *name, Kind *kind);
Atype *AtypeNewUnifVarCopyName(const char *name, Kind *kind);  // kind taken over (may be null)
