// Lean text of assertions and of the parts of an entailment statement.
#include "leanprint/LeanAssertions.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "SymExec/SymExec/WitnessDef/EntailmentContext.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "assertions/spec_instance.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/settings.h"
#include "leanprint/LeanNames.h"
#include "leanprint/LeanTerms.h"
#include "semantics/ctype.h"
#include "semantics/env.h"

namespace {

// Writes assertions as Lean text, together with the binders, propositions, C type signatures and
// function specifications that occur in them. LeanPrintTargetList joins assertions as disjuncts,
// each going through LeanPrintAssertion and then LeanPrintAssertionBody, which prunes a private
// copy and writes existentials, propositions and separation atoms in that order. A specification
// inside an assertion leads to LeanPrintEmbeddedFuncSpec, which prints its pre- and postconditions
// through LeanPrintTargetList again, so the printers are mutually recursive. They share a
// PrintNameMap from variable ids to printed names; names have to be entered there before the text
// that uses them is written. LeanPrintContextPreamble writes the quantifiers and hypotheses that
// stand in front of an entailment.
struct AssertionDeleter {
  void operator()(Assertion *a) const { AssertionFree(a); }
};
using AssertionPtr = std::unique_ptr<Assertion, AssertionDeleter>;

// Frees the private name map that LeanPrintEmbeddedFuncSpec makes for the inside of one
// specification.
struct MapDeleter {
  void operator()(PrintNameMap *m) const { PrintNameMapFree(m); }
};

// Optional texts go through here before they reach a %s or a std::string, neither of which accepts
// a null pointer.
const char *OrEmpty(const char *text) { return text != nullptr ? text : ""; }

// The context is new for each atom, term or proposition, while the map behind it is the caller's,
// so chosen names stay the same from one piece of output to the next.
PrintNameContext FreshContext(PrintNameMap *map) {
  PrintNameContext ctx;
  PrintNameContextInit(&ctx, map, nullptr);
  return ctx;
}

void WriteTerm(const ExprVal *e, SymbolEnv *env, PrintNameMap *map, FILE *file) {
  PrintNameContext ctx = FreshContext(map);
  LeanPrintExprVal(e, env, file, &ctx);
}

// Writes one atom without outer parentheses, which LeanPrintAssertionBody adds. With W for the
// word of the stored C type, a cell is "(p) # W |-> (v)" and a cell without a known value "(p) # W
// |->_". One context serves all parts of the atom.
void WriteAtom(const Sep *sep, SymbolEnv *env, PrintNameMap *map, FILE *file) {
  PrintNameContext ctx = FreshContext(map);
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT: {
      const char *word = StoreCTypeModuleName(sep->data_at.type);
      LeanPut(file, "(");
      LeanPrintExprVal(sep->data_at.addr, env, file, &ctx);
      LeanPrintf(file, ") # %s |-> (", word);
      LeanPrintExprVal(sep->data_at.value, env, file, &ctx);
      LeanPut(file, ")");
      return;
    }
    case SEP_UNDEF_DATA_AT: {
      const char *word = StoreCTypeModuleName(sep->undef_data_at.type);
      LeanPut(file, "(");
      LeanPrintExprVal(sep->undef_data_at.addr, env, file, &ctx);
      LeanPrintf(file, ") # %s |->_", word);
      return;
    }
    case SEP_ARR:
      LeanPut(file, "array_at ");
      LeanPrintExprVal(sep->arr.addr, env, file, &ctx);
      LeanPut(file, " ");
      LeanPrintExprVal(sep->arr.length, env, file, &ctx);
      LeanPut(file, " ");
      LeanPrintExprVal(sep->arr.value, env, file, &ctx);
      return;
    // A predicate without an argument list is written as its head alone; otherwise each argument
    // follows after one space.
    case SEP_PRED:
      LeanPrintAppHead(sep->pred.ref, sep->pred.type_args, env, file, &ctx);
      for (const ExprValListNode *n = sep->pred.args == nullptr ? nullptr : sep->pred.args->head;
           n != nullptr; n = n->next) {
        LeanPut(file, " ");
        LeanPrintExprVal(n->value, env, file, &ctx);
      }
      return;
  }
  // The switch has no default, so a tag outside the four kinds ends up here instead of leaving a
  // gap in the Lean text.
  FatalSymexecError("LeanPrintAssertionBody: unknown separation atom %u", sep->tag);
}

