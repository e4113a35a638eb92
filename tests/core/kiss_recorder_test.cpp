// The recorder in this process, against a TNC on the loopback address: a
// frame is reported only once the disk holds it, the pause between attempts
// grows to its cap and starts over only after a whole frame, and the capture
// file belongs to one recording at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/file_handle.h"
#include "record_harness.h"
#include "test_files.h"
#include "tlm/capture_reader.h"
#include "tlm/capture_sink.h"
#include "tlm/kiss_link.h"
#include "tlm/kiss_recorder.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackTnc;
using testing::Slurp;
using testing::Spit;
using testing::WaitFor;

const fs::path kFixtures = PINDARO_TEST_DATA_DIR;

KissSource SourceOf(const LoopbackTnc& tnc) { return std::get<KissSource>(ParseKissSource(tnc.Address())); }

// RecordKiss on a thread of its own, ended through a pipe as a signal would.
class Recording {
 public:
  Recording(const KissSource& source, CaptureSink& file, const RecordEvents& events, const RecordPacing& pacing) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      stopRead_.reset(fds[0]);
      stopWrite_.reset(fds[1]);
    }
    thread_ = std::thread(
        [&, source, events, pacing] { result_ = RecordKiss(source, file, stopRead_.get(), false, events, pacing); });
  }
  ~Recording() { Stop(); }

  const RecordResult& Stop() {
    if (thread_.joinable()) {
      const char byte = 0;
      if (::write(stopWrite_.get(), &byte, 1) != 1) ADD_FAILURE() << "cannot stop the recording";
      thread_.join();
    }
    return result_;
  }

 private:
  FileHandle stopRead_, stopWrite_;
  RecordResult result_;
  std::thread thread_;
};

CaptureSink OpenSink(const fs::path& path) {
  auto opened = CaptureSink::Open(path.string());
  if (const auto* e = std::get_if<CaptureOpenError>(&opened)) ADD_FAILURE() << e->reason;
  return std::move(std::get<CaptureSink>(opened));
}

using KissRecorderTest = testing::TempDirTest;

// A disk that fills takes part of a piece: the frames that part closes are
// in the file, so they are reported too, however the recording then ends.
TEST_F(KissRecorderTest, FramesThatReachedAFileThatFilledAreReported) {
  std::string pass;
  for (int k = 0; k < 100; ++k) pass += Slurp(kFixtures / "capture-a.kiss");
  CaptureSink sink = OpenSink(dir_ / "pass.kiss");
  std::atomic<int> reported{0};
  RecordEvents events;
  events.onFrame = [&](const std::string&, const std::string*) { ++reported; };

  // The file may hold 3,000 bytes: a write past them is cut short, the next refused.
  struct sigaction ignore {
  }, oldAction{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &oldAction), 0);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 3000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

  LoopbackTnc tnc;
  RecordResult r;
  {
    Recording recording(SourceOf(tnc), sink, events, {});
    FileHandle link = tnc.Accept();
    ASSERT_GE(link.get(), 0);
    ASSERT_EQ(::send(link.get(), pass.data(), pass.size(), MSG_NOSIGNAL), static_cast<ssize_t>(pass.size()));
    ASSERT_TRUE(WaitFor([&] { return fs::file_size(dir_ / "pass.kiss") == 3000; }));
    r = recording.Stop();
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::sigaction(SIGXFSZ, &oldAction, nullptr);

  EXPECT_EQ(r.end, RecordEnd::FileFailed);
  const std::string held = Slurp(dir_ / "pass.kiss");
  ASSERT_EQ(held, pass.substr(0, 3000));
  const CaptureResult inFile =
      ParseCaptureBytes(ByteView(reinterpret_cast<const std::uint8_t*>(held.data()), held.size()));
  EXPECT_GT(inFile.file.Listed(), 100);
  EXPECT_EQ(reported, inFile.file.Listed());
}

// The resolver cannot be interrupted: a stop while it looks a name up ends
// the recording at once, and the lookup finishes later, unseen.
TEST_F(KissRecorderTest, StopDuringANameLookupEndsTheRecordingAtOnce) {
  struct Gate {
    std::mutex m;
    std::condition_variable changed;
    bool asked = false;
    bool open = false;
  };
  const auto gate = std::make_shared<Gate>();
  RecordPacing pacing;
  pacing.lookup = [gate](const std::string&, const std::string&, const addrinfo&, addrinfo**) {
    std::unique_lock<std::mutex> hold(gate->m);
    gate->asked = true;
    gate->changed.notify_all();
    // A recording that waited for the lookup would end as a failed open.
    gate->changed.wait_for(hold, std::chrono::seconds(30), [&] { return gate->open; });
    return EAI_AGAIN;
  };
  CaptureSink sink = OpenSink(dir_ / "pass.kiss");
  Recording recording(std::get<KissSource>(ParseKissSource("tnc.example:8001")), sink, {}, pacing);
  {
    std::unique_lock<std::mutex> hold(gate->m);
    ASSERT_TRUE(gate->changed.wait_for(hold, std::chrono::seconds(30), [&] { return gate->asked; }));
  }
  const RecordResult r = recording.Stop();
  {
    const std::lock_guard<std::mutex> hold(gate->m);
    gate->open = true;
  }
  gate->changed.notify_all();
  EXPECT_EQ(r.end, RecordEnd::Stopped) << r.reason;
  EXPECT_FALSE(r.connected);
}

