// The built-in logic prelude: fixed-id atypes and symbols, aliases, array
// predicate families, 128-bit typedef names and the C rules import.
#include "semantics/prelude.h"

#include <cstdlib>
#include <initializer_list>

#include "common/diag.h"
#include "common/memory.h"
#include "common/settings.h"
#include "compiler/logic_type.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/renaming.h"

namespace {

// Atype ids of the built-in type constants.
enum : int32_t {
  // Atypes use ids 1 to 13 and 111, and the fixed-id symbols in EnvInitBuiltin use 14 to 110 and
  // 112 to 117, so the two sets do not overlap. A new fixed id must keep clear of both ranges.
  kZ = 1,
  kNat = 2,
  kBool = 3,
  kList = 4,
  kProd = 5,
  kProp = 6,
  kAssertion = 7,
  kString = 8,
  kAscii = 9,
  kFp32 = 10,
  kFp64 = 11,
  kFp128 = 12,
  kReal = 13,
  kFpSpec = 111,
};

// Builds the logic types of the prelude. Quantified symbols use one type
// parameter "A" of kind *; every use of A in the type is the same variable.
struct TypeBuilder {
  SymbolEnv *env;
  // Stays usable only while that parameter list is alive, and the next ForallA replaces it.
  Atype *quantified = nullptr;  // borrowed from the parameter list being built

  // Resolves the constant by id on each call, so an atype must be registered before any type that
  // mentions it; otherwise this is a fatal internal error.
  Atype *C(int32_t id) {
    atype *decl = EnvFindAtypeById(id, &env->tables);
    if (decl == nullptr) FatalInternalError("built-in atype %d is missing", id);
    return AtypeNewConst(decl);
  }
  Atype *Z() { return C(kZ); }
  // Takes a new reference for each use, so the type being built does not consume the one held by
  // the parameter list.
  Atype *A() { return AtypeRetain(quantified); }
  Atype *List(Atype *element) { return AtypeNewApp(C(kList), element); }
  Atype *Option(Atype *element) {
    // Option has no fixed id and is found by name, so EnvOptionAtype must have run before any type
    // using it is built.
    atype *decl = EnvLookupAtype("option", &env->ephemeral);
    if (decl == nullptr) FatalInternalError("built-in atype option is missing");
    return AtypeNewApp(AtypeNewConst(decl), element);
  }
  // a -> b -> ... -> result, right-associated.
  Atype *Fn(std::initializer_list<Atype *> args, Atype *result) {
    Atype *type = result;
    // Folds from the last argument backwards: {Z, list Z} with result Assertion first gives list Z
    // -> Assertion, then Z -> (list Z -> Assertion). An empty argument list returns the result
    // unchanged. The iterator is decremented before it is read because end() lies past the last
    // element.
    for (auto it = args.end(); it != args.begin();) {
      --it;
      type = AtypeNewArrow(*it, type);
    }
    return type;
  }
  // A parameter list with one fresh quantified A; later A() calls share it.
  TypeParamList *ForallA() {
    quantified = AtypeNewQuantVar("A", KindStar());
    return TypeParamListCons(quantified, nullptr);
  }
};

// The kind of a constructor with one type argument, used for list and option and as the tail of
// the kind of prod.
Kind *StarToStar() { return KindArrow(KindStar(), KindStar()); }

// Registers name only when no logic variable of that name is visible.
void AddIfUnbound(const char *name, TypeParamList *params, Atype *type, SymbolEnv *env) {
  // The caller has already built params and type by the time the name is checked, so the skipping
  // path must release both.
  if (EnvLookupLogicVar(name, &env->ephemeral) != nullptr) {
    TypeParamListFree(params);
    AtypeRelease(type);
    return;
  }
  EnvDeclareExternLogicVar(name, params, type, env);
}

// An id paired with a name. In z_consts the id is the one to register; in aliases it is that of a
// symbol that already exists.
struct ExplicitConst {
  int32_t id;
  const char *name;
};

// Position matters: entry i receives ids 81 + i and 101 + i, so reordering the names renumbers the
// symbols. The order also matches the stores table in EnvInitBuiltin, and the loops there assume
// ten entries.
const char *const kIntFamilies[] = {"BoolArray",   "CharArray", "UCharArray", "ShortArray",
                                    "UShortArray", "IntArray",  "UIntArray",  "Int64Array",
                                    "UInt64Array", "PtrArray"};

}  // namespace

