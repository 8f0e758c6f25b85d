/*
 * Reports errors and warnings and keeps the source position they refer to. Formatted raisers
 * funnel into FatalErrorKindAtV or WarningKindAtV, where Locate builds the text and fills the
 * position parts the caller left open from the current location. The text then goes to standard
 * error or, in JSON output, as a Diagnostic record to the installed sink. Hints travel to the sink
 * as records of their own and must be added before the fatal error they explain. Locations live in
 * a record pool and share interned file names, so a location can be copied or freed without
 * touching its name. All of this state is process-wide and held without locking.
 */
#include "common/diag.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/list.h"
#include "common/memory.h"
#include "common/record_pool.h"

int32_t JsonOutput = 0;
int32_t PlainOutput = 0;

char *CurrentFileName = nullptr;
int32_t CurrentLine = 0;
int32_t CurrentColumn = 0;

namespace {

// The location last given to SetCurrentLocation, or null if there was none or it could not be
// allocated. Its file may differ from CurrentFileName, which SetCurrentLocation leaves alone.
SourceLocation *LastSetLocation = nullptr;
FatalErrorHook Hook = nullptr;
FatalOutputHook OutputHook = nullptr;
AllocFailureHook AllocHook = nullptr;
const DiagnosticSink *Sink = nullptr;
// Set while a fatal error is being reported.
bool Reporting = false;

// Takes ownership of d in both cases: the sink receives it, or it is freed here, so callers must
// not use d afterwards.
void SinkAdd(Diagnostic *d) {
  if (Sink != nullptr) {
    Sink->add(d);
  } else {
    DiagnosticFree(d);
  }
}

// Memory held back for reporting that the process ran out of it.
constexpr size_t kOutOfMemoryReserve = size_t{1} << 20;
// Allocated during static initialization, 1 MiB in size. FatalOutOfMemory frees it before building
// its record; if this malloc fails the pointer is null and that free does nothing.
void *OutOfMemoryReserve = malloc(kOutOfMemoryReserve);

// The reporting path allocates on its own, so that running out of memory
// while reporting ends here instead of recursing into the raisers.
[[noreturn]] void OutOfMemory() {
  // Output may be redirected at this point, so the hook has to run before the message is written.
  RunFatalOutputHook();
  fputs("Error: out of memory (DiagnosticMalloc failed)\n", stderr);
  exit(1);
}

void *DiagnosticMalloc(size_t size) {
  void *p = malloc(size);
  if (p == nullptr) OutOfMemory();
  return p;
}

// Null stays null instead of becoming "", which is how a hint's record keeps having no message at
// all.
char *DiagnosticStrdup(const char *s) {
  if (s == nullptr) return nullptr;
  size_t n = strlen(s) + 1;
  char *copy = static_cast<char *>(DiagnosticMalloc(n));
  memcpy(copy, s, n);
  return copy;
}

// The parameter is unsigned because a plain char may be signed: a byte such as 0xc3 would then be
// negative, compare below 0x20 and be taken for a control byte.
bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7f; }

const char *FatalPrefix() {
  return JsonOutput || PlainOutput ? "fatal error: " : "\033[1;31mfatal error: \033[0m";
}

const char *WarningPrefix() {
  return JsonOutput || PlainOutput ? "warning: " : "\033[1;31mwarning: \033[0m";
}

// Only text is owned, and the caller of Locate frees it. The file pointer is borrowed from the
// argument or from CurrentFileName, so it must be used before either goes away.
struct Located {
  char *text;  // the prefix, the message and, outside JSON output, the location
  const char *file;
  int32_t line;
  int32_t column;
};

