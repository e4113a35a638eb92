// The telemetry archive on a real SQLite file: what it keeps once, what it
// refuses to touch, and the tool's import and list over it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <tuple>
#include <variant>

#include "archive/content_digest.h"
#include "archive/sqlite_archive.h"
#include "archive_files.h"
#include "test_files.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using testing::OpenArchive;
using testing::Slurp;
using testing::Spit;

class ArchiveStoreTest : public testing::TempDirTest {};

// Each step is a batch of its own, by one of two writers on the same file.
struct Step {
  const char* what;
  int writer;
  const char* source;
  bool frame;
  std::int64_t time;    // a record's time; a frame's own time
  ByteString channels;  // a record's channel list
  ByteString bytes;     // a record's counts; a frame's bytes
  std::optional<std::int64_t> receivedMs;
  ArchiveAdded expected;
};

TEST_F(ArchiveStoreTest, KeepsEachRecordAndFrameOnceWithEveryReceipt) {
  const ByteString ids{0x1C, 0x3F};
  const ByteString frame{0x82, 0xA0, 0x64, 0x03, 0xF0, 0x10};
  const Step steps[] = {
      {"a new record", 0, "a.wod", false, 100, ids, {1, 0, 2, 0}, {}, ArchiveAdded::Added},
      {"the same record from another file", 0, "b.wod", false, 100, ids, {1, 0, 2, 0}, {}, ArchiveAdded::Kept},
      {"the same record by another writer", 1, "b.wod", false, 100, ids, {1, 0, 2, 0}, {}, ArchiveAdded::Kept},
      {"that time with another count", 0, "b.wod", false, 100, ids, {1, 0, 3, 0}, {}, ArchiveAdded::Conflict},
      {"those counts under another channel list",
       1,
       "a.wod",
       false,
       100,
       {0x1C, 0x40},
       {1, 0, 2, 0},
       {},
       ArchiveAdded::Added},
      {"a new frame", 0, "a.kiss", true, 7, {}, frame, {}, ArchiveAdded::Added},
      {"that frame heard by another station", 1, "b.kiss", true, 7, {}, frame, 5000, ArchiveAdded::Kept},
      {"that receipt again", 0, "b.kiss", true, 7, {}, frame, 5000, ArchiveAdded::Kept},
  };
  const fs::path path = dir_ / "archive.sqlite";
  std::unique_ptr<ArchiveStore> writers[] = {OpenArchive(path), OpenArchive(path)};
  ASSERT_TRUE(writers[0] && writers[1]);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ArchiveStore& store = *writers[s.writer];
    ASSERT_EQ(store.Begin(), std::nullopt);
    const auto kind = s.frame ? ArchiveSourceKind::Capture : ArchiveSourceKind::Wod;
    const std::int64_t source = std::get<std::int64_t>(store.Source(kind, s.source, 1));
    const auto added = s.frame ? store.AddFrame(source, s.bytes, s.time, s.receivedMs)
                               : store.AddWodRecord(source, s.time, s.channels, s.bytes);
    ASSERT_EQ(store.Commit(), std::nullopt);
    EXPECT_EQ(std::get<ArchiveAdded>(added), s.expected);
  }
  // What each source brought: its records, or its receipts of frames.
  const auto sources = std::get<std::vector<ArchiveSourceSummary>>(writers[0]->Sources());
  std::vector<std::pair<std::string, std::int64_t>> counts;
  for (const auto& s : sources) counts.emplace_back(s.name, s.count);
  EXPECT_EQ(counts, (std::vector<std::pair<std::string, std::int64_t>>{
                        {"a.wod", 2}, {"b.wod", 1}, {"a.kiss", 1}, {"b.kiss", 1}}));
}

