/*
 * Builds JSON values through the constructors and setters, prints them into strings and compares
 * the text byte for byte. Containers hold the very pointers they are given, so a test frees only
 * the outermost value, yet may still use an inner one until then. Object members and array items
 * share one linked list, which some tests walk or alter directly. Misuse ends the process, so
 * those calls run in a child whose exit code and output are checked.
 */
#include "common/json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "common/diag.h"
#include "tests/common/child_run.h"
#include "tests/common/printed.h"

namespace {

// The result has no newline at the end; the expected texts stop at the last brace, bracket or
// scalar.
std::string Print(const JsonValue *v) {
  return PrintedText([&](FILE *out) { JsonPrint(out, v); });
}

// Gives the escaped text without surrounding quotes: abc comes back as abc, whereas printing a
// string value adds them.
std::string Escaped(const char *text) {
  return PrintedText([&](FILE *out) { JsonPrintString(out, text); });
}

TEST(JsonTest, ExampleObjectPrintsByteForByte) {
  JsonValue *items[] = {JsonBool(1), JsonNull()};
  JsonField fields[] = {{"a", JsonInt(1)}, {"b", JsonArrayOf(items, 2)}};
  JsonValue *v = JsonObjectOf(fields, 2);
  EXPECT_EQ(Print(v),
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": [\n"
            "    true,\n"
            "    null\n"
            "  ]\n"
            "}");
  JsonFree(v);
}

// All values are created when the table is initialised, so each pass frees its own. JsonBool takes
// any int, and 7 prints as true. For null text JsonString gives an empty string, while
// JsonStringOrNull gives null.
TEST(JsonTest, Scalars) {
  struct ScalarCase {
    const char *name;
    JsonValue *value;
    const char *want;
  };
  const ScalarCase cases[] = {
      {"Null", JsonNull(), "null"},
      {"True", JsonBool(7), "true"},
      {"False", JsonBool(0), "false"},
      {"Int", JsonInt(-42), "-42"},
      {"IntMin", JsonInt(INT32_MIN), "-2147483648"},
      {"String", JsonString("x"), "\"x\""},
      {"StringOfNull", JsonString(nullptr), "\"\""},
      {"StringOrNullOfNull", JsonStringOrNull(nullptr), "null"},
      {"StringOrNullOfText", JsonStringOrNull("t"), "\"t\""},
      {"EmptyArray", JsonEmptyArray(), "[]"},
      {"EmptyObject", JsonEmptyObject(), "{}"},
      {"ArrayOfNothing", JsonArrayOf(nullptr, 0), "[]"},
      {"ObjectOfNothing", JsonObjectOf(nullptr, 0), "{}"},
  };
  for (const ScalarCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Print(c.value), c.want);
    JsonFree(c.value);
  }
  // Freeing null must be harmless.
  JsonFree(nullptr);
}

TEST(JsonTest, NestingIndentsTwoBlanksPerLevel) {
  JsonValue *inner = JsonEmptyObject();
  JsonObjectSet(inner, "k", JsonEmptyArray());
  JsonValue *array = JsonEmptyArray();
  JsonArrayAppend(array, inner);
  JsonValue *outer = JsonEmptyObject();
  JsonObjectSet(outer, "list", array);
  EXPECT_EQ(Print(outer),
            "{\n"
            "  \"list\": [\n"
            "    {\n"
            "      \"k\": []\n"
            "    }\n"
            "  ]\n"
            "}");
  // The level sets the indent of what follows the opening brace, not of the brace itself, which
  // the caller has already placed. At level 2 the member gets (2 + 1) * 2 = 6 blanks and the
  // closing brace 2 * 2 = 4.
  std::string atLevel = PrintedText([&](FILE *out) { JsonPrintValue(out, inner, 2); });
  EXPECT_EQ(atLevel, "{\n      \"k\": []\n    }");
  JsonFree(outer);
}

