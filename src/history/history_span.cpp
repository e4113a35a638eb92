/*
 * Maps a span choice to a closed range of seconds. Fixed lengths end at the given now; the last
 * pass and everything are found from the sources' summaries, skipping any source without both
 * times.
 */
#include "history/history_span.h"

#include <algorithm>

namespace pindaro {
namespace {

constexpr std::int64_t kDay = 86400;

// Every kind but WOD counts as a pass.
bool IsPass(ArchiveSourceKind kind) { return kind != ArchiveSourceKind::Wod; }

std::optional<HistoryRange> LastPass(const std::vector<ArchiveSourceSummary>& sources) {
  const ArchiveSourceSummary* latest = nullptr;
  for (const ArchiveSourceSummary& s : sources)
    if (IsPass(s.kind) && s.first && s.last && (!latest || *s.last > *latest->last)) latest = &s;
  if (!latest) return std::nullopt;
  return HistoryRange{*latest->first, *latest->last};
}

std::optional<HistoryRange> Everything(const std::vector<ArchiveSourceSummary>& sources) {
  std::optional<HistoryRange> all;
  for (const ArchiveSourceSummary& s : sources) {
    if (!s.first || !s.last) continue;
    // The first timed source seeds the range; the min and max below then leave it as is.
    if (!all) all = HistoryRange{*s.first, *s.last};
    all->first = std::min(all->first, *s.first);
    all->last = std::max(all->last, *s.last);
  }
  return all;
}

}  // namespace

std::optional<HistoryRange> HistoryRangeOf(HistorySpanChoice choice, std::int64_t now,
                                           const std::vector<ArchiveSourceSummary>& sources,
                                           std::optional<HistoryRange> fromTo) {
  switch (choice) {
    case HistorySpanChoice::LastPass: return LastPass(sources);
    case HistorySpanChoice::Day: return HistoryRange{now - kDay, now};
    case HistorySpanChoice::Week: return HistoryRange{now - 7 * kDay, now};
    case HistorySpanChoice::Month: return HistoryRange{now - 30 * kDay, now};
    case HistorySpanChoice::Year: return HistoryRange{now - 365 * kDay, now};
    case HistorySpanChoice::Everything: return Everything(sources);
    case HistorySpanChoice::FromTo:
      // A range of one instant, first equal to last, is accepted.
      if (fromTo && fromTo->last >= fromTo->first) return fromTo;
      return std::nullopt;
  }
  // Reached only for a value outside the enum.
  return std::nullopt;
}

}  // namespace pindaro
