// Strategy loading.
#include "strategy/strategy_load.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/diag.h"
#include "common/file.h"
#include "common/list.h"
#include "common/memory.h"
#include "common/path.h"
#include "common/settings.h"
#include "common/staged_output.h"
#include "common/trace.h"
#include "strategy/array_builtin.h"
#include "strategy/builtin_texts.h"
#include "strategy/lang_tree.h"
#include "strategy/record_strategy.h"
#include "strategy/rule_compile.h"
#include "strategy/strategy_lexer.h"
#include "strategy/strategy_parser.h"
#include "strategy_grammar_parse.h"

StringList *LoadedStrategyFiles = nullptr;
StringList *LoadedUserStrategyFiles = nullptr;
StrategySetting *StrategySettings = nullptr;

namespace {

StringList *include_paths = nullptr;
int32_t builtin_texts_loaded = 0;
char *export_folder = nullptr;
char *soundness_folder = nullptr;
BuiltinStrategySoundnessWriter soundness_writer = nullptr;
LoadedStrategyNoteHook loaded_note = nullptr;
StrategyFileCheck file_check = nullptr;

const char kSnapshotMarker[] = "// orvo-builtin: ";
const char kSnapshotSecondLine[] = "// Generated from the tool; do not edit.";

bool IsLoaded(const char *name) {
  if (LoadedStrategyFiles == nullptr) return false;
  for (const StringListNode *n = LoadedStrategyFiles->head; n != nullptr; n = n->next) {
    if (n->str != nullptr && strcmp(n->str, name) == 0) return true;
  }
  return false;
}

void NoteLoaded(const char *name) { LoadedStrategyFiles = StringListAppend(xstrdup(name), LoadedStrategyFiles); }

void NoteReport(const char *name) {
  if (loaded_note != nullptr) loaded_note(name);
}

// Parses what the scanner is attached to and compiles every rule.
void CompileParsed(const char *fileName, SymbolEnv *env, int32_t builtin, const char *messageFile,
                   const RecordInfo *recordOrigin) {
  strategyParse();
  lang_rule_file *file = StrategyParseResultTake();
  for (const lang_rule_list *r = file != nullptr ? file->rules : nullptr; r != nullptr; r = r->next) {
    addParsedStrategyRule(r->rule, fileName, env, builtin, messageFile, recordOrigin);
  }
  lang_rule_file_free(file);
  StrategyParserReset();
}

bool ReadWhole(FILE *in, std::string *out) {
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) out->append(buffer, got);
  return ferror(in) == 0;
}

void FreeSettings() {
  while (StrategySettings != nullptr) {
    StrategySetting *next = StrategySettings->next;
    free(StrategySettings->name);
    free(StrategySettings->value);
    free(StrategySettings);
    StrategySettings = next;
  }
}

void PutSetting(const std::string &name, const std::string &value) {
  for (StrategySetting **slot = &StrategySettings; *slot != nullptr; slot = &(*slot)->next) {
    if (strcmp((*slot)->name, name.c_str()) == 0) {
      StrategySetting *old = *slot;
      *slot = old->next;
      free(old->name);
      free(old->value);
      free(old);
      break;
    }
  }
  StrategySetting *entry = static_cast<StrategySetting *>(xmalloc(sizeof(StrategySetting)));
  entry->name = xstrdup(name.c_str());
  entry->value = xstrdup(value.c_str());
  entry->next = StrategySettings;
  StrategySettings = entry;
}

// The loader's trace lines, silenced also by the quiet switch.
bool LoadTraceEnabled() { return TraceEnabled() && QuietOutput == 0; }

void LoadTraceLine(const char *format, ...) ORVO_PRINTF(1, 2);
void LoadTraceLine(const char *format, ...) {
  if (!LoadTraceEnabled()) return;
  va_list args;
  va_start(args, format);
  TraceWriteV(format, args);
  va_end(args);
  TraceWrite("\n");
}

// A token of the scanner's input, its text copied out (and the scanner's
// copy freed) for the tokens that carry one.
int NextToken(std::string *text) {
  int token = strategyLexerScan();
  text->clear();
  if (token == STRAT_IDENT || token == STRAT_STRING_LIT || token == STRAT_PATH) {
    *text = strategyTokenValue.text;
    free(strategyTokenValue.text);
  }
  return token;
}

