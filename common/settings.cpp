/*
 * Holds the process-wide settings with their starting values and derives the target's data model
 * from them. The Arch functions and the default module names read ParasArch and ParasEndian on
 * each call, so a change to either shows in the next result.
 */
#include "common/settings.h"

#include "common/list.h"
#include "common/memory.h"

int32_t ParasArch = 32;
const char *ParasEndian = "big";
const char *ParasCRulesModule = nullptr;
int32_t ParasNoCRules = 0;

int32_t CoqOutput = 1;
int32_t LeanOutput = 0;
int32_t QuietOutput = 0;
int32_t ParasSyntaxOnly = 0;

int32_t AssertionFormat = 1;

StringList *ParasStrategyFolders = nullptr;
const char *ParasStrategyFilePath = nullptr;
int32_t ParasStrategyApplicationLimit = 4096;
int32_t ParasNoRecordStrategies = 0;
const char *ParasExportRecordStrategyDir = nullptr;

const char *ParasInputFileName = nullptr;
const char *ParasSmtUnknownDumpPath = nullptr;
int32_t ParasStopAtBitFields = 0;

// Repeats the initialisers above; a changed default must be changed in both places.
void SettingsReset() {
  ParasArch = 32;
  ParasEndian = "big";
  ParasCRulesModule = nullptr;
  ParasNoCRules = 0;
  CoqOutput = 1;
  LeanOutput = 0;
  QuietOutput = 0;
  ParasSyntaxOnly = 0;
  AssertionFormat = 1;
  // The folder list is the one setting freed here; the text pointers are simply dropped, as they
  // may point at constants.
  StringListFree(ParasStrategyFolders);
  ParasStrategyFolders = nullptr;
  ParasStrategyFilePath = nullptr;
  ParasStrategyApplicationLimit = 4096;
  ParasNoRecordStrategies = 0;
  ParasExportRecordStrategyDir = nullptr;
  ParasInputFileName = nullptr;
  ParasSmtUnknownDumpPath = nullptr;
  ParasStopAtBitFields = 0;
}

// --- Data model -----------------------------------------------------------------

namespace {

// Any arch other than 64 counts as 32.
bool IsLp64() { return ParasArch == 64; }

}  // namespace

int32_t ArchPointerSize() { return IsLp64() ? 8 : 4; }

// Kind 8 becomes 10 under arch 64 and 6 otherwise; kind 9 becomes 11 or 7.
int32_t ArchResolveLongKind(int32_t kind) {
  if (kind == ARCH_KIND_LONG) return IsLp64() ? ARCH_KIND_LONGLONG : ARCH_KIND_INT;
  if (kind == ARCH_KIND_ULONG) return IsLp64() ? ARCH_KIND_ULONGLONG : ARCH_KIND_UINT;
  return kind;
}

// Under arch 64 this is the unresolved long kind, 9, which ArchResolveLongKind turns into 11.
int32_t ArchSizeTKind() { return IsLp64() ? ARCH_KIND_ULONG : ARCH_KIND_UINT; }

int32_t ArchPtrdiffTKind() { return IsLp64() ? ARCH_KIND_LONG : ARCH_KIND_INT; }

const char *DefaultCRulesModuleNameByArch() {
  // Any byte order other than "little" takes the names without the leading S.
  bool little = StrEqual(ParasEndian, "little");
  if (IsLp64()) return little ? "Snaive_C_Rules64" : "naive_C_Rules64";
  return little ? "Snaive_C_Rules" : "naive_C_Rules";
}

const char *DefaultCRulesModuleName() {
  return ParasCRulesModule != nullptr ? ParasCRulesModule : DefaultCRulesModuleNameByArch();
}
