// The two RUDAK units and how their channel tables divide.
#pragma once

namespace pindaro {

enum class RudakUnit { A, B };

// A unit's table holds its own channels first and its CAN/LAN channels from
// this one on. The CAN/LAN channels have panels of their own and a quintic
// calibration where the unit's own channels have a quadratic, so the panels
// and the conversion must split the table at the same channel.
inline constexpr int kRudakACanLanFirst = 47;
inline constexpr int kRudakBCanLanFirst = 26;

constexpr int RudakCanLanFirst(RudakUnit unit) {
  return unit == RudakUnit::A ? kRudakACanLanFirst : kRudakBCanLanFirst;
}

}  // namespace pindaro
