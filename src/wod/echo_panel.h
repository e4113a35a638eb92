// The lines of the Echo TLM panel: one fixed-pitch line per channel position of
// the WOD record on show.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/limits.h"
#include "core/shared_state.h"

namespace pindaro {

// The panel has this many lines; channel positions beyond it are not shown.
inline constexpr int kEchoLines = 69;

// Description padded to 13 characters, a gap that shrinks as |v| grows, the value
// rounded for display, blanks up to column 22, then the units. Widths count
// characters (UTF-8 code points), not bytes.
std::string EchoChannelLine(std::string_view description, double v, std::string_view units);

// The raw display of a channel: description padded to 13, the raw count
// (high * 256 + low), blanks up to column 22, then "Raw".
std::string EchoRawLine(std::string_view description, int raw);

// One line of the panel as numbers, before any text: what the line shows and
// what anything judging the value (limits, gauges) reads.
struct EchoChannelValue {
  int position = 0;  // 1-based channel position in the record; the panel shows it on line position - 1
  int id = 0;        // the channel id at that position, which picks the calibration
  int raw = 0;       // high * 256 + low, 0..65535
  double value = 0;  // ConvertWodPosition: the calibrated value, four decimals
  // The texts of gCoeff row position - 1: the panel labels its lines by
  // position, whatever channel the position holds.
  std::string description;
  std::string units;

  // A calibration that overflows gives Inf or NaN, which the line never shows.
  bool Finite() const { return std::isfinite(value); }
};

// The numbers of each channel position 1..min(gNumChannels, 69) of record
// gCurrentRecord. Bytes the record lacks read as 0, so a short or missing
// record is safe.
std::vector<EchoChannelValue> EchoChannelValues(const SharedState& state);

// The text of one line: the raw display when `raw`, else the value display;
// a value that is no finite number shows as the raw display does.
std::string EchoLineText(const EchoChannelValue& line, bool raw);
// The line's tool tip: why it shows the raw count in place of the value, or
// nothing when it shows what was asked for.
std::string EchoLineNote(const EchoChannelValue& line, bool raw);

// A line as the panel shows it, judged against the limits of its channel id:
// the text with the level's marker after it, the tool tip (why the raw count
// shows, then the level with the limits) and the level. The value display
// alone is judged: raw counts are not on the limits' scale. A channel without
// limits, or without a finite value, has no level.
struct EchoLineShown {
  std::string text;
  std::string note;
  std::optional<LimitLevel> level;
};
EchoLineShown ShowEchoLine(const EchoChannelValue& line, bool raw, const LimitsTable& limits);

}  // namespace pindaro