// Drops the existentials the assertion no longer uses, then those that are
// program addresses (they are written as addresses, never bound).
void PruneExistentials(Assertion *a, SymbolEnv *env) {
  // The used variables are collected once, before anything is removed; removing a binder does not
  // change which variables the assertion mentions.
  IdList *used = AssertionCollectAllVars(a, env);
  // Both loops run from the last binder to the first, because a removal shifts only the entries
  // behind it, which have been visited already. Counting i down to 1 and reading i - 1 also keeps
  // the unsigned index from wrapping on an empty group.
  for (size_t i = BinderGroupSize(&a->exist_list); i > 0; --i) {
    int32_t id = BinderGroupAt(&a->exist_list, i - 1)->id;
    if (!IdListMember(static_cast<uint32_t>(id), used)) BinderGroupRemoveById(&a->exist_list, id);
  }
  IdListFree(used);
  for (size_t i = BinderGroupSize(&a->exist_list); i > 0; --i) {
    int32_t id = BinderGroupAt(&a->exist_list, i - 1)->id;
    if (!Not_Addr(id, env)) BinderGroupRemoveById(&a->exist_list, id);
  }
}

}  // namespace

// Writes one line of existentials: for x and y, untyped and with prefix "(", it is "  (EX x, EX
// y,". An empty group writes nothing, not even the prefix, so callers test the size first and
// place the prefix elsewhere.
void LeanPrintExBinders(const BinderGroup *group, const char *prefix, SymbolEnv *env,
                        PrintNameMap *map, FILE *file, int32_t typed) {
  size_t count = BinderGroupSize(group);
  if (count == 0) return;
  LeanPrintf(file, "  %s", OrEmpty(prefix));
  for (size_t i = 0; i < count; ++i) {
    // The cast only satisfies BinderGroupAt, which takes a non-const group; the binder is just
    // read.
    const BinderDecl *binder = BinderGroupAt(const_cast<BinderGroup *>(group), i);
    if (i > 0) LeanPut(file, " ");
    LeanPut(file, "EX ");
    if (typed) {
      LeanPrintBinder(binder, env, map, file);
    } else {
      LeanPrintVari(binder->id, env, map, file);
    }
    LeanPut(file, ",");
  }
  LeanPut(file, "\n");
}

// Joins the propositions with " &&" and a line break, the prefix standing before the first one
// only. P and Q give "  prefix“ P ” &&", then "  “ Q ”" followed by end_text. An empty list writes
// end_text alone. Unlike the prefix, end_text is passed on unchecked and must not be null.
void LeanPrintPropList(const PropList *props, const char *prefix, const char *end_text,
                       SymbolEnv *env, PrintNameMap *map, FILE *file) {
  bool first = true;
  for (const PropList *n = props; n != nullptr; n = n->next) {
    if (!first) LeanPut(file, " &&\n");
    LeanPut(file, "  ");
    if (first) LeanPut(file, OrEmpty(prefix));
    first = false;
    LeanPut(file, "“ ");
    PrintNameContext ctx = FreshContext(map);
    LeanPrintProp(n->prop, env, file, &ctx);
    LeanPut(file, " ”");
  }
  LeanPut(file, end_text);
}

