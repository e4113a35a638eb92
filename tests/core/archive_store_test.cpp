// The telemetry archive on a real SQLite file: what it keeps once, what it
// refuses to touch, and the tool's import and list over it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <variant>

#include "archive/sqlite_archive.h"
#include "test_files.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using testing::Slurp;
using testing::Spit;

std::unique_ptr<ArchiveStore> Open(const fs::path& path) {
  auto opened = OpenSqliteArchive(path.string());
  if (auto* e = std::get_if<ArchiveError>(&opened)) {
    ADD_FAILURE() << e->text;
    return nullptr;
  }
  return std::get<std::unique_ptr<ArchiveStore>>(std::move(opened));
}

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
  std::unique_ptr<ArchiveStore> writers[] = {Open(path), Open(path)};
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

TEST_F(ArchiveStoreTest, RefusesANewerArchiveAndLeavesItAsItIs) {
  const fs::path path = dir_ / "archive.sqlite";
  ASSERT_TRUE(Open(path));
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
  EXPECT_EQ(std::get<ArchiveError>(opened).text,
            path.string() + ": the archive is of version 9, newer than this program's " +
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
}

}  // namespace
}  // namespace pindaro