// Steps shared by errors and warnings: format, prefix, complete the location
// from the current one, and name it on the line unless the report takes it.
Located Locate(const char *prefix, const char *file, int32_t line, int32_t column,
               const char *format, va_list args) {
  char *message = DiagnosticFormatV(format, args);
  // The JSON report escapes its strings itself; a terminal needs it done here.
  if (!JsonOutput) {
    // The message is escaped before the prefix is joined to it, since the coloured prefix contains
    // escape bytes of its own that must reach the terminal unchanged. Line feeds and tabs are kept
    // because messages may span lines.
    char *shown = DiagnosticEscapeControls(message, 1);
    free(message);
    message = shown;
  }
  Located r{DiagnosticConcat(prefix, message), file, line, column};
  free(message);
  // Each part falls back on its own. A line of 0 or less and a negative column mean "not given",
  // while column 0 is a real value and is kept; this is why the raisers without a position pass
  // null, 0 and -1.
  if (r.file == nullptr) r.file = CurrentFileName;
  if (r.line <= 0) r.line = CurrentLine;
  if (r.column < 0) r.column = CurrentColumn;
  if (!JsonOutput) {
    if (r.file != nullptr) {
      // Unlike the message, a file name gets its line feeds and tabs escaped too, so it cannot
      // break the report line.
      char *shown = DiagnosticEscapeControls(r.file, 0);
      r.text = DiagnosticAppendFormat(r.text, " in %s:", shown);
      free(shown);
    }
    // Without a file the position would run into the message's last word.
    if (r.line > 0) {
      r.text = DiagnosticAppendFormat(r.text, r.file != nullptr ? "%d:%d" : " at %d:%d", r.line,
                                      r.column);
    }
  }
  return r;
}

// A hint is recorded as an error with a null message and the text as its single note, placed at
// the current location. DiagnosticAddNote copies the text, so the formatted string is freed here.
void AddHint(const char *format, va_list args) {
  char *hint = DiagnosticFormatV(format, args);
  Diagnostic *d =
      DiagnosticNew(DIAG_ERROR, DIAG_SYNTAX, CurrentFileName, CurrentLine, CurrentColumn, nullptr);
  DiagnosticAddNote(d, hint);
  free(hint);
  SinkAdd(d);
}

const char kEofHint[] =
    "The file ended while the parser was still inside a function or block. Add a closing `}` "
    "for the most recent unmatched `{`, usually after the last statement in that block.\n";
const char kEofMessage[] =
    "Unexpected end of file: expected '}' to close the current function or block";

// The file-name pool: an open-addressed set of owned copies, at most half
// full. It stays reachable from here until the process ends, so the leak
// checker does not count it.
struct FileNamePool {
  const char **slots;  // capacity entries, null when free
  uint32_t capacity;   // a power of two; 0 before the first name
  uint32_t count;
  const char *last;  // the name returned last
};
FileNamePool FileNames = {nullptr, 0, 0, nullptr};

// The pooled copy of CurrentFileName, set with it: most locations name the
// current file, and a pointer compare then answers what strcmp would.
const char *CurrentFileNamePooled = nullptr;

// The pooled name for name, where that is known without reading the text.
const char *KnownPooledName(const char *name) {
  // Compares addresses, not text: only the CurrentFileName pointer itself is translated. Another
  // name, even with equal characters, comes back unchanged and may not be pooled.
  return name != nullptr && name == CurrentFileName ? CurrentFileNamePooled : name;
}

uint32_t FileNameHash(const char *name) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p != 0; p++) {
    h = (h ^ *p) * 16777619u;
  }
  return h;
}

// Doubles the table, or creates it with 16 slots, and places the names again, because a name's
// slot depends on the capacity mask. Only the slot array is replaced; the strings stay where they
// are, so the pointers in locations and in FileNames.last remain valid.
void GrowFileNames() {
  uint32_t capacity = FileNames.capacity == 0 ? 16 : 2 * FileNames.capacity;
  auto *slots = static_cast<const char **>(xmalloc(capacity * sizeof(const char *)));
  for (uint32_t i = 0; i < capacity; i++) slots[i] = nullptr;
  for (uint32_t j = 0; j < FileNames.capacity; j++) {
    const char *name = FileNames.slots[j];
    if (name == nullptr) continue;
    // The mask works as a modulo because the capacity is a power of two. Names in the old table
    // are distinct, so probing looks only for a free slot and needs no strcmp.
    uint32_t i = FileNameHash(name) & (capacity - 1);
    while (slots[i] != nullptr) i = (i + 1) & (capacity - 1);
    slots[i] = name;
  }
  free(FileNames.slots);
  FileNames.slots = slots;
  FileNames.capacity = capacity;
}

}  // namespace

