// The verifier's progress trace: Markdown-shaped text on standard output
// (headings of '#', fenced blocks), written only while ExecInfoOutput is on
// and JsonOutput is off. The printer never fails: when a text cannot be
// formatted into memory it is written directly.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "common/diag.h"

// Execution progress output; 0 at start. The verifier's options and the
// worker set it; the printer owns it so that this layer reads no setting above it.
extern int32_t ExecInfoOutput;

// The last character the printer wrote (0 when unknown), so that a fenced
// block can be closed on a line of its own.
extern int32_t TraceLastChar;

bool TraceEnabled();  // ExecInfoOutput on and JsonOutput off
// Level '#' characters (at least one), a blank, the text and an empty line.
void TraceHeading(int32_t level, const char *format, ...) ORVO_PRINTF(2, 3);
void TraceWriteV(const char *format, va_list args);
void TraceWrite(const char *format, ...) ORVO_PRINTF(1, 2);
void TraceLine(const char *format, ...) ORVO_PRINTF(1, 2);  // the text and a line feed
void TraceNewline();
// The text and a line feed whenever JsonOutput is off, whatever ExecInfoOutput says.
void TraceLineAlways(const char *format, ...) ORVO_PRINTF(1, 2);
void TraceBlockBegin(const char *info);  // "```" and the info string ("text" when null)
void TraceBlockEnd();                    // a line feed if needed, "```" and an empty line
void TraceBlock(const char *info, const char *content);  // null content writes no text
void TraceBlockOwned(const char *info, char *content);   // then frees content

// ExecInfoOutput off and the last character unknown, as at start.
void TraceReset();
