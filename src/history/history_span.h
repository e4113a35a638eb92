// The span of time the History window shows: the last pass heard or
// imported, the last day, week, month or year up to now, everything kept, or
// two times of the user's own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "archive/archive_store.h"

namespace pindaro {

enum class HistorySpanChoice { LastPass, Day, Week, Month, Year, Everything, FromTo };

// The choices as the window lists them, in the enum's order.
inline constexpr std::array<std::string_view, 7> kHistorySpanTexts = {
    "Last pass", "Last day", "Last week", "Last month", "Last year", "Everything", "From - to"};

// Seconds since 1970 UTC, both ends shown.
struct HistoryRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
  friend bool operator==(const HistoryRange&, const HistoryRange&) = default;
};

// The range a choice stands for at `now`. A pass is what a capture, a frame
// archive or a live link brought: the last pass is the source whose frames
// end latest. A month is 30 days, a year 365, each ending now, so that
// "Last week" shows the same length whatever day it is. None where nothing
// is kept to show (no pass, no source with a time) or `fromTo` is missing
// or ends before it begins.
std::optional<HistoryRange> HistoryRangeOf(HistorySpanChoice choice, std::int64_t now,
                                           const std::vector<ArchiveSourceSummary>& sources,
                                           std::optional<HistoryRange> fromTo = std::nullopt);

}  // namespace pindaro
