#include "SymExec/CoqPrint/CoqProofFiles.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/CoqPrint/CoqHeapModel.h"
#include "SymExec/CoqPrint/CoqProofNames.h"
#include "SymExec/Paras.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/renaming.h"

namespace {

bool NonEmpty(const char *text) { return text != nullptr && text[0] != '\0'; }

std::string ModuleName(const char *path) {
  char *name = CoqModuleNameOfPath(path);
  std::string s = name;
  free(name);
  return s;
}

// The loaded strategy files are not listed yet.
void StrategySoundnessStandIn() {
  if (ParasStrategyGen) FatalInternalError("StrategyLoadedFiles is not available yet");
}

// "From <logical path> Require Import <module>.", or without the path.
void PrintImport(FILE *out, const std::string &module) {
  if (NonEmpty(ParasCoqLogicPath)) {
    fprintf(out, "From %s Require Import %s.\n", ParasCoqLogicPath, module.c_str());
  } else {
    fprintf(out, "Require Import %s.\n", module.c_str());
  }
}

}  // namespace

char *CoqModuleNameOfPath(const char *path) {
  if (path == nullptr) return xstrdup("");
  const char *slash = strrchr(path, '/');
  std::string name = slash != nullptr ? slash + 1 : path;
  if (name.size() >= 2 && name.compare(name.size() - 2, 2, ".v") == 0) name.erase(name.size() - 2);
  return xstrdup(name.c_str());
}

void CoqPrintModuleTypeOpen(FILE *out, const char *name) {
  if (out != nullptr) fprintf(out, "Module Type %s.\n\n", name);
}

void CoqPrintModuleOpen(FILE *out, const char *name, const char *module_type) {
  if (out == nullptr) return;
  if (module_type != nullptr) {
    fprintf(out, "Module %s : %s.\n\n", name, module_type);
  } else {
    fprintf(out, "Module %s.\n\n", name);
  }
}

void CoqPrintModuleEnd(FILE *out, const char *name) {
  if (out != nullptr) fprintf(out, "End %s.\n", name);
}

void CoqPrintImplicationDefinition(const char *name, const char *premise, const char *conclusion,
                                   FILE *out) {
  if (out != nullptr) fprintf(out, "Definition %s := %s -> %s.\n\n", name, premise, conclusion);
}

void CoqPrintVCCorrectModuleType(FILE *out) {
  if (out == nullptr) return;
  CoqPrintModuleTypeOpen(out, "VC_Correct");
  StrategySoundnessStandIn();
  StringList *names = ProofNameList();
  for (StringListNode *n = names != nullptr ? names->head : nullptr; n != nullptr; n = n->next) {
    fprintf(out, "Axiom proof_of_%s : %s.\n", n->str, n->str);
  }
  fputs("\n", out);
  CoqPrintModuleEnd(out, "VC_Correct");
}

void CoqPrintCheckFile(FILE *out, int32_t has_inline_asm) {
  if (out == nullptr) return;
  std::string g = ModuleName(ParasGoalPath);
  std::string a = ModuleName(ParasProofAutoPath);
  std::string m = ModuleName(ParasProofManualPath);
  if (NonEmpty(ParasCoqLogicPath)) fprintf(out, "From %s ", ParasCoqLogicPath);
  fprintf(out, "Require Import %s %s %s.\n\n", g.c_str(), a.c_str(), m.c_str());
  if (has_inline_asm) {
    fputs("(* Checks the emitted program VCs only. Inline asm machine and boundary soundness are "
          "pending. *)\n",
          out);
  }
  const char *module = has_inline_asm ? "EmittedProgramVCs" : "VC_Correctness";
  fprintf(out, "Module %s : VC_Correct.\n", module);
  StrategySoundnessStandIn();
  fprintf(out, "  Include %s.\n", a.c_str());
  fprintf(out, "  Include %s.\n", m.c_str());
  fprintf(out, "End %s.\n", module);
}

void CoqPrintLibraryImports(FILE *out) {
  if (out == nullptr) return;
  fputs("From Zentrix Require Import Feq EqDec.\n"
        "From Nimbra.Common Require Import COps CTypes.\n"
        "From Nimbra.CoreLang Require Import CTypes.\n"
        "From Nimbra.ASRT Require Import DefFiles ExprValHelper.\n"
        "From Nimbra.CSE Require Import CStmtDef CExprDef CStateDef CExprValHelper CStmtSem "
        "StateMachine Witness EnvDef AsrtDenote.\n"
        "Import PolyExprNotations.\n"
        "Import EqNotations.\n"
        "\n",
        out);
}

void CoqPrintProofHeader(SymbolEnv *env, FILE *out, int32_t manual) {
  if (out == nullptr) return;
  fputs("From Nimbra.Verification Require Import VCPrelude.\n", out);
  if (CoqHeapModelNeeded(env) && NonEmpty(ParasFieldDefModuleName)) {
    PrintImport(out, ParasFieldDefModuleName);
  }
  PrintImport(out, ModuleName(ParasGoalPath));
  if (manual) PrintImport(out, ModuleName(ParasProofAutoPath));
  if (env != nullptr) EnvPrintExternCoqItems(env, out);
  fputs("Local Open Scope kyt.\n\n", out);
}