// Writes existentials, propositions and atoms, leaving out the parts that are empty. A nonzero
// exact makes the atoms the whole heap; otherwise "** TT" is added to admit more. With "(" and ")"
// as prefix and suffix, an exact assertion with P, S1 and S2 becomes "  (“ P ”", "  &&  (S1)", "
// ** (S2))" on three lines. A null assertion writes nothing, prefix and suffix included.
void LeanPrintAssertionBody(const Assertion *a, int32_t exact, const char *prefix,
                            const char *suffix, SymbolEnv *env, PrintNameMap *map, FILE *file,
                            int32_t typed) {
  if (a == nullptr) return;
  // Pruning removes binders, so it works on a copy and the caller's assertion keeps its
  // existentials.
  AssertionPtr copy(AssertionDeepCopy(a));
  PruneExistentials(copy.get(), env);
  // Holds the prefix until some part has been written. Each part that uses it clears it, so it
  // appears exactly once, at the front of whichever part comes first.
  std::string pending = OrEmpty(prefix);
  if (BinderGroupSize(&copy->exist_list) > 0) {
    LeanPrintExBinders(&copy->exist_list, pending.c_str(), env, map, file, typed);
    pending.clear();
  }
  bool has_props = copy->prop_list != nullptr;
  bool has_seps = copy->sep_list != nullptr;
  if (has_props) {
    // The suffix closes the text here only if nothing follows. With atoms still to come, or with
    // an exact assertion that still needs "emp", the list ends in a line break and the suffix is
    // left to the code below.
    LeanPrintPropList(copy->prop_list, pending.c_str(), has_seps || exact ? "\n" : OrEmpty(suffix),
                      env, map, file);
    pending.clear();
  } else if (!has_seps) {
    // With neither propositions nor atoms there is still a formula to write, since existentials
    // may already stand in front of it: "TT" for any heap, or "TT && emp" for the empty one.
    LeanPrintf(file, "  %s%s %s", pending.c_str(), exact ? "TT && emp" : "TT", OrEmpty(suffix));
    return;
  }
  std::string sep_prefix = std::string(has_props ? "&&  " : "") + pending;
  // Propositions must exist at this point, so the exact form continues them with "&&  emp". In the
  // inexact form the suffix has already gone out as the end of the proposition list and must not
  // be repeated.
  if (!has_seps) {
    if (exact) LeanPrintf(file, "  %semp%s", sep_prefix.c_str(), OrEmpty(suffix));
    return;
  }
  for (const SepList *n = copy->sep_list; n != nullptr; n = n->next) {
    LeanPut(file, "  ");
    LeanPut(file, n == copy->sep_list ? sep_prefix.c_str() : "** ");
    LeanPut(file, "(");
    WriteAtom(n->sep, env, map, file);
    LeanPut(file, ")");
    // Each atom ends its line except the last one of an exact assertion, where the suffix follows
    // directly. In the inexact form the break is needed because "** TT" starts the next line.
    if (!(n->next == nullptr && exact)) LeanPut(file, "\n");
  }
  if (!exact) LeanPut(file, "** TT");
  LeanPut(file, OrEmpty(suffix));
}

// Without embedded specifications this is LeanPrintAssertionBody. With them, body and
// specifications are joined by "&&" inside one pair of parentheses, behind the existentials.
void LeanPrintAssertion(const Assertion *a, int32_t exact, const char *prefix, const char *suffix,
                        SymbolEnv *env, PrintNameMap *map, FILE *file, int32_t typed) {
  if (a == nullptr) return;
  if (FPSpecListIsEmpty(a->fp_spec_list)) {
    LeanPrintAssertionBody(a, exact, prefix, suffix, env, map, file, typed);
    return;
  }
  // The body's copy leaves the specifications out: they are written from
  // the original, so that a malformed one is reported as such rather than
  // stopping the copy.
  Assertion *original = const_cast<Assertion *>(a);
  FPSpecList *specs = original->fp_spec_list;
  // The list is detached only for the duration of the copy and put back straight after, since the
  // loop below reads it from the original. During that call the caller's assertion is changed in
  // spite of the const.
  original->fp_spec_list = nullptr;
  AssertionPtr copy(AssertionDeepCopy(original));
  original->fp_spec_list = specs;
  if (BinderGroupSize(&copy->exist_list) > 0) {
    // The existentials stand before the opening parenthesis so that their scope covers the
    // specifications as well as the body.
    LeanPrintExBinders(&copy->exist_list, prefix, env, map, file, typed);
  } else {
    LeanPut(file, OrEmpty(prefix));
  }
  // The binders are already written, so the copy's group is emptied to keep LeanPrintAssertionBody
  // from writing them again. Initialising it after the free leaves a valid empty group for that
  // call and for the copy's own release.
  BinderGroupFree(&copy->exist_list);
  BinderGroupInit(&copy->exist_list);
  LeanPut(file, "(");
  LeanPrintAssertionBody(copy.get(), exact, "", "", env, map, file, typed);
  for (const FPSpecListNode *n = a->fp_spec_list->head; n != nullptr; n = n->next) {
    const FPSpec *spec = n->spec;
    if (spec != nullptr && spec->kind == FP_SPEC_PRED) {
      LeanPut(file, " &&\n");
      LeanPrintEmbeddedFuncSpec(spec, nullptr, env, map, file);
    } else if (spec != nullptr && spec->kind == FP_SPEC_FUNC && spec->func.info != nullptr) {
      // A function can have several specifications; each becomes a conjunct of its own about the
      // same address.
      for (const FuncSpec *fs = spec->func.info->specs; fs != nullptr; fs = fs->next) {
        LeanPut(file, " &&\n");
        LeanPrintEmbeddedFuncSpec(spec, fs, env, map, file);
      }
    } else {
      FatalSymexecError("malformed Lean embedded specification");
    }
  }
  LeanPrintf(file, ")%s", OrEmpty(suffix));
}

