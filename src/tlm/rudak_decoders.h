// The RUDAK channel panels' contents and the two frame decoders that fill
// them, without any window: the panels apply what these routines return.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame_samples.h"
#include "core/shared_state.h"
#include "tlm/rudak_frames.h"

namespace pindaro {

enum class RudakPanel { A, ACanLan, B, BCanLan };
inline constexpr std::array<RudakPanel, 4> kRudakPanels = {RudakPanel::A, RudakPanel::ACanLan, RudakPanel::B,
                                                           RudakPanel::BCanLan};

// What fixes a panel: its unit, the channel of its row 0 (row k shows channel
// firstChannel + k), its row count and its texts.
struct RudakPanelInfo {
  RudakUnit unit;
  int firstChannel;
  int rows;
  std::string_view name;     // the window's object name
  std::string_view caption;  // the window title
  std::string_view title;    // the blue title label above the rows
};
const RudakPanelInfo& RudakPanelOf(RudakPanel panel);

// The panel and row that show channel `channel` of `unit`; none for a channel
// the unit has no row for (A: 63..255, B: 42..255).
struct RudakRow {
  RudakPanel panel;
  int row;
  friend bool operator==(const RudakRow&, const RudakRow&) = default;
};
std::optional<RudakRow> RudakRowOf(RudakUnit unit, int channel);

// The four labels of one panel row, left to right.
struct RudakRowText {
  std::string number;       // lblChanlNum: the table row's ChannelText
  std::string description;  // lblChanl
  std::string data;         // lblChanlData: the converted value, "--" until decoded
  std::string units;        // lblUnits
};
// A panel as its creation fills it: table texts, "--" in every data label. A
// row no calibration file gave shows its channel number and kRudakRawUnits.
std::vector<RudakRowText> NewRudakPanelRows(const Calibration& calibration, RudakPanel panel);

inline constexpr std::string_view kRudakNoValue = "--";

// The triplets (channel, high byte, low byte) of a frame follow its 6-byte
// head, 03 F0 and the time; one or two bytes after the last whole triplet are
// none. Triplet i starts at RudakTripletAt(i).
inline constexpr std::size_t kRudakFrameHeadBytes = 6;
inline constexpr std::size_t kRudakTripletBytes = 3;
inline std::size_t RudakTripletCount(ByteView payload) {
  return payload.size() > kRudakFrameHeadBytes ? (payload.size() - kRudakFrameHeadBytes) / kRudakTripletBytes : 0;
}
inline std::size_t RudakTripletAt(std::size_t i) { return kRudakFrameHeadBytes + i * kRudakTripletBytes; }

// Where each channel's last triplet of a frame of `unit` starts, 0 for none
// (no triplet starts in the head): a channel given twice counts once, by its
// last triplet, as its panel row shows it.
class LastTriplets {
 public:
  LastTriplets(ByteView payload, RudakUnit unit) {
    const int rows = Calibration::RudakRows(unit);
    for (std::size_t t = 0, n = RudakTripletCount(payload); t < n; ++t) {
      const std::size_t at = RudakTripletAt(t);
      if (payload[at] < rows) at_[payload[at]] = at;
    }
  }
  std::size_t Of(int channel) const { return at_[static_cast<std::size_t>(channel)]; }

 private:
  std::array<std::size_t, Calibration::kRudakARows> at_{};
};
inline constexpr std::string_view kRudakRawUnits = "raw";

// One channel of a frame as its triplet gives it, before any text: what a
// panel row and the RUDAK CSV show, and what anything judging the value
// (limits, gauges) reads.
struct RudakChannelValue {
  RudakUnit unit = RudakUnit::A;  // 'A' or 'B', as RudakUnitLetter spells it
  int channel = 0;                // a row of the unit's table
  std::int16_t raw = 0;           // RudakRawCount: high * 256 + low, signed
  // When calibrated, RudakRowValue: single precision rounded to three
  // decimals, held exactly; the raw count otherwise.
  double value = 0;
  bool calibrated = false;  // a calibration file gave the channel's row

  // A calibration that overflows single precision gives Inf, or NaN, which is
  // never shown or written as a number.
  bool Finite() const { return std::isfinite(value); }
};

// The value of a triplet of `unit` for `channel`, which must have a row.
RudakChannelValue RudakValueOf(const Calibration& calibration, RudakUnit unit, int channel, std::uint8_t lowByte,
                               std::uint8_t highByte);

// What a channel shows: the value in plain form when calibrated, the raw count
// otherwise, so that a channel nobody calibrated never reads as a measured 0;
// and the raw count too where the calibration gives no finite value.
std::string RudakValueText(const RudakChannelValue& value);
// A panel row's tool tip: why it shows the raw count of a calibrated channel,
// or nothing.
std::string RudakValueNote(const RudakChannelValue& value);

// What one decoder run changes. Only rows whose channel occurs in the frame
// are listed, each with the value of its last triplet: a panel never loses a
// value of an earlier frame to a frame that lacks the channel.
struct RudakDecode {
  // False when no data file has been loaded yet: nothing changes, no panel
  // opens and no dump is made. True otherwise, even for a frame without
  // triplets, since the auto view and the dump still follow.
  bool ran = false;
  std::array<std::map<int, RudakChannelValue>, kRudakPanels.size()> values;  // per panel: row -> value

  const std::map<int, RudakChannelValue>& ValuesOf(RudakPanel panel) const {
    return values[static_cast<std::size_t>(panel)];
  }
  // The panel's rows as their data labels show them: row -> RudakValueText.
  std::map<int, std::string> Of(RudakPanel panel) const;
};

// Decodes the triplets (channel, high byte, low byte) that follow the 6-byte
// head of `payload` with RudakValueOf; one or two bytes after the last full
// triplet are ignored.
RudakDecode DecodeRudakFrame(const SharedState& state, RudakUnit unit, ByteView payload);
// The same for a frame's samples: a frame of neither unit changes nothing.
RudakDecode DecodeRudakSamples(const SharedState& state, const FrameSamplesView& samples);

}  // namespace pindaro