// Each frame is reported after a sync that covers its closing FEND: not
// before the sync, and not with the syncs saved for the end.
TEST_F(KissRecorderTest, FrameIsReportedOnlyOnceSyncedThroughItsEnd) {
  const std::string sent = Slurp(kFixtures / "capture-a.kiss");
  std::vector<std::int64_t> frameEnds;  // just past each closing FEND
  bool content = false;
  for (std::size_t at = 0; at < sent.size(); ++at) {
    const bool fend = sent[at] == '\xC0';
    if (fend && content) frameEnds.push_back(static_cast<std::int64_t>(at) + 1);
    content = !fend;
  }
  ASSERT_EQ(frameEnds.size(), 4u);

  CaptureSink sink = OpenSink(dir_ / "pass.kiss");
  std::atomic<std::int64_t> synced{0};
  std::mutex m;
  std::vector<std::int64_t> syncedAtFrame;
  RecordEvents events;
  events.onSynced = [&](std::int64_t through) { synced = through; };
  events.onFrame = [&](const std::string&, const std::string*) {
    const std::lock_guard lock(m);
    syncedAtFrame.push_back(synced);
  };
  LoopbackTnc tnc;
  Recording recording(SourceOf(tnc), sink, events, {});
  FileHandle link = tnc.Accept();
  ASSERT_GE(link.get(), 0);
  // One frame at a time, each waited for, so the syncs are not merged into one.
  std::int64_t from = 0;
  for (std::size_t k = 0; k < frameEnds.size(); ++k) {
    const std::int64_t to = k + 1 < frameEnds.size() ? frameEnds[k] : static_cast<std::int64_t>(sent.size());
    ASSERT_EQ(::send(link.get(), sent.data() + from, to - from, MSG_NOSIGNAL), to - from);
    from = to;
    ASSERT_TRUE(WaitFor([&] {
      const std::lock_guard lock(m);
      return syncedAtFrame.size() == k + 1;
    }));
  }
  const RecordResult& r = recording.Stop();
  EXPECT_EQ(r.bytes, static_cast<std::int64_t>(sent.size()));
  for (std::size_t k = 0; k < frameEnds.size(); ++k) {
    EXPECT_GE(syncedAtFrame[k], frameEnds[k]) << "frame " << k + 1 << " reported before the disk held it";
  }
  EXPECT_EQ(Slurp(dir_ / "pass.kiss"), sent);
}

// A TNC that takes each connection and drops it at once: the pause doubles
// to its cap; a connection that brings a whole frame starts it over; one that
// brings only part of a frame does not.
TEST_F(KissRecorderTest, PauseGrowsToItsCapUntilAFrameComesThrough) {
  const std::string frame = Slurp(kFixtures / "capture-a.kiss").substr(0, 26);  // FEND ... FEND
  ASSERT_EQ(frame.back(), '\xC0');
  const struct {
    std::string sends;  // what the TNC sends on this connection before it closes it
    int pause;          // the pause announced when it is gone
  } connections[] = {
      {"", 20}, {"", 40}, {"", 80}, {"", 80}, {"", 80}, {frame, 20}, {"", 40}, {std::string("\xC0\x00\xA8", 3), 80},
      {"", 80},
  };

  CaptureSink sink = OpenSink(dir_ / "pass.kiss");
  std::mutex m;
  std::vector<int> pauses;
  RecordEvents events;
  events.onNotice = [&](const RecordNotice& n) {
    const std::lock_guard lock(m);
    if (n.kind == RecordNotice::Kind::Retrying) pauses.push_back(n.pauseMs);
  };
  LoopbackTnc tnc;
  Recording recording(SourceOf(tnc), sink, events, {.firstPauseMs = 20, .maxPauseMs = 80});
  std::vector<int> expected;
  for (const auto& c : connections) {
    FileHandle link = tnc.Accept();
    ASSERT_GE(link.get(), 0);
    if (!c.sends.empty()) {
      ASSERT_EQ(::send(link.get(), c.sends.data(), c.sends.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.sends.size()));
    }
    link.reset();
    expected.push_back(c.pause);
    ASSERT_TRUE(WaitFor([&] {
      const std::lock_guard lock(m);
      return pauses.size() == expected.size();
    }));
  }
  recording.Stop();
  EXPECT_EQ(pauses, expected);
}