// Frames handed in many at once are judged as they are one by one: a frame
// again within the batch and across its chunks is kept once, each receipt
// recorded once, an earlier receipt moves a frame without its own time back,
// and each source tallies its receipts and span alike.
TEST_F(ArchiveStoreTest, FramesOfOneBatchAreJudgedAsOneByOne) {
  std::vector<ByteString> distinct;
  for (int i = 0; i < 300; ++i)
    distinct.push_back({0x82, 0xA0, 0x64, 0x03, 0xF0, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)});
  std::vector<ArchiveFrameIn> frames;
  for (int k = 0; k < 700; ++k) {
    const int i = k / 2 * 37 % 300;  // twice in a row, and again some hundreds later
    frames.push_back({distinct[static_cast<std::size_t>(i)],
                      i % 3 == 0 ? std::optional<std::int64_t>(1000 + i) : std::nullopt,
                      k % 5 == 0 ? std::nullopt : std::optional<std::int64_t>(900'000 - 3 * k)});
  }
  frames.insert(frames.end(), frames.begin(), frames.begin() + 20);  // the same receipts again
  struct Kept {
    std::vector<ArchiveAdded> added;
    std::vector<std::tuple<ByteString, std::optional<std::int64_t>, std::optional<std::int64_t>, std::int64_t>> read;
    std::vector<std::tuple<std::int64_t, std::optional<std::int64_t>, std::optional<std::int64_t>>> sources;
  };
  // The first hundred one by one in a batch of their own, then the rest
  // from another source, at once or one by one.
  const auto keep = [&](const fs::path& path, bool atOnce) {
    Kept kept;
    std::unique_ptr<ArchiveStore> store = OpenArchive(path);
    for (const auto& [name, from, to] : {std::tuple{"a", 0, 100}, std::tuple{"b", 100, 720}}) {
      EXPECT_EQ(store->Begin(), std::nullopt);
      const std::int64_t source = std::get<std::int64_t>(store->Source(ArchiveSourceKind::Live, name, 1));
      const std::span<const ArchiveFrameIn> part(frames.begin() + from, frames.begin() + to);
      std::vector<ArchiveAdded> added;
      if (atOnce && from > 0) {
        EXPECT_EQ(store->AddFrames(source, part, added), std::nullopt);
      } else {
        for (const ArchiveFrameIn& f : part)
          added.push_back(std::get<ArchiveAdded>(store->AddFrame(source, f.bytes, f.frameTime, f.receivedMs)));
      }
      kept.added.insert(kept.added.end(), added.begin(), added.end());
      EXPECT_EQ(store->Commit(), std::nullopt);
    }
    EXPECT_EQ(store->ReadFrames({},
                                [&](const ArchiveFrame& f) {
                                  kept.read.emplace_back(ByteString(f.bytes.begin(), f.bytes.end()), f.frameTime,
                                                         f.receivedMs, f.placeMs);
                                  return true;
                                }),
              std::nullopt);
    // Held here: a loop over what std::get hands back would outlive the variant.
    const auto sources = store->Sources();
    for (const auto& s : std::get<std::vector<ArchiveSourceSummary>>(sources))
      kept.sources.emplace_back(s.count, s.first, s.last);
    return kept;
  };
  const Kept oneByOne = keep(dir_ / "one.sqlite", false);
  const Kept atOnce = keep(dir_ / "many.sqlite", true);
  EXPECT_EQ(std::ranges::count(oneByOne.added, ArchiveAdded::Added), 300);
  EXPECT_TRUE(atOnce.added == oneByOne.added);
  EXPECT_TRUE(atOnce.read == oneByOne.read);
  EXPECT_EQ(atOnce.sources, oneByOne.sources);
}

// Whatever order the times come in, however many records share one and
// however many a batch holds, each record is judged against everything the
// archive keeps, by either writer, and everything its batch added before it.
TEST_F(ArchiveStoreTest, JudgesEachRecordOfLargeBatchesAgainstAllKept) {
  struct Case {
    const char* what;
    std::int64_t (*time)(int k);
    int records;
  };
  const Case cases[] = {
      {"many records of one time", [](int) { return std::int64_t{500}; }, 9000},
      {"times going back", [](int k) { return std::int64_t{100000} - 3 * k; }, 9000},
      {"more records than a batch remembers", [](int k) { return std::int64_t{k}; }, 70000},
      {"times back and forth", [](int k) { return std::int64_t{k} * 7919 % 6000; }, 12000},
  };
  const ByteString ids{0x1C, 0x3F};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir_ / (std::to_string(&c - cases) + ".sqlite");
    std::unique_ptr<ArchiveStore> writers[] = {OpenArchive(path), OpenArchive(path)};
    ASSERT_TRUE(writers[0] && writers[1]);
    std::map<std::int64_t, std::set<ByteString>> kept;  // what the rule keeps
    // The same records by the other writer, then by it with other counts, then
    // those by the first writer, which must not go by what it knew before.
    for (const auto& [writer, shift] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 1}}) {
      ArchiveStore& store = *writers[writer];
      ASSERT_EQ(store.Begin(), std::nullopt);
      const std::int64_t source = std::get<std::int64_t>(store.Source(ArchiveSourceKind::Wod, "a.wod", 1));
      int wrong = 0;
      for (int k = 0; k < c.records; ++k) {
        const std::int64_t time = c.time(k);
        // Some the same, most not: one time has more rows than the archive is read at once.
        const ByteString counts{static_cast<std::uint8_t>((k + shift) % 4), 0, static_cast<std::uint8_t>(k / 8),
                                static_cast<std::uint8_t>(k / 2048)};
        std::set<ByteString>& at = kept[time];
        const ArchiveAdded expected = at.contains(counts) ? ArchiveAdded::Kept
                                      : at.empty()        ? ArchiveAdded::Added
                                                          : ArchiveAdded::Conflict;
        at.insert(counts);
        const auto added = store.AddWodRecord(source, time, ids, counts);
        ASSERT_TRUE(std::holds_alternative<ArchiveAdded>(added)) << std::get<ArchiveError>(added).text;
        if (std::get<ArchiveAdded>(added) != expected && wrong++ == 0)
          ADD_FAILURE() << "record " << k << " of pass " << writer << "/" << shift << " judged wrongly";
      }
      EXPECT_EQ(wrong, 0);
      ASSERT_EQ(store.Commit(), std::nullopt);
    }
  }
}

