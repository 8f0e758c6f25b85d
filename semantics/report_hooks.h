// What the semantic analysis tells the verification report in JSON output:
// the function in hand, each specification derived from another, and each
// specification of a function as instantiated. The report sits above this
// layer and installs the hooks (VerifyReportInstallSink); none at start, when
// nothing is told. Process-wide.
#pragma once

#include <cstdint>

struct AssertionList;
struct BinderGroup;
struct CTypeList;

struct SemanticReportHooks {
  void (*set_function)(const char *name);
  // function may be null; the names are copied.
  void (*add_derivation)(const char *function, const char *target_spec, const char *source_spec,
                         int32_t line, int32_t end_line);
  // Everything is copied.
  void (*attach_spec)(const char *function, const char *spec, int32_t line, int32_t end_line,
                      const CTypeList *parameter_types, const BinderGroup *param_group,
                      const BinderGroup *return_group, const AssertionList *pre,
                      const AssertionList *post);
};

void SemanticSetReportHooks(const SemanticReportHooks *hooks);  // copied; null removes them
const SemanticReportHooks *SemanticReportHooksInstalled();      // null when none
