/*
 * Reads AX.25 address bytes as text and a frame's header into a ClosedFrame, and writes addresses
 * as sent. Each address byte holds its character shifted left by one, and only certain codes are
 * shown.
 */
#include "tlm/ax25_frame.h"

#include <string>
#include <string_view>

namespace pindaro {
namespace {

constexpr std::string_view kTlmi = "TLMI";

// Codes 48 to 90 cover the digits, capitals and a few punctuation marks.
bool InAddressRange(std::uint8_t code) { return code >= 48 && code <= 90; }

void AppendAddressChars(std::string& out, ByteView bytes) {
  for (const std::uint8_t b : bytes) {
    const std::uint8_t code = Ax25Char(b);
    if (InAddressRange(code)) out += static_cast<char>(code);
  }
}

void AppendSourceText(std::string& out, ByteView source7) {
  if (source7.empty()) return;
  const std::uint8_t first = Ax25Char(source7[0]);
  if (first != 0) out += static_cast<char>(first);
  AppendAddressChars(out, source7.subspan(1));
}

std::uint8_t Shifted(char c) { return static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) << 1); }

}  // namespace

std::string DestinationText(ByteView destination7) {
  std::string text;
  AppendAddressChars(text, destination7);
  return text;
}

std::string SourceText(ByteView source7) {
  std::string text;
  AppendSourceText(text, source7);
  return text;
}

std::optional<ClosedFrame> ReadAx25Frame(ByteView frame, std::string& line) {
  if (frame.size() < kAx25HeaderBytes) return std::nullopt;
  line.clear();
  AppendAddressChars(line, frame.first(kAx25AddressBytes));
  // Only the destination's text decides whether a frame is addressed to TLMI.
  const bool toTlmi = line == kTlmi;
  line += " - ";
  const std::size_t sourceAt = line.size();
  AppendSourceText(line, frame.subspan(kAx25AddressBytes, kAx25AddressBytes));
  const ByteView body = frame.subspan(kAx25HeaderBytes);
  ClosedFrame read;
  read.line = line;
  // The source text starts just after " - " in the same buffer.
  read.source = std::string_view(line).substr(sourceAt);
  read.stored = toTlmi && body.size() >= 2 && body[0] == 0x03 && body[1] == 0xF0;
  read.payload = body;
  read.frame = frame;
  return read;
}

void AppendAx25Address(ByteString& out, std::string_view call, std::uint8_t ssid) {
  for (std::size_t i = 0; i < 6; ++i) out.push_back(Shifted(i < call.size() ? call[i] : ' '));
  // A seventh character takes the SSID byte's place, and `ssid` is then unused.
  out.push_back(call.size() > 6 ? Shifted(call[6]) : ssid);
}

}  // namespace pindaro
