/*
 * Turns a capture's bytes into frames. SniffingDecoder buffers the head until JudgeHead can tell a
 * frame archive from a KISS stream. It then replays that head into the chosen decoder and passes
 * later pieces straight through. ArchiveLines splits archive text into lines, with a CR LF counted
 * once even when split across pieces. It decodes each line's hex and rewrites the frame as KISS
 * bytes behind a receive-time marker, so archive lines go through the same KISS decoding as any
 * capture.
 */
#include "tlm/archive_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/archive_line.h"
#include "core/file_kind.h"
#include "tlm/kiss_encoder.h"

namespace pindaro {
namespace {

static_assert(kMaxArchiveLineBytes == 2 * kMaxFrameBytes + 256, "an archive line holds any frame KISS carries");

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool BlankLine(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Holds the first bytes until they tell a frame archive from a KISS stream
// (JudgeHead), then hands everything to the decoder for that kind.
class SniffingDecoder final : public FrameDecoder {
 public:
  explicit SniffingDecoder(FrameSink& sink) : sink_(sink) {}

  void Feed(ByteView piece) override {
    if (decoder_) return decoder_->Feed(piece);
    head_.insert(head_.end(), piece.begin(), piece.end());
    // Judged again when a line may have ended, or the head has doubled, so
    // that a head fed a byte at a time is not judged a byte at a time.
    const bool lineEnd = std::ranges::any_of(piece, [](std::uint8_t b) { return b == '\n' || b == '\r'; });
    // judged_ starts at 0, so the first piece is always judged. After a judgement at 10 bytes with
    // no line end, the next one waits for 20.
    if (!lineEnd && head_.size() < 2 * judged_) return;
    judged_ = head_.size();
    const HeadKind kind = JudgeHead(head_, false);
    if (kind != HeadKind::NeedMore) Decide(kind == HeadKind::Archive);
  }

  bool Finish() override {
    // Head bytes never handed to a decoder still count as text, so Finish reports true for them.
    const bool held = !decoder_ && !head_.empty();
    // At the end a final judgement is forced, and anything not judged an archive goes to KISS.
    // This ensures decoder_ is set before its Finish.
    if (!decoder_) Decide(JudgeHead(head_, true) == HeadKind::Archive);
    return decoder_->Finish() || held;
  }

 private:
  void Decide(bool archive) {
    if (archive)
      decoder_ = std::make_unique<ArchiveDecoder>(sink_);
    else
      decoder_ = KissFrames(sink_);
    // Swapping empties head_ before it is fed on. Once decoder_ is set, Feed bypasses the head.
    ByteString head;
    head.swap(head_);
    decoder_->Feed(head);
  }

  FrameSink& sink_;
  std::unique_ptr<FrameDecoder> decoder_;
  ByteString head_;
  std::size_t judged_ = 0;  // the head's size when last judged
};

}  // namespace

void ArchiveLines::AppendKissBytes(ByteString& out, std::int64_t receivedMs, ByteView frame) {
  // A FEND is added only when `out` is not already at one, so two frames share a single FEND
  // between them.
  if (out.empty() || out.back() != kFend) out.push_back(kFend);
  ByteString marker;
  // Eight bytes, most significant first: 1000 ms ends in 03 E8.
  for (int i = 7; i >= 0; --i)
    marker.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(receivedMs) >> (8 * i)));
  AppendKissFrame(out, marker, kReceiveTimeCommand);
  AppendKissFrame(out, frame);
}

void ArchiveLines::Feed(ByteView piece) {
  const char* p = reinterpret_cast<const char*>(piece.data());
  const char* const end = p + piece.size();
  // A CR at the end of the last piece has already ended its line, so a leading LF here is skipped.
  if (afterCr_ && p < end) {
    afterCr_ = false;
    if (*p == '\n') ++p;  // the LF of a CR LF split between pieces
  }
  while (p < end) {
    const char* stop = std::find_if(p, end, IsArchiveLineEnd);
    if (!tooLong_) {
      // Once a line passes the limit, its text is freed and the rest of it is skipped until the
      // line ends, where EndLine reports it as bad.
      if (line_.size() + static_cast<std::size_t>(stop - p) > kMaxArchiveLineBytes) {
        tooLong_ = true;
        std::string().swap(line_);
      } else {
        line_.append(p, stop);
      }
    }
    // No line end in this piece, so the partial line waits for the next one.
    if (stop == end) return;
    EndLine();
    p = stop + 1;
    if (*stop == '\r') {
      if (p == end)
        afterCr_ = true;
      else if (*p == '\n')
        ++p;
    }
  }
}

bool ArchiveLines::Finish() {
  // False only when no unended text is pending.
  if (line_.empty() && !tooLong_) return false;
  EndLine();
  return true;
}

void ArchiveLines::EndLine() {
  // Every line is counted, blank ones too, so reported numbers match the text's own line numbers.
  ++lines_;
  if (tooLong_)
    OnBadLine(lines_);
  else
    TakeLine(line_);
  line_.clear();
  tooLong_ = false;
}

void ArchiveLines::TakeLine(std::string_view line) {
  // Lines of only spaces, tabs or CRs are skipped without being reported.
  if (BlankLine(line)) return;
  const std::optional<ArchiveLine> parsed = ParseArchiveLine(line);
  if (!parsed) {
    OnBadLine(lines_);
    return;
  }
  ByteString frame;
  frame.reserve(parsed->hex.size() / 2);
  // Two hex digits make one byte, the high digit first: "3F" gives 63.
  for (std::size_t i = 0; i < parsed->hex.size(); i += 2)
    frame.push_back(static_cast<std::uint8_t>(HexValue(parsed->hex[i]) * 16 + HexValue(parsed->hex[i + 1])));
  // The buffer is reused from line to line, so the view passed to OnKissBytes lasts only for the
  // call.
  bytes_.clear();
  AppendKissBytes(bytes_, parsed->unixSeconds * 1000, frame);
  OnKissBytes(bytes_);
}

std::unique_ptr<FrameDecoder> CaptureFrames(FrameSink& sink) { return std::make_unique<SniffingDecoder>(sink); }

}  // namespace pindaro
