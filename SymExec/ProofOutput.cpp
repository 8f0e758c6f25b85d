#include "SymExec/ProofOutput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "SymExec/CoqPrint/CoqHeapModel.h"
#include "SymExec/CoqPrint/CoqProofFiles.h"
#include "SymExec/CoqPrint/CoqProofNames.h"
#include "SymExec/CoqPrint/CoqWitnessPrinter.h"
#include "SymExec/Paras.h"
#include "common/diag.h"
#include "common/memory.h"
#include "common/path.h"
#include "common/staged_output.h"
#include "common/trace.h"
#include "frontend/include.h"
#include "leanprint/LeanProgram.h"

FILE *ProofGoalStream = nullptr;
FILE *ProofGoalCheckStream = nullptr;
FILE *ProofAutoStream = nullptr;
FILE *ProofManualStream = nullptr;
FILE *ProofFieldDefStream = nullptr;
FILE *ProofProgramStream = nullptr;
FILE *ProofSoundnessStream = nullptr;

namespace {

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

void CloseStream(FILE **stream, const char *warning) {
  if (*stream != nullptr) {
    StagedOutputClose(*stream);
    *stream = nullptr;
  } else if (warning != nullptr) {
    printf("%s\n", warning);
  }
}

}  // namespace

FILE *OpenManualProofStream(const char *path, int32_t backup) {
  std::string file = ParasProofManualAsTemplate ? std::string(path) + ".in" : std::string(path);
  int32_t mode = backup ? STAGED_BACKUP : ParasProofManualAsTemplate ? STAGED_REPLACE : STAGED_KEEP;
  return OpenStaged(file, mode);
}

void CoqOpenOutputFiles(int32_t backup) {
  RequireGoalPath();
  ParasFieldDefSkipped = 0;
  ProofGoalStream = OpenStaged(ParasGoalPath, STAGED_REPLACE);
  std::string stem = GoalStem();
  if (IsEmptyString(ParasFieldDefModuleName)) {
    const char *input = !IsEmptyString(ParasInputFileName) ? ParasInputFileName : CurrentInputPath;
    std::string name = StrTake(PathStem(input)) + "_def";
    static std::string module_name;  // the setting points here for the run
    module_name = name;
    ParasFieldDefModuleName = module_name.c_str();
  }
  std::string def = FieldDefPath();
  FILE *existing = fopen(def.c_str(), "r");
  if (existing != nullptr) {
    fclose(existing);
    ParasFieldDefSkipped = 1;  // kept as it is, without warning
  } else {
    ProofFieldDefStream = OpenStaged(def, STAGED_REPLACE);
  }
  ProofGoalCheckStream = OpenStaged(stem + "_check.v", STAGED_REPLACE);
  if (IsEmptyString(ParasProofAutoPath)) FatalSymexecError("auto proof file not specified");
  ProofAutoStream = OpenStaged(ParasProofAutoPath, STAGED_REPLACE);
  if (IsEmptyString(ParasProofManualPath)) FatalSymexecError("manual proof file not specified");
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
  ProofGoalStream = OpenStaged(ParasGoalPath, STAGED_REPLACE);
  ProofGoalCheckStream = OpenStaged(GoalStem() + "_check.lean", STAGED_REPLACE);
  if (IsEmptyString(ParasProofAutoPath)) FatalSymexecError("auto proof file not specified");
  ProofAutoStream = OpenStaged(ParasProofAutoPath, STAGED_REPLACE);
  if (IsEmptyString(ParasProofManualPath)) FatalSymexecError("manual proof file not specified");
  ProofManualStream = OpenStaged(ParasProofManualPath, STAGED_REPLACE);
}

void CloseProofOutputFiles() {
  CloseStream(&ProofGoalStream, "Warning: goal file not updated. file open failed");
  CloseStream(&ProofAutoStream, "Warning: auto proof file not updated. file open failed");
  CloseStream(&ProofManualStream,
              ParasGenAndBackup
                  ? "Warning: manual proof file not updated. file open failed"
                  : "Warning: manual proof file not updated. file open failed or file already "
                    "exists.");
  CloseStream(&ProofGoalCheckStream, "Warning: goal check file not updated. file open failed");
  CloseStream(&ProofFieldDefStream,
              ParasFieldDefSkipped ? nullptr
                                   : "Warning: field definition file not updated. file open failed");
  CloseStream(&ProofProgramStream, nullptr);
  CloseStream(&ProofSoundnessStream, nullptr);
  fflush(stdout);
}

void CoqSettleFieldDefinitions(SymbolEnv *env) {
  if (!CoqHeapModelNeeded(env)) {
    if (ProofFieldDefStream != nullptr) {
      // Opened by this run (an existing file is never opened): finish it and
      // remove what it left.
      StagedOutputClose(ProofFieldDefStream);
      ProofFieldDefStream = nullptr;
      ParasFieldDefSkipped = 1;
      if (!IsEmptyString(ParasGoalPath)) remove(FieldDefPath().c_str());
    } else {
      ParasFieldDefSkipped = 1;
    }
    return;
  }
  if (ProofFieldDefStream != nullptr) CoqPrintHeapModelFile(env, ProofFieldDefStream);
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
  StagedOutputCleanup();
}
