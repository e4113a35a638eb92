// The archive kept as data arrives: what the loaded data takes is archived on
// the writer's own thread, files by their content and passes frame by frame,
// and an archive that cannot be opened is said once and costs nothing else.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <variant>

#include "archive/archive_writer.h"
#include "archive/pending_imports.h"
#include "archive/sqlite_archive.h"
#include "core/shared_state.h"
#include "record_harness.h"
#include "test_files.h"
#include "tlm/ax25_frame.h"
#include "tlm/capture_reader.h"
#include "tlm/kiss_decoder.h"
#include "tlm/kiss_encoder.h"
#include "wod/wod_reader.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;

class ArchiveWriterTest : public testing::TempDirTest {
 protected:
  ArchiveWriter::OpenFn OpenAt(const fs::path& path) {
    return [path] { return OpenSqliteArchive(path.string()); };
  }
  std::vector<ArchiveSourceSummary> Sources(const fs::path& path) {
    auto opened = OpenSqliteArchive(path.string());
    if (auto* e = std::get_if<ArchiveError>(&opened)) {
      ADD_FAILURE() << e->text;
      return {};
    }
    auto sources = std::get<std::unique_ptr<ArchiveStore>>(opened)->Sources();
    return std::get<std::vector<ArchiveSourceSummary>>(sources);
  }
  // Every frame kept, with its earliest receive time.
  std::vector<std::pair<ByteString, std::optional<std::int64_t>>> Frames(const fs::path& path) {
    std::vector<std::pair<ByteString, std::optional<std::int64_t>>> frames;
    auto opened = OpenSqliteArchive(path.string());
    EXPECT_FALSE(std::get<std::unique_ptr<ArchiveStore>>(opened)->ReadFrames({}, [&](const ArchiveFrame& f) {
      frames.emplace_back(ByteString(f.bytes.begin(), f.bytes.end()), f.receivedMs);
      return true;
    }));
    return frames;
  }
  // A pass of `count` frames (no RUDAK telemetry, so of no time of their
  // own), frame k received at kFirstMs + k; its capture holds each after its
  // receive-time marker.
  static constexpr std::int64_t kFirstMs = 1'700'000'000'000;
  static std::vector<ByteString> PassFrames(int count) {
    std::vector<ByteString> frames;
    for (int k = 0; k < count; ++k) {
      ByteString f;
      AppendAx25Address(f, "CQ", 0xE0);
      AppendAx25Address(f, "DL0ABC", 0x61);
      f.insert(f.end(), {0x03, 0xF0, static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)});
      frames.push_back(std::move(f));
    }
    return frames;
  }
  static void WriteCapture(const fs::path& path, const std::vector<ByteString>& frames) {
    ByteString out{kFend};
    for (std::size_t k = 0; k < frames.size(); ++k) {
      ByteString marker;
      for (int b = 7; b >= 0; --b)
        marker.push_back(static_cast<std::uint8_t>((kFirstMs + static_cast<std::int64_t>(k)) >> (8 * b)));
      AppendKissFrame(out, marker, kReceiveTimeCommand);
      AppendKissFrame(out, frames[k]);
    }
    testing::Spit(path, std::string(out.begin(), out.end()));
  }
  static HeardFrames Heard(const std::vector<ByteString>& frames, std::size_t from, std::size_t to) {
    HeardFrames heard;
    for (std::size_t k = from; k < to; ++k) heard.Add(frames[k], std::nullopt, kFirstMs + static_cast<std::int64_t>(k));
    return heard;
  }
  // What the archive should hold of the pass: every frame, each once, at its receive time.
  static std::vector<std::pair<ByteString, std::optional<std::int64_t>>> Kept(const std::vector<ByteString>& frames) {
    std::vector<std::pair<ByteString, std::optional<std::int64_t>>> kept;
    for (std::size_t k = 0; k < frames.size(); ++k)
      kept.emplace_back(frames[k], kFirstMs + static_cast<std::int64_t>(k));
    return kept;
  }
  // What the writer said, from its thread.
  struct Said {
    std::mutex lock;
    std::vector<std::string> unavailable, failed, behind;
  };
  ArchiveWriter::Events Tell(Said& said) {
    return {.unavailable =
                [&said](const std::string& why) {
                  const std::lock_guard<std::mutex> hold(said.lock);
                  said.unavailable.push_back(why);
                },
            .failed =
                [&said](const std::string& why) {
                  const std::lock_guard<std::mutex> hold(said.lock);
                  said.failed.push_back(why);
                },
            .behind =
                [&said](const std::string& what) {
                  const std::lock_guard<std::mutex> hold(said.lock);
                  said.behind.push_back(what);
                }};
  }
};

