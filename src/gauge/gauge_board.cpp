#include "gauge/gauge_board.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <memory>

#include "calibration/conversion.h"
#include "core/channel_key.h"
#include "core/text.h"
#include "tlm/rudak_decoders.h"
#include "tlm/rudak_frames.h"

namespace pindaro {
namespace {

bool IsRudak(const GaugeChannel& c) { return c.source != LimitSource::Wod; }
std::size_t UnitSlot(LimitSource source) { return source == LimitSource::A ? 0 : 1; }
std::size_t UnitSlot(RudakUnit unit) { return unit == RudakUnit::A ? 0 : 1; }

void Widen(std::optional<double>& lo, std::optional<double>& hi, double v) {
  if (!std::isfinite(v)) return;
  lo = lo ? std::min(*lo, v) : v;
  hi = hi ? std::max(*hi, v) : v;
}

}  // namespace

std::string GaugeAgeText(std::optional<std::int64_t> seconds, std::int64_t frames) {
  if (seconds && *seconds >= 0) {
    if (*seconds < 60) return std::to_string(*seconds) + " s old";
    if (*seconds < 3600) return std::to_string(*seconds / 60) + " min old";
    return std::to_string(*seconds / 3600) + " h old";
  }
  return std::to_string(frames) + (frames == 1 ? " frame old" : " frames old");
}

void GaugeBoard::SetChannels(std::vector<GaugeChannel> channels, const SharedState& state) {
  channels_ = std::move(channels);
  Reset(state);
}

void GaugeBoard::Reset(const SharedState& state) {
  const LoadedData& loaded = state.loaded;
  gauges_.assign(channels_.size(), GaugeState{});
  from_.assign(channels_.size(), FrameRef{});
  positions_.assign(channels_.size(), 0);
  newestOfUnit_ = {};
  taken_ = 0;
  spanned_ = 0;
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    GaugeState& g = gauges_[i];
    g.channel = channels_[i];
    g.text = GaugeChannelLabels(state.calibration, g.channel);
    if (IsRudak(g.channel)) {
      g.inData = loaded.HasTlmData();
      continue;
    }
    if (!loaded.HasWodData()) continue;
    const int p = positions_[i] = WodKeyPosition(loaded, g.channel);
    g.inData = p > 0;
    if (!g.inData) continue;
    // A file reads the same counts over and over: each count met is converted
    // once. The dual-range channel also reads another channel's count.
    const auto k = static_cast<std::size_t>(p);
    const std::int32_t count = loaded.gRecordCount();
    if (g.channel.channel == kDualRangeChannel) {
      for (std::int32_t r = 0; r < count; ++r)
        Widen(g.dataLo, g.dataHi, ConvertWodPosition(state.calibration, g.channel.channel, loaded.Record(r), p));
      continue;
    }
    auto met = std::make_unique<std::bitset<65536>>();
    for (std::int32_t r = 0; r < count; ++r) {
      const ByteView record = loaded.Record(r);
      met->set(static_cast<std::size_t>(ByteAt(record, 2 * k) * 256 + ByteAt(record, 2 * k - 1)));
    }
    for (std::size_t raw = 0; raw < met->size(); ++raw) {
      if (!met->test(raw)) continue;
      double v = 0;
      ConvertWodChannel(state.calibration, g.channel.channel, v, static_cast<std::uint8_t>(raw & 0xFF),
                        static_cast<std::uint8_t>(raw >> 8));
      Widen(g.dataLo, g.dataHi, v);
    }
  }
  Appended(state);
}

void GaugeBoard::Appended(const SharedState& state) {
  const LoadedData& loaded = state.loaded;
  if (!loaded.HasTlmData()) return;
  const std::int64_t count = loaded.gRecordCount();
  for (; spanned_ < count; ++spanned_) {
    const std::optional<RudakUnit> unit = FrameUnit(loaded, spanned_);
    if (!unit) continue;
    const ByteView payload = FrameAt(loaded, spanned_);
    const LastTriplets last(payload, *unit);
    for (GaugeState& g : gauges_) {
      if (!IsRudak(g.channel) || UnitSlot(g.channel.source) != UnitSlot(*unit)) continue;
      if (const std::size_t at = last.Of(g.channel.channel))
        Widen(g.dataLo, g.dataHi,
              RudakValueOf(state.calibration, *unit, g.channel.channel, payload[at + 2], payload[at + 1]).value);
    }
  }
  Judge(state);
}

void GaugeBoard::SetValue(GaugeState& g, double value, std::string text, bool keepTrend) {
  g.value = value;
  g.valueText = std::move(text);
  if (!keepTrend) return;
  if (!std::isfinite(value)) return;
  Widen(g.seenLo, g.seenHi, value);
  if (g.trend.size() == kGaugeTrend) g.trend.erase(g.trend.begin());
  g.trend.push_back(value);
}

