/*
 * Tallies the low, high and sample count of raw channel counts from a batch of WOD records and
 * RUDAK frames, in buckets of every archive width, and hands them on for merging. Each record or
 * frame works out its bucket starts once, then passes each channel's count to Add. Add finds or
 * makes the bucket for each width through a per-channel cache of the last bucket met. Drain walks
 * the buckets in key order and empties the tally, whether or not every write succeeded.
 */
#include "archive/archive_aggregates.h"

#include <bitset>
#include <string>

#include "calibration/conversion.h"
#include "tlm/ax25_frame.h"
#include "tlm/rudak_decoders.h"
#include "tlm/rudak_frames.h"

namespace pindaro {

namespace {

std::int32_t WodCount(ByteView counts, std::size_t position) {
  // A 16-bit count from two bytes, low byte first. Position 1 reads bytes 1 and 2, so bytes 0x34
  // and 0x12 give 0x34 + 256 × 0x12 = 4660.
  return ByteAt(counts, 2 * position - 1) + 256 * ByteAt(counts, 2 * position);
}

}  // namespace

BucketTally::Starts BucketTally::StartsOf(std::int64_t time) {
  Starts starts{};
  for (std::size_t w = 0; w < kWidths; ++w) starts[w] = BucketStart(time, kArchiveBucketWidths[w]);
  return starts;
}

void BucketTally::Add(ChannelKey key, const Starts& starts, std::int32_t count, std::optional<std::int32_t> other) {
  // One cache slot per source, channel and width, so the source must be below kSources and the
  // channel below kChannels.
  const std::size_t slot =
      (static_cast<std::size_t>(key.source) * kChannels + static_cast<std::size_t>(key.channel)) * kWidths;
  for (std::size_t w = 0; w < kWidths; ++w) {
    const std::int64_t start = starts[w];
    // The cached pointer stays valid while new buckets are added, because std::map nodes do not
    // move; only Clear invalidates it.
    ArchiveBucket*& last = last_[slot + w];
    if (last == nullptr || last->start != start) {
      const auto [it, made] = buckets_.try_emplace(Key{key, kArchiveBucketWidths[w], start});
      last = &it->second;
      // A bucket just made takes the count as both bounds.
      if (made) {
        last->start = start;
        last->low = last->high = count;
        if (other) last->otherLow = last->otherHigh = other;
      }
    }
    ArchiveBucket& b = *last;
    if (b.samples > 0) {
      b.low = std::min(b.low, count);
      b.high = std::max(b.high, count);
      if (other) {
        // value_or covers a bucket first made without the other count.
        b.otherLow = std::min(b.otherLow.value_or(*other), *other);
        b.otherHigh = std::max(b.otherHigh.value_or(*other), *other);
      }
    }
    ++b.samples;
  }
}

void BucketTally::AddWodRecord(std::int64_t time, ByteView channels, ByteView counts) {
  std::bitset<kChannels> seen;
  const Starts starts = StartsOf(time);
  const std::size_t n = std::min<std::size_t>(channels.size(), LoadedData::kMaxChannels);
  for (std::size_t p = 1; p <= n; ++p) {
    const std::uint8_t id = channels[p - 1];
    // A repeated channel id is counted only at its first position.
    if (seen[id]) continue;
    seen[id] = true;
    std::optional<std::int32_t> other;
    // The dual-range channel also carries a second count two positions further on.
    if (id == kDualRangeChannel) other = WodCount(counts, p + 2);
    Add(ChannelKey{LimitSource::Wod, id}, starts, WodCount(counts, p), other);
  }
}

void BucketTally::AddFrame(ByteView frame, std::optional<std::int64_t> frameTime) {
  if (!frameTime) return;
  std::string line;
  const std::optional<ClosedFrame> read = ReadAx25Frame(frame, line);
  if (!read || !read->stored) return;
  const std::optional<RudakUnit> unit = SourceUnit(read->source);
  if (!unit) return;
  const ByteView payload = read->payload;
  const LastTriplets last(payload, *unit);
  const LimitSource source = *unit == RudakUnit::A ? LimitSource::A : LimitSource::B;
  const Starts starts = StartsOf(*frameTime);
  for (int channel = 0; channel < Calibration::RudakRows(*unit); ++channel) {
    const std::size_t at = last.Of(channel);
    // Offset 0 means the payload holds no triplet for this channel.
    if (at == 0) continue;
    Add(ChannelKey{source, channel}, starts, RudakRawCount(payload[at + 2], payload[at + 1]), std::nullopt);
  }
}

bool BucketTally::Drain(const std::function<bool(ChannelKey, std::int64_t, const ArchiveBucket&)>& write) {
  bool ok = true;
  for (const auto& [key, bucket] : buckets_) {
    // A failed write stops the walk, and the buckets after it are not handed on.
    if (!write(key.channel, key.width, bucket)) {
      ok = false;
      break;
    }
  }
  // Cleared whether or not every write succeeded, so a failed drain leaves nothing to retry.
  Clear();
  return ok;
}

void BucketTally::Clear() {
  buckets_.clear();
  // The cache is emptied with the map, or its pointers would dangle.
  last_.fill(nullptr);
}

}  // namespace pindaro
