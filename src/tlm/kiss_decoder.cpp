#include "tlm/kiss_decoder.h"

#include <cstring>
#include <optional>
#include <utility>

#include "core/text.h"

namespace pindaro {
namespace {

// The buffer a frame of ordinary size leaves for the next one; a longer frame
// gives its memory back when it closes.
constexpr std::size_t kKeptCapacity = 4096;

const std::uint8_t* Find(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t b) {
  return static_cast<const std::uint8_t*>(std::memchr(p, b, static_cast<std::size_t>(end - p)));
}

}  // namespace

void KissDecoder::Feed(ByteView piece) {
  const std::uint8_t* p = piece.data();
  const std::uint8_t* const end = p + piece.size();
  while (p < end) {
    if (!open_) {
      // Bytes before the first FEND belong to no frame.
      p = Find(p, end, kFend);
      if (p == nullptr) return;
      ++p;
      open_ = true;
      continue;
    }
    const std::uint8_t* fend = Find(p, end, kFend);
    const std::uint8_t* stop = fend != nullptr ? fend : end;
    if (fend != nullptr && !skipping_ && frame_.empty() && !escape_ && Find(p, stop, kFesc) == nullptr) {
      CloseFrame(ByteView(p, stop));
    } else {
      if (!skipping_) Unescape(p, stop);
      if (fend == nullptr) return;
      if (skipping_) {
        skipping_ = false;
        receivedMs_.reset();  // the frame it timed was this one
        sink_.OnMalformed(MalformedFrame::TooLong);
      } else if (escape_) {
        // FESC FEND, which no TNC sends: the frame was cut (the recorder
        // closes off so a frame its link dropped part way), and is no frame.
        receivedMs_.reset();
        sink_.OnMalformed(MalformedFrame::Cut);
      } else {
        CloseFrame(frame_);
      }
      escape_ = false;
      ForgetFrame();
    }
    p = fend + 1;
  }
}

// FESC TFEND is C0, FESC TFESC is DB; any other pair stays as it stands,
// both bytes, and the second starts no escape of its own.
void KissDecoder::Unescape(const std::uint8_t* p, const std::uint8_t* stop) {
  if (escape_ && p < stop) {
    escape_ = false;
    TakeEscaped(*p++);
  }
  while (p < stop && !skipping_) {
    const std::uint8_t* esc = Find(p, stop, kFesc);
    const std::uint8_t* runEnd = esc != nullptr ? esc : stop;
    if (!Room(static_cast<std::size_t>(runEnd - p))) return;
    frame_.insert(frame_.end(), p, runEnd);
    if (esc == nullptr) return;
    p = esc + 1;
    if (p == stop) {
      escape_ = true;  // the escaped byte lies in the next piece
      return;
    }
    TakeEscaped(*p++);
  }
}

void KissDecoder::TakeEscaped(std::uint8_t b) {
  if (b == kTfend || b == kTfesc) {
    if (Room(1)) frame_.push_back(b == kTfend ? kFend : kFesc);
  } else if (Room(2)) {
    frame_.push_back(kFesc);
    frame_.push_back(b);
  }
}

// Whether the open frame stays within the limit with `more` bytes; past it,
// the frame is given up and its bytes skipped. The bytes held are never more
// than the limit, and the frame's unescaped length alone decides, so the
// pieces it came in make no difference.
bool KissDecoder::Room(std::size_t more) {
  if (frame_.size() + more <= maxFrameBytes_) return true;
  skipping_ = true;
  escape_ = false;
  ForgetFrame();
  return false;
}

void KissDecoder::ForgetFrame() {
  if (frame_.capacity() > kKeptCapacity) {
    ByteString().swap(frame_);
  } else {
    frame_.clear();
  }
}

void KissDecoder::CloseFrame(ByteView f) {
  if (f.empty()) return;  // doubled FENDs
  // Past the limit first: a frame given up part way is never known whole, so
  // the same frame is TooLong however its pieces came, even under a limit
  // below 15.
  const std::optional<std::int64_t> receivedMs = std::exchange(receivedMs_, std::nullopt);
  if (f.size() > maxFrameBytes_) {
    sink_.OnMalformed(MalformedFrame::TooLong);
    return;
  }
  if (f[0] == kReceiveTimeCommand) {
    if (f.size() != 1 + kReceiveTimeBytes) {
      sink_.OnMalformed(MalformedFrame::BadTimeMarker);
      return;
    }
    std::uint64_t ms = 0;
    for (std::size_t i = 1; i <= kReceiveTimeBytes; ++i) ms = ms << 8 | f[i];
    // A time no date of years 0 to 9999 can show is no time: the next frame
    // has none, in every listing and file alike.
    receivedMs_ = static_cast<std::int64_t>(ms);
    if (!IsoYearsHold(*receivedMs_)) receivedMs_.reset();
    return;
  }
  // After the command byte, the AX.25 frame; its line goes in a buffer kept
  // from frame to frame.
  std::optional<ClosedFrame> frame = ReadAx25Frame(f.subspan(1), line_);
  if (!frame) {
    sink_.OnMalformed(MalformedFrame::TooShort);
    return;
  }
  frame->receivedMs = receivedMs;
  sink_.OnFrame(*frame);
}

std::unique_ptr<FrameDecoder> KissFrames(FrameSink& sink) { return std::make_unique<KissDecoder>(sink); }

}  // namespace pindaro
