#include "tlm/capture_bytes.h"

#include <string.h>

#include <algorithm>

#include "tlm/kiss_decoder.h"
#include "tlm/kiss_encoder.h"

namespace pindaro {
namespace {

// A frame's data and its port byte; more is no AGW port's frame, and would
// only be a length read from bytes that are no AGW message.
constexpr std::uint32_t kMaxAgwData = kMaxFrameBytes + 1;

void AppendMarker(ByteString& out, std::int64_t ms) {
  std::uint8_t time[8];
  for (int i = 0; i < 8; ++i) time[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(ms) >> (8 * (7 - i)));
  AppendKissFrame(out, ByteView(time, 8), kReceiveTimeCommand);
}

bool Letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

ByteString AgwVersionRequest() {
  ByteString request(kAgwHeaderBytes, 0);
  request[4] = 'R';
  return request;
}

ByteString AgwRawFramesRequest() {
  ByteString request(kAgwHeaderBytes, 0);
  request[4] = 'k';
  return request;
}

void KissStreamEnd::Saw(ByteView bytes) {
  if (bytes.empty()) return;  // an empty view may point nowhere, which memrchr may not be given
  std::size_t from = 0;
  if (const void* fend = ::memrchr(bytes.data(), kFend, bytes.size()); fend != nullptr) {
    seenFend_ = true;
    inFrame_ = false;
    escape_ = false;
    from = static_cast<std::size_t>(static_cast<const std::uint8_t*>(fend) - bytes.data()) + 1;
  }
  if (!seenFend_) return;
  // FESC FESC is a pair kept as two bytes; the second starts no escape.
  for (std::size_t i = from; i < bytes.size(); ++i) {
    inFrame_ = true;
    escape_ = bytes[i] == kFesc && !escape_;
  }
}

ByteString KissStreamEnd::CloseOff() const {
  if (!inFrame_) return {};
  if (escape_) return {kFend};
  return {kFesc, kFend};
}

void CaptureBytes::Restart() {
  afterFend_ = false;
  headerHave_ = 0;
  dataLeft_ = 0;
  data_.clear();
  rawAsked_ = false;
  request_.clear();
}

ByteString CaptureBytes::TakeRequest() {
  ByteString request;
  request.swap(request_);
  return request;
}

bool CaptureBytes::Take(ByteView piece, std::int64_t nowMs, ByteString& out, std::string& reason) {
  if (agw_) return TakeAgw(piece, nowMs, out, reason);
  if (receiveTimes_)
    TakeKiss(piece, nowMs, out);
  else
    out.insert(out.end(), piece.begin(), piece.end());
  return true;
}

// The marker goes between the FEND that opens a frame and its command byte,
// so it is a frame of its own closed by a FEND that opens the frame after it.
// Every frame but a marker gets one, as every frame but a marker is a frame
// to a reader; a TNC's own marker is kept, and the one after it wins.
void CaptureBytes::TakeKiss(ByteView piece, std::int64_t nowMs, ByteString& out) {
  for (const std::uint8_t b : piece) {
    if (afterFend_ && b != kFend && b != kReceiveTimeCommand) AppendMarker(out, nowMs);
    out.push_back(b);
    afterFend_ = b == kFend;
  }
}

bool CaptureBytes::TakeAgw(ByteView piece, std::int64_t nowMs, ByteString& out, std::string& reason) {
  std::size_t at = 0;
  while (at < piece.size()) {
    if (headerHave_ < kAgwHeaderBytes) {
      const std::size_t n = std::min(kAgwHeaderBytes - headerHave_, piece.size() - at);
      std::copy_n(piece.data() + at, n, header_ + headerHave_);
      headerHave_ += n;
      at += n;
      if (headerHave_ < kAgwHeaderBytes) break;
      dataLeft_ = static_cast<std::uint32_t>(header_[28]) | static_cast<std::uint32_t>(header_[29]) << 8 |
                  static_cast<std::uint32_t>(header_[30]) << 16 | static_cast<std::uint32_t>(header_[31]) << 24;
      if (!Letter(header_[4]) || dataLeft_ > kMaxAgwData) {
        reason = "not an AGW port: it sent a message head no AGW port sends";
        return false;
      }
      data_.clear();
    }
    const std::size_t n = std::min<std::size_t>(dataLeft_, piece.size() - at);
    if (header_[4] == 'K') data_.insert(data_.end(), piece.data() + at, piece.data() + at + n);
    dataLeft_ -= static_cast<std::uint32_t>(n);
    at += n;
    if (dataLeft_ > 0) break;
    if (header_[4] == 'R' && !rawAsked_) {
      rawAsked_ = true;
      request_ = AgwRawFramesRequest();
    }
    // A frame message of its port byte alone (or less) carries no frame at
    // all: nothing of it goes to the capture, not even a marker.
    if (header_[4] == 'K' && data_.size() > 1) {
      // A FEND of its own first: the frames are written whole, each opened
      // and closed by its own FENDs.
      out.push_back(kFend);
      if (receiveTimes_) AppendMarker(out, nowMs);
      AppendKissFrame(out, ByteView(data_).subspan(1));
    }
    headerHave_ = 0;
  }
  return true;
}

}  // namespace pindaro
