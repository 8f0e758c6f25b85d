/*
 * Walks Props, separation atoms and whole assertions once for the formats, taking what differs
 * between them from a FormatSpellings table of strings, flags and callbacks. Nested Props, terms,
 * types and specifications are printed through the table's callbacks, so a format can wrap or
 * spell them its own way, while env, locals and ctx are handed down with them. Each text function
 * returns a new string that its caller must free or give to StrBufAppendOwned. Of the three
 * assertion texts, FormatAssertionText computes which Props and quantified ids to show; the other
 * two print the stored lists.
 */
#include "assertions/format_walk.h"

#include <cstdlib>
#include <string>

#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/format_support.h"
#include "assertions/func_spec.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/nimbratype.h"

namespace {

// A list as a section, one item a line with sep after every item but the
// last, or joined by sep and a line break.
template <typename Node, typename Text>
char *ListText(const char *name, const Node *head, const char *sep, bool sections, Text &&text) {
  std::string joined = std::string(sep) + "\n";
  // Items A and B with " &&" give "PROP[\n  A &&\n  B\n]\n" as a section and "A &&\nB" when
  // joined. An empty list gives "PROP[]\n" or "", and the joined form ignores name.
  if (sections) return FormatSectionText(name, head, joined.c_str(), "\n", text);
  return FormatJoined(head, joined.c_str(), text);
}

// A formula's specifications without sections: each non-empty one in
// parentheses, joined by " &&\n", and a line break.
void AppendSpecConjuncts(StrBuf *buf, const FPSpecList *specs, SymbolEnv *env,
                         const PrintNameContext *ctx, const FormatSpellings &spell) {
  // Marks the first printed text, not the first node, so a skipped empty one leaves no stray
  // connector: "", "f", "g" become "(f) &&\n(g)\n".
  bool first = true;
  for (const FPSpecListNode *n = specs->head; n != nullptr; n = n->next) {
    char *text = spell.fp_spec(n->spec, env, ctx);
    if (text[0] != '\0') {
      StrBufAppendF(buf, "%s(%s)", first ? "" : " &&\n", text);
      first = false;
    }
    free(text);
  }
  StrBufAppendChar(buf, '\n');
}

}  // namespace