// --- Source locations ---------------------------------------------------------

namespace {

// SetCurrentLocation where the kept location names another file, or none.
[[gnu::noinline]] void KeepLocationInOtherFile(const char *file, int32_t line, int32_t column) {
  const char *kept = LastSetLocation != nullptr ? LastSetLocation->file : nullptr;
  // The caller's pointer test has already failed, but an unpooled name can still have the same
  // text. Comparing the characters here saves replacing the record in that case.
  if (kept != nullptr && file != nullptr && strcmp(kept, file) == 0) {
    LastSetLocation->line = line;
    LastSetLocation->column = column;
    return;
  }
  // Freeing the record first is fine even if file is the kept name, since the pool owns the name
  // and not the record.
  SourceLocationFree(LastSetLocation);
  // A location that cannot be allocated is simply not kept.
  LastSetLocation = SourceLocationNew(file, line, column);
}

}  // namespace

void SetCurrentLocation(const char *file, int32_t line, int32_t column) {
  CurrentLine = line;
  CurrentColumn = column;
  // Turns the CurrentFileName pointer into its pooled copy, which is what the kept location holds.
  // Without this step the pointer test below would fail for the most common argument.
  file = KnownPooledName(file);
  // Called for every token: while the file stays the same, only the position
  // changes, so the kept location is updated in place.
  if (LastSetLocation != nullptr && LastSetLocation->file == file) {
    LastSetLocation->line = line;
    LastSetLocation->column = column;
    return;
  }
  KeepLocationInOtherFile(file, line, column);
}

void SetCurrentLocationFrom(const SourceLocation *loc) {
  if (loc != nullptr) SetCurrentLocation(loc->file, loc->line, loc->column);
}

void SetCurrentFileName(const char *name) {
  // Both copies are made before the old name is freed, so name may be CurrentFileName itself or
  // point into it. The name and its pooled copy have to change together, because KnownPooledName
  // relies on them matching.
  const char *pooled = InternFileName(name);
  char *copy = xstrdup(name);
  free(CurrentFileName);
  CurrentFileName = copy;
  CurrentFileNamePooled = pooled;
}

namespace {

// One unit makes and drops millions of locations, all of one size; the
// general allocator spent a tenth of a run on them. Never freed: the records
// in it may be anywhere until the process ends.
constinit RecordPool Locations = RecordPoolMake(sizeof(SourceLocation), 4096);

// Pass pooled as true only for a pointer that came from InternFileName: it is stored as it is, and
// the pointer comparisons elsewhere count on every stored name being the pool's copy.
SourceLocation *MakeLocation(bool fatal, const char *file, int32_t line, int32_t column,
                             bool pooled = false) {
  void *memory = PooledRecordNew(&Locations, fatal);
  if (memory == nullptr) return nullptr;
  return new (memory) SourceLocation{pooled ? file : InternFileName(file), line, column};
}

}  // namespace

SourceLocation *CopyCurrentLocation() {
  // The kept location's name is pooled already (MakeLocation made it).
  if (LastSetLocation != nullptr) {
    return MakeLocation(false, LastSetLocation->file, LastSetLocation->line,
                        LastSetLocation->column, true);
  }
  return SourceLocationNew(CurrentFileName, CurrentLine, CurrentColumn);
}

SourceLocation *SourceLocationNew(const char *file, int32_t line, int32_t column) {
  return MakeLocation(false, file, line, column);
}

