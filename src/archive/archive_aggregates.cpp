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

void BucketTally::AddWodRecord(std::int64_t time, ByteView channels, ByteView counts) {
  std::bitset<kChannels> seen;
  const std::int64_t start = BucketStart(time, kArchiveBucketWidths[0]);
  const std::size_t n = std::min<std::size_t>(channels.size(), LoadedData::kMaxChannels);
  for (std::size_t p = 1; p <= n; ++p) {
    const std::uint8_t id = channels[p - 1];
    if (seen[id]) continue;
    seen[id] = true;
    std::optional<std::int32_t> other;
    if (id == kDualRangeChannel) other = WodCount(counts, p + 2);
    Add(ChannelKey{LimitSource::Wod, id}, start, WodCount(counts, p), other);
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
  const std::int64_t start = BucketStart(*frameTime, kArchiveBucketWidths[0]);
  for (int channel = 0; channel < Calibration::RudakRows(*unit); ++channel) {
    const std::size_t at = last.Of(channel);
    if (at == 0) continue;
    Add(ChannelKey{source, channel}, start, RudakRawCount(payload[at + 2], payload[at + 1]), std::nullopt);
  }
}

bool BucketTally::Drain(const std::function<bool(ChannelKey, std::int64_t, const ArchiveBucket&)>& write) {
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
  buckets_.clear();
  last_.fill(nullptr);
}

}  // namespace pindaro
