// A stored RUDAK frame as its channels' readers take it: decoded once, where
// the frame is read (a load's or a link's worker), so that the panels, the
// gauges, the graph, the limits and the archive never walk its bytes again.
#pragma once

#include <cstdint>
#include <optional>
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

}  // namespace pindaro
