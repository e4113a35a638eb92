// AX.25 frames as the program reads them, whatever carried them: the two
// addresses give the Debug Screen line, and a RUDAK telemetry frame (to TLMI,
// body beginning 03 F0) is one to store. The KISS decoder reads every frame it
// closes here, so another carrier of the same frames lists and stores them the
// same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/shared_state.h"
#include "tlm/frame_sink.h"

namespace pindaro {

// Each address is six characters and an SSID byte.
inline constexpr std::size_t kAx25AddressBytes = 7;
// Destination and source: a frame shorter than both is malformed.
inline constexpr std::size_t kAx25HeaderBytes = 2 * kAx25AddressBytes;

// Character code of an AX.25 address byte, which holds its character shifted
// left by one bit.
constexpr std::uint8_t Ax25Char(std::uint8_t b) { return static_cast<std::uint8_t>((b >> 1) & 0x7F); }

// Address texts of a frame: every destination byte and source bytes 2 to 7 add
// their character when its code is 48..90 (so padding blanks and most SSID
// bytes add nothing); the first source byte adds any code but 0.
std::string DestinationText(ByteView destination7);
std::string SourceText(ByteView source7);

// One frame read from its bytes (destination, source, body, with no KISS
// command byte before them), or nothing when it is too short for its two
// addresses. The line is written into `line`, which the caller keeps from frame
// to frame so that a long run of frames allocates nothing for it; the frame's
// line and source view that buffer and its payload views `frame`, so they hold
// until the next call with the same buffer or until `frame` goes.
std::optional<ClosedFrame> ReadAx25Frame(ByteView frame, std::string& line);

// An address as sent: the first six characters of `call`, padded with blanks,
// each shifted left by one bit, then `ssid`. A seventh character, shifted the
// same way, takes the SSID byte's place, so "RUDAKA0" names RUDAKA with an SSID
// that adds "0" to its text; characters past the seventh are left out.
void AppendAx25Address(ByteString& out, std::string_view call, std::uint8_t ssid);

}  // namespace pindaro
