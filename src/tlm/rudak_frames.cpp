/*
 * Turns the stored frames into what the telemetry window shows: the scroll target, a slot's
 * payload, source and unit, the last frame of a unit up to a slot, the frame time and a hex dump.
 * The slot functions read LoadedData by index, and the SharedState overloads read the slot at the
 * cursor's gCurrentRecord. Only the time overload writes back, into gStartTime. LastUnitFrame
 * keeps one search result per unit and drops it when the store's generation changes.
 */
#include "tlm/rudak_frames.h"

#include <algorithm>

#include "core/text.h"

namespace pindaro {

namespace {

constexpr std::size_t kDumpItemsPerLine = 25;
constexpr std::size_t kTimeFirstByte = 3;  // 1-based; bytes 1-2 are 03 F0

}  // namespace

std::int32_t ScrollTarget(std::int32_t position, std::int32_t count) {
  const std::int32_t last = count - 1;
  // std::min/std::max keep the lower bound at or below the upper, as std::clamp needs; with count
  // 5, position 7 gives 4 and position -3 gives 0.
  return std::clamp(position, std::min(0, last), std::max(0, last));
}

ByteView FrameAt(const LoadedData& loaded, std::int64_t index) { return loaded.Record(index); }

std::string_view FrameSource(const LoadedData& loaded, std::int64_t index) {
  // The index is checked against the record count first; gRecordSource may still be shorter, and
  // such a slot reads as empty.
  if (index < 0 || index >= loaded.gRecordCount()) return {};
  const auto k = static_cast<std::size_t>(index);
  return k < loaded.gRecordSource.size() ? loaded.gRecordSource[k] : std::string_view();
}

std::optional<RudakUnit> FrameUnit(const LoadedData& loaded, std::int64_t index) {
  return SourceUnit(FrameSource(loaded, index));
}

std::optional<RudakUnit> SourceUnit(std::string_view source) {
  if (source == "RUDAKA") return RudakUnit::A;
  if (source == "RUDAKB") return RudakUnit::B;
  return std::nullopt;
}

std::optional<std::int64_t> LastUnitFrame::Find(const LoadedData& loaded, RudakUnit unit, std::int64_t index) {
  if (index < 0 || index >= loaded.gRecordCount()) return std::nullopt;
  // Slot 0 of known_ holds unit A's search and slot 1 holds unit B's.
  std::optional<Known>& known = known_[unit == RudakUnit::A ? 0 : 1];
  // A result kept from another load says nothing of this one.
  if (known && known->generation != loaded.gGeneration) known.reset();
  // Back to where the last finding still answers: none up to a later frame is
  // none up to this one, and a frame found before it is still the last.
  if (known && index <= known->upTo && (!known->found || *known->found <= index)) {
    // Lowering upTo keeps the rule that frames 0..upTo were looked at and found is the last among
    // them.
    known->upTo = index;
    return known->found;
  }
  // With upTo 10 and found 4 kept, Find(15) scans only 15..11 and keeps 4 if none matches. With
  // nothing kept, or a kept frame lying past the index, it scans from the index down to 0.
  const std::int64_t stop = known && index > known->upTo ? known->upTo : -1;
  std::optional<std::int64_t> found;
  for (std::int64_t k = index; k > stop && !found; --k)
    if (FrameUnit(loaded, k) == unit) found = k;
  if (!found && stop >= 0) found = known->found;
  // The result is replaced, so upTo can also move down after a full rescan.
  known = Known{loaded.gGeneration, index, found};
  return found;
}

std::string_view RudakUnitLetter(RudakUnit unit) { return unit == RudakUnit::A ? "A" : "B"; }

std::optional<std::int32_t> FrameSeconds(ByteView payload) {
  // Bytes 3..6 need at least six bytes.
  if (payload.size() < kTimeFirstByte + 3) return std::nullopt;
  std::uint32_t t = 0;
  // The lowest byte comes first: bytes 01 00 00 00 give 1.
  for (std::size_t i = 0; i < 4; ++i) t |= std::uint32_t{payload[kTimeFirstByte - 1 + i]} << (8 * i);
  // Values of 2^31 and above wrap to negative seconds through this cast.
  return static_cast<std::int32_t>(t);
}

FrameTime ShowFrameTime(ByteView payload, std::string_view shortDateFormat, std::string_view longTimeFormat) {
  const std::optional<std::int32_t> seconds = FrameSeconds(payload);
  if (!seconds) return {std::nullopt, "-"};
  const double date = UnixToDate(*seconds);
  return {date, GeneralDateText(date, shortDateFormat, longTimeFormat)};
}

FrameTime ShowFrameTime(SharedState& state, std::string_view shortDateFormat, std::string_view longTimeFormat) {
  FrameTime time = ShowFrameTime(FrameAt(state.loaded, state.cursor.gCurrentRecord), shortDateFormat, longTimeFormat);
  // Only a frame with a time moves gStartTime.
  if (time.date) state.loaded.gStartTime = *time.date;
  return time;
}

std::string FramePositionText(std::int64_t index) {
  // Index 0 shows as "1".
  return index < 0 ? std::string("-") : PlainForm(static_cast<double>(index) + 1);
}

std::string ShowRawRecord(std::int64_t index, std::string_view source, ByteView payload) {
  std::string text = "Telemetry Record #";
  text += PlainForm(static_cast<double>(index) + 1);
  text += "  From: ";
  text += source;
  text += "\r\n\r\n";
  // Reserves three characters per byte and a CR LF per full line of 25.
  text.reserve(text.size() + payload.size() * 3 + payload.size() / kDumpItemsPerLine * 2);
  for (std::size_t i = 0; i < payload.size(); ++i) {
    text += TwoDigitHex(payload[i]);
    text += ',';
    // Only complete groups get CR LF: 30 bytes give a line of 25 and a line of 5 ending in a
    // comma.
    if ((i + 1) % kDumpItemsPerLine == 0) text += "\r\n";
  }
  return text;
}

std::string ShowRawRecord(const SharedState& state) {
  const std::int64_t k = state.cursor.gCurrentRecord;
  return ShowRawRecord(k, FrameSource(state.loaded, k), FrameAt(state.loaded, k));
}

}  // namespace pindaro
