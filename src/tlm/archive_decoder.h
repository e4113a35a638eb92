// A frame archive (core/archive_line.h) turned into frames: each line is one
// frame, exactly as if a KISS frame with command byte 00, after a
// receive-time marker of the line's time, had carried its bytes, so the same
// lines are listed and the same frames stored. A line that is not of the
// form is malformed, and named to the sink by its number.
#pragma once

#include <cstdint>
#include <string>

#include "core/shared_state.h"
#include "tlm/frame_decoder.h"
#include "tlm/frame_sink.h"
#include "tlm/kiss_decoder.h"

namespace pindaro {

class ArchiveDecoder final : public FrameDecoder {
 public:
  explicit ArchiveDecoder(FrameSink& sink) : sink_(sink), kiss_(sink) {}

  void Feed(ByteView piece) override;
  bool Finish() override;

  // The KISS bytes of one archive line's frame, its receive-time marker
  // first, each closed by a FEND, as `pindaro-cli kiss` writes them.
  static void AppendKissBytes(ByteString& out, std::int64_t receivedMs, ByteView frame);

 private:
  void TakeLine(std::string_view line);

  FrameSink& sink_;
  KissDecoder kiss_;
  std::string line_;        // the unended line so far
  bool tooLong_ = false;    // the unended line has passed any frame's length: it is dropped
  std::int64_t lines_ = 0;  // lines ended so far
  ByteString bytes_;        // a line's frame as KISS bytes
};

}  // namespace pindaro
