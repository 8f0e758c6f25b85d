/*
 * Builds a tree of JSON values, frees it and prints it indented. Arrays and objects share one
 * singly linked member list with a tail pointer; array members have a null key. A container takes
 * ownership of the values put into it and copies object keys, so freeing the root frees the whole
 * tree and a value must not be put in two places. Printing and freeing recurse through nested
 * containers but loop over siblings, so stack use follows nesting depth.
 */
#include "common/json.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/memory.h"

namespace {

JsonValue *NewValue(JsonKind kind) {
  JsonValue *v = static_cast<JsonValue *>(xmalloc(sizeof(JsonValue)));
  // Zeroing makes a new container an empty list with null members and last, which AppendMember
  // relies on.
  memset(v, 0, sizeof(JsonValue));
  v->kind = kind;
  return v;
}

// Takes over both key and value without copying. The tail pointer makes appending constant-time
// and keeps insertion order, so last must be right whenever a member is added.
void AppendMember(JsonValue *container, char *key, JsonValue *value) {
  JsonMember *m = static_cast<JsonMember *>(xmalloc(sizeof(JsonMember)));
  m->key = key;
  m->value = value;
  m->next = nullptr;
  if (container->last != nullptr) {
    container->last->next = m;
  } else {
    container->members = m;
  }
  container->last = m;
}

void FreeMembers(JsonMember *m) {
  while (m != nullptr) {
    // next is read before the node is freed. For array members the key is null, which free
    // accepts.
    JsonMember *next = m->next;
    free(m->key);
    JsonFree(m->value);
    free(m);
    m = next;
  }
}

void PrintIndent(FILE *out, int32_t level) {
  for (int32_t i = 0; i < level; i++) fputs("  ", out);
}

// Length of the well-formed UTF-8 sequence at s, or the length of its
// maximal ill-formed prefix as a negative number (at least one byte).
int Utf8Sequence(const unsigned char *s) {
  unsigned char b = s[0];
  int need;
  // The second byte has a narrower range after four lead bytes: E0 and F0 exclude overlong forms,
  // ED excludes surrogates, and F4 excludes code points above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i < need; i++) {
    unsigned char c = s[i];  // a NUL stops here, so we never read past the text
    bool ok = i == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
    // i is the number of bytes accepted so far. For E2 82 41 the third byte fails and the result
    // is -2, so the caller resumes at 41.
    if (!ok) return -i;
  }
  return need;
}

}  // namespace

JsonValue *JsonNull() { return NewValue(JSON_NULL); }

JsonValue *JsonBool(int32_t flag) {
  JsonValue *v = NewValue(JSON_BOOL);
  v->boolean = flag != 0;
  return v;
}

JsonValue *JsonInt(int32_t value) {
  JsonValue *v = NewValue(JSON_INT);
  v->number = value;
  return v;
}

// The node gets its own copy of the text, which JsonFree later frees. Null becomes an empty string
// here, whereas JsonStringOrNull turns it into JSON null.
JsonValue *JsonString(const char *text) {
  JsonValue *v = NewValue(JSON_STRING);
  v->string = xstrdup(text != nullptr ? text : "");
  return v;
}

JsonValue *JsonStringOrNull(const char *text) {
  return text == nullptr ? JsonNull() : JsonString(text);
}

JsonValue *JsonEmptyArray() { return NewValue(JSON_ARRAY); }

JsonValue *JsonEmptyObject() { return NewValue(JSON_OBJECT); }

// The object takes over the field values but copies the keys. With a repeated key the last value
// wins at the first position: a=1, b=2, a=3 gives a=3, b=2.
JsonValue *JsonObjectOf(const JsonField *fields, int32_t count) {
  if (fields == nullptr && count != 0)
    FatalSymexecError("JsonObjectOf received NULL fields with non-zero count");
  JsonValue *object = JsonEmptyObject();
  for (int32_t i = 0; i < count; i++) {
    if (fields[i].key == nullptr) FatalSymexecError("JsonObjectOf received a field with NULL key");
    if (fields[i].value == nullptr)
      FatalSymexecError("JsonObjectOf received a field with NULL value for key `%s`",
                        fields[i].key);
    JsonObjectSet(object, fields[i].key, fields[i].value);
  }
  return object;
}

JsonValue *JsonArrayOf(JsonValue *const *values, int32_t count) {
  if (values == nullptr && count != 0)
    FatalSymexecError("JsonArrayOf received NULL items with non-zero count");
  JsonValue *array = JsonEmptyArray();
  // A null item is caught by JsonArrayAppend, so it needs no check of its own here.
  for (int32_t i = 0; i < count; i++) JsonArrayAppend(array, values[i]);
  return array;
}