// A WOD file and a capture loaded are archived by their absolute paths, each
// with what it brought; loading one again adds no second source.
TEST_F(ArchiveWriterTest, FilesLoadedAreArchived) {
  const fs::path data(PINDARO_TEST_DATA_DIR);
  const fs::path archive = dir_ / "archive.sqlite";
  Said said;
  ArchiveWriter writer(OpenAt(archive), Tell(said));
  LoadedData loaded;
  loaded.hook = &writer;
  for (int twice = 0; twice < 2; ++twice) {
    CommitWodFile(loaded, std::get<WodFile>(ReadWodFile((data / "orbit-a.wod").string())),
                  (data / "orbit-a.wod").string());
    CommitCaptureFile(loaded, ReadCaptureFile((data / "capture-a.kiss").string()).file,
                      (data / "capture-a.kiss").string());
  }
  writer.WaitIdle();
  const auto sources = Sources(archive);
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].kind, ArchiveSourceKind::Wod);
  EXPECT_EQ(sources[0].name, (data / "orbit-a.wod").lexically_normal().string());
  EXPECT_EQ(sources[0].count, 12);
  // Its frames 1 and 3 are one frame, heard once (no receive time tells them apart).
  EXPECT_EQ(sources[1].kind, ArchiveSourceKind::Capture);
  EXPECT_EQ(sources[1].count, 3);
  // The loaded data is what the files gave, archive or not.
  EXPECT_EQ(loaded.gRecordCount(), 4);
  EXPECT_TRUE(said.failed.empty() && said.unavailable.empty());
}

// A pass's frames are archived as heard, every one (a frame that is no RUDAK
// telemetry too), under the live source its capture names, with the receive
// times; they are committed without waiting for the pass to end.
TEST_F(ArchiveWriterTest, FramesOfAPassAreCommittedAsTheyCome) {
  const fs::path archive = dir_ / "archive.sqlite";
  const std::string pass = (dir_ / "pass.kiss").string();
  Said said;
  ArchiveWriter writer(OpenAt(archive), Tell(said));
  LoadedData loaded;
  loaded.hook = &writer;
  TakeBatch(loaded, DataBatch{.kind = DataBatch::Kind::PassBegun, .path = pass});
  for (std::uint8_t b = 1; b <= 3; ++b) {
    DataBatch batch{.kind = DataBatch::Kind::PassFrames, .path = pass};
    batch.heard.Add(ByteString{0x82, 0xA0, b, 0x03, 0xF0}, b == 1 ? std::optional<std::int64_t>(7) : std::nullopt,
                    b == 2 ? std::optional<std::int64_t>(5000) : std::nullopt);
    TakeBatch(loaded, std::move(batch));
  }
  writer.WaitIdle();
  const auto sources = Sources(archive);
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].kind, ArchiveSourceKind::Live);
  EXPECT_EQ(sources[0].name, pass);
  EXPECT_EQ(sources[0].count, 3);
  EXPECT_EQ(sources[0].first, 7);
  EXPECT_TRUE(said.failed.empty() && said.unavailable.empty());
}

