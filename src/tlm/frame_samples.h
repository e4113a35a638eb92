// How a stored frame becomes its channel samples, and the one rule by which a
// RUDAK channel's value is held from frame to frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>

#include "core/frame_samples.h"
#include "core/shared_state.h"

namespace pindaro {

// The samples of a frame from `source`: a RUDAKA or RUDAKB frame carries each
// channel of its unit's table that a triplet gives, by its last triplet (as
// its panel row shows it); one or two bytes after the last whole triplet are
// none; any other source's frame carries no channel, only its time.
FrameSamples SamplesOfFrame(std::string_view source, ByteView payload);
// The same for a payload read as a frame of `unit`.
FrameSamples SamplesOfFrame(RudakUnit unit, ByteView payload);

// The samples of stored frame `index`: those its load or link made, or made
// now from the frame where none were kept. Empty outside the store.
class SamplesAt {
 public:
  SamplesAt(const LoadedData& loaded, std::int64_t index);
  SamplesAt(const SamplesAt&) = delete;
  SamplesAt& operator=(const SamplesAt&) = delete;
  const FrameSamplesView& operator*() const { return view_; }
  const FrameSamplesView* operator->() const { return &view_; }

 private:
  FrameSamples made_;
  FrameSamplesView view_;
};

// Where a held value came from.
struct HeldFrame {
  std::int64_t index = -1;
  std::optional<std::int32_t> seconds;
  friend bool operator==(const HeldFrame&, const HeldFrame&) = default;
};
struct HeldSample {
  RudakSample sample;
  HeldFrame from;
};

// The newest value of each channel of each unit up to a frame: the value of
// the last frame of the unit that carried the channel; a frame that lacks a
// channel leaves its value as it was. Kept as frames are taken in order, so a
// growing pass costs only its new frames.
class HeldRudakSamples {
 public:
  // Takes frame `index` (after those taken) with its samples.
  void Take(std::int64_t index, const FrameSamplesView& samples);
  // Holds the values up to stored frame `index` of the load: the frames after
  // those taken are taken in order, each also given to `onFrame`; a move back,
  // another load, or a jump of more than `scanBack` frames starts over that
  // far back, so that a channel met less often holds no value until it comes.
  using FrameFn = std::function<void(std::int64_t, const FrameSamplesView&)>;
  void UpTo(const LoadedData& loaded, std::int64_t index,
            std::int64_t scanBack = std::numeric_limits<std::int64_t>::max(), const FrameFn& onFrame = {});
  // Whether UpTo would start over to reach `index`.
  bool StartsOver(const LoadedData& loaded, std::int64_t index,
                  std::int64_t scanBack = std::numeric_limits<std::int64_t>::max()) const;
  void Clear() { *this = HeldRudakSamples{}; }

  // None before a frame of the unit carried the channel.
  const std::optional<HeldSample>& Of(RudakUnit unit, int channel) const;
  // The unit's last frame taken, index -1 for none.
  const HeldFrame& Newest(RudakUnit unit) const { return newest_[Slot(unit)]; }
  // Frames 0..taken()-1, or those from where it started over, are held.
  std::int64_t taken() const { return taken_; }

 private:
  static std::size_t Slot(RudakUnit unit) { return unit == RudakUnit::A ? 0 : 1; }

  std::array<std::array<std::optional<HeldSample>, Calibration::kRudakARows>, 2> held_{};
  std::array<HeldFrame, 2> newest_{};
  std::uint64_t generation_ = 0;
  std::int64_t taken_ = 0;
};

}  // namespace pindaro
