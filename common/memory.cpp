/*
 * Wraps the C allocator and builds string copies, formatted text and StrBuf on it. xmalloc and
 * xrealloc run the failure hook and then report the fatal error, so the code above them uses their
 * results unchecked. Formatted appends pass through xvformat to StrBufAppendOwned and on to
 * StrBufAppendBytes, which makes room before it writes. An append that adds bytes restores the
 * terminator at data[length].
 */
#include "common/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/diag.h"

void *xmalloc(size_t size) {
  void *p = malloc(size);
  // malloc(0) may return null without having failed, so a null counts as exhaustion only for a
  // nonzero size.
  if (p == nullptr && size != 0) {
    RunAllocFailureHook();
    FatalOutOfMemory("xmalloc", size);
  }
  return p;
}

void *xrealloc(void *block, size_t size) {
  // Handled apart because realloc with size 0 may return null, which the check below would take
  // for a failure.
  if (size == 0) {
    free(block);
    return nullptr;
  }
  void *p = realloc(block, size);
  if (p == nullptr) {
    RunAllocFailureHook();
    FatalOutOfMemory("xrealloc", size);
  }
  return p;
}

char *xstrdup(const char *s) {
  if (s == nullptr) return nullptr;
  size_t n = strlen(s) + 1;
  char *copy = static_cast<char *>(xmalloc(n));
  memcpy(copy, s, n);
  return copy;
}

char *xstrndup(const char *bytes, int length) {
  if (length < 0) FatalInternalError("Cannot create string with negative length %d", length);
  // Null with length 0 is accepted and gives an empty string.
  if (bytes == nullptr && length > 0)
    FatalInternalError("Cannot create string from NULL with length %d", length);
  char *copy = static_cast<char *>(xmalloc(static_cast<size_t>(length) + 1));
  if (length > 0) memcpy(copy, bytes, static_cast<size_t>(length));
  copy[length] = '\0';
  return copy;
}

char *xvformat(const char *format, va_list args) {
  if (format == nullptr) FatalInternalError("Cannot format string with NULL format");
  va_list measure;
  // vsnprintf consumes the list it is given, so the measuring and the writing pass each walk their
  // own copy of args.
  va_copy(measure, args);
  int n = vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n < 0) FatalInternalError("Formatting string failed");
  // n leaves out the terminator: "abc" measures 3 and needs 4 bytes.
  char *text = static_cast<char *>(xmalloc(static_cast<size_t>(n) + 1));
  va_list write;
  va_copy(write, args);
  int written = vsnprintf(text, static_cast<size_t>(n) + 1, format, write);
  va_end(write);
  if (written < 0) {
    free(text);
    FatalInternalError("Formatting string failed");
  }
  return text;
}

char *xformat(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = xvformat(format, args);
  va_end(args);
  return text;
}

bool StrEndsWith(const char *s, const char *suffix) {
  if (s == nullptr || suffix == nullptr) return false;
  size_t n = strlen(s), m = strlen(suffix);
  // The length test comes first, since s + n - m would point before s for a longer suffix. For
  // "x.lean" and ".lean", n is 6 and m is 5, so the comparison starts at s + 1.
  return n >= m && memcmp(s + n - m, suffix, m) == 0;
}

bool StrStartsWith(const char *s, const char *prefix) {
  if (s == nullptr || prefix == nullptr) return false;
  return strncmp(s, prefix, strlen(prefix)) == 0;
}

bool StrEqual(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return strcmp(a, b) == 0;
}

StrBuf StrBufNew() { return StrBuf{nullptr, 0, 0}; }

void StrBufInit(StrBuf *buf) {
  if (buf != nullptr) *buf = StrBufNew();
}

