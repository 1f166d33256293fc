// The URL conformance data in tests/url/data (see its README.md), or in the
// folder named by BRINDLE_URL_TESTDATA, and loading it.
#pragma once

#include <cstdlib>
#include <iterator>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/text/hex.hpp"

namespace brindle::url::test {

inline std::string data_dir() {
  if (const char* env = std::getenv("BRINDLE_URL_TESTDATA"); env != nullptr && *env != '\0') {
    return env;
  }
  return BRINDLE_URL_TESTDATA_DIR;
}

// JavaScript strings may hold lone surrogates ("\ud900"); a browser turns them
// into U+FFFD before the URL parser sees them, so the loader does the same
// (the JSON library rejects them otherwise).
inline std::string replace_lone_surrogates(std::string text) {
  const auto escape_at = [&text](size_t i, unsigned lo, unsigned hi) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
    unsigned v = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
      const int digit = brindle::text::hex_value(text[k]);
      if (digit < 0) return false;
      v = v * 16 + static_cast<unsigned>(digit);
    }
    return v >= lo && v <= hi;
  };
  for (size_t i = 0; i + 6 <= text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (escape_at(i, 0xD800, 0xDBFF) && escape_at(i + 6, 0xDC00, 0xDFFF)) {
      i += 11;  // a proper pair
    } else if (escape_at(i, 0xD800, 0xDFFF)) {
      text.replace(i, 6, "\\ufffd");
      i += 5;
    } else {
      ++i;  // skip the escaped character, so "\\\\" is not misread
    }
  }
  return text;
}

inline nlohmann::json load_json(const std::string& name) {
  const std::string path = data_dir() + "/" + name;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open test data " + path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return nlohmann::json::parse(replace_lone_surrogates(std::move(text)));
}

}  // namespace brindle::url::test
