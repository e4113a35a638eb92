#include "archive/archive_samples.h"

#include <string>

#include "calibration/conversion.h"
#include "tlm/ax25_frame.h"
#include "tlm/rudak_frames.h"

namespace pindaro {

std::optional<ChannelSample> WodSample(const Calibration& calibration, const ArchiveWodRecord& record,
                                       ChannelKey key) {
  const int position = WodKeyPosition(record.channels, key);
  if (position == 0) return std::nullopt;
  const auto p = static_cast<std::size_t>(position);
  const std::int32_t raw = ByteAt(record.counts, 2 * p - 1) + 256 * ByteAt(record.counts, 2 * p);
  return ChannelSample{raw, ConvertWodPosition(calibration, key.channel, record.counts, position)};
}

FrameSamples::FrameSamples(ByteView frame) {
  std::string line;
  const std::optional<ClosedFrame> read = ReadAx25Frame(frame, line);
  if (!read || !read->stored) return;
  const std::optional<RudakUnit> unit = SourceUnit(read->source);
  if (!unit) return;
  source_ = *unit == RudakUnit::A ? LimitSource::A : LimitSource::B;
  payload_ = read->payload;
  last_.emplace(payload_, *unit);
}

std::optional<ChannelSample> FrameSamples::Sample(const Calibration& calibration, ChannelKey key) const {
  if (!source_ || key.source != *source_ || !InChannelRange(key)) return std::nullopt;
  const std::size_t at = last_->Of(key.channel);
  if (at == 0) return std::nullopt;
  const RudakUnit unit = *source_ == LimitSource::A ? RudakUnit::A : RudakUnit::B;
  const RudakChannelValue v = RudakValueOf(calibration, unit, key.channel, payload_[at + 2], payload_[at + 1]);
  return ChannelSample{v.raw, v.value};
}

std::optional<ArchiveError> ReadChannelSamples(ArchiveStore& store, const Calibration& calibration, ChannelKey key,
                                               const ArchiveSpan& span,
                                               const std::function<bool(const ArchiveSample&)>& reader) {
  if (key.source == LimitSource::Wod) {
    return store.ReadWodRecords(span, [&](const ArchiveWodRecord& r) {
      const std::optional<ChannelSample> s = WodSample(calibration, r, key);
      return !s || reader(ArchiveSample{r.time * 1000, *s, r.source, std::nullopt});
    });
  }
  return store.ReadFrames(span, [&](const ArchiveFrame& f) {
    const std::optional<ChannelSample> s = FrameSamples(f.bytes).Sample(calibration, key);
    return !s || reader(ArchiveSample{f.placeMs, *s, f.source, f.id});
  });
}

}  // namespace pindaro
