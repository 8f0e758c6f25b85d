// The text that C reads from the bytes of a source file.
//
// Before anything is scanned, every line end (a line feed, a carriage return
// and line feed, or a lone carriage return) becomes one line feed, and every
// backslash that ends a line is removed together with that line end. Blanks
// (space, tab, form feed, vertical tab, NUL) may stand between the backslash
// and the line end, as gcc and clang take them. Comments, directives,
// literals and annotations are all read from the joined text, so that they
// end where the compiler's do.
//
// A join removes a line end, so the reader keeps the offset in the joined
// text of every join it made: the scanner counts one physical line for each
// join it passes, and positions stay those of the file's own lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

struct SourceReader {
  // Offsets in the joined text of the byte that follows each join,
  // ascending; two joins in a row share one offset.
  std::vector<int64_t> joins;
  int64_t produced = 0;     // joined bytes handed out so far
  int64_t match_start = 0;  // offset of the scanner's current match
  int64_t next_match = 0;   // offset where the scanner's next match starts
  int64_t joins_counted_at = -1;  // the match start whose joins were counted
  std::vector<char> pushed;  // raw bytes given back, the last one read first
  std::vector<char> chunk;   // raw bytes read ahead from the stream
  size_t chunk_pos = 0;
  size_t chunk_length = 0;
};

SourceReader *SourceReaderNew();
void SourceReaderFree(SourceReader *reader);  // null is fine

// Fills buffer with up to max bytes of joined text read from in; 0 at the
// end of input, -1 on a read error. Interactive reads stop after a line
// feed (a join reads on into the next line).
int SourceReaderRead(SourceReader *reader, FILE *in, char *buffer, int max, int interactive);

// Index of the first join at or after offset (joins.size() when none).
size_t SourceReaderJoinIndex(const SourceReader *reader, int64_t offset);

// The joined text of size bytes of text, as a new NUL-terminated string
// (*joined_size gets its length without the NUL); no positions are kept.
char *SourceTextJoin(const char *text, size_t size, size_t *joined_size);
