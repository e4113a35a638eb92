// The values an aggregate bucket stands for, against a scan of every count
// it can hold: the same lowest and highest for any polynomial, never
// narrower for the dual-range channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "archive/bucket_values.h"
#include "calibration/conversion.h"
#include "coeff_rows.h"
#include "tlm/rudak_decoders.h"

namespace pindaro {
namespace {

using testing::Set;

Calibration Coefficients() {
  Calibration c;
  c.gCoeffCount = 31;
  for (int id = 0; id < 31; ++id) Set(c.gCoeff[static_cast<std::size_t>(id)], {0, 1, 0, 0, 0, 0});
  Set(c.gCoeff[3], {1, 0.5, 0, 0, 0, 0});                         // rising
  Set(c.gCoeff[4], {0, -100, 1, 0, 0, 0});                        // lowest at 50
  Set(c.gCoeff[5], {0, 3.0e4, -2.2, 6.0e-5, -7.0e-10, 3.0e-15});  // turns several times
  Set(c.gCoeff[6], {0, 1e-5, 0, 0, 0, 0});                        // flat runs once rounded
  Set(c.gCoeff[28], {0, 1, 0, 0, 0, 0});
  Set(c.gCoeff[30], {0, 1, 0, 0, 0, 0});
  Set(c.gCoeffAlt[0], {-500, 2, 0, 0, 0, 0});
  Set(c.gCoeffAlt[1], {1000, -0.5, 0, 0, 0, 0});
  RudakCoeffRecord& a5 = c.gRudakACoeff[5];
  a5.Loaded = true;
  a5.CoefA = 1;  // x squared: lowest at 0, within negative counts too
  return c;
}

// The lowest and highest value of every sample the bucket can hold.
std::optional<ValueRange> Scan(const Calibration& c, ChannelKey key, const ArchiveBucket& b) {
  std::optional<ValueRange> range;
  const auto take = [&](double v) {
    if (!std::isfinite(v)) return;
    if (!range) range = ValueRange{v, v};
    range->low = std::min(range->low, v);
    range->high = std::max(range->high, v);
  };
  for (std::int32_t x = b.low; x <= b.high; ++x) {
    const auto lo = static_cast<std::uint8_t>(x & 0xFF), hi = static_cast<std::uint8_t>((x >> 8) & 0xFF);
    double v = 0;
    if (key.source != LimitSource::Wod) {
      take(RudakValueOf(c, RudakUnit::A, key.channel, lo, hi).value);
    } else if (key.channel != kDualRangeChannel) {
      ConvertWodChannel(c, key.channel, v, lo, hi);
      take(v);
    } else {
      for (std::int32_t o = *b.otherLow; o <= *b.otherHigh; ++o) {
        ConvertDualRangeChannel(c, kDualRangeChannel, v, lo, hi, static_cast<std::uint8_t>(o & 0xFF),
                                static_cast<std::uint8_t>(o >> 8));
        take(v);
      }
    }
  }
  return range;
}

struct RangeCase {
  const char* what;
  ChannelKey key;
  ArchiveBucket bucket;
  bool exact;  // else the range holds the scan's
};

TEST(BucketValues, GiveTheRangeTheCountsBetweenLowestAndHighestGive) {
  const RangeCase cases[] = {
      {"a rising polynomial", {LimitSource::Wod, 3}, {0, 10, 20, 5, {}, {}}, true},
      {"a parabola's lowest inside", {LimitSource::Wod, 4}, {0, 10, 90, 5, {}, {}}, true},
      {"one side of the parabola", {LimitSource::Wod, 4}, {0, 60, 70, 5, {}, {}}, true},
      {"a quintic over every count", {LimitSource::Wod, 5}, {0, 0, 65535, 5, {}, {}}, true},
      {"a quintic over part", {LimitSource::Wod, 5}, {0, 9000, 31000, 5, {}, {}}, true},
      {"flat runs", {LimitSource::Wod, 6}, {0, 4, 60000, 5, {}, {}}, true},
      {"one count", {LimitSource::Wod, 4}, {0, 50, 50, 1, {}, {}}, true},
      {"RUDAK, negative counts", {LimitSource::A, 5}, {0, -100, 50, 5, {}, {}}, true},
      {"RUDAK without a row: the counts", {LimitSource::A, 6}, {0, -7, 9, 5, {}, {}}, true},
      {"28 never switched", {LimitSource::Wod, 28}, {0, 5, 40, 5, 700, 800}, true},
      {"28 always switched", {LimitSource::Wod, 28}, {0, 5, 40, 5, 801, 802}, false},
      {"28 switched in part", {LimitSource::Wod, 28}, {0, 5, 40, 5, 799, 802}, false},
  };
  const Calibration c = Coefficients();
  BucketValues values(c);
  for (const RangeCase& t : cases) {
    SCOPED_TRACE(t.what);
    const std::optional<ValueRange> range = values.Range(t.key, t.bucket);
    const std::optional<ValueRange> scan = Scan(c, t.key, t.bucket);
    if (!range || !scan) {
      ADD_FAILURE() << "no range";
      continue;
    }
    if (t.exact) {
      EXPECT_EQ(range->low, scan->low);
      EXPECT_EQ(range->high, scan->high);
    } else {
      EXPECT_LE(range->low, scan->low);
      EXPECT_GE(range->high, scan->high);
    }
  }
  // A WOD channel without a row has no value to give.
  EXPECT_FALSE(values.Range({LimitSource::Wod, 31}, {0, 1, 2, 2, {}, {}}));
}

}  // namespace
}  // namespace pindaro
