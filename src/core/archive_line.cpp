/*
 * Parses one frame archive line, "YYYY-MM-DD HH:MM:SS|HEX", into its UTC seconds and its frame's
 * hex; any other shape gives no value.
 */
#include "core/archive_line.h"

#include <string>

#include "core/text.h"

namespace pindaro {
namespace {

bool Hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::optional<ArchiveLine> ParseArchiveLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  constexpr std::size_t kTime = 19;  // YYYY-MM-DD HH:MM:SS
  // 22 bytes at least: 19 of time, the bar, and one hex pair.
  if (line.size() < kTime + 3 || line[10] != ' ' || line[kTime] != '|') return std::nullopt;
  std::string iso(line.substr(0, kTime));
  iso[10] = 'T';
  iso += 'Z';
  const std::optional<std::int64_t> seconds = ParseIsoUtc(iso);
  if (!seconds) return std::nullopt;
  std::string_view hex = line.substr(kTime + 1);
  // Anything from a further bar on is ignored.
  hex = hex.substr(0, hex.find('|'));
  if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
  for (const char c : hex)
    if (!Hex(c)) return std::nullopt;
  return ArchiveLine{*seconds, hex};
}

}  // namespace pindaro