// Returns the Prop without enclosing parentheses, which FormatPropText adds. The operands of a
// binary Prop get none here either, so their grouping depends on what spell.prop returns. prop
// must not be null. An operator the table has no spelling for prints as "?", whereas an unknown
// tag is fatal.
char *FormatPropBody(const Prop *prop, SymbolEnv *env, LocalList *locals,
                     const PrintNameContext *ctx, const FormatSpellings &spell) {
  StrBuf buf = StrBufNew();
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
      StrBufAppend(&buf, "prop_true");
      return StrBufDetach(&buf);
    case PROP_KIND_FALSE:
      StrBufAppend(&buf, "prop_false");
      return StrBufDetach(&buf);
    case PROP_KIND_UNARY: {
      const char *op = spell.unary(prop->unary.op);
      StrBufAppendF(&buf, "%s(", op != nullptr ? op : "?");
      StrBufAppendOwned(&buf, spell.prop(prop->unary.operand, env, locals, ctx));
      StrBufAppendChar(&buf, ')');
      return StrBufDetach(&buf);
    }
    case PROP_KIND_BINARY: {
      const char *op = spell.binary(prop->binary.op);
      StrBufAppendOwned(&buf, spell.prop(prop->binary.left, env, locals, ctx));
      StrBufAppendF(&buf, " %s ", op != nullptr ? op : "?");
      StrBufAppendOwned(&buf, spell.prop(prop->binary.right, env, locals, ctx));
      return StrBufDetach(&buf);
    }
    case PROP_KIND_PTR: {
      const char *op = spell.ptr(prop->ptr.op);
      // In prefix form the blank is added here; in suffix form the operator's spelling must bring
      // its own, as the " ?" fallback does.
      if (spell.ptr_first) {
        StrBufAppendF(&buf, "%s ", op != nullptr ? op : "?");
        StrBufAppendOwned(&buf, spell.term(prop->ptr.term, env, locals, ctx));
      } else {
        StrBufAppendOwned(&buf, spell.term(prop->ptr.term, env, locals, ctx));
        StrBufAppend(&buf, op != nullptr ? op : " ?");
      }
      return StrBufDetach(&buf);
    }
    case PROP_KIND_COMPARE: {
      const char *op = spell.compare(prop->compare.op);
      StrBufAppendOwned(&buf, spell.term(prop->compare.left, env, locals, ctx));
      StrBufAppendF(&buf, " %s ", op != nullptr ? op : "?");
      StrBufAppendOwned(&buf, spell.term(prop->compare.right, env, locals, ctx));
      return StrBufDetach(&buf);
    }
    case PROP_KIND_QUANT: {
      // Binding needs an enclosing context, so a null ctx is replaced by a plain one. The copy
      // lives on this stack frame, as does inner, and both must outlast the printing of the body.
      PrintNameContext outer = ctx != nullptr ? *ctx : FormatPlainContext();
      PrintNameContext inner;
      PrintNameContextBind(&inner, &outer, &prop->quant.binder);
      StrBufAppendF(&buf, "%s (%s : ", prop->quant.op == PROP_FORALL ? "forall" : "exists",
                    inner.fresh_name);
      PolyType *type = PolyTypeFromCoreType(prop->quant.binder.type);
      // The binder's type is printed in the outer context because it lies outside the scope of the
      // variable being bound; only the body sees inner.
      StrBufAppendOwned(&buf, spell.type(type, env, &outer));
      PolyTypeFree(type);
      StrBufAppend(&buf, "), ");
      StrBufAppendOwned(&buf, spell.prop(prop->quant.body, env, locals, &inner));
      // Unbind only once the body is text, since references to this binder are named through
      // inner.
      PrintNameContextUnbind(&inner);
      return StrBufDetach(&buf);
    }
    case PROP_KIND_PRED:
      spell.pred_head(&buf, prop->pred.ref, env, ctx);
      StrBufAppendOwned(&buf,
                        spell.app_args(prop->pred.type_args, prop->pred.args, env, locals, ctx));
      return StrBufDetach(&buf);
  }
  // Each case above returns, so only a tag outside the enumeration gets here. Nothing is returned
  // afterwards, which relies on FatalInternalError not coming back.
  StrBufFree(&buf);
  FatalInternalError("%s: unknown proposition tag %u", spell.prop_name, prop->tag);
}

