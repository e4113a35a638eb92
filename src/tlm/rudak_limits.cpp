/*
 * Judges RUDAK channel values against their limits and builds the text the panels show for them.
 * RudakLimitCheck runs as a frame sink over a streamed capture: it counts every frame, decodes the
 * stored ones, and sends through its callback each level the LimitWatch reports as changed.
 * ShowRudakRow and RudakPanelNote turn a value, its FrameStamp and the panel's PanelFrame into a
 * row's text, tool tip and the panel caption. NewestRudakValues keeps each channel's latest held
 * value, converted, for counting reds and yellows.
 */
#include "tlm/rudak_limits.h"

#include <array>
#include <string>

#include "core/text.h"
#include "tlm/rudak_decoders.h"
#include "tlm/rudak_frames.h"

namespace pindaro {

void RudakLimitCheck::OnFrame(const ClosedFrame& frame) {
  // Every frame is counted before the stored check, so the number sent below follows the counts
  // after this frame.
  counts_.Count(frame);
  if (!frame.stored) return;
  const FrameSamples samples = SamplesOfFrame(frame.source, frame.payload);
  if (!samples.unit) return;
  const RudakUnit unit = *samples.unit;
  const LimitSource source = unit == RudakUnit::A ? LimitSource::A : LimitSource::B;
  for (const RudakSample& s : samples.channels) {
    // Channels without limits are not judged.
    const ChannelLimits* limits = watch_.limits().Find(source, s.channel);
    if (limits == nullptr) continue;
    const RudakChannelValue value = RudakValueOf(calibration_, unit, s.channel, s.Low(), s.High());
    if (!value.Finite()) continue;
    const LimitLevel level = limits->Level(value.value);
    // A value is reported only when the watch takes its level as new and a callback is set.
    if (!watch_.Enter(source, s.channel, level) || !onChange_) continue;
    const std::string text = RudakValueText(value);
    onChange_({.number = counts_.stored,
               .unixSeconds = samples.seconds ? std::optional<std::int64_t>(*samples.seconds) : std::nullopt,
               .source = source,
               .channel = s.channel,
               .value = text,
               .level = level});
  }
}

namespace {

std::string ChannelName(RudakUnit unit, int channel) {
  std::string name(RudakUnitLetter(unit));
  // Channel 7 of unit A reads "A07", matching the dump's names.
  if (channel < 10) name += '0';
  return name + std::to_string(channel);
}

std::string UnitName(RudakUnit unit) { return "Rudak " + std::string(RudakUnitLetter(unit)); }

// Why a row's value is not of the panel's frame, after where it came from.
std::string NotCarried(const RudakChannelValue& value, const PanelFrame& panel) {
  const std::string channel = ChannelName(value.unit, value.channel);
  // The cases run from the widest to the narrowest: no frame on show, no frame of the unit, the
  // frame on show itself, and then an earlier frame of the unit.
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
  // No caption while the rows belong to the frame on show.
  if (panel.frame.index == panel.onShow) return {};
  return "Frame " + std::to_string(panel.frame.index + 1) + ", the last of " + UnitName(unit) + upTo;
}

RudakRowShown ShowRudakRow(const RudakChannelValue& value, const FrameStamp& from, const PanelFrame& panel,
                           const LimitsTable& limits) {
  RudakRowShown shown{
      .text = RudakValueText(value), .note = RudakValueNote(value), .level = std::nullopt, .older = from != panel.frame};
  const auto line = [&shown](const std::string& text) {
    // Each note part starts on its own line.
    if (!shown.note.empty()) shown.note += '\n';
    shown.note += text;
  };
  const bool earlierFile = from.generation != panel.frame.generation;
  const LimitSource source = value.unit == RudakUnit::A ? LimitSource::A : LimitSource::B;
  // Limits judge the value only when the channel has limits, the value is finite and it comes from
  // the load now in the store.
  if (const ChannelLimits* channel = limits.Find(source, value.channel);
      channel != nullptr && value.Finite() && !earlierFile) {
    shown.level = channel->Level(value.value);
    // The level's marker is appended only for levels other than Ok.
    if (*shown.level != LimitLevel::Ok) (shown.text += ' ') += LevelMarker(*shown.level);
    line(LevelNote(*shown.level, *channel));
  }
  if (shown.older) {
    std::string age = "From frame " + std::to_string(from.index + 1);
    if (earlierFile) age += " of a file loaded earlier";
    // The age line gives the frame's time, or says that the frame holds none.
    age += from.unixSeconds ? ", " + IsoUtcText(*from.unixSeconds) : std::string(", which holds no time");
    line(age + NotCarried(value, panel));
  }
  return shown;
}

void NewestRudakValues::Take(const Calibration& calibration, std::string_view source, ByteView payload) {
  Take(calibration, SamplesOfFrame(source, payload));
}

void NewestRudakValues::Take(const Calibration& calibration, const FrameSamplesView& samples) {
  // The frame goes into the held samples first, and each channel is then converted from its held
  // sample rather than from s.
  held_.Take(held_.taken(), samples);
  if (!samples.unit) return;
  const RudakUnit unit = *samples.unit;
  for (const RudakSample& s : samples.channels) {
    const RudakSample& held = held_.Of(unit, s.channel)->sample;
    const RudakChannelValue value = RudakValueOf(calibration, unit, s.channel, held.Low(), held.High());
    if (unit == RudakUnit::A)
      a_[s.channel] = value;
    else
      b_[s.channel] = value;
  }
}

NewestRudakValues::LevelCounts NewestRudakValues::Count(const LimitsTable& limits) const {
  LevelCounts counts;
  const auto judge = [&](LimitSource source, const auto& values) {
    for (std::size_t k = 0; k < values.size(); ++k) {
      const ChannelLimits* channel = limits.Find(source, static_cast<int>(k));
      // Unset values, channels without limits and values that are not finite are not counted.
      if (!values[k] || channel == nullptr || !values[k]->Finite()) continue;
      const LimitLevel level = channel->Level(values[k]->value);
      // A level that is neither red nor yellow adds to neither count.
      counts.red += IsRed(level) ? 1 : 0;
      counts.yellow += IsYellow(level) ? 1 : 0;
    }
  };
  judge(LimitSource::A, a_);
  judge(LimitSource::B, b_);
  return counts;
}

}  // namespace pindaro
