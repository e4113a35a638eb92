#include "tlm/archive_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/archive_line.h"
#include "core/file_kind.h"
#include "tlm/kiss_encoder.h"

namespace pindaro {
namespace {

// The longest line read: a frame of the KISS limit in hex, its time and some
// fields after it. A longer one is malformed, and none is held whole.
constexpr std::size_t kMaxLineBytes = 2 * kMaxFrameBytes + 256;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool BlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Holds the first bytes until they tell a frame archive from a KISS stream,
// then hands everything to the decoder for that kind.
class SniffingDecoder final : public FrameDecoder {
 public:
  explicit SniffingDecoder(FrameSink& sink) : sink_(sink) {}

  void Feed(ByteView piece) override {
    if (decoder_) return decoder_->Feed(piece);
    head_.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    const std::size_t start = head_.find_first_not_of(" \t\r\n");
    const bool digitFirst = start != std::string::npos && head_[start] >= '0' && head_[start] <= '9';
    // A KISS stream begins with anything but a date; an archive's first line
    // must be whole to be judged.
    if (start != std::string::npos && !digitFirst) return Decide(false);
    if (digitFirst && head_.find('\n', start) != std::string::npos) return Decide(LooksLikeArchive(head_, false));
    if (head_.size() >= kSniffBytes) Decide(false);
  }

  bool Finish() override {
    const bool held = !decoder_ && !head_.empty();
    if (!decoder_) Decide(LooksLikeArchive(head_, true));
    return decoder_->Finish() || held;
  }

 private:
  void Decide(bool archive) {
    if (archive)
      decoder_ = std::make_unique<ArchiveDecoder>(sink_);
    else
      decoder_ = KissFrames(sink_);
    std::string head;
    head.swap(head_);
    decoder_->Feed(ByteView(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()));
  }

  FrameSink& sink_;
  std::unique_ptr<FrameDecoder> decoder_;
  std::string head_;
};

}  // namespace

void ArchiveLines::AppendKissBytes(ByteString& out, std::int64_t receivedMs, ByteView frame) {
  if (out.empty() || out.back() != kFend) out.push_back(kFend);
  ByteString marker;
  for (int i = 7; i >= 0; --i)
    marker.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(receivedMs) >> (8 * i)));
  AppendKissFrame(out, marker, kReceiveTimeCommand);
  AppendKissFrame(out, frame);
}

void ArchiveLines::Feed(ByteView piece) {
  const char* p = reinterpret_cast<const char*>(piece.data());
  const char* const end = p + piece.size();
  while (p < end) {
    const char* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = newline != nullptr ? newline : end;
    if (!tooLong_) {
      if (line_.size() + static_cast<std::size_t>(stop - p) > kMaxLineBytes) {
        tooLong_ = true;
        std::string().swap(line_);
      } else {
        line_.append(p, stop);
      }
    }
    if (newline == nullptr) return;
    EndLine();
    p = newline + 1;
  }
}

bool ArchiveLines::Finish() {
  if (line_.empty() && !tooLong_) return false;
  EndLine();
  return true;
}

void ArchiveLines::EndLine() {
  ++lines_;
  if (tooLong_)
    OnBadLine(lines_);
  else
    TakeLine(line_);
  line_.clear();
  tooLong_ = false;
}

void ArchiveLines::TakeLine(std::string_view line) {
  if (BlankLine(line)) return;
  const std::optional<ArchiveLine> parsed = ParseArchiveLine(line);
  if (!parsed) {
    OnBadLine(lines_);
    return;
  }
  ByteString frame;
  frame.reserve(parsed->hex.size() / 2);
  for (std::size_t i = 0; i < parsed->hex.size(); i += 2)
    frame.push_back(static_cast<std::uint8_t>(HexValue(parsed->hex[i]) * 16 + HexValue(parsed->hex[i + 1])));
  bytes_.clear();
  AppendKissBytes(bytes_, parsed->unixSeconds * 1000, frame);
  OnKissBytes(bytes_);
}

std::unique_ptr<FrameDecoder> CaptureFrames(FrameSink& sink) { return std::make_unique<SniffingDecoder>(sink); }

}  // namespace pindaro
