// The Unicode debug view. Everything goes straight to standard output; the
// operator texts are written with fputs, never as printf formats, so the
// modulo operator stays a single "%".
#include "assertions/unicode_print.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "compiler/real_lit.h"
#include "frontend/parse_driver.h"
#include "frontend/parse_print.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// Prints terms, types, propositions, heap atoms, assertions, specifications and kinds as Unicode
// text on standard output, recursing over each tree and writing as it goes, so call order is text
// order. Bound references resolve through a chain of LexicalScope frames; a construct with binders
// builds a FrameStack, pushes its binders in order and prints its body under Top(). Line printers
// share PrintIndentLevel, which Nested raises and restores. Printing a stored function
// specification also changes the environment: it takes from the id counter the ids an instance
// would have used.
void Out(const char *text) { fputs(text, stdout); }

// The lines printed while one lives are indented by 2 more.
struct Nested {
  // PrintIndentLevel is shared with PrintIndentStdout, so the change has to be undone on each way
  // out of a block; tying it to a lifetime covers early returns too.
  Nested() { PrintIndentLevel += 2; }
  ~Nested() { PrintIndentLevel -= 2; }
  // A copy would take 2 off the level a second time when destroyed.
  Nested(const Nested &) = delete;
  Nested &operator=(const Nested &) = delete;
};

// What a frame's binder prints as. A binder of a stored specification
// shows as the atype or logic variable its instance would make: a type as
// the binder's own name, a term as that name with the variable's id.
enum ShownAs : int32_t {
  // Zero on purpose: a value-initialised Shown{} then means "no special display", which is what
  // Push gets by default.
  SHOWN_AS_FRAME_NAME = 0,  // the frame's (fresh) name
  SHOWN_AS_TYPE = 1,        // name
  SHOWN_AS_VAR = 2,         // name, id
};

// The name has to outlive the frame that carries it, since nothing here copies it. The id is read
// only for SHOWN_AS_VAR; type binders pass 0.
struct Shown {
  ShownAs as;
  const char *name;  // borrowed from the stored binder; may be null
  int32_t id;
};

// Binders pushed while printing one construct: each frame borrows the
// binder's type and owns a name, both released with the stack. The frames
// live in vectors reserved up front, so their addresses stay put. A frame
// may also say what its binder is shown as; the stacks alive at once form a
// chain (they nest as the printing calls do), through which a bound
// reference finds that.
class FrameStack {
 public:
  // enclosing_ takes the old innermost_ before the body replaces it with this stack. With capacity
  // 0 nothing can be pushed and Top() stays the outer scope.
  FrameStack(const LexicalScope *outer, size_t capacity)
      : outer_(outer), top_(outer), enclosing_(innermost_) {
    slots_.reserve(capacity);
    frames_.reserve(capacity);
    innermost_ = this;
  }
  // Unlinks this stack and frees only the names; types and kinds stay with the binders they came
  // from. Because it restores innermost_ blindly, stacks must be destroyed in the reverse order of
  // their construction, which local variables guarantee.
  ~FrameStack() {
    innermost_ = enclosing_;
    for (Slot &s : slots_) free(s.binder.name);
  }
  // A copy would free the same names twice, and its frames would still point into the original's
  // slots.
  FrameStack(const FrameStack &) = delete;
  FrameStack &operator=(const FrameStack &) = delete;

  // Takes over name (heap text).
  void Push(char *name, BinderSort sort, CoreType *type, CoreKind *kind, Shown shown = {}) {
    // Growing either vector would move its elements, leaving the frames' binder and outer pointers
    // dangling and breaking the address comparison in ShownFor. So a full stack is an internal
    // error, and the name, already owned here, is freed first.
    if (slots_.size() == slots_.capacity()) {
      free(name);
      FatalInternalError("UnicodePrint: binder frames exceed their reservation");
    }
    Slot s{};
    s.binder.name = name;
    s.binder.sort = sort;
    // The sort decides which pointer is set: a term binder has a type, a type binder has a kind.
    if (sort == BINDER_TERM) {
      s.binder.type = type;
    } else {
      s.binder.kind = kind;
    }
    s.shown = shown;
    // The slot is stored before the frame is initialised because the frame must point at the
    // binder inside slots_, not at the local s. The frame is likewise filled in place, with the
    // previous top as its outer scope.
    slots_.push_back(s);
    frames_.emplace_back();
    if (sort == BINDER_TERM) {
      LexicalScopeInitTerm(&frames_.back(), &slots_.back().binder, top_);
    } else {
      LexicalScopeInitType(&frames_.back(), &slots_.back().binder, top_);
    }
    top_ = &frames_.back();
  }
  // The pointer leads into frames_, so it is valid only while this stack lives. It covers the
  // frames pushed so far; a later Push is not visible through a pointer taken earlier.
  const LexicalScope *Top() const { return top_; }

  // What a frame's binder is shown as, or null when it shows as its name
  // (also for a binder of no stack: a caller's own frames).
  static const Shown *ShownFor(const ClosedBinder *binder) {
    // Searches by address from the innermost stack outwards, so two binders with equal names are
    // not confused. The cost is linear in the slots of the live stacks.
    for (const FrameStack *stack = innermost_; stack != nullptr; stack = stack->enclosing_) {
      for (const Slot &s : stack->slots_) {
        if (&s.binder == binder) return s.shown.as != SHOWN_AS_FRAME_NAME ? &s.shown : nullptr;
      }
    }
    return nullptr;
  }

  // LexicalScopeFreshName against Top(): name itself, or name_k with the
  // least k from 2 that no frame of the chain holds. The chain only grows,
  // so the names it holds are kept in a set (the outer chain's gathered on
  // first use) and each base remembers the k it reached: n binders of one
  // name cost n steps, not n^3.
  char *Fresh(const char *name) {
    const char *base = name != nullptr ? name : "v";
    // The outer chain is walked once per stack, so it must not change while the stack is in use.
    if (!gathered_) GatherOuterNames();
    // Only slots pushed since the last call are added. A name that was returned but not yet pushed
    // is unknown here, so callers push each binder before asking for the next name.
    for (size_t i = names_counted_; i < slots_.size(); i++) {
      if (slots_[i].binder.name != nullptr) names_.insert(slots_[i].binder.name);
    }
    names_counted_ = slots_.size();
    if (names_.count(base) == 0) return xstrdup(base);
    // emplace keeps an existing entry, so k resumes where this base stopped. For three binders
    // named x: the first gets "x"; the second finds x taken and gets "x_2" with k still 2; the
    // third finds x_2 taken, moves k to 3 and gets "x_3".
    size_t &k = next_suffix_.emplace(base, 2).first->second;
    for (;; k++) {
      char *candidate = xformat("%s_%zu", base, k);
      // The candidate goes to the caller, who frees it or hands it to Push; rejected ones are
      // freed here.
      if (names_.count(candidate) == 0) return candidate;
      free(candidate);
    }
  }

