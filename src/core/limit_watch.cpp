/*
 * Reads back what LimitWatch::Enter counted: a tally's total over every level, and the tallies of
 * the channels that ever left ok.
 */
#include "core/limit_watch.h"

#include <numeric>

namespace pindaro {
namespace {

// The order LeftOk walks: each WOD channel, then A's, then B's.
constexpr std::array<LimitSource, 3> kSources = {LimitSource::Wod, LimitSource::A, LimitSource::B};

}  // namespace

std::int64_t LimitTally::Total() const { return std::accumulate(counts.begin(), counts.end(), std::int64_t{0}); }

std::vector<LimitTally> LimitWatch::LeftOk() const {
  std::vector<LimitTally> tallies;
  for (const LimitSource source : kSources) {
    for (int channel = 0; channel < LimitsTable::Channels(source); ++channel) {
      const Slot& slot = slots_[static_cast<std::size_t>(SlotOf(source, channel))];
      if (slot.leftOk) tallies.push_back({source, channel, slot.counts});
    }
  }
  return tallies;
}

}  // namespace pindaro
