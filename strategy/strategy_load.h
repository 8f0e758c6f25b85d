// Strategy loading: strategy files, in-memory rule texts, the strategy file
// list of --strategy-file, the strategy include paths and settings, and the
// shipped texts (the two fixed texts once per process, the four array texts
// of an element type once the program uses arrays of that type).
//
// LoadedStrategyFiles lists the strategy sources already loaded (resolved
// file paths, or the names of in-memory texts), in load order, so that each
// is loaded once per run. The worker replaces it by a new empty list before
// parsing. Null before anything set it.
#pragma once

#include <cstdint>

struct RecordInfo;
struct StringList;
struct SymbolEnv;

extern StringList *LoadedStrategyFiles;
// The user rule files among them (neither shipped texts nor snapshots of
// them), as their messages name them, in load order: a verdict that rests on
// their rules is only as sound as their unchecked statements. Null before the
// first.
extern StringList *LoadedUserStrategyFiles;

// One (name, value) of the settings map, newest first.
struct StrategySetting {
  char *name;
  char *value;
  StrategySetting *next;
};
extern StrategySetting *StrategySettings;

void loadStrategyFile(const char *path, SymbolEnv *env);
void loadStrategyText(const char *name, const char *text, SymbolEnv *env, const RecordInfo *recordOrigin);
void loadBuiltinStrategyText(const char *name, const char *text, SymbolEnv *env);
void loadRecordStrategyText(const char *name, const char *text, SymbolEnv *env, const RecordInfo *record);
void loadStrategyFileWithBuiltins(const char *path, SymbolEnv *env);

void loadStrategyIncludePathFile(const char *path);
void initStrategyIncludePaths();
StringList *getStrategyIncludePaths();
void freeStrategyIncludePaths();

void loadDSLFileListIncludePaths();
void loadDSLFileList(SymbolEnv *env);

const StrategySetting *findStrategySettingEntry(const char *name);
const char *findStrategySetting(const char *name);

// Folders used by loadStrategyText for every in-memory text it loads: the
// export folder receives the text as a snapshot file, the soundness folder
// its Coq soundness files. Copies are kept; null clears a folder.
void setStrategyExportFolders(const char *exportFolder, const char *soundnessFolder);

// The writer of the Coq soundness files of a loaded in-memory text (text
// name, folder, environment). It lives with the proof printers, which install
// it; loading with a soundness folder and no writer is an internal error.
using BuiltinStrategySoundnessWriter = void (*)(const char *name, const char *folder, SymbolEnv *env);
void setBuiltinStrategySoundnessWriter(BuiltinStrategySoundnessWriter writer);

// Told every strategy text as it loads, for the verification report, which
// installs it (the strategy layer sits below the report): a shipped or
// generated text by its stem, a user rule file by the path it was loaded
// from (as its messages name it). None at start: loading then notes nothing;
// null removes it.
using LoadedStrategyNoteHook = void (*)(const char *name);
void setLoadedStrategyNoteHook(LoadedStrategyNoteHook hook);

// Shown every strategy file (user rules or a snapshot) before it loads, with
// its path as messages name it and its resolved path, by a writer of files
// named after it, which may end the run there. None at start; null removes it.
using StrategyFileCheck = void (*)(const char *path, const char *resolved);
void setStrategyFileCheck(StrategyFileCheck check);

// The shipped texts.
void loadBuiltinStrategies(SymbolEnv *env);
void generateArrayStrategies(const char *stem, SymbolEnv *env);
void loadArrayStrategiesForType(int32_t index, SymbolEnv *env);
void loadAllArrayStrategies(SymbolEnv *env);
void loadTriggeredArrayStrategyDependency(const char *stem, SymbolEnv *env);

// The generated text a snapshot name stands for, or null when this build
// generates no text of that name. Built once, never freed.
const char *builtinStrategyTextOfName(const char *name);
// Whether a loaded file's name is a shipped text's ("builtin/...", or with
// the other separator).
bool strategyNameIsBuiltin(const char *name);

// Frees the loaded list, include paths, settings and export folders, and
// clears the fixed-texts flag, as at start (an installed writer stays).
void StrategyLoadReset();