SourceLocation *SourceLocationCopy(const SourceLocation *loc) {
  return loc != nullptr ? MakeLocation(false, loc->file, loc->line, loc->column) : nullptr;
}

SourceLocation *xSourceLocationNew(const char *file, int32_t line, int32_t column) {
  return MakeLocation(true, file, line, column);
}

SourceLocation *xSourceLocationCopy(const SourceLocation *loc) {
  return loc != nullptr ? MakeLocation(true, loc->file, loc->line, loc->column) : nullptr;
}

void SourceLocationFree(SourceLocation *loc) { PooledRecordFree(&Locations, loc); }

// Afterwards *slot holds a record separate from loc. If the copy cannot be allocated, *slot ends
// up null, because the old record has been released by then.
void SourceLocationAssign(SourceLocation **slot, const SourceLocation *loc) {
  SourceLocation *held = *slot;
  if (held != nullptr && loc != nullptr && StrEqual(held->file, loc->file)) {
    held->line = loc->line;
    held->column = loc->column;
    return;
  }
  SourceLocationFree(held);
  *slot = SourceLocationCopy(loc);
}

const char *InternFileName(const char *name) {
  if (name == nullptr) return nullptr;
  name = KnownPooledName(name);
  // Consecutive locations nearly always name the same file, and most callers
  // pass a name that is already pooled: both are answered before hashing.
  if (name == FileNames.last) return name;
  // Returns the pooled pointer and not the argument, since the argument may be a caller's buffer
  // that is freed or changed later.
  if (FileNames.last != nullptr && strcmp(name, FileNames.last) == 0) return FileNames.last;
  // Room is made before the search, even if the name turns out to be present. With 16 slots the
  // eighth name still fits (2 * 8 = 16), and a new name looked up after that grows the table to 32
  // (2 * 9 = 18).
  if (2 * (FileNames.count + 1) > FileNames.capacity) GrowFileNames();
  uint32_t mask = FileNames.capacity - 1;
  uint32_t i = FileNameHash(name) & mask;
  // This loop ends because the table is at most half full, so a free slot is always reached. Names
  // are never removed, so a free slot proves that the name is absent.
  while (FileNames.slots[i] != nullptr && strcmp(FileNames.slots[i], name) != 0) {
    i = (i + 1) & mask;
  }
  if (FileNames.slots[i] == nullptr) {
    FileNames.slots[i] = xstrdup(name);
    FileNames.count++;
  }
  FileNames.last = FileNames.slots[i];
  return FileNames.last;
}

// --- Records ------------------------------------------------------------------

Diagnostic *DiagnosticNew(int32_t severity, int32_t kind, const char *file, int32_t line,
                          int32_t column, const char *message) {
  Diagnostic *d = static_cast<Diagnostic *>(DiagnosticMalloc(sizeof(Diagnostic)));
  d->severity = severity;
  d->kind = kind;
  // Message and file are copied, which lets callers pass temporary strings, such as the stack
  // buffer in FatalOutOfMemory.
  d->message = DiagnosticStrdup(message);
  d->file = DiagnosticStrdup(file);
  d->line = line;
  d->column = column;
  d->notes = static_cast<StringList *>(DiagnosticMalloc(sizeof(StringList)));
  d->notes->head = nullptr;
  d->notes->tail = nullptr;
  d->next = nullptr;
  return d;
}

// A null text adds nothing, so the constructors below can pass their note argument on without
// checking it.
void DiagnosticAddNote(Diagnostic *diagnostic, const char *text) {
  if (diagnostic == nullptr || text == nullptr) return;
  StringListNode *node = static_cast<StringListNode *>(DiagnosticMalloc(sizeof(StringListNode)));
  node->str = DiagnosticStrdup(text);
  node->next = nullptr;
  diagnostic->notes = StringListAppendNode(node, diagnostic->notes);
}

