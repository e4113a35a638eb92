#include "tlm/rudak_limits.h"

#include <array>
#include <string>

#include "tlm/rudak_decoders.h"
#include "tlm/rudak_frames.h"

namespace pindaro {

void RudakLimitCheck::OnFrame(const ClosedFrame& frame) {
  counts_.Count(frame);
  if (!frame.stored) return;
  const std::optional<RudakUnit> unit = SourceUnit(frame.source);
  if (!unit) return;
  const LimitSource source = *unit == RudakUnit::A ? LimitSource::A : LimitSource::B;
  const ByteView payload = frame.payload;
  const int rows = Calibration::RudakRows(*unit);

  // Where each channel's last triplet starts; 0 for none, as no triplet
  // starts within the head.
  std::array<std::size_t, Calibration::kRudakARows> last{};
  const std::size_t triplets = RudakTripletCount(payload);
  for (std::size_t t = 0; t < triplets; ++t) {
    const std::size_t at = RudakTripletAt(t);
    if (payload[at] < rows) last[payload[at]] = at;
  }
  const std::optional<std::int32_t> seconds = FrameSeconds(payload);
  for (std::size_t t = 0; t < triplets; ++t) {
    const std::size_t at = RudakTripletAt(t);
    const int channel = payload[at];
    if (channel >= rows || last[static_cast<std::size_t>(channel)] != at) continue;
    const ChannelLimits* limits = watch_.limits().Find(source, channel);
    if (limits == nullptr) continue;
    const RudakChannelValue value = RudakValueOf(calibration_, *unit, channel, payload[at + 2], payload[at + 1]);
    if (!value.Finite()) continue;
    const LimitLevel level = limits->Level(value.value);
    if (!watch_.Enter(source, channel, level) || !onChange_) continue;
    const std::string text = RudakValueText(value);
    onChange_({.number = counts_.stored,
               .unixSeconds = seconds ? std::optional<std::int64_t>(*seconds) : std::nullopt,
               .source = source,
               .channel = channel,
               .value = text,
               .level = level});
  }
}

}  // namespace pindaro