 private:
  struct Slot {
    ClosedBinder binder;
    Shown shown;
  };

  // A scope frame holds either a whole binder group or a single binder, and the names of both
  // kinds count as taken. The const_cast only satisfies the accessor's signature; the group is
  // just read.
  void GatherOuterNames() {
    gathered_ = true;
    for (const LexicalScope *s = outer_; s != nullptr; s = s->outer) {
      if (s->kind == LEXICAL_SCOPE_GROUP) {
        size_t n = BinderGroupSize(s->group);
        for (size_t i = 0; i < n; i++) {
          const char *held = BinderGroupAt(const_cast<BinderGroup *>(s->group), i)->name;
          if (held != nullptr) names_.insert(held);
        }
      } else if (s->binder != nullptr && s->binder->name != nullptr) {
        names_.insert(s->binder->name);
      }
    }
  }

  // One chain head shared by all printing calls, without locking, so printing has to stay on one
  // thread.
  static inline const FrameStack *innermost_ = nullptr;

  const LexicalScope *outer_ = nullptr;
  const LexicalScope *top_;
  // The stack that was innermost at construction. This is separate from outer_: a stack may start
  // from a null scope while other stacks are still alive, as in UnicodePrintLogicVar.
  const FrameStack *enclosing_;
  std::vector<Slot> slots_;
  std::vector<LexicalScope> frames_;
  bool gathered_ = false;
  size_t names_counted_ = 0;
  std::unordered_set<std::string> names_;
  std::unordered_map<std::string, size_t> next_suffix_;
};

const char *NameOr(const char *name, const char *fallback) {
  return name != nullptr ? name : fallback;
}

// A binder's name made fresh against the chain (heap text).
char *FreshName(const LexicalScope *scope, const char *name) {
  // The result is heap text that the caller passes on to Push. This form suits a construct with
  // one binder, where building a set of names would gain nothing.
  return LexicalScopeFreshName(scope, NameOr(name, "v"));
}

// The id is printed even when the lookup fails, so an unknown variable 12 shows as "v" followed by
// 12 and can still be told from other unknown ones. The id also separates variables that share a
// name.
void PrintFreeVar(int32_t id, SymbolEnv *env) {
  const LogicVar *var = EnvFindLogicVarById(id, env);
  Out(var != nullptr ? NameOr(var->name, "v") : "v");
  PrintSubscriptNumber(id);
}

// An instance's variable as PrintFreeVar shows it.
void PrintShownVar(const char *name, int32_t id) {
  Out(NameOr(name, "v"));
  PrintSubscriptNumber(id);
}

// A bound reference is resolved to its binder first and then to what the binder is shown as.
// Inside a stored specification this prints the name and id of the instance's variable; under a
// quantifier it prints the frame's fresh name, which matches the one written after ∀ or ∃.
void PrintTermHead(LogicVarRef ref, SymbolEnv *env, const LexicalScope *scope) {
  if (ref.kind == LOGIC_REF_BOUND) {
    const ClosedBinder *binder = LexicalScopeBoundTerm(scope, ref.value);
    const Shown *shown = FrameStack::ShownFor(binder);
    if (shown != nullptr && shown->as == SHOWN_AS_VAR) {
      PrintShownVar(shown->name, shown->id);
      return;
    }
    Out(NameOr(binder->name, "v"));
    return;
  }
  PrintFreeVar(static_cast<int32_t>(LogicVarRefId(&ref)), env);
}

// Works as PrintTermHead does, but types print without an id, and a missing declaration or name
// becomes "?". Only SHOWN_AS_TYPE replaces the frame's name, so a type shown by its stored name
// ignores a suffix such as "_2" that the frame may carry.
void PrintTypeHead(LogicTypeRef ref, SymbolEnv *env, const LexicalScope *scope) {
  if (ref.kind == LOGIC_REF_BOUND) {
    const ClosedBinder *binder = LexicalScopeBoundType(scope, ref.value);
    const Shown *shown = FrameStack::ShownFor(binder);
    Out(NameOr(shown != nullptr && shown->as == SHOWN_AS_TYPE ? shown->name : binder->name, "?"));
    return;
  }
  const atype *decl = EnvFindAtypeById(static_cast<int32_t>(LogicTypeRefId(&ref)), env);
  Out(decl != nullptr ? NameOr(decl->name, "?") : "?");
}

// name, "{" types "}" when there are any, then the arguments in parentheses
// (always for predicates, only when there are some for terms).
void PrintApplication(LogicVarRef ref, const PolyTypeList *type_args, const ExprValList *args,
                      bool always_parens, SymbolEnv *env, const LexicalScope *scope) {
  PrintTermHead(ref, env, scope);
  // The emptiness test comes first because the list printer writes its braces even around nothing,
  // which would give "f{}".
  if (!PolyTypeListIsEmpty(type_args)) {
    UnicodePrintPolyTypeList(type_args, env, true, false, scope);
  }
  // A predicate without arguments prints as "P()" while a term constant prints as plain "c". With
  // type and value arguments the result looks like "f{A,B}(x, y)".
  if (always_parens || !ExprValListIsEmpty(args)) {
    Out("(");
    UnicodePrintExprValList(args, env, scope);
    Out(")");
  }
}

// A field prints as {record∷field} when it shadows an earlier field of the
// same name, else as its name.
void PrintField(int32_t field_id, SymbolEnv *env) {
  const FieldInfo *field = EnvFindFieldById(field_id, env);
  if (field == nullptr) {  // a dangling id still shows which one
    printf("?field%d", field_id);
    return;
  }
  const char *name = NameOr(field->name, "?");
  // Only the directly shadowed field is compared; its name alone decides whether the record has to
  // be named.
  if (field->shadowed != nullptr && StrEqual(field->shadowed->name, field->name)) {
    Out("{");
    Out(field->owner != nullptr ? NameOr(field->owner->name, "?") : "?");
    Out("∷");
    Out(name);
    Out("}");
    return;
  }
  Out(name);
}

