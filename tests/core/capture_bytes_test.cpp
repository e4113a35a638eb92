// What a recording writes of its link's bytes: receive-time markers before
// each KISS frame, wherever the reads break; an AGW port's frames as KISS
// frames, its other messages passed over, and bytes no AGW port sends refused.
// Then the recorder against an AGW port on the loopback address.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "record_harness.h"
#include "test_files.h"
#include "tlm/ax25_frame.h"
#include "tlm/capture_bytes.h"
#include "tlm/capture_reader.h"
#include "tlm/capture_sink.h"
#include "tlm/kiss_encoder.h"
#include "tlm/kiss_link.h"
#include "tlm/kiss_recorder.h"
#include "tlm_frames.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackTnc;
using testing::SendAll;
using testing::WaitFor;

const auto Frame = testing::TlmiFrame;

ByteString Marker(std::int64_t ms) {
  ByteString m;
  for (int i = 7; i >= 0; --i) m.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(ms) >> (8 * i)));
  return m;
}

// An AGW message: kind, port, data.
ByteString Agw(char kind, std::uint8_t port, const ByteString& data) {
  ByteString m(kAgwHeaderBytes, 0);
  m[0] = port;
  m[4] = static_cast<std::uint8_t>(kind);
  std::copy_n("RUDAKA", 6, m.begin() + 8);
  std::copy_n("TLMI", 4, m.begin() + 18);
  for (int i = 0; i < 4; ++i) m[28 + i] = static_cast<std::uint8_t>(data.size() >> (8 * i));
  m.insert(m.end(), data.begin(), data.end());
  return m;
}

