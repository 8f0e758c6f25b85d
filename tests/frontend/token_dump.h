// One-line renderings of tokens, shared by tool_tokens and the scanner tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/scanner.h"
#include "frontend/token.h"

// The text in double quotes with backslash, quote and non-printing bytes
// escaped; a null text is written as null.
inline std::string DumpQuoted(const char *text) {
  if (text == nullptr) return "null";
  std::string out = "\"";
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
    if (*p == '\\' || *p == '"') {
      out += '\\';
      out += static_cast<char>(*p);
    } else if (*p == '\n') {
      out += "\\n";
    } else if (*p == '\t') {
      out += "\\t";
    } else if (*p < 0x20 || *p >= 0x7f) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", *p);
      out += hex;
    } else {
      out += static_cast<char>(*p);
    }
  }
  out.push_back('"');
  return out;
}

// "1:0-1:3 434 PT_IDENT "abc"": location, number, name and value.
inline std::string DumpToken(int kind, const TokenValue &value, const TokenLocation &location) {
  char head[96];
  const char *name = TokenKindName(kind);
  snprintf(head, sizeof head, "%d:%d-%d:%d %d %s", location.first_line, location.first_column,
           location.last_line, location.last_column, kind, name ? name : "?");
  std::string out = head;
  if (TokenCarriesText(kind)) {
    out.push_back(' ');
    out.append(DumpQuoted(value.text));
    if (kind == PT_RAW && value.text != nullptr && value.text == CScannerRawTextGet()) {
      out += " (kept)";
    }
  } else if (kind == PT_NATLIT) {
    char num[96];
    snprintf(num, sizeof num, " %s%llu nondec=%d unsigned=%d long=%d", value.negated ? "-" : "",
             static_cast<unsigned long long>(value.number), value.non_decimal, value.is_unsigned,
             value.long_count);
    out += num;
  } else if (kind == PT_LINEMARK) {
    out.push_back(' ');
    out.append(std::to_string(value.number));
  }
  return out;
}
