/*
 * Turns a command line into settings by way of a table of descriptors. Constructors fill a
 * CliOption, CliOptionsAppend copies it into the table, and CliParse flattens argument files into
 * one owned vector before it matches anything. An accepted argument passes from Accepts to Perform
 * and on to CliRunAction, which writes through the descriptor's untyped target pointers or hands
 * back an error text that Perform makes fatal. The argument vector dies when parsing ends, so
 * actions copy the texts they keep. The include and positional descriptors have no name, which is
 * why matching and help treat them apart.
 */
#include "SymExec/Cli.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assertions/mapping.h"
#include "common/diag.h"
#include "common/file.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/path.h"

namespace {

constexpr const char *kModule = "SymExec/Cli";
// Files named on the command line are read at depth 1, so 32 levels are allowed and the 33rd is
// fatal. A file that names itself stops there instead of recursing until the stack is used up.
constexpr int32_t kMaxArgsFileDepth = 32;

// Every text an action stored; the settings never free them.
StringList *StoredTexts = nullptr;

// Returns the list's copy, not the argument, because a setting outlives the argument vector that
// the text came from. The node just appended is the tail, so its string is the new copy.
const char *StoreText(const char *text) {
  StoredTexts = StringListAppend(xstrdup(text), StoredTexts);
  return StoredTexts->tail->str;
}

const char *OrEmpty(const char *s) { return s != nullptr ? s : ""; }

// A descriptor may arrive uninitialised, and name, help, matcher and callback are later tested
// against null, so each constructor has to clear it before setting fields.
void Zero(CliOption *option) { memset(option, 0, sizeof(CliOption)); }

}  // namespace

// --- Descriptors --------------------------------------------------------------

void CliFlagOption(CliOption *option, const char *name, int32_t *target, int32_t value,
                   const char *help) {
  Zero(option);
  option->name = name;
  option->help = help;
  option->match_kind = CLI_MATCH_FLAG;
  option->action = CLI_ACTION_STORE_INT;
  option->target = target;
  // The constant travels in the descriptor, so two flags can share one target, one storing 1 and
  // the other 0. range lies in a union with second_target, hence a flag cannot use both.
  option->range.value = value;
}

void CliStringOption(CliOption *option, const char *name, const char **target,
                     const char *metavar, const char *help) {
  Zero(option);
  option->name = name;
  option->help = help;
  option->metavar = metavar;
  option->match_kind = CLI_MATCH_VALUE;
  option->action = CLI_ACTION_STORE_STRING;
  option->target = target;
}

// Both bounds are inclusive. Range messages use display_name, while matching and help use name.
void CliIntRangeOption(CliOption *option, const char *name, int32_t *target, int32_t minimum,
                       int32_t maximum, const char *display_name, const char *metavar,
                       const char *help) {
  Zero(option);
  option->name = name;
  option->help = help;
  option->metavar = metavar;
  option->match_kind = CLI_MATCH_VALUE;
  option->action = CLI_ACTION_INT_RANGE;
  option->target = target;
  option->range.value = minimum;
  option->range.maximum = maximum;
  option->display_name = display_name;
}

namespace {

// The void pointers hide their real types: RunOpen casts stream_target to FILE ** and name_target
// to char **, and writes through both, so both are required.
void FileOption(CliOption *option, const char *name, int32_t match_kind, int32_t action,
                void *stream_target, void *name_target, const char *metavar, const char *help) {
  Zero(option);
  option->name = name;
  option->help = help;
  option->metavar = metavar;
  option->match_kind = match_kind;
  option->action = action;
  option->target = stream_target;
  option->second_target = name_target;
}

}  // namespace

void CliInputFileOption(CliOption *option, const char *name, void *stream_target,
                        void *name_target, const char *help) {
  FileOption(option, name, CLI_MATCH_VALUE, CLI_ACTION_OPEN_INPUT, stream_target, name_target,
             "file", help);
}

void CliOutputFileOption(CliOption *option, const char *name, void *stream_target,
                         void *name_target, const char *help) {
  FileOption(option, name, CLI_MATCH_VALUE, CLI_ACTION_OPEN_OUTPUT, stream_target, name_target,
             "file", help);
}