// The declaration text of a C type with no name.
void PrintCType(CType *ctype) {
  if (ctype == nullptr) {
    Out("?");
    return;
  }
  // The text is a heap string owned here. It may be null, in which case "?" is printed and free
  // accepts the null.
  char *text = CTypeToDeclString(ctype, nullptr);
  Out(NameOr(text, "?"));
  free(text);
}

void PrintStoreCType(const StoreCType *type, SymbolEnv *env) {
  if (type == nullptr) {
    Out("?");
    return;
  }
  CType *ctype = StoreCTypeToCType(type, env);
  if (ctype == nullptr) {
    Out("?");
    return;
  }
  // The added reference pairs with the CTypeRelease below, so a type that is also held elsewhere
  // ends with the count it started with.
  ctype->references++;  // held here until released below
  PrintCType(ctype);
  CTypeRelease(ctype);
}

// The operator texts carry their own blanks, so callers add none. The switch has no default: a
// value that matches no enumerator falls through to the internal error, and the compiler can warn
// when a new enumerator lacks a case. The other operator tables below work the same way.
const char *BinopText(int32_t op) {
  switch (static_cast<ExprValBinop>(op)) {
    case EXPR_BINOP_ADD:
      return " + ";
    case EXPR_BINOP_SUB:
      return " - ";
    case EXPR_BINOP_MUL:
      return " * ";
    case EXPR_BINOP_DIV:
      return " / ";
    case EXPR_BINOP_MOD:
      return " % ";
    case EXPR_BINOP_AND:
      return " & ";
    case EXPR_BINOP_OR:
      return " | ";
    case EXPR_BINOP_XOR:
      return " ^ ";
    case EXPR_BINOP_SHL:
      return " ≪ ";
    case EXPR_BINOP_SHR:
      return " ≫ ";
  }
  FatalInternalError("UnicodePrintExprVal: unknown binary operator %d", op);
}

const char *UnopText(int32_t op) {
  switch (static_cast<ExprValUnop>(op)) {
    case EXPR_UNOP_NEG:
      return "-";
    case EXPR_UNOP_BNOT:
      return "~";
    case EXPR_UNOP_NOT:
      return "!";
  }
  FatalInternalError("UnicodePrintExprVal: unknown unary operator %d", op);
}

const char *PropBinaryText(int32_t op) {
  switch (static_cast<PropBinop>(op)) {
    case PROP_AND:
      return " ∧ ";
    case PROP_OR:
      return " ∨ ";
    case PROP_IMPLY:
      return " ⇒ ";
    case PROP_IFF:
      return " ⇔ ";
  }
  FatalInternalError("UnicodePrintProp: unknown connective %d", op);
}

// These are suffixes written after the term, so a not-null test of p reads "p ≠ 0" and a
// maybe-null one "p ≟ 0".
const char *PtrTestText(int32_t op) {
  switch (static_cast<PropPtrOp>(op)) {
    case PROP_NOT_NULL:
      return " ≠ 0";
    case PROP_MAYBE_NULL:
      return " ≟ 0";
    case PROP_IS_NULL:
      return " = 0";
  }
  FatalInternalError("UnicodePrintProp: unknown pointer test %d", op);
}

const char *CompareText(int32_t op) {
  switch (static_cast<PropCompareOp>(op)) {
    case PROP_LE:
      return " ≤ ";
    case PROP_GE:
      return " ≥ ";
    case PROP_LT:
      return " < ";
    case PROP_GT:
      return " > ";
    case PROP_EQ:
      return " = ";
    case PROP_NEQ:
      return " ≠ ";
  }
  FatalInternalError("UnicodePrintProp: unknown comparison %d", op);
}

const char *QuantText(int32_t op) {
  switch (static_cast<PropQuantOp>(op)) {
    case PROP_FORALL:
      return "∀ ";
    case PROP_EXISTS:
      return "∃ ";
  }
  FatalInternalError("UnicodePrintProp: unknown quantifier %d", op);
}

// One indented line per element, under an indented header when there are any.
template <typename Node, typename PrintOne>
void Section(const char *header, const Node *first, PrintOne print_one) {
  // An empty list prints no header either. The header is written at the current level and Nested
  // starts only after it, so the elements are indented by 2 more; print_one must write its own
  // indentation and newline.
  if (first == nullptr) return;
  PrintIndentStdout();
  Out(header);
  Out("\n");
  Nested nested;
  for (const Node *n = first; n != nullptr; n = n->next) print_one(n);
}

// A null proposition still gives an empty line, because the printer writes nothing for it and the
// newline follows anyway.
void PropLine(const Prop *prop, SymbolEnv *env, const LexicalScope *scope) {
  PrintIndentStdout();
  UnicodePrintProp(prop, env, scope);
  Out("\n");
}

void SepLine(const Sep *sep, SymbolEnv *env, const LexicalScope *scope) {
  PrintIndentStdout();
  UnicodePrintSep(sep, env, scope);
  Out("\n");
}

// One "." per earlier program variable of the same name that var shadows.
void PrintShadowDots(const ProgVar *var) {
  // The walk stops at the first shadowed variable with a different name. An x that hides two
  // earlier x's prints as "..x".
  for (const ProgVar *s = var->shadowed; s != nullptr && StrEqual(s->name, var->name);
       s = s->shadowed) {
    Out(".");
  }
}

// Assembler entries carry their name in the entry itself, while plain ones are looked up by id.
// The address flag changes only plain entries, from "v ← x" to "v ← &x". Values print without a
// scope, so they must not contain bound references.
void PrintLocalEntry(const LocalListEntry *entry, bool address, SymbolEnv *env) {
  PrintIndentStdout();
  switch (static_cast<LocalBindingKind>(entry->kind)) {
    case T_ASM_VALUE:
    case T_ASM_MEM:
      Out(entry->kind == T_ASM_VALUE ? "AsmValue " : "AsmMem ");
      Out(NameOr(entry->asm_name, "?"));
      Out(" ");
      UnicodePrintExprValTop(entry->value, env);
      Out("\n");
      return;
    case T_LOCAL_PLAIN: {
      UnicodePrintExprValTop(entry->value, env);
      Out(address ? " ← &" : " ← ");
      // The value is already printed at this point, so an unknown id still leaves a complete line
      // ending in "?".
      const ProgVar *var = EnvFindProgVarById(entry->id, env);
      if (var == nullptr) {
        Out("?\n");
        return;
      }
      PrintShadowDots(var);
      Out(NameOr(var->name, "?"));
      Out("\n");
      return;
    }
  }
  FatalInternalError("UnicodePrintAssertion: unknown local binding kind %d", entry->kind);
}

