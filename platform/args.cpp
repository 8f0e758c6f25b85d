/*
 * Checks arguments in order, stopping at the first invalid one.
 */
#include "platform/args.h"

#include "common/path.h"

bool ArgsAreUtf8(int argc, char **argv) {
  for (int i = 0; i < argc; i++) {
    if (!Utf8Valid(argv[i])) return false;
  }
  return true;
}
