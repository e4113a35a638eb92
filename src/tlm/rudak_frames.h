// The Qt-free text of the Rudak Telemetry Data window: where the scroll bar
// goes (the buttons follow core/record_moves.h), the frame time, the position and the hex dump of the frame on show.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/rudak_unit.h"
#include "core/shared_state.h"

namespace pindaro {

// ---- Moves -------------------------------------------------------------------

// A button move (RecordMoveTarget) may select an index without a frame; FrameAt
// and the routines below treat such an index as a slot without a frame.

// The index a scroll bar position selects: the bar's range is set to
// 0..count-1 before the position is read, so the position is clamped into it
// (with count 0 the range 0..-1 still lets the position 0 stand).
std::int32_t ScrollTarget(std::int32_t position, std::int32_t count);

// ---- The frame on show -------------------------------------------------------

// The payload of slot `index`, empty when the slot holds no frame of the
// current load (negative or at/above gRecordCount).
ByteView FrameAt(const LoadedData& loaded, std::int64_t index);
// Source call of slot `index`, empty when the slot holds none.
std::string_view FrameSource(const LoadedData& loaded, std::int64_t index);
// The unit whose decoder a move runs: "RUDAKA" or "RUDAKB" exactly, anything
// else (and a slot without a frame) decodes nothing.
std::optional<RudakUnit> FrameUnit(const LoadedData& loaded, std::int64_t index);
// The same for a frame's source call.
std::optional<RudakUnit> SourceUnit(std::string_view source);

// The last frame of a unit at or before an index: what that unit's panels
// show while any frame is on show. What was found is kept per unit, so that
// steps, and a pass that grows, look only at the frames they pass; a load's
// frames never change, and a new load is told by its generation.
class LastUnitFrame {
 public:
  // None when no frame of `unit` lies in 0..index (or index is outside the store).
  std::optional<std::int64_t> Find(const LoadedData& loaded, RudakUnit unit, std::int64_t index);

 private:
  struct Known {
    std::uint64_t generation = 0;
    std::int64_t upTo = -1;              // frames 0..upTo were looked at
    std::optional<std::int64_t> found;   // the unit's last among them
  };
  std::array<std::optional<Known>, 2> known_{};
};
// The unit's letter, as the frame sources and the panel captions spell it.
std::string_view RudakUnitLetter(RudakUnit unit);

// Bytes 3..6 of a payload as signed 32-bit little-endian seconds since 1970;
// none when the payload is shorter than 6 bytes.
std::optional<std::int32_t> FrameSeconds(ByteView payload);

struct FrameTime {
  std::optional<double> date;  // the frame time as a Date; none without a time
  std::string text;            // general date text, or "-" without a time
};

// `ShowFrameTime`: the time label's text for a payload, in the locale's short
// date and long time formats (see GeneralDateText).
FrameTime ShowFrameTime(ByteView payload, std::string_view shortDateFormat, std::string_view longTimeFormat);
// The same for the frame at gCurrentRecord, which also becomes gStartTime. A
// slot without a complete time leaves gStartTime alone: the export and the
// graph take it as their start time, and there is no time to give them.
FrameTime ShowFrameTime(SharedState& state, std::string_view shortDateFormat, std::string_view longTimeFormat);

// The position label for index k: k + 1, or "-" for a negative index, which
// no move can show a frame at.
std::string FramePositionText(std::int64_t index);

// `ShowRawRecord`: a heading with the 1-based position and the source, a blank
// line, then every payload byte as two-digit hex followed by a comma, CR LF
// after every 25th byte.
std::string ShowRawRecord(std::int64_t index, std::string_view source, ByteView payload);
// The dump of the frame at gCurrentRecord.
std::string ShowRawRecord(const SharedState& state);

}  // namespace pindaro