// The archive on a file, telling how many frames each commit kept; each frame
// takes the writer a second of the clock given.
class TimedStore final : public ArchiveStore {
 public:
  TimedStore(std::unique_ptr<ArchiveStore> inner, std::atomic<std::int64_t>& clockMs, std::vector<int>& commits,
             std::function<void()> onFrame = {})
      : inner_(std::move(inner)), clockMs_(clockMs), commits_(commits), onFrame_(std::move(onFrame)) {}
  std::optional<ArchiveError> Begin() override {
    added_ = 0;
    return inner_->Begin();
  }
  std::optional<ArchiveError> Commit() override {
    commits_.push_back(added_);
    return inner_->Commit();
  }
  void Rollback() override { inner_->Rollback(); }
  std::variant<std::int64_t, ArchiveError> Source(ArchiveSourceKind kind, const std::string& name,
                                                  std::int64_t nowMs) override {
    return inner_->Source(kind, name, nowMs);
  }
  std::variant<ArchiveAdded, ArchiveError> AddWodRecord(std::int64_t source, std::int64_t time, ByteView channels,
                                                        ByteView counts) override {
    return inner_->AddWodRecord(source, time, channels, counts);
  }
  std::variant<ArchiveAdded, ArchiveError> AddFrame(std::int64_t source, ByteView frame,
                                                    std::optional<std::int64_t> frameTime,
                                                    std::optional<std::int64_t> receivedMs) override {
    ++added_;
    clockMs_ += 1000;
    if (onFrame_) onFrame_();
    return inner_->AddFrame(source, frame, frameTime, receivedMs);
  }
  std::variant<ByteString, ArchiveError> WholeDigest(ArchiveSourceKind kind, const std::string& name) override {
    return inner_->WholeDigest(kind, name);
  }
  std::optional<ArchiveError> SetWholeDigest(std::int64_t source, ByteView digest) override {
    return inner_->SetWholeDigest(source, digest);
  }
  std::variant<std::vector<ArchiveSourceSummary>, ArchiveError> Sources() override { return inner_->Sources(); }
  std::variant<ArchiveSourceSummary, ArchiveError> SourceOf(std::int64_t id) override { return inner_->SourceOf(id); }
  std::optional<ArchiveError> ReadWodRecords(const ArchiveSpan& span, const WodRecordReader& reader) override {
    return inner_->ReadWodRecords(span, reader);
  }
  std::optional<ArchiveError> ReadFrames(const ArchiveSpan& span, const FrameReader& reader) override {
    return inner_->ReadFrames(span, reader);
  }
  std::optional<ArchiveError> ReadBuckets(ChannelKey key, std::int64_t width, const ArchiveSpan& span,
                                          const BucketReader& reader) override {
    return inner_->ReadBuckets(key, width, span, reader);
  }

 private:
  std::unique_ptr<ArchiveStore> inner_;
  std::atomic<std::int64_t>& clockMs_;
  std::vector<int>& commits_;
  std::function<void()> onFrame_;
  int added_ = 0;
};

// Frames that keep coming are committed at least every second, never held in
// one transaction until they stop: what a kill loses stays within a second.
TEST_F(ArchiveWriterTest, FramesThatKeepComingAreCommittedEverySecond) {
  const fs::path archive = dir_ / "archive.sqlite";
  std::atomic<std::int64_t> clockMs{0};
  std::vector<int> commits;
  std::promise<void> queued;
  Said said;
  {
    // The archive opens once every batch is waiting: they are written as one run.
    ArchiveWriter writer(
        [&]() -> std::variant<std::unique_ptr<ArchiveStore>, ArchiveError> {
          queued.get_future().wait();
          auto opened = OpenSqliteArchive(archive.string());
          if (auto* e = std::get_if<ArchiveError>(&opened)) return *e;
          return std::make_unique<TimedStore>(std::get<std::unique_ptr<ArchiveStore>>(std::move(opened)), clockMs,
                                              commits);
        },
        Tell(said), {.wallMs = {}, .steadyMs = [&clockMs] { return clockMs.load(); }});
    for (std::uint8_t b = 1; b <= 3; ++b) {
      HeardFrames heard;
      heard.Add(ByteString{0x82, 0xA0, b, 0x03, 0xF0}, std::nullopt, std::nullopt);
      writer.AddFrames((dir_ / "pass.kiss").string(), std::move(heard));
    }
    queued.set_value();
    writer.WaitIdle();
  }
  EXPECT_EQ(std::accumulate(commits.begin(), commits.end(), 0), 3);
  EXPECT_EQ(*std::max_element(commits.begin(), commits.end()), 1);
  EXPECT_TRUE(said.failed.empty() && said.unavailable.empty());
}

