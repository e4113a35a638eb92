// One channel's identity wherever a channel is named: an Echo channel of the
// WOD files by its id, or a RUDAK unit's channel by its number. Limits,
// gauges, `check`, `plot` and the tidy export read and print channels through
// this one key, so that a channel named in one place is the same channel in
// every other.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/limits.h"
#include "core/shared_state.h"

namespace pindaro {

struct ChannelKey {
  LimitSource source = LimitSource::Wod;
  int channel = 0;
  friend auto operator<=>(const ChannelKey&, const ChannelKey&) = default;
};

// The key's one text: "WOD:28" (the WOD id in decimal, as limits.csv takes
// it), "A:5", "B:26". What settings keep and what `check` prints.
std::string ChannelKeyName(ChannelKey key);

// The shorter forms a command line takes beside the key's own text. Which
// apply depends on what is read, since the same letters mean different
// channels: "A5" is RUDAK A's channel 5 in a capture and WOD id A5 (165) in a
// WOD file.
enum class ChannelKeyForms : std::uint8_t {
  KeyOnly,    // "WOD:28", "A:5", "B:26" and nothing else
  WodHexId,   // also a WOD id in hex, one to four digits, as the "Channel:" line shows it ("1C")
  RudakShort  // also a unit letter and a decimal number, upper or lower case ("A05", "b26")
};

// Why a text names no channel, to follow the text quoted.
struct ChannelKeyRefusal {
  std::string reason;
};

// The channel a text names, after blanks around it are dropped. A number
// beyond its source's channels is still read: whether the channel exists is
// the reader's question (InChannelRange, or the file that lacks it).
std::variant<ChannelKey, ChannelKeyRefusal> ParseChannelKey(std::string_view text,
                                                            ChannelKeyForms forms = ChannelKeyForms::KeyOnly);

// Whether a limits table, a gauge and a RUDAK table can hold the channel:
// WOD ids 0 to 100, A 0 to 62, B 0 to 41.
bool InChannelRange(ChannelKey key);

// A limits file's Source field: "WOD", "A" or "B", in any case.
std::optional<LimitSource> ChannelSourceOf(std::string_view field);

// The position (1..100) of a WOD key's channel in a WOD header's ids, by the
// one rule for an id listed twice (WodChannelPosition: its first position);
// 0 for a RUDAK key or an id the file does not list.
int WodKeyPosition(ByteView ids, ChannelKey key);
// The same in the loaded WOD file.
int WodKeyPosition(const LoadedData& loaded, ChannelKey key);

}  // namespace pindaro