// The parameter types of a function type line, separated by ", ".
void PrintParamTypes(const CTypeList *params) {
  for (const CTypeList *n = params; n != nullptr; n = n->next) {
    PrintCType(n->type);
    if (n->next != nullptr) Out(", ");
  }
}

// "Given"/"exists" lines of a branch and their frames. With fresh_ids the
// branch is a stored specification's and prints as its instance would
// (AsrtListFreshenBinders): each Given variable, then each closed
// existential, stands for a new variable taking the next id. Without, open
// binders print as their variables and closed existentials get fresh names.
void PrintBranchBinders(const Assertion *a, SymbolEnv *env, FrameStack *frames,
                        int32_t *fresh_ids) {
  // The push order (Given variables, closed existentials, open existentials) fixes which frame a
  // bound reference in the branch reaches, so the three loops must not be swapped. The cast is for
  // the accessor only; nothing is modified.
  BinderGroup *given = const_cast<BinderGroup *>(&a->given_vars);
  for (size_t i = 0; i < BinderGroupSize(given); i++) {
    const BinderDecl *decl = BinderGroupAt(given, i);
    PrintIndentStdout();
    Out("Given ");
    Shown shown{};
    if (fresh_ids != nullptr) {
      // The counter belongs to UnicodePrintFuncSpec and moves once per Given variable here and
      // once per closed existential below, exactly what BranchVarCount counted.
      shown = Shown{SHOWN_AS_VAR, decl->name, (*fresh_ids)++};
      PrintShownVar(shown.name, shown.id);
    } else {
      UnicodePrintLogicVar(decl->id, false, env);
    }
    Out("\n");
    // The frame gets a fresh name even when the binder is shown by id. That name stays taken, so a
    // quantifier over x inside a branch with a Given x prints as x_2.
    frames->Push(frames->Fresh(decl->name), BINDER_TERM, decl->type, nullptr, shown);
  }
  ClosedBinderList *closed = const_cast<ClosedBinderList *>(&a->closed_exists);
  for (size_t i = 0; i < ClosedBinderListSize(closed); i++) {
    const ClosedBinder *binder = ClosedBinderListAt(closed, i);
    // Fresh runs before the Push, so the name is checked against the binders already pushed; Push
    // then takes ownership, in both display modes.
    char *name = frames->Fresh(binder->name);
    PrintIndentStdout();
    Shown shown{};
    if (fresh_ids != nullptr) {
      shown = Shown{SHOWN_AS_VAR, binder->name, (*fresh_ids)++};
      Out("exists ");
      PrintShownVar(shown.name, shown.id);
      Out("\n");
    } else {
      printf("exists %s\n", name);
    }
    frames->Push(name, BINDER_TERM, binder->type, nullptr, shown);
  }
  // Open existentials already have variables of their own, so they print with their existing ids
  // in both modes and take nothing from fresh_ids. They still need a frame, which PrintBranch
  // includes in its reservation.
  BinderGroup *exists = const_cast<BinderGroup *>(&a->exist_list);
  for (size_t i = 0; i < BinderGroupSize(exists); i++) {
    const BinderDecl *decl = BinderGroupAt(exists, i);
    PrintIndentStdout();
    Out("exists ");
    UnicodePrintLogicVar(decl->id, false, env);
    Out("\n");
    frames->Push(frames->Fresh(decl->name), BINDER_TERM, decl->type, nullptr);
  }
}

void PrintBranch(const Assertion *a, SymbolEnv *env, const LexicalScope *scope,
                 int32_t *fresh_ids) {
  PrintIndentStdout();
  printf("case %s:\n", NameOr(a->branch_name, "unnamed"));
  Nested nested;
  // Has to cover all three groups that PrintBranchBinders pushes; a smaller number would make Push
  // stop the run.
  size_t count = BinderGroupSize(&a->given_vars) + ClosedBinderListSize(&a->closed_exists) +
                 BinderGroupSize(&a->exist_list);
  // Each branch has its own stack on top of the given scope, so one branch's binders are gone
  // before the next branch is printed.
  FrameStack frames(scope, count);
  PrintBranchBinders(a, env, &frames, fresh_ids);
  // Taken after the binders are pushed, so locals, propositions, atoms and held specifications
  // below all see the complete set.
  const LexicalScope *inner = frames.Top();
  if (a->local_list != nullptr) {
    for (const LocalListEntry *e = a->local_list->head; e != nullptr; e = e->next) {
      PrintIndentStdout();
      UnicodePrintExprVal(e->value, env, inner);
      const ProgVar *var = EnvFindProgVarById(e->id, env);
      printf(" <- %s\n", var != nullptr ? NameOr(var->name, "?") : "?");
    }
  }
  for (const PropList *n = a->prop_list; n != nullptr; n = n->next) PropLine(n->prop, env, inner);
  for (const SepList *n = a->sep_list; n != nullptr; n = n->next) SepLine(n->sep, env, inner);
  if (a->fp_spec_list != nullptr) {
    for (const FPSpecListNode *n = a->fp_spec_list->head; n != nullptr; n = n->next) {
      UnicodePrintFPSpec(n->spec, env, inner);
    }
  }
}

void PrintBranches(const AssertionList *list, SymbolEnv *env, const LexicalScope *scope,
                   int32_t *fresh_ids) {
  for (const AssertionList *n = list; n != nullptr; n = n->next) {
    // Null assertions are skipped here just as in BranchVarCount; the two must agree or the id
    // check at the end of UnicodePrintFuncSpec fails.
    if (n->assertion != nullptr) PrintBranch(n->assertion, env, scope, fresh_ids);
  }
}