// The first open takes the file; a second, by the same name or another one
// of the same file, is refused while the first holds it, and not after.
TEST_F(KissRecorderTest, OneRecordingAtATimeOwnsTheFile) {
  const fs::path file = dir_ / "pass.kiss";
  std::optional<CaptureSink> first(OpenSink(file));
  fs::create_hard_link(file, dir_ / "link.kiss");
  for (const fs::path& name : {file, dir_ / "link.kiss", dir_ / "." / "pass.kiss"}) {
    auto second = CaptureSink::Open(name.string());
    ASSERT_TRUE(std::holds_alternative<CaptureOpenError>(second)) << name;
    EXPECT_EQ(std::get<CaptureOpenError>(second).kind, CaptureOpenErrorKind::Locked);
    EXPECT_EQ(std::get<CaptureOpenError>(second).reason, "another recording is writing this file");
  }
  first.reset();
  auto again = CaptureSink::Open(file.string());
  ASSERT_TRUE(std::holds_alternative<CaptureSink>(again));
  // Made by the first open, the file is not the second one's to remove.
  EXPECT_FALSE(std::get<CaptureSink>(again).RemoveIfUnused());
  EXPECT_TRUE(fs::exists(file));
}

// A pass that brought nothing leaves no file behind; a file that was there
// before stays, and so does one the pass wrote to.
TEST_F(KissRecorderTest, OnlyAnEmptyFileThisOpenMadeIsRemovedAgain) {
  struct Case {
    const char* name;
    bool there;
    ByteString appended;
    bool removed;
  };
  const Case cases[] = {
      {"new.kiss", false, {}, true},
      {"there.kiss", true, {}, false},
      {"written.kiss", false, {0xC0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / c.name;
    if (c.there) Spit(file, "");
    CaptureSink sink = OpenSink(file);
    if (!c.appended.empty()) {
      ASSERT_EQ(sink.Append(c.appended, -1), CaptureSink::Put::Done);
    }
    EXPECT_EQ(sink.RemoveIfUnused(), c.removed);
    EXPECT_EQ(fs::exists(file), !c.removed);
  }
}

// A recording appends only to a capture (or an empty or new file): KISS
// bytes after a WOD file would read as thousands of bogus records.
TEST_F(KissRecorderTest, OnlyACaptureIsAddedTo) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> refusal;
  };
  const std::string wod = Slurp(kFixtures / "orbit-a.wod");
  const Case cases[] = {
      {"orbit.wod", wod, "this is a WOD file, not a capture; nothing was added to it"},
      {"notes.txt", "pass notes\n", "this file holds something other than a KISS capture; nothing was added to it"},
      // Its reader would take the KISS bytes for bad lines.
      {"pass.txt", "2024-03-10 09:53:03|A8989A924040E0A4AA88829682E103F0\n",
       "this is a frame archive, not a KISS capture; nothing was added to it"},
      {"earlier.kiss", Slurp(kFixtures / "capture-a.kiss"), std::nullopt},
      {"empty.kiss", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / c.name;
    Spit(file, c.bytes);
    auto opened = CaptureSink::Open(file.string());
    if (c.refusal) {
      ASSERT_TRUE(std::holds_alternative<CaptureOpenError>(opened));
      EXPECT_EQ(std::get<CaptureOpenError>(opened).kind, CaptureOpenErrorKind::NotACapture);
      EXPECT_EQ(std::get<CaptureOpenError>(opened).reason, *c.refusal);
    } else {
      EXPECT_TRUE(std::holds_alternative<CaptureSink>(opened));
    }
    EXPECT_EQ(Slurp(file), c.bytes);
  }
}

// A socket bound to a port and connected to that same port meets itself;
// a connection to a listener does not.
TEST(KissLink, SelfConnectionIsTold) {
  FileHandle self(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(self.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::getsockname(self.get(), reinterpret_cast<sockaddr*>(&a), &len), 0);
  ASSERT_EQ(::connect(self.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_TRUE(ConnectedToItself(self.get()));

  LoopbackTnc tnc;
  LinkOpen link = OpenKissSource(SourceOf(tnc), -1);
  ASSERT_GE(link.fd.get(), 0) << link.reason;
  EXPECT_FALSE(ConnectedToItself(link.fd.get()));
}

}  // namespace
}  // namespace pindaro
