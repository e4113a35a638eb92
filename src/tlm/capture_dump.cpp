#include "tlm/capture_dump.h"

#include <algorithm>

#include "core/text.h"

namespace pindaro {

std::optional<std::int32_t> FrameUnixTime(ByteView payload) {
  if (payload.size() < 6) return std::nullopt;
  const std::uint32_t u = static_cast<std::uint32_t>(payload[2]) | static_cast<std::uint32_t>(payload[3]) << 8 |
                          static_cast<std::uint32_t>(payload[4]) << 16 | static_cast<std::uint32_t>(payload[5]) << 24;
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

std::string CaptureDumpLine(std::int64_t number, std::string_view source, ByteView payload) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line = std::to_string(number);
  line += '\t';
  line += ListingText(source);
  line += '\t';
  line += FrameTimeText(payload);
  line += '\t';
  line.reserve(line.size() + 2 * payload.size());
  for (const std::uint8_t b : payload) {
    line += kHex[b >> 4];
    line += kHex[b & 15];
  }
  return line;
}

}  // namespace pindaro
