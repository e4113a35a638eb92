/*
 * Keeps, for each chosen channel, the state a gauge paints: value, text, level, age, trend, and
 * the seen and data spans. SetChannels and Reset rebuild the per-gauge state, index the RUDAK
 * gauges by unit and channel, and find each WOD channel's data span over the whole load. Reset
 * ends in Appended, which spans the RUDAK frames not yet spanned and then calls Judge. Show takes
 * a WOD value straight from the target record, while RUDAK values come from held_, which walks
 * frames forward and keeps each channel's last sample. Judge recomputes levels and meter spans
 * from the current values and spans.
 */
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

// Any source other than WOD, that is unit A or B, counts as RUDAK.
bool IsRudak(const GaugeChannel& c) { return c.source != LimitSource::Wod; }
// Unit A goes in slot 0 of rudakGauges_ and any other source in slot 1. Callers pass only RUDAK
// sources.
std::size_t UnitSlot(LimitSource source) { return source == LimitSource::A ? 0 : 1; }
std::size_t UnitSlot(RudakUnit unit) { return unit == RudakUnit::A ? 0 : 1; }

// Grows the span to take in v. Inf and NaN are ignored, so they never stretch a meter. For
// example, lo 2, hi 5 and v 7 give hi 7.
void Widen(std::optional<double>& lo, std::optional<double>& hi, double v) {
  if (!std::isfinite(v)) return;
  lo = lo ? std::min(*lo, v) : v;
  hi = hi ? std::max(*hi, v) : v;
}

}  // namespace

// A known, non-negative time wins and is cut down by truncating division: 59 gives "59 s old", 125
// gives "2 min old" and 7300 gives "2 h old". A missing or negative time falls back to the frame
// count.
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

// The gauge vectors are sized to the channels before any index goes into rudakGauges_. spanned_ is
// zeroed so that Appended scans every frame again.
void GaugeBoard::Reset(const SharedState& state) {
  const LoadedData& loaded = state.loaded;
  gauges_.assign(channels_.size(), GaugeState{});
  positions_.assign(channels_.size(), 0);
  rudakGauges_ = {};
  held_.Clear();
  spanned_ = 0;
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    GaugeState& g = gauges_[i];
    g.channel = channels_[i];
    g.text = GaugeChannelLabels(state.calibration, g.channel);
    if (IsRudak(g.channel)) {
      g.inData = loaded.HasTlmData();
      // Only channel numbers below the A table's row count are indexed. A RUDAK gauge outside that
      // range is never fed a value.
      if (g.channel.channel >= 0 && g.channel.channel < Calibration::kRudakARows)
        rudakGauges_[UnitSlot(g.channel.source)][static_cast<std::size_t>(g.channel.channel)].push_back(i);
      continue;
    }
    if (!loaded.HasWodData()) continue;
    // A position of 0 or less means the load carries no such channel, and the gauge stays empty.
    const int p = positions_[i] = WodKeyPosition(loaded, g.channel);
    g.inData = p > 0;
    if (!g.inData) continue;
    // A file reads the same counts over and over: each count met is converted
    // once. The dual-range channel also reads another channel's count.
    const auto k = static_cast<std::size_t>(p);
    const std::int32_t count = loaded.gRecordCount();
    // Here the value depends on more than the channel's own count, so the per-count cache below
    // cannot be used and each record is converted in full.
    if (g.channel.channel == kDualRangeChannel) {
      for (std::int32_t r = 0; r < count; ++r)
        Widen(g.dataLo, g.dataHi, ConvertWodPosition(state.calibration, g.channel.channel, loaded.Record(r), p));
      continue;
    }
    // One bit per possible 16-bit count. Position k holds the high byte at 2k and the low byte at
    // 2k-1, so bytes 0x9C and 0x40 give 0x9C40, which is 40000.
    auto met = std::make_unique<std::bitset<65536>>();
    for (std::int32_t r = 0; r < count; ++r) {
      const ByteView record = loaded.Record(r);
      met->set(static_cast<std::size_t>(ByteAt(record, 2 * k) * 256 + ByteAt(record, 2 * k - 1)));
    }
    for (std::size_t raw = 0; raw < met->size(); ++raw) {
      if (!met->test(raw)) continue;
      double v = 0;
      // The count is split back into its low byte (raw & 0xFF) and high byte (raw >> 8). Each
      // distinct count is converted once, however many records repeat it.
      ConvertWodChannel(state.calibration, g.channel.channel, v, static_cast<std::uint8_t>(raw & 0xFF),
                        static_cast<std::uint8_t>(raw >> 8));
      Widen(g.dataLo, g.dataHi, v);
    }
  }
  Appended(state);
}