// A pass that outruns the bound of what may wait is said once and queued no
// more (a batch of it alone that fits, too), nothing of it is lost: the list
// beside the archive names it at once, and when it ends its capture is
// imported whole. What was kept of it before is kept once, and every frame
// has the receive time of its capture's marker.
TEST_F(ArchiveWriterTest, APassThatOutrunsTheArchiveIsTakenFromItsCapture) {
  const fs::path archive = dir_ / "archive.sqlite";
  const std::string pass = (dir_ / "pass.kiss").string();
  const std::string list = PendingListOf(archive.string());
  const std::vector<ByteString> frames = PassFrames(6);
  WriteCapture(pass, frames);
  Said said;
  const std::size_t room = 2 * (frames[0].size() + ArchiveWriter::kFrameCost);
  ArchiveWriter writer(OpenAt(archive), Tell(said), {}, {.queueBytes = room, .pendingList = list});
  writer.AddFrames(pass, Heard(frames, 0, 2));
  writer.WaitIdle();
  writer.AddFrames(pass, Heard(frames, 2, 5));
  writer.AddFrames(pass, Heard(frames, 5, 6));
  writer.WaitIdle();
  EXPECT_EQ(Frames(archive).size(), 2u);
  EXPECT_EQ(ReadPendingImports(list), (std::vector<PendingImport>{{.pass = true, .path = pass}}));
  writer.PassEnded(pass);
  writer.WaitIdle();
  EXPECT_TRUE(Frames(archive) == Kept(frames));
  const auto sources = Sources(archive);
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].kind, ArchiveSourceKind::Live);
  EXPECT_EQ(sources[0].count, 6);
  EXPECT_FALSE(fs::exists(list));
  ASSERT_EQ(said.behind.size(), 1u);
  EXPECT_NE(said.behind[0].find(pass), std::string::npos) << said.behind[0];
  EXPECT_TRUE(said.failed.empty());
}

// The end does not wait for a backlog: the writer stops a thousand frames or
// so into a batch, commits them, and lists the rest of the pass and a file
// not yet imported beside the archive; the next start imports them, and the
// archive holds every frame once.
TEST_F(ArchiveWriterTest, AnEndWithABacklogIsCaughtUpAtTheNextStart) {
  const fs::path archive = dir_ / "archive.sqlite";
  const std::string pass = (dir_ / "pass.kiss").string();
  const std::string wod = (fs::path(PINDARO_TEST_DATA_DIR) / "orbit-a.wod").lexically_normal().string();
  const std::string list = PendingListOf(archive.string());
  const std::vector<ByteString> frames = PassFrames(3000);
  WriteCapture(pass, frames);
  Said said;
  {
    std::atomic<std::int64_t> clockMs{0};
    std::vector<int> commits;
    std::atomic<ArchiveWriter*> ending{nullptr};
    std::promise<void> queued;
    // The end comes with the batch's first frame.
    ArchiveWriter writer(
        [&]() -> std::variant<std::unique_ptr<ArchiveStore>, ArchiveError> {
          queued.get_future().wait();
          auto opened = OpenSqliteArchive(archive.string());
          if (auto* e = std::get_if<ArchiveError>(&opened)) return *e;
          return std::make_unique<TimedStore>(std::get<std::unique_ptr<ArchiveStore>>(std::move(opened)), clockMs,
                                              commits, [&ending] { ending.load()->Stop(); });
        },
        Tell(said), {}, {.pendingList = list});
    ending = &writer;
    writer.AddFrames(pass, Heard(frames, 0, 2000));
    writer.AddFrames(pass, Heard(frames, 2000, 3000));
    writer.ImportFile(wod);
    queued.set_value();
    writer.WaitIdle();
  }
  EXPECT_LT(Frames(archive).size(), 2000u);
  EXPECT_EQ(ReadPendingImports(list),
            (std::vector<PendingImport>{{.pass = true, .path = pass}, {.pass = false, .path = wod}}));
  {
    ArchiveWriter writer(OpenAt(archive), Tell(said), {}, {.pendingList = list});
    writer.WaitIdle();
  }
  EXPECT_TRUE(Frames(archive) == Kept(frames)) << Frames(archive).size();
  const auto sources = Sources(archive);
  ASSERT_EQ(sources.size(), 2u) << said.failed.size();
  EXPECT_EQ(sources[0].count, 3000);
  EXPECT_EQ(sources[1].name, wod);
  EXPECT_EQ(sources[1].count, 12);
  EXPECT_FALSE(fs::exists(list));
  EXPECT_TRUE(said.failed.empty() && said.behind.empty());
}

