#include "SymExec/ProofOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "SymExec/CoqPrint/CoqHeapModel.h"
#include "SymExec/CoqPrint/CoqProofFiles.h"
#include "SymExec/CoqPrint/CoqProofNames.h"
#include "SymExec/CoqPrint/CoqWitnessPrinter.h"
#include "SymExec/Paras.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "SymExec/VerifyReport.h"
#include "common/diag.h"
#include "common/file.h"
#include "common/memory.h"
#include "common/path.h"
#include "common/staged_output.h"
#include "common/trace.h"
#include "frontend/include.h"
#include "leanprint/LeanProgram.h"
#include "strategy/soundness.h"
#include "strategy/strategy_load.h"

FILE *ProofGoalStream = nullptr;
FILE *ProofGoalCheckStream = nullptr;
FILE *ProofAutoStream = nullptr;
FILE *ProofManualStream = nullptr;
FILE *ProofFieldDefStream = nullptr;
FILE *ProofProgramStream = nullptr;
FILE *ProofSoundnessStream = nullptr;

namespace {

// The files the openers chose for the streams that have no path setting of
// their own, for the closing warnings.
std::string manual_path;
std::string check_path;
// An existing field-definition file left as it is; the heap-model decision
// compares it with what this run would write.
std::string kept_field_def_path;

bool IsEmptyString(const char *text) { return text == nullptr || text[0] == '\0'; }

// The goal path without the extension of its base name.
std::string GoalStem() {
  std::string path = ParasGoalPath;
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
    path.erase(dot);
  }
  return path;
}

std::string FieldDefPath() {
  return StrTake(PathJoinSuffix(StrTake(PathDirName(ParasGoalPath)).c_str(), ParasFieldDefModuleName,
                             ".v"));
}

FILE *OpenStaged(const std::string &path, int32_t mode) {
  return StagedOutputOpen(path.c_str(), mode);
}

void RequireGoalPath() {
  if (IsEmptyString(ParasGoalPath)) FatalCliError("goal file not specified");
}

// coqc takes a file's module name from the file name and rejects a name that
// is not an identifier, so a set named after my-prog.c would be written and
// then never compile. Stopping before anything is written loses nothing; a
// derived name (my_prog) could land on the files of another program of the
// same folder.
void RequireCoqModuleName(const std::string &path) {
  std::string module = StrTake(PathStem(path.c_str()));
  if (IsPlainIdent(module.c_str())) return;
  FatalCliError(
      "cannot write %s: \"%s\" is not a Coq identifier, so coqc would reject the file; name "
      "the proof files with --input-file-name NAME (letters, digits, '_' and \"'\", not "
      "beginning with a digit)",
      path.c_str(), module.c_str());
}

// The rule-name base and path of every strategy file of the run that gets
// soundness files, in load order.
std::vector<std::pair<std::string, std::string>> strategy_soundness_names;

// The folder the user files' Coq soundness trios go to while the names are
// checked; empty when they are not Coq files (Lean's end in .lean and meet
// no shipped trio).
std::string coq_strategy_folder;

// A shipped or generated text whose Coq soundness trio the run wrote.
struct BuiltinSoundnessName {
  std::string base;    // its trio's stem and rule-name base
  std::string name;    // the text's name, builtin/STEM.strategies
  std::string folder;  // where the trio went
};
std::vector<BuiltinSoundnessName> builtin_soundness_names;

// The absolute path with its longest existing prefix resolved through the
// file system and the rest folded lexically: the rest does not exist yet,
// and the run creates it as plain folders.
std::string ResolvedFolder(const char *path) {
  std::string head = path;
  if (head.empty() || head[0] != '/') {
    char *cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) FatalCliError("cannot resolve the folder %s: no working folder", path);
    head = std::string(cwd) + "/" + head;
    free(cwd);
  }
  std::vector<std::string> rest;  // the missing components, last first
  std::string resolved;
  while (true) {
    while (head.size() > 1 && head.back() == '/') head.pop_back();
    if (char *real = realpath(head.c_str(), nullptr)) {
      resolved = real;
      free(real);
      break;
    }
    size_t slash = head.rfind('/');  // "/" always resolves, so there is one
    rest.push_back(head.substr(slash + 1));
    head.erase(slash == 0 ? 1 : slash);
  }
  for (auto it = rest.rbegin(); it != rest.rend(); ++it) {
    if (it->empty() || *it == ".") continue;
    if (*it == "..") {
      size_t slash = resolved.rfind('/');
      resolved.erase(slash == 0 ? 1 : slash);
      continue;
    }
    if (resolved.back() != '/') resolved += '/';
    resolved += *it;
  }
  return resolved;
}