// Extends the RUDAK data spans from frame spanned_ onward, so each frame is scanned once across
// calls. Frames without a unit are skipped. Judge then lets the meter spans pick up the wider
// data.
void GaugeBoard::Appended(const SharedState& state) {
  const LoadedData& loaded = state.loaded;
  if (!loaded.HasTlmData()) return;
  const std::int64_t count = loaded.gRecordCount();
  for (; spanned_ < count; ++spanned_) {
    const SamplesAt samples(loaded, spanned_);
    if (!samples->unit) continue;
    for (const RudakSample& s : samples->channels)
      for (const std::size_t i : GaugesOf(*samples->unit, s.channel))
        Widen(gauges_[i].dataLo, gauges_[i].dataHi,
              RudakValueOf(state.calibration, *samples->unit, s.channel, s.Low(), s.High()).value);
  }
  Judge(state);
}

// The channel must be below Calibration::kRudakARows, because the index is not checked here.
const std::vector<std::size_t>& GaugeBoard::GaugesOf(RudakUnit unit, int channel) const {
  return rudakGauges_[UnitSlot(unit)][static_cast<std::size_t>(channel)];
}

// Always stores the value and its text. Only with keepTrend and a finite value does it widen the
// seen span and append to the trend, dropping the oldest value once kGaugeTrend (60) are held.
void GaugeBoard::SetValue(GaugeState& g, double value, std::string text, bool keepTrend) {
  g.value = value;
  g.valueText = std::move(text);
  if (!keepTrend) return;
  if (!std::isfinite(value)) return;
  Widen(g.seenLo, g.seenHi, value);
  if (g.trend.size() == kGaugeTrend) g.trend.erase(g.trend.begin());
  g.trend.push_back(value);
}

// A target of -1, or one past the last record, clears every gauge. Otherwise each kind of gauge
// the load carries is updated. Judge runs last so the level follows the new value.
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
  for (GaugeState& g : gauges_) {
    g.value.reset();
    g.valueText.clear();
    g.trend.clear();
    g.old = false;
    g.age.clear();
  }
}

// For each WOD gauge that has a position, rebuilds the trend from up to 59 earlier finite records,
// then sets the target's value. For example, target 100 reads records 41..99 and then 100, giving
// 60 at most.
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
    // A non-finite value is still stored, so the gauge shows "no number". Judge gives it no level,
    // and SetValue keeps it out of the trend.
    SetValue(g, v, std::isfinite(v) ? ChannelValueText(LimitSource::Wod, v) : std::string("no number"), true);
  }
}

// Drops the held samples but clears only the RUDAK gauges; WOD gauges keep what ShowWod set.
void GaugeBoard::ForgetFrames() {
  held_.Clear();
  for (GaugeState& g : gauges_) {
    if (!IsRudak(g.channel)) continue;
    g.value.reset();
    g.valueText.clear();
    g.trend.clear();
  }
}

void GaugeBoard::TakeFrames(const SharedState& state, std::int64_t target) {
  // Back, or too far on to take every frame between: the values start over.
  if (held_.StartsOver(state.loaded, target, kScanBack)) ForgetFrames();
  // Feeds each frame from where the walk stopped up to target into TakeFrame. A later frame
  // overwrites an earlier value of the same channel.
  held_.UpTo(state.loaded, target, kScanBack,
             [&](std::int64_t, const FrameSamplesView& samples) { TakeFrame(state, samples); });
  for (GaugeState& g : gauges_) {
    if (!IsRudak(g.channel)) continue;
    const RudakUnit unit = g.channel.source == LimitSource::A ? RudakUnit::A : RudakUnit::B;
    const HeldFrame& newest = held_.Newest(unit);
    const std::optional<HeldSample>& held = held_.Of(unit, g.channel.channel);
    // A value is old when the frame it came from is not its unit's newest frame up to target.
    g.old = g.value && held && held->from.index != newest.index;
    g.age.clear();
    if (!g.old) continue;
    std::optional<std::int64_t> seconds;
    // The subtraction is done in 64 bits. Unless both frames carry a time, seconds stay unset and
    // the age counts frames: newest index 120 and held index 117 give "3 frames old".
    if (newest.seconds && held->from.seconds) seconds = std::int64_t{*newest.seconds} - *held->from.seconds;
    g.age = GaugeAgeText(seconds, newest.index - held->from.index);
  }
}

// Every gauge showing this unit's channel takes the sample, since one channel can be on several
// gauges.
void GaugeBoard::TakeFrame(const SharedState& state, const FrameSamplesView& samples) {
  if (!samples.unit) return;
  for (const RudakSample& s : samples.channels) {
    for (const std::size_t i : GaugesOf(*samples.unit, s.channel)) {
      const RudakChannelValue v = RudakValueOf(state.calibration, *samples.unit, s.channel, s.Low(), s.High());
      SetValue(gauges_[i], v.value, RudakValueText(v), true);
    }
  }
}

// Limits are looked up afresh on each call, so reread limits are picked up. A gauge with no value,
// or a non-finite one, gets no level.
void GaugeBoard::Judge(const SharedState& state) {
  for (GaugeState& g : gauges_) {
    g.limits = state.calibration.gLimits.Find(g.channel.source, g.channel.channel);
    g.level.reset();
    if (g.limits && g.value && std::isfinite(*g.value)) g.level = g.limits->Level(*g.value);
    g.range = GaugeMeterRange(g.limits, g.dataLo, g.dataHi);
  }
}

}  // namespace pindaro
