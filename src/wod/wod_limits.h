// A WOD file's channels judged against their limits as its records stream
// past (StreamWodFile): each channel by the value the exports write for it,
// before any rounding for display, and known by its id.
#pragma once

#include <cstdint>
#include <vector>

#include "core/limit_watch.h"
#include "core/shared_state.h"
#include "wod/wod_reader.h"

namespace pindaro {

class WodLimitCheck {
 public:
  // The calibration and the watch must outlive it.
  WodLimitCheck(const Calibration& calibration, const WodHeader& header, LimitWatch& watch);

  // The ids with limits that the file holds and the coefficient file has no
  // row for: they have no value, only a raw count (the tidy export leaves
  // them empty), and are never judged.
  const std::vector<int>& unconverted() const { return unconverted_; }

  // Judges whole records, the first of them record `first` (from 0), and
  // hands each change of level to `onChange`. A channel held at more than one
  // position is judged once a record, at the position its id names
  // (WodChannelPosition); a value that is no finite number is not judged.
  void Judge(ByteView records, std::int64_t first, const LimitChangeFn& onChange);

 private:
  // What a count of a channel comes to, filled in as the counts are met: a
  // file reads the same few thousand counts over and over, so after the
  // first records a value costs a lookup instead of a polynomial and a
  // rounding. The dual-range channel, whose value also depends on another
  // channel's count, has none.
  static constexpr std::uint8_t kUnknown = 0xFF;
  static constexpr std::uint8_t kNotJudged = 0xFE;  // no finite number

  struct Judged {
    int position;
    int id;
    const ChannelLimits* limits;
    std::vector<std::uint8_t> levels;  // by count: a LimitLevel, kUnknown or kNotJudged
  };

  std::uint8_t LevelCode(const Judged& judged, ByteView record) const;

  const Calibration& calibration_;
  LimitWatch& watch_;
  std::vector<Judged> judged_;  // in position order
  std::vector<int> unconverted_;
  std::size_t recordLength_;
  std::int64_t startSeconds_;
  std::int64_t interval_;
};

}  // namespace pindaro