TEST_F(ArchiveStoreTest, RefusesANewerArchiveAndLeavesItAsItIs) {
  const fs::path path = dir_ / "archive.sqlite";
  ASSERT_TRUE(OpenArchive(path));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Written ahead: a reader never waits for a writer, and a kill mid-batch
  // leaves the last commit readable.
  sqlite3_stmt* mode = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
  sqlite3_finalize(mode);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE schema_version SET version = 9", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const std::string before = Slurp(path);
  auto opened = OpenSqliteArchive(path.string());
  ASSERT_TRUE(std::holds_alternative<ArchiveError>(opened));
  EXPECT_EQ(std::get<ArchiveError>(opened).text, path.string() +
                                                     ": the archive is of version 9, newer than this program's " +
                                                     std::to_string(kArchiveSchemaVersion) + "; it is left as it is");
  EXPECT_EQ(Slurp(path), before);
}

TEST_F(ArchiveStoreTest, RefusesAFileThatIsNoArchive) {
  const fs::path path = dir_ / "notes.sqlite";
  const std::string text(4096, 'x');
  Spit(path, text);
  auto opened = OpenSqliteArchive(path.string());
  ASSERT_TRUE(std::holds_alternative<ArchiveError>(opened));
  EXPECT_EQ(std::get<ArchiveError>(opened).text, path.string() + ": not a Pindaro archive (file is not a database)");
  EXPECT_EQ(Slurp(path), text);
}

struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// `env` is the environment's changes, as env(1) takes them.
CliRun RunCli(const fs::path& dir, const std::string& args, const std::string& env = "") {
  const std::string cli = (fs::path(PINDARO_BIN_DIR) / "pindaro-cli").string();
  const std::string command =
      "cd '" + dir.string() + "' && env " + env + " '" + cli + "' " + args + " >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir / "out.txt"), Slurp(dir / "err.txt")};
}

TEST_F(ArchiveStoreTest, CliImportsOnceTellsConflictsAndLists) {
  const fs::path data(PINDARO_TEST_DATA_DIR);
  fs::create_directory(dir_ / "in");
  fs::copy_file(data / "orbit-a.wod", dir_ / "in/orbit-a.wod");
  fs::copy_file(data / "capture-a.kiss", dir_ / "in/capture-a.kiss");
  // The same dump again, its last record's first count changed.
  std::string changed = Slurp(data / "orbit-a.wod");
  changed[changed.size() - 4] = static_cast<char>(changed[changed.size() - 4] ^ 1);
  Spit(dir_ / "changed.wod", changed);

  CliRun r = RunCli(dir_, "archive import in --archive a.sqlite");
  EXPECT_EQ(r.status, 0) << r.err;
  // Frames 1 and 3 of the capture are the same frame: kept once.
  EXPECT_EQ(r.out,
            "in/capture-a.kiss: 3 frames added, 1 already archived\n"
            "in/orbit-a.wod: 12 records added, 0 already archived\n");
  r = RunCli(dir_, "archive import in/orbit-a.wod changed.wod --archive a.sqlite");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "in/orbit-a.wod: nothing new: 12 records already archived\n"
            "changed.wod: 1 record added, 11 already archived, 1 conflict\n");
  // The capture's frames are of July: a range before it leaves it out.
  r = RunCli(dir_, "archive list --archive a.sqlite --to 1970-03-01T00:00:00Z");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string at = fs::canonical(dir_).string();
  EXPECT_EQ(r.out, "wod\t1970-01-02T01:00:10Z\t1970-01-02T01:11:10Z\t12\t" + at +
                       "/in/orbit-a.wod\n"
                       "wod\t1970-01-02T01:11:10Z\t1970-01-02T01:11:10Z\t1\t" +
                       at + "/changed.wod\n");
}