// Writes the assertions as a disjunction, the prefix before the first and final_text after the
// last. Parentheses go around each one only if there are at least two: for A and B with prefix "("
// and final_text ")", A is opened by "((" and closed by ")", a line with "||" follows, and B is
// closed by "))".
void LeanPrintTargetList(const AssertionList *list, int32_t exact, const char *prefix,
                         const char *final_text, SymbolEnv *env, PrintNameMap *map, FILE *file) {
  bool several = list != nullptr && list->next != nullptr;
  for (const AssertionList *n = list; n != nullptr; n = n->next) {
    bool first = n == list;
    if (!first) LeanPut(file, "  ||\n");
    std::string target_prefix = std::string(first ? OrEmpty(prefix) : "") + (several ? "(" : "");
    const char *target_suffix = !several ? "" : n->next != nullptr ? ")\n" : ")";
    LeanPrintAssertion(n->assertion, exact, target_prefix.c_str(), target_suffix, env, map, file,
                       1);
  }
  LeanPut(file, final_text);
}

// Enters the declared name of each binder whose id has no name yet. An existing entry wins, so a
// variable named earlier keeps that name. The map is handed a fresh copy of the text, not the
// binder's own string.
void LeanNameBinderGroup(const BinderGroup *group, PrintNameMap *map) {
  for (size_t i = 0; i < BinderGroupSize(group); ++i) {
    const BinderDecl *binder = BinderGroupAt(const_cast<BinderGroup *>(group), i);
    if (PrintNameMapFind(map, binder->id) == nullptr) {
      PrintNameMapAdd(map, PRINT_NAME_IDENTIFIER, xstrdup(OrEmpty(binder->name)), binder->id);
    }
  }
}

// Writes the binders from index from onward as pairs nested to the right: a, b and c give "(a, (b,
// c))", a single one gives "a", and none gives "_".
void LeanPrintTuplePattern(const BinderGroup *group, size_t from, SymbolEnv *env, PrintNameMap *map,
                           FILE *file) {
  size_t count = BinderGroupSize(group);
  if (from >= count) {
    LeanPut(file, "_");
    return;
  }
  const BinderDecl *first = BinderGroupAt(const_cast<BinderGroup *>(group), from);
  if (from + 1 == count) {
    LeanPrintVari(first->id, env, map, file);
    return;
  }
  LeanPut(file, "(");
  LeanPrintVari(first->id, env, map, file);
  LeanPut(file, ", ");
  LeanPrintTuplePattern(group, from + 1, env, map, file);
  LeanPut(file, ")");
}

// Writes the parameters as one tuple argument with its type, such as "((a, b) : T × U)". Lean's ×
// associates to the right, so the flat type matches the nested pattern of LeanPrintTuplePattern.
// No parameters give "(_ : Unit)".
void LeanPrintParamTuple(const BinderGroup *group, SymbolEnv *env, PrintNameMap *map, FILE *file) {
  LeanPut(file, "(");
  LeanPrintTuplePattern(group, 0, env, map, file);
  LeanPut(file, " : ");
  size_t count = BinderGroupSize(group);
  if (count == 0) LeanPut(file, "Unit");
  for (size_t i = 0; i < count; ++i) {
    const BinderDecl *binder = BinderGroupAt(const_cast<BinderGroup *>(group), i);
    if (i > 0) LeanPut(file, " × ");
    PolyType *type = PolyTypeFromCoreType(binder->type);
    LeanPrintPolyType(type, env, map, file);
    PolyTypeFree(type);
  }
  LeanPut(file, ")");
}