// A null atom yields an empty string, unlike a null Prop, which prints as "NULL". Atoms get no
// parentheses here.
char *FormatSepText(const Sep *sep, SymbolEnv *env, LocalList *locals, const PrintNameContext *ctx,
                    const FormatSpellings &spell) {
  StrBuf buf = StrBufNew();
  if (sep == nullptr) return StrBufDetach(&buf);
  switch (static_cast<SepKind>(sep->tag)) {
    case SEP_DATA_AT:
      // The storage type stands between address and value.
      StrBufAppend(&buf, spell.data_at);
      StrBufAppendOwned(&buf, spell.term(sep->data_at.addr, env, locals, ctx));
      StrBufAppend(&buf, spell.comma);
      StrBufAppendOwned(&buf, StoreCTypeToString(sep->data_at.type, env));
      StrBufAppend(&buf, spell.comma);
      StrBufAppendOwned(&buf, spell.term(sep->data_at.value, env, locals, ctx));
      StrBufAppend(&buf, spell.close);
      return StrBufDetach(&buf);
    case SEP_UNDEF_DATA_AT:
      StrBufAppend(&buf, spell.undef_data_at);
      StrBufAppendOwned(&buf, spell.term(sep->undef_data_at.addr, env, locals, ctx));
      StrBufAppend(&buf, spell.comma);
      StrBufAppendOwned(&buf, StoreCTypeToString(sep->undef_data_at.type, env));
      StrBufAppend(&buf, spell.close);
      return StrBufDetach(&buf);
    // Spelled the same whatever the table says: address, length, value and then element type,
    // separated by blanks.
    case SEP_ARR:
      StrBufAppend(&buf, "Arr ");
      StrBufAppendOwned(&buf, spell.term(sep->arr.addr, env, locals, ctx));
      StrBufAppendChar(&buf, ' ');
      StrBufAppendOwned(&buf, spell.term(sep->arr.length, env, locals, ctx));
      StrBufAppendChar(&buf, ' ');
      StrBufAppendOwned(&buf, spell.term(sep->arr.value, env, locals, ctx));
      StrBufAppendChar(&buf, ' ');
      StrBufAppendOwned(&buf, StoreCTypeToString(sep->arr.element, env));
      return StrBufDetach(&buf);
    case SEP_PRED:
      // pred_atom returns a complete string of its own, so the still empty buffer is released
      // first.
      StrBufFree(&buf);
      return spell.pred_atom(sep->pred.ref, sep->pred.type_args, sep->pred.args, env, locals, ctx);
  }
  StrBufFree(&buf);
  FatalInternalError("%s: unknown separation tag %u", spell.sep_name, sep->tag);
}

// A true Prop becomes "(prop_true)"; the null case stays without parentheses.
char *FormatPropText(const Prop *prop, SymbolEnv *env, LocalList *locals,
                     const PrintNameContext *ctx, const FormatSpellings &spell) {
  if (prop == nullptr) return xstrdup("NULL");
  char *body = FormatPropBody(prop, env, locals, ctx, spell);
  char *text = xformat("(%s)", body);
  free(body);
  return text;
}

char *FormatPropListText(const PropList *list, SymbolEnv *env, LocalList *locals,
                         const PrintNameContext *ctx, const FormatSpellings &spell) {
  // Items go through spell.prop, so the format decides how each is wrapped; FormatSepListText
  // calls FormatSepText directly instead.
  return ListText("PROP", list, " &&", spell.sections,
                  [&](const PropList *n) { return spell.prop(n->prop, env, locals, ctx); });
}

char *FormatSepListText(const SepList *list, SymbolEnv *env, LocalList *locals,
                        const PrintNameContext *ctx, const FormatSpellings &spell) {
  return ListText("SEP", list, " *", spell.sections, [&](const SepList *n) {
    return FormatSepText(n->sep, env, locals, ctx, spell);
  });
}

// Each item is written as lead, text, after, with between added except after the last. With "", ""
// and "\n  " two items give "FP_SPEC[s1\n  s2]\n". An empty list gives no section at all, whereas
// PROP and SEP keep their empty brackets.
char *FormatSpecSection(const FPSpecList *list, SymbolEnv *env, const PrintNameContext *ctx,
                        const FormatSpellings &spell, const char *lead, const char *after,
                        const char *between) {
  if (list == nullptr || list->head == nullptr) return xstrdup("");
  StrBuf buf = StrBufNew();
  StrBufAppend(&buf, "FP_SPEC[");
  for (const FPSpecListNode *n = list->head; n != nullptr; n = n->next) {
    StrBufAppend(&buf, lead);
    StrBufAppendOwned(&buf, spell.fp_spec(n->spec, env, ctx));
    StrBufAppend(&buf, after);
    if (n->next != nullptr) StrBufAppend(&buf, between);
  }
  StrBufAppend(&buf, "]\n");
  return StrBufDetach(&buf);
}