ByteString Cat(std::initializer_list<ByteString> parts) {
  ByteString out;
  for (const ByteString& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The stream fed in pieces of 1, 2, ... `most` bytes in turn, then whole.
std::vector<ByteString> Translations(CaptureBytes bytes, const ByteString& in, std::int64_t nowMs, int most) {
  std::vector<ByteString> outs;
  for (int largest = 1; largest <= most + 1; ++largest) {
    CaptureBytes b = bytes;
    ByteString out;
    std::string reason;
    for (std::size_t at = 0, step = 1; at < in.size(); at += step, step = step % largest + 1) {
      const std::size_t n = largest > most ? in.size() : std::min(step, in.size() - at);
      EXPECT_TRUE(b.Take(ByteView(in).subspan(at, n), nowMs, out, reason)) << reason;
      if (largest > most) break;
    }
    outs.push_back(out);
  }
  return outs;
}

TEST(CaptureBytes, ReceiveTimeMarkersGoBeforeEachDataFrame) {
  const ByteString a = Frame("RUDAKA", {0x03, 0xF0, 0xC0});
  const ByteString b = Frame("RUDAKB", {0x03, 0xF0, 0xDB});
  // The time holds a FEND and a FESC, which go escaped.
  const std::int64_t ms = 0x0000'01C0'DB00'0001;
  struct Case {
    const char* what;
    ByteString in;
    ByteString out;
  };
  ByteString twoFrames{kFend}, twoMarked{kFend};
  AppendKissFrame(twoFrames, a);
  AppendKissFrame(twoFrames, b);
  AppendKissFrame(twoMarked, Marker(ms), kReceiveTimeCommand);
  AppendKissFrame(twoMarked, a);
  AppendKissFrame(twoMarked, Marker(ms), kReceiveTimeCommand);
  AppendKissFrame(twoMarked, b);
  // A TNC's own marker gets none, and the one before the next frame wins.
  ByteString ownMarker{kFend}, ownMarkerMarked{kFend};
  AppendKissFrame(ownMarker, Marker(7), kReceiveTimeCommand);
  AppendKissFrame(ownMarker, a, 0x10);  // port 1
  AppendKissFrame(ownMarkerMarked, Marker(7), kReceiveTimeCommand);
  AppendKissFrame(ownMarkerMarked, Marker(ms), kReceiveTimeCommand);
  AppendKissFrame(ownMarkerMarked, a, 0x10);
  ByteString midFrame = Cat({{0x55, 0x66}, twoFrames});
  ByteString midMarked = Cat({{0x55, 0x66}, twoMarked});
  ByteString doubled = Cat({{kFend}, twoFrames});
  ByteString doubledMarked = Cat({{kFend}, twoMarked});
  const std::vector<Case> cases = {
      {"between frames", twoFrames, twoMarked},
      {"a TNC's own marker", ownMarker, ownMarkerMarked},
      {"a start inside a frame", midFrame, midMarked},
      {"doubled FENDs", doubled, doubledMarked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const ByteString& out : Translations(CaptureBytes(false, true), c.in, ms, 5)) EXPECT_EQ(out, c.out);
  }
  // Read back, the frame has the time: the TNC's marker is overruled by the later one.
  const CaptureResult read = ParseCaptureBytes(ownMarkerMarked);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.file.malformed, 0);
  ASSERT_EQ(read.file.Stored(), 1);
  EXPECT_EQ(read.file.received.At(0), ms);
  // Without markers the bytes are the link's.
  EXPECT_TRUE(CaptureBytes(false, false).Unchanged());
}

TEST(CaptureBytes, AgwFramesBecomeKissFramesInAnyPieces) {
  const ByteString a = Frame("RUDAKA", {0x03, 0xF0, 0xC0, 0xDB});
  const ByteString b = Frame("W1AW", {0x03, 0xF0});
  const ByteString in = Cat({Agw('R', 0, {1, 0, 0, 0, 0, 0, 0, 0}), Agw('K', 0, Cat({{0}, a})),
                             Agw('U', 1, {'h', 'i', 0}), Agw('K', 1, Cat({{0x10}, b})), Agw('K', 0, {}),
                             Agw('K', 0, {0})});
  ByteString plain, marked;
  for (const ByteString* f : {&a, &b}) {
    plain.push_back(kFend);
    AppendKissFrame(plain, *f);
    marked.push_back(kFend);
    AppendKissFrame(marked, Marker(1710064383007), kReceiveTimeCommand);
    AppendKissFrame(marked, *f);
  }
  // A frame message of its port byte alone, or without even that, carries no
  // frame: it leaves nothing in the capture, not even a marker.
  for (const ByteString& out : Translations(CaptureBytes(true, false), in, 1710064383007, 5)) EXPECT_EQ(out, plain);
  for (const ByteString& out : Translations(CaptureBytes(true, true), in, 1710064383007, 5)) EXPECT_EQ(out, marked);
  const CaptureResult read = ParseCaptureBytes(marked);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.file.lines, (std::vector<std::string>{"TLMI - RUDAKA", "TLMI - W1AW"}));
  EXPECT_EQ(read.file.malformed, 0);
  EXPECT_EQ(read.file.received.At(0), 1710064383007);

  // The raw frames are asked for once, after the first version answer, and
  // on no other message an AGW port sends.
  CaptureBytes asking(true, false);
  ByteString none;
  std::string why;
  for (const char kind : {'K', 'k', 'G', 'g', 'X', 'U', 'T', 'S', 'y', 'Y', 'H', 'C', 'D', 'd', 'I', 'V', 'M'}) {
    ASSERT_TRUE(asking.Take(Agw(kind, 0, Cat({{0}, a})), 0, none, why)) << kind;
    EXPECT_TRUE(asking.TakeRequest().empty()) << kind;
    EXPECT_TRUE(asking.AwaitingAnswer()) << kind;
  }
  ASSERT_TRUE(asking.Take(Cat({Agw('R', 0, ByteString(8, 0)), Agw('R', 0, ByteString(8, 0))}), 0, none, why));
  EXPECT_EQ(asking.TakeRequest(), AgwRawFramesRequest());
  EXPECT_TRUE(asking.TakeRequest().empty());
  EXPECT_FALSE(asking.AwaitingAnswer());
  asking.Restart();
  EXPECT_TRUE(asking.AwaitingAnswer());
  ASSERT_TRUE(asking.Take(Agw('R', 0, ByteString(8, 0)), 0, none, why));
  EXPECT_EQ(asking.TakeRequest(), AgwRawFramesRequest());

  // A restart forgets a half-read message: the next connection begins anew.
  CaptureBytes restarted(true, false);
  ByteString out;
  std::string reason;
  ASSERT_TRUE(restarted.Take(ByteView(in).first(20), 0, out, reason));
  restarted.Restart();
  ASSERT_TRUE(restarted.Take(Agw('K', 0, Cat({{0}, a})), 0, out, reason));
  EXPECT_EQ(out, ByteString(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(a.size() + 5)));
}

