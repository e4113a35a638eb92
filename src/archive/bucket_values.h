// The engineering values an aggregate bucket stands for, from its raw
// counts and the coefficients loaded now: the History view draws each
// column's lowest and highest value without reading its samples.
//
// The rule: a bucket's values lie between the lowest and highest value the
// channel's conversion gives any whole count from the bucket's lowest to its
// highest count. That is exact for a monotonic polynomial (the values of the
// two end counts) and for any other too: the conversion is scanned once per
// channel for the counts where it turns, and the range over a bucket is
// that of its end counts and the turns between them. It can be wider than
// the samples' own values only where counts between the lowest and highest
// never occurred, and is never narrower.
//
// WOD channel 28 takes one of three polynomials by the value of the count
// two positions later in its record (above 800 switches it), which the bucket
// keeps the lowest and highest of: when no count of that range can switch it
// the main polynomial's range is exact; when some can, the range also covers
// both alternate polynomials over the bucket's counts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "archive/archive_store.h"
#include "core/channel_key.h"
#include "core/shared_state.h"

namespace pindaro {

struct ValueRange {
  double low = 0;
  double high = 0;
};

class BucketValues {
 public:
  // Keeps `calibration`, which must outlive it and not change meanwhile:
  // new coefficients need a new BucketValues.
  explicit BucketValues(const Calibration& calibration) : calibration_(calibration) {}

  // None for a WOD channel without a coefficient row (it has no value), or
  // where no count of the bucket gives a finite value. A RUDAK channel
  // without a row reads as its raw count, as everywhere else.
  std::optional<ValueRange> Range(ChannelKey key, const ArchiveBucket& bucket);
  // Whether every count the channel can hold converts to a finite number
  // (channel 28: under each of its polynomials).
  bool AlwaysFinite(ChannelKey key);

 private:
  // One conversion of a count: a WOD row's or alternate row's polynomial, or
  // a RUDAK channel's.
  struct Conversion {
    enum class Kind { WodRow, WodAlternate, Rudak } kind;
    int row;  // the WOD row, the alternate row, or the RUDAK channel
    RudakUnit unit = RudakUnit::A;
    friend auto operator<=>(const Conversion&, const Conversion&) = default;
  };
  struct Scan {
    std::vector<std::int32_t> turns;
    bool finite = true;  // every count gives a finite number
  };
  double Value(const Conversion& c, std::int32_t count) const;
  const Scan& Scanned(const Conversion& c, std::int32_t first, std::int32_t last);
  // The range of `c` over the counts [low, high] (within first..last).
  std::optional<ValueRange> Over(const Conversion& c, std::int32_t low, std::int32_t high, std::int32_t first,
                                 std::int32_t last);

  const Calibration& calibration_;
  std::map<Conversion, Scan> scans_;
};

}  // namespace pindaro
