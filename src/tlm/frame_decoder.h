// Bytes that carry frames, turned into frames for a sink. A capture file read
// in blocks and a live link read as bytes arrive both go through one, so every
// carrier of frames (a KISS stream today) reaches the listings, the store and
// the windows the same way.
#pragma once

#include <memory>

#include "core/shared_state.h"
#include "tlm/frame_sink.h"

namespace pindaro {

class FrameDecoder {
 public:
  virtual ~FrameDecoder() = default;

  // The next piece of the input, of any size: the frames are the same
  // wherever the pieces break. Every frame the piece closes goes to the sink
  // before Feed returns.
  virtual void Feed(ByteView piece) = 0;
  // The input has ended: what is held of an unended line goes to the sink.
  // True when anything went.
  virtual bool Finish() { return false; }

 protected:
  FrameDecoder() = default;
  FrameDecoder(const FrameDecoder&) = default;
  FrameDecoder& operator=(const FrameDecoder&) = default;
};

// The KISS stream's frames (tlm/kiss_decoder.h), for `sink`.
std::unique_ptr<FrameDecoder> KissFrames(FrameSink& sink);
// The frames of a capture file of either kind, a KISS stream or a frame
// archive (tlm/archive_decoder.h), told apart by its first bytes.
std::unique_ptr<FrameDecoder> CaptureFrames(FrameSink& sink);

}  // namespace pindaro
