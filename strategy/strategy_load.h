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

// The shipped texts.
void loadBuiltinStrategies(SymbolEnv *env);
void generateArrayStrategies(const char *stem, SymbolEnv *env);
void loadArrayStrategiesForType(int32_t index, SymbolEnv *env);
void loadAllArrayStrategies(SymbolEnv *env);
void loadTriggeredArrayStrategyDependency(const char *stem, SymbolEnv *env);

// The generated text a snapshot name stands for, or null when this build
// generates no text of that name. Built once, never freed.
const char *builtinStrategyTextOfName(const char *name);

// Frees the loaded list, include paths and settings, and clears the
// fixed-texts flag, as at start.
void StrategyLoadReset();