namespace {

// StrBufEnsureCapacity when the room is short.
[[gnu::noinline]] void StrBufGrow(StrBuf *buf, uint64_t n) {
  if (buf == nullptr) FatalSyntaxError("StrBufEnsureCapacity: null buffer");
  // Rearranged so that the test itself cannot wrap; after it, length + n + 1 fits in 64 bits.
  if (n > UINT64_MAX - 1 - buf->length) FatalSyntaxError("StrBufEnsureCapacity: size overflow");
  uint64_t needed = buf->length + n + 1;
  if (buf->capacity >= needed) return;
  uint64_t candidate = buf->capacity == 0 ? 64 : buf->capacity;
  while (candidate < needed) {
    // Doubling a value with its top bit set would wrap to 0 and the loop would never end, so the
    // exact size is taken. Normally a capacity of 64 with 200 needed goes to 128, then 256.
    if (candidate & (UINT64_C(1) << 63)) {
      candidate = needed;
      break;
    }
    candidate *= 2;
  }
  buf->data = static_cast<char *>(xrealloc(buf->data, candidate));
  buf->capacity = candidate;
}

// Makes room for n more bytes and the terminator: 64 bytes first, then
// doubling. Appends are many and small, so the check that there is room
// already is all most of them pay.
void StrBufEnsureCapacity(StrBuf *buf, uint64_t n) {
  // Strictly less, to keep a byte for the terminator: with capacity 64 and length 60, 3 more bytes
  // fit but 4 go to StrBufGrow. A new buffer has 0 - 0 room, so even n = 0 grows it. The
  // subtraction relies on length never exceeding capacity.
  if (buf != nullptr && n < buf->capacity - buf->length) return;
  StrBufGrow(buf, n);
}

}  // namespace

void StrBufAppendBytes(StrBuf *buf, const char *bytes, size_t n) {
  if (bytes == nullptr || n == 0) return;
  // The source may lie inside the buffer itself; keep its offset across the reallocation.
  const char *old = buf != nullptr ? buf->data : nullptr;
  bool inside = old != nullptr && bytes >= old && bytes < old + buf->capacity;
  size_t offset = inside ? static_cast<size_t>(bytes - old) : 0;
  StrBufEnsureCapacity(buf, n);
  // Growing may have moved the block and freed the old one, so the source is found again from its
  // offset.
  if (inside) bytes = buf->data + offset;
  memmove(buf->data + buf->length, bytes, n);
  buf->length += n;
  buf->data[buf->length] = '\0';
}

void StrBufAppend(StrBuf *buf, const char *s) {
  if (s == nullptr) return;
  StrBufAppendBytes(buf, s, strlen(s));
}

void StrBufAppendChar(StrBuf *buf, char c) {
  StrBufEnsureCapacity(buf, 1);
  buf->data[buf->length++] = c;
  buf->data[buf->length] = '\0';
}

void StrBufAppendOwned(StrBuf *buf, char *s) {
  StrBufAppend(buf, s);
  free(s);
}

void StrBufAppendV(StrBuf *buf, const char *format, va_list args) {
  if (format == nullptr) return;
  // The text is complete before the buffer is touched, so the arguments may point into the buffer
  // itself.
  StrBufAppendOwned(buf, xvformat(format, args));
}

void StrBufAppendF(StrBuf *buf, const char *format, ...) {
  va_list args;
  va_start(args, format);
  StrBufAppendV(buf, format, args);
  va_end(args);
}

char *StrBufDetach(StrBuf *buf) {
  if (buf == nullptr || buf->data == nullptr) return xstrdup("");
  // Ownership passes to the caller; resetting the buffer keeps a later StrBufFree from freeing the
  // same block.
  char *s = buf->data;
  *buf = StrBufNew();
  return s;
}

char *StrBufDup(const StrBuf *buf) {
  if (buf == nullptr || buf->data == nullptr) return xstrdup("");
  char *copy = static_cast<char *>(xmalloc(buf->length + 1));
  // Copies by length, terminator included, so NULs inside the text survive.
  memcpy(copy, buf->data, buf->length + 1);
  return copy;
}

const char *StrBufCStr(const StrBuf *buf) {
  if (buf == nullptr || buf->data == nullptr) return "";
  return buf->data;
}

void StrBufFree(StrBuf *buf) {
  if (buf == nullptr) return;
  free(buf->data);
  *buf = StrBufNew();
}

std::string StrTake(char *text) {
  // The copy must precede the free, and it ends at the first NUL.
  std::string s = text != nullptr ? text : "";
  free(text);
  return s;
}
