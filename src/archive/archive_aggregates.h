// The aggregate buckets kept beside the archive's data: per channel and
// bucket of each of kArchiveBucketWidths, the lowest and highest raw count and
// the number of samples. A batch tallies what it adds here, and the store
// merges the tally into its buckets in the same transaction, so the buckets
// always say what a scan of the kept rows would. Raw counts, never values:
// the coefficients may change after the data is kept.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "archive/archive_store.h"

namespace pindaro {

class BucketTally {
 public:
  // A WOD record kept (added or kept beside a conflicting one): every channel
  // id at the position the one rule gives it (its first), with the bytes the
  // record lacks read as 0, as conversion reads them.
  void AddWodRecord(std::int64_t time, ByteView channels, ByteView counts);
  // A frame kept anew: a RUDAK unit's telemetry frame gives each channel it
  // carries once, by its last triplet, at its own time. A frame without one
  // carries no triplet.
  void AddFrame(ByteView frame, std::optional<std::int64_t> frameTime);

  // How many buckets are held, so that a long scan can hand them on early.
  std::size_t size() const { return buckets_.size(); }
  // Hands every bucket held to `write` (false stops it) and forgets them.
  // Buckets handed on are merged with those already kept: the lowest of the
  // lows, the highest of the highs, the sum of the samples.
  bool Drain(const std::function<bool(ChannelKey key, std::int64_t width, const ArchiveBucket&)>& write);
  void Clear();

 private:
  struct Key {
    ChannelKey channel;
    std::int64_t width = 0;
    std::int64_t start = 0;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  static constexpr std::size_t kWidths = std::size(kArchiveBucketWidths);
  using Starts = std::array<std::int64_t, kWidths>;
  // The bucket starts of a time, the same for every channel of a record.
  static Starts StartsOf(std::int64_t time);
  void Add(ChannelKey key, const Starts& starts, std::int32_t count, std::optional<std::int32_t> other);

  std::map<Key, ArchiveBucket> buckets_;
  // The bucket each channel and width met last: the samples of a record or
  // frame mostly fall in the bucket of the one before.
  static constexpr std::size_t kSources = 3;
  static constexpr std::size_t kChannels = 256;
  std::array<ArchiveBucket*, kSources * kChannels * kWidths> last_{};
};

// The start of the bucket of `width` that holds `time`: the epoch-aligned
// multiple of the width at or before it, for times before 1970 too.
inline std::int64_t BucketStart(std::int64_t time, std::int64_t width) {
  const std::int64_t q = time / width;
  return (q - (time % width < 0 ? 1 : 0)) * width;
}

}  // namespace pindaro