Diagnostic *DiagnosticNewErrorWithNote(const char *message, int32_t line, int32_t column,
                                       const char *note) {
  Diagnostic *d = DiagnosticNew(DIAG_ERROR, DIAG_SYNTAX, nullptr, line, column, message);
  DiagnosticAddNote(d, note);
  return d;
}

Diagnostic *DiagnosticNewErrorAtWithNote(const char *message, const char *file, int32_t line,
                                         int32_t column, const char *note) {
  Diagnostic *d = DiagnosticNew(DIAG_ERROR, DIAG_SYNTAX, file, line, column, message);
  DiagnosticAddNote(d, note);
  return d;
}

Diagnostic *DiagnosticNewErrorOfKindWithNote(const char *message, const char *file, int32_t line,
                                             int32_t column, const char *note, int32_t kind) {
  Diagnostic *d = DiagnosticNew(DIAG_ERROR, kind, file, line, column, message);
  DiagnosticAddNote(d, note);
  return d;
}

Diagnostic *DiagnosticNewWarningAt(const char *message, const char *file, int32_t line,
                                   int32_t column) {
  return DiagnosticNew(DIAG_WARNING, DIAG_SYNTAX, file, line, column, message);
}

Diagnostic *DiagnosticNewWarningOfKind(const char *message, const char *file, int32_t line,
                                       int32_t column, int32_t kind) {
  return DiagnosticNew(DIAG_WARNING, kind, file, line, column, message);
}

// Takes linear time in the length of chain. The test against chain itself stops the list from
// being linked into a ring; an element further down the chain must not be passed as other.
Diagnostic *DiagnosticListAppend(Diagnostic *chain, Diagnostic *other) {
  if (chain == nullptr) return other;
  if (other == nullptr || other == chain) return chain;
  Diagnostic *last = chain;
  while (last->next != nullptr) last = last->next;
  last->next = other;
  return chain;
}

void DiagnosticFree(Diagnostic *diagnostic) {
  if (diagnostic == nullptr) return;
  free(diagnostic->message);
  free(diagnostic->file);
  StringListFree(diagnostic->notes);
  free(diagnostic);
}

void DiagnosticListFree(Diagnostic *chain) {
  while (chain != nullptr) {
    // The successor is read before the record is freed, as DiagnosticFree releases the memory that
    // holds the link.
    Diagnostic *next = chain->next;
    DiagnosticFree(chain);
    chain = next;
  }
}

const char *DiagnosticKindName(int32_t kind) {
  switch (kind) {
    case DIAG_SYNTAX: return "syntax";
    case DIAG_SYMEXEC: return "symexec";
    case DIAG_INTERNAL: return "internal";
    case DIAG_CLI: return "cli";
    case DIAG_IO: return "io";
    case DIAG_DSL_SYNTAX: return "dsl_syntax";
    case DIAG_COQ: return "coq";
  }
  return "internal";
}

// --- Formatting ---------------------------------------------------------------

char *DiagnosticFormatV(const char *format, va_list args) {
  if (format == nullptr) format = "";
  va_list measure;
  // Formatting runs twice, first to measure and then to write, and vsnprintf uses up the list it
  // is given. Each pass therefore works on its own copy, and args stays usable and is the caller's
  // to end.
  va_copy(measure, args);
  int n = vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // Calling a raiser here would format again and could fail the same way, so the message is a
  // fixed string and the process ends directly.
  if (n < 0) {
    RunFatalOutputHook();
    fputs("Error: formatting diagnostic message failed\n", stderr);
    exit(1);
  }
  // The measured length leaves out the terminator: "%d:%d" with 12 and 3 gives n = 4 and needs 5
  // bytes.
  char *text = static_cast<char *>(DiagnosticMalloc(static_cast<size_t>(n) + 1));
  va_list write;
  va_copy(write, args);
  int written = vsnprintf(text, static_cast<size_t>(n) + 1, format, write);
  va_end(write);
  if (written < 0) {
    RunFatalOutputHook();
    fputs("Error: formatting diagnostic message failed\n", stderr);
    exit(1);
  }
  return text;
}

