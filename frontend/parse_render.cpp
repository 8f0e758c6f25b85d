// String renderings: the shared writers run over a string buffer.
#include "frontend/parse_render.h"

#include "common/list.h"
#include "common/memory.h"
#include "frontend/annot_print.h"
#include "frontend/parse_print.h"
#include "frontend/parse_print_core.h"

namespace {

// Runs write over a fresh buffer and hands the text over.
template <typename Write>
char *Render(Write write) {
  // The null first member and the buffer as second make the shared writers append to buf instead
  // of a stream. StrBufDetach then hands the text to the caller, who frees it.
  StrBuf buf = StrBufNew();
  PrintOut out{nullptr, &buf};
  write(&out);
  return StrBufDetach(&buf);
}

char *Blanks(int32_t count) {
  return Render([&](PrintOut *out) { OutSpaces(out, count); });
}

}  // namespace

// The result is a static string, so callers must not free it. The 18 entries are indexed by op, so
// their order has to match the operator codes and PBO_SHR has to be the last one; a new operator
// needs a table entry and a new bound together.
const char *BinOpSpelling(int32_t op) {
  static const char *const kNames[] = {"+",  "-",  "*",  "/",  "%%", "<", ">", "<=", ">=",
                                       "==", "!=", "&&", "||", "&",  "|", "^", "<<", ">>"};
  if (op < 0 || op > PBO_SHR) return "+";
  return kNames[op];
}

const char *UnOpSpelling(int32_t op) {
  // Increment and decrement appear twice because the prefix and postfix codes share a spelling.
  // Which side of the operand it goes on is left to the caller.
  static const char *const kNames[] = {"-", "+", "!", "~", "++", "++", "--", "--"};
  if (op < 0 || op > PUO_POST_DEC) return "-";
  return kNames[op];
}

// The blanks are part of the spelling, so a caller joins both sides directly.
const char *ConnectiveSpelling(int32_t op) { return op == 0 ? " => " : " <=> "; }

const char *QuantifierWord(int32_t quantifier) {
  return quantifier == PQ_EXISTS ? "exists" : "forall";
}

char *ParsedExprToString(const ParsedExpr *e) {
  // A null tree passes this test on purpose and reaches WriteExpr, which gives the placeholder
  // text. Only a node whose kind lies outside the enum range yields null.
  if (e != nullptr && (e->kind < PE_INT_LIT || e->kind > PE_COMPOUND_LIT)) return nullptr;
  return Render([&](PrintOut *out) { WriteExpr(out, e); });
}

char *ParsedExprListToString(const ParsedArg *list, const char *separator) {
  if (list == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteArgList(out, list, separator); });
}

char *ParsedTypeNameToString(const ParsedTypeName *type_name) {
  if (type_name == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteTypeName(out, type_name); });
}

char *ParsedVarDeclTypeToString(const ParsedVarDecl *decl) {
  if (decl == nullptr) return nullptr;
  // Only the type name is rendered, so a declaration without one also gives null.
  return ParsedTypeNameToString(decl->type_name);
}

char *ParsedVarDeclListToString(const ParsedVarDeclList *list, const char *separator) {
  if (list == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteVarDeclList(out, list, separator); });
}

char *ParsedDeclaratorToString(const ParsedDeclarator *d) {
  if (d == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteDeclarator(out, d); });
}

char *EnumeratorListToString(const ParsedEnumerator *list) {
  if (list == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteEnumeratorList(out, list); });
}

char *ParsedAssertionToString(const ParsedAssertion *node) {
  // kBare asks for the outermost form, without enclosing parentheses.
  return ParsedAssertionToStringLevel(node, kBare);
}

char *ParsedAssertionToStringLevel(const ParsedAssertion *node, int32_t level) {
  // The null test must come first, since the range test reads node->kind. Unlike
  // ParsedExprToString, a null tree gives null here rather than a placeholder.
  if (node == nullptr || node->kind < PA_INT_LIT || node->kind > PA_BRANCH_QUALIFIED) {
    return nullptr;
  }
  return Render([&](PrintOut *out) { WriteAssertion(out, node, level); });
}

char *ParsedAssertionToLinesString(const ParsedAssertion *node) {
  if (node == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteAssertionLines(out, node); });
}

char *ParsedFuncSpecToString(const ParsedFuncSpec *spec) {
  if (spec == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteFuncSpec(out, spec, false, false); });
}

char *ParsedCallAnnotationToString(const ParsedCallAnnotation *chain) {
  if (chain == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteCallAnnotation(out, chain); });
}

char *LogicTypeToString(const Atype *type) {
  if (type == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteAtype(out, type); });
}

char *KindToString(const Kind *kind) {
  if (kind == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteKind(out, kind); });
}

char *TypeBinderListToString(const ParsedTypeBinder *list, const char *prefix,
                             const char *suffix, const char *separator) {
  // An empty list gives null, not prefix followed by suffix, so a caller that joins texts has to
  // handle that case itself.
  if (list == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteTypeBinders(out, list, prefix, suffix, separator); });
}

char *TermBinderListToString(const ParsedBinder *list, const char *prefix, const char *suffix,
                             const char *separator) {
  if (list == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteTermBinders(out, list, prefix, suffix, separator); });
}

char *TypeArgBindingsToString(const ParsedTypeArg *list) {
  if (list == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteTypeArgBindings(out, list); });
}

char *TermBindingsToString(const ParsedTermBinding *list) {
  if (list == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteTermBindings(out, list); });
}

char *TypeArgListToString(const TypeParamList *list) {
  if (list == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteTypeArgList(out, list); });
}

char *StringListJoinBlank(const StringList *list) {
  if (list == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteNames(out, list, " "); });
}

char *StringLiteralToString(const char *text) {
  StrBuf buf = StrBufNew();
  StrBufAppendChar(&buf, '"');
  // Null text is read as empty, so the result is still a pair of quotes and not null.
  for (const char *p = text != nullptr ? text : ""; *p != '\0'; p++) {
    // Exactly these four characters are escaped; any other byte, a carriage return included, is
    // copied as it is. For example, the three characters a, quote, tab become a, backslash, quote,
    // backslash, t between the outer quotes.
    switch (*p) {
      case '\t': StrBufAppend(&buf, "\\t"); break;
      case '\n': StrBufAppend(&buf, "\\n"); break;
      case '"': StrBufAppend(&buf, "\\\""); break;
      case '\\': StrBufAppend(&buf, "\\\\"); break;
      default: StrBufAppendChar(&buf, *p); break;
    }
  }
  StrBufAppendChar(&buf, '"');
  return StrBufDetach(&buf);
}

// The cast makes the argument match %lld on platforms where int64_t is long rather than long long.
char *IntToDecimalText(int64_t value) { return xformat("%lld", static_cast<long long>(value)); }

char *ByNamesToString(const StringList *list) {
  if (list == nullptr) return nullptr;
  return Render([&](PrintOut *out) { WriteByNames(out, list); });
}

// The level is read at the time of the call, so a later change to PrintIndentLevel does not alter
// text already returned.
char *PrintIndentText() { return Blanks(PrintIndentLevel); }

char *AssertionIndentText() { return Blanks(ParsedAssertionPrintIndent); }
