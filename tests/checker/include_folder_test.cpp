// Every program that takes include folders reads a folder given with or
// without trailing separators as the same folder: same status, same output.
// The folder is given relative to the unit's parent folder, and the header
// lies outside the unit's own folder, so only the include folder finds it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace {

using testrun::Result;
using testrun::ScratchDir;

struct Driver {
  const char *name;
  std::string program;
  // The arguments for the unit src/f.c and the include folder.
  std::vector<std::string> (*args)(const std::string &folder);
  int status;
};

std::vector<std::string> VarnelArgs(const std::string &folder) { return {"src", "-I", folder}; }
std::vector<std::string> FileThenFolder(const std::string &folder) {
  return {"src/f.c", folder};
}
std::vector<std::string> SpecsFileThenFolder(const std::string &folder) {
  return {"--specs", "src/f.c", folder};
}
std::vector<std::string> GluedOption(const std::string &folder) {
  return {"-I" + folder, "src/f.c"};
}

// Runs program with args from inside dir.
Result RunIn(const ScratchDir &dir, const std::string &program,
             const std::vector<std::string> &args) {
  std::string cmd = "cd '" + dir.path + "' && exec '" + program + "'";
  for (const std::string &a : args) cmd += " '" + a + "'";
  ScratchDir scratch;
  return testrun::RunProgram({"/bin/sh", "-c", cmd}, scratch.path);
}

TEST(IncludeFolderTest, WithOrWithoutTrailingSeparator) {
  const std::string tools = ORVO_TOOL_DIR;
  const Driver kDrivers[] = {
      {"varnel", testrun::Varnel(), VarnelArgs, 0},
      {"tool_semcheck", tools + "/tool_semcheck", SpecsFileThenFolder, 0},
      {"tool_driver", tools + "/tool_driver", FileThenFolder, 0},
      {"tool_eval", tools + "/tool_eval", FileThenFolder, 0},
      {"tool_verify", tools + "/tool_verify", GluedOption, 3},  // nothing to verify
  };
  ScratchDir dir;
  dir.Put("src/f.c", "#include \"common/x.h\"\nint g(void) { return X; }\n");
  dir.Put("inc/common/x.h", "#define X 7\n");
  for (const Driver &d : kDrivers) {
    SCOPED_TRACE(d.name);
    Result want = RunIn(dir, d.program, d.args("inc/"));
    EXPECT_EQ(want.status, d.status) << want.err;
    for (const char *folder : {"inc", "inc//", "./inc"}) {
      SCOPED_TRACE(folder);
      Result got = RunIn(dir, d.program, d.args(folder));
      EXPECT_EQ(got.status, want.status);
      EXPECT_EQ(got.out, want.out);
      EXPECT_EQ(got.err, want.err);
    }
  }
}

}  // namespace