namespace {

char *DiagnosticFormat(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = DiagnosticFormatV(format, args);
  va_end(args);
  return text;
}

}  // namespace

char *DiagnosticEscapeControls(const char *text, int32_t keep_line_ends) {
  if (text == nullptr) text = "";
  size_t n = 1;
  // Reserves four bytes for every control byte, the length of \xHH, plus one for the terminator.
  // This is an upper bound: "a", tab, "b" reserves 7 bytes, and its escaped form a\tb uses 5.
  for (const char *p = text; *p != '\0'; p++) n += IsControlByte(static_cast<unsigned char>(*p)) ? 4 : 1;
  char *out = static_cast<char *>(DiagnosticMalloc(n));
  char *at = out;
  for (const char *p = text; *p != '\0'; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!IsControlByte(c) || (keep_line_ends && (c == '\n' || c == '\t'))) {
      *at++ = static_cast<char>(c);
    } else if (c == '\n' || c == '\r' || c == '\t') {
      *at++ = '\\';
      *at++ = c == '\n' ? 'n' : c == '\r' ? 'r' : 't';
    } else {
      // The size 5 covers four characters and the terminator snprintf adds. Only the four are
      // counted in at, so the next byte or the final terminator overwrites it.
      at += snprintf(at, 5, "\\x%02x", c);
    }
  }
  *at = '\0';
  return out;
}

char *DiagnosticConcat(const char *a, const char *b) {
  return DiagnosticFormat("%s%s", a != nullptr ? a : "", b != nullptr ? b : "");
}

char *DiagnosticAppendFormat(char *text, const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *tail = DiagnosticFormatV(format, args);
  va_end(args);
  char *joined = DiagnosticConcat(text, tail);
  free(tail);
  // Freed only after the tail and the joined string exist, so text may also appear among the
  // format's arguments. The old pointer is invalid afterwards; callers must store the result.
  free(text);
  return joined;
}

// --- Fatal errors -------------------------------------------------------------

void FatalErrorKindAtV(int32_t kind, const char *file, int32_t line, int32_t column,
                       const char *format, va_list args) {
  // Has to come before Locate as well as before any printing, since formatting can itself fail and
  // write a message. Later calls on the same path find the hook already removed.
  RunFatalOutputHook();
  Located r = Locate(FatalPrefix(), file, line, column, format, args);
  // A fatal error raised while the report of another one is being printed
  // goes straight to standard error instead of recursing.
  if (Reporting) {
    fputs(r.text, stderr);
    fputc('\n', stderr);
    free(r.text);
    exit(1);
  }
  // Set before the first call into the sink, so that a fatal error raised from there takes the
  // short path above.
  Reporting = true;
  if (Sink != nullptr) Sink->set_file(CurrentFileName);
  if (JsonOutput) {
    if (Sink != nullptr) Sink->set_status("failed");
    // The record copies r.file and r.text, so the text can be freed below whichever branch ran.
    SinkAdd(DiagnosticNew(DIAG_ERROR, kind, r.file, r.line, r.column, r.text));
    if (Sink != nullptr) Sink->print_json();
  } else {
    // Standard output is buffered; flushing it first keeps earlier output ahead of the error when
    // both streams go to the same place.
    fflush(stdout);
    fputs(r.text, stderr);
    fputc('\n', stderr);
    if (Sink != nullptr) Sink->print_error_details(stderr);
    fflush(stderr);
  }
  free(r.text);
  // Runs after everything is printed and r.text is freed, so a hook that unwinds instead of
  // returning leaks nothing from this function. If it returns, the process exits.
  if (Hook != nullptr) Hook(kind);
  exit(1);
}

