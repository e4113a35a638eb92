// The KISS decoder on any bytes, fed whole, a byte at a time and in pieces
// whose sizes the input chooses, with a frame limit it also chooses (small
// ones reach the limit from short inputs). Every feeding must give the frames
// of a plain reading of the whole stream: split at the FENDs, unescaped,
// frames longer than the limit, cut (ended by FESC FEND) or shorter than 15
// handed to the sink as malformed, for that reason, in the same order; a
// receive-time marker (command 09, 8 bytes) timing the next frame (when its
// time falls in years 0 to 9999), one of another length malformed. The memory held between pieces stays within the limit.
//
// Input: byte 0 the limit (0..239 as it stands, 240..255 the real one), byte 1
// the count of piece sizes that follow (each 0..255, used in turn), then the
// stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/file_kind.h"
#include "core/text.h"
#include "fuzz_checks.h"
#include "tlm/capture_reader.h"
#include "tlm/frame_sink.h"
#include "tlm/kiss_decoder.h"

namespace pindaro {
namespace {

// What a sink is handed: the frames kept as the file reader keeps them, and
// every call in order.
struct Decoded final : FrameSink {
  CaptureFile file;
  std::vector<bool> stored;                           // each listed frame: whether it was stored
  std::vector<MalformedFrame> malformed;              // why, for each malformed frame
  std::vector<std::optional<std::int64_t>> received;  // each listed frame's receive time

