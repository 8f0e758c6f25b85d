// The golden fingerprint corpus: every fingerprint_corpus/NAME.c runs through
// `varnel --scan-unit`, and its records, decoded field by field with the
// fingerprint texts in full, must equal NAME.golden byte for byte.
//
// Fingerprint texts are a stored format (record files, Given manifests), so a
// change of any text is a change of that format. ORVO_UPDATE_GOLDEN=1 writes
// the .golden files from the current worker; review every changed line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/checker/run_helper.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpusDir = fs::path(ORVO_TEST_DATA) / "checker" / "fingerprint_corpus";

// Bytes outside printable ASCII, and the backslash, as \xHH.
std::string Escaped(const std::string &bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// One line per field; "<truncated>" ends a file that stops inside a record.
std::string DecodeRecords(const std::string &bytes) {
  static const char *const kStringNames[7] = {"kind",         "file",      "function", "spec",
                                              "derived_from", "canonical", "signature"};
  static const char *const kNumberNames[3] = {"line", "implementation", "storage"};
  std::string out;
  size_t at = 0;
  auto u32 = [&](uint32_t *v) {
    if (at + 4 > bytes.size()) return false;
    *v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    at += 4;
    return true;
  };
  while (at < bytes.size()) {
    out += "record\n";
    for (const char *name : kStringNames) {
      uint32_t n = 0;
      if (!u32(&n) || at + n > bytes.size()) return out + "<truncated>\n";
      const std::string value = Escaped(bytes.substr(at, n));
      out += std::string("  ") + name + ":" + (value.empty() ? "" : " " + value) + "\n";
      at += n;
    }
    for (const char *name : kNumberNames) {
      uint32_t n = 0;
      if (!u32(&n)) return out + "<truncated>\n";
      out += std::string("  ") + name + ": " + std::to_string(static_cast<int32_t>(n)) + "\n";
    }
  }
  return out;
}

std::vector<std::string> CorpusNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry &e : fs::directory_iterator(kCorpusDir)) {
    if (e.path().extension() == ".c") names.push_back(e.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FingerprintCorpusTest : public testing::TestWithParam<std::string> {};

TEST_P(FingerprintCorpusTest, RecordsMatchTheGolden) {
  const std::string name = GetParam();
  testrun::ScratchDir d;
  const std::string unit = (kCorpusDir / (name + ".c")).string();
  testrun::Result r = testrun::RunProgram({testrun::Varnel(), "--scan-unit", unit, d / "rec.bin"},
                                          d.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string got = DecodeRecords(testrun::ReadFile(d / "rec.bin"));
  const std::string dir = kCorpusDir.string();
  for (size_t at; (at = got.find(dir)) != std::string::npos;) got.replace(at, dir.size(), "<corpus>");

  const fs::path golden = kCorpusDir / (name + ".golden");
  if (getenv("ORVO_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << got;
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << "missing " << golden;
  EXPECT_EQ(got, testrun::ReadFile(golden.string()));
}

INSTANTIATE_TEST_SUITE_P(Corpus, FingerprintCorpusTest, testing::ValuesIn(CorpusNames()),
                         [](const testing::TestParamInfo<std::string> &info) {
                           return info.param;
                         });

}  // namespace
