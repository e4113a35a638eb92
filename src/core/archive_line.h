// A line of a frame archive, the text file of frames a network of ground
// stations heard: "YYYY-MM-DD HH:MM:SS|HEX", optionally followed by more
// "|"-separated fields, which are not read. The time is UTC; HEX is an AX.25
// frame without flags and CRC, in upper or lower case. Lines end with LF,
// CR LF or a lone CR, as the editors that write them do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pindaro {

// The longest line read: a frame of the KISS limit (64 KiB) in hex, its time
// and some fields after it. A longer one is no frame, and is never held whole.
inline constexpr std::size_t kMaxArchiveLineBytes = 2 * (std::size_t{64} << 10) + 256;

inline bool IsArchiveLineEnd(char c) { return c == '\n' || c == '\r'; }

struct ArchiveLine {
  std::int64_t unixSeconds = 0;
  std::string_view hex;  // an even number of hex digits, at least two
};

// The line (without its line end) read strictly: a real date and time, the
// bar, the hex; none for anything else.
std::optional<ArchiveLine> ParseArchiveLine(std::string_view line);

}  // namespace pindaro