void FatalOutOfMemory(const char *what, size_t size) {
  RunFatalOutputHook();
  // Must happen before DiagnosticNew below, which needs memory for the record and its strings. The
  // pointer is cleared so that a second call does not free it twice.
  free(OutOfMemoryReserve);
  OutOfMemoryReserve = nullptr;
  char text[128];
  // Uses a stack buffer because allocating is what just failed. A long what is cut off to fit the
  // 128 bytes, terminator included.
  snprintf(text, sizeof text, "Error: out of memory (%s failed to allocate %zu bytes)", what, size);
  // Running out while another error is reported: that report is cut short.
  if (JsonOutput && Sink != nullptr && !Reporting) {
    Reporting = true;
    Sink->set_file(CurrentFileName);
    Sink->set_status("failed");
    SinkAdd(DiagnosticNew(DIAG_ERROR, DIAG_INTERNAL, CurrentFileName, CurrentLine, CurrentColumn,
                          text));
    Sink->print_json();
  } else {
    fflush(stdout);
    fputs(text, stderr);
    fputc('\n', stderr);
    fflush(stderr);
  }
  if (Hook != nullptr) Hook(DIAG_INTERNAL);
  exit(1);
}

void FatalErrorKindAt(int32_t kind, const char *file, int32_t line, int32_t column,
                      const char *format, ...) {
  va_list args;
  va_start(args, format);
  // No va_end follows here or in the other fatal wrappers, because this call never returns.
  FatalErrorKindAtV(kind, file, line, column, format, args);
}

// The values null, 0 and -1 are the ones Locate replaces by the current file, line and column. The
// macro expects the enclosing function's last named parameter to be called format.
#define ORVO_FATAL_AT_CURRENT(kind) \
  va_list args;                     \
  va_start(args, format);           \
  FatalErrorKindAtV(kind, nullptr, 0, -1, format, args)

void FatalErrorOfKind(int32_t kind, const char *format, ...) { ORVO_FATAL_AT_CURRENT(kind); }
void FatalError(const char *format, ...) { ORVO_FATAL_AT_CURRENT(DIAG_SYNTAX); }
void FatalSyntaxError(const char *format, ...) { ORVO_FATAL_AT_CURRENT(DIAG_SYNTAX); }
void FatalSymexecError(const char *format, ...) { ORVO_FATAL_AT_CURRENT(DIAG_SYMEXEC); }
void FatalInternalError(const char *format, ...) { ORVO_FATAL_AT_CURRENT(DIAG_INTERNAL); }
void FatalCliError(const char *format, ...) { ORVO_FATAL_AT_CURRENT(DIAG_CLI); }
void FatalIoError(const char *format, ...) { ORVO_FATAL_AT_CURRENT(DIAG_IO); }
void FatalDslSyntaxError(const char *format, ...) { ORVO_FATAL_AT_CURRENT(DIAG_DSL_SYNTAX); }
void FatalCoqError(const char *format, ...) { ORVO_FATAL_AT_CURRENT(DIAG_COQ); }
#undef ORVO_FATAL_AT_CURRENT

void FatalErrorAtV(const char *file, int32_t line, int32_t column, const char *format,
                   va_list args) {
  FatalErrorKindAtV(DIAG_SYNTAX, file, line, column, format, args);
}

void FatalErrorAt(const char *file, int32_t line, int32_t column, const char *format, ...) {
  va_list args;
  va_start(args, format);
  FatalErrorKindAtV(DIAG_SYNTAX, file, line, column, format, args);
}

void FatalSyntaxErrorAt(const char *file, int32_t line, int32_t column, const char *format, ...) {
  va_list args;
  va_start(args, format);
  FatalErrorKindAtV(DIAG_SYNTAX, file, line, column, format, args);
}

void FatalDslSyntaxErrorAt(const char *file, int32_t line, int32_t column, const char *format,
                           ...) {
  va_list args;
  va_start(args, format);
  FatalErrorKindAtV(DIAG_DSL_SYNTAX, file, line, column, format, args);
}

