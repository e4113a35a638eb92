// Text forms of capture frames for listings outside the windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/shared_state.h"

namespace pindaro {

// The frame time after 03 F0: signed 32-bit little-endian seconds since 1970,
// or nothing when the payload ends before its four bytes.
std::optional<std::int32_t> FrameUnixTime(ByteView payload);

// The frame time as m/d/yyyy h:mm:ss, or "-" when the payload holds no
// complete time.
std::string FrameTimeText(ByteView payload);

// A Debug Screen line or a source call as a listing prints it. The first
// source byte may be any character, a line feed or ESC among them: control
// bytes are shown as escapes (\t, \n, \x1B, \x7F), never handed to a terminal
// or a line-based reader as they are.
std::string ListingText(std::string_view text);

// Adds "N<TAB>SOURCE<TAB>m/d/yyyy h:mm:ss<TAB>HEX" to the end of `out`, as a
// listing of millions of frames builds its output: N counted from 1, the
// source as ListingText shows it, "-" for a payload without a complete time,
// the payload as two-digit upper-case hex without separators. No line end.
void AppendCaptureDumpLine(std::string& out, std::int64_t number, std::string_view source, ByteView payload);
// The same with a fifth field: the receive time as ISO 8601 UTC with ms, or
// "-" when the frame has none.
void AppendCaptureDumpLine(std::string& out, std::int64_t number, std::string_view source, ByteView payload,
                           std::optional<std::int64_t> receivedMs);

}  // namespace pindaro