atype *EnvAddBuiltinAtype(int32_t id, const char *name, Kind *kind, SymbolEnv *env) {
  // The name is checked before adding, so an existing atype is reported as a collision and not
  // shadowed or replaced.
  if (EnvLookupAtype(name, &env->ephemeral) != nullptr) {
    FatalSyntaxError("atype name collision: `%s`", name);
  }
  atype *decl = EnvAddAtypeWithId(name, kind, id, env);
  decl->is_const = 1;
  // Confirms that the id was honoured and that lookups by id and by name both reach this very
  // declaration. The rest of the prelude relies on it, since TypeBuilder finds its constants by
  // id.
  if (decl->id != id || EnvFindAtypeById(id, &env->tables) != decl ||
      EnvLookupAtype(name, &env->ephemeral) != decl) {
    FatalSyntaxError("atype id mismatch: `%s` expected %u, got %u", name, static_cast<uint32_t>(id),
                     static_cast<uint32_t>(decl->id));
  }
  return decl;
}

void EnvAddBuiltinLogicConst(int32_t id, const char *name, Atype *type, SymbolEnv *env) {
  if (EnvLookupLogicVar(name, &env->ephemeral) != nullptr) {
    FatalSyntaxError("logic var name collision: `%s`", name);
  }
  // The null argument means no type parameters, so symbols registered this way are not
  // polymorphic. The checks that follow are the same as for atypes: id, lookup by id and lookup by
  // name must agree.
  LogicVar *var = EnvAddLogicVarWithId(LOGIC_EXTERN, name, nullptr, type, id, env);
  if (var->id != id || EnvFindLogicVarById(id, &env->tables) != var ||
      EnvLookupLogicVar(name, &env->ephemeral) != var) {
    FatalSyntaxError("logic var id mismatch: `%s` expected %u, got %u", name,
                     static_cast<uint32_t>(id), static_cast<uint32_t>(var->id));
  }
}

atype *EnvOptionAtype(Kind *kind, SymbolEnv *env) {
  atype *decl = EnvLookupAtype("option", &env->ephemeral);
  // The kind is consumed on both paths: released here when option exists, handed to EnvAddAtype
  // otherwise. This makes repeated calls harmless.
  if (decl != nullptr) {
    KindRelease(kind);
    return decl;
  }
  return EnvAddAtype("option", kind, env);
}

void EnvAddArrayFamilyMember(const char *family, const char *member, Atype *type, SymbolEnv *env) {
  char *dotted = xformat("%s.%s", family, member);
  char *colons = xformat("%s::%s", family, member);
  // Each member is declared under two spellings, and each is skipped on its own if already bound.
  // For IntArray, "IntArray.full" already exists with id 86, so only "IntArray::full" is added
  // here.
  for (const char *name : {static_cast<const char *>(dotted), static_cast<const char *>(colons)}) {
    if (EnvLookupLogicVar(name, &env->ephemeral) == nullptr) {
      // Every declaration gets its own reference to the type; the release at the end drops the one
      // the caller passed in, even when both names were skipped.
      EnvDeclareExternLogicVar(name, nullptr, AtypeRetain(type), env);
    }
  }
  free(dotted);
  free(colons);
  AtypeRelease(type);
}

