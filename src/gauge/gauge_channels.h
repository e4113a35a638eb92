// The channels a gauge can show: the Echo channels of WOD files, by id, and
// the channels of the two RUDAK units, named as the limits file names them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/channel_key.h"
#include "core/limits.h"
#include "core/shared_state.h"

namespace pindaro {

using GaugeChannel = ChannelKey;

// "WOD:28", "A:5": the channel key's text, as `check` prints them and the
// settings keep them.
std::string GaugeChannelKey(GaugeChannel channel);
// The channel a key names (its text only); none for a key that names no
// channel a gauge can show.
std::optional<GaugeChannel> ParseGaugeChannelKey(std::string_view key);

// What a gauge is headed with: the channel's description and its units. A
// WOD channel by its coefficient row; a RUDAK channel by its calibration row
// or, without one, its number ("A05") and the units "raw", as its panel row.
// The title puts the channel's number before the description, as the list
// to choose from shows it.
struct GaugeChannelText {
  std::string name;
  std::string units;
  std::string title;
};
GaugeChannelText GaugeChannelLabels(const Calibration& calibration, GaugeChannel channel);

// The line of the channel in the list to choose from, and a gauge's title:
// "WOD 1C (28)  Battery Temp" (the id in hex, as the files and the panels
// show it, and in decimal, as limits.csv and `check` take it), "A05  Bus
// voltage".
std::string GaugeChoiceText(const Calibration& calibration, GaugeChannel channel);

// Every channel a gauge can show, in list order: the WOD channels the
// coefficient file gives a row (a channel without one has no value), then
// units A and B.
std::vector<GaugeChannel> GaugeChoices(const Calibration& calibration);

}  // namespace pindaro