// A With, parameter or return-value line of a stored specification, and
// the binder's frame: it shows as the variable its instance would make.
void PrintTermBinderLine(const char *role, const ClosedBinder *binder, int32_t id,
                         FrameStack *frames) {
  // The name is borrowed from the stored binder and the id comes from the caller's counter. The
  // frame is pushed after the line, so later lines can refer to this binder and will show the same
  // name and id.
  Shown shown{SHOWN_AS_VAR, binder->name, id};
  PrintIndentStdout();
  Out(role);
  Out(": ");
  PrintShownVar(shown.name, shown.id);
  Out("\n");
  frames->Push(frames->Fresh(binder->name), BINDER_TERM, binder->type, nullptr, shown);
}

// Only a value return has a binder, and so needs an id and a frame. InstanceIdCount and
// UnicodePrintFuncSpec both ask here, which keeps their counts in step.
bool ReturnsValue(uint32_t kind) {
  switch (static_cast<SpecReturnKind>(kind)) {
    case SPEC_RETURN_NONE:
    case SPEC_RETURN_EXPR:
      return false;
    case SPEC_RETURN_VALUE:
      return true;
  }
  FatalInternalError("UnicodePrintFuncSpec: unknown return kind %u", kind);
}

// A term binder an instance makes a variable for; the instance stops on the
// same binders.
void RequireOpenable(const ClosedBinder *binder) {
  if (binder->sort != BINDER_TERM || binder->type == nullptr) {
    FatalInternalError("cannot open an uninstantiated term-binder type");
  }
}

// The variables an instance makes for a branch list: one per Given
// variable and closed existential.
size_t BranchVarCount(const AssertionList *list) {
  // Open existentials are left out because they take no new id. The checks run for the whole list
  // before any of the specification is printed.
  size_t count = 0;
  for (; list != nullptr; list = list->next) {
    Assertion *a = list->assertion;
    if (a == nullptr) continue;
    for (size_t i = 0; i < BinderGroupSize(&a->given_vars); i++) {
      if (BinderGroupAt(&a->given_vars, i)->sort != BINDER_TERM) {
        FatalInternalError("term binder group contains a type declaration");
      }
    }
    for (size_t i = 0; i < ClosedBinderListSize(&a->closed_exists); i++) {
      RequireOpenable(ClosedBinderListAt(&a->closed_exists, i));
    }
    count += BinderGroupSize(&a->given_vars) + ClosedBinderListSize(&a->closed_exists);
  }
  return count;
}

// Hands out n consecutive ids with nothing behind them; returns the first.
int32_t SkipIds(size_t n, SymbolEnv *env) {
  // The counter is read before it moves. With next_id at 40 and n = 3 this returns 40, uses up 40,
  // 41 and 42, and the next variable gets 43. With n = 0 it returns 40 and uses nothing.
  int32_t first = static_cast<int32_t>(env->tables.next_id);
  for (size_t i = 0; i < n; i++) EnvNextId(env);
  return first;
}

// The ids FuncSpecInstantiate would take for spec, in its order: an atype
// per type binder, a variable per With and parameter binder, the
// precondition's branch variables, the return variable, the
// postcondition's branch variables.
size_t InstanceIdCount(const FuncSpec *spec) {
  // The cast is only for the list accessors. The checks made while counting come before ids are
  // taken or text is written, so an incomplete binder stops the run with the counter unchanged.
  FuncSpec *held = const_cast<FuncSpec *>(spec);
  size_t t = ClosedBinderListSize(&held->type_binders);
  for (size_t i = 0; i < t; i++) {
    const ClosedBinder *b = ClosedBinderListAt(&held->type_binders, i);
    // UnicodePrintFuncSpec prints the type names with a plain %s and relies on this check for
    // their being non-null.
    if (b->name == nullptr || b->kind == nullptr) {
      FatalInternalError("cannot create an incomplete anonymous type symbol");
    }
  }
  size_t w = ClosedBinderListSize(&held->with_binders);
  size_t p = ClosedBinderListSize(&held->param_binders);
  for (size_t i = 0; i < w + p; i++) {
    RequireOpenable(i < w ? ClosedBinderListAt(&held->with_binders, i)
                          : ClosedBinderListAt(&held->param_binders, i - w));
  }
  bool value = ReturnsValue(spec->post.ret.kind);
  if (value) RequireOpenable(&spec->post.ret.binder);
  // Example: 1 type, 2 With and 1 parameter binder, a Require branch with 1 closed existential, a
  // return value and an Ensure branch with 1 Given variable make 1 + 2 + 1 + 1 + 1 + 1 = 7 ids.
  return t + w + p + BranchVarCount(spec->require) + (value ? 1 : 0) +
         BranchVarCount(spec->post.ensure);
}

}  // namespace

// ---------------------------------------------------------------------------
// Terms

void UnicodePrintExprVal(const ExprVal *term, SymbolEnv *env, const LexicalScope *scope) {
  // A null term prints nothing, so callers need no test of their own.
  if (term == nullptr) return;
  switch (static_cast<ExprValTag>(term->tag)) {
    case EXPR_VAL_CONST:
      // Constants print as unsigned numbers; a minus sign comes from the negation operator, so
      // negating the constant 5 prints "(-5)".
      printf("%llu", static_cast<unsigned long long>(term->const_value));
      return;
    case EXPR_VAL_FLOAT_CONST:
      ExprValFloatPrint(term, stdout);
      return;
    case EXPR_VAL_REAL_LIT:
      RealLitPrint(term->real, stdout);
      return;
    case EXPR_VAL_SIZEOF:
      Out("sizeof(");
      PrintStoreCType(term->size_type, env);
      Out(")");
      return;
    case EXPR_VAL_FIELD_ADDR:
      Out("(&");
      UnicodePrintExprVal(term->field_addr.base, env, scope);
      Out("→");
      PrintField(term->field_addr.field_id, env);
      Out(")");
      return;
    case EXPR_VAL_PTR_OFFSET:
      Out("pointer_offset(");
      UnicodePrintExprVal(term->ptr_offset.base, env, scope);
      Out(", ");
      UnicodePrintExprVal(term->ptr_offset.index, env, scope);
      Out(", ");
      StoreCTypePrint(term->ptr_offset.element);
      Out(")");
      return;
    case EXPR_VAL_UNOP: {
      // The operator text is fetched before the parenthesis is written, so an unknown operator
      // stops the run without leaving a half-written operation behind. The binary cases for terms
      // and propositions, the comparisons and the quantifiers keep the same order.
      const char *op = UnopText(term->unop.op);
      Out("(");
      Out(op);
      UnicodePrintExprVal(term->unop.operand, env, scope);
      Out(")");
      return;
    }
    case EXPR_VAL_BINOP: {
      const char *op = BinopText(term->binop.op);
      // Each operation brings its own parentheses, so the printer needs no precedence rules: a + b
      // * c comes out as "(a + (b * c))".
      Out("(");
      UnicodePrintExprVal(term->binop.left, env, scope);
      Out(op);
      UnicodePrintExprVal(term->binop.right, env, scope);
      Out(")");
      return;
    }
    case EXPR_VAL_APP:
      PrintApplication(term->app.ref, term->app.type_args, term->app.args, false, env, scope);
      return;
    case EXPR_VAL_INDEX:
      UnicodePrintExprVal(term->index.list, env, scope);
      Out("[");
      UnicodePrintExprVal(term->index.index, env, scope);
      Out("]");
      return;
    case EXPR_VAL_TIME_COST:
      Out("⏲");
      return;
    case EXPR_VAL_STRING_LIT:
      // The text is written as it is, without escaping, so a quote or newline inside it appears
      // raw. A null text prints as "".
      printf("\"%s\"", NameOr(term->string_text, ""));
      return;
  }
  FatalInternalError("UnicodePrintExprVal: unknown term tag %u", term->tag);
}

