/*
 * Converts raw kept counts to engineering values for the History window. HistoryValue does it for
 * one WOD record or one AX.25 frame. BucketValues answers for a bucket's span of raw counts: it
 * converts every 16-bit count once into a table indexed in blocks by lowest and highest value, so
 * a span reduces to whole blocks plus its ragged ends. For the dual range channel a second table
 * holds the values with the other count switched, and a prefix count of switching counts decides
 * which tables a bucket's other-count span needs.
 */
#include "history/history_values.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "calibration/conversion.h"
#include "tlm/ax25_frame.h"
#include "tlm/rudak_decoders.h"
#include "tlm/rudak_frames.h"

namespace pindaro {
namespace {

// NaN marks a count with no value; Widen skips it.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
// One slot per 16-bit count.
constexpr std::int32_t kCounts = 0x10000;

std::optional<RudakUnit> UnitOf(LimitSource source) {
  if (source == LimitSource::A) return RudakUnit::A;
  if (source == LimitSource::B) return RudakUnit::B;
  return std::nullopt;
}

std::optional<double> Finite(double v) { return std::isfinite(v) ? std::optional<double>(v) : std::nullopt; }

std::uint8_t Low(std::int32_t count) { return static_cast<std::uint8_t>(count & 0xFF); }
std::uint8_t High(std::int32_t count) { return static_cast<std::uint8_t>((count >> 8) & 0xFF); }

// Only l is tested: callers pass a value with itself, or a block's lo and hi, which are NaN
// together.
void Widen(double l, double h, double& lo, double& hi) {
  if (std::isnan(l)) return;
  lo = std::isnan(lo) ? l : std::min(lo, l);
  hi = std::isnan(hi) ? h : std::max(hi, h);
}

}  // namespace

std::optional<double> HistoryValue(const Calibration& calibration, ChannelKey key, const ArchiveWodRecord& record) {
  if (key.source != LimitSource::Wod) return std::nullopt;
  const int position = WodKeyPosition(record.channels, key);
  // Position 0 means the record does not carry the channel.
  if (position == 0 || !WodCoeffRow(calibration, key.channel)) return std::nullopt;
  return Finite(ConvertWodPosition(calibration, key.channel, record.counts, position));
}

std::optional<double> HistoryValue(const Calibration& calibration, ChannelKey key, ByteView frame) {
  const std::optional<RudakUnit> unit = UnitOf(key.source);
  // A non-RUDAK source or a channel outside the unit's rows gives none.
  if (!unit || key.channel < 0 || key.channel >= Calibration::RudakRows(*unit)) return std::nullopt;
  std::string line;
  const std::optional<ClosedFrame> closed = ReadAx25Frame(frame, line);
  // Only a frame that reads, is marked stored and comes from the key's unit is used.
  if (!closed || !closed->stored || SourceUnit(closed->source) != unit) return std::nullopt;
  const std::size_t at = LastTriplets(closed->payload, *unit).Of(key.channel);
  // Offset 0 means the channel is not in the payload; the byte at at+2 goes in as the low byte and
  // at+1 as the high, as Low and High do for a count.
  if (at == 0) return std::nullopt;
  return Finite(RudakValueOf(calibration, *unit, key.channel, closed->payload[at + 2], closed->payload[at + 1]).value);
}

void BucketValues::Table::Index() {
  // One lo/hi pair per kBlock counts, both NaN when no count in the block has a value.
  for (std::size_t b = 0; b < value.size(); b += kBlock) {
    double lo = kNone, hi = kNone;
    for (std::size_t k = b; k < b + kBlock; ++k) Widen(value[k], value[k], lo, hi);
    blockLo.push_back(lo);
    blockHi.push_back(hi);
  }
}

// Walks first..last inclusive, taking a block's stored range when k sits on a block start and the
// block ends within last, else one count; with a block of 4, first 2 and last 13 take counts 2 and
// 3, blocks 4-7 and 8-11, then 12 and 13.
void BucketValues::Table::Take(std::int64_t first, std::int64_t last, double& lo, double& hi) const {
  for (std::int64_t k = first; k <= last;) {
    const auto u = static_cast<std::size_t>(k);
    if (k % kBlock == 0 && k + kBlock - 1 <= last) {
      Widen(blockLo[u / kBlock], blockHi[u / kBlock], lo, hi);
      k += kBlock;
    } else {
      Widen(value[u], value[u], lo, hi);
      ++k;
    }
  }
}

BucketValues::BucketValues(const Calibration& calibration, ChannelKey key) {
  // Every slot starts with no value; a key no branch handles leaves the table empty and every
  // Range none.
  main_.value.assign(kCounts, kNone);
  const std::optional<RudakUnit> unit = UnitOf(key.source);
  if (unit) {
    // RUDAK counts are signed: slot c holds count c - 32768, so slot 0 is -32768 and slot 65535 is
    // 32767.
    lowest_ = -0x8000;
    if (key.channel >= 0 && key.channel < Calibration::RudakRows(*unit))
      for (std::int32_t c = 0; c < kCounts; ++c) {
        const double v = RudakValueOf(calibration, *unit, key.channel, Low(c + lowest_), High(c + lowest_)).value;
        if (std::isfinite(v)) main_.value[static_cast<std::size_t>(c)] = v;
      }
  } else if (key.channel == kDualRangeChannel && WodCoeffRow(calibration, key.channel)) {
    // The other count's switch, once for each count it may take.
    switches_.assign(kCounts + 1, 0);
    std::optional<std::int32_t> on, off;
    for (std::int32_t c = 0; c < kCounts; ++c) {
      const bool switched = DualRangeSwitched(calibration, kDualRangeChannel, Low(c), High(c));
      switches_[static_cast<std::size_t>(c) + 1] = switches_[static_cast<std::size_t>(c)] + (switched ? 1 : 0);
      (switched ? on : off) = (switched ? on : off).value_or(c);
    }
    // The switched table exists only if some count switches.
    if (on) switched_.emplace().value.assign(kCounts, kNone);
    for (std::int32_t c = 0; c < kCounts; ++c)
      for (const auto& [other, table] : {std::pair{off, &main_}, std::pair{on, switched_ ? &*switched_ : nullptr}}) {
        if (!other || !table) continue;
        double v = 0;
        ConvertDualRangeChannel(calibration, key.channel, v, Low(c), High(c), Low(*other), High(*other));
        if (std::isfinite(v)) table->value[static_cast<std::size_t>(c)] = v;
      }
  } else if (WodCoeffRow(calibration, key.channel)) {
    for (std::int32_t c = 0; c < kCounts; ++c) {
      double v = 0;
      ConvertWodChannel(calibration, key.channel, v, Low(c), High(c));
      if (std::isfinite(v)) main_.value[static_cast<std::size_t>(c)] = v;
    }
  }
  main_.Index();
  if (switched_) switched_->Index();
}

std::optional<std::pair<double, double>> BucketValues::Range(const ArchiveBucket& bucket) const {
  // The bucket's raw low and high are clipped to the table and made slot indexes: for RUDAK, low
  // -40000 and high 10 give slots 0 and 32778; a bucket wholly outside gives first after last, so
  // nothing is taken.
  const auto first = static_cast<std::int64_t>(std::max(bucket.low, lowest_)) - lowest_;
  const auto last = static_cast<std::int64_t>(std::min(bucket.high, lowest_ + kCounts - 1)) - lowest_;
  bool useMain = true, useSwitched = switched_.has_value();
  // With the other count's span known, the prefix sum counts its switching counts: other 10..19
  // with 4 switching gives on 4, so both tables are taken; on 0 skips switched_, on 10 skips
  // main_.
  if (!switches_.empty() && bucket.otherLow && bucket.otherHigh) {
    // Other counts are clamped into 0..65535 before indexing switches_.
    const auto a = static_cast<std::size_t>(std::clamp(*bucket.otherLow, 0, kCounts - 1));
    const auto b = static_cast<std::size_t>(std::clamp(*bucket.otherHigh, 0, kCounts - 1));
    const std::int32_t on = switches_[b + 1] - switches_[a];
    useSwitched = useSwitched && on > 0;
    useMain = on < static_cast<std::int32_t>(b - a + 1);
  }
  double lo = kNone, hi = kNone;
  if (useMain) main_.Take(first, last, lo, hi);
  if (useSwitched) switched_->Take(first, last, lo, hi);
  // lo is NaN only when no count in the span had a value in the tables taken.
  if (std::isnan(lo)) return std::nullopt;
  return std::make_pair(lo, hi);
}

}  // namespace pindaro
