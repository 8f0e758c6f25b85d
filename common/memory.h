// Allocation, small string helpers and StrBuf.
//
// Allocation never reports failure: running out of memory prints one line on
// standard error and ends the process with status 1. Every string returned by
// these functions is a new allocation that the caller frees with free().
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

void *xmalloc(size_t size);
void *xrealloc(void *block, size_t size);  // size 0 frees the block and returns null

char *xstrdup(const char *s);                 // null gives null
char *xstrndup(const char *bytes, int length);  // exactly length bytes, NULs included
char *xvformat(const char *format, va_list args);
char *xformat(const char *format, ...) __attribute__((format(printf, 1, 2)));

bool StrEndsWith(const char *s, const char *suffix);
bool StrStartsWith(const char *s, const char *prefix);
bool StrEqual(const char *a, const char *b);  // two nulls are equal
// The text as a string ("" for null); the text is freed.
std::string StrTake(char *text);

// A growable NUL-terminated byte string that lives by value. data is null
// until the first append; afterwards data[length] is always NUL.
struct StrBuf {
  char *data;
  uint64_t length;
  uint64_t capacity;
};

StrBuf StrBufNew();
void StrBufInit(StrBuf *buf);  // empties without freeing
void StrBufAppendBytes(StrBuf *buf, const char *bytes, size_t n);
void StrBufAppend(StrBuf *buf, const char *s);
void StrBufAppendChar(StrBuf *buf, char c);
void StrBufAppendOwned(StrBuf *buf, char *s);  // appends, then frees s
void StrBufAppendF(StrBuf *buf, const char *format, ...) __attribute__((format(printf, 2, 3)));
void StrBufAppendV(StrBuf *buf, const char *format, va_list args);
char *StrBufDetach(StrBuf *buf);       // never null; the buffer is left empty
char *StrBufDup(const StrBuf *buf);    // a copy; "" for an empty buffer
const char *StrBufCStr(const StrBuf *buf);  // borrowed; "" for an empty buffer
void StrBufFree(StrBuf *buf);
