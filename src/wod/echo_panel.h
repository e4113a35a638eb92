// The lines of the Echo TLM panel: one fixed-pitch line per channel position of
// the WOD record on show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// The line of each channel position 1..min(gNumChannels, 69) of record
// gCurrentRecord; description and units come from gCoeff row position - 1.
// Bytes the record lacks read as 0, so a short or missing record is safe.
std::vector<std::string> ShowEchoChannelsLines(const SharedState& state, bool raw);

}  // namespace pindaro
