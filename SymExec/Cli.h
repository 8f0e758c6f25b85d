// The verifier's option framework: descriptors, argument files, matching and
// help text.
//
// Every option is a CliOption descriptor whose action writes into a setting
// it points at. Groups of descriptors are copied into one CliOptionTable under
// a help category. CliParse expands argument files ("@file", "--args-file"),
// matches every argument in table order and runs the winning descriptor's
// action; any error ends the process with a fatal error, and "--help" prints
// the help and ends it with status 0. The framework knows no option besides
// help and argument files.
//
// Texts that actions store (string options, the logic paths of folder
// mappings) are fresh copies that the settings never free; the framework
// keeps them listed so that CliReset can release them for tests. The name of
// an opened file belongs to whoever owns the file-name setting.
#pragma once

#include <cstdint>

enum CliCategory : int32_t {
  CLI_CATEGORY_GENERAL = 0,  // listed in help under General only with a help text
  CLI_CATEGORY_INPUT = 1,
  CLI_CATEGORY_OUTPUT = 2,
  CLI_CATEGORY_LOGIC = 3,
  CLI_CATEGORY_STRATEGY = 4,
  CLI_CATEGORY_EXECUTION = 5,
  CLI_CATEGORY_DIAGNOSTICS = 6,
  CLI_CATEGORY_ASSERTION_FORMAT = 7,
};
constexpr int32_t kCliCategoryCount = 8;

enum CliMatchKind : int32_t {
  CLI_MATCH_FLAG = 0,        // the argument equals name
  CLI_MATCH_VALUE = 1,       // name value, or name=value
  CLI_MATCH_TWO_VALUES = 2,  // name value value
  CLI_MATCH_CUSTOM = 3,      // matcher accepts it; the whole argument is the value
  CLI_MATCH_POSITIONAL = 4,  // matched nothing and does not begin with '-'
};

enum CliAction : int32_t {
  CLI_ACTION_CALLBACK = 0,      // callback(v, w)
  CLI_ACTION_STORE_STRING = 1,  // char * at target gets a copy of v
  CLI_ACTION_STORE_INT = 2,     // int32_t at target gets range.value
  CLI_ACTION_INT_RANGE = 3,     // int32_t at target gets v within [value, maximum]
  CLI_ACTION_OPEN_INPUT = 4,    // FILE * at target, copy of v at second_target (char *)
  CLI_ACTION_OPEN_OUTPUT = 5,   // the same, for writing
  CLI_ACTION_INCLUDE_DIR = 6,   // StringList * at target gets the folder of "-I<path>" or "-I" <path>
  CLI_ACTION_FOLDER_MAP = 7,    // charMapping * at target maps v to w; StringList * at second_target
  CLI_ACTION_PRINT_HELP = 8,    // handled by CliParse itself
};

struct CliOption;

struct CliRange {
  int32_t value;    // the constant a flag stores, or the minimum of a range
  int32_t maximum;  // the maximum of a range
};

// Non-zero on success; otherwise *error receives a new text.
using CliCallbackFn = int (*)(const CliOption *option, const char *value, const char *second,
                              char **error);
// Non-zero when the argument belongs to the descriptor.
using CliMatcherFn = int (*)(const CliOption *option, const char *argument);

struct CliOption {
  const char *name;     // none for the positional and the include-directory descriptors
  const char *help;     // may be none
  const char *metavar;  // none for flags
  int32_t category;     // CliCategory, stamped by CliOptionsAppend
  int32_t match_kind;   // CliMatchKind
  int32_t action;       // CliAction
  CliCallbackFn callback;
  CliMatcherFn matcher;
  void *target;  // address of the setting the action writes
  union {
    CliRange range;
    void *second_target;  // file-name setting of an opened file, or folder list
  };
  const char *display_name;  // used in range messages
};

struct CliOptionTable {
  CliOption *items;  // owned copies
  int32_t count;
  int32_t capacity;
};

// The expanded argument vector of CliParse: owned texts, the program name first.
struct CliArgVector {
  char **items;
  int32_t count;
  int32_t capacity;
};

// Descriptor constructors fill *option completely; fields not named are zero.
void CliFlagOption(CliOption *option, const char *name, int32_t *target, int32_t value,
                   const char *help);
void CliStringOption(CliOption *option, const char *name, const char **target,
                     const char *metavar, const char *help);
void CliIntRangeOption(CliOption *option, const char *name, int32_t *target, int32_t minimum,
                       int32_t maximum, const char *display_name, const char *metavar,
                       const char *help);
void CliInputFileOption(CliOption *option, const char *name, void *stream_target,
                        void *name_target, const char *help);
void CliOutputFileOption(CliOption *option, const char *name, void *stream_target,
                         void *name_target, const char *help);
void CliPositionalInputOption(CliOption *option, void *stream_target, void *name_target,
                              const char *metavar, const char *help);
void CliFolderMapOption(CliOption *option, const char *name, void *mapping_target,
                        void *list_target, const char *help);
void CliIncludeDirOption(CliOption *option, void *list_target, const char *help);
void CliCustomOption(CliOption *option, const char *name, int32_t match_kind,
                     CliCallbackFn callback, CliMatcherFn matcher);

// Accepts every argument whose first two characters are "-I".
int CliMatchIncludePrefix(const CliOption *option, const char *argument);

void CliOptionTableInit(CliOptionTable *table);
void CliOptionTableFree(CliOptionTable *table);  // null is fine
// Copies n descriptors to the end of the table and stamps their category.
void CliOptionsAppend(CliOptionTable *table, int32_t category, const CliOption *options,
                      int32_t n);

// Processes the whole command line; returns only when every argument was
// accepted.
void CliParse(int argc, char **argv, const char *description, const CliOptionTable *table);
void CliPrintHelp(const char *program, const char *description, const CliOption *options,
                  int32_t count);
// Non-zero on success; else 0 with a new error text in *error.
int CliRunAction(const CliOption *option, const char *value, const char *second, char **error);
// Appends the arguments of one argument file; nested files go one level deeper.
void CliReadArgsFile(CliArgVector *args, const char *path, int32_t depth);
// A printf-style text in new memory; null when formatting fails.
char *CliFormatError(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Releases the texts that actions stored, as at start. For tests.
void CliReset();
