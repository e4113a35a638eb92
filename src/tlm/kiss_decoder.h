// The KISS byte stream turned into frames, fed in pieces of any size: a file
// read in blocks and a live connection read as bytes arrive give the same
// frames, wherever the pieces happen to break.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/shared_state.h"
#include "tlm/ax25_frame.h"
#include "tlm/frame_decoder.h"
#include "tlm/frame_sink.h"

namespace pindaro {

// KISS framing bytes.
inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;

// The command byte of a receive-time marker: 8 data bytes, the UNIX time in
// ms, big-endian, of the next data frame.
inline constexpr std::uint8_t kReceiveTimeCommand = 0x09;
inline constexpr std::size_t kReceiveTimeBytes = 8;

// KISS command byte, then the AX.25 frame's two addresses.
inline constexpr std::size_t kMinFrameBytes = 1 + kAx25HeaderBytes;

// The longest frame kept, in unescaped bytes; a longer one is counted as
// malformed and skipped up to the next FEND. A RUDAK frame is a few hundred
// bytes, while a stream that never sends another FEND (line noise, a file of
// another kind) would otherwise be held whole in memory, however long it runs.
inline constexpr std::size_t kMaxFrameBytes = std::size_t{64} << 10;

// A FEND both ends the frame before it and opens the next; bytes before the
// first FEND belong to no frame. Every non-empty frame closed is handed to the
// sink, as it closes: as malformed when shorter than 15 bytes or longer than
// the limit, or when its last byte is an unpaired FESC (FESC FEND, a frame
// cut: see below), else as the AX.25 frame after its command byte reads
// (tlm/ax25_frame.h). Nothing of a frame is kept once it has been handed over.
// A frame a link dropped part way is closed off by the recorder with FESC
// FEND (tlm/capture_bytes.h), so that no reader joins what it held to the
// bytes of the next link.
// A receive-time marker is no frame: it gives the next frame its receive
// time (none when the time lies outside years 0 to 9999), and is forgotten
// by whatever frame closes next.
class KissDecoder final : public FrameDecoder {
 public:
  // `maxFrameBytes` other than kMaxFrameBytes lets a check reach the limit
  // with small inputs.
  explicit KissDecoder(FrameSink& sink, std::size_t maxFrameBytes = kMaxFrameBytes)
      : sink_(sink), maxFrameBytes_(maxFrameBytes) {}

  void Feed(ByteView piece) override;

  // The memory held between pieces for an unfinished frame: bounded by the
  // frame limit, and small again once a long frame has closed.
  std::size_t HeldBytes() const { return frame_.capacity(); }

 private:
  void Unescape(const std::uint8_t* p, const std::uint8_t* stop);
  void TakeEscaped(std::uint8_t b);
  bool Room(std::size_t more);
  void CloseFrame(ByteView f);
  void ForgetFrame();

  FrameSink& sink_;
  std::size_t maxFrameBytes_;
  bool open_ = false;                       // a FEND has been seen
  bool escape_ = false;                     // the open frame's last byte so far is an unpaired FESC
  bool skipping_ = false;                   // the open frame has passed the limit: its bytes are dropped up to its FEND
  ByteString frame_;                        // the open frame's bytes, when they span pieces or hold escapes
  std::string line_;                        // the line of the frame being handed over
  std::optional<std::int64_t> receivedMs_;  // from a marker, for the next frame
};

}  // namespace pindaro
