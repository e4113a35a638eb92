#include "wod/value_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "calibration/conversion.h"
#include "coeff_rows.h"
#include "core/text.h"

namespace pindaro {
namespace {

using testing::Coefs;
using testing::Set;

// Every position converted and rendered on its own, as the export did before
// it kept texts.
std::string LongWay(const SharedState& s, ByteView record) {
  std::string out;
  char text[kMaxStrForm];
  for (int p = 1; p <= s.loaded.gNumChannels; ++p) {
    out += ',';
    out.append(text, WriteStrForm(text, ConvertWodPosition(s, record, p)));
  }
  return out;
}

std::string Kept(const PositionTexts& texts, ByteView record) {
  std::string out(texts.size() * (1 + kMaxStrForm), '\0');
  out.resize(static_cast<std::size_t>(texts.WriteRecord(out.data(), record) - out.data()));
  return out;
}

std::vector<int> Every(int step) {
  std::vector<int> counts;
  for (int c = 0; c < 65536; c += step) counts.push_back(c);
  if (counts.back() != 65535) counts.push_back(65535);
  return counts;
}

TEST(WodValueTexts, KeptTextsAreTheLongWaysForEveryCount) {
  // Row 28 reaches 23 at count 3300, row 30 reaches 800 at 1600: the two
  // places where the dual-range rule switches.
  const Coefs dual = {-10, 0.01, 0, 0, 0, 0};
  const Coefs range = {0, 0.5, 0, 0, 0, 0};
  std::vector<int> dualCounts = Every(7);
  for (int c = 3290; c <= 3310; ++c) dualCounts.push_back(c);
  const std::vector<int> rangeCounts = {0, 1599, 1600, 1601, 1602, 40000, 65535};
  struct Case {
    const char* what;
    std::vector<int> ids;                     // the channel positions
    std::vector<std::pair<int, Coefs>> rows;  // gCoeff rows set
    std::vector<int> counts;                  // of every position but the one two after a 28
    std::vector<int> others;                  // of that one
  };
  const Case cases[] = {
      {"linear", {5}, {{5, {-40, 0.0123, 0, 0, 0, 0}}}, Every(1), {0}},
      {"cubic", {6}, {{6, {1.5, -0.02, 3e-06, -1e-11, 0, 0}}}, Every(1), {0}},
      {"halves, rounded the slow way", {7}, {{7, {0, 0.00005, 0, 0, 0, 0}}}, Every(1), {0}},
      {"texts too long to keep", {8}, {{8, {-7, 0, 0, 0, 0, 1e-12}}}, Every(1), {0}},
      {"a blank row, and one outside the table", {9, 150}, {}, Every(1), {0}},
      {"two ids with one row", {5, 11}, {{5, {3, 0.25, 0, 0, 0, 0}}, {11, {3, 0.25, 0, 0, 0, 0}}}, Every(1), {0}},
      {"dual range", {28, 1, 30, 28}, {{28, dual}, {30, range}, {1, {2, 1, 0, 0, 0, 0}}}, dualCounts, rangeCounts},
      {"dual range, nothing two later", {1, 28}, {{28, dual}, {30, range}}, dualCounts, {0}},
  };
  for (const Case& c : cases) {
    SharedState s;
    s.loaded.gNumChannels = static_cast<std::int16_t>(c.ids.size());
    for (std::size_t p = 0; p < c.ids.size(); ++p) s.loaded.gChannelIds[p + 1] = static_cast<std::int16_t>(c.ids[p]);
    for (const auto& [row, coefs] : c.rows) Set(s.calibration.gCoeff[static_cast<std::size_t>(row)], coefs);
    Set(s.calibration.gCoeffAlt[0], {1.5, 0.25, 0, 0, 0, 0});
    Set(s.calibration.gCoeffAlt[1], {-3.25, 0.5, 0, 0, 0, 0});
    // Room for all the texts, and for a few pages only, past which texts are made each time.
    for (const std::int64_t pages : {PositionTexts::kDefaultPages, std::int64_t{2}}) {
      SCOPED_TRACE(::testing::Message() << c.what << ", " << pages << " pages");
      const PositionTexts texts(s, pages);
      for (const int other : c.others) {
        for (const int count : c.counts) {
          ByteString record;
          for (std::size_t p = 0; p < c.ids.size(); ++p) {
            const int n = p >= 2 && c.ids[p - 2] == 28 ? other : count;
            record.push_back(static_cast<std::uint8_t>(n & 0xFF));
            record.push_back(static_cast<std::uint8_t>(n >> 8));
          }
          const std::string expected = LongWay(s, record);
          // Made the first time, kept the second.
          ASSERT_EQ(Kept(texts, record), expected) << count << ", " << other;
          ASSERT_EQ(Kept(texts, record), expected) << count << ", " << other;
        }
      }
    }
  }
}

}  // namespace
}  // namespace pindaro