// A file taken whole is known again by its content alone: once it has grown
// or changed, it is read again.
TEST_F(ArchiveStoreTest, CliReadsAgainAFileThatChanged) {
  std::string wod = Slurp(fs::path(PINDARO_TEST_DATA_DIR) / "orbit-a.wod");
  Spit(dir_ / "pass.wod", wod);
  const std::size_t n = static_cast<std::uint8_t>(wod[10]);
  const std::size_t end = 11 + n + 12 * 2 * n;  // its 12 records; a few bytes follow
  const std::string grown = wod.substr(0, end) + wod.substr(end - 2 * n, 2 * n);
  std::string changed = grown;
  changed[changed.size() - 2] = static_cast<char>(changed[changed.size() - 2] ^ 1);
  const struct {
    std::string content;
    const char* summary;
  } steps[] = {
      {wod, "12 records added, 0 already archived"},
      {wod, "nothing new: 12 records already archived"},
      {grown, "1 record added, 12 already archived"},
      {changed, "1 record added, 12 already archived, 1 conflict"},
      {changed, "nothing new: 13 records already archived"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.summary);
    Spit(dir_ / "pass.wod", step.content);
    const CliRun r = RunCli(dir_, "archive import pass.wod --archive a.sqlite");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("pass.wod: ") + step.summary + "\n");
  }
  // Known without its rows: with them gone, the file still brings nothing new.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "a.sqlite").c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "DELETE FROM wod_records", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const CliRun r = RunCli(dir_, "archive import pass.wod --archive a.sqlite");
  EXPECT_EQ(r.out, "pass.wod: nothing new: 13 records already archived\n");
}

// One digest however the bytes come; another for any byte changed.
TEST(ContentDigest, IsOfTheBytesAloneHoweverTheyCome) {
  ByteString bytes(1000);
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(k * 37 + k / 256);
  ContentDigest whole;
  whole.Add(bytes);
  const ByteString digest = whole.Finish();
  for (const std::size_t piece : {1, 3, 15, 16, 17, 999}) {
    ContentDigest pieces;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      pieces.Add(ByteView(bytes).subspan(at, std::min(piece, bytes.size() - at)));
    EXPECT_EQ(pieces.Finish(), digest) << piece;
  }
  for (const std::size_t at : {0, 500, 999}) {
    ByteString other = bytes;
    other[at] ^= 1;
    ContentDigest changed;
    changed.Add(other);
    EXPECT_NE(changed.Finish(), digest) << at;
  }
  ContentDigest shorter;
  shorter.Add(ByteView(bytes).first(999));
  EXPECT_NE(shorter.Finish(), digest);
  // The standard SHA-256 of "abc", so that every build knows every archive's files.
  ContentDigest abc;
  abc.Add(ByteView(reinterpret_cast<const std::uint8_t*>("abc"), 3));
  const ByteString known = abc.Finish();
  std::string hex;
  for (const std::uint8_t b : known) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
  EXPECT_EQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(ArchiveStoreTest, CliKeepsItsArchiveInTheUsersDataFolder) {
  fs::copy_file(fs::path(PINDARO_TEST_DATA_DIR) / "orbit-a.wod", dir_ / "orbit-a.wod");
  const std::string home = "HOME='" + (dir_ / "home").string() + "'";
  for (const auto& [env, archive] :
       {std::pair{"XDG_DATA_HOME='" + (dir_ / "data").string() + "'", dir_ / "data/pindaro/archive.sqlite"},
        std::pair{"-u XDG_DATA_HOME " + home, dir_ / "home/.local/share/pindaro/archive.sqlite"}}) {
    SCOPED_TRACE(env);
    const CliRun r = RunCli(dir_, "archive import orbit-a.wod", env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "orbit-a.wod: 12 records added, 0 already archived\n");
    EXPECT_TRUE(fs::is_regular_file(archive));
  }
}

TEST_F(ArchiveStoreTest, CliRefusesWhatItCannotArchive) {
  Spit(dir_ / "not.sqlite", std::string(4096, 'x'));
  CliRun r = RunCli(dir_, "archive list --archive not.sqlite");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pindaro-cli: archive: not.sqlite: not a Pindaro archive (file is not a database)\n");
  // Listing makes no archive where there is none.
  r = RunCli(dir_, "archive list --archive none.sqlite");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pindaro-cli: none.sqlite: no archive here yet; archive import makes one\n");
  EXPECT_FALSE(fs::exists(dir_ / "none.sqlite"));
  r = RunCli(dir_, "archive import missing.wod --archive a.sqlite");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pindaro-cli: missing.wod: No such file or directory\n");
  EXPECT_EQ(RunCli(dir_, "archive frobnicate --archive a.sqlite").status, 2);
  // A folder that is not there is not made for an archive named by --archive.
  fs::copy_file(fs::path(PINDARO_TEST_DATA_DIR) / "orbit-a.wod", dir_ / "orbit-a.wod");
  r = RunCli(dir_, "archive import orbit-a.wod --archive none/a.sqlite");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "pindaro-cli: archive: none/a.sqlite: the archive cannot be opened (unable to open database file); its "
            "folder must exist and be writable, and the archive readable and writable\n");
}

}  // namespace
}  // namespace pindaro