TEST(JsonTest, EscapeTable) {
  struct EscapeCase {
    const char *name;
    const char *text;
    const char *want;
  };
  const EscapeCase cases[] = {
      {"Null", nullptr, ""},
      {"Plain", "abc", "abc"},
      {"Controls", "\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
      {"QuoteAndBackslash", "\"\\", "\\\"\\\\"},
      {"OtherControls", "\x01\x1f\x0b", "\\u0001\\u001f\\u000b"},
      {"DeleteUnchanged", "\x7f", "\x7f"},
      {"SlashUnchanged", "a/b", "a/b"},
      {"PartExample", "\t\"\x01\xc3\xa9", "\\t\\\"\\u0001\xc3\xa9"},
      {"ThreeAndFourByteLetters", "\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"LowestAndHighest", "\xc2\x80\xf4\x8f\xbf\xbf", "\xc2\x80\xf4\x8f\xbf\xbf"},
  };
  for (const EscapeCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Escaped(c.text), c.want);
  }
}

// A cut-off but so far valid sequence becomes one replacement character; a byte that can't start
// or continue one gets its own. So f0 9f 98 before a quote gives one, and the quote is still
// escaped, while e0 80 af gives three because 80 may not follow e0. In e2 c3 a9 only e2 is
// replaced, since c3 starts a new letter.
TEST(JsonTest, IllFormedUtf8BecomesReplacementCharacters) {
  const std::string fffd = "\xef\xbf\xbd";
  struct Utf8Case {
    const char *name;
    const char *text;
    std::string want;
  };
  const Utf8Case cases[] = {
      {"LoneContinuation", "a\x80z", "a" + fffd + "z"},
      {"Latin1Byte", "caf\xe9", "caf" + fffd},
      {"OverlongTwoByte", "\xc0\xaf", fffd + fffd},
      {"OverlongThreeByte", "\xe0\x80\xaf", fffd + fffd + fffd},
      {"Surrogate", "\xed\xa0\x80", fffd + fffd + fffd},
      {"AboveU10FFFF", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"InvalidLead", "\xf5\xff", fffd + fffd},
      {"TruncatedAtEnd", "x\xe2\x82", "x" + fffd},
      {"TruncatedBeforeAscii", "\xf0\x9f\x98\"", fffd + "\\\""},
      {"TruncatedBeforeLetter", "\xe2\xc3\xa9", fffd + "\xc3\xa9"},
  };
  for (const Utf8Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Escaped(c.text), c.want);
  }
}

TEST(JsonTest, KeysAreEscaped) {
  JsonValue *v = JsonEmptyObject();
  JsonObjectSet(v, "a\"b\n", JsonInt(1));
  EXPECT_EQ(Print(v), "{\n  \"a\\\"b\\n\": 1\n}");
  JsonFree(v);
}

TEST(JsonTest, ObjectSetReplacesInPlaceAndDropsDuplicates) {
  JsonValue *v = JsonEmptyObject();
  JsonObjectSet(v, "x", JsonInt(1));
  JsonObjectSet(v, "y", JsonInt(2));
  JsonObjectSet(v, "z", JsonInt(3));
  JsonObjectSet(v, "x", JsonString("new"));  // keeps its first place
  EXPECT_EQ(Print(v), "{\n  \"x\": \"new\",\n  \"y\": 2,\n  \"z\": 3\n}");

  // A key that occurs twice (built by hand: JsonObjectSet never makes one)
  // ends as one member at its first position.
  JsonMember *dup = static_cast<JsonMember *>(malloc(sizeof(JsonMember)));
  // Node and key are on the heap, since a stack node or a literal key could not be passed to free.
  dup->key = strdup("y");
  dup->value = JsonInt(99);
  dup->next = nullptr;
  // The list is x, y, z at this point, so three steps reach the end and make it x, y, z, y.
  v->members->next->next->next = dup;
  // The first y takes the new value and the second, holding 99, disappears, so y prints once,
  // between x and z.
  JsonObjectSet(v, "y", JsonBool(1));
  EXPECT_EQ(Print(v), "{\n  \"x\": \"new\",\n  \"y\": true,\n  \"z\": 3\n}");

  JsonValue *same = v->members->value;
  JsonObjectSet(v, "x", same);  // setting the value it already holds frees nothing
  EXPECT_EQ(Print(v), "{\n  \"x\": \"new\",\n  \"y\": true,\n  \"z\": 3\n}");
  // The dropped duplicate was the last member: a new key still goes at the end.
  JsonObjectSet(v, "w", JsonNull());
  EXPECT_EQ(Print(v), "{\n  \"x\": \"new\",\n  \"y\": true,\n  \"z\": 3,\n  \"w\": null\n}");
  JsonFree(v);
}

// The large count also makes a slow append noticeable: walking the list from its head each time
// would cost about 1.25 billion node visits for 50000 items.
TEST(JsonTest, ArrayAppendKeepsOrderOverManyItems) {
  JsonValue *a = JsonEmptyArray();
  const int n = 50000;
  for (int i = 0; i < n; i++) JsonArrayAppend(a, JsonInt(i));
  int want = 0;
  for (const JsonMember *m = a->members; m != nullptr; m = m->next) {
    // Stops at the first mismatch instead of reporting up to 50000 of them. Since want also counts
    // the items visited, the check after the loop catches a list that ends early.
    ASSERT_EQ(m->value->number, want++);
  }
  EXPECT_EQ(want, n);
  JsonFree(a);
}

