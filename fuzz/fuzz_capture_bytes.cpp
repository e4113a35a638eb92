// What a recording writes of its link's bytes, on any bytes: fed whole, a
// byte at a time and in pieces whose sizes the input chooses, it must write
// the same capture, ask for the same things and refuse at the same point.
// With receive times, a KISS stream must read back as the same frames, each
// timed; an AGW stream must give one frame closed for each frame message that
// carries a frame before a refusal, each timed when asked, and one raw-frames
// request once a version answer came.
//
// Input: byte 0 bit 0 an AGW port, bit 1 receive times; byte 1 the count of
// piece sizes that follow (each 0..255, used in turn), then the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "tlm/capture_bytes.h"
#include "tlm/capture_reader.h"
#include "tlm/frame_sink.h"
#include "tlm/kiss_decoder.h"

namespace pindaro {
namespace {

constexpr std::int64_t kNow = 0x0000'01C0'DB67'89AB;  // in 2031, with a FEND and a FESC among its bytes

struct Written {
  ByteString capture;
  ByteString requests;
  bool refused = false;
};

Written Fed(bool agw, bool times, ByteView in, const std::vector<std::size_t>& sizes) {
  Written w;
  CaptureBytes bytes(agw, times);
  std::string reason;
  for (std::size_t at = 0, turn = 0; at < in.size() && !w.refused; ++turn) {
    const std::size_t n = std::min(sizes[turn % sizes.size()], in.size() - at);
    w.refused = !bytes.Take(in.subspan(at, n), kNow, w.capture, reason);
    const ByteString request = bytes.TakeRequest();
    w.requests.insert(w.requests.end(), request.begin(), request.end());
    at += n;
  }
  return w;
}

struct Frames final : FrameSink {
  CaptureFile file;
  std::vector<std::optional<std::int64_t>> received;
  void OnFrame(const ClosedFrame& frame) override {
    received.push_back(frame.receivedMs);
    CaptureCollector(file).OnFrame(frame);
  }
  void OnMalformed(MalformedFrame why) override { CaptureCollector(file).OnMalformed(why); }
};

Frames Decoded(ByteView kiss) {
  Frames f;
  KissDecoder decoder(f);
  decoder.Feed(kiss);
  return f;
}

bool AllTimed(const Frames& f) {
  return std::ranges::all_of(f.received, [](const auto& ms) { return ms == kNow; });
}

// The messages of an AGW stream read plainly: how many frame messages and
// version answers come before a head no AGW port sends.
struct AgwCounts {
  std::size_t frames = 0;
  std::size_t versions = 0;
};
AgwCounts CountAgw(ByteView in) {
  AgwCounts c;
  for (std::size_t at = 0; at + kAgwHeaderBytes <= in.size();) {
    const std::uint8_t kind = in[at + 4];
    const std::uint32_t len =
        in[at + 28] | in[at + 29] << 8 | in[at + 30] << 16 | static_cast<std::uint32_t>(in[at + 31]) << 24;
    const bool letter = (kind >= 'A' && kind <= 'Z') || (kind >= 'a' && kind <= 'z');
    if (!letter || len > kMaxFrameBytes + 1) break;
    if (at + kAgwHeaderBytes + len > in.size()) break;
    // A frame message of only its port byte, or none, carries no frame.
    if (kind == 'K' && len >= 2) ++c.frames;
    if (kind == 'R') ++c.versions;
    at += kAgwHeaderBytes + len;
  }
  return c;
}

}  // namespace
}  // namespace pindaro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pindaro;
  if (size < 2) return 0;
  const bool agw = (data[0] & 1) != 0;
  const bool times = (data[0] & 2) != 0;
  const std::size_t count = std::min<std::size_t>(data[1], size - 2);
  std::vector<std::size_t> sizes(data + 2, data + 2 + count);
  if (std::ranges::all_of(sizes, [](std::size_t n) { return n == 0; })) sizes.push_back(1);
  const ByteView in(data + 2 + count, size - 2 - count);

  const Written whole = Fed(agw, times, in, {std::max<std::size_t>(in.size(), 1)});
  for (const auto& [how, fed] :
       {std::pair{"a byte at a time", Fed(agw, times, in, {1})}, std::pair{"in pieces", Fed(agw, times, in, sizes)}}) {
    FUZZ_CHECK(fed.capture == whole.capture && fed.requests == whole.requests && fed.refused == whole.refused,
               std::string(how) + ": another capture than the whole stream's");
  }
  const Frames written = Decoded(whole.capture);
  if (!agw) {
    FUZZ_CHECK(!whole.refused && whole.requests.empty(), "a KISS stream refused or answered");
    if (!times) {
      FUZZ_CHECK(whole.capture == ByteString(in.begin(), in.end()), "a KISS stream not kept as it came");
      return 0;
    }
    const Frames plain = Decoded(in);
    FUZZ_CHECK(written.file.lines == plain.file.lines && written.file.sources == plain.file.sources &&
                   written.file.malformed == plain.file.malformed,
               "the marked stream reads as other frames: " + std::to_string(written.file.framesRead) + " against " +
                   std::to_string(plain.file.framesRead));
    FUZZ_CHECK(AllTimed(written), "a frame of the marked stream without its time");
    return 0;
  }
  const AgwCounts counts = CountAgw(in);
  FUZZ_CHECK(static_cast<std::size_t>(written.file.framesRead) == counts.frames,
             std::to_string(written.file.framesRead) + " frames closed for " + std::to_string(counts.frames) +
                 " frame messages");
  FUZZ_CHECK(whole.requests == (counts.versions > 0 ? AgwRawFramesRequest() : ByteString()),
             "the raw frames asked for " + std::to_string(whole.requests.size() / kAgwHeaderBytes) + " times after " +
                 std::to_string(counts.versions) + " version answers");
  FUZZ_CHECK(!times || AllTimed(written), "a frame of an AGW port without its time");
  return 0;
}