void LeanWriteStringLiteral(const char *text, FILE *file) {
  LeanPut(file, "\"");
  // Bytes are read as unsigned. As signed chars, those from 128 up would be negative, pass the
  // test for less than 32 and be escaped, which would break UTF-8 text that is now copied through
  // unchanged.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(OrEmpty(text)); *p != 0;
       ++p) {
    switch (*p) {
      case '\t':
        LeanPut(file, "\\t");
        break;
      case '\n':
        LeanPut(file, "\\n");
        break;
      case '\r':
        LeanPut(file, "\\r");
        break;
      case '"':
        LeanPut(file, "\\\"");
        break;
      case '\\':
        LeanPut(file, "\\\\");
        break;
      default:
        if (*p < 32 || *p == 127) {
          LeanPrintf(file, "\\u%04x", *p);
        } else if (file != nullptr) {
          fputc(*p, file);
        }
    }
  }
  LeanPut(file, "\"");
}

namespace {

// The kind is resolved for the target architecture first, so long is written with the width it has
// there. Integer words carry their own parentheses to serve as one argument, as in "(CT_basic
// (CT_int Signed I32))". A kind without a word gives null, which the caller reports.
const char *BasicKindWord(int32_t kind) {
  switch (ArchResolveLongKind(kind)) {
    case CTYPE_VOID:
      return "CT_void";
    case CTYPE_BOOL:
      return "CT_bool";
    case CTYPE_CHAR:
      return "(CT_int Signed I8)";
    case CTYPE_UCHAR:
      return "(CT_int Unsigned I8)";
    case CTYPE_SHORT:
      return "(CT_int Signed I16)";
    case CTYPE_USHORT:
      return "(CT_int Unsigned I16)";
    case CTYPE_INT:
      return "(CT_int Signed I32)";
    case CTYPE_UINT:
      return "(CT_int Unsigned I32)";
    case CTYPE_LONGLONG:
      return "(CT_int Signed I64)";
    case CTYPE_ULONGLONG:
      return "(CT_int Unsigned I64)";
    case CTYPE_INT128:
      return "(CT_int Signed I128)";
    case CTYPE_UINT128:
      return "(CT_int Unsigned I128)";
    case CTYPE_FLOAT:
      return "CT_float";
    case CTYPE_DOUBLE:
      return "CT_double";
    case CTYPE_LONGDOUBLE:
      return "CT_long_double";
    default:
      return nullptr;
  }
}

// Writes a tag as its name and a number that tells apart tags of the same name, for example
// (CT_struct (CTN_named "node") 0). A null name or one starting with '<' counts as unnamed; there
// the number moves into CTN_unnamed and the last field is 0. The callers pass kind 1 for struct, 2
// for union and 3 for enum.
void WriteTag(const char *word, int32_t kind, int32_t id, const char *name, SymbolEnv *env,
              FILE *file) {
  LeanPrintf(file, "(%s ", word);
  int32_t number = EnvCountSameNamedTagsBefore(kind, id, name, &env->tables);
  if (name != nullptr && name[0] != '<') {
    LeanPut(file, "(CTN_named ");
    LeanWriteStringLiteral(name, file);
    LeanPrintf(file, ") %u)", static_cast<unsigned>(number));
  } else {
    LeanPrintf(file, "(CTN_unnamed %u) 0)", static_cast<unsigned>(number));
  }
}

}  // namespace

