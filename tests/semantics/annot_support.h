// The shared routine of the annotation tests: declarations and a function
// prototype with one specification parsed with the real front end; the
// head's parameters are declared as a function head declares them, in a
// scope of their own, the With type binders and term binders in a further
// scope (quantified type names, resolved binder types, free logic
// variables), and the Require and Ensure trees are handed to the annotation
// passes one by one.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/list.h"
#include "compiler/logic_type.h"
#include "frontend/annot_print.h"
#include "frontend/parse_print.h"
#include "semantics/annot_ctype.h"
#include "semantics/annot_resolve.h"
#include "semantics/declarations.h"
#include "semantics/resolve.h"
#include "tests/semantics/semantic_support.h"

namespace annot_test {

// A memory stream that hands back its text.
class TextStream {
 public:
  TextStream() : out_(open_memstream(&data_, &size_)) {}
  ~TextStream() {
    if (out_ != nullptr) fclose(out_);
    free(data_);
  }
  TextStream(const TextStream &) = delete;
  TextStream &operator=(const TextStream &) = delete;
  FILE *out() { return out_; }
  std::string Text() {
    fflush(out_);
    return std::string(data_, size_);
  }

 private:
  char *data_ = nullptr;
  size_t size_ = 0;
  FILE *out_;
};

inline std::string AtypeText(const Atype *type) {
  if (type == nullptr) return "-";
  TextStream s;
  AtypePrint(s.out(), type);
  return s.Text();
}

// The C type of a type name without a count of its own.
inline std::string TypeNameText(ParsedTypeName *type_name) {
  if (type_name == nullptr || type_name->type == nullptr) return "-";
  CType *t = ParsedTypeToCType(type_name->type);
  t->references++;
  std::string out = sem_test::TypeText(t);
  CTypeRelease(t);
  return out;
}

inline const char *BinOpText(int32_t op) {
  static const char *const kOps[] = {"+", "-", "*",  "/",  "%",  "<", ">", "<=", ">=",
                                     "==", "!=", "&&", "||", "&", "|", "^", "<<", ">>"};
  return op >= 0 && op < 18 ? kOps[op] : "?";
}

inline std::string FieldText(const FieldInfo *field) {
  if (field == nullptr) return "[?]";
  return std::string("[") + (field->owner != nullptr ? field->owner->name : "?") + "]";
}

// A resolved annotation: program variables with their C type, logic
// variables with their category, enumerators with their value, fields with
// the record that owns them, quantifiers with their binder type.
inline std::string Show(const ParsedAssertion *a) {
  if (a == nullptr) return "<null>";
  switch (a->kind) {
    case PA_INT_LIT:
      return std::to_string(a->int_value);
    case PA_VAR:
      return std::string("pv:") + (a->name != nullptr ? a->name : "?") + ":" +
             (a->prog_var != nullptr ? sem_test::TypeText(a->prog_var->ctype) : "unbound");
    case PA_LOGIC_VAR:
      return std::string("lv:") + a->logic_var->name + "/" +
             LogicVarCategoryName(a->logic_var->category);
    case PA_ENUMERATOR:
      return std::string("en:") + a->name + "=" +
             (a->enumerator != nullptr ? std::to_string(a->enumerator->value) : "?");
    case PA_BINOP:
      return "(" + Show(a->left) + " " + BinOpText(a->op) + " " + Show(a->right) + ")";
    case PA_CONNECTIVE:
      return "(" + Show(a->left) + (a->op == 0 ? " => " : " <=> ") + Show(a->right) + ")";
    case PA_APPLY:
      return Show(a->function) + "(" + Show(a->argument) + ")";
    case PA_TYPED:
      return "(" + Show(a->operand) + " : " + AtypeText(a->written_type) + ")";
    case PA_QUANT:
      return std::string(a->quantifier == PQ_EXISTS ? "exists " : "forall ") +
             (a->name != nullptr ? a->name : "?") + ":" + AtypeText(a->binder_type) + ". " +
             Show(a->body);
    case PA_INDEX:
      return Show(a->operand) + "[" + Show(a->index) + "]";
    case PA_DOT:
      return Show(a->operand) + "." + a->field_name + FieldText(a->field) +
             (a->record != nullptr ? std::string("{") + a->record->name + "}" : "");
    case PA_ARROW:
      return Show(a->operand) + "->" + a->field_name + FieldText(a->field) +
             (a->record != nullptr ? std::string("{") + a->record->name + "}" : "");
    case PA_FIELD_ADDRESS:
      return "field_address(" + Show(a->pointer) + ", " + a->field_name + FieldText(a->field) +
             ")";
    case PA_RETURN:
      return "__return:" + (a->ctype != nullptr ? sem_test::TypeText(a->ctype) : "unset");
    case PA_STORE:
      return "data_at(" + Show(a->pointer) + ", " + TypeNameText(a->type_name) + ", " +
             Show(a->value) + ")";
    case PA_HAS_PERMISSION:
      return "undef_data_at(" + Show(a->pointer) + ", " + TypeNameText(a->type_name) + ")";
    case PA_AT_NAME:
      return Show(a->operand) + "@" + a->name;
    case PA_EMP:
      return "emp";
    default: {
      TextStream s;
      ParsedAssertionPrint(s.out(), a);
      return "<" + s.Text() + ">";
    }
  }
}

// The default declarations of the tables: two records sharing a field
// name (the later one hides the earlier), a typedef of each kind, an
// enumerator and a global `x' that the parameter `x' shadows.
inline const char kDecls[] =
    "struct S { int f; int g; };\n"
    "struct T { char f; };\n"
    "typedef struct S SS;\n"
    "typedef int I;\n"
    "enum E { E1 = 7 };\n"
    "long x;\n";

// The default prototype: REQ and ENS are replaced by the texts.
inline const char kProto[] =
    "int f(int x, int *p, int **pp, struct S *s, struct S v)\n"
    "/*@ With {A} (l : list Z) (k : A) n Require REQ Ensure ENS */;\n";

class SpecSession {
 public:
  explicit SpecSession(int32_t arch = 32) : session_(arch) {}
  ~SpecSession() {
    IdListFree(type_param_ids_);
    IdListFree(with_ids_);
    PtrListFree(params_);
    CTypeRelease(result_);
    ParsedTypeNameFree(type_name_);
    ParsedFuncSpecListFree(specs_);
  }
  SpecSession(const SpecSession &) = delete;
  SpecSession &operator=(const SpecSession &) = delete;

