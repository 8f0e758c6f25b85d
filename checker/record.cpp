/*
 * Serializes worker records to a stream and reads them back into a table. Writing and reading
 * mirror each other field by field, so the order in write_worker_record and the order in
 * ReadRecord form one format and must change together. A failed write ends the process at once,
 * while a failed read returns false or null up the call chain, freeing the partly read record on
 * the way. Records own their strings, and a table owns its records.
 */
#include "checker/record.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/memory.h"

namespace {

// Shifts make the byte order independent of the host: 258 is written as the bytes 2, 1, 0, 0.
void PutU32(unsigned char *out, uint32_t value) {
  out[0] = static_cast<unsigned char>(value);
  out[1] = static_cast<unsigned char>(value >> 8);
  out[2] = static_cast<unsigned char>(value >> 16);
  out[3] = static_cast<unsigned char>(value >> 24);
}

// Each byte is widened to uint32_t before shifting, because a byte of 128 or more shifted left by
// 24 as a plain int would not fit.
uint32_t GetU32(const unsigned char *in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

[[noreturn]] void WriteFailed() { FatalError("Cannot write varnel worker output"); }

void WriteBytes(FILE *out, const void *bytes, size_t n) {
  if (n != 0 && fwrite(bytes, 1, n, out) != n) WriteFailed();
}

// A null string is written like "", as a zero length; WriteBytes then skips the body, so the null
// pointer never reaches fwrite.
void WriteString(FILE *out, const char *s) {
  size_t n = s == nullptr ? 0 : strlen(s);
  if (n > UINT32_MAX) WriteFailed();
  unsigned char length[4];
  PutU32(length, static_cast<uint32_t>(n));
  WriteBytes(out, length, 4);
  WriteBytes(out, s, n);
}

// Negative values travel as their two's complement bits: -1 becomes four 0xFF bytes, which ReadInt
// casts back to -1.
void WriteInt(FILE *out, int32_t value) {
  unsigned char bytes[4];
  PutU32(bytes, static_cast<uint32_t>(value));
  WriteBytes(out, bytes, 4);
}

bool ReadU32(FILE *in, uint32_t *value) {
  unsigned char bytes[4];
  if (fread(bytes, 1, 4, in) != 4) return false;
  *value = GetU32(bytes);
  return true;
}

// A new string of the next length-prefixed field, or null when the file ends
// early or the length is beyond the limit.
char *ReadString(FILE *in) {
  uint32_t n;
  // The length is checked before anything is allocated, so a damaged field cannot ask for
  // gigabytes. A length equal to the limit is still accepted.
  if (!ReadU32(in, &n) || n > kRecordStringLimit) return nullptr;
  char *s = static_cast<char *>(xmalloc(static_cast<size_t>(n) + 1));
  if (n != 0 && fread(s, 1, n, in) != n) {
    free(s);
    return nullptr;
  }
  s[n] = '\0';
  return s;
}

bool ReadInt(FILE *in, int32_t *value) {
  uint32_t u;
  if (!ReadU32(in, &u)) return false;
  *value = static_cast<int32_t>(u);
  return true;
}

// Reads one whole record; null when the file is incomplete.
WorkerRecord *ReadRecord(FILE *in) {
  auto *r = static_cast<WorkerRecord *>(xmalloc(sizeof(WorkerRecord)));
  // Zeroing lets WorkerRecordFree release a record whose later strings were never read, and leaves
  // the checker-only fields null.
  memset(r, 0, sizeof(*r));
  // This order is the file format and has to match the WriteString calls in write_worker_record.
  char **fields[] = {&r->kind,         &r->file,      &r->function, &r->spec,
                     &r->derived_from, &r->canonical, &r->signature};
  for (char **field : fields) {
    *field = ReadString(in);
    if (*field == nullptr) {
      WorkerRecordFree(r);
      return nullptr;
    }
  }
  if (!ReadInt(in, &r->line) || !ReadInt(in, &r->implementation) || !ReadInt(in, &r->storage)) {
    WorkerRecordFree(r);
    return nullptr;
  }
  return r;
}

}  // namespace

WorkerRecord *WorkerRecordNew(const char *kind, const char *file, const char *function,
                              const char *spec, const char *derived_from, const char *canonical,
                              const char *signature, int32_t line, int32_t implementation,
                              int32_t storage) {
  auto *r = static_cast<WorkerRecord *>(xmalloc(sizeof(WorkerRecord)));
  memset(r, 0, sizeof(*r));
  r->kind = xstrdup(kind ? kind : "");
  r->file = xstrdup(file ? file : "");
  r->function = xstrdup(function ? function : "");
  r->spec = xstrdup(spec ? spec : "");
  r->derived_from = xstrdup(derived_from ? derived_from : "");
  r->canonical = xstrdup(canonical ? canonical : "");
  r->signature = xstrdup(signature ? signature : "");
  r->line = line;
  r->implementation = implementation;
  r->storage = storage;
  return r;
}

// Works on partly filled records too, since free accepts null. The unit pointer is borrowed and so
// is not freed here.
void WorkerRecordFree(WorkerRecord *record) {
  if (record == nullptr) return;
  free(record->kind);
  free(record->file);
  free(record->function);
  free(record->spec);
  free(record->derived_from);
  free(record->canonical);
  free(record->signature);
  free(record->scope_key);
  free(record);
}

// Expects a table that began zeroed, so that the first append allocates through xrealloc on null.
// Growth moves only the array of pointers; record addresses stay valid. The 65th append, for
// example, raises the capacity from 64 to 128.
void WorkerRecordTableAppend(WorkerRecordTable *table, WorkerRecord *record) {
  if (table->count == table->capacity) {
    int32_t capacity = table->capacity == 0 ? 64 : table->capacity * 2;
    table->items = static_cast<WorkerRecord **>(
        xrealloc(table->items, static_cast<size_t>(capacity) * sizeof(WorkerRecord *)));
    table->capacity = capacity;
  }
  table->items[table->count++] = record;
}

// Resets the fields as well, so the table can be appended to or cleared again.
void WorkerRecordTableClear(WorkerRecordTable *table) {
  for (int32_t i = 0; i < table->count; i++) WorkerRecordFree(table->items[i]);
  free(table->items);
  table->items = nullptr;
  table->count = 0;
  table->capacity = 0;
}

void write_worker_record(FILE *out, const WorkerRecord *record, bool flush) {
  WriteString(out, record->kind);
  WriteString(out, record->file);
  WriteString(out, record->function);
  WriteString(out, record->spec);
  WriteString(out, record->derived_from);
  WriteString(out, record->canonical);
  WriteString(out, record->signature);
  WriteInt(out, record->line);
  WriteInt(out, record->implementation);
  WriteInt(out, record->storage);
  // The "done" record marks a complete file, so a flush there is enough for
  // the checker, which reads nothing of a file whose worker did not succeed.
  // The worker flushes its first record too (asking here, not by the stream
  // position: ftell costs a system call per record).
  if (ferror(out)) WriteFailed();
  // fwrite may only have filled the stream's buffer, so a full disk can first show up in this
  // flush.
  if ((flush || strcmp(record->kind, "done") == 0) && fflush(out) != 0) WriteFailed();
}

// The end of the file before a "done" record makes ReadRecord return null, so an empty or cut-off
// file gives false.
bool read_worker_records(FILE *in, WorkerRecordTable *table) {
  for (;;) {
    WorkerRecord *r = ReadRecord(in);
    if (r == nullptr) return false;
    if (strcmp(r->kind, "done") == 0) {
      WorkerRecordFree(r);
      return true;
    }
    WorkerRecordTableAppend(table, r);
  }
}
