/*
 * Maps RUDAK channels to the four panels and turns triplets into values and text. kPanelInfo fixes
 * each panel's unit and channel span. RudakRowOf searches it to place a channel, NewRudakPanelRows
 * fills a fresh panel from the calibration tables, and DecodeRudakSamples runs each sample through
 * RudakValueOf into its panel's row map. RudakValueText and RudakValueNote then give what a data
 * label and its tool tip show.
 */
#include "tlm/rudak_decoders.h"

#include "calibration/conversion.h"
#include "core/text.h"
#include "export/finite_values.h"
#include "tlm/frame_samples.h"

namespace pindaro {

namespace {

// Indexed by the RudakPanel value, so the entries must keep the enum's order: A, ACanLan, B,
// BCanLan. Each unit's channels split at its Can/Lan first channel, with the plain panel covering
// 0 up to it and the Can/Lan panel 16 channels from it.
constexpr std::array<RudakPanelInfo, kRudakPanels.size()> kPanelInfo = {{
    {RudakUnit::A, 0, kRudakACanLanFirst, "frmRudakA", "Rudak A WOD", "Rudak A"},
    {RudakUnit::A, kRudakACanLanFirst, 16, "frmRudakACanLan", "Rudak A Can/Lan WOD", "Rudak A Can/Lan"},
    {RudakUnit::B, 0, kRudakBCanLanFirst, "frmRudakB", "Rudak B WOD", "Rudak B"},
    {RudakUnit::B, kRudakBCanLanFirst, 16, "frmRudakBCanLan", "Rudak B Can/Lan WOD", "Rudak B Can/Lan"},
}};

// Every row of the four panels is a row of its unit's table.
static_assert(kPanelInfo[1].firstChannel + kPanelInfo[1].rows == Calibration::kRudakARows);
static_assert(kPanelInfo[3].firstChannel + kPanelInfo[3].rows == Calibration::kRudakBRows);

}  // namespace

const RudakPanelInfo& RudakPanelOf(RudakPanel panel) { return kPanelInfo[static_cast<std::size_t>(panel)]; }

// Example: unit A, channel kRudakACanLanFirst + 2 falls in the ACanLan span and gives row 2. A
// channel at or past the end of the Can/Lan panel matches no panel.
std::optional<RudakRow> RudakRowOf(RudakUnit unit, int channel) {
  for (RudakPanel panel : kRudakPanels) {
    const RudakPanelInfo& info = RudakPanelOf(panel);
    if (info.unit == unit && channel >= info.firstChannel && channel < info.firstChannel + info.rows) {
      return RudakRow{panel, channel - info.firstChannel};
    }
  }
  return std::nullopt;
}

std::vector<RudakRowText> NewRudakPanelRows(const Calibration& calibration, RudakPanel panel) {
  const RudakPanelInfo& info = RudakPanelOf(panel);
  std::vector<RudakRowText> rows;
  rows.reserve(static_cast<std::size_t>(info.rows));
  for (int k = 0; k < info.rows; ++k) {
    const int channel = info.firstChannel + k;
    // The dereference is unchecked; every channel here lies inside a panel span, which the asserts
    // keep within the unit's table.
    const RudakCoeffRecord& r = *RudakTableRow(calibration, info.unit, channel);
    if (r.Loaded)
      rows.push_back({r.ChannelText, r.Description, std::string(kRudakNoValue), r.Units});
    else
      rows.push_back({std::to_string(channel), {}, std::string(kRudakNoValue), std::string(kRudakRawUnits)});
  }
  return rows;
}

RudakChannelValue RudakValueOf(const Calibration& calibration, RudakUnit unit, int channel, std::uint8_t lowByte,
                               std::uint8_t highByte) {
  RudakChannelValue v{.unit = unit, .channel = channel, .raw = RudakRawCount(lowByte, highByte)};
  // Here a missing row is allowed: it counts as uncalibrated, and the raw count becomes the value.
  const RudakCoeffRecord* row = RudakTableRow(calibration, unit, channel);
  v.calibrated = row && row->Loaded;
  v.value = v.calibrated
                ? static_cast<double>(RudakRowValue(*row, channel >= RudakCanLanFirst(unit), lowByte, highByte))
                : static_cast<double>(v.raw);
  return v;
}

std::string RudakValueText(const RudakChannelValue& value) {
  // A calibrated channel whose value is Inf or NaN falls back to the raw count; RudakValueNote
  // gives the reason.
  if (!value.calibrated || !value.Finite()) return std::to_string(value.raw);
  // The value is a float's, whose plain form has the float's digits.
  return ChannelValueText(value.unit == RudakUnit::A ? LimitSource::A : LimitSource::B, value.value);
}

std::string RudakValueNote(const RudakChannelValue& value) {
  return value.calibrated && !value.Finite() ? NonFiniteValueNote(value.raw) : std::string();
}

std::map<int, std::string> RudakDecode::Of(RudakPanel panel) const {
  std::map<int, std::string> texts;
  for (const auto& [row, value] : ValuesOf(panel)) texts.emplace(row, RudakValueText(value));
  return texts;
}

RudakDecode DecodeRudakFrame(const SharedState& state, RudakUnit unit, ByteView payload) {
  return DecodeRudakSamples(state, SamplesOfFrame(unit, payload));
}

RudakDecode DecodeRudakSamples(const SharedState& state, const FrameSamplesView& samples) {
  RudakDecode decode;
  // Before any data load nothing is decoded and ran stays false; after one, ran is true even when
  // no value follows.
  if (!state.loaded.gDataLoaded) return decode;
  decode.ran = true;
  // A frame of neither unit has run but changes no panel.
  if (!samples.unit) return decode;
  for (const RudakSample& s : samples.channels) {
    const std::optional<RudakRow> row = RudakRowOf(*samples.unit, s.channel);
    if (!row) continue;
    // insert_or_assign lets a later sample of a channel replace an earlier one, so the last
    // triplet wins, as LastTriplets makes the CSV do.
    decode.values[static_cast<std::size_t>(row->panel)].insert_or_assign(
        row->row, RudakValueOf(state.calibration, *samples.unit, s.channel, s.Low(), s.High()));
  }
  return decode;
}

}  // namespace pindaro