// The null name is fine because Accepts turns positional descriptors down; CliParse looks for one
// after the whole table has refused an argument.
void CliPositionalInputOption(CliOption *option, void *stream_target, void *name_target,
                              const char *metavar, const char *help) {
  FileOption(option, nullptr, CLI_MATCH_POSITIONAL, CLI_ACTION_OPEN_INPUT, stream_target,
             name_target, metavar, help);
}

// Both targets are addresses of pointers. RunFolderMap only loads the charMapping pointer, so the
// mapping must exist before parsing, whereas the list pointer is replaced on each append.
void CliFolderMapOption(CliOption *option, const char *name, void *mapping_target,
                        void *list_target, const char *help) {
  Zero(option);
  option->name = name;
  option->help = help;
  option->metavar = "<folder> <logic-path>";
  option->match_kind = CLI_MATCH_TWO_VALUES;
  option->action = CLI_ACTION_FOLDER_MAP;
  option->target = mapping_target;
  option->second_target = list_target;
}

void CliIncludeDirOption(CliOption *option, void *list_target, const char *help) {
  Zero(option);
  option->help = help;
  option->metavar = "path";
  option->match_kind = CLI_MATCH_CUSTOM;
  option->action = CLI_ACTION_INCLUDE_DIR;
  option->matcher = CliMatchIncludePrefix;
  option->target = list_target;
}

// help and metavar stay null. Under the General category such an option is left out of the help
// until its help field is set; under the other categories it is listed by name.
void CliCustomOption(CliOption *option, const char *name, int32_t match_kind,
                     CliCallbackFn callback, CliMatcherFn matcher) {
  Zero(option);
  option->name = name;
  option->match_kind = match_kind;
  option->action = CLI_ACTION_CALLBACK;
  option->callback = callback;
  option->matcher = matcher;
}

// A pure prefix test, so "-Iinc" and "-Info" both match. A named option that begins with "-I" must
// therefore stand earlier in the table than the include descriptor. Checking the first character
// before the second keeps an empty argument from being read past its end.
int CliMatchIncludePrefix(const CliOption *, const char *argument) {
  return argument != nullptr && argument[0] == '-' && argument[1] == 'I';
}

// --- Table --------------------------------------------------------------------

void CliOptionTableInit(CliOptionTable *table) { memset(table, 0, sizeof(CliOptionTable)); }

// Leaves an empty table that can be filled again. Only the descriptor array is freed; the names,
// help texts and targets it points to are borrowed.
void CliOptionTableFree(CliOptionTable *table) {
  if (table == nullptr) return;
  free(table->items);
  CliOptionTableInit(table);
}

// The copy is shallow, so names, help texts and targets must outlive the table. options must not
// point into the table's own items, since growing may move them before they are copied.
void CliOptionsAppend(CliOptionTable *table, int32_t category, const CliOption *options,
                      int32_t n) {
  if (n <= 0) return;
  if (table->count + n > table->capacity) {
    // Doubles until the whole group fits: an empty table given 20 descriptors goes 8, 16, 32. The
    // floor of 8 matters because doubling zero would loop forever.
    int32_t capacity = table->capacity >= 1 ? table->capacity : 8;
    while (capacity < table->count + n) capacity *= 2;
    CliOption *new_items = static_cast<CliOption *>(
        realloc(table->items, static_cast<size_t>(capacity) * sizeof(CliOption)));
    ORVO_CHECK_AT(kModule, new_items != NULL);
    table->items = new_items;
    table->capacity = capacity;
  }
  for (int32_t i = 0; i < n; i++) {
    table->items[table->count] = options[i];
    table->items[table->count].category = category;
    table->count++;
  }
}

// --- Actions ------------------------------------------------------------------

char *CliFormatError(const char *format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up its argument list, so it runs on a copy and args stays valid for
  // the pass that writes the text.
  va_list measure;
  va_copy(measure, args);
  const int n = vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // A negative count means formatting failed, and a failed allocation gives null as well, so
  // callers must cope with a null text. The extra byte holds the terminator.
  char *text = n < 0 ? nullptr : static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
  if (text != nullptr && vsnprintf(text, static_cast<size_t>(n) + 1, format, args) < 0) {
    free(text);
    text = nullptr;
  }
  va_end(args);
  return text;
}

