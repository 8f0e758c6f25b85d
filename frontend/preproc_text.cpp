// How the preprocessor writes tokens in messages and in its trace.
#include <cstdlib>

#include "common/memory.h"
#include "frontend/preproc.h"

namespace {

// The operators from PT_PLUS to PT_GREATERGREATER, in token order.
const char *const kOperatorSpellings[] = {
    "+", "-", "*", "/", "%", "<", "<=", ">", ">=", "==", "!=", "&&", "||", "&", "|", "^", "<<", ">>",
};

// The compound assignments from PT_PLUSEQ to PT_GREATERGREATEREQ, in token
// order.
const char *const kAssignSpellings[] = {
    "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=",
};

// Writes one token by trying the fixed spelling first, then the value, then the keyword table,
// then the kind's name. The order matters: `__asm__` and `if` are settled by the first step, so
// the keyword table never sees them. The value is read only for literals and text tokens. A
// natural literal 5 with `negated` set is written `-5`.
void AppendToken(StrBuf *out, int32_t number, const TokenValue *value) {
  const char *spelling = TokenSpelling(number);
  if (spelling != nullptr) {
    StrBufAppend(out, spelling);
    return;
  }
  if (number == PT_NATLIT) {
    StrBufAppendF(out, value->negated ? "-%llu" : "%llu", (unsigned long long)value->number);
    return;
  }
  if (number == PT_FLOATLIT) {
    StrBufAppend(out, value->text != nullptr ? value->text : "0.0");
    return;
  }
  // These tokens are written as their text alone, so a string literal gets no quotes here, and a
  // null text adds nothing.
  if (number == PT_ASM_OPERAND || number == PT_RAW || number == PT_TIDENT || number == PT_IDENT ||
      number == PT_STRINGLIT) {
    if (value->text != nullptr) StrBufAppend(out, value->text);
    return;
  }
  // Keywords and the tokens of annotations: their spelling or their kind,
  // never the internal number.
  const char *keyword = CScannerKeywordSpelling(number);
  if (keyword != nullptr) {
    StrBufAppend(out, keyword);
    return;
  }
  const char *kind = TokenKindName(number);
  if (kind != nullptr) {
    StrBufAppend(out, kind);
    return;
  }
  StrBufAppendF(out, "<token %d>", number);
}

}  // namespace

// Gives the spelling of a token that has one whatever its value, or null. The two ranges index
// their tables by distance from the first token, so `PT_PLUS + 6` gives `<=`; a token added inside
// a range needs its entry at the same place in the table.
const char *TokenSpelling(int32_t number) {
  if (number >= PT_PLUS && number <= PT_GREATERGREATER) return kOperatorSpellings[number - PT_PLUS];
  if (number >= PT_PLUSEQ && number <= PT_GREATERGREATEREQ)
    return kAssignSpellings[number - PT_PLUSEQ];
  switch (number) {
    case PT_ASM: return "__asm__";
    case PT_IF: return "if";
    case PT_ELSE: return "else";
    case PT_WHILE: return "while";
    case PT_FOR: return "for";
    case PT_RETURN: return "return";
    case PT_DO: return "do";
    case PT_ATMARK: return "@";
    case PT_AT: return "@";
    case PT___TIME_COST: return "__time_cost";
    case PT_PPIF: return "#if";
    case PT_IFDEF: return "#ifdef";
    case PT_IFNDEF: return "#ifndef";
    case PT_ELIF: return "#elif";
    case PT_PPELSE: return "#else";
    case PT_ENDIF: return "#endif";
    case PT_DEFINE: return "#define";
    case PT_LINE: return "#line";
    case PT_ERROR: return "#error";
    case PT_PRAGMA: return "#pragma";
    case PT_LINEMARK: return "#";
    case PT_HASH: return "#";
    case PT_LPAREN: return "(";
    case PT_RPAREN: return ")";
    case PT_LBRACK: return "[";
    case PT_RBRACK: return "]";
    case PT_LBRACE: return "{";
    case PT_RBRACE: return "}";
    case PT_EXCLAM: return "!";
    case PT_TLIDE: return "~";
    case PT_DOT: return ".";
    case PT_MINUSGREATER: return "->";
    case PT_EQ: return "=";
    case PT_QUESTION: return "?";
    case PT_PLUSPLUS: return "++";
    case PT_MINUSMINUS: return "--";
    case PT_SEMI: return ";";
    case PT_COLON: return ":";
    case PT_COMMA: return ",";
    case PT_NEWLINE: return "<newline>";
    case PT_DOLLAR: return "$";
    default: return nullptr;
  }
}

// The result is a new string that the caller frees, also for number 0, the end of input. The value
// is not read for 0 or for a token with a fixed spelling.
char *TokenDescribe(int32_t number, const TokenValue *value) {
  if (number == 0) return xstrdup("<eof>");
  StrBuf buf = StrBufNew();
  AppendToken(&buf, number, value);
  return StrBufDetach(&buf);
}

// Writes single spaces between the tokens and no line end after them. Each description is freed
// once written.
void PreprocPrintTokens(FILE *out, int32_t count, const PreprocToken *tokens) {
  for (int32_t i = 0; i < count; i++) {
    if (i > 0) fputc(' ', out);
    char *text = TokenDescribe(tokens[i].number, &tokens[i].value);
    fputs(text, out);
    free(text);
  }
}
