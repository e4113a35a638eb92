/*
 * Turns kept archive rows into channel samples. WodSample reads a WOD record's raw count and
 * converted value at the key's position. KeptFrameSamples parses a stored frame again into its
 * unit's samples, and RudakSampleOf picks the key's channel from them when the unit matches.
 * ReadChannelSamples walks a span of records or frames with the matching one and hands each sample
 * to the reader.
 */
#include "archive/archive_samples.h"

#include <string>

#include "calibration/conversion.h"
#include "tlm/ax25_frame.h"
#include "tlm/rudak_frames.h"

namespace pindaro {

std::optional<ChannelSample> WodSample(const Calibration& calibration, const ArchiveWodRecord& record,
                                       ChannelKey key) {
  const int position = WodKeyPosition(record.channels, key);
  // Positions start at 1; 0 means the channel is not in the record's list.
  if (position == 0) return std::nullopt;
  const auto p = static_cast<std::size_t>(position);
  // Little-endian count: position p reads the low byte at index 2p-1 and the high byte at 2p, so p
  // = 3 reads indexes 5 and 6.
  const std::int32_t raw = ByteAt(record.counts, 2 * p - 1) + 256 * ByteAt(record.counts, 2 * p);
  return ChannelSample{raw, ConvertWodPosition(calibration, key.channel, record.counts, position)};
}

FrameSamples KeptFrameSamples(ByteView frame) {
  std::string line;
  const std::optional<ClosedFrame> read = ReadAx25Frame(frame, line);
  // A frame that does not parse, or is not stored, gives samples with no unit, which every caller
  // takes as no sample.
  if (!read || !read->stored) return {};
  return SamplesOfFrame(read->source, read->payload);
}

std::optional<LimitSource> SamplesSource(const FrameSamplesView& samples) {
  if (!samples.unit) return std::nullopt;
  return *samples.unit == RudakUnit::A ? LimitSource::A : LimitSource::B;
}

std::optional<ChannelSample> RudakSampleOf(const FrameSamplesView& samples, const Calibration& calibration,
                                           ChannelKey key) {
  // A key of the other unit gives no sample, so one frame serves only one of A or B.
  if (!samples.unit || key.source != SamplesSource(samples) || !InChannelRange(key)) return std::nullopt;
  const RudakSample* s = samples.Of(key.channel);
  if (s == nullptr) return std::nullopt;
  const RudakChannelValue v = RudakValueOf(calibration, *samples.unit, key.channel, s->Low(), s->High());
  return ChannelSample{v.raw, v.value};
}

std::optional<ArchiveError> ReadChannelSamples(ArchiveStore& store, const Calibration& calibration, ChannelKey key,
                                               const ArchiveSpan& span,
                                               const std::function<bool(const ArchiveSample&)>& reader) {
  if (key.source == LimitSource::Wod) {
    return store.ReadWodRecords(span, [&](const ArchiveWodRecord& r) {
      const std::optional<ChannelSample> s = WodSample(calibration, r, key);
      // Record times are seconds, scaled to milliseconds to match frames' placeMs; a record
      // without the channel returns true and the read goes on.
      return !s || reader(ArchiveSample{r.time * 1000, *s, r.source, std::nullopt});
    });
  }
  return store.ReadFrames(span, [&](const ArchiveFrame& f) {
    const std::optional<ChannelSample> s = RudakSampleOf(KeptFrameSamples(f.bytes), calibration, key);
    return !s || reader(ArchiveSample{f.placeMs, *s, f.source, f.id});
  });
}

}  // namespace pindaro