// The longest frame message is a port byte and a frame of the decoder's
// limit (which then counts the command byte too: the frame is malformed, not
// the link); a longer length is no AGW port's.
TEST(CaptureBytes, BytesNoAgwPortSendsAreRefused) {
  ByteString kiss{kFend};
  AppendKissFrame(kiss, Frame("RUDAKA", ByteString(40, 0x41)));
  ByteString huge = Agw('K', 0, {});
  huge[31] = 0x01;  // 16 MiB of data
  const auto message = [](std::size_t data) {
    return Agw('K', 0, Cat({{0}, Frame("RUDAKA", Cat({{0x03, 0xF0}, ByteString(data - 17, 0x41)}))}));
  };
  const ByteString tooLong = message(kMaxFrameBytes + 2);
  for (const ByteString& in : {kiss, huge, tooLong}) {
    CaptureBytes b(true, false);
    ByteString out;
    std::string reason;
    EXPECT_FALSE(b.Take(in, 0, out, reason));
    EXPECT_EQ(reason, "not an AGW port: it sent a message head no AGW port sends");
    EXPECT_TRUE(out.empty());
  }
  CaptureBytes b(true, false);
  ByteString out;
  std::string reason;
  ASSERT_TRUE(b.Take(Cat({message(kMaxFrameBytes), message(kMaxFrameBytes + 1)}), 0, out, reason)) << reason;
  const CaptureResult read = ParseCaptureBytes(out);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.file.Stored(), 1);
  EXPECT_EQ(read.file.malformed, 1);

  // Whole messages before a bad head still make their frames.
  CaptureBytes before(true, false);
  ByteString kept;
  EXPECT_FALSE(before.Take(Cat({message(20), message(20), huge}), 0, kept, reason));
  EXPECT_EQ(ParseCaptureBytes(kept).file.Stored(), 2);
}

using AgwRecorderTest = testing::TempDirTest;

// A request, read whole from a connection.
bool ReadRequest(int fd, const ByteString& request) {
  ByteString got(kAgwHeaderBytes);
  std::size_t have = 0;
  while (have < got.size()) {
    const ssize_t n = ::read(fd, got.data() + have, got.size() - have);
    if (n <= 0) return false;
    have += static_cast<std::size_t>(n);
  }
  return got == request;
}

// A new connection asks for the version and, once answered, for the raw frames.
bool Greet(int fd) {
  const ByteString answer = Agw('R', 0, {2, 0, 0, 0, 7, 0, 0, 0});
  return ReadRequest(fd, AgwVersionRequest()) &&
         SendAll(fd, std::string_view(reinterpret_cast<const char*>(answer.data()), answer.size())) &&
         ReadRequest(fd, AgwRawFramesRequest());
}

// The recorder asks each new connection for its frames, writes them to the
// capture with their receive times, and a drop inside a message's head costs
// only that message.
TEST_F(AgwRecorderTest, RecordsAnAgwPortAcrossADrop) {
  auto opened = CaptureSink::Open((dir_ / "pass.kiss").string());
  ASSERT_TRUE(std::holds_alternative<CaptureSink>(opened));
  CaptureSink& sink = std::get<CaptureSink>(opened);
  LoopbackTnc port;
  KissSource source = std::get<KissSource>(ParseKissSource("agw://" + port.Address()));
  source.markReceiveTimes = true;
  int stops[2];
  ASSERT_EQ(::pipe2(stops, O_CLOEXEC), 0);
  FileHandle stopRead(stops[0]), stopWrite(stops[1]);
  std::atomic<std::int64_t> frames = 0;
  RecordEvents events;
  events.onFrame = [&](const std::string&, const std::string*) { ++frames; };
  RecordResult result;
  std::thread recording([&] {
    result = RecordKiss(source, sink, stopRead.get(), false, events,
                        {.firstPauseMs = 10, .maxPauseMs = 20, .clockMs = [] { return std::int64_t{1710064383007}; }});
  });

  const ByteString a = Frame("RUDAKA", {0x03, 0xF0, 0x01, 0xC0});
  const ByteString first = Cat(
      {Agw('G', 0, {'1', ';', 0}), Agw('K', 0, Cat({{0}, a})), Agw('K', 0, Cat({{0}, a})), Agw('K', 0, Cat({{0}, a}))});
  {
    FileHandle link = port.Accept();
    ASSERT_GE(link.get(), 0);
    ASSERT_TRUE(Greet(link.get()));
    // Pieces of 1 to 5 bytes, each sent on its own.
    for (std::size_t at = 0, step = 1; at < first.size(); at += step, step = step % 5 + 1) {
      const std::size_t n = std::min(step, first.size() - at);
      ASSERT_TRUE(SendAll(link.get(), std::string_view(reinterpret_cast<const char*>(first.data()) + at, n)));
    }
    ASSERT_TRUE(WaitFor([&] { return frames == 3; }));
    const ByteString cut = Agw('K', 0, Cat({{0}, a}));
    ASSERT_TRUE(SendAll(link.get(), std::string_view(reinterpret_cast<const char*>(cut.data()), 20)));
  }
  {
    FileHandle link = port.Accept();
    ASSERT_GE(link.get(), 0);
    ASSERT_TRUE(Greet(link.get()));
    const ByteString again = Agw('K', 0, Cat({{0}, a}));
    ASSERT_TRUE(SendAll(link.get(), std::string_view(reinterpret_cast<const char*>(again.data()), again.size())));
    ASSERT_TRUE(WaitFor([&] { return frames == 4; }));
  }
  const char byte = 0;
  ASSERT_EQ(::write(stopWrite.get(), &byte, 1), 1);
  recording.join();
  EXPECT_TRUE(result.connected);
  EXPECT_EQ(result.framesRead, 4);
  EXPECT_EQ(result.stored, 4);
  EXPECT_EQ(result.malformed, 0);

  const CaptureResult read = ReadCaptureFile((dir_ / "pass.kiss").string());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.file.framesRead, 4);
  EXPECT_EQ(read.file.malformed, 0);
  for (std::int64_t k = 0; k < 4; ++k) EXPECT_EQ(read.file.received.At(k), 1710064383007);
}

