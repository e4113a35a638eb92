// A stored RUDAK frame as its channels' readers take it: decoded once, where
// the frame is read (a load's or a link's worker), so that the panels, the
// gauges, the graph, the limits and the archive never walk its bytes again.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/rudak_unit.h"

namespace pindaro {

// One channel of a frame: the raw count of its last triplet (high byte * 256
// + low byte, signed).
struct RudakSample {
  std::uint8_t channel = 0;
  std::int16_t raw = 0;

  std::uint8_t Low() const { return static_cast<std::uint8_t>(static_cast<std::uint16_t>(raw) & 0xFF); }
  std::uint8_t High() const { return static_cast<std::uint8_t>(static_cast<std::uint16_t>(raw) >> 8); }
  friend bool operator==(const RudakSample&, const RudakSample&) = default;
};

struct FrameSamples {
  std::optional<RudakUnit> unit;          // none for a frame of any other source
  std::optional<std::int32_t> seconds;    // the frame's own time, where it is whole
  std::vector<RudakSample> channels;      // in the order of their last triplets

  const RudakSample* Of(int channel) const {
    for (const RudakSample& s : channels)
      if (s.channel == channel) return &s;
    return nullptr;
  }
  friend bool operator==(const FrameSamples&, const FrameSamples&) = default;
};

// What every reader takes: a frame's samples, where they are kept.
struct FrameSamplesView {
  std::optional<RudakUnit> unit;
  std::optional<std::int32_t> seconds;
  std::span<const RudakSample> channels;

  FrameSamplesView() = default;
  FrameSamplesView(std::optional<RudakUnit> u, std::optional<std::int32_t> s, std::span<const RudakSample> c)
      : unit(u), seconds(s), channels(c) {}
  // NOLINTNEXTLINE(google-explicit-constructor): a made frame's samples read as kept ones do
  FrameSamplesView(const FrameSamples& samples)
      : unit(samples.unit), seconds(samples.seconds), channels(samples.channels) {}

  const RudakSample* Of(int channel) const {
    for (const RudakSample& s : channels)
      if (s.channel == channel) return &s;
    return nullptr;
  }
  friend bool operator==(const FrameSamplesView& a, const FrameSamplesView& b) {
    return a.unit == b.unit && a.seconds == b.seconds && std::ranges::equal(a.channels, b.channels);
  }
};

// The samples of a run of frames, all in two vectors: a load of a million
// frames would spend more on a vector of its own per frame than on the
// samples.
class FrameSampleStore {
 public:
  void Append(const FrameSamplesView& samples) {
    channels_.insert(channels_.end(), samples.channels.begin(), samples.channels.end());
    heads_.push_back({channels_.size(), samples.seconds.value_or(0), samples.unit ? Unit(*samples.unit) : kNoUnit,
                      samples.seconds.has_value()});
  }
  std::size_t size() const { return heads_.size(); }
  bool empty() const { return heads_.empty(); }
  FrameSamplesView operator[](std::size_t k) const {
    const Head& h = heads_[k];
    const std::size_t begin = k == 0 ? 0 : heads_[k - 1].end;
    return {h.unit == kNoUnit ? std::nullopt : std::optional<RudakUnit>(h.unit == 0 ? RudakUnit::A : RudakUnit::B),
            h.timed ? std::optional<std::int32_t>(h.seconds) : std::nullopt,
            std::span<const RudakSample>(channels_).subspan(begin, h.end - begin)};
  }
  friend bool operator==(const FrameSampleStore&, const FrameSampleStore&) = default;

 private:
  static constexpr std::uint8_t kNoUnit = 2;
  static std::uint8_t Unit(RudakUnit unit) { return unit == RudakUnit::A ? 0 : 1; }
  struct Head {
    std::size_t end = 0;  // its channels end here in channels_
    std::int32_t seconds = 0;
    std::uint8_t unit = kNoUnit;
    bool timed = false;
    friend bool operator==(const Head&, const Head&) = default;
  };
  std::vector<Head> heads_;
  std::vector<RudakSample> channels_;
};

}  // namespace pindaro