// Writes a C type as a nested Lean term, so a pointer to int is "(CT_pointer (CT_basic (CT_int
// Signed I32)))". Structs, unions and enums are written by tag only, without their members, so a
// struct that points to itself does not recurse forever.
void LeanPrintCSignature(CType *ctype, SymbolEnv *env, FILE *file) {
  if (ctype == nullptr) FatalSymexecError("missing C signature type");
  switch (ctype->tag) {
    case CTYPE_BASIC: {
      const char *word = BasicKindWord(ctype->basic.kind);
      if (word == nullptr) {
        FatalSymexecError("Lean shallow signature lacks C basic type %d",
                          static_cast<int>(ctype->basic.kind));
      }
      LeanPrintf(file, "(CT_basic %s)", word);
      return;
    }
    case CTYPE_POINTER:
      LeanPut(file, "(CT_pointer ");
      LeanPrintCSignature(ctype->pointer.pointee, env, file);
      LeanPut(file, ")");
      return;
    case CTYPE_ARRAY:
      LeanPut(file, "(CT_array ");
      LeanPrintCSignature(ctype->array.element, env, file);
      LeanPrintf(file, " (some %u))", ctype->array.length);
      return;
    case CTYPE_FUNCTION:
      LeanPut(file, "(CT_function ");
      LeanPrintCSignature(ctype->function.result, env, file);
      LeanPut(file, " [");
      for (const CTypeList *n = ctype->function.params; n != nullptr; n = n->next) {
        if (n != ctype->function.params) LeanPut(file, ", ");
        LeanPrintCSignature(n->type, env, file);
      }
      LeanPut(file, "])");
      return;
    // A typedef leaves no trace in the output: the type it stands for is written in its place.
    case CTYPE_ALIAS:
      if (ctype->alias == nullptr) FatalSymexecError("missing C signature type");
      LeanPrintCSignature(ctype->alias->ctype, env, file);
      return;
    case CTYPE_STRUCT:
    case CTYPE_UNION:
      // An unresolved tag has no record to name.
      if (ctype->record == nullptr) FatalSymexecError("missing C signature type");
      WriteTag(ctype->tag == CTYPE_STRUCT ? "CT_struct" : "CT_union",
               ctype->tag == CTYPE_STRUCT ? 1 : 2, ctype->record->id, ctype->record->name, env,
               file);
      return;
    case CTYPE_ENUM:
      if (ctype->enum_info == nullptr) FatalSymexecError("missing C signature type");
      WriteTag("CT_enum", 3, ctype->enum_info->id, ctype->enum_info->name, env, file);
      return;
  }
  FatalSymexecError("unsupported Lean C signature type");
}