// A text of include lines only, which the rule grammar refuses (it wants a
// rule after them): their paths in order. False when the text is empty or
// holds anything else; the caller then reads it as a rule text.
bool ReadIncludeLinesOnly(const std::string &text, std::vector<std::string> *paths) {
  StrategyScannerScanText(text.c_str());
  std::string value;
  bool only = true;
  int token = NextToken(&value);
  if (token == 0) only = false;
  while (only && token != 0) {
    only = token == STRAT_HASH && NextToken(&value) == STRAT_INCLUDE;
    if (!only) break;
    token = NextToken(&value);
    if (token == STRAT_STRING_LIT) {
      paths->push_back(value);
    } else if (token == STRAT_DQUATATION || token == STRAT_LT) {
      int close = token == STRAT_LT ? STRAT_GT : STRAT_DQUATATION;
      only = NextToken(&value) == STRAT_PATH;
      std::string found = value;
      only = only && NextToken(&value) == close;
      if (only) paths->push_back(found);
    } else {
      only = false;
    }
    if (only) token = NextToken(&value);
  }
  StrategyScannerEndText();
  if (!only) paths->clear();
  return only;
}

// One entry of the strategy file list.
struct ListEntry {
  bool add;
  std::string first;   // add: the path; set: the name
  std::string second;  // set: the value
};

// A file refused for what it is rather than for its name (a FIFO, a device)
// gets that said under the error.
void HintWhyNotOpened(const char *path) {
  if (errno == kFileNotRegular) AddErrorHint("%s: %s\n", path, FileErrorText(errno));
}