void GaugeBoard::Show(const SharedState& state, std::int64_t target) {
  const LoadedData& loaded = state.loaded;
  if (target < 0 || target >= loaded.gRecordCount()) {
    ShowNothing();
  } else {
    if (loaded.HasWodData()) ShowWod(state, target);
    if (loaded.HasTlmData()) TakeFrames(state, target);
  }
  Judge(state);
}

void GaugeBoard::ShowNothing() {
  ForgetFrames();
  taken_ = 0;
  for (GaugeState& g : gauges_) {
    g.value.reset();
    g.valueText.clear();
    g.trend.clear();
    g.old = false;
    g.age.clear();
  }
}

void GaugeBoard::ShowWod(const SharedState& state, std::int64_t target) {
  for (std::size_t i = 0; i < gauges_.size(); ++i) {
    GaugeState& g = gauges_[i];
    const int p = positions_[i];
    if (IsRudak(g.channel) || p == 0) continue;
    g.trend.clear();
    const auto value = [&](std::int64_t r) {
      return ConvertWodPosition(state.calibration, g.channel.channel, state.loaded.Record(r), p);
    };
    for (std::int64_t r = std::max<std::int64_t>(0, target - static_cast<std::int64_t>(kGaugeTrend) + 1); r < target;
         ++r)
      if (const double v = value(r); std::isfinite(v)) g.trend.push_back(v);
    const double v = value(target);
    SetValue(g, v, std::isfinite(v) ? ChannelValueText(LimitSource::Wod, v) : std::string("no number"), true);
  }
}

void GaugeBoard::ForgetFrames() {
  newestOfUnit_ = {};
  for (std::size_t i = 0; i < gauges_.size(); ++i) {
    if (!IsRudak(gauges_[i].channel)) continue;
    gauges_[i].value.reset();
    gauges_[i].valueText.clear();
    gauges_[i].trend.clear();
    from_[i] = {};
  }
}

void GaugeBoard::TakeFrames(const SharedState& state, std::int64_t target) {
  if (target < taken_ - 1 || target - taken_ >= kScanBack) {
    // Back, or too far on to take every frame between: the values start over.
    ForgetFrames();
    taken_ = std::max<std::int64_t>(0, target + 1 - kScanBack);
  }
  for (; taken_ <= target; ++taken_) TakeFrame(state, taken_);
  for (std::size_t i = 0; i < gauges_.size(); ++i) {
    GaugeState& g = gauges_[i];
    if (!IsRudak(g.channel)) continue;
    const FrameRef& newest = newestOfUnit_[UnitSlot(g.channel.source)];
    g.old = g.value && from_[i].index != newest.index;
    g.age.clear();
    if (!g.old) continue;
    std::optional<std::int64_t> seconds;
    if (newest.seconds && from_[i].seconds) seconds = *newest.seconds - *from_[i].seconds;
    g.age = GaugeAgeText(seconds, newest.index - from_[i].index);
  }
}

void GaugeBoard::TakeFrame(const SharedState& state, std::int64_t index) {
  const std::optional<RudakUnit> unit = FrameUnit(state.loaded, index);
  if (!unit) return;
  const ByteView payload = FrameAt(state.loaded, index);
  const std::optional<std::int32_t> seconds = FrameSeconds(payload);
  const FrameRef here{index, seconds ? std::optional<std::int64_t>(*seconds) : std::nullopt};
  newestOfUnit_[UnitSlot(*unit)] = here;
  const LastTriplets last(payload, *unit);
  for (std::size_t i = 0; i < gauges_.size(); ++i) {
    GaugeState& g = gauges_[i];
    if (!IsRudak(g.channel) || UnitSlot(g.channel.source) != UnitSlot(*unit)) continue;
    const std::size_t at = last.Of(g.channel.channel);
    if (at == 0) continue;
    const RudakChannelValue v =
        RudakValueOf(state.calibration, *unit, g.channel.channel, payload[at + 2], payload[at + 1]);
    SetValue(g, v.value, RudakValueText(v), true);
    from_[i] = here;
  }
}

void GaugeBoard::Judge(const SharedState& state) {
  for (GaugeState& g : gauges_) {
    g.limits = state.calibration.gLimits.Find(g.channel.source, g.channel.channel);
    g.level.reset();
    if (g.limits && g.value && std::isfinite(*g.value)) g.level = g.limits->Level(*g.value);
    g.range = GaugeMeterRange(g.limits, g.dataLo, g.dataHi);
  }
}

}  // namespace pindaro
