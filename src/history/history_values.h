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
#include "archive/archive_store.h"

namespace pindaro {

// Channel `key` in a kept record or frame: a WOD channel where the record's
// list has its id (at its first position), a RUDAK channel where a frame of
// its unit carries it (its last triplet). None otherwise, nor where the
// coefficients give no finite value.
std::optional<double> HistoryValue(const Calibration& calibration, ChannelKey key, const ArchiveWodRecord& record);
std::optional<double> HistoryValue(const Calibration& calibration, ChannelKey key, ByteView frame);

// The lowest and highest value any raw count from `rawMin` to `rawMax` converts
// to, exactly: the polynomial need not rise with the count, so every count
// of the channel is converted once, and the range of a stretch of them is read
// from the values and from the least and greatest of each block of 256. WOD
// channel 28 takes its main polynomial or, where the count two positions
// later switches it, the alternate ones: a bucket spans each that a count of
// its other range calls for.
class BucketValues {
 public:
  BucketValues(const Calibration& calibration, ChannelKey key);
  // None where no count in the range has a finite value.
  std::optional<std::pair<double, double>> Range(const ArchiveBucket& bucket) const;

 private:
  // The converted counts of one polynomial, and their range by block.
  struct Table {
    std::vector<double> value;  // of each count, NaN without a value
    std::vector<double> blockLo, blockHi;
    void Index();
    void Take(std::int64_t first, std::int64_t last, double& lo, double& hi) const;
  };
  static constexpr int kBlock = 256;
  std::int32_t lowest_ = 0;  // the raw count of entry 0: 0 for WOD, -32768 for RUDAK
  Table main_;
  std::optional<Table> switched_;  // WOD 28's, where its switch is read
  std::vector<std::int32_t> switches_;  // WOD 28: how many other counts below each one switch it
};

}  // namespace pindaro
