// Frames and payloads made by hand for the tests of what reads them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/shared_state.h"
#include "tlm/ax25_frame.h"

namespace pindaro::testing {

// An AX.25 frame to TLMI from `source` with `body` after the addresses.
inline ByteString TlmiFrame(const std::string& source, const ByteString& body) {
  ByteString f;
  AppendAx25Address(f, "TLMI", 0xE0);
  AppendAx25Address(f, source, 0xE1);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

// A stored frame's payload: 03 F0, the time (none when `seconds` is
// negative: the payload stops short of it) and the triplets (channel, high,
// low).
inline ByteString RudakPayload(std::int64_t seconds, const std::vector<std::array<std::uint8_t, 3>>& triplets) {
  ByteString p{0x03, 0xF0};
  if (seconds < 0) return p;
  for (int i = 0; i < 4; ++i) p.push_back(static_cast<std::uint8_t>(seconds >> (8 * i)));
  for (const auto& t : triplets) p.insert(p.end(), t.begin(), t.end());
  return p;
}

}  // namespace pindaro::testing
