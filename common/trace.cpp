/*
 * Prints progress text to standard output and remembers the last character written, so that a
 * closing fence can start on its own line. The public writers check the output switches first and
 * then go through WriteFormatted or WriteText, which keep TraceLastChar current. A block is a
 * begin call, some writes and an end call. The state is plain globals without locking, so
 * concurrent callers would have to synchronise themselves.
 */
#include "common/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int32_t ExecInfoOutput = 0;
int32_t TraceLastChar = 0;

namespace {

// Formats with the C runtime directly: the trace must not end the run when
// memory is short, as xvformat would.
void WriteFormatted(const char *format, va_list args) {
  // vsnprintf consumes the list it is given, so measuring and filling each work on a copy; args
  // stays unread for the vfprintf fallback.
  va_list measure, fill;
  va_copy(measure, args);
  const int n = vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  char *text = n >= 0 ? static_cast<char *>(malloc(static_cast<size_t>(n) + 1)) : nullptr;
  va_copy(fill, args);
  const bool made = text != nullptr && vsnprintf(text, static_cast<size_t>(n) + 1, format, fill) == n;
  va_end(fill);
  if (!made) {
    free(text);
    vfprintf(stdout, format, args);
    // The last character of the direct output is not known here. With 0, TraceBlockEnd adds a line
    // feed, so the fence cannot end up joined to the text.
    TraceLastChar = 0;
    return;
  }
  fputs(text, stdout);
  if (n > 0) TraceLastChar = static_cast<unsigned char>(text[n - 1]);
  free(text);
}

void WriteText(const char *text) {
  fputs(text, stdout);
  const size_t n = strlen(text);
  if (n > 0) TraceLastChar = static_cast<unsigned char>(text[n - 1]);
}

}  // namespace

bool TraceEnabled() { return ExecInfoOutput != 0 && JsonOutput == 0; }

void TraceHeading(int32_t level, const char *format, ...) {
  if (!TraceEnabled()) return;
  for (int32_t i = 0; i < (level < 2 ? 1 : level); i++) WriteText("#");
  WriteText(" ");
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
  WriteText("\n\n");
}

void TraceWriteV(const char *format, va_list args) {
  if (TraceEnabled()) WriteFormatted(format, args);
}

void TraceWrite(const char *format, ...) {
  va_list args;
  va_start(args, format);
  TraceWriteV(format, args);
  va_end(args);
}

void TraceLine(const char *format, ...) {
  if (!TraceEnabled()) return;
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
  WriteText("\n");
}

void TraceNewline() {
  if (TraceEnabled()) WriteText("\n");
}

void TraceLineAlways(const char *format, ...) {
  if (JsonOutput != 0) return;
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
  WriteText("\n");
}

void TraceBlockBegin(const char *info) {
  if (!TraceEnabled()) return;
  WriteText("```");
  WriteText(info != nullptr ? info : "text");
  WriteText("\n");
}

void TraceBlockEnd() {
  if (!TraceEnabled()) return;
  if (TraceLastChar != '\n') WriteText("\n");
  WriteText("```\n\n");
}

void TraceBlock(const char *info, const char *content) {
  TraceBlockBegin(info);
  if (content != nullptr) TraceWrite("%s", content);
  TraceBlockEnd();
}

// Content is freed even when the trace is off: TraceBlock then just skips its writes.
void TraceBlockOwned(const char *info, char *content) {
  TraceBlock(info, content);
  free(content);
}

void TraceReset() {
  ExecInfoOutput = 0;
  TraceLastChar = 0;
}