namespace {

bool IsSlash(char c) { return c == '/' || c == '\\'; }

// Takes over text: it goes to the caller through error, or is freed if nobody asked for it. The
// constant 0 lets an action report and return failure in one statement.
int Fail(char **error, char *text) {
  if (error != nullptr) {
    *error = text;
  } else {
    free(text);
  }
  return 0;
}

int RunIntRange(const CliOption *option, const char *value, char **error) {
  const char *name = OrEmpty(option->display_name);
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  const long parsed = strtol(OrEmpty(value), &end, 10);
  // end still at the start means no digits were read, as for "" or "abc"; a character left at end
  // means trailing text, as in "12x". Leading spaces and a sign pass, since strtol takes them.
  if (end == OrEmpty(value) || *end != '\0') {
    return Fail(error, CliFormatError("%s should be an integer", name));
  }
  // On overflow strtol returns the nearest long. Where long has 32 bits that could equal a maximum
  // of INT32_MAX and pass the comparison, so ERANGE is tested too. The bounds also make the cast
  // to int32_t below lossless.
  if (errno == ERANGE || parsed < option->range.value || parsed > option->range.maximum) {
    return Fail(error, CliFormatError("%s should be in [%d, %d]", name, option->range.value,
                                      option->range.maximum));
  }
  *static_cast<int32_t *>(option->target) = static_cast<int32_t>(parsed);
  return 1;
}

// Both settings are written after the open succeeds, so a failure leaves them as they were. The
// stream stays open for whoever owns the setting.
int RunOpen(const CliOption *option, const char *value, const char *mode, char **error) {
  // For input the name setting doubles as the "already given" mark, so it must start out null or
  // the first file is refused.
  char **name_target = static_cast<char **>(option->second_target);
  // The positional input and "--input-file" share their targets, so either
  // one given twice is refused before anything is opened.
  if (option->action == CLI_ACTION_OPEN_INPUT && *name_target != nullptr) {
    return Fail(error, CliFormatError("input file specified more than once"));
  }
  FILE *stream = PathFopen(value, mode);
  if (stream == nullptr) {
    return Fail(error, CliFormatError("cannot open file %s: %s", OrEmpty(value), FileErrorText(errno)));
  }
  *static_cast<FILE **>(option->target) = stream;
  *name_target = xstrdup(value);
  return 1;
}

// argument is "-Ipath", or "-I" alone with the path as the next argument
// (separate), as compilers take both.
int RunIncludeDir(const CliOption *option, const char *argument, const char *separate,
                  char **error) {
  const char *path = OrEmpty(argument);
  // Steps over "-I" but stops at the terminator if the argument is shorter than two characters.
  path += strnlen(path, 2);
  // "-Iinc" leaves "inc" and ignores separate; a bare "-I" leaves nothing, so the next argument is
  // used.
  if (path[0] == '\0') path = OrEmpty(separate);
  if (path[0] == '\0') return Fail(error, CliFormatError("missing include path after -I"));
  // Stored folders end in a separator, so a file name can be appended directly: "inc" becomes
  // "inc/", and "inc/" is copied unchanged. path is not empty here, so the index of its last
  // character is valid.
  char *dir = IsSlash(path[strlen(path) - 1]) ? xstrdup(path) : xformat("%s/", path);
  StringList **list = static_cast<StringList **>(option->target);
  *list = StringListAppend(dir, *list);
  return 1;
}

int RunFolderMap(const CliOption *option, const char *folder, const char *logic_path,
                 char **error) {
  char *full = PathFull(folder);
  if (full == nullptr) {
    return Fail(error, CliFormatError("folder path %s does not exist", OrEmpty(folder)));
  }
  size_t n = strlen(full);
  // "C:\" must keep its slash, because "C:" alone means the current folder of that drive.
  const bool drive_root =
      n == 3 && isalpha(static_cast<unsigned char>(full[0])) && full[1] == ':' && IsSlash(full[2]);
  // Trailing separators are cut so that "/a/b/" and "/a/b" produce the same key. Stopping at one
  // character keeps the root "/" intact.
  if (!drive_root) {
    while (n > 1 && IsSlash(full[n - 1])) full[--n] = '\0';
  }
  charMapping *mapping = *static_cast<charMapping **>(option->target);
  // The same full pointer goes to the mapping and then to the folder list, so it is not freed
  // here. The logic path goes through StoreText because the argument it comes from is freed after
  // parsing.
  charMappingInsert(full, mappingValueOfRaw(const_cast<char *>(StoreText(logic_path))), mapping);
  StringList **folders = static_cast<StringList **>(option->second_target);
  *folders = StringListAppend(full, *folders);
  return 1;
}

}  // namespace

