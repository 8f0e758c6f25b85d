// The shipped rule texts: the two fixed texts and the four generated array
// texts per element type. All texts share one layout (one field per line,
// continuation lines indented under the field's first item, one blank line
// between rules) so a text written out and read back is byte-stable.
#pragma once

#include <cstdint>

// The fixed texts, under the names "builtin/common.strategies" and
// "builtin/string_literal.strategies". Built once, never freed.
const char *builtinCommonStrategiesText();
const char *builtinStringLiteralStrategiesText();

// The four generated texts of one element type, in load order.
enum ArrayStrategyTextKind : int32_t {
  ARRAY_TEXT_DEFINED = 0,  // "builtin/%s_array.strategies"
  ARRAY_TEXT_UNDEF = 1,    // "builtin/undef_%s_array.strategies"
  ARRAY_TEXT_MIXED = 2,    // "builtin/mixed_%s_array.strategies"
  ARRAY_TEXT_SHAPE = 3,    // "builtin/%s_array_shape.strategies"
};
constexpr int32_t kArrayStrategyTextCount = 4;
constexpr int32_t kArrayStrategyStemCount = 10;

// The stems in element-index order ("bool" ... "ptr"); null past the end.
const char *arrayStrategyStem(int32_t index);

// The text name and the text of one kind for a stem; new strings the caller
// frees. A stem outside the table stops with "Missing builtin array strategy
// metadata." (kind symexec).
char *arrayStrategyTextName(const char *stem, int32_t kind);
char *buildArrayStrategyText(const char *stem, int32_t kind);
