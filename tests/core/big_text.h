// Texts of any size compared as a test can report them: a difference is told
// by the sizes and the first offset where the texts part, with a few bytes of
// each from there, never by a diff of the whole (two multi-megabyte texts
// would take all the run's memory).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace pindaro::testing {

// Shows a few bytes from `at`, control and non-ASCII bytes as \xNN.
inline std::string Around(std::string_view text, std::size_t at) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  constexpr std::size_t kShown = 40;
  std::string out = "\"";
  for (std::size_t i = at; i < text.size() && i < at + kShown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  out += text.size() > at + kShown ? "\"..." : "\"";
  return out;
}

// EXPECT_TRUE(SameText(actual, expected)).
inline ::testing::AssertionResult SameText(std::string_view actual, std::string_view expected) {
  const auto parted = std::ranges::mismatch(actual, expected);
  const auto at = static_cast<std::size_t>(parted.in1 - actual.begin());
  if (at == actual.size() && at == expected.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "texts differ: " << actual.size() << " bytes against " << expected.size()
                                       << " expected, first at offset " << at << ": " << Around(actual, at)
                                       << " against " << Around(expected, at);
}

}  // namespace pindaro::testing
