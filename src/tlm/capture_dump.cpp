/*
 * Turns a capture frame into listing text. The frame time is read from payload bytes 2 to 5, and
 * texts with control bytes are shown as escapes. AppendCaptureDumpLine writes a tab-separated line
 * straight into the caller's buffer: it grows the buffer once for the date and hex, then trims it
 * to what was written. The five-field form adds the receive time after that line.
 */
#include "tlm/capture_dump.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>

#include "core/text.h"

namespace pindaro {

// Bytes 0 and 1 are the 03 F0, so fewer than 6 bytes leaves no whole time.
std::optional<std::int32_t> FrameUnixTime(ByteView payload) {
  if (payload.size() < 6) return std::nullopt;
  const std::uint32_t u = static_cast<std::uint32_t>(payload[2]) | static_cast<std::uint32_t>(payload[3]) << 8 |
                          static_cast<std::uint32_t>(payload[4]) << 16 | static_cast<std::uint32_t>(payload[5]) << 24;
  // Read as signed: bytes FF FF FF FF give -1.
  return static_cast<std::int32_t>(u);
}

std::string FrameTimeText(ByteView payload) {
  const auto t = FrameUnixTime(payload);
  return t ? FormatDateMDY(UnixToDate(*t)) : std::string("-");
}

std::string ListingText(std::string_view text) {
  const bool plain = std::ranges::none_of(text, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b >= 0x7F;
  });
  return plain ? std::string(text) : ReadableExcerpt(text, std::string::npos);
}

void AppendCaptureDumpLine(std::string& out, std::int64_t number, std::string_view source, ByteView payload) {
  // Every byte's two hex digits, ready to copy: the hex is most of a dump.
  static constexpr auto kHexPairs = [] {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (std::size_t b = 0; b < 256; ++b) {
      pairs[2 * b] = kHex[b >> 4];
      pairs[2 * b + 1] = kHex[b & 15];
    }
    return pairs;
  }();
  char digits[24];
  const auto [end, ec] = std::to_chars(std::begin(digits), std::end(digits), number);
  // Any int64 fits in 24 digits; if the conversion failed, nothing is appended.
  out.append(digits, ec == std::errc() ? end : digits);
  out += '\t';
  const bool plain = std::ranges::none_of(source, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b >= 0x7F;
  });
  // A plain source is appended as it is, without the copy ListingText would make.
  if (plain) {
    out += source;
  } else {
    out += ListingText(source);
  }
  out += '\t';
  const std::size_t at = out.size();
  out.resize(at + kMaxDateMDY + 1 + 2 * payload.size());
  char* p = out.data() + at;
  if (const auto t = FrameUnixTime(payload)) {
    p = WriteDateMDY(p, UnixToDate(*t));
  } else {
    *p++ = '-';
  }
  *p++ = '\t';
  for (const std::uint8_t b : payload) {
    // For example, byte 0xA7 copies table entries 334 and 335, "A7".
    std::memcpy(p, &kHexPairs[2 * std::size_t{b}], 2);
    p += 2;
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

void AppendCaptureDumpLine(std::string& out, std::int64_t number, std::string_view source, ByteView payload,
                           std::optional<std::int64_t> receivedMs) {
  AppendCaptureDumpLine(out, number, source, payload);
  out += '\t';
  if (receivedMs)
    out += IsoUtcMsText(*receivedMs);
  else
    out += '-';
}

}  // namespace pindaro