// Fields are applied in order as if set one by one: the second k overwrites 1 with 3 but keeps the
// first position, ahead of m.
TEST(JsonTest, ObjectOfUsesSetSemantics) {
  JsonField fields[] = {{"k", JsonInt(1)}, {"m", JsonInt(2)}, {"k", JsonInt(3)}};
  JsonValue *v = JsonObjectOf(fields, 3);
  EXPECT_EQ(Print(v), "{\n  \"k\": 3,\n  \"m\": 2\n}");
  JsonFree(v);
}

TEST(JsonDeathTest, MisuseMessages) {
  struct MisuseCase {
    const char *name;
    // The calls are stored, not made, while the table is built; each one runs later in its own
    // child.
    std::function<void()> misuse;
    const char *message;
  };
  const MisuseCase cases[] = {
      {"ObjectOfNullFields", [] { JsonObjectOf(nullptr, 1); },
       "JsonObjectOf received NULL fields with non-zero count"},
      {"ObjectOfNullKey",
       [] {
         JsonField f[] = {{nullptr, JsonNull()}};
         JsonObjectOf(f, 1);
       },
       "JsonObjectOf received a field with NULL key"},
      {"ObjectOfNullValue",
       [] {
         JsonField f[] = {{"k", nullptr}};
         JsonObjectOf(f, 1);
       },
       "JsonObjectOf received a field with NULL value for key `k`"},
      {"SetNullObject", [] { JsonObjectSet(nullptr, "k", nullptr); },
       "JsonObjectSet received NULL object"},
      {"SetOnArray",
       [] {
         // The value passed is null too, yet the container message is expected, so the container's
         // kind must be checked before the value. The other cases fix the rest of the order:
         // object, kind, key, value.
         static JsonValue array{JSON_ARRAY, {}, nullptr};
         JsonObjectSet(&array, "k", nullptr);
       },
       "JsonObjectSet expected JSON_OBJECT container"},
      {"SetNullKey",
       [] {
         static JsonValue object{JSON_OBJECT, {}, nullptr};
         JsonObjectSet(&object, nullptr, nullptr);
       },
       "JsonObjectSet received NULL key"},
      {"SetNullValue",
       [] {
         static JsonValue object{JSON_OBJECT, {}, nullptr};
         JsonObjectSet(&object, "name", nullptr);
       },
       "JsonObjectSet received NULL value for key `name`"},
      {"ArrayOfNullItems", [] { JsonArrayOf(nullptr, 2); },
       "JsonArrayOf received NULL items with non-zero count"},
      {"ArrayOfNullEntry",
       [] {
         JsonValue *items[] = {nullptr};
         // The message names JsonArrayAppend because the entries are added through it.
         JsonArrayOf(items, 1);
       },
       "JsonArrayAppend received NULL value"},
      {"AppendNullArray", [] { JsonArrayAppend(nullptr, nullptr); },
       "JsonArrayAppend received NULL array"},
      {"AppendToObject",
       [] {
         static JsonValue object{JSON_OBJECT, {}, nullptr};
         // As with objects, the wrong kind must be reported ahead of the null value.
         JsonArrayAppend(&object, nullptr);
       },
       "JsonArrayAppend expected JSON_ARRAY container"},
      {"AppendNullValue",
       [] {
         static JsonValue array{JSON_ARRAY, {}, nullptr};
         JsonArrayAppend(&array, nullptr);
       },
       "JsonArrayAppend received NULL value"},
      {"PrintNullStream",
       [] {
         static JsonValue null{JSON_NULL, {}, nullptr};
         JsonPrint(nullptr, &null);
       },
       "JsonPrint received NULL output stream"},
      {"PrintNullValue", [] { JsonPrint(stdout, nullptr); }, "JsonPrintValue received NULL value"},
      {"PrintInvalidKind",
       [] {
         // A kind that no constructor makes, set by filling the struct directly; the number must
         // appear in the message.
         static JsonValue bad{17, {}, nullptr};
         JsonPrintValue(stdout, &bad, 0);
       },
       "JsonPrintValue received invalid JSON kind 17"},
  };
  for (const MisuseCase &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild([&] { c.misuse(); });
    EXPECT_EQ(r.exitCode, 1);
    // The whole error output is compared, so any extra line fails the case as well.
    EXPECT_EQ(r.err, std::string("fatal error: ") + c.message + "\n");
  }
}

// With JsonOutput set, the same failure is reported as a JSON object on standard output and
// standard error stays empty. The flag is set inside the child, so later tests keep their mode.
TEST(JsonDeathTest, MisuseIsOfKindSymexec) {
  ChildResult r = RunInChild([] {
    JsonOutput = 1;
    JsonObjectSet(nullptr, "k", nullptr);
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "");
  // Only fragments are searched for, so other fields of the report may change freely; the spacing
  // after the colon may not.
  EXPECT_NE(r.out.find("\"kind\": \"symexec\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"message\": \"fatal error: JsonObjectSet received NULL object\""),
            std::string::npos);
}

}  // namespace
