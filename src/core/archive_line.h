// A line of a frame archive, the text file of frames a network of ground
// stations heard: "YYYY-MM-DD HH:MM:SS|HEX", optionally followed by more
// "|"-separated fields, which are not read. The time is UTC; HEX is an AX.25
// frame without flags and CRC, in upper or lower case.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pindaro {

struct ArchiveLine {
  std::int64_t unixSeconds = 0;
  std::string_view hex;  // an even number of hex digits, at least two
};

// The line (without its line end) read strictly: a real date and time, the
// bar, the hex; none for anything else.
std::optional<ArchiveLine> ParseArchiveLine(std::string_view line);

// Whether text begins as a frame archive: its first line that is not blank
// is an archive line. `whole` says the text is all there is, so a first line
// without a line end counts too.
bool LooksLikeArchive(std::string_view text, bool whole);

}  // namespace pindaro
