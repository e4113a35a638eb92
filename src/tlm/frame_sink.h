// Where the KISS decoder hands its frames: one call for every frame a FEND
// closes. The record store of a load, the streaming listings and the recorder
// are each a sink, so the decoder keeps nothing of what it has handed over.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/shared_state.h"

namespace pindaro {

// A frame with its addresses. The views point into the decoder's buffers and
// hold only during the call: a sink that keeps any of it copies it.
struct ClosedFrame {
  std::string_view line;    // the Debug Screen line: "DEST - SOURCE"
  std::string_view source;  // the source text, the end of `line`
  bool stored = false;      // a RUDAK telemetry frame: to TLMI, body beginning 03 F0
  ByteView payload;         // the body after the two addresses; a stored frame's is its record
  // When a station received it, in ms since 1970 UTC, where the carrier says
  // (a KISS receive-time marker before it); none otherwise.
  std::optional<std::int64_t> receivedMs{};
  ByteView frame{};  // the AX.25 frame as received: both addresses and the body
};

// Why a frame closed by a FEND is neither listed nor stored.
enum class MalformedFrame {
  TooLong,         // over the decoder's frame length limit; its bytes were skipped
  TooShort,        // within the limit, but under 15 bytes: no room for the command byte and both addresses
  BadTimeMarker,   // a KISS receive-time marker (command byte 09) of other than 8 data bytes
  Cut,             // ended by FESC FEND: a frame the recorder closed off when its link dropped inside it
  BadArchiveLine,  // a line of a frame archive that is not "YYYY-MM-DD HH:MM:SS|HEX"
};

class FrameSink {
 public:
  virtual ~FrameSink() = default;

  // Every frame closed by a FEND, in stream order, is handed to exactly one of
  // the two (empty frames between doubled FENDs are no frames at all).
  virtual void OnFrame(const ClosedFrame& frame) = 0;
  virtual void OnMalformed(MalformedFrame why) = 0;
  // A frame archive's line `line` (from 1) is no frame; OnMalformed follows.
  // For a sink that names such lines to its user.
  virtual void OnBadLine(std::int64_t /*line*/) {}

 protected:
  FrameSink() = default;
  FrameSink(const FrameSink&) = default;
  FrameSink& operator=(const FrameSink&) = default;
};

// The counts a listing or a recording ends with, kept from what its sink is
// handed.
struct FrameCounts {
  std::int64_t framesRead = 0;  // listed and malformed
  std::int64_t stored = 0;
  std::int64_t malformed = 0;

  void Count(const ClosedFrame& frame) {
    ++framesRead;
    if (frame.stored) ++stored;
  }
  void CountMalformed() {
    ++framesRead;
    ++malformed;
  }
};

}  // namespace pindaro
