#include "assertions/format_walk.h"

#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/format_support.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/memory.h"
#include "semantics/nimbratype.h"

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
      PrintNameContext outer = ctx != nullptr ? *ctx : FormatPlainContext();
      PrintNameContext inner;
      PrintNameContextBind(&inner, &outer, &prop->quant.binder);
      StrBufAppendF(&buf, "%s (%s : ", prop->quant.op == PROP_FORALL ? "forall" : "exists",
                    inner.fresh_name);
      PolyType *type = PolyTypeFromCoreType(prop->quant.binder.type);
      StrBufAppendOwned(&buf, spell.type(type, env, &outer));
      PolyTypeFree(type);
      StrBufAppend(&buf, "), ");
      StrBufAppendOwned(&buf, spell.prop(prop->quant.body, env, locals, &inner));
      PrintNameContextUnbind(&inner);
      return StrBufDetach(&buf);
    }
    case PROP_KIND_PRED:
      spell.pred_head(&buf, prop->pred.ref, env, ctx);
      StrBufAppendOwned(&buf,
                        spell.app_args(prop->pred.type_args, prop->pred.args, env, locals, ctx));
      return StrBufDetach(&buf);
  }
  StrBufFree(&buf);
  FatalInternalError("%s: unknown proposition tag %u", spell.prop_name, prop->tag);
}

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
      StrBufFree(&buf);
      return spell.pred_atom(sep->pred.ref, sep->pred.type_args, sep->pred.args, env, locals, ctx);
  }
  StrBufFree(&buf);
  FatalInternalError("%s: unknown separation tag %u", spell.sep_name, sep->tag);
}
