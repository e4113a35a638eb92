// A capture's RUDAK channels judged against their limits as its frames stream
// past (StreamCaptureFile): each channel of a RUDAKA or RUDAKB frame by the
// value its panel row shows, the calibrated value or, for a channel without
// calibration, its raw count.
#pragma once

#include <utility>

#include "core/limit_watch.h"
#include "core/shared_state.h"
#include "tlm/frame_sink.h"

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

}  // namespace pindaro