  void OnFrame(const ClosedFrame& frame) override {
    received.push_back(frame.receivedMs);
    FUZZ_CHECK(frame.line.size() >= 3 + frame.source.size() &&
                   frame.line.substr(frame.line.size() - frame.source.size() - 3, 3) == " - " &&
                   frame.line.ends_with(frame.source),
               "the source is not the end of the line: " + fuzz::Shown(frame.line));
    stored.push_back(frame.stored);
    CaptureCollector(file).OnFrame(frame);
  }
  void OnMalformed(MalformedFrame why) override {
    malformed.push_back(why);
    CaptureCollector(file).OnMalformed(why);
  }
};

bool SameFrames(const Decoded& a, const Decoded& b) {
  if (a.file.lines != b.file.lines || a.file.sources != b.file.sources || a.file.framesRead != b.file.framesRead ||
      a.file.malformed != b.file.malformed || a.file.records.size() != b.file.records.size() || a.stored != b.stored ||
      a.malformed != b.malformed || a.received != b.received)
    return false;
  for (std::size_t k = 0; k < a.file.records.size(); ++k) {
    if (!std::ranges::equal(a.file.records[k], b.file.records[k])) return false;
  }
  return true;
}

std::string Counts(const Decoded& d) {
  return std::to_string(d.file.framesRead) + " read, " + std::to_string(d.file.Listed()) + " listed, " +
         std::to_string(d.file.malformed) + " malformed, " + std::to_string(d.file.Stored()) + " stored";
}

// The stream read the plain way, whole: what every feeding must give.
Decoded Plainly(ByteView in, std::size_t limit) {
  Decoded d;
  auto first = std::ranges::find(in, kFend);
  if (first == in.end()) return d;
  ByteString frame;
  std::optional<std::int64_t> pending;  // a marker's time, for the next frame
  for (auto p = first + 1; p != in.end(); ++p) {
    if (*p != kFend) continue;
    frame.clear();
    bool cut = false;  // ended by FESC FEND
    for (auto q = first + 1; q != p; ++q) {
      if (*q != kFesc) {
        frame.push_back(*q);
      } else if (q + 1 == p) {
        cut = true;
      } else if (q[1] == kTfend || q[1] == kTfesc) {
        frame.push_back(q[1] == kTfend ? kFend : kFesc);
        ++q;
      } else {
        frame.push_back(kFesc);
        frame.push_back(*++q);
      }
    }
    first = p;
    if (frame.empty() && !cut) continue;
    const std::optional<std::int64_t> received = std::exchange(pending, std::nullopt);
    if (cut && frame.size() <= limit) {
      ++d.file.framesRead;
      ++d.file.malformed;
      d.malformed.push_back(MalformedFrame::Cut);
      continue;
    }
    if (frame.size() <= limit && frame[0] == kReceiveTimeCommand && frame.size() == 1 + kReceiveTimeBytes) {
      std::uint64_t ms = 0;
      for (std::size_t i = 1; i < frame.size(); ++i) ms = ms * 256 + frame[i];
      // A time outside the years 0 to 9999 is no time.
      if (IsoYearsHold(static_cast<std::int64_t>(ms))) pending = static_cast<std::int64_t>(ms);
      continue;
    }
    ++d.file.framesRead;
    if (frame.size() > limit || frame[0] == kReceiveTimeCommand || frame.size() < kMinFrameBytes) {
      ++d.file.malformed;
      d.malformed.push_back(frame.size() > limit              ? MalformedFrame::TooLong
                            : frame[0] == kReceiveTimeCommand ? MalformedFrame::BadTimeMarker
                                                              : MalformedFrame::TooShort);
      continue;
    }
    d.received.push_back(received);
    const ByteView f(frame);
    const std::string dest = DestinationText(f.subspan(1, 7));
    const std::string source = SourceText(f.subspan(8, 7));
    d.file.lines.push_back(dest + " - " + source);
    const ByteView body = f.subspan(kMinFrameBytes);
    const bool stored = dest == "TLMI" && body.size() >= 2 && body[0] == 0x03 && body[1] == 0xF0;
    if (stored) {
      d.file.records.Append(body);
      d.file.sources.Append(source);
    }
    d.stored.push_back(stored);
  }
  return d;
}

// Feeds `in` in pieces of the sizes given, in turn; checks the memory held
// after every piece.
Decoded Fed(ByteView in, std::size_t limit, const std::vector<std::size_t>& sizes) {
  Decoded d;
  KissDecoder decoder(d, limit);
  const std::size_t bound = std::max<std::size_t>(4096, 2 * limit + 2);
  for (std::size_t at = 0, turn = 0; at < in.size(); ++turn) {
    const std::size_t n = std::min(sizes[turn % sizes.size()], in.size() - at);
    decoder.Feed(in.subspan(at, n));
    at += n;
    FUZZ_CHECK(decoder.HeldBytes() <= bound, std::to_string(decoder.HeldBytes()) + " bytes held at " +
                                                 std::to_string(at) + ", limit " + std::to_string(limit));
  }
  return d;
}

}  // namespace
}  // namespace pindaro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pindaro;
  if (size < 2) return 0;
  const std::size_t limit = data[0] < 240 ? data[0] : kMaxFrameBytes;
  const std::size_t count = std::min<std::size_t>(data[1], size - 2);
  std::vector<std::size_t> sizes(data + 2, data + 2 + count);
  // Empty pieces are fed too, but the pieces must move on.
  if (std::ranges::all_of(sizes, [](std::size_t n) { return n == 0; })) sizes.push_back(1);
  const ByteView in(data + 2 + count, size - 2 - count);

  const Decoded plain = Plainly(in, limit);
  FUZZ_CHECK(plain.file.framesRead == plain.file.Listed() + plain.file.malformed, Counts(plain));
  const std::pair<const char*, Decoded> feedings[] = {
      {"whole", Fed(in, limit, {std::max<std::size_t>(in.size(), 1)})},
      {"a byte at a time", Fed(in, limit, {1})},
      {"in pieces", Fed(in, limit, sizes)},
  };
  for (const auto& [how, fed] : feedings) {
    FUZZ_CHECK(SameFrames(fed, plain), std::string(how) + ": " + Counts(fed) + " against " + Counts(plain));
  }
  // The capture reader reads a stream that begins as a frame archive as one.
  if (limit == kMaxFrameBytes && JudgeHead(in, true) != HeadKind::Archive) {
    CaptureResult read = ParseCaptureBytes(in);
    FUZZ_CHECK(read.ok(), read.error->reason);
    Decoded fromReader;
    fromReader.file = std::move(read.file);
    fromReader.stored = plain.stored;
    fromReader.malformed = plain.malformed;
    fromReader.received = plain.received;
    FUZZ_CHECK(SameFrames(fromReader, plain), "the capture reader: " + Counts(fromReader));
  }
  return 0;
}
