// A channel's samples in the records and frames the archive keeps: the raw
// count and the value the coefficients loaded now give it, read by the one
// rule of each source (a WOD id at its first position in the record's list,
// a RUDAK channel by its last triplet in the frame), as the query, the
// aggregates and the History window read them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "archive/archive_store.h"
#include "core/channel_key.h"
#include "core/shared_state.h"
#include "tlm/frame_samples.h"
#include "tlm/rudak_decoders.h"

namespace pindaro {

struct ChannelSample {
  std::int32_t raw = 0;  // WOD unsigned (0..65535), RUDAK signed
  // Converted; a RUDAK channel without a calibration row reads as its raw
  // count. A calibration can overflow: the value may be no finite number.
  double value = 0;
};

// The channel of a WOD key in a kept record; none when its list lacks the
// id. Bytes the record lacks read as 0, as conversion reads them.
std::optional<ChannelSample> WodSample(const Calibration& calibration, const ArchiveWodRecord& record, ChannelKey key);

// A kept frame's channel samples, as a load or a link makes them for a
// stored frame; none for a frame that is no RUDAK telemetry frame (to TLMI,
// body 03 F0, from RUDAKA or RUDAKB).
FrameSamples KeptFrameSamples(ByteView frame);
// The unit's key source (A or B) of a frame's samples; none for other frames.
std::optional<LimitSource> SamplesSource(const FrameSamplesView& samples);
// None when the frame is of the other unit or carries no triplet of it.
std::optional<ChannelSample> RudakSampleOf(const FrameSamplesView& samples, const Calibration& calibration,
                                           ChannelKey key);

// One sample read back, and where it came from.
struct ArchiveSample {
  std::int64_t placeMs = 0;  // a record's time, or a frame's place, in ms since 1970 UTC
  ChannelSample sample;
  std::int64_t source = 0;            // the source's id (ArchiveStore::SourceOf)
  std::optional<std::int64_t> frame;  // the frame's id; none for a WOD record
};

// Every sample of `key` within `span`, in time order (the records or the
// frames, as the key's source is); `reader` returns false to stop.
std::optional<ArchiveError> ReadChannelSamples(ArchiveStore& store, const Calibration& calibration, ChannelKey key,
                                               const ArchiveSpan& span,
                                               const std::function<bool(const ArchiveSample&)>& reader);

}  // namespace pindaro