// Reads the entries of the strategy file list in order, calling onEntry for
// each. An entry of neither form ends the reading, with a warning naming the
// list, its line and its text when `warn` is set (the dispatcher reads the
// list twice; only the second reading, which loads, warns). No length limits
// apply.
template <typename OnEntry>
void ReadFileList(const char *listPath, bool warn, OnEntry onEntry) {
  FILE *in = PathFopen(listPath, "rb");
  if (in == nullptr) {
    HintWhyNotOpened(listPath);
    FatalDslSyntaxError("Cannot Open DSLFileLists %s.", listPath);
  }
  std::string text;
  bool ok = ReadWhole(in, &text);
  fclose(in);
  if (!ok) FatalErrorOfKind(DIAG_IO, "Cannot read %s", listPath);
  size_t i = 0;
  auto skipSpace = [&] {
    while (i < text.size() && isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  auto word = [&] {
    size_t start = i;
    while (i < text.size() && !isspace(static_cast<unsigned char>(text[i]))) ++i;
    return text.substr(start, i - start);
  };
  for (;;) {
    skipSpace();
    if (i >= text.size()) return;
    size_t start = i;
    ListEntry entry;
    bool good = false;
    if (text.compare(i, 4, "add:") == 0) {
      i += 4;
      skipSpace();
      entry.add = true;
      entry.first = word();
      good = !entry.first.empty();
    } else if (text.compare(i, 4, "set:") == 0) {
      i += 4;
      skipSpace();
      entry.add = false;
      entry.first = word();
      skipSpace();
      if (!entry.first.empty() && i < text.size() && text[i] == '=') {
        ++i;
        skipSpace();
        entry.second = word();
        good = !entry.second.empty();
      }
    }
    if (!good) {
      if (!warn) return;
      int32_t line = 1;
      for (size_t k = 0; k < start; ++k) line += text[k] == '\n';
      size_t end = text.find('\n', start);
      std::string bad = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      WarningKind(DIAG_DSL_SYNTAX, "Strategy file list %s, line %d: malformed entry \"%s\" ends the list.",
                  listPath, line, bad.c_str());
      return;
    }
    onEntry(entry);
  }
}

// An add entry's path: relative to the list file's folder, absolute as written.
std::string ListEntryPath(const char *listPath, const std::string &entryPath) {
  char *folder = PathDirName(listPath);
  std::string base = folder[0] == '\0' ? std::string(".") : std::string(folder);
  free(folder);
  char *joined = PathResolve((base + "/").c_str(), entryPath.c_str());
  std::string out = joined;
  free(joined);
  return out;
}

// Writes the text with its snapshot header as FOLDER/STEM.strategies.
void ExportText(const char *folder, const char *stem, const char *name, const char *text) {
  MakeDirectories(folder);
  std::string path = std::string(folder) + "/" + stem + ".strategies";
  FILE *out = StagedOutputOpen(path.c_str(), STAGED_REPLACE);
  if (out == nullptr) FatalErrorOfKind(DIAG_IO, "Cannot export builtin strategy %s", path.c_str());
  if (fprintf(out, "%s%s\n%s\n\n%s", kSnapshotMarker, name, kSnapshotSecondLine, text) < 0) {
    FatalErrorOfKind(DIAG_IO, "Cannot write builtin strategy %s", path.c_str());
  }
  StagedOutputClose(out);
}

}  // namespace

bool strategyNameIsBuiltin(const char *name) {
  return name != nullptr &&
         (strncmp(name, "builtin/", 8) == 0 || strncmp(name, "builtin\\", 8) == 0);
}

const char *builtinStrategyTextOfName(const char *name) {
  static std::map<std::string, std::string> *texts = nullptr;
  if (name == nullptr) return nullptr;
  if (texts == nullptr) {
    texts = new std::map<std::string, std::string>();
    (*texts)["builtin/common.strategies"] = builtinCommonStrategiesText();
    (*texts)["builtin/string_literal.strategies"] = builtinStringLiteralStrategiesText();
    for (int32_t i = 0; i < kArrayStrategyStemCount; ++i) {
      for (int32_t kind = 0; kind < kArrayStrategyTextCount; ++kind) {
        char *textName = arrayStrategyTextName(arrayStrategyStem(i), kind);
        char *text = buildArrayStrategyText(arrayStrategyStem(i), kind);
        (*texts)[textName] = text;
        free(textName);
        free(text);
      }
    }
  }
  auto it = texts->find(name);
  return it == texts->end() ? nullptr : it->second.c_str();
}

void loadStrategyText(const char *name, const char *text, SymbolEnv *env, const RecordInfo *recordOrigin) {
  if (name == nullptr || text == nullptr) FatalDslSyntaxError("Missing builtin strategy source.");
  if (IsLoaded(name)) return;
  char *stem = PathStem(name);
  LoadTraceLine("Start to parse strategies file %s", stem);
  LoadTraceLine("File Path: %s", name);
  StrategyScannerSetFile(name);
  StrategyScannerScanText(text);
  CompileParsed(name, env, 1, name, recordOrigin);
  StrategyScannerEndText();
  StrategyScannerSetFile(nullptr);
  LoadTraceLine("Finish parsing strategies file %s", stem);
  NoteLoaded(name);
  NoteReport(stem);
  if (export_folder != nullptr) ExportText(export_folder, stem, name, text);
  free(stem);
  if (soundness_folder != nullptr) {
    if (soundness_writer == nullptr) {
      FatalInternalError("CoqEmitBuiltinStrategySoundness is not installed");
    }
    soundness_writer(name, soundness_folder, env);
  }
}

void setStrategyExportFolders(const char *exportFolder, const char *soundnessFolder) {
  free(export_folder);
  free(soundness_folder);
  export_folder = exportFolder != nullptr ? xstrdup(exportFolder) : nullptr;
  soundness_folder = soundnessFolder != nullptr ? xstrdup(soundnessFolder) : nullptr;
}

void setBuiltinStrategySoundnessWriter(BuiltinStrategySoundnessWriter writer) { soundness_writer = writer; }

void setLoadedStrategyNoteHook(LoadedStrategyNoteHook hook) { loaded_note = hook; }

void setStrategyFileCheck(StrategyFileCheck check) { file_check = check; }

void loadBuiltinStrategyText(const char *name, const char *text, SymbolEnv *env) {
  loadStrategyText(name, text, env, nullptr);
}

void loadRecordStrategyText(const char *name, const char *text, SymbolEnv *env, const RecordInfo *record) {
  loadStrategyText(name, text, env, record);
}

void loadStrategyFile(const char *path, SymbolEnv *env) {
  if (path == nullptr) FatalDslSyntaxError("Fail to open a NULL strategies file path.");
  char *stem = PathStem(path);
  FILE *in = PathFopen(path, "rb");
  bool direct = in != nullptr;
  char *resolved = nullptr;
  if (direct) {
    resolved = PathFull(path);
    if (resolved == nullptr) resolved = strdup(path);
  } else {
    if (ParasStrategyFolders == nullptr || StringListIsEmpty(ParasStrategyFolders)) {
      FatalDslSyntaxError("Fail to open the file %s.", path);
    }
    for (const StringListNode *n = ParasStrategyFolders->head; n != nullptr && in == nullptr; n = n->next) {
      std::string candidate = std::string(n->str != nullptr ? n->str : "") + "/" + stem + ".strategies";
      in = PathFopen(candidate.c_str(), "rb");
      if (in != nullptr) {
        resolved = PathFull(candidate.c_str());
        if (resolved == nullptr) resolved = strdup(candidate.c_str());
      }
    }
    if (in == nullptr) {
      HintWhyNotOpened(path);
      FatalDslSyntaxError("Fail to open the file %s.", path);
    }
  }
  if (resolved == nullptr) FatalDslSyntaxError("Fail to resolve the file %s.", path);
  if (IsLoaded(resolved)) {
    fclose(in);
    free(resolved);
    free(stem);
    return;
  }
  const char *messageFile = direct ? path : resolved;
  if (file_check != nullptr) file_check(messageFile, resolved);
  loadTriggeredArrayStrategyDependency(stem, env);
  std::string text;
  if (!ReadWhole(in, &text)) FatalErrorOfKind(DIAG_IO, "Cannot read %s", resolved);
  fclose(in);
  const size_t markerLength = strlen(kSnapshotMarker);
  if (text.compare(0, markerLength + 8, std::string(kSnapshotMarker) + "builtin/") == 0) {
    // A snapshot stands for a generated text only when it is that text.
    size_t lineEnd = text.find_first_of("\r\n");
    std::string name = text.substr(markerLength, lineEnd == std::string::npos ? std::string::npos
                                                                              : lineEnd - markerLength);
    const char *genuine = builtinStrategyTextOfName(name.c_str());
    std::string header = std::string(kSnapshotMarker) + name + "\n" + kSnapshotSecondLine + "\n\n";
    if (RecordInfo *record = genuine == nullptr ? recordOfStrategyTextName(name.c_str(), env) : nullptr) {
      // A struct's text stands for the struct's rules, loaded with their origin.
      char *reason = recordStrategySkipReason(record, env);
      char *structText = reason == nullptr ? generateRecordStrategyText(record, env) : nullptr;
      bool same = structText != nullptr && text == header + structText;
      free(reason);
      free(structText);
      if (!same) {
        FatalDslSyntaxError("Strategy file %s claims to be the built-in text %s but differs from it.", path,
                            name.c_str());
      }
      loadRecordStrategies(record, env);
      NoteLoaded(resolved);
      free(resolved);
      free(stem);
      return;
    }
    if (genuine == nullptr || text != header + genuine) {
      FatalDslSyntaxError("Strategy file %s claims to be the built-in text %s but differs from it.", path,
                          name.c_str());
    }
    loadStrategyText(name.c_str(), genuine, env, nullptr);
    NoteLoaded(resolved);
    free(resolved);
    free(stem);
    return;
  }
  LoadTraceLine("Start to parse strategies file %s", stem);
  LoadTraceLine("File Path: %s", resolved);
  StrategyScannerSetFile(messageFile);
  StrategyScannerScanText(text.c_str());
  CompileParsed(stem, env, 0, messageFile, nullptr);
  StrategyScannerEndText();
  StrategyScannerSetFile(nullptr);
  LoadTraceLine("Finish parsing strategies file %s", stem);
  NoteLoaded(resolved);
  // By the path it was loaded from: a user file may share its stem with a
  // shipped text or with another user file.
  NoteReport(messageFile);
  LoadedUserStrategyFiles = StringListAppend(xstrdup(messageFile), LoadedUserStrategyFiles);
  free(resolved);
  free(stem);
}

void loadStrategyFileWithBuiltins(const char *path, SymbolEnv *env) {
  FreeSettings();
  loadBuiltinStrategies(env);
  loadStrategyFile(path, env);
}

void initStrategyIncludePaths() {
  StringListFree(include_paths);
  include_paths = StringListNew();
}

StringList *getStrategyIncludePaths() { return include_paths; }

void freeStrategyIncludePaths() {
  StringListFree(include_paths);
  include_paths = nullptr;
}

void loadStrategyIncludePathFile(const char *path) {
  if (path == nullptr) FatalDslSyntaxError("Fail to open a NULL include path file.");
  FILE *in = PathFopen(path, "rb");
  if (in == nullptr) FatalDslSyntaxError("Fail to open the file %s.", path);
  std::string text;
  bool ok = ReadWhole(in, &text);
  fclose(in);
  if (!ok) FatalErrorOfKind(DIAG_IO, "Cannot read %s", path);
  freeStrategyIncludePaths();
  include_paths = StringListNew();
  std::vector<std::string> paths;
  StrategyScannerSetFile(path);
  if (!ReadIncludeLinesOnly(text, &paths)) {
    // Include lines ahead of rules: the rule grammar reads them.
    StrategyScannerSetFile(path);
    StrategyScannerScanText(text.c_str());
    strategyParse();
    lang_rule_file *file = StrategyParseResultTake();
    for (const StringListNode *n = file != nullptr ? file->include_paths->head : nullptr; n != nullptr;
         n = n->next) {
      paths.push_back(n->str != nullptr ? n->str : "");
    }
    lang_rule_file_free(file);
    StrategyParserReset();
    StrategyScannerEndText();
  }
  StrategyScannerSetFile(nullptr);
  for (const std::string &p : paths) {
    if (p.empty()) FatalDslSyntaxError("Empty include path");
    if (LoadTraceEnabled()) TraceWrite("add path:%s \n", p.c_str());
    include_paths = StringListAppend(xstrdup(p.c_str()), include_paths);
  }
}

void loadDSLFileListIncludePaths() {
  if (ParasStrategyFilePath == nullptr) return;
  const char *listPath = ParasStrategyFilePath;
  ReadFileList(listPath, false, [&](const ListEntry &entry) {
    if (!entry.add) return;
    LoadTraceLine("Add include path: %s", entry.first.c_str());
    loadStrategyIncludePathFile(ListEntryPath(listPath, entry.first).c_str());
  });
}

void loadDSLFileList(SymbolEnv *env) {
  FreeSettings();
  loadBuiltinStrategies(env);
  if (ParasStrategyFilePath == nullptr) return;
  const char *listPath = ParasStrategyFilePath;
  ReadFileList(listPath, true, [&](const ListEntry &entry) {
    if (entry.add) {
      loadStrategyFile(ListEntryPath(listPath, entry.first).c_str(), env);
    } else {
      PutSetting(entry.first, entry.second);
    }
  });
}

const StrategySetting *findStrategySettingEntry(const char *name) {
  for (const StrategySetting *s = StrategySettings; s != nullptr && name != nullptr; s = s->next) {
    if (strcmp(s->name, name) == 0) return s;
  }
  return nullptr;
}

const char *findStrategySetting(const char *name) {
  const StrategySetting *entry = findStrategySettingEntry(name);
  return entry != nullptr ? entry->value : nullptr;
}

void loadBuiltinStrategies(SymbolEnv *env) {
  if (builtin_texts_loaded) return;
  loadBuiltinStrategyText("builtin/common.strategies", builtinCommonStrategiesText(), env);
  loadBuiltinStrategyText("builtin/string_literal.strategies", builtinStringLiteralStrategiesText(), env);
  builtin_texts_loaded = 1;
}

void generateArrayStrategies(const char *stem, SymbolEnv *env) {
  char *names[kArrayStrategyTextCount];
  char *texts[kArrayStrategyTextCount];
  for (int32_t kind = 0; kind < kArrayStrategyTextCount; ++kind) {
    names[kind] = arrayStrategyTextName(stem, kind);
    texts[kind] = buildArrayStrategyText(stem, kind);
  }
  for (int32_t kind = 0; kind < kArrayStrategyTextCount; ++kind) {
    loadBuiltinStrategyText(names[kind], texts[kind], env);
  }
  for (int32_t kind = 0; kind < kArrayStrategyTextCount; ++kind) {
    free(names[kind]);
    free(texts[kind]);
  }
}

void loadArrayStrategiesForType(int32_t index, SymbolEnv *env) {
  const char *stem = arrayStrategyStem(index);
  if (stem == nullptr) return;
  generateArrayStrategies(stem, env);
}

void loadAllArrayStrategies(SymbolEnv *env) {
  if (env == nullptr) return;
  for (int32_t index = 0; index < kArrayStrategyStemCount; ++index) {
    loadArrayStrategiesForType(index, env);
    markArrayBuiltinLoaded(env, index);
  }
}

void loadTriggeredArrayStrategyDependency(const char *stem, SymbolEnv *env) {
  if (stem == nullptr || env == nullptr || strcmp(stem, "array2") != 0) return;
  markArrayBuiltinTriggered(env, 5, "strategy dependency");
  loadTriggeredArrayStrategies(env);
}

void StrategyLoadReset() {
  StringListFree(LoadedStrategyFiles);
  LoadedStrategyFiles = nullptr;
  StringListFree(LoadedUserStrategyFiles);
  LoadedUserStrategyFiles = nullptr;
  freeStrategyIncludePaths();
  FreeSettings();
  builtin_texts_loaded = 0;
  setStrategyExportFolders(nullptr, nullptr);
}
