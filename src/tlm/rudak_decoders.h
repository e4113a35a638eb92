// The RUDAK channel panels' contents and the two frame decoders that fill
// them, without any window: the panels apply what these routines return.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
inline constexpr std::string_view kRudakRawUnits = "raw";

// What one decoder run changes. Only rows whose channel occurs in the frame
// are listed, each with the value of its last triplet: a panel never loses a
// value of an earlier frame to a frame that lacks the channel.
struct RudakDecode {
  // False when no data file has been loaded yet: nothing changes, no panel
  // opens and no dump is made. True otherwise, even for a frame without
  // triplets, since the auto view and the dump still follow.
  bool ran = false;
  std::array<std::map<int, std::string>, kRudakPanels.size()> data;  // per panel: row -> data text

  const std::map<int, std::string>& Of(RudakPanel panel) const { return data[static_cast<std::size_t>(panel)]; }
};

// Decodes the triplets (channel, high byte, low byte) that follow the 6-byte
// head of `payload` with ConvertRudakChannel; one or two bytes after the last
// full triplet are ignored.
RudakDecode DecodeRudakFrame(const SharedState& state, RudakUnit unit, ByteView payload);

}  // namespace pindaro