// An archive that is no archive: said once, whatever comes after, and every
// file and frame handed over is let go without a word more.
TEST_F(ArchiveWriterTest, AnArchiveThatCannotBeOpenedIsSaidOnce) {
  const fs::path archive = dir_ / "archive.sqlite";
  testing::Spit(archive, std::string(4096, 'x'));
  Said said;
  {
    ArchiveWriter writer(OpenAt(archive), Tell(said));
    writer.ImportFile((fs::path(PINDARO_TEST_DATA_DIR) / "orbit-a.wod").string());
    HeardFrames heard;
    heard.Add(ByteString{0x82, 0xA0, 0x01, 0x03, 0xF0}, std::nullopt, std::nullopt);
    writer.AddFrames((dir_ / "pass.kiss").string(), std::move(heard));
    writer.WaitIdle();
  }
  ASSERT_EQ(said.unavailable.size(), 1u);
  EXPECT_NE(said.unavailable[0].find("not a Pindaro archive"), std::string::npos) << said.unavailable[0];
  EXPECT_TRUE(said.failed.empty());
  EXPECT_EQ(testing::Slurp(archive), std::string(4096, 'x'));
}

// A file that cannot be archived is said, and the next one still is.
TEST_F(ArchiveWriterTest, AFileThatFailsLeavesTheNextOne) {
  const fs::path archive = dir_ / "archive.sqlite";
  Said said;
  ArchiveWriter writer(OpenAt(archive), Tell(said));
  writer.ImportFile((dir_ / "missing.wod").string());
  writer.ImportFile((fs::path(PINDARO_TEST_DATA_DIR) / "orbit-b.wod").string());
  writer.WaitIdle();
  ASSERT_EQ(said.failed.size(), 1u);
  EXPECT_NE(said.failed[0].find("missing.wod was not archived"), std::string::npos) << said.failed[0];
  EXPECT_EQ(Sources(archive).size(), 1u);
}

// An unattended station: the tool records a pass and keeps it in the archive
// as it comes. The frames are committed while the recording runs, and a kill
// that gives it no chance to finish leaves the archive whole, with them.
TEST_F(ArchiveWriterTest, RecordKeepsThePassThroughAKill) {
  const fs::path archive = dir_ / "a.sqlite";
  const fs::path pass = dir_ / "pass.kiss";
  testing::LoopbackTnc tnc;
  testing::Child child(dir_, {"record", tnc.Address(), pass.string(), "--archive", archive.string()});
  ASSERT_TRUE(child.started());
  FileHandle link = tnc.Accept();
  ASSERT_GE(link.get(), 0) << child.Err();
  ASSERT_TRUE(testing::SendAll(link.get(), testing::Slurp(fs::path(PINDARO_TEST_DATA_DIR) / "capture-a.kiss")));
  // Looked at from another connection while the tool runs, once the tool
  // has made the archive (a reader that came first would make it too).
  auto made = [&] {
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open_v2(archive.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* tables = nullptr;
    const bool any = opened &&
                     sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &tables, nullptr) == SQLITE_OK &&
                     sqlite3_step(tables) == SQLITE_ROW && sqlite3_column_int(tables, 0) > 0;
    sqlite3_finalize(tables);
    sqlite3_close(db);
    return any;
  };
  auto kept = [&] {
    if (!made()) return std::int64_t{0};
    const auto sources = Sources(archive);
    return sources.empty() ? std::int64_t{0} : sources[0].count;
  };
  ASSERT_TRUE(testing::WaitFor([&] { return kept() == 3; })) << child.Err();
  ::kill(child.pid(), SIGKILL);
  ASSERT_NE(child.Wait(), -1);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(archive.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);
  const auto sources = Sources(archive);
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].kind, ArchiveSourceKind::Live);
  EXPECT_EQ(sources[0].name, fs::absolute(pass).lexically_normal().string());
  EXPECT_EQ(sources[0].count, 3);
}

}  // namespace
}  // namespace pindaro