char *FormatAssertionText(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx,
                          const FormatSpellings &spell) {
  LocalList *locals = assertion->local_list;
  StrBuf buf = StrBufNew();
  // State names are left out while JsonOutput is set.
  if (JsonOutput == 0) FormatAppendStateNames(&buf, assertion);
  PropList *props = FormatConnectedProps(assertion, env);
  // Needs the filtered Props from the step before, so that variables of dropped Props are not
  // quantified.
  IdList *ids = FormatQuantifiedIds(assertion, props, env);
  char *exists = spell.exist_list(ids, env, locals, ctx);
  if (exists != nullptr && exists[0] != '\0') StrBufAppendF(&buf, "exists %s,\n", exists);
  free(exists);
  IdListFree(ids);
  bool has_props = props != nullptr;
  bool has_seps = assertion->sep_list != nullptr;
  const FPSpecList *specs = assertion->fp_spec_list;
  bool has_specs = specs != nullptr && specs->head != nullptr;
  if (spell.sections) StrBufAppendOwned(&buf, spell.local_list(locals, env, ctx));
  // With sections, the PROP and SEP brackets appear even when empty. Without them, only parts that
  // have content are written, so each " &&\n" stands between two real parts: Prop A, atom s and
  // specification f give "A &&\ns &&\n(f)\n".
  if (spell.sections || has_props) {
    StrBufAppendOwned(&buf, FormatPropListText(props, env, locals, ctx, spell));
  }
  if (!spell.sections && has_props && has_seps) StrBufAppend(&buf, " &&\n");
  if (spell.sections || has_seps) {
    StrBufAppendOwned(&buf, FormatSepListText(assertion->sep_list, env, locals, ctx, spell));
  }
  if (has_specs && spell.sections) {
    StrBufAppendOwned(&buf, FormatSpecSection(specs, env, ctx, spell, "", "", "\n  "));
  } else if (has_specs) {
    if (has_props || has_seps) StrBufAppend(&buf, " &&\n");
    AppendSpecConjuncts(&buf, specs, env, ctx, spell);
  }
  // Tests the filtered Props, so stored Props that were dropped do not prevent "emp".
  if (!has_props && !has_seps && !has_specs) StrBufAppend(&buf, "emp\n");
  // These are copies made for this text; the assertion keeps its own list.
  PropListFree(props);
  return StrBufDetach(&buf);
}

// Prints the stored Props unfiltered, with no quantifier, state names or specifications. The
// connector is written only when both lists have items.
char *FormatAssertionBodyText(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx,
                              const FormatSpellings &spell) {
  LocalList *locals = assertion->local_list;
  StrBuf buf = StrBufNew();
  StrBufAppendOwned(&buf, FormatPropListText(assertion->prop_list, env, locals, ctx, spell));
  if (assertion->prop_list != nullptr && assertion->sep_list != nullptr) {
    StrBufAppend(&buf, " &&\n");
  }
  StrBufAppendOwned(&buf, FormatSepListText(assertion->sep_list, env, locals, ctx, spell));
  return StrBufDetach(&buf);
}

char *FormatAssertionFullText(Assertion *assertion, SymbolEnv *env, const PrintNameContext *ctx,
                              const FormatSpellings &spell) {
  LocalList *locals = assertion->local_list;
  StrBuf buf = StrBufNew();
  // The ids come from the assertion's own binders, not from free variables as in
  // FormatAssertionText, so a binder that nothing uses is listed too.
  IdList *ids = BinderGroupIdList(&assertion->exist_list);
  StrBufAppendOwned(&buf, spell.exist_list(ids, env, locals, ctx));
  IdListFree(ids);
  StrBufAppendOwned(&buf, FormatPropListText(assertion->prop_list, env, locals, ctx, spell));
  StrBufAppendOwned(&buf, spell.local_list(locals, env, ctx));
  StrBufAppendOwned(&buf, FormatSepListText(assertion->sep_list, env, locals, ctx, spell));
  // Each specification ends its own line through after, so between stays empty.
  StrBufAppendOwned(&buf, FormatSpecSection(assertion->fp_spec_list, env, ctx, spell,
                                            spell.full_spec_lead, "\n", ""));
  return StrBufDetach(&buf);
}
