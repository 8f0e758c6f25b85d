// Test-only verifier: verifies every function definition of one annotated C
// file and says for each whether it is proved (see SymExec/VerifyDriver.h for
// the output and the exit statuses).
//
//   tool_verify [options] FILE.c
#include "SymExec/VerifyDriver.h"

int main(int argc, char **argv) {
  return VerifyDriverMain(argc, argv, "tool_verify",
                          "Verifies every function of an annotated C file.");
}