// The error is cleared first, so a callback that fails without setting a text leaves null rather
// than a stale pointer.
int CliRunAction(const CliOption *option, const char *value, const char *second, char **error) {
  if (error != nullptr) *error = nullptr;
  switch (static_cast<CliAction>(option->action)) {
    case CLI_ACTION_CALLBACK:
      if (option->callback == nullptr) {
        return Fail(error, CliFormatError("internal error: missing handler for option"));
      }
      return option->callback(option, value, second, error);
    case CLI_ACTION_STORE_STRING:
      *static_cast<const char **>(option->target) = value != nullptr ? StoreText(value) : nullptr;
      return 1;
    case CLI_ACTION_STORE_INT:
      *static_cast<int32_t *>(option->target) = option->range.value;
      return 1;
    case CLI_ACTION_INT_RANGE:
      return RunIntRange(option, value, error);
    case CLI_ACTION_OPEN_INPUT:
      return RunOpen(option, value, "r", error);
    case CLI_ACTION_OPEN_OUTPUT:
      return RunOpen(option, value, "w", error);
    case CLI_ACTION_INCLUDE_DIR:
      return RunIncludeDir(option, value, second, error);
    case CLI_ACTION_FOLDER_MAP:
      return RunFolderMap(option, value, second, error);
    // CliParse recognises the help arguments before it consults the table, so a descriptor
    // carrying this action is a setup mistake and not a user error.
    case CLI_ACTION_PRINT_HELP:
      return Fail(error, CliFormatError("internal error: unexpected CLI_ACTION_PRINT_HELP"));
  }
  // action is a plain integer, so a value outside the enumeration falls through to here. Having no
  // default case lets a compiler warn when a new action is not handled.
  return Fail(error, CliFormatError("internal error: unknown option action"));
}

// Settings that received a stored text dangle afterwards and must be set again before they are
// read.
void CliReset() {
  StringListFree(StoredTexts);
  StoredTexts = nullptr;
}

// --- Argument files -----------------------------------------------------------

