// What a recording writes of the bytes its link delivers. A KISS port's bytes
// go to the capture as they came, unless receive times are asked for: then a
// receive-time marker (command byte 09) goes before each frame. An AGW
// port speaks its own messages: each received frame ("K": a port byte, then
// the AX.25 frame) is written as the KISS frame a TNC would have sent, so the
// capture opens like any other; every other message is passed over.
#pragma once

#include <cstdint>
#include <string>

#include "core/shared_state.h"

namespace pindaro {

// An AGW message's fixed head: port, three reserved bytes, the kind letter,
// a reserved byte, the PID, a reserved byte, two 10-byte calls, the data
// length and a reserved word, both 32-bit little-endian.
inline constexpr std::size_t kAgwHeaderBytes = 36;

// The first thing a connection to an AGW port sends: the version request
// ("R"), which every AGW port answers.
ByteString AgwVersionRequest();
// The request that has an AGW port send this client every frame it receives,
// raw ("k"). On the usual AGW servers it is a toggle, off for a new client,
// and a server may still be setting up a client it has just taken when its
// first request arrives, and reset the toggle after it. So it is sent once
// on each connection, when the answer to the version request shows the
// server is reading this client's requests.
ByteString AgwRawFramesRequest();

// Where the KISS stream a capture holds stands at its end: between frames, or
// inside one (perhaps just after an escape byte). A link that drops inside a
// frame, a stop or a full disk leaves that frame unfinished, and the bytes of
// the next link would join it: a KISS host drops such a frame, so the
// recorder closes it off as cut (FESC FEND, which no TNC sends), and every
// reader counts it malformed (tlm/kiss_decoder.h).
class KissStreamEnd {
 public:
  // The stream goes on with `bytes`. Bytes before its first FEND belong to no
  // frame, so a tail that holds no FEND leaves nothing to close.
  void Saw(ByteView bytes);
  // What closes off the frame left open, as the stream goes on: nothing
  // between frames, FEND after an unpaired FESC, FESC FEND otherwise.
  ByteString CloseOff() const;

 private:
  bool seenFend_ = false;
  bool inFrame_ = false;  // bytes followed the last FEND
  bool escape_ = false;   // the last of them is an unpaired FESC
};

class CaptureBytes {
 public:
  CaptureBytes(bool agw, bool receiveTimes) : agw_(agw), receiveTimes_(receiveTimes) {}

  // The link's bytes are written as they came.
  bool Unchanged() const { return !agw_ && !receiveTimes_; }

  // A new connection: whatever was half read of the last one is forgotten.
  void Restart();

  // Appends to `out` what `piece`, read at `nowMs` (ms since 1970 UTC), makes
  // of the capture. False, with `reason`, when the bytes are none an AGW port
  // sends: the link is then not worth reading on, though `out` still holds
  // the frames of every whole message before them.
  bool Take(ByteView piece, std::int64_t nowMs, ByteString& out, std::string& reason);

  // An AGW port has not answered the version request on this connection yet:
  // until it does, it is not known to hear this client at all.
  bool AwaitingAnswer() const { return agw_ && !rawAsked_; }

  // What is to be sent to the link now, if anything (the AGW raw-frames
  // request once the version answer came); taken once.
  ByteString TakeRequest();

 private:
  void TakeKiss(ByteView piece, std::int64_t nowMs, ByteString& out);
  bool TakeAgw(ByteView piece, std::int64_t nowMs, ByteString& out, std::string& reason);

  bool agw_;
  bool receiveTimes_;
  bool afterFend_ = false;  // KISS: the last byte was a FEND
  // AGW: the message read so far, its head and then its data.
  std::uint8_t header_[kAgwHeaderBytes] = {};
  std::size_t headerHave_ = 0;
  std::uint32_t dataLeft_ = 0;
  ByteString data_;
  bool rawAsked_ = false;  // the raw-frames request went out on this connection
  ByteString request_;     // to be sent
};

}  // namespace pindaro