// The recording of one AGW link, run on a thread of its own.
class AgwRecording {
 public:
  AgwRecording(const std::filesystem::path& file, const LoopbackTnc& port, RecordPacing pacing = {}) {
    auto opened = CaptureSink::Open(file.string());
    EXPECT_TRUE(std::holds_alternative<CaptureSink>(opened));
    sink_.emplace(std::move(std::get<CaptureSink>(opened)));
    const KissSource source = std::get<KissSource>(ParseKissSource("agw://" + port.Address()));
    events_.onNotice = [this](const RecordNotice& n) {
      const std::lock_guard hold(lock_);
      notices_.push_back(n.Text());
    };
    thread_ = std::thread([this, source, pacing] {
      result_ = RecordKiss(source, *sink_, -1, true, events_, pacing);
      done_ = true;
    });
  }
  ~AgwRecording() {
    if (thread_.joinable()) thread_.join();
  }
  AgwRecording(const AgwRecording&) = delete;
  AgwRecording& operator=(const AgwRecording&) = delete;

  // Whether the recording ended by itself within a generous limit.
  bool Ended() { return WaitFor([this] { return done_.load(); }); }
  const RecordResult& Result() {
    thread_.join();
    return result_;
  }
  std::vector<std::string> Notices() {
    const std::lock_guard hold(lock_);
    return notices_;
  }

 private:
  std::optional<CaptureSink> sink_;
  RecordEvents events_;
  std::mutex lock_;
  std::vector<std::string> notices_;
  RecordResult result_;
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

// Ten frames and a head no AGW port sends, in one write: the ten are kept,
// then the link is taken for failed.
TEST_F(AgwRecorderTest, WholeMessagesBeforeABadHeadAreKept) {
  LoopbackTnc port;
  AgwRecording recording(dir_ / "pass.kiss", port);
  FileHandle link = port.Accept();
  ASSERT_GE(link.get(), 0);
  ASSERT_TRUE(Greet(link.get()));
  ByteString flood;
  for (int k = 0; k < 10; ++k) flood = Cat({flood, Agw('K', 0, Cat({{0}, Frame("RUDAKA", {0x03, 0xF0, 0x01})}))});
  ByteString bad = Agw('K', 0, {});
  std::fill_n(bad.begin() + 28, 4, 0xFF);
  flood = Cat({flood, bad});
  ASSERT_TRUE(SendAll(link.get(), std::string_view(reinterpret_cast<const char*>(flood.data()), flood.size())));
  const RecordResult& result = recording.Result();
  EXPECT_EQ(result.end, RecordEnd::LinkEnded);
  EXPECT_TRUE(result.linkError);
  EXPECT_EQ(result.reason, "not an AGW port: it sent a message head no AGW port sends");
  EXPECT_EQ(result.stored, 10);
  const CaptureResult read = ReadCaptureFile((dir_ / "pass.kiss").string());
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.file.Stored(), 10);
  EXPECT_EQ(read.file.malformed, 0);
}

// A port that takes the connection and never answers the version request is
// said to be awaited, then given up: the first link never worked.
TEST_F(AgwRecorderTest, APortThatNeverAnswersIsGivenUp) {
  LoopbackTnc port;
  AgwRecording recording(dir_ / "pass.kiss", port, {.agwAnswerTimeoutMs = 200});
  FileHandle link = port.Accept();
  ASSERT_GE(link.get(), 0);
  ASSERT_TRUE(ReadRequest(link.get(), AgwVersionRequest()));
  const bool ended = recording.Ended();
  link.reset();
  EXPECT_TRUE(ended);
  const RecordResult& result = recording.Result();
  EXPECT_EQ(result.end, RecordEnd::OpenFailed);
  EXPECT_EQ(result.reason, "the AGW port did not answer the version request in 0.2 s");
  EXPECT_FALSE(result.connected);
  EXPECT_EQ(recording.Notices(),
            std::vector<std::string>{"connected; waiting for the AGW port to answer the version request"});
}

}  // namespace
}  // namespace pindaro
