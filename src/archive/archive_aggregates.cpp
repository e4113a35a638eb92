#include "archive/archive_aggregates.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <string>

#include "calibration/conversion.h"
#include "tlm/ax25_frame.h"
#include "tlm/rudak_decoders.h"
#include "tlm/rudak_frames.h"

namespace pindaro {

namespace {

std::int32_t WodCount(ByteView counts, std::size_t position) {
  return ByteAt(counts, 2 * position - 1) + 256 * ByteAt(counts, 2 * position);
}

}  // namespace

// A sample goes into its bucket of the finest width alone; the wider buckets,
// whole multiples of it from the same epoch, are gathered from those as they
// are handed on: a third of the work for each of the many samples a batch
// brings, for a few thousand buckets at its end.
void BucketTally::Add(ChannelKey key, std::int64_t start, std::int32_t count, std::optional<std::int32_t> other) {
  ArchiveBucket*& last = last_[static_cast<std::size_t>(key.source) * kChannels + static_cast<std::size_t>(key.channel)];
  if (last == nullptr || last->start != start) {
    const auto [it, made] = buckets_.try_emplace(Key{key, kArchiveBucketWidths[0], start});
    last = &it->second;
    if (made) {
      last->start = start;
      last->low = last->high = count;
      if (other) last->otherLow = last->otherHigh = other;
    }
  }
  Merge(*last, count, count, other, other, 1);
}

void BucketTally::Merge(ArchiveBucket& b, std::int32_t low, std::int32_t high, std::optional<std::int32_t> otherLow,
                        std::optional<std::int32_t> otherHigh, std::int64_t samples) {
  if (b.samples > 0) {
    b.low = std::min(b.low, low);
    b.high = std::max(b.high, high);
    if (otherLow) b.otherLow = std::min(b.otherLow.value_or(*otherLow), *otherLow);
    if (otherHigh) b.otherHigh = std::max(b.otherHigh.value_or(*otherHigh), *otherHigh);
  }
  b.samples += samples;
}

// The records of a file come in time order under one channel list, a few
// hundred to a finest bucket: each channel's lowest and highest count are
// kept by position for the run of records in one bucket, and the run joins
// the buckets when the bucket or the list changes.
void BucketTally::AddWodRecord(std::int64_t time, ByteView channels, ByteView counts) {
  const std::int64_t start = BucketStart(time, kArchiveBucketWidths[0]);
  if (run_.samples == 0 || start != run_.start || !std::ranges::equal(channels, run_.channels)) StartRun(start, channels);
  for (RunChannel& c : run_.positions) {
    const std::int32_t count = ByteAt(counts, 2 * c.position - 1) + 256 * ByteAt(counts, 2 * c.position);
    c.low = std::min(c.low, count);
    c.high = std::max(c.high, count);
    if (c.id == kDualRangeChannel) {
      const std::int32_t other = WodCount(counts, c.position + 2);
      c.otherLow = std::min(c.otherLow, other);
      c.otherHigh = std::max(c.otherHigh, other);
    }
  }
  ++run_.samples;
}

void BucketTally::StartRun(std::int64_t start, ByteView channels) {
  EndRun();
  run_.start = start;
  if (!std::ranges::equal(channels, run_.channels)) {
    run_.channels.assign(channels.begin(), channels.end());
    run_.positions.clear();
    std::bitset<kChannels> seen;
    const std::size_t n = std::min<std::size_t>(channels.size(), LoadedData::kMaxChannels);
    for (std::size_t p = 1; p <= n; ++p) {
      const std::uint8_t id = channels[p - 1];
      if (!seen[id]) run_.positions.push_back(RunChannel{.id = id, .position = p});
      seen[id] = true;
    }
  }
  for (RunChannel& c : run_.positions) {
    c.low = c.otherLow = INT32_MAX;
    c.high = c.otherHigh = INT32_MIN;
  }
}

void BucketTally::EndRun() {
  if (run_.samples == 0) return;
  for (const RunChannel& c : run_.positions) {
    const ChannelKey key{LimitSource::Wod, c.id};
    const bool dual = c.id == kDualRangeChannel;
    const auto [it, made] = buckets_.try_emplace(Key{key, kArchiveBucketWidths[0], run_.start});
    ArchiveBucket& b = it->second;
    if (made) {
      b.start = run_.start;
      b.low = c.low;
      b.high = c.high;
      if (dual) {
        b.otherLow = c.otherLow;
        b.otherHigh = c.otherHigh;
      }
    }
    Merge(b, c.low, c.high, dual ? std::optional(c.otherLow) : std::nullopt,
          dual ? std::optional(c.otherHigh) : std::nullopt, run_.samples);
  }
  run_.samples = 0;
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
  const std::int64_t start = BucketStart(*frameTime, kArchiveBucketWidths[0]);
  for (int channel = 0; channel < Calibration::RudakRows(*unit); ++channel) {
    const std::size_t at = last.Of(channel);
    if (at == 0) continue;
    Add(ChannelKey{source, channel}, start, RudakRawCount(payload[at + 2], payload[at + 1]), std::nullopt);
  }
}

bool BucketTally::Drain(const std::function<bool(ChannelKey, std::int64_t, const ArchiveBucket&)>& write) {
  EndRun();
  std::map<Key, ArchiveBucket> wider;
  for (const auto& [key, fine] : buckets_) {
    for (std::size_t w = 1; w < kWidths; ++w) {
      const std::int64_t start = BucketStart(fine.start, kArchiveBucketWidths[w]);
      const auto [it, made] = wider.try_emplace(Key{key.channel, kArchiveBucketWidths[w], start});
      if (made) {
        it->second = fine;
        it->second.start = start;
      } else {
        Merge(it->second, fine.low, fine.high, fine.otherLow, fine.otherHigh, fine.samples);
      }
    }
  }
  bool ok = true;
  for (const auto* held : {&buckets_, &wider}) {
    for (const auto& [key, bucket] : *held) {
      ok = ok && write(key.channel, key.width, bucket);
      if (!ok) break;
    }
  }
  Clear();
  return ok;
}

void BucketTally::Clear() {
  run_.samples = 0;
  buckets_.clear();
  last_.fill(nullptr);
}

}  // namespace pindaro