// Setting a key walks the whole list, so filling an object one key at a time takes quadratic time.
// An existing key keeps its position, and its old value is freed.
void JsonObjectSet(JsonValue *object, const char *key, JsonValue *value) {
  if (object == nullptr) FatalSymexecError("JsonObjectSet received NULL object");
  if (object->kind != JSON_OBJECT)
    FatalSymexecError("JsonObjectSet expected JSON_OBJECT container");
  if (key == nullptr) FatalSymexecError("JsonObjectSet received NULL key");
  if (value == nullptr) FatalSymexecError("JsonObjectSet received NULL value for key `%s`", key);
  JsonMember *found = nullptr;
  JsonMember *last = nullptr;
  JsonMember **slot = &object->members;
  while (*slot != nullptr) {
    JsonMember *m = *slot;
    if (strcmp(m->key, key) != 0) {
      slot = &m->next;
      last = m;
    } else if (found == nullptr) {
      found = m;
      slot = &m->next;
      last = m;
    } else {
      *slot = m->next;
      m->next = nullptr;
      FreeMembers(m);
    }
  }
  // The tail is recomputed since the removed duplicate may have been the last member. For a, b, a
  // the second a goes and last becomes b.
  object->last = last;
  if (found == nullptr) {
    AppendMember(object, xstrdup(key), value);
  } else if (found->value != value) {
    JsonFree(found->value);
    found->value = value;
  }
}

void JsonArrayAppend(JsonValue *array, JsonValue *value) {
  if (array == nullptr) FatalSymexecError("JsonArrayAppend received NULL array");
  if (array->kind != JSON_ARRAY) FatalSymexecError("JsonArrayAppend expected JSON_ARRAY container");
  if (value == nullptr) FatalSymexecError("JsonArrayAppend received NULL value");
  AppendMember(array, nullptr, value);
}

void JsonFree(JsonValue *value) {
  if (value == nullptr) return;
  switch (static_cast<JsonKind>(value->kind)) {
    case JSON_NULL:
    case JSON_BOOL:
    case JSON_INT: free(value); return;
    case JSON_STRING:
      free(value->string);
      free(value);
      return;
    case JSON_ARRAY:
    case JSON_OBJECT:
      FreeMembers(value->members);
      free(value);
      return;
  }
  // Reached only for a kind outside the enumeration, since each case returns.
  FatalInternalError("JsonFree: unknown JSON tag %d", value->kind);
}

void JsonPrint(FILE *out, const JsonValue *value) {
  if (out == nullptr) FatalSymexecError("JsonPrint received NULL output stream");
  JsonPrintValue(out, value, 0);
}

// level is the depth of the line on which the value starts. The caller has already indented that
// line, so only the members and the closing bracket need indentation of their own.
void JsonPrintValue(FILE *out, const JsonValue *value, int32_t level) {
  if (value == nullptr) FatalSymexecError("JsonPrintValue received NULL value");
  switch (static_cast<JsonKind>(value->kind)) {
    case JSON_NULL: fputs("null", out); return;
    case JSON_BOOL: fputs(value->boolean ? "true" : "false", out); return;
    case JSON_INT: fprintf(out, "%d", value->number); return;
    case JSON_STRING:
      fputc('"', out);
      JsonPrintString(out, value->string);
      fputc('"', out);
      return;
    case JSON_ARRAY:
      fputc('[', out);
      JsonPrintMembers(out, value->members, level, false);
      fputc(']', out);
      return;
    case JSON_OBJECT:
      fputc('{', out);
      JsonPrintMembers(out, value->members, level, true);
      fputc('}', out);
      return;
  }
  FatalSymexecError("JsonPrintValue received invalid JSON kind %d", value->kind);
}

// Writes the escaped text without the surrounding quotes, which the callers add for values and
// keys alike. Null text writes nothing and so shows as an empty string.
void JsonPrintString(FILE *out, const char *text) {
  if (text == nullptr) return;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
  while (*s != '\0') {
    unsigned char c = *s;
    if (c < 0x80) {
      switch (c) {
        case '\b': fputs("\\b", out); break;
        case '\t': fputs("\\t", out); break;
        case '\n': fputs("\\n", out); break;
        case '\f': fputs("\\f", out); break;
        case '\r': fputs("\\r", out); break;
        case '"': fputs("\\\"", out); break;
        case '\\': fputs("\\\\", out); break;
        default:
          if (c < 0x20) {
            fprintf(out, "\\u%04x", c);
          } else {
            fputc(c, out);
          }
      }
      s++;
      continue;
    }
    int n = Utf8Sequence(s);
    if (n > 0) {
      fwrite(s, 1, static_cast<size_t>(n), out);
      s += n;
    } else {
      fputs("\xEF\xBF\xBD", out);  // U+FFFD
      // n is negative and at least one byte long, so the loop always advances. E2 82 41 prints one
      // replacement character and then the letter A.
      s += -n;
    }
  }
}

void JsonPrintMembers(FILE *out, const JsonMember *members, int32_t level, bool withKeys) {
  // Returning before the newline keeps empty containers on one line as [] or {}.
  if (members == nullptr) return;
  fputc('\n', out);
  for (const JsonMember *m = members; m != nullptr; m = m->next) {
    PrintIndent(out, level + 1);
    if (withKeys) {
      fputc('"', out);
      JsonPrintString(out, m->key);
      fputs("\": ", out);
    }
    JsonPrintValue(out, m->value, level + 1);
    // The comma depends on a following member, so none trails the last one.
    if (m->next != nullptr) fputc(',', out);
    fputc('\n', out);
  }
  // The closing bracket the caller writes next lines up with the line that opened the container,
  // one level left of the members.
  PrintIndent(out, level);
}
