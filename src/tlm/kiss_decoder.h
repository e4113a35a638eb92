// The KISS byte stream turned into frames, fed in pieces of any size: a file
// read in blocks and a live connection read as bytes arrive give the same
// frames, wherever the pieces happen to break.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

#include "core/shared_state.h"
#include "tlm/capture_reader.h"

namespace pindaro {

// A FEND both ends the frame before it and opens the next; bytes before the
// first FEND belong to no frame. Every frame closed is counted in `out`,
// listed there unless malformed (shorter than 15 bytes or longer than the
// limit), and stored there when it is a RUDAK frame.
class KissDecoder {
 public:
  // Called after each listed frame with the index of its line in `out.lines`
  // and whether it was stored (as the last of `out.records`).
  using FrameListed = std::function<void(std::size_t line, bool stored)>;

  // `maxFrameBytes` other than kMaxFrameBytes lets a check reach the limit
  // with small inputs.
  explicit KissDecoder(CaptureFile& out, FrameListed onListed = {}, std::size_t maxFrameBytes = kMaxFrameBytes)
      : out_(out), onListed_(std::move(onListed)), maxFrameBytes_(maxFrameBytes) {}

  void Feed(ByteView piece);

  // The memory held between pieces for an unfinished frame: bounded by the
  // frame limit, and small again once a long frame has closed.
  std::size_t HeldBytes() const { return frame_.capacity(); }

 private:
  void Unescape(const std::uint8_t* p, const std::uint8_t* stop);
  void TakeEscaped(std::uint8_t b);
  bool Room(std::size_t more);
  void CloseFrame(ByteView f);
  void ForgetFrame();

  CaptureFile& out_;
  FrameListed onListed_;
  std::size_t maxFrameBytes_;
  bool open_ = false;      // a FEND has been seen
  bool escape_ = false;    // the open frame's last byte so far is an unpaired FESC
  bool skipping_ = false;  // the open frame has passed the limit: its bytes are dropped up to its FEND
  ByteString frame_;       // the open frame's bytes, when they span pieces or hold escapes
};

}  // namespace pindaro
