/*
 * Turns a bucket's lowest and highest raw count into the lowest and highest converted value
 * without converting every count in between. For each conversion it scans every count of the
 * source's range once and caches in `scans_` the counts where the values turn or stop being
 * finite. Between those counts the conversion is monotonic, so Over reads only the ends of a range
 * and the turns inside it. Range picks the conversions a channel may use, and AlwaysFinite answers
 * from the same scans.
 */
#include "archive/bucket_values.h"

#include <algorithm>
#include <cmath>

#include "calibration/conversion.h"
#include "core/text.h"
#include "tlm/rudak_decoders.h"

namespace pindaro {

namespace {

constexpr std::int32_t kWodFirst = 0, kWodLast = 65535;
constexpr std::int32_t kRudakFirst = -32768, kRudakLast = 32767;
// A value of the partner channel above this lets the dual-range channel read through the alternate
// rows.
constexpr double kSwitchAbove = 800;

// A missing `more` leaves range unchanged; a missing range takes `more` whole.
void Widen(std::optional<ValueRange>& range, const std::optional<ValueRange>& more) {
  if (!more) return;
  if (!range) {
    range = more;
    return;
  }
  range->low = std::min(range->low, more->low);
  range->high = std::max(range->high, more->high);
}

}  // namespace

double BucketValues::Value(const Conversion& c, std::int32_t count) const {
  // Splits the count into the low and high byte a record holds; a RUDAK count gives its
  // two's-complement bytes, e.g. -2 gives low 0xFE and high 0xFF.
  const auto low = static_cast<std::uint8_t>(count & 0xFF);
  const auto high = static_cast<std::uint8_t>((count >> 8) & 0xFF);
  double v = 0;
  switch (c.kind) {
    case Conversion::Kind::WodRow: ConvertWodChannel(calibration_, c.row, v, low, high); return v;
    case Conversion::Kind::WodAlternate:
      // As the dual-range conversion rounds each: the low range to 2 places.
      return RoundDecimal(WodPolynomial(calibration_.gCoeffAlt[static_cast<std::size_t>(c.row)], count),
                          c.row == 1 ? 2 : 4);
    case Conversion::Kind::Rudak: return RudakValueOf(calibration_, c.unit, c.row, low, high).value;
  }
  return v;
}

// The counts where the conversion turns: where its steps change direction
// (the last count before the change, so a flat top counts by its end), and
// around each count whose value is no finite number. Between two of them,
// and between them and the ends, the conversion never turns.
const BucketValues::Scan& BucketValues::Scanned(const Conversion& c, std::int32_t first, std::int32_t last) {
  const auto [it, made] = scans_.try_emplace(c);
  // Cached per conversion regardless of first and last, so every caller passes the source's full
  // count range.
  if (!made) return it->second;
  std::vector<std::int32_t>& turns = it->second.turns;
  int direction = 0;
  double before = Value(c, first);
  for (std::int32_t k = first + 1; k <= last; ++k) {
    const double v = Value(c, k);
    // A non-finite value on either side marks both counts and resets the direction, so the walk
    // starts over past it.
    if (!std::isfinite(v) || !std::isfinite(before)) {
      it->second.finite = false;
      turns.push_back(k - 1);
      turns.push_back(k);
      direction = 0;
    } else if (v != before) {
      const int step = v > before ? 1 : -1;
      // Example: values 1, 2, 3, 3, 2 at counts 0 to 4 mark count 3, the end of the flat top, when
      // the 2 comes.
      if (direction != 0 && step != direction) turns.push_back(k - 1);
      direction = step;
    }
    before = v;
  }
  // Counts are pushed in nondecreasing order, and two non-finite values in a row push the count
  // between them twice; dropping the repeats leaves a strictly increasing list for upper_bound.
  turns.erase(std::unique(turns.begin(), turns.end()), turns.end());
  return it->second;
}

std::optional<ValueRange> BucketValues::Over(const Conversion& c, std::int32_t low, std::int32_t high,
                                             std::int32_t first, std::int32_t last) {
  low = std::clamp(low, first, last);
  // A high below low collapses the range onto low.
  high = std::clamp(high, low, last);
  std::optional<ValueRange> range;
  const auto take = [&](std::int32_t count) {
    const double v = Value(c, count);
    // Non-finite values are skipped, so a range where none is finite gives none.
    if (std::isfinite(v)) Widen(range, ValueRange{v, v});
  };
  take(low);
  take(high);
  const std::vector<std::int32_t>& turns = Scanned(c, first, last).turns;
  // Only turns strictly between low and high are read: with turns {10, 20}, counts 5 to 15 read 5,
  // 15 and 10.
  for (auto t = std::upper_bound(turns.begin(), turns.end(), low); t != turns.end() && *t < high; ++t) take(*t);
  return range;
}

std::optional<ValueRange> BucketValues::Range(ChannelKey key, const ArchiveBucket& b) {
  if (key.source != LimitSource::Wod) {
    const RudakUnit unit = key.source == LimitSource::A ? RudakUnit::A : RudakUnit::B;
    if (!RudakTableRow(calibration_, unit, key.channel)) return std::nullopt;
    return Over({Conversion::Kind::Rudak, key.channel, unit}, b.low, b.high, kRudakFirst, kRudakLast);
  }
  if (!WodCoeffRow(calibration_, key.channel)) return std::nullopt;
  const Conversion main{Conversion::Kind::WodRow, key.channel};
  if (key.channel != kDualRangeChannel) return Over(main, b.low, b.high, kWodFirst, kWodLast);
  // Whether the count two positions on can switch it, and whether it always does.
  const std::optional<ValueRange> other =
      Over({Conversion::Kind::WodRow, kDualRangeChannel + 2}, b.otherLow.value_or(kWodFirst),
           b.otherHigh.value_or(kWodLast), kWodFirst, kWodLast);
  const bool may = !other || other->high > kSwitchAbove;
  // Example: partner values 500 to 900 give both the main row and the two alternates; 900 to 1000
  // give only the alternates; values no higher than 800 give only the main row.
  const bool always = other && other->low > kSwitchAbove;
  std::optional<ValueRange> range;
  if (!always) range = Over(main, b.low, b.high, kWodFirst, kWodLast);
  if (may) {
    Widen(range, Over({Conversion::Kind::WodAlternate, 0}, b.low, b.high, kWodFirst, kWodLast));
    Widen(range, Over({Conversion::Kind::WodAlternate, 1}, b.low, b.high, kWodFirst, kWodLast));
  }
  return range;
}

bool BucketValues::AlwaysFinite(ChannelKey key) {
  if (key.source != LimitSource::Wod) {
    const RudakUnit unit = key.source == LimitSource::A ? RudakUnit::A : RudakUnit::B;
    // A RUDAK channel without a table row counts as finite.
    return !RudakTableRow(calibration_, unit, key.channel) ||
           Scanned({Conversion::Kind::Rudak, key.channel, unit}, kRudakFirst, kRudakLast).finite;
  }
  if (!Scanned({Conversion::Kind::WodRow, key.channel}, kWodFirst, kWodLast).finite) return false;
  return key.channel != kDualRangeChannel ||
         (Scanned({Conversion::Kind::WodAlternate, 0}, kWodFirst, kWodLast).finite &&
          Scanned({Conversion::Kind::WodAlternate, 1}, kWodFirst, kWodLast).finite);
}

}  // namespace pindaro