namespace {

void ArgVectorInit(CliArgVector *args, const char *program) {
  args->items = static_cast<char **>(malloc(8 * sizeof(char *)));
  ORVO_CHECK_AT(kModule, args->items != NULL);
  args->capacity = 8;
  args->items[0] = xstrdup(program);
  args->count = 1;
}

// Takes ownership of text, which must come from malloc because ArgVectorFree frees it. A zeroed
// vector works too: capacity 0 grows to 8.
void ArgVectorPush(CliArgVector *args, char *text) {
  if (args->count == args->capacity) {
    const int32_t capacity = args->capacity >= 1 ? args->capacity * 2 : 8;
    char **new_items =
        static_cast<char **>(realloc(args->items, static_cast<size_t>(capacity) * sizeof(char *)));
    ORVO_CHECK_AT(kModule, new_items != NULL);
    args->items = new_items;
    args->capacity = capacity;
  }
  args->items[args->count++] = text;
}

void ArgVectorFree(CliArgVector *args) {
  for (int32_t i = 0; i < args->count; i++) free(args->items[i]);
  free(args->items);
  args->items = nullptr;
  args->count = args->capacity = 0;
}

// A token under construction: starts at 32 bytes and doubles.
struct Token {
  char *data;
  size_t length;
  size_t capacity;
};

void TokenPush(Token *t, char c) {
  // Keeps one byte for the terminator: with capacity 32, the 32nd character arrives at length 31
  // and triggers growth to 64. data is thus a valid string after each push.
  if (t->length + 1 >= t->capacity) {
    const size_t capacity = t->capacity * 2;
    char *token = static_cast<char *>(realloc(t->data, capacity));
    ORVO_CHECK_AT(kModule, token != NULL);
    t->data = token;
    t->capacity = capacity;
  }
  t->data[t->length++] = c;
  t->data[t->length] = '\0';
}

// The file's bytes up to the first NUL; fatal when it cannot be had.
char *ReadArgsFile(const char *path, size_t *length) {
  // Binary mode makes the size from ftell agree with the bytes fread delivers; translated line
  // ends could make a good file look like a short read.
  FILE *f = PathFopen(path, "rb");
  // The code below relies on FatalIoError not returning, as it goes on to use f.
  if (f == nullptr) FatalIoError("cannot open args file %s: %s", path, FileErrorText(errno));
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  if (size < 0 || fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    FatalIoError("cannot read args file %s", path);
  }
  char *data = static_cast<char *>(xmalloc(static_cast<size_t>(size) + 1));
  const size_t got = fread(data, 1, static_cast<size_t>(size), f);
  const bool failed = got != static_cast<size_t>(size) || ferror(f);
  fclose(f);
  if (failed) {
    free(data);
    FatalIoError("cannot read args file %s", path);
  }
  data[got] = '\0';
  *length = strlen(data);
  return data;
}

}  // namespace

void CliReadArgsFile(CliArgVector *args, const char *path, int32_t depth) {
  if (depth > kMaxArgsFileDepth) FatalCliError("args file nesting is too deep");
  size_t n = 0;
  char *data = ReadArgsFile(path, &n);
  size_t i = 0;
  for (;;) {
    while (i < n && isspace(static_cast<unsigned char>(data[i]))) i++;
    if (i >= n) break;
    // Allocated before any character is read, so a quoted empty string still yields an empty
    // argument. The buffer's ownership passes to the vector or ends after the nested read.
    Token token{static_cast<char *>(malloc(32)), 0, 32};
    ORVO_CHECK_AT(kModule, token.data != NULL);
    token.data[0] = '\0';
    char quote = 0;
    while (i < n) {
      const char c = data[i];
      if (quote != 0) {
        // Only the kind of quote that opened the section closes it, so 'a"b' keeps its double
        // quote. Closing does not end the token: ab"c d"e is "abc de".
        if (c == quote) {
          quote = 0;
          i++;
        } else if (c == '\\' && i + 1 < n) {
          TokenPush(&token, data[i + 1]);
          i += 2;
        } else {
          TokenPush(&token, c);
          i++;
        }
        continue;
      }
      if (isspace(static_cast<unsigned char>(c))) break;
      if (c == '"' || c == '\'') {
        quote = c;
        i++;
      } else if (c == '\\' && i + 1 < n) {
        TokenPush(&token, data[i + 1]);
        i += 2;
      } else {
        // A backslash that is the very last byte stays itself.
        TokenPush(&token, c);
        i++;
      }
    }
    // The data ran out inside a quoted section. This is caught before the half-built token can be
    // used.
    if (quote != 0) {
      free(token.data);
      free(data);
      FatalCliError("unterminated quote in args file %s", path);
    }
    // The test sees the finished token, after quotes and backslashes are gone, so a quoted "@x"
    // names a file as well, while a lone "@" is an ordinary argument. The nested arguments land at
    // this point in the order, and the token is freed after the call because the path points into
    // it.
    if (token.data[0] == '@' && token.data[1] != '\0') {
      CliReadArgsFile(args, token.data + 1, depth + 1);
      free(token.data);
    } else {
      ArgVectorPush(args, token.data);
    }
  }
  free(data);
}

// --- Parsing ------------------------------------------------------------------