void UnicodePrintExprValTop(const ExprVal *term, SymbolEnv *env) {
  UnicodePrintExprVal(term, env, nullptr);
}

void UnicodePrintExprValList(const ExprValList *list, SymbolEnv *env, const LexicalScope *scope) {
  if (list == nullptr) return;
  for (const ExprValListNode *n = list->head; n != nullptr; n = n->next) {
    UnicodePrintExprVal(n->value, env, scope);
    if (n->next != nullptr) Out(", ");
  }
}

void UnicodePrintExprValListTop(const ExprValList *list, SymbolEnv *env) {
  UnicodePrintExprValList(list, env, nullptr);
}

// ---------------------------------------------------------------------------
// Types

void UnicodePrintPolyType(const PolyType *type, SymbolEnv *env, const LexicalScope *scope) {
  if (type == nullptr) return;
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_ARROW:
      Out("(");
      UnicodePrintPolyType(type->arrow.from, env, scope);
      Out(" → ");
      UnicodePrintPolyType(type->arrow.to, env, scope);
      Out(")");
      return;
    case POLY_TYPE_APP:
      // With arguments the application is wrapped, as in "(list Z)", which keeps it readable as an
      // argument of another type; without arguments only the head is printed.
      if (!PolyTypeListIsEmpty(type->args)) {
        Out("(");
        PrintTypeHead(type->head, env, scope);
        Out(" ");
        UnicodePrintPolyTypeList(type->args, env, false, true, scope);
        Out(")");
        return;
      }
      PrintTypeHead(type->head, env, scope);
      return;
    case POLY_TYPE_REF:
      PrintTypeHead(type->head, env, scope);
      return;
  }
  // Other tags print nothing in this view.
}

void UnicodePrintPolyTypeTop(const PolyType *type, SymbolEnv *env) {
  UnicodePrintPolyType(type, env, nullptr);
}

void UnicodePrintPolyTypeList(const PolyTypeList *list, SymbolEnv *env, bool braces, bool blanks,
                              const LexicalScope *scope) {
  // braces chooses "{A,B}" with commas and no blanks, and takes precedence over blanks. blanks
  // alone gives "A B"; with neither flag the types follow each other without a separator. A null
  // list prints "{}" or nothing.
  if (braces) Out("{");
  if (list != nullptr) {
    for (const PolyTypeListNode *n = list->head; n != nullptr; n = n->next) {
      UnicodePrintPolyType(n->type, env, scope);
      if (n->next == nullptr) break;
      if (braces) {
        Out(",");
      } else if (blanks) {
        Out(" ");
      }
    }
  }
  if (braces) Out("}");
}

void UnicodePrintPolyTypeListTop(const PolyTypeList *list, SymbolEnv *env, bool braces,
                                 bool blanks) {
  UnicodePrintPolyTypeList(list, env, braces, blanks, nullptr);
}

void UnicodePrintLogicVar(int32_t id, bool typed, SymbolEnv *env) {
  if (!typed) {
    PrintFreeVar(id, env);
    return;
  }
  Out("(");
  PrintFreeVar(id, env);
  Out(" : ");
  LogicVar *var = EnvFindLogicVarById(id, env);
  const CoreType *core = var != nullptr ? LogicVarCoreType(var) : nullptr;
  // Covers both an unknown id and a variable without a core type. It returns before the signature
  // is read below, so var is known to be non-null there.
  if (core == nullptr) {
    Out("?)");
    return;
  }
  // The signature's type variables print by their names.
  const ClosedBinderList *params = &var->signature->params;
  size_t n = ClosedBinderListSize(params);
  // The core type refers to the signature's type parameters by position, so they are pushed in
  // their declared order. The stack starts from a null scope because the signature does not depend
  // on where the variable is printed.
  FrameStack frames(nullptr, n);
  for (size_t i = 0; i < n; i++) {
    const ClosedBinder *b = ClosedBinderListAt(const_cast<ClosedBinderList *>(params), i);
    frames.Push(xstrdup(NameOr(b->name, "?")), BINDER_TYPE, nullptr, b->kind);
  }
  // The converted type belongs to this function and is freed once printed; core stays with the
  // variable.
  PolyType *type = PolyTypeFromCoreType(core);
  UnicodePrintPolyType(type, env, frames.Top());
  PolyTypeFree(type);
  Out(")");
}

// ---------------------------------------------------------------------------
// Propositions and atoms

