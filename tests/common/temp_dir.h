// A fixture that gives each test a fresh folder under the system's temporary
// folder, with helpers to write and read whole files in it, and removes the
// folder with all it holds afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempDirTest : public testing::Test {
 protected:
  // The folder is named PREFIX_ and six random characters.
  explicit TempDirTest(const char *prefix) : prefix_(prefix) {}
  void SetUp() override {
    std::string templ =
        (std::filesystem::temp_directory_path() / (std::string(prefix_) + "_XXXXXX")).string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const std::string &name) const { return dir_ + "/" + name; }
  void Write(const std::string &name, const std::string &bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string &name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_;

 private:
  const char *prefix_;
};
