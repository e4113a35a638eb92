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

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

std::optional<RudakUnit> UnitOf(LimitSource source) {
  if (source == LimitSource::A) return RudakUnit::A;
  if (source == LimitSource::B) return RudakUnit::B;
  return std::nullopt;
}

std::optional<double> Finite(double v) { return std::isfinite(v) ? std::optional<double>(v) : std::nullopt; }

std::optional<double> WodValue(const Calibration& calibration, ChannelKey key, const HistoryRow& row) {
  const int position = WodKeyPosition(row.channels, key);
  if (position == 0 || !WodCoeffRow(calibration, key.channel)) return std::nullopt;
  return Finite(ConvertWodPosition(calibration, key.channel, row.bytes, position));
}

std::optional<double> FrameValue(const Calibration& calibration, RudakUnit unit, int channel, const HistoryRow& row) {
  std::string line;
  const std::optional<ClosedFrame> frame = ReadAx25Frame(row.bytes, line);
  if (!frame || !frame->stored || SourceUnit(frame->source) != unit) return std::nullopt;
  if (channel < 0 || channel >= Calibration::RudakRows(unit)) return std::nullopt;
  const std::size_t at = LastTriplets(frame->payload, unit).Of(channel);
  if (at == 0) return std::nullopt;
  return Finite(RudakValueOf(calibration, unit, channel, frame->payload[at + 2], frame->payload[at + 1]).value);
}

std::uint8_t Low(std::int32_t count) { return static_cast<std::uint8_t>(count & 0xFF); }
std::uint8_t High(std::int32_t count) { return static_cast<std::uint8_t>((count >> 8) & 0xFF); }

// Counts of the channel two positions after 28 that leave it on its main
// polynomial and that switch it, where there are any.
std::array<std::optional<std::int32_t>, 2> DualRangeOthers(const Calibration& calibration) {
  std::array<std::optional<std::int32_t>, 2> others;
  for (std::int32_t c = 0; c <= 0xFFFF && !(others[0] && others[1]); ++c) {
    auto& slot = others[DualRangeSwitched(calibration, kDualRangeChannel, Low(c), High(c)) ? 1 : 0];
    if (!slot) slot = c;
  }
  return others;
}

}  // namespace

std::optional<double> HistoryValue(const Calibration& calibration, ChannelKey key, const HistoryRow& row) {
  if (const std::optional<RudakUnit> unit = UnitOf(key.source))
    return row.frame ? FrameValue(calibration, *unit, key.channel, row) : std::nullopt;
  return row.frame ? std::nullopt : WodValue(calibration, key, row);
}

BucketValues::BucketValues(const Calibration& calibration, ChannelKey key) {
  lo_.assign(0x10000, kNone);
  hi_.assign(0x10000, kNone);
  const std::optional<RudakUnit> unit = UnitOf(key.source);
  if (unit) {
    lowest_ = -0x8000;
    if (key.channel >= 0 && key.channel < Calibration::RudakRows(*unit))
      for (std::int32_t c = lowest_; c < lowest_ + 0x10000; ++c) {
        const double v = RudakValueOf(calibration, *unit, key.channel, Low(c), High(c)).value;
        if (std::isfinite(v)) lo_[static_cast<std::size_t>(c - lowest_)] = hi_[static_cast<std::size_t>(c - lowest_)] = v;
      }
  } else if (WodCoeffRow(calibration, key.channel)) {
    const auto others = key.channel == kDualRangeChannel ? DualRangeOthers(calibration)
                                                         : std::array<std::optional<std::int32_t>, 2>{0, std::nullopt};
    for (std::int32_t c = 0; c < 0x10000; ++c)
      for (const std::optional<std::int32_t>& other : others) {
        if (!other) continue;
        double v = 0;
        if (key.channel == kDualRangeChannel)
          ConvertDualRangeChannel(calibration, key.channel, v, Low(c), High(c), Low(*other), High(*other));
        else
          ConvertWodChannel(calibration, key.channel, v, Low(c), High(c));
        if (!std::isfinite(v)) continue;
        double& lo = lo_[static_cast<std::size_t>(c)];
        double& hi = hi_[static_cast<std::size_t>(c)];
        lo = std::isnan(lo) ? v : std::min(lo, v);
        hi = std::isnan(hi) ? v : std::max(hi, v);
      }
  }
  for (std::size_t b = 0; b < lo_.size(); b += kBlock) {
    double lo = kNone, hi = kNone;
    for (std::size_t k = b; k < b + kBlock; ++k) {
      if (std::isnan(lo_[k])) continue;
      lo = std::isnan(lo) ? lo_[k] : std::min(lo, lo_[k]);
      hi = std::isnan(hi) ? hi_[k] : std::max(hi, hi_[k]);
    }
    blockLo_.push_back(lo);
    blockHi_.push_back(hi);
  }
}

std::optional<std::pair<double, double>> BucketValues::Range(std::int32_t rawMin, std::int32_t rawMax) const {
  const auto first = static_cast<std::int64_t>(std::max(rawMin, lowest_)) - lowest_;
  const auto last = static_cast<std::int64_t>(std::min(rawMax, lowest_ + 0xFFFF)) - lowest_;
  double lo = kNone, hi = kNone;
  const auto take = [&lo, &hi](double l, double h) {
    if (std::isnan(l)) return;
    lo = std::isnan(lo) ? l : std::min(lo, l);
    hi = std::isnan(hi) ? h : std::max(hi, h);
  };
  for (std::int64_t k = first; k <= last;) {
    const auto u = static_cast<std::size_t>(k);
    if (k % kBlock == 0 && k + kBlock - 1 <= last) {
      take(blockLo_[u / kBlock], blockHi_[u / kBlock]);
      k += kBlock;
    } else {
      take(lo_[u], hi_[u]);
      ++k;
    }
  }
  if (std::isnan(lo)) return std::nullopt;
  return std::make_pair(lo, hi);
}

}  // namespace pindaro
