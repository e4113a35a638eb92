// A kept record's or frame's value of a channel, converted now with the
// coefficients loaded now, and the range of values a bucket of raw counts
// stands for.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/channel_key.h"
#include "core/shared_state.h"
#include "history/history_archive.h"

namespace pindaro {

// Channel `key` in `row`: a WOD channel where the record's list has its id
// (at its first position), a RUDAK channel where a frame of its unit
// carries it (its last triplet). None otherwise, nor where the coefficients
// give no finite value.
std::optional<double> HistoryValue(const Calibration& calibration, ChannelKey key, const HistoryRow& row);

// The lowest and highest value any raw count from `rawMin` to `rawMax` converts
// to, exactly: the polynomial need not rise with the count, so every count
// of the channel is converted once, and the range of a stretch of them is read
// from the values and from the least and greatest of each block of 256. WOD
// channel 28 takes either of two polynomials, as the channel two positions
// later decides: a bucket of it spans both where both occur.
class BucketValues {
 public:
  BucketValues(const Calibration& calibration, ChannelKey key);
  // None where no count in the range has a finite value.
  std::optional<std::pair<double, double>> Range(std::int32_t rawMin, std::int32_t rawMax) const;

 private:
  static constexpr int kBlock = 256;
  std::int32_t lowest_ = 0;  // the raw count of entry 0: 0 for WOD, -32768 for RUDAK
  std::vector<double> lo_, hi_;  // of each count, NaN without a value
  std::vector<double> blockLo_, blockHi_;
};

}  // namespace pindaro