void UnicodePrintProp(const Prop *prop, SymbolEnv *env, const LexicalScope *scope) {
  if (prop == nullptr) return;
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
      Out("⊤");
      return;
    case PROP_KIND_FALSE:
      Out("⊥");
      return;
    case PROP_KIND_UNARY:
      if (prop->unary.op != PROP_NOT) {
        FatalInternalError("UnicodePrintProp: unknown unary connective %d", prop->unary.op);
      }
      Out("¬");
      // Comparisons and pointer tests have no parentheses of their own, so a negated one reads "¬x
      // ≤ y", where ¬ covers the whole comparison.
      UnicodePrintProp(prop->unary.operand, env, scope);
      return;
    case PROP_KIND_BINARY: {
      const char *op = PropBinaryText(prop->binary.op);
      Out("(");
      UnicodePrintProp(prop->binary.left, env, scope);
      Out(op);
      UnicodePrintProp(prop->binary.right, env, scope);
      Out(")");
      return;
    }
    case PROP_KIND_PTR: {
      const char *op = PtrTestText(prop->ptr.op);
      UnicodePrintExprVal(prop->ptr.term, env, scope);
      Out(op);
      return;
    }
    case PROP_KIND_COMPARE: {
      const char *op = CompareText(prop->compare.op);
      UnicodePrintExprVal(prop->compare.left, env, scope);
      Out(op);
      UnicodePrintExprVal(prop->compare.right, env, scope);
      return;
    }
    case PROP_KIND_QUANT: {
      const char *op = QuantText(prop->quant.op);
      FrameStack frames(scope, 1);
      // The fresh name is both printed here and given to the frame, so references in the body show
      // the same text. A quantifier over x inside another over x prints as "(∀ x. (∃ x_2. ...))".
      // Push takes ownership of the name, and the stack frees it after the body.
      char *name = FreshName(scope, prop->quant.binder.name);
      Out("(");
      Out(op);
      Out(name);
      Out(". ");
      frames.Push(name, BINDER_TERM, prop->quant.binder.type, nullptr);
      UnicodePrintProp(prop->quant.body, env, frames.Top());
      Out(")");
      return;
    }
    case PROP_KIND_PRED:
      PrintApplication(prop->pred.ref, prop->pred.type_args, prop->pred.args, true, env, scope);
      return;
  }
  FatalInternalError("UnicodePrintProp: unknown proposition tag %u", prop->tag);
}

void UnicodePrintPropTop(const Prop *prop, SymbolEnv *env) {
  UnicodePrintProp(prop, env, nullptr);
}

void UnicodePrintSep(const Sep *sep, SymbolEnv *env, const LexicalScope *scope) {
  if (sep == nullptr) return;
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT: {
      const ExprVal *addr = sep->data_at.addr;
      // A field address is taken apart to print as an assignment, "p→f = v : type", instead of the
      // "(&p→f) ↦ v : type" that the general form would give.
      if (addr != nullptr && addr->tag == EXPR_VAL_FIELD_ADDR) {
        UnicodePrintExprVal(addr->field_addr.base, env, scope);
        Out("→");
        PrintField(addr->field_addr.field_id, env);
        Out(" = ");
      } else {
        UnicodePrintExprVal(addr, env, scope);
        Out(" ↦ ");
      }
      UnicodePrintExprVal(sep->data_at.value, env, scope);
      Out(" : ");
      PrintStoreCType(sep->data_at.type, env);
      return;
    }
    case SEP_UNDEF_DATA_AT:
      UnicodePrintExprVal(sep->undef_data_at.addr, env, scope);
      Out(" ↦ _ : ");
      PrintStoreCType(sep->undef_data_at.type, env);
      return;
    case SEP_ARR:
      UnicodePrintExprVal(sep->arr.addr, env, scope);
      Out(" ↦ ");
      UnicodePrintExprVal(sep->arr.value, env, scope);
      // The range is half open: a length of 4 prints "[0 ⋯ 4)" and stands for indices 0 to 3.
      Out("[0 ⋯ ");
      UnicodePrintExprVal(sep->arr.length, env, scope);
      Out(") : list of ");
      PrintStoreCType(sep->arr.element, env);
      return;
    case SEP_PRED:
      PrintApplication(sep->pred.ref, sep->pred.type_args, sep->pred.args, true, env, scope);
      return;
  }
  FatalInternalError("UnicodePrintSep: unknown atom tag %u", sep->tag);
}

void UnicodePrintSepTop(const Sep *sep, SymbolEnv *env) { UnicodePrintSep(sep, env, nullptr); }

// ---------------------------------------------------------------------------
// Function-pointer specifications

void UnicodePrintFPSpec(const FPSpec *spec, SymbolEnv *env, const LexicalScope *scope) {
  // Unlike the proposition and atom printers, this one writes its own indentation and newline, so
  // callers must not add them.
  if (spec == nullptr) return;
  switch (static_cast<FPSpecKind>(spec->kind)) {
    case FP_SPEC_PRED:
      PrintIndentStdout();
      PrintApplication(spec->pred.ref, spec->pred.type_args, spec->pred.args, true, env, scope);
      Out("\n");
      return;
    case FP_SPEC_FUNC: {
      // A missing info still gives a line, with "?" as the result type and empty parentheses.
      const func_info *info = spec->func.info;
      PrintIndentStdout();
      UnicodePrintExprVal(spec->func.addr, env, scope);
      Out(" : ");
      PrintCType(info != nullptr ? info->result : nullptr);
      Out("(");
      if (info != nullptr) PrintParamTypes(info->params);
      Out(") ⊨\n");
      if (info != nullptr && info->specs != nullptr) {
        Nested nested;
        // The enclosing scope is passed on so that the held specification can refer to binders of
        // the branch around it. Its instance ids are taken when it is printed, after the whole
        // block reserved by an enclosing specification.
        UnicodePrintFuncSpec(info->specs, env, scope);
      }
      return;
    }
  }
  FatalInternalError("UnicodePrintFPSpec: unknown specification kind %u", spec->kind);
}

void UnicodePrintFPSpecTop(const FPSpec *spec, SymbolEnv *env) {
  UnicodePrintFPSpec(spec, env, nullptr);
}

// ---------------------------------------------------------------------------
// Assertions

void UnicodePrintAssertion(const Assertion *assertion, bool address, SymbolEnv *env) {
  // Prints the open view: one ∃ line with typed variables, then locals, atoms, function-pointer
  // specifications and propositions. Given variables and closed existentials are not listed, and
  // the contents print with a null scope, so they must refer to variables by id rather than by
  // bound index.
  if (assertion == nullptr) return;
  BinderGroup *exists = const_cast<BinderGroup *>(&assertion->exist_list);
  if (BinderGroupSize(exists) > 0) {
    PrintIndentStdout();
    Out("∃");
    for (size_t i = 0; i < BinderGroupSize(exists); i++) {
      Out(" ");
      UnicodePrintLogicVar(BinderGroupAt(exists, i)->id, true, env);
    }
    Out("\n");
  }
  if (assertion->local_list != nullptr) {
    for (const LocalListEntry *e = assertion->local_list->head; e != nullptr; e = e->next) {
      PrintLocalEntry(e, address, env);
    }
  }
  Section("＊", assertion->sep_list, [&](const SepList *n) { SepLine(n->sep, env, nullptr); });
  Section("ƒ", assertion->fp_spec_list != nullptr ? assertion->fp_spec_list->head : nullptr,
          [&](const FPSpecListNode *n) { UnicodePrintFPSpec(n->spec, env, nullptr); });
  Section("⋀", assertion->prop_list,
          [&](const PropList *n) { PropLine(n->prop, env, nullptr); });
}