void FatalUnexpectedEof() {
  // The hint goes first, since the fatal call prints the pending notes and does not come back.
  // Passing the text through "%s" keeps it from being read as a format.
  AddErrorHint("%s", kEofHint);
  FatalSyntaxError("%s", kEofMessage);
}

void ReportUnexpectedEof() { FatalUnexpectedEof(); }

// --- Warnings -----------------------------------------------------------------

void WarningKindAtV(int32_t kind, const char *file, int32_t line, int32_t column,
                    const char *format, va_list args) {
  Located r = Locate(WarningPrefix(), file, line, column, format, args);
  if (JsonOutput) {
    // The record goes to the sink and nothing is printed now; without a sink SinkAdd frees it.
    SinkAdd(DiagnosticNew(DIAG_WARNING, kind, r.file, r.line, r.column, r.text));
  } else {
    fputs(r.text, stderr);
    fputc('\n', stderr);
  }
  free(r.text);
}

void WarningKindAt(int32_t kind, const char *file, int32_t line, int32_t column, const char *format,
                   ...) {
  va_list args;
  va_start(args, format);
  WarningKindAtV(kind, file, line, column, format, args);
  va_end(args);
}

#define ORVO_WARN_AT_CURRENT(kind)                    \
  va_list args;                                       \
  va_start(args, format);                             \
  WarningKindAtV(kind, nullptr, 0, -1, format, args); \
  va_end(args)

void WarningKind(int32_t kind, const char *format, ...) { ORVO_WARN_AT_CURRENT(kind); }
void SyntaxWarning(const char *format, ...) { ORVO_WARN_AT_CURRENT(DIAG_SYNTAX); }
void Warning(const char *format, ...) { ORVO_WARN_AT_CURRENT(DIAG_SYNTAX); }
void SymexecWarning(const char *format, ...) { ORVO_WARN_AT_CURRENT(DIAG_SYMEXEC); }
#undef ORVO_WARN_AT_CURRENT

// --- Hints --------------------------------------------------------------------

void AddErrorHint(const char *format, ...) {
  va_list args;
  va_start(args, format);
  AddHint(format, args);
  va_end(args);
}

void AddErrorNote(const char *format, ...) {
  va_list args;
  va_start(args, format);
  AddHint(format, args);
  va_end(args);
}

void SetFatalErrorHook(FatalErrorHook hook) { Hook = hook; }

void SetFatalOutputHook(FatalOutputHook hook) { OutputHook = hook; }

AllocFailureHook SetAllocFailureHook(AllocFailureHook hook) {
  // Handing back the old hook lets a caller install its own for a limited stretch and restore the
  // previous one afterwards.
  AllocFailureHook previous = AllocHook;
  AllocHook = hook;
  return previous;
}

void RunAllocFailureHook() {
  if (AllocHook != nullptr) AllocHook();
}

void RunFatalOutputHook() {
  // Clearing the hook before the call means that a fatal error raised inside it cannot start it
  // again.
  FatalOutputHook hook = OutputHook;
  OutputHook = nullptr;
  if (hook != nullptr) hook();
}

void SetDiagnosticSink(const DiagnosticSink *sink) { Sink = sink; }

// Meant for going on in the same process after a hook has unwound from a fatal error: with
// Reporting left set, the next error would take the short path. The sink, the file-name pool and
// the location pool are left as they are, so locations held elsewhere stay valid.
void DiagReset() {
  JsonOutput = 0;
  PlainOutput = 0;
  free(CurrentFileName);
  CurrentFileName = nullptr;
  CurrentFileNamePooled = nullptr;
  CurrentLine = 0;
  CurrentColumn = 0;
  SourceLocationFree(LastSetLocation);
  LastSetLocation = nullptr;
  Hook = nullptr;
  OutputHook = nullptr;
  AllocHook = nullptr;
  Reporting = false;
}