// Whether two folder paths name one folder: by device and inode when both
// exist, else by their resolved forms (a folder the run has yet to create).
// Asked when a name is checked, so that a folder made since counts as it is.
bool SameFolder(const char *a, const char *b) {
  struct stat sa {};
  struct stat sb {};
  if (stat(a, &sa) == 0 && stat(b, &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return ResolvedFolder(a) == ResolvedFolder(b);
}

// A user file's trio is written after every shipped one and would replace a
// shipped trio of its stem in the same folder, leaving the shipped rules
// without statements; whichever loads first, the run stops at the second.
void RefuseBuiltinShadow(const char *path, const BuiltinSoundnessName &builtin) {
  if (coq_strategy_folder.empty() || !SameFolder(builtin.folder.c_str(), coq_strategy_folder.c_str())) return;
  FatalCliError(
      "strategy file %s and the built-in text %s would both name their soundness statements after "
      "\"%s\" in %s, the folder of both --builtin-soundness-dir and --strategy-soundness-dir, so "
      "the built-in text's rules would have none of their own; rename the file or give the two "
      "options different folders",
      path, builtin.name.c_str(), builtin.base.c_str(), coq_strategy_folder.c_str());
}

// A strategy file's soundness trio is named after its stem, and its rules'
// statements after the stem's rule-name base; the program's goal file
// imports every trio and includes every module type. A stem that is not an
// identifier names modules coqc rejects, and two files whose bases agree
// would have one trio, or one set of statement names, between them: the
// second file's rules would have no statement of their own. Both stop the
// run before anything is written; a derived name could land on the files of
// another rule file.
void RequireStrategySoundnessName(const char *path, const char *resolved) {
  std::string stem = StrTake(PathStem(resolved));
  if (!IsPlainIdent(stem.c_str())) {
    FatalCliError(
        "strategy file %s: its soundness files would be named after \"%s\", which is not a Coq "
        "identifier (letters, digits, '_' and \"'\", not beginning with a digit), so they would not "
        "compile; rename the file",
        path, stem.c_str());
  }
  std::string base = strategyRuleNameBase(stem.c_str());
  for (const auto &[other_base, other_path] : strategy_soundness_names) {
    if (other_base != base) continue;
    FatalCliError(
        "strategy files %s and %s would both name their soundness statements after \"%s\", so the "
        "second file's rules would have none of their own; rename one of them",
        other_path.c_str(), path, base.c_str());
  }
  for (const BuiltinSoundnessName &builtin : builtin_soundness_names) {
    if (builtin.base == base) RefuseBuiltinShadow(path, builtin);
  }
  strategy_soundness_names.emplace_back(base, path);
}

void CloseStream(FILE **stream, const char *path, const char *warning) {
  if (*stream != nullptr) {
    StagedOutputClose(*stream);
    *stream = nullptr;
  } else if (warning != nullptr) {
    ProofOutputWarning(path, warning);
  }
}

// The file a Coq manual proof file of path is written to.
std::string ManualProofFile(const char *path) {
  return ParasProofManualAsTemplate ? std::string(path) + ".in" : std::string(path);
}

// The text CoqPrintHeapModelFile writes for env.
std::string HeapModelText(SymbolEnv *env) {
  char *data = nullptr;
  size_t size = 0;
  FILE *sink = open_memstream(&data, &size);
  if (sink == nullptr) FatalCoqError("cannot open a memory stream");
  CoqPrintHeapModelFile(env, sink);
  fclose(sink);
  std::string text(data, size);
  free(data);
  return text;
}

}  // namespace

void RequireStrategySoundnessNames(bool on, const char *coq_folder) {
  strategy_soundness_names.clear();
  builtin_soundness_names.clear();
  coq_strategy_folder = on && coq_folder != nullptr ? coq_folder : "";
  setStrategyFileCheck(on ? RequireStrategySoundnessName : nullptr);
}

void RequireBuiltinSoundnessName(const char *name, const char *folder) {
  if (coq_strategy_folder.empty() || name == nullptr || folder == nullptr) return;
  BuiltinSoundnessName builtin{strategyRuleNameBase(StrTake(strategyFileStem(name)).c_str()), name, folder};
  for (const auto &[base, path] : strategy_soundness_names) {
    if (base == builtin.base) RefuseBuiltinShadow(path.c_str(), builtin);
  }
  builtin_soundness_names.push_back(builtin);
}

void ProofOutputWarning(const char *path, const char *text) {
  if (JsonOutput) {
    VerifyReportAddDiagnostic(VerifyReportCurrent(),
                              DiagnosticNewWarningOfKind(text, path, 0, 0, DIAG_COQ));
  } else {
    printf("Warning: %s\n", text);
  }
}

FILE *OpenManualProofStream(const char *path, int32_t backup) {
  int32_t mode = backup ? STAGED_BACKUP : ParasProofManualAsTemplate ? STAGED_REPLACE : STAGED_KEEP;
  return OpenStaged(ManualProofFile(path), mode);
}

FILE *LeanOpenManualProofStream(const char *path, int32_t backup) {
  return OpenStaged(path, backup ? STAGED_BACKUP : STAGED_KEEP);
}

void CoqOpenOutputFiles(int32_t backup) {
  RequireGoalPath();
  ParasFieldDefSkipped = 0;
  kept_field_def_path.clear();
  std::string stem = GoalStem();
  if (IsEmptyString(ParasFieldDefModuleName)) {
    const char *input = !IsEmptyString(ParasInputFileName) ? ParasInputFileName : CurrentInputPath;
    std::string name = StrTake(PathStem(input)) + "_def";
    static std::string module_name;  // the setting points here for the run
    module_name = name;
    ParasFieldDefModuleName = module_name.c_str();
  }
  std::string def = FieldDefPath();
  check_path = stem + "_check.v";
  if (IsEmptyString(ParasProofAutoPath)) FatalSymexecError("auto proof file not specified");
  if (IsEmptyString(ParasProofManualPath)) FatalSymexecError("manual proof file not specified");
  for (const char *path : {ParasGoalPath, def.c_str(), check_path.c_str(), ParasProofAutoPath,
                           ParasProofManualPath}) {
    RequireCoqModuleName(path);
  }
  ProofGoalStream = OpenStaged(ParasGoalPath, STAGED_REPLACE);
  FILE *existing = PathFopen(def.c_str(), "r");
  bool exists = existing != nullptr;
  if (exists) fclose(existing);
  if (exists && !backup) {
    ParasFieldDefSkipped = 1;
    kept_field_def_path = def;
  } else {
    ProofFieldDefStream = OpenStaged(def, backup ? STAGED_BACKUP : STAGED_REPLACE);
  }
  ProofGoalCheckStream = OpenStaged(check_path, STAGED_REPLACE);
  ProofAutoStream = OpenStaged(ParasProofAutoPath, STAGED_REPLACE);
  manual_path = ManualProofFile(ParasProofManualPath);
  ProofManualStream = OpenManualProofStream(ParasProofManualPath, backup);
  if (ParasSoundnessProof) {
    if (IsEmptyString(coq_prog_path)) {
      FatalInternalError("Internal check failed: %s (%s:%d)", "!IsEmptyString(coq_prog_path)",
                         "SymExec/Paras", 692);
    }
    ProofProgramStream = OpenStaged(coq_prog_path, STAGED_REPLACE);
    std::string prog = coq_prog_path;
    std::string base = prog.size() >= 2 ? prog.substr(0, prog.size() - 2) : std::string();
    ProofSoundnessStream = OpenStaged(base + "_soundness.v", STAGED_REPLACE);
  }
}

void LeanOpenOutputFiles() {
  RequireGoalPath();
  ParasFieldDefSkipped = 1;
  kept_field_def_path.clear();
  ProofGoalStream = OpenStaged(ParasGoalPath, STAGED_REPLACE);
  check_path = GoalStem() + "_check.lean";
  ProofGoalCheckStream = OpenStaged(check_path, STAGED_REPLACE);
  if (IsEmptyString(ParasProofAutoPath)) FatalSymexecError("auto proof file not specified");
  ProofAutoStream = OpenStaged(ParasProofAutoPath, STAGED_REPLACE);
  if (IsEmptyString(ParasProofManualPath)) FatalSymexecError("manual proof file not specified");
  // The user's proofs go into the manual file: kept as on the Coq side.
  manual_path = ParasProofManualPath;
  ProofManualStream = LeanOpenManualProofStream(ParasProofManualPath, ParasGenAndBackup);
}

void CloseProofOutputFiles() {
  CloseStream(&ProofGoalStream, ParasGoalPath, "goal file not updated. file open failed");
  CloseStream(&ProofAutoStream, ParasProofAutoPath, "auto proof file not updated. file open failed");
  CloseStream(&ProofManualStream, manual_path.c_str(),
              ParasGenAndBackup
                  ? "manual proof file not updated. file open failed"
                  : "manual proof file not updated. file open failed or file already exists.");
  CloseStream(&ProofGoalCheckStream, check_path.c_str(),
              "goal check file not updated. file open failed");
  CloseStream(&ProofFieldDefStream, nullptr,
              ParasFieldDefSkipped ? nullptr : "field definition file not updated. file open failed");
  CloseStream(&ProofProgramStream, nullptr, nullptr);
  CloseStream(&ProofSoundnessStream, nullptr, nullptr);
  fflush(stdout);
}

void CoqSettleFieldDefinitions(SymbolEnv *env) {
  if (!CoqHeapModelNeeded(env)) {
    // Nothing of this run's stream reaches the disk: no new file is made and
    // an existing one (opened for a backup) stays as it is.
    StagedOutputDiscard(ProofFieldDefStream);
    ProofFieldDefStream = nullptr;
    ParasFieldDefSkipped = 1;
    return;
  }
  if (ProofFieldDefStream != nullptr) {
    CoqPrintHeapModelFile(env, ProofFieldDefStream);
    return;
  }
  if (kept_field_def_path.empty()) return;
  // A kept file that no longer matches the program's records lets the goals
  // speak of cells its heap model does not define, and the set still compiles.
  std::string text = HeapModelText(env);
  size_t size = 0;
  char *kept = ReadWholeFileSized(kept_field_def_path.c_str(), &size);
  if (kept == nullptr || size != text.size() || memcmp(kept, text.data(), size) != 0) {
    std::string warning = "field definition file " + kept_field_def_path +
                          " not updated: it differs from the one this run would write. Delete "
                          "it, or rerun with --gen-and-backup to write it anew and keep the old "
                          "one as a backup.";
    ProofOutputWarning(kept_field_def_path.c_str(), warning.c_str());
  }
  free(kept);
}

void CoqPrintProgramFiles(VerifiedProgram *program, SymbolEnv *env) {
  (void)program;
  if (TraceEnabled()) {
    printf("Start to print Coq files for the program %s\n",
           CurrentInputPath != nullptr ? CurrentInputPath : "");
  }
  CoqProofNameListNew();
  CoqWitnessPrinterReset();
  CoqSettleFieldDefinitions(env);
  CoqPrintProgramProofFiles(program, env, ProofGoalStream,
                            ProofAutoStream, ProofManualStream, ProofGoalCheckStream);
  CloseProofOutputFiles();
}

void LeanPrintProgramFiles(VerifiedProgram *program, SymbolEnv *env) {
  if (TraceEnabled()) {
    printf("Start to print Lean files for the program %s\n",
           CurrentInputPath != nullptr ? CurrentInputPath : "");
  }
  LeanPrintProgram(program, env, ProofGoalStream, ProofGoalCheckStream, ProofAutoStream,
                   ProofManualStream);
  CloseProofOutputFiles();
}

void ProofOutputReset() {
  for (FILE **stream : {&ProofGoalStream, &ProofGoalCheckStream, &ProofAutoStream,
                        &ProofManualStream, &ProofFieldDefStream, &ProofProgramStream,
                        &ProofSoundnessStream}) {
    *stream = nullptr;
  }
  manual_path.clear();
  check_path.clear();
  kept_field_def_path.clear();
  StagedOutputCleanup();
}