void EnvAddIntArrayFamily(const char *family, SymbolEnv *env) {
  TypeBuilder b{env};
  auto member = [&](const char *name, Atype *type) {
    EnvAddArrayFamilyMember(family, name, type, env);
  };
  // The signatures follow a pattern: seg takes one more Z than full, and missing_i takes two more.
  // The _shape and undef_ variants keep the Z arguments of their base member but drop the list.
  member("full", b.Fn({b.Z(), b.Z(), b.List(b.Z())}, b.C(kAssertion)));
  member("missing_i", b.Fn({b.Z(), b.Z(), b.Z(), b.Z(), b.List(b.Z())}, b.C(kAssertion)));
  member("seg", b.Fn({b.Z(), b.Z(), b.Z(), b.List(b.Z())}, b.C(kAssertion)));
  member("seg_shape", b.Fn({b.Z(), b.Z(), b.Z()}, b.C(kAssertion)));
  member("full_shape", b.Fn({b.Z(), b.Z()}, b.C(kAssertion)));
  member("missing_i_shape", b.Fn({b.Z(), b.Z(), b.Z(), b.Z()}, b.C(kAssertion)));
  member("undef_full", b.Fn({b.Z(), b.Z()}, b.C(kAssertion)));
  member("undef_seg", b.Fn({b.Z(), b.Z(), b.Z()}, b.C(kAssertion)));
  member("undef_missing_i", b.Fn({b.Z(), b.Z(), b.Z(), b.Z()}, b.C(kAssertion)));
  // The mixed_ members take a list of option Z in place of a list of Z, so the option atype must
  // exist before this function runs.
  member("mixed_full", b.Fn({b.Z(), b.Z(), b.List(b.Option(b.Z()))}, b.C(kAssertion)));
  member("mixed_seg", b.Fn({b.Z(), b.Z(), b.Z(), b.List(b.Option(b.Z()))}, b.C(kAssertion)));
  member("mixed_missing_i",
         b.Fn({b.Z(), b.Z(), b.Z(), b.Z(), b.List(b.Option(b.Z()))}, b.C(kAssertion)));
}

void EnvAddFloatArrayFamily(const char *family, Atype *element, SymbolEnv *env) {
  TypeBuilder b{env};
  // The element type appears in three signatures, each needing its own reference; the caller's
  // reference is released at the end of the function.
  auto e = [&] { return AtypeRetain(element); };
  auto member = [&](const char *name, Atype *type) {
    EnvAddArrayFamilyMember(family, name, type, env);
  };
  member("full", b.Fn({b.Z(), b.Z(), b.List(e())}, b.C(kAssertion)));
  member("missing_i", b.Fn({b.Z(), b.Z(), b.Z(), b.Z(), b.List(e())}, b.C(kAssertion)));
  member("seg", b.Fn({b.Z(), b.Z(), b.Z(), b.List(e())}, b.C(kAssertion)));
  member("undef_full", b.Fn({b.Z(), b.Z()}, b.C(kAssertion)));
  member("undef_missing_i", b.Fn({b.Z(), b.Z(), b.Z(), b.Z()}, b.C(kAssertion)));
  member("undef_seg", b.Fn({b.Z(), b.Z(), b.Z()}, b.C(kAssertion)));
  AtypeRelease(element);
}

void EnvAddFloatArrayFamilies(SymbolEnv *env) {
  TypeBuilder b{env};
  // EnvInitBuiltin does not add these families. They need its atypes, such as Z, list and fp32, so
  // this must be called after it. Each element type built here is handed over to
  // EnvAddFloatArrayFamily.
  EnvAddFloatArrayFamily("FloatArray", b.C(kFp32), env);
  EnvAddFloatArrayFamily("DoubleArray", b.C(kFp64), env);
}

void EnvDeclareFloatArrayPredicates(SymbolEnv *env) { EnvAddFloatArrayFamilies(env); }