  // Parses decls and the prototype (its last item), enters the parameters
  // and the With binders. Nothing of the specification is resolved yet.
  void Load(const std::string &decls, const std::string &proto) {
    session_.Run(decls);
    parser_test::Recorder rec;
    parser_test::ParseOk(decls + proto, &rec);
    PartialProgram *item = rec.items.back().item;
    if (item->kind != PP_FUNC_DECL && item->kind != PP_FUNC_DEF) abort();
    type_name_ = item->func.type_name;
    specs_ = item->func.specs;
    item->func.type_name = nullptr;
    item->func.specs = nullptr;

    free(const_cast<char *>(ParsedTypeNameConvert(type_name_)));
    ResolveTypeNames(type_name_->type, env());
    AdjustArrayParams(type_name_->type);
    ParsedType *fn = type_name_->type;
    AdjustParamList(fn->function.params);
    result_ = ParsedTypeToCType(fn->function.result);
    result_->references++;
    EnvPushScope(env());
    params_ = DeclareParams(fn->function.params, env());
    EnvPushScope(env());
    ParsedFuncSpec *spec = Spec();
    type_param_ids_ = DeclareQuantifiedTypeNames(spec->type_binders, env());
    ResolveBinderTypes(spec->binders, env());
    with_ids_ = DeclareFreeVars(spec->binders, env());
  }

  // Load with the default declarations and prototype and the given parts.
  void LoadParts(const std::string &require, const std::string &ensure = "emp") {
    std::string proto = kProto;
    proto.replace(proto.find("REQ"), 3, require);
    proto.replace(proto.find("ENS"), 3, ensure);
    Load(kDecls, proto);
  }

  // The annotation passes of a specification part up to type inference.
  void ResolvePart(ParsedAssertion *a) {
    AsrtConvertTypeNames(a);
    ResolveAnnotationNames(a, env());
    cpreturn(a, result_);
  }
  void ResolveBoth() {
    ResolvePart(Spec()->require);
    ResolvePart(Spec()->ensure);
  }

  ParsedFuncSpec *Spec() { return specs_->spec; }
  ParsedAssertion *Require() { return Spec()->require; }
  ParsedAssertion *Ensure() { return Spec()->ensure; }
  CType *Result() { return result_; }
  // The parameters' program variables in order (the session's).
  PtrList *Params() { return params_; }
  IdList *TypeParamIds() { return type_param_ids_; }
  IdList *WithIds() { return with_ids_; }
  SymbolEnv *env() { return &session_.env; }

 private:
  sem_test::Session session_;
  ParsedTypeName *type_name_ = nullptr;
  ParsedFuncSpecList *specs_ = nullptr;
  CType *result_ = nullptr;
  PtrList *params_ = nullptr;
  IdList *type_param_ids_ = nullptr;
  IdList *with_ids_ = nullptr;
};

}  // namespace annot_test
