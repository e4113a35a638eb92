// Red and yellow limits of the channels, and the level of a value against
// them: what tells an operator at a glance that something is wrong.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pindaro {

enum class LimitLevel : std::uint8_t { Ok, YellowLow, YellowHigh, RedLow, RedHigh };

// "ok", "yellow-low", "yellow-high", "red-low", "red-high".
std::string_view LevelName(LimitLevel level);
inline bool IsRed(LimitLevel level) { return level == LimitLevel::RedLow || level == LimitLevel::RedHigh; }
inline bool IsYellow(LimitLevel level) { return level == LimitLevel::YellowLow || level == LimitLevel::YellowHigh; }

// A channel's limits; a side without one has none. The limits given never
// decrease from red-low to red-high, and a value equal to a limit is inside it.
struct ChannelLimits {
  std::optional<double> redLow = {}, yellowLow = {}, yellowHigh = {}, redHigh = {};

  // Below red-low, else below yellow-low; above red-high, else above
  // yellow-high; else ok. For a finite value only: a value that is no
  // number is never judged.
  LimitLevel Level(double value) const;
};

// What a value's level looks like without colour, so that it survives a
// grey-scale screenshot or a reader who cannot tell red from green: arrows
// pointing the way the value left its band, two for red. Empty for ok.
std::string_view LevelMarker(LimitLevel level);

// The limits given, in order: "red-low -10, yellow-low -5, yellow-high 5,
// red-high 10"; "none" for a channel without any.
std::string LimitsText(const ChannelLimits& limits);
// What a shown value's tool tip says of it: its level, then the limits, as
// "red-high (limits: ...)".
std::string LevelNote(LimitLevel level, const ChannelLimits& limits);

// Where a limited channel is: an Echo channel of the WOD files (by its id,
// which is also its row of the coefficient file) or a RUDAK unit's channel.
enum class LimitSource : std::uint8_t { Wod, A, B };

// "WOD", "A", "B".
std::string_view SourceName(LimitSource source);

// A value of one of the source's channels, or one reckoned on the same scale
// (a meter's end), as every window prints it: the decimals the conversion
// keeps (four for WOD, three for RUDAK) and no more, a RUDAK value with the
// digits of the single it is held in, as its panel row shows it.
std::string ChannelValueText(LimitSource source, double value);

class LimitsTable {
 public:
  static constexpr int kWodChannels = 101;  // ids 0..100
  static constexpr int kAChannels = 63;
  static constexpr int kBChannels = 42;
  static int Channels(LimitSource source);

  // The channel's limits, or nullptr when it has none (or is out of range).
  const ChannelLimits* Find(LimitSource source, int channel) const;
  // False when the channel already has limits or is out of range.
  bool Set(LimitSource source, int channel, const ChannelLimits& limits);
  bool empty() const { return count_ == 0; }
  // Whether some channel has a limit on some side: a file may name channels
  // and leave every limit blank.
  bool AnyLimit() const;
  int size() const { return count_; }

 private:
  std::array<std::optional<ChannelLimits>, kWodChannels> wod_{};
  std::array<std::optional<ChannelLimits>, kAChannels> a_{};
  std::array<std::optional<ChannelLimits>, kBChannels> b_{};
  int count_ = 0;
};

}  // namespace pindaro
