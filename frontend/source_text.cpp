#include "frontend/source_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/memory.h"

namespace {

constexpr int kEnd = -1;
constexpr int kReadError = -2;
constexpr size_t kChunkSize = 1 << 16;

// Where the raw bytes come from: a stream (read ahead in chunks, or a byte
// at a time when interactive) or a text in memory.
struct RawSource {
  FILE *in;
  int interactive;
  const char *text;
  size_t size;
  size_t pos;
};

int FillChunk(SourceReader *r, FILE *in) {
  if (r->chunk.size() < kChunkSize) r->chunk.resize(kChunkSize);
  size_t got;
  errno = 0;
  while ((got = fread(r->chunk.data(), 1, r->chunk.size(), in)) == 0 && ferror(in)) {
    if (errno != EINTR) return kReadError;
    errno = 0;
    clearerr(in);
  }
  r->chunk_pos = 0;
  r->chunk_length = got;
  return got == 0 ? kEnd : 0;
}

int RawGet(SourceReader *r, RawSource *src) {
  if (!r->pushed.empty()) {
    char c = r->pushed.back();
    r->pushed.pop_back();
    return static_cast<unsigned char>(c);
  }
  if (src->in == nullptr) {
    return src->pos < src->size ? static_cast<unsigned char>(src->text[src->pos++]) : kEnd;
  }
  if (src->interactive) {
    int c = getc(src->in);
    if (c == EOF) return ferror(src->in) ? kReadError : kEnd;
    return c;
  }
  if (r->chunk_pos == r->chunk_length) {
    int status = FillChunk(r, src->in);
    if (status != 0) return status;
  }
  return static_cast<unsigned char>(r->chunk[r->chunk_pos++]);
}

void Unget(SourceReader *r, int c) { r->pushed.push_back(static_cast<char>(c)); }

bool IsJoinBlank(int c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\0'; }

// After a carriage return: a line feed right behind it belongs to the same
// line end.
int TakeLineFeedAfterReturn(SourceReader *r, RawSource *src) {
  int next = RawGet(r, src);
  if (next == kReadError) return kReadError;
  if (next != kEnd && next != '\n') Unget(r, next);
  return 0;
}

// The next byte of the joined text, kEnd or kReadError.
int NextJoined(SourceReader *r, RawSource *src) {
  for (;;) {
    int c = RawGet(r, src);
    if (c == '\r') {
      if (TakeLineFeedAfterReturn(r, src) == kReadError) return kReadError;
      return '\n';
    }
    if (c != '\\') return c;
    // Blanks after a backslash are rare; a run that no line end follows is
    // given back and read again as text.
    std::vector<char> blanks;
    int next;
    while (IsJoinBlank(next = RawGet(r, src))) blanks.push_back(static_cast<char>(next));
    if (next == '\n' || next == '\r') {
      if (next == '\r' && TakeLineFeedAfterReturn(r, src) == kReadError) return kReadError;
      r->joins.push_back(r->produced);
      continue;
    }
    if (next == kReadError) return kReadError;
    if (next != kEnd) Unget(r, next);
    for (size_t i = blanks.size(); i-- > 0;) Unget(r, blanks[i]);
    return '\\';
  }
}

// Copies the run of bytes of the read-ahead chunk that need no joining (no
// backslash, no carriage return) into buffer, at most max; their count.
int CopyPlainRun(SourceReader *r, char *buffer, int max) {
  const char *p = r->chunk.data() + r->chunk_pos;
  size_t avail = std::min(r->chunk_length - r->chunk_pos, static_cast<size_t>(max));
  // Two library scans find the first byte of either kind faster than one
  // loop over the bytes.
  size_t k = avail;
  if (const void *at = memchr(p, '\\', k)) k = static_cast<size_t>(static_cast<const char *>(at) - p);
  if (const void *at = memchr(p, '\r', k)) k = static_cast<size_t>(static_cast<const char *>(at) - p);
  memcpy(buffer, p, k);
  r->chunk_pos += k;
  r->produced += static_cast<int64_t>(k);
  return static_cast<int>(k);
}

}  // namespace

SourceReader *SourceReaderNew() { return new SourceReader(); }

void SourceReaderFree(SourceReader *reader) { delete reader; }

int SourceReaderRead(SourceReader *reader, FILE *in, char *buffer, int max, int interactive) {
  RawSource src{in, interactive, nullptr, 0, 0};
  int n = 0;
  while (n < max) {
    // Most of a file needs no joining: such runs of the chunk are copied
    // whole, and only a backslash or a carriage return goes byte by byte.
    if (!interactive && reader->pushed.empty() && reader->chunk_pos < reader->chunk_length) {
      int copied = CopyPlainRun(reader, buffer + n, max - n);
      n += copied;
      if (copied > 0) continue;
    }
    int c = NextJoined(reader, &src);
    if (c == kReadError) return -1;
    if (c == kEnd) break;
    buffer[n++] = static_cast<char>(c);
    reader->produced++;
    if (interactive && c == '\n') break;
  }
  return n;
}

size_t SourceReaderJoinIndex(const SourceReader *reader, int64_t offset) {
  auto at = std::lower_bound(reader->joins.begin(), reader->joins.end(), offset);
  return static_cast<size_t>(at - reader->joins.begin());
}

char *SourceTextJoin(const char *text, size_t size, size_t *joined_size) {
  SourceReader reader;
  RawSource src{nullptr, 0, text, size, 0};
  // Joining never lengthens the text.
  char *out = static_cast<char *>(xmalloc(size + 1));
  size_t n = 0;
  for (int c; (c = NextJoined(&reader, &src)) >= 0;) out[n++] = static_cast<char>(c);
  out[n] = '\0';
  if (joined_size != nullptr) *joined_size = n;
  return out;
}
