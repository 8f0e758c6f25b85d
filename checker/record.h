// Worker records: the binary file through which a worker hands its findings
// to the checker.
//
// Each record is seven length-prefixed strings (kind, file, function, spec,
// derived-from, canonical, signature; a 32-bit little-endian length and then
// the bytes, no terminator) followed by line, implementation and storage as
// 32-bit little-endian integers. The file ends with a "done" record. The byte
// order is fixed whatever the host, so records never depend on where they
// were written.
#pragma once

#include <cstdint>
#include <cstdio>

// The longest string a reader accepts; a longer length field means the file
// is damaged.
constexpr uint32_t kRecordStringLimit = 67108864;

struct WorkerRecord {
  char *kind;  // "file", "function", "spec" or "done"
  char *file;  // the file read, or the file of the declaration
  char *function;
  char *spec;          // "" for the unnamed specification
  char *derived_from;  // "" when none
  char *canonical;     // "" for a name-only specification
  char *signature;
  int32_t line;
  int32_t implementation;  // 1 for a function definition
  int32_t storage;         // 0 none, 1 extern, 2 static
  // Checker side only (neither written nor read):
  const char *unit;  // borrowed: the translation unit whose worker wrote it
  char *scope_key;   // owned; null until the coverage check computes it
};

// A growable table of owned records: capacity 64, then doubling.
struct WorkerRecordTable {
  WorkerRecord **items;
  int32_t count;
  int32_t capacity;
};

// A new record; every string is copied, and null strings become "".
WorkerRecord *WorkerRecordNew(const char *kind, const char *file, const char *function,
                              const char *spec, const char *derived_from, const char *canonical,
                              const char *signature, int32_t line, int32_t implementation,
                              int32_t storage);
void WorkerRecordFree(WorkerRecord *record);  // null is fine

void WorkerRecordTableAppend(WorkerRecordTable *table, WorkerRecord *record);  // takes ownership
void WorkerRecordTableClear(WorkerRecordTable *table);  // frees every record and the array

// Writes one record, flushing the stream after the "done" record (the one
// that completes a file) and when flush is set; a failed write ends the
// process with "Cannot write varnel worker output".
void write_worker_record(FILE *out, const WorkerRecord *record, bool flush = false);

// Reads records up to and including the first "done" record, appending all
// but "done" to table. Returns true only when "done" was read in full; on
// false the caller drops what was appended. Bytes behind "done" are not read.
bool read_worker_records(FILE *in, WorkerRecordTable *table);
