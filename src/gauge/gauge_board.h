// What the gauges show, without any window: for each chosen channel the value
// of the record or frame on show, its level, how old a RUDAK value is, the
// trend of its last values, the lowest and highest value seen and the span of
// its meter. The window paints what this holds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/limits.h"
#include "core/shared_state.h"
#include "gauge/gauge_channels.h"
#include "gauge/gauge_meter.h"
#include "tlm/frame_samples.h"

namespace pindaro {

inline constexpr std::size_t kGaugeTrend = 60;

struct GaugeState {
  GaugeChannel channel;
  GaugeChannelText text;
  bool inData = false;              // the loaded file can carry the channel
  std::optional<double> value;      // none before the channel was met
  std::string valueText;            // as its panel shows it
  std::optional<LimitLevel> level;  // none without limits or a finite value
  const ChannelLimits* limits = nullptr;
  bool old = false;                      // a RUDAK value from before its unit's newest frame
  std::string age;                       // how much older, while old: "40 s old", "3 frames old"
  std::vector<double> trend;             // its last values, oldest first, kGaugeTrend at most
  std::optional<double> seenLo, seenHi;  // since the load
  std::optional<double> dataLo, dataHi;  // in the loaded data
  MeterRange range;
};

// How old a value is: by the frames' times when both have one ("40 s old",
// "3 min old", "2 h old"), else by the frames between ("3 frames old").
std::string GaugeAgeText(std::optional<std::int64_t> seconds, std::int64_t frames);

class GaugeBoard {
 public:
  // A jump further than this many frames starts the RUDAK values over from
  // as far back: a channel met less often shows no value until it comes.
  static constexpr std::int64_t kScanBack = 20000;

  // The channels, in the order shown; everything is found again for them.
  void SetChannels(std::vector<GaugeChannel> channels, const SharedState& state);
  const std::vector<GaugeState>& gauges() const { return gauges_; }

  // A new load: values, trends and what was seen go; the data's span of
  // each channel is found in the whole load.
  void Reset(const SharedState& state);
  // Frames joined the loaded capture: the spans grow by what they hold.
  void Appended(const SharedState& state);
  // Shows record or frame `target`; outside the store (-1: none is on show)
  // no value at all. A WOD channel takes its value there, its
  // trend from the records up to it. A RUDAK channel keeps the value of the
  // last frame up to `target` that carried it, as its panel row does; frames
  // are taken in order as `target` moves on, so following a pass costs only
  // the frames that came.
  void Show(const SharedState& state, std::int64_t target);
  // The limits were read again: levels and meters follow.
  void Judge(const SharedState& state);

 private:
  void ShowWod(const SharedState& state, std::int64_t target);
  void TakeFrames(const SharedState& state, std::int64_t target);
  void TakeFrame(const SharedState& state, const FrameSamplesView& samples);
  void ForgetFrames();
  void ShowNothing();
  void SetValue(GaugeState& g, double value, std::string text, bool keepTrend);
  // The gauges of a RUDAK channel, by unit and channel.
  const std::vector<std::size_t>& GaugesOf(RudakUnit unit, int channel) const;

  std::vector<GaugeChannel> channels_;
  std::vector<GaugeState> gauges_;
  std::vector<int> positions_;  // per gauge: its WOD channel's record position, 0 for none
  std::array<std::array<std::vector<std::size_t>, Calibration::kRudakARows>, 2> rudakGauges_{};
  HeldRudakSamples held_;     // the RUDAK values up to the frame on show
  std::int64_t spanned_ = 0;  // frames 0 .. spanned_ - 1 are in the data spans
};

}  // namespace pindaro
