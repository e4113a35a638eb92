/*
 * Turns a stored frame's payload into channel samples and keeps the newest sample of each RUDAK
 * channel, frame by frame. SamplesAt uses the samples its load kept when there are any and
 * otherwise decodes the frame. HeldRudakSamples::UpTo feeds those samples to Take in index order,
 * and starts over when the load's generation changes, the index moves back or the gap exceeds
 * scanBack.
 */
#include "tlm/frame_samples.h"

#include <algorithm>

#include "calibration/conversion.h"
#include "tlm/rudak_decoders.h"
#include "tlm/rudak_frames.h"

namespace pindaro {

FrameSamples SamplesOfFrame(std::string_view source, ByteView payload) {
  if (const std::optional<RudakUnit> unit = SourceUnit(source)) return SamplesOfFrame(*unit, payload);
  return FrameSamples{.unit = std::nullopt, .seconds = FrameSeconds(payload), .channels = {}};
}

FrameSamples SamplesOfFrame(RudakUnit unit, ByteView payload) {
  FrameSamples samples;
  samples.seconds = FrameSeconds(payload);
  samples.unit = unit;
  const LastTriplets last(payload, *samples.unit);
  const int rows = Calibration::RudakRows(*samples.unit);
  for (std::size_t t = 0, n = RudakTripletCount(payload); t < n; ++t) {
    const std::size_t at = RudakTripletAt(t);
    const int channel = payload[at];
    // A channel past the unit's table is skipped, and so is any triplet that a later triplet of
    // the same channel overrides: with triplets for channels 4, 7 and 4, only the second 4 is
    // kept.
    if (channel >= rows || last.Of(channel) != at) continue;
    samples.channels.push_back({payload[at], RudakRawCount(payload[at + 2], payload[at + 1])});
  }
  return samples;
}

SamplesAt::SamplesAt(const LoadedData& loaded, std::int64_t index) {
  if (index < 0 || index >= loaded.gRecordCount()) return;
  const auto k = static_cast<std::size_t>(index);
  // Samples the load kept are viewed in place; beyond them the frame is decoded into made_ and
  // viewed there, so the object can be neither copied nor moved.
  if (k < loaded.gSamples.size()) {
    view_ = loaded.gSamples[k];
  } else {
    made_ = SamplesOfFrame(FrameSource(loaded, index), FrameAt(loaded, index));
    view_ = made_;
  }
}

void HeldRudakSamples::Take(std::int64_t index, const FrameSamplesView& samples) {
  // taken_ advances even for a frame of no unit, so UpTo's loop always moves on.
  taken_ = index + 1;
  if (!samples.unit) return;
  const std::size_t slot = Slot(*samples.unit);
  newest_[slot] = {index, samples.seconds};
  for (const RudakSample& s : samples.channels) held_[slot][s.channel] = HeldSample{s, newest_[slot]};
}

void HeldRudakSamples::UpTo(const LoadedData& loaded, std::int64_t index, std::int64_t scanBack,
                            const FrameFn& onFrame) {
  index = std::min<std::int64_t>(index, loaded.gRecordCount() - 1);
  if (StartsOver(loaded, index, scanBack)) {
    Clear();
    generation_ = loaded.gGeneration;
    // Starting over resumes scanBack frames before the target: index 100 with scanBack 20 takes
    // frames 81 to 100.
    taken_ = std::max<std::int64_t>(0, index + 1 - scanBack);
  }
  while (taken_ <= index) {
    const std::int64_t k = taken_;
    const SamplesAt samples(loaded, k);
    Take(k, *samples);
    if (onFrame) onFrame(k, *samples);
  }
}

bool HeldRudakSamples::StartsOver(const LoadedData& loaded, std::int64_t index, std::int64_t scanBack) const {
  index = std::min<std::int64_t>(index, loaded.gRecordCount() - 1);
  return generation_ != loaded.gGeneration || index < taken_ - 1 || index - taken_ >= scanBack;
}

const std::optional<HeldSample>& HeldRudakSamples::Of(RudakUnit unit, int channel) const {
  static const std::optional<HeldSample> kNone;
  if (channel < 0 || channel >= Calibration::RudakRows(unit)) return kNone;
  return held_[Slot(unit)][static_cast<std::size_t>(channel)];
}

}  // namespace pindaro
