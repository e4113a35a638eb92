// A capture's RUDAK channels judged against their limits as its frames stream
// past (StreamCaptureFile): each channel of a RUDAKA or RUDAKB frame by the
// value its panel row shows, the calibrated value or, for a channel without
// calibration, its raw count.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/limit_watch.h"
#include "core/shared_state.h"
#include "tlm/frame_samples.h"
#include "tlm/frame_sink.h"
#include "tlm/rudak_decoders.h"

namespace pindaro {

class RudakLimitCheck final : public FrameSink {
 public:
  // The calibration and the watch must outlive it. Each change of level goes
  // to `onChange`, with the frame numbered as the dump numbers the stored
  // frames.
  RudakLimitCheck(const Calibration& calibration, LimitWatch& watch, LimitChangeFn onChange)
      : calibration_(calibration), watch_(watch), onChange_(std::move(onChange)) {}

  // A channel given by more than one triplet of a frame is judged once, by
  // the last, as the panel shows it; a value that is no finite number is not
  // judged.
  void OnFrame(const ClosedFrame& frame) override;
  void OnMalformed(MalformedFrame) override { counts_.CountMalformed(); }

  const FrameCounts& counts() const { return counts_; }

 private:
  const Calibration& calibration_;
  LimitWatch& watch_;
  LimitChangeFn onChange_;
  FrameCounts counts_;
};

// Where a shown value came from: a stored frame of one load.
struct FrameStamp {
  std::uint64_t generation = 0;  // the store's generation of the load
  std::int64_t index = -1;       // the stored frame, from 0
  std::optional<std::int64_t> unixSeconds{};

  friend bool operator==(const FrameStamp&, const FrameStamp&) = default;
};

// What a unit's panels stand for: the last frame of their unit up to the
// frame on show (index -1 when there is none, or no frame is on show), in
// the load now in the store.
struct PanelFrame {
  FrameStamp frame;
  std::int64_t onShow = -1;  // the frame on show; -1 while none is

  friend bool operator==(const PanelFrame&, const PanelFrame&) = default;
};

// The line above a unit's panel rows: empty while the frame on show is the
// unit's own, else which of the unit's frames the rows show ("Frame 3, the
// last of Rudak A up to frame 5"), or that there is none ("No Rudak A frame
// up to frame 5", "No frame on show").
std::string RudakPanelNote(RudakUnit unit, const PanelFrame& panel);

// A RUDAK panel row as it is shown while its panel stands for `panel`: the
// value with its level's marker, the tool tip (why the raw count shows, the
// level with the limits, where an older value came from) and the level, none
// for a channel without limits or finite value. A value from another frame
// than the panel's is older than the frame beside it; one of a file loaded
// earlier is not judged against the limits at all, as no frame of the
// loaded data gave it.
struct RudakRowShown {
  std::string text;
  std::string note;
  std::optional<LimitLevel> level;
  bool older = false;
};
RudakRowShown ShowRudakRow(const RudakChannelValue& value, const FrameStamp& from, const PanelFrame& panel,
                           const LimitsTable& limits);

// The newest value of every RUDAK channel while frames arrive: what an
// operator listening to a pass wants judged, whichever frame carried each.
class NewestRudakValues {
 public:
  // Takes the channels of a frame from a RUDAKA or RUDAKB source, each by its
  // last triplet; frames from other sources carry none.
  void Take(const Calibration& calibration, std::string_view source, ByteView payload);
  // The same for a frame's samples: the next frame of the pass.
  void Take(const Calibration& calibration, const FrameSamplesView& samples);
  void Clear() { *this = NewestRudakValues{}; }

  struct LevelCounts {
    int red = 0;
    int yellow = 0;
    friend bool operator==(const LevelCounts&, const LevelCounts&) = default;
  };
  // How many channels stand at red and at yellow against `limits`.
  LevelCounts Count(const LimitsTable& limits) const;

 private:
  HeldRudakSamples held_;
  // The held samples as converted when they came, to be judged.
  std::array<std::optional<RudakChannelValue>, Calibration::kRudakARows> a_{};
  std::array<std::optional<RudakChannelValue>, Calibration::kRudakBRows> b_{};
};

}  // namespace pindaro
