#include "tlm/rudak_limits.h"

#include <array>
#include <string>

#include "core/text.h"
#include "tlm/rudak_decoders.h"
#include "tlm/rudak_frames.h"

namespace pindaro {

void RudakLimitCheck::OnFrame(const ClosedFrame& frame) {
  counts_.Count(frame);
  if (!frame.stored) return;
  const std::optional<RudakUnit> unit = SourceUnit(frame.source);
  if (!unit) return;
  const LimitSource source = *unit == RudakUnit::A ? LimitSource::A : LimitSource::B;
  const ByteView payload = frame.payload;
  const int rows = Calibration::RudakRows(*unit);

  const LastTriplets last(payload, *unit);
  const std::size_t triplets = RudakTripletCount(payload);
  const std::optional<std::int32_t> seconds = FrameSeconds(payload);
  for (std::size_t t = 0; t < triplets; ++t) {
    const std::size_t at = RudakTripletAt(t);
    const int channel = payload[at];
    if (channel >= rows || last.Of(channel) != at) continue;
    const ChannelLimits* limits = watch_.limits().Find(source, channel);
    if (limits == nullptr) continue;
    const RudakChannelValue value = RudakValueOf(calibration_, *unit, channel, payload[at + 2], payload[at + 1]);
    if (!value.Finite()) continue;
    const LimitLevel level = limits->Level(value.value);
    if (!watch_.Enter(source, channel, level) || !onChange_) continue;
    const std::string text = RudakValueText(value);
    onChange_({.number = counts_.stored,
               .unixSeconds = seconds ? std::optional<std::int64_t>(*seconds) : std::nullopt,
               .source = source,
               .channel = channel,
               .value = text,
               .level = level});
  }
}

namespace {

std::string ChannelName(RudakUnit unit, int channel) {
  std::string name(RudakUnitLetter(unit));
  if (channel < 10) name += '0';
  return name + std::to_string(channel);
}

std::string UnitName(RudakUnit unit) { return "Rudak " + std::string(RudakUnitLetter(unit)); }

// Why a row's value is not of the panel's frame, after where it came from.
std::string NotCarried(const RudakChannelValue& value, const PanelFrame& panel) {
  const std::string channel = ChannelName(value.unit, value.channel);
  if (panel.onShow < 0) return ": no frame is on show.";
  if (panel.frame.index < 0) return ": there is no " + UnitName(value.unit) + " frame up to the frame on show.";
  if (panel.frame.index == panel.onShow)
    return ": frame " + std::to_string(panel.onShow + 1) + " on show does not carry " + channel + ".";
  return ": frame " + std::to_string(panel.frame.index + 1) + ", the last of " + UnitName(value.unit) +
         " up to the frame on show, does not carry " + channel + ".";
}

}  // namespace

std::string RudakPanelNote(RudakUnit unit, const PanelFrame& panel) {
  if (panel.onShow < 0) return "No frame on show";
  const std::string upTo = " up to frame " + std::to_string(panel.onShow + 1);
  if (panel.frame.index < 0) return "No " + UnitName(unit) + " frame" + upTo;
  if (panel.frame.index == panel.onShow) return {};
  return "Frame " + std::to_string(panel.frame.index + 1) + ", the last of " + UnitName(unit) + upTo;
}

RudakRowShown ShowRudakRow(const RudakChannelValue& value, const FrameStamp& from, const PanelFrame& panel,
                           const LimitsTable& limits) {
  RudakRowShown shown{
      .text = RudakValueText(value), .note = RudakValueNote(value), .level = std::nullopt, .older = from != panel.frame};
  const auto line = [&shown](const std::string& text) {
    if (!shown.note.empty()) shown.note += '\n';
    shown.note += text;
  };
  const bool earlierFile = from.generation != panel.frame.generation;
  const LimitSource source = value.unit == RudakUnit::A ? LimitSource::A : LimitSource::B;
  if (const ChannelLimits* channel = limits.Find(source, value.channel);
      channel != nullptr && value.Finite() && !earlierFile) {
    shown.level = channel->Level(value.value);
    if (*shown.level != LimitLevel::Ok) (shown.text += ' ') += LevelMarker(*shown.level);
    line(LevelNote(*shown.level, *channel));
  }
  if (shown.older) {
    std::string age = "From frame " + std::to_string(from.index + 1);
    if (earlierFile) age += " of a file loaded earlier";
    age += from.unixSeconds ? ", " + IsoUtcText(*from.unixSeconds) : std::string(", which holds no time");
    line(age + NotCarried(value, panel));
  }
  return shown;
}

void NewestRudakValues::Take(const Calibration& calibration, std::string_view source, ByteView payload) {
  const std::optional<RudakUnit> unit = SourceUnit(source);
  if (!unit) return;
  const int rows = Calibration::RudakRows(*unit);
  for (std::size_t t = 0, n = RudakTripletCount(payload); t < n; ++t) {
    const std::size_t at = RudakTripletAt(t);
    const int channel = payload[at];
    if (channel >= rows) continue;
    const auto k = static_cast<std::size_t>(channel);
    (*unit == RudakUnit::A ? a_[k] : b_[k]) =
        RudakValueOf(calibration, *unit, channel, payload[at + 2], payload[at + 1]);
  }
}

NewestRudakValues::LevelCounts NewestRudakValues::Count(const LimitsTable& limits) const {
  LevelCounts counts;
  const auto judge = [&](LimitSource source, const auto& values) {
    for (std::size_t k = 0; k < values.size(); ++k) {
      const ChannelLimits* channel = limits.Find(source, static_cast<int>(k));
      if (!values[k] || channel == nullptr || !values[k]->Finite()) continue;
      const LimitLevel level = channel->Level(values[k]->value);
      counts.red += IsRed(level) ? 1 : 0;
      counts.yellow += IsYellow(level) ? 1 : 0;
    }
  };
  judge(LimitSource::A, a_);
  judge(LimitSource::B, b_);
  return counts;
}

}  // namespace pindaro
