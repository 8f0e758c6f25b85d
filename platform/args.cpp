#include "platform/args.h"

#include <cstdint>
#include <cstring>

bool Utf8Valid(const char *bytes, size_t length) {
  const auto *s = reinterpret_cast<const unsigned char *>(bytes);
  size_t i = 0;
  while (i < length) {
    unsigned char lead = s[i];
    if (lead < 0x80) {
      i++;
      continue;
    }
    int extra;
    uint32_t value, least;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, value = lead & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (length - i - 1 < static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; k++) {
      unsigned char c = s[i + k];
      if (c < 0x80 || c > 0xBF) return false;
      value = (value << 6) | (c & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += 1 + extra;
  }
  return true;
}

bool ArgsAreUtf8(int argc, char **argv) {
  for (int i = 0; i < argc; i++) {
    if (argv[i] == nullptr || !Utf8Valid(argv[i], strlen(argv[i]))) return false;
  }
  return true;
}