// Writes a specification as a func_ptr_spec over an address and a function of a fresh variable, or
// as a plain predicate application. For FP_SPEC_FUNC the caller chooses fs among the function's
// specifications; for FP_SPEC_PRED the argument is ignored, because the specification comes from
// the logic variable.
void LeanPrintEmbeddedFuncSpec(const FPSpec *spec, const FuncSpec *fs, SymbolEnv *env,
                               PrintNameMap *map, FILE *file) {
  const func_info *func = nullptr;
  bool constant = false;
  if (spec != nullptr && spec->kind == FP_SPEC_PRED) {
    const LogicVar *var = nullptr;
    if (spec->pred.ref.kind == LOGIC_REF_FREE) {
      var = EnvFindLogicVarById(static_cast<int32_t>(LogicVarRefId(&spec->pred.ref)), env);
    }
    // A predicate that is not a free reference to a variable with both a function and a
    // specification has nothing to expand. It is written as its head with each argument in
    // parentheses.
    if (var == nullptr || var->func == nullptr || var->spec == nullptr) {
      PrintNameContext ctx = FreshContext(map);
      LeanPut(file, "(");
      LeanPrintAppHead(spec->pred.ref, spec->pred.type_args, env, file, &ctx);
      for (const ExprValListNode *n = spec->pred.args == nullptr ? nullptr : spec->pred.args->head;
           n != nullptr; n = n->next) {
        LeanPut(file, " (");
        LeanPrintExprVal(n->value, env, file, &ctx);
        LeanPut(file, ")");
      }
      LeanPut(file, ")");
      return;
    }
    func = var->func;
    fs = var->spec;
    constant = true;
  } else if (spec != nullptr) {
    func = spec->func.info;
  }
  if (func == nullptr || fs == nullptr) {
    FatalSymexecError("malformed Lean embedded function specification");
  }
  FuncSpecInstance instance;
  FuncSpecInstantiate(&instance, fs, env);
  // Names chosen inside the specification go into a copy of the map, so they cannot change how the
  // surrounding assertion is printed. The copy starts with the outer names, which the
  // specification may mention.
  std::unique_ptr<PrintNameMap, MapDeleter> own(PrintNameMapDeepCopy(map));
  PrintNameMap *names = own.get();
  LeanNameBinderGroup(&instance.type_group, names);
  LeanNameBinderGroup(&instance.with_group, names);
  LeanNameBinderGroup(&instance.param_group, names);
  LeanNameBinderGroup(&instance.return_group, names);
  CollectAssertionListPrintNames(instance.require, names, env);
  CollectAssertionListPrintNames(instance.ensure, names, env);
  // This comes after the binders and the variables of both conditions are named, so the fresh name
  // cannot capture one of them. It is used twice, after "fun" and as the last argument, and is
  // freed at the end.
  char *fun_name = PrintNameMapFreshIdentifier(names, "F");
  PolyTypeList *defaults = AssertionListDefaultValueTypes(instance.require, env);
  defaults = PolyTypeListConcat(defaults, AssertionListDefaultValueTypes(instance.ensure, env));
  // A default value's name has to be prepared before it can be looked up, both in the quantifiers
  // below and in the conditions that use it.
  for (const PolyTypeListNode *n = defaults->head; n != nullptr; n = n->next) {
    PrintNameMapPrepareDefaultValueName(names, n->type);
  }
  const char *module = DefaultCRulesModuleName();
  LeanPrintf(file, "(%s.func_ptr_spec ", module);
  if (constant) {
    // A function known by name is addressed through that name in quotes; otherwise the address is
    // a term of the assertion.
    LeanPrintf(file, "( &( \"%s\" ) )", OrEmpty(func->name));
  } else {
    // The address lies outside the specification's binders, so it is printed with the caller's map
    // and not with the private copy.
    WriteTerm(spec->func.addr, env, map, file);
  }
  LeanPrintf(file, " (fun %s =>\n", fun_name);
  for (size_t i = 0; i < BinderGroupSize(&instance.type_group); ++i) {
    LeanPut(file, "ALL ");
    LeanPrintBinder(BinderGroupAt(&instance.type_group, i), env, names, file);
    LeanPut(file, ",\n");
  }
  for (const PolyTypeListNode *n = defaults->head; n != nullptr; n = n->next) {
    bool repeated = false;
    // The two conditions can need a default for the same type, and a second quantifier would bind
    // the same name again. Each type is compared with those before it, so T, U, T gives two
    // quantifiers.
    for (const PolyTypeListNode *m = defaults->head; m != n; m = m->next) {
      if (PolyTypeEqual(m->type, n->type)) repeated = true;
    }
    if (repeated) continue;
    LeanPrintf(file, "ALL %s : ", PrintNameMapDefaultValueName(names, n->type));
    LeanPrintPolyType(n->type, env, names, file);
    LeanPut(file, ",\n");
  }
  PolyTypeListFree(defaults);
  for (size_t i = 0; i < BinderGroupSize(&instance.with_group); ++i) {
    LeanPut(file, "ALL ");
    LeanPrintBinder(BinderGroupAt(&instance.with_group, i), env, names, file);
    LeanPut(file, ",\n");
  }
  LeanPrintf(file, "%s.HoareFun ([", module);
  for (const CTypeList *n = func->params; n != nullptr; n = n->next) {
    if (n != func->params) LeanPut(file, ", ");
    LeanPrintCSignature(n->type, env, file);
  }
  LeanPut(file, "], ");
  LeanPrintCSignature(func->result, env, file);
  LeanPut(file, ")\n(fun ");
  LeanPrintParamTuple(&instance.param_group, env, names, file);
  LeanPut(file, " =>\n");
  LeanPrintTargetList(instance.require, 1, "(", ")", env, names, file);
  LeanPut(file, ")\n(fun ");
  // The postcondition is a function of its own, so the parameters are bound again here, followed
  // by the result.
  LeanPrintParamTuple(&instance.param_group, env, names, file);
  LeanPut(file, " ");
  if (BinderGroupSize(&instance.return_group) > 0) {
    LeanPut(file, "(");
    LeanPrintBinder(BinderGroupAt(&instance.return_group, 0), env, names, file);
    LeanPut(file, ")");
  } else {
    // Without a result binder the postcondition still takes a second argument, so an unused one of
    // type Unit is written.
    LeanPut(file, "(_ : Unit)");
  }
  LeanPut(file, " =>\n");
  LeanPrintTargetList(instance.ensure, 1, "(", ")", env, names, file);
  // The first parenthesis ends the postcondition, the fresh variable is the last argument of
  // HoareFun, and the other two close the inner function and func_ptr_spec.
  LeanPrintf(file, ") %s))", fun_name);
  std::free(fun_name);
  FuncSpecInstanceFree(&instance);
}

