#include "tlm/kiss_decoder.h"

#include <cstring>
#include <string>
#include <string_view>

namespace pindaro {
namespace {

constexpr std::string_view kTlmi = "TLMI";

// The buffer a frame of ordinary size leaves for the next one; a longer frame
// gives its memory back when it closes.
constexpr std::size_t kKeptCapacity = 4096;

bool InAddressRange(std::uint8_t code) { return code >= 48 && code <= 90; }

void AppendAddressChars(std::string& out, ByteView bytes) {
  for (const std::uint8_t b : bytes) {
    const std::uint8_t code = Ax25Char(b);
    if (InAddressRange(code)) out += static_cast<char>(code);
  }
}

void AppendSourceText(std::string& out, ByteView source7) {
  if (source7.empty()) return;
  const std::uint8_t first = Ax25Char(source7[0]);
  if (first != 0) out += static_cast<char>(first);
  AppendAddressChars(out, source7.subspan(1));
}

const std::uint8_t* Find(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t b) {
  return static_cast<const std::uint8_t*>(std::memchr(p, b, static_cast<std::size_t>(end - p)));
}

}  // namespace

std::string DestinationText(ByteView destination7) {
  std::string text;
  AppendAddressChars(text, destination7);
  return text;
}

std::string SourceText(ByteView source7) {
  std::string text;
  AppendSourceText(text, source7);
  return text;
}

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
      // FESC FEND: the FEND still ends the frame, and the FESC stays in it.
      if (escape_ && Room(1)) frame_.push_back(kFesc);
      escape_ = false;
      if (skipping_) {
        skipping_ = false;
        sink_.OnMalformed(MalformedFrame::TooLong);
      } else {
        CloseFrame(frame_);
      }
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
  if (f.size() > maxFrameBytes_) {
    sink_.OnMalformed(MalformedFrame::TooLong);
    return;
  }
  if (f.size() < kMinFrameBytes) {
    sink_.OnMalformed(MalformedFrame::TooShort);
    return;
  }
  // The line is built in a buffer kept from frame to frame; the source is its end.
  line_.clear();
  AppendAddressChars(line_, f.subspan(1, 7));
  const bool toTlmi = line_ == kTlmi;
  line_ += " - ";
  const std::size_t sourceAt = line_.size();
  AppendSourceText(line_, f.subspan(8, 7));
  const ByteView body = f.subspan(kMinFrameBytes);
  ClosedFrame frame;
  frame.line = line_;
  frame.source = std::string_view(line_).substr(sourceAt);
  frame.stored = toTlmi && body.size() >= 2 && body[0] == 0x03 && body[1] == 0xF0;
  frame.payload = body;
  sink_.OnFrame(frame);
}

}  // namespace pindaro