namespace {

// Expansion happens in place, so arguments keep their order and a later option can override an
// earlier one. It does not know which arguments are values of options: one that starts with "@" is
// read as a file there too.
void Expand(CliArgVector *args, int argc, char **argv) {
  for (int i = 1; i < argc; i++) {
    const char *arg = argv[i];
    if (arg[0] == '@' && arg[1] != '\0') {
      CliReadArgsFile(args, arg + 1, 1);
    } else if (strcmp(arg, "--args-file") == 0) {
      if (i + 1 >= argc) FatalCliError("missing value after --args-file");
      CliReadArgsFile(args, argv[++i], 1);
    } else if (StrStartsWith(arg, "--args-file=")) {
      CliReadArgsFile(args, arg + strlen("--args-file="), 1);
    } else {
      ArgVectorPush(args, xstrdup(arg));
    }
  }
}

// How one descriptor takes the argument at i: the number of arguments it
// consumes (0: not this one) and its values.
int32_t Accepts(const CliOption *o, const CliArgVector *args, int32_t i, const char **value,
                const char **second) {
  // The values handed back point into args, so they last only as long as the vector.
  const char *arg = args->items[i];
  *value = *second = nullptr;
  switch (static_cast<CliMatchKind>(o->match_kind)) {
    case CLI_MATCH_FLAG:
      return o->name != nullptr && strcmp(arg, o->name) == 0 ? 1 : 0;
    case CLI_MATCH_VALUE: {
      if (o->name == nullptr || !StrStartsWith(arg, o->name)) return 0;
      // With the name "--arch", the argument "--arch=x" gives "x" and "--arch=" gives an accepted
      // empty value. In the separate form the next argument is taken even if it begins with '-'.
      const char *rest = arg + strlen(o->name);
      if (rest[0] == '=') {
        *value = rest + 1;
        return 1;
      }
      if (rest[0] != '\0') return 0;  // "--arch64" is not "--arch"
      if (i + 1 >= args->count) FatalCliError("missing value after %s", o->name);
      *value = args->items[i + 1];
      return 2;
    }
    case CLI_MATCH_TWO_VALUES:
      if (o->name == nullptr || strcmp(arg, o->name) != 0) return 0;
      if (i + 2 >= args->count) FatalCliError("missing values after %s", o->name);
      *value = args->items[i + 1];
      *second = args->items[i + 2];
      return 3;
    case CLI_MATCH_CUSTOM:
      if (o->matcher == nullptr || !o->matcher(o, arg)) return 0;
      *value = arg;
      // "-I" alone takes the next argument as its path, as compilers do.
      if (o->action == CLI_ACTION_INCLUDE_DIR && strcmp(arg, "-I") == 0 && i + 1 < args->count) {
        *second = args->items[i + 1];
        return 2;
      }
      return 1;
    // Refused here wherever it stands in the table, so a positional descriptor cannot take an
    // argument that a later descriptor would match.
    case CLI_MATCH_POSITIONAL:
      return 0;
  }
  return 0;
}

void Perform(const CliOption *option, const char *value, const char *second) {
  char *error = nullptr;
  if (CliRunAction(option, value, second, &error)) return;
  // The process ends here; the text stays reachable for the leak check.
  static char *last_error = nullptr;
  last_error = error;
  FatalCliError("%s", OrEmpty(last_error));
}

}  // namespace

void CliParse(int argc, char **argv, const char *description, const CliOptionTable *table) {
  CliArgVector args;
  ArgVectorInit(&args, argc > 0 ? argv[0] : "");
  // All files are expanded before the first action runs, so a broken argument file is fatal even
  // when "--help" is present.
  Expand(&args, argc, argv);
  int32_t i = 1;
  while (i < args.count) {
    const char *arg = args.items[i];
    // Checked where an option may begin, so a "-h" that was consumed as another option's value
    // does not print help. Actions of earlier arguments have already run by then.
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      CliPrintHelp(args.items[0], description, table->items, table->count);
      ArgVectorFree(&args);
      fflush(stdout);
      exit(0);
    }
    if (table->count == 0) FatalCliError("unknown option: %s", arg);
    int32_t consumed = 0;
    // The first descriptor that consumes something wins and ends the search, so table order
    // settles overlaps.
    for (int32_t k = 0; k < table->count && consumed == 0; k++) {
      const char *value, *second;
      consumed = Accepts(&table->items[k], &args, i, &value, &second);
      if (consumed > 0) Perform(&table->items[k], value, second);
    }
    if (consumed == 0) {
      const CliOption *positional = nullptr;
      for (int32_t k = 0; k < table->count && positional == nullptr; k++) {
        if (table->items[k].match_kind == CLI_MATCH_POSITIONAL) positional = &table->items[k];
      }
      // A leading '-' marks a mistyped option, which must not be opened as a file; a lone "-" is
      // refused for the same reason.
      if (positional == nullptr || arg[0] == '-') FatalCliError("unknown option: %s", arg);
      Perform(positional, arg, nullptr);
      consumed = 1;
    }
    // consumed is at least 1 here, so the loop advances. A two-value option at index 1 moves on to
    // index 4.
    i += consumed;
  }
  ArgVectorFree(&args);
}