void EnvInitBuiltin(SymbolEnv *env) {
  // The order below matters: atypes come first because types are built from them, then fixed-id
  // symbols, then aliases that look those symbols up, and last the declarations that take fresh
  // ids or skip names already bound.
  EnvInit(env);
  TypeBuilder b{env};

  // Atypes, in registration order.
  EnvAddBuiltinAtype(kZ, "Z", KindStar(), env);
  EnvAddBuiltinAtype(kNat, "nat", KindStar(), env);
  EnvAddBuiltinAtype(kBool, "bool", KindStar(), env);
  EnvAddBuiltinAtype(kList, "list", StarToStar(), env);
  // Takes two type arguments: * -> (* -> *).
  EnvAddBuiltinAtype(kProd, "prod", KindArrow(KindStar(), StarToStar()), env);
  EnvAddBuiltinAtype(kProp, "Prop", KindStar(), env);
  EnvAddBuiltinAtype(kAssertion, "Assertion", KindStar(), env);
  // Ids need not follow registration order: this is the eighth atype registered but has id 111.
  EnvAddBuiltinAtype(kFpSpec, "FpSpec", KindStar(), env);
  EnvAddBuiltinAtype(kString, "String", KindStar(), env);
  EnvAddBuiltinAtype(kAscii, "Ascii", KindStar(), env);
  EnvAddBuiltinAtype(kFp32, "fp32", KindStar(), env);
  EnvAddBuiltinAtype(kFp64, "fp64", KindStar(), env);
  EnvAddBuiltinAtype(kFp128, "fp128", KindStar(), env);
  EnvAddBuiltinAtype(kReal, "real", KindStar(), env);

  // Symbols with explicit ids: 14-34, 112-117, 35-100.
  const ExplicitConst z_consts[] = {{14, "INT_MAX"},   {15, "INT_MIN"},    {16, "INT64_MAX"},
                                    {17, "INT64_MIN"}, {18, "UINT64_MAX"}, {19, "SIZE_MAX"},
                                    {20, "PTR_MAX"},   {21, "ADDR_MAX"}};
  // A new Z type is built on each pass because each registration is handed its own.
  for (const ExplicitConst &c : z_consts) EnvAddBuiltinLogicConst(c.id, c.name, b.Z(), env);
  EnvAddBuiltinLogicConst(22, "FLT_MAX", b.C(kFp32), env);
  EnvAddBuiltinLogicConst(23, "FLT_MIN", b.C(kFp32), env);
  EnvAddBuiltinLogicConst(24, "DBL_MAX", b.C(kFp64), env);
  EnvAddBuiltinLogicConst(25, "DBL_MIN", b.C(kFp64), env);
  EnvAddBuiltinLogicConst(26, "Zpow", b.Fn({b.Z(), b.Z()}, b.Z()), env);
  EnvAddBuiltinLogicConst(27, "unsigned_last_nbits", b.Fn({b.Z(), b.Z()}, b.Z()), env);
  EnvAddBuiltinLogicConst(28, "signed_last_nbits", b.Fn({b.Z(), b.Z()}, b.Z()), env);
  // A symbol may share its name with an atype: "fp32" is atype 10 and also this function from
  // real, and the collision check passes because logic variables are looked up separately.
  EnvAddBuiltinLogicConst(29, "fp32", b.Fn({b.C(kReal)}, b.C(kFp32)), env);
  EnvAddBuiltinLogicConst(30, "fp64", b.Fn({b.C(kReal)}, b.C(kFp64)), env);
  EnvAddBuiltinLogicConst(31, "fp128", b.Fn({b.C(kReal)}, b.C(kFp128)), env);
  EnvAddBuiltinLogicConst(32, "Z_to_fp32", b.Fn({b.Z()}, b.C(kFp32)), env);
  EnvAddBuiltinLogicConst(33, "Z_to_fp64", b.Fn({b.Z()}, b.C(kFp64)), env);
  EnvAddBuiltinLogicConst(34, "Z_to_fp128", b.Fn({b.Z()}, b.C(kFp128)), env);
  // Numbering jumps to 112 here because 35 to 110 belong to the loops below and 111 to FpSpec.
  EnvAddBuiltinLogicConst(112, "fp32_to_fp64", b.Fn({b.C(kFp32)}, b.C(kFp64)), env);
  EnvAddBuiltinLogicConst(113, "fp64_to_fp32", b.Fn({b.C(kFp64)}, b.C(kFp32)), env);
  EnvAddBuiltinLogicConst(114, "fp32_to_fp128", b.Fn({b.C(kFp32)}, b.C(kFp128)), env);
  EnvAddBuiltinLogicConst(115, "fp64_to_fp128", b.Fn({b.C(kFp64)}, b.C(kFp128)), env);
  EnvAddBuiltinLogicConst(116, "fp128_to_fp32", b.Fn({b.C(kFp128)}, b.C(kFp32)), env);
  EnvAddBuiltinLogicConst(117, "fp128_to_fp64", b.Fn({b.C(kFp128)}, b.C(kFp64)), env);
  // Parallel to fp_names; index i selects both the type and the name prefix, and enters the id
  // arithmetic of the next three loops.
  const int32_t fp_ids[] = {kFp32, kFp64, kFp128};
  const char *const fp_names[] = {"fp32", "fp64", "fp128"};
  for (int i = 0; i < 3; i++) {
    char *name = xformat("%s_isFinite", fp_names[i]);
    EnvAddBuiltinLogicConst(35 + i, name, b.Fn({b.C(fp_ids[i])}, b.C(kProp)), env);
    free(name);
  }
  const char *const arith[] = {"add", "sub", "mul", "div"};
  for (int i = 0; i < 3; i++) {
    // Each format occupies five ids, four binary operations and then neg. For fp64, i is 1 and
    // base is 43, so add to div take 43 to 46 and neg takes 47; the whole block ends at 52.
    int32_t base = 38 + 5 * i;
    for (int j = 0; j < 4; j++) {
      char *name = xformat("%s_%s", fp_names[i], arith[j]);
      EnvAddBuiltinLogicConst(base + j, name,
                              b.Fn({b.C(fp_ids[i]), b.C(fp_ids[i])}, b.C(fp_ids[i])), env);
      free(name);
    }
    char *neg = xformat("%s_neg", fp_names[i]);
    EnvAddBuiltinLogicConst(base + 4, neg, b.Fn({b.C(fp_ids[i])}, b.C(fp_ids[i])), env);
    free(neg);
  }
  const char *const compare[] = {"lt", "le", "gt", "ge", "eq", "ne"};
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 6; j++) {
      char *name = xformat("%s_%s", fp_names[i], compare[j]);
      // Six comparisons per format: fp64_ge has i = 1 and j = 3, giving 53 + 6 + 3 = 62. The last,
      // fp128_ne, is 70. Unlike the arithmetic symbols, these yield Prop.
      EnvAddBuiltinLogicConst(53 + 6 * i + j, name,
                              b.Fn({b.C(fp_ids[i]), b.C(fp_ids[i])}, b.C(kProp)), env);
      free(name);
    }
  }
  const char *const stores[] = {"bool", "char", "uchar", "short",  "ushort",
                                "int",  "uint", "int64", "uint64", "ptr"};
  for (int i = 0; i < 10; i++) {
    char *name = xformat("store_%s", stores[i]);
    // Ids 71 to 80 by position in stores, so store_int64 is 78 and store_uint64 is 79, the ids
    // that the store_LL and store_ULL aliases refer to.
    EnvAddBuiltinLogicConst(71 + i, name, b.Fn({b.Z(), b.Z()}, b.C(kAssertion)), env);
    free(name);
  }
  for (int i = 0; i < 10; i++) {
    char *name = xformat("%s.full", kIntFamilies[i]);
    EnvAddBuiltinLogicConst(81 + i, name, b.Fn({b.Z(), b.Z(), b.List(b.Z())}, b.C(kAssertion)),
                            env);
    free(name);
  }
  for (int i = 0; i < 10; i++) {
    char *name = xformat("undef_store_%s", stores[i]);
    // Takes one Z where store_ takes two. Ids 91 to 100 follow the same positions, and the
    // permission aliases below depend on them: undef_store_char is 92.
    EnvAddBuiltinLogicConst(91 + i, name, b.Fn({b.Z()}, b.C(kAssertion)), env);
    free(name);
  }

  // Alias names of existing symbols.
  const ExplicitConst aliases[] = {
      {78, "store_LL"},
      {79, "store_ULL"},
      {92, "has_char_permission"},
      {92, "has_I8_permission"},
      {93, "has_uchar_permission"},
      {93, "has_U8_permission"},
      {94, "has_short_permission"},
      {94, "has_I16_permission"},
      {95, "has_ushort_permission"},
      {95, "has_U16_permission"},
      {96, "has_int_permission"},
      {96, "has_I32_permission"},
      {97, "has_uint_permission"},
      {97, "has_U32_permission"},
      {98, "has_LL_permission"},
      {98, "has_I64_permission"},
      {99, "has_ULL_permission"},
      {99, "has_U64_permission"},
      {100, "has_ptr_permission"},
  };
  for (const ExplicitConst &a : aliases) {
    LogicVar *var = EnvFindLogicVarById(a.id, &env->tables);
    // Binds another name to the same LogicVar and creates no new symbol, so has_int_permission,
    // has_I32_permission and undef_store_int all mean id 96. An id that is not found is skipped
    // without an error.
    if (var != nullptr) EnvBindLogicAlias(a.name, var, &env->ephemeral);
  }

  for (int i = 0; i < 10; i++) {
    char *name = xformat("%s.undef_full", kIntFamilies[i]);
    // Ids 101 to 110, which close the gap between the undef_store_ symbols and FpSpec at 111.
    EnvAddBuiltinLogicConst(101 + i, name, b.Fn({b.Z(), b.Z()}, b.C(kAssertion)), env);
    free(name);
  }

  // Fresh ids from here on (118 in a fresh environment).
  {
    // ForallA runs in its own statement because C++ does not fix the order in which call arguments
    // are evaluated; inside the call below, A() could run before the new variable was set.
    TypeParamList *params = b.ForallA();
    EnvDeclareExternLogicVar("store_union", params, b.Fn({b.Z(), b.A()}, b.C(kAssertion)), env);
  }
  EnvDeclareExternLogicVar("StringLength", nullptr, b.Fn({b.C(kString)}, b.Z()), env);
  EnvDeclareExternLogicVar("StringToList", nullptr, b.Fn({b.C(kString), b.Z()}, b.List(b.Z())),
                           env);
  EnvDeclareExternLogicVar("ListToString", nullptr, b.Fn({b.List(b.Z())}, b.C(kString)), env);
  EnvDeclareExternLogicVar("c_string", nullptr, b.Fn({b.List(b.Z())}, b.List(b.Z())), env);
  EnvDeclareExternLogicVar("string_length", nullptr, b.Fn({b.List(b.Z())}, b.Z()), env);
  EnvDeclareExternLogicVar("valid_string", nullptr, b.Fn({b.List(b.Z())}, b.C(kProp)), env);
  EnvDeclareExternLogicVar("valid_stringLit", nullptr, b.Fn({b.C(kString)}, b.C(kProp)), env);
  EnvDeclareExternLogicVar("AsciiToZ", nullptr, b.Fn({b.C(kAscii)}, b.Z()), env);
  EnvDeclareExternLogicVar("ZToAscii", nullptr, b.Fn({b.Z()}, b.C(kAscii)), env);
  EnvDeclareExternLogicVar("store_string", nullptr, b.Fn({b.Z(), b.List(b.Z())}, b.C(kAssertion)),
                           env);
  EnvDeclareExternLogicVar("store_stringLit", nullptr, b.Fn({b.Z(), b.C(kString)}, b.C(kAssertion)),
                           env);
  // The first argument is itself a function, so the inner Fn builds String -> Z and the outer one
  // gives (String -> Z) -> Assertion.
  EnvDeclareExternLogicVar("GlobalStrings", nullptr,
                           b.Fn({b.Fn({b.C(kString)}, b.Z())}, b.C(kAssertion)), env);
  EnvDeclareExternLogicVar(
      "GlobalStrings_missing", nullptr,
      b.Fn({b.Fn({b.C(kString)}, b.Z()), b.List(b.C(kString))}, b.C(kAssertion)), env);
  EnvDeclareExternLogicVar("StringNotIn", nullptr,
                           b.Fn({b.C(kString), b.List(b.C(kString))}, b.C(kProp)), env);
  EnvDeclareExternLogicVar("StringLookup", nullptr,
                           b.Fn({b.C(kString), b.List(b.C(kString))}, b.C(kProp)), env);

  // Must come before Some, None, SingleSome and the mixed_ array members, whose types are built
  // through Option.
  EnvOptionAtype(StarToStar(), env);
  {
    TypeParamList *params = b.ForallA();
    // Both arguments use the same A, so they must have one common type.
    AddIfUnbound("should_be_equal", params, b.Fn({b.A(), b.A()}, b.C(kProp)), env);
  }
  AddIfUnbound("dup_data_at_error", nullptr, b.Fn({b.Z()}, b.C(kAssertion)), env);
  AddIfUnbound("dup_data_at_error_prop", nullptr, b.C(kProp), env);
  {
    TypeParamList *params = b.ForallA();
    AddIfUnbound("Some", params, b.Fn({b.A()}, b.Option(b.A())), env);
  }
  {
    TypeParamList *params = b.ForallA();
    AddIfUnbound("None", params, b.Option(b.A()), env);
  }
  // In this sequence only UINT_MAX is new: the other six names were registered above with ids 16
  // to 21, and AddIfUnbound leaves them as they are.
  for (const char *name :
       {"UINT_MAX", "INT64_MAX", "INT64_MIN", "UINT64_MAX", "SIZE_MAX", "PTR_MAX", "ADDR_MAX"}) {
    AddIfUnbound(name, nullptr, b.Z(), env);
  }

  {
    TypeParamList *params = b.ForallA();
    AddIfUnbound("nil", params, b.List(b.A()), env);
  }
  {
    TypeParamList *params = b.ForallA();
    AddIfUnbound("cons", params, b.Fn({b.A(), b.List(b.A())}, b.List(b.A())), env);
  }
  {
    TypeParamList *params = b.ForallA();
    AddIfUnbound("app", params, b.Fn({b.List(b.A()), b.List(b.A())}, b.List(b.A())), env);
  }
  {
    TypeParamList *params = b.ForallA();
    AddIfUnbound("rev", params, b.Fn({b.List(b.A())}, b.List(b.A())), env);
  }
  {
    TypeParamList *params = b.ForallA();
    AddIfUnbound("Zlength", params, b.Fn({b.List(b.A())}, b.Z()), env);
  }

  // Option already exists at this point, so this call only releases the new kind.
  EnvOptionAtype(StarToStar(), env);
  {
    TypeParamList *params = b.ForallA();
    AddIfUnbound("sublist", params, b.Fn({b.Z(), b.Z(), b.List(b.A())}, b.List(b.A())), env);
  }
  {
    TypeParamList *params = b.ForallA();
    // Argument order differs between neighbours: Znth takes the list before the extra A, while
    // replace_Znth takes the A before the list.
    AddIfUnbound("Znth", params, b.Fn({b.Z(), b.List(b.A()), b.A()}, b.A()), env);
  }
  {
    TypeParamList *params = b.ForallA();
    AddIfUnbound("replace_Znth", params, b.Fn({b.Z(), b.A(), b.List(b.A())}, b.List(b.A())), env);
  }
  {
    TypeParamList *params = b.ForallA();
    AddIfUnbound("SingleSome", params, b.Fn({b.List(b.Option(b.A())), b.Z(), b.A()}, b.C(kProp)),
                 env);
  }
  {
    TypeParamList *params = b.ForallA();
    AddIfUnbound("repeat_Z", params, b.Fn({b.A(), b.Z()}, b.List(b.A())), env);
  }
  // Runs after option is available. Each family has 12 members in two spellings, and the dotted
  // full and undef_full are already bound with fixed ids, so 22 of the 24 names are added per
  // family.
  for (const char *family : kIntFamilies) EnvAddIntArrayFamily(family, env);

  // The alias name is passed as a heap copy, not as the literal itself.
  EnvAddTypeAlias(xstrdup("__int128_t"), CTypeBasic(CTYPE_INT128), env);
  EnvAddTypeAlias(xstrdup("__uint128_t"), CTypeBasic(CTYPE_UINT128), env);

  if (!ParasNoCRules) {
    // The text from xformat is handed to the extern item list and is not freed here. With
    // ParasNoCRules set, no import item is added at all.
    EnvAddExternCoqItem(EXTERN_IMPORT_COQ, xformat("Import %s", DefaultCRulesModuleName()),
                        &env->extern_items);
  }
}
