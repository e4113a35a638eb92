/*
 * Names the channels a gauge can show, and prints and parses their settings keys. Headings come
 * from the calibration: a WOD channel's coefficient row, or a RUDAK unit's table row, with the
 * channel's number used when no row is loaded. GaugeChoices lists the WOD channels that have a
 * row, then every A channel and every B channel.
 */
#include "gauge/gauge_channels.h"

#include "calibration/conversion.h"
#include "core/text.h"
#include "tlm/rudak_decoders.h"
#include "tlm/rudak_frames.h"

namespace pindaro {
namespace {

RudakUnit UnitOf(LimitSource source) { return source == LimitSource::A ? RudakUnit::A : RudakUnit::B; }

std::string RudakNumber(GaugeChannel c) {
  std::string text(RudakUnitLetter(UnitOf(c.source)));
  // Pads the channel to two digits, so channel 5 gets "05" and 12 stays "12".
  if (c.channel < 10) text += '0';
  return text + std::to_string(c.channel);
}

}  // namespace

std::string GaugeChannelKey(GaugeChannel channel) { return ChannelKeyName(channel); }

std::optional<GaugeChannel> ParseGaugeChannelKey(std::string_view key) {
  const auto parsed = ParseChannelKey(key);
  const ChannelKey* c = std::get_if<ChannelKey>(&parsed);
  // Gives none when the key fails to parse, parses to anything other than a ChannelKey, or names a
  // channel out of range.
  if (c == nullptr || !InChannelRange(*c)) return std::nullopt;
  return *c;
}

namespace {

std::string ChannelNumber(GaugeChannel c) {
  if (c.source != LimitSource::Wod) return RudakNumber(c);
  // For example, id 28 gives "WOD 1C (28)".
  return "WOD " + HexText(static_cast<std::uint32_t>(c.channel)) + " (" + std::to_string(c.channel) + ")";
}

GaugeChannelText Titled(GaugeChannel channel, std::string name, std::string units) {
  const std::string number = ChannelNumber(channel);
  // When the name is empty or equals the number, as for a channel without a row, the title is the
  // number alone so it is not printed twice.
  std::string title = name.empty() || name == number ? number : number + "  " + name;
  return {std::move(name), std::move(units), std::move(title)};
}

}  // namespace

GaugeChannelText GaugeChannelLabels(const Calibration& calibration, GaugeChannel channel) {
  if (channel.source == LimitSource::Wod) {
    const CoeffRecord* row = WodCoeffRow(calibration, channel.channel);
    if (row == nullptr) return Titled(channel, ChannelNumber(channel), "");
    return Titled(channel, row->Description, row->Units);
  }
  const RudakCoeffRecord* row = RudakTableRow(calibration, UnitOf(channel.source), channel.channel);
  if (row == nullptr || !row->Loaded) return Titled(channel, RudakNumber(channel), std::string(kRudakRawUnits));
  return Titled(channel, row->Description, row->Units);
}

std::string GaugeChoiceText(const Calibration& calibration, GaugeChannel channel) {
  return GaugeChannelLabels(calibration, channel).title;
}

std::vector<GaugeChannel> GaugeChoices(const Calibration& calibration) {
  std::vector<GaugeChannel> choices;
  for (int id = 0; id < LimitsTable::kWodChannels; ++id)
    if (WodCoeffRow(calibration, id) != nullptr) choices.push_back({LimitSource::Wod, id});
  for (int c = 0; c < LimitsTable::kAChannels; ++c) choices.push_back({LimitSource::A, c});
  for (int c = 0; c < LimitsTable::kBChannels; ++c) choices.push_back({LimitSource::B, c});
  return choices;
}

}  // namespace pindaro
