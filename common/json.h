// JSON values, built and printed (never parsed).
//
// Containers own their members, keys and values; every function that puts a
// value into a container takes ownership of it. Objects keep their members in
// insertion order. Misuse (null containers, keys or values, wrong kinds) is a
// fatal symexec error. Strings are bytes: valid UTF-8 is written unchanged and
// every ill-formed sequence as U+FFFD, so the output is always valid JSON.
#pragma once

#include <cstdint>
#include <cstdio>

enum JsonKind : int32_t {
  JSON_NULL = 0,
  JSON_BOOL = 1,    // boolean: 0 or 1
  JSON_INT = 2,     // number
  JSON_STRING = 3,  // string, owned
  JSON_ARRAY = 4,   // members, keys null
  JSON_OBJECT = 5,  // members
};

struct JsonValue;

// One array item or object member.
struct JsonMember {
  char *key;  // owned; null for array items
  JsonValue *value;
  JsonMember *next;
};

struct JsonValue {
  int32_t kind;  // JsonKind
  union {
    int32_t boolean;
    int32_t number;
    char *string;
    JsonMember *members;
  };
  JsonMember *last;  // last member of an array or object, so appends take constant time
};

// A (key, value) pair for JsonObjectOf; the value is taken over.
struct JsonField {
  const char *key;
  JsonValue *value;
};

JsonValue *JsonNull();
JsonValue *JsonBool(int32_t flag);
JsonValue *JsonInt(int32_t value);
JsonValue *JsonString(const char *text);        // null gives ""
JsonValue *JsonStringOrNull(const char *text);  // null gives a null value
JsonValue *JsonEmptyArray();
JsonValue *JsonEmptyObject();
JsonValue *JsonObjectOf(const JsonField *fields, int32_t count);
JsonValue *JsonArrayOf(JsonValue *const *values, int32_t count);

// Replaces the value of the first member with this key (dropping later ones
// with the same key), or appends a member with a copy of the key.
void JsonObjectSet(JsonValue *object, const char *key, JsonValue *value);
void JsonArrayAppend(JsonValue *array, JsonValue *value);
void JsonFree(JsonValue *value);  // null is fine

// Two-space indentation, no line feed at the end.
void JsonPrint(FILE *out, const JsonValue *value);
void JsonPrintValue(FILE *out, const JsonValue *value, int32_t level);
void JsonPrintString(FILE *out, const char *text);  // escaped, without quotes
void JsonPrintMembers(FILE *out, const JsonMember *members, int32_t level, bool withKeys);