// ---------------------------------------------------------------------------
// Function specifications

void UnicodePrintSpecBranches(const AssertionList *list, SymbolEnv *env,
                              const LexicalScope *scope) {
  // The null counter selects the mode in which open binders keep their own ids and closed
  // existentials get fresh names, so printing the branch binders takes no ids.
  PrintBranches(list, env, scope, nullptr);
}

void UnicodePrintFuncSpec(const FuncSpec *spec, SymbolEnv *env, const LexicalScope *scope) {
  if (spec == nullptr) return;
  // The stored form prints as a fresh instance would, without making one:
  // every binder shows as the atype or variable the instance would make for
  // it, with the id it would get. Those ids are still handed out, so the
  // ids after them stay as an instance would leave them.
  size_t ids = InstanceIdCount(spec);
  // The whole block is reserved before printing because a branch may hold another specification,
  // which reserves its own. If the outer one takes 10 to 14, a nested one starts at 15 and cannot
  // split the outer block.
  int32_t next = SkipIds(ids, env);
  const int32_t first = next;
  FuncSpec *held = const_cast<FuncSpec *>(spec);
  ClosedBinderList *types = &held->type_binders;
  ClosedBinderList *with = &held->with_binders;
  ClosedBinderList *params = &held->param_binders;
  size_t t = ClosedBinderListSize(types);
  size_t w = ClosedBinderListSize(with);
  size_t p = ClosedBinderListSize(params);
  bool value = ReturnsValue(spec->post.ret.kind);
  // Branch binders are not counted, since PrintBranch keeps them on stacks of its own.
  FrameStack frames(scope, t + w + p + (value ? 1 : 0));

  PrintIndentStdout();
  printf("name: %s\n", NameOr(spec->name, "anonymous"));
  if (spec->derived_by != nullptr) {
    PrintIndentStdout();
    printf("derived by: %s\n", spec->derived_by);
  }
  for (size_t i = 0; i < t; i++) {
    const ClosedBinder *b = ClosedBinderListAt(types, i);
    // Occurrences print as the instance's atype, whose name this is.
    PrintIndentStdout();
    printf("type: %s\n", b->name);
    // The id is used up though not shown: an instance would spend one on the atype, so skipping
    // this would shift the ids of the binders that follow.
    next++;
    Shown shown{SHOWN_AS_TYPE, b->name, 0};
    frames.Push(frames.Fresh(b->name), BINDER_TYPE, nullptr, b->kind, shown);
  }
  // With and parameter binders form one run, With first, which is the order of both the ids and
  // the frames. In the example of 7 ids starting at 30, the type takes 30, the With binders 31 and
  // 32, and the parameter 33.
  for (size_t i = 0; i < w + p; i++) {
    bool is_with = i < w;
    const ClosedBinder *b =
        is_with ? ClosedBinderListAt(with, i) : ClosedBinderListAt(params, i - w);
    PrintTermBinderLine(is_with ? "With" : "parameter", b, next++, &frames);
  }
  PrintIndentStdout();
  Out("precondition:\n");
  {
    Nested nested;
    // The counter is passed by address, so the return value continues after the last precondition
    // variable: in the same example the Require existential takes 34, the return value 35 and the
    // Ensure variable 36.
    PrintBranches(spec->require, env, frames.Top(), &next);
  }
  if (value) {
    // Pushed only now, so the precondition was printed without the return value in scope, while
    // the postcondition sees it as the innermost binder outside its branches.
    PrintTermBinderLine("return value", &spec->post.ret.binder, next++, &frames);
  } else if (spec->post.ret.kind == SPEC_RETURN_EXPR) {
    PrintIndentStdout();
    Out("return expression: ");
    // Printed under the type, With and parameter frames; no frame or id is added, as the
    // expression brings no binder.
    UnicodePrintExprVal(spec->post.ret.expr, env, frames.Top());
    Out("\n");
  }
  PrintIndentStdout();
  Out("postcondition:\n");
  {
    Nested nested;
    PrintBranches(spec->post.ensure, env, frames.Top(), &next);
  }
  // Catches a difference between what InstanceIdCount predicted and what the loops used; without
  // it, the ids shown could run past the reserved block and coincide with ids given out later.
  // Nested specifications have their own counters and do not disturb this one.
  if (static_cast<size_t>(next - first) != ids) {
    FatalInternalError("UnicodePrintFuncSpec: %zu instance ids reserved, %lld used", ids,
                       static_cast<long long>(next - first));
  }
}

void UnicodePrintFuncSpecTop(const FuncSpec *spec, SymbolEnv *env) {
  UnicodePrintFuncSpec(spec, env, nullptr);
}

// ---------------------------------------------------------------------------
// Kinds

void UnicodePrintKind(const Kind *kind) {
  // Follows solved kind variables to what they stand for, through several steps if needed: a
  // variable bound to a variable bound to ⋆ prints "⋆". Only an unsolved variable reaches the "?"
  // case below.
  while (kind != nullptr && kind->tag == KIND_VAR && kind->var.binding != nullptr) {
    kind = kind->var.binding;
  }
  if (kind == nullptr) return;
  switch (static_cast<KindTag>(kind->tag)) {
    case KIND_STAR:
      Out("⋆");
      return;
    case KIND_ARROW:
      // Arrows always carry parentheses, so nesting stays visible: "(⋆ ⇒ (⋆ ⇒ ⋆))" differs from
      // "((⋆ ⇒ ⋆) ⇒ ⋆)".
      Out("(");
      UnicodePrintKind(kind->arrow.from);
      Out(" ⇒ ");
      UnicodePrintKind(kind->arrow.to);
      Out(")");
      return;
    case KIND_VAR:
      Out("?");
      return;
  }
  FatalInternalError("UnicodePrintKind: unknown kind tag %u", kind->tag);
}