// Binds one name for each distinct type, as "EX" if ex is nonzero and as "forall" otherwise. The
// names must have been prepared in the map beforehand. The list is freed here, so the caller must
// not use it afterwards.
void LeanPrintDefaultValueBinders(PolyTypeList *types, int32_t ex, SymbolEnv *env,
                                  PrintNameMap *map, FILE *file) {
  for (const PolyTypeListNode *n = types == nullptr ? nullptr : types->head; n != nullptr;
       n = n->next) {
    bool repeated = false;
    for (const PolyTypeListNode *m = types->head; m != n; m = m->next) {
      if (PolyTypeEqual(m->type, n->type)) repeated = true;
    }
    if (repeated) continue;
    const char *name = PrintNameMapDefaultValueName(map, n->type);
    LeanPrintf(file, ex ? "  EX %s : " : "forall (%s : ", name);
    LeanPrintPolyType(n->type, env, map, file);
    LeanPut(file, ex ? ",\n" : "),\n");
  }
  PolyTypeListFree(types);
}

// Writes the propositions as named hypotheses, "(PreH1 : P) (PreH2 : Q) ". The map may settle on
// another name than the one proposed, so the returned string is what gets printed; the number
// follows the position in the list either way.
void LeanPrintHypotheses(const PropList *props, SymbolEnv *env, PrintNameMap *map, FILE *file) {
  int number = 1;
  for (const PropList *n = props; n != nullptr; n = n->next, ++number) {
    char *wanted = xformat("PreH%d", number);
    char *name = PrintNameMapProposeIdentifier(map, wanted);
    std::free(wanted);
    LeanPrintf(file, "(%s : ", name);
    std::free(name);
    PrintNameContext ctx = FreshContext(map);
    LeanPrintProp(n->prop, env, file, &ctx);
    LeanPut(file, ") ");
  }
}

// The order follows Lean's scoping: variables first, then default values, then the hypotheses,
// whose propositions can mention both.
void LeanPrintContextPreamble(EntailmentContext *ctx, PrintNameMap *map, SymbolEnv *env,
                              FILE *file) {
  size_t count = BinderGroupSize(&ctx->binders);
  if (count > 0) {
    LeanPut(file, "forall ");
    for (size_t i = 0; i < count; ++i) {
      LeanPut(file, "(");
      LeanPrintBinder(BinderGroupAt(&ctx->binders, i), env, map, file);
      LeanPut(file, ") ");
    }
    LeanPut(file, ",\n");
  }
  // Source and targets share one set of default values, because the quantifiers written here stand
  // in front of the whole entailment.
  PolyTypeList *types = AssertionDefaultValueTypes(ctx->source, env);
  types = PolyTypeListConcat(types, AssertionListDefaultValueTypes(ctx->targets, env));
  for (const PolyTypeListNode *n = types->head; n != nullptr; n = n->next) {
    PrintNameMapPrepareDefaultValueName(map, n->type);
  }
  // The call takes over the list and frees it, so there is no release here.
  LeanPrintDefaultValueBinders(types, 0, env, map, file);
  // The source's Props as they were at initialisation, detached or not yet.
  if (ctx->prop_count > 0 && ctx->props != nullptr) {
    LeanPut(file, "forall ");
    LeanPrintHypotheses(ctx->props, env, map, file);
    LeanPut(file, ",\n");
  }
}