// --- Help ---------------------------------------------------------------------

namespace {

// Indexed by CliCategory, so the order must follow that enumeration.
const char *const kCategoryHeadings[kCliCategoryCount] = {
    "General", "Input", "Output", "Logic", "Strategy", "Execution", "Diagnostics",
    "Assertion format",
};

void PrintHelpLine(const CliOption *o) {
  // A longer left column is cut to 127 characters by snprintf.
  char left[128];
  if (o->match_kind == CLI_MATCH_POSITIONAL) {
    snprintf(left, sizeof left, "<%s>", OrEmpty(o->metavar));
  } else if (o->name != nullptr) {
    if (o->match_kind == CLI_MATCH_TWO_VALUES) {
      // The metavar is printed as it stands because a two-value metavar brings its own angle
      // brackets, unlike the single-value case.
      snprintf(left, sizeof left, "%s %s", o->name, OrEmpty(o->metavar));
    } else if (o->match_kind == CLI_MATCH_VALUE) {
      snprintf(left, sizeof left, "%s <%s>", o->name, OrEmpty(o->metavar));
    } else {
      snprintf(left, sizeof left, "%s", o->name);
    }
  } else {
    // Any nameless descriptor that is not positional is shown as the include option.
    snprintf(left, sizeof left, "-I<path>");
  }
  if (o->help != nullptr) {
    printf("  %-30s %s\n", left, o->help);
  } else {
    printf("  %s\n", left);
  }
}

}  // namespace

void CliPrintHelp(const char *program, const char *description, const CliOption *options,
                  int32_t count) {
  // Picks the first positional descriptor, the same one CliParse would use.
  const CliOption *positional = nullptr;
  for (int32_t k = 0; k < count && positional == nullptr; k++) {
    if (options[k].match_kind == CLI_MATCH_POSITIONAL) positional = &options[k];
  }
  printf("Usage: %s [options]%s%s%s\n", OrEmpty(program), positional != nullptr ? " [" : "",
         positional != nullptr ? OrEmpty(positional->metavar) : "",
         positional != nullptr ? "]" : "");
  if (description != nullptr && description[0] != '\0') printf("\n%s\n", description);
  printf("\n");
  printf("%s:\n", kCategoryHeadings[CLI_CATEGORY_GENERAL]);
  printf("  %-30s %s\n", "-h, --help", "Show this help message");
  printf("  %-30s %s\n", "@<file>", "Read additional command line arguments from file");
  printf("  %-30s %s\n", "--args-file <file>", "Read additional command line arguments from file");
  // A program's own general options are listed when they carry a help text.
  for (int32_t k = 0; k < count; k++) {
    if (options[k].category == CLI_CATEGORY_GENERAL && options[k].help != nullptr) {
      PrintHelpLine(&options[k]);
    }
  }
  printf("\n");
  // Starts at 1 because General was printed above with its built-in entries. The heading waits for
  // the first matching descriptor, so an empty category leaves no trace.
  for (int32_t category = 1; category < kCliCategoryCount; category++) {
    bool any = false;
    for (int32_t k = 0; k < count; k++) {
      if (options[k].category != category) continue;
      if (!any) printf("%s:\n", kCategoryHeadings[category]);
      any = true;
      PrintHelpLine(&options[k]);
    }
    if (any) printf("\n");
  }
}
