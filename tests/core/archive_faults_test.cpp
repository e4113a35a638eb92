// The archive where the world gets in its way: damaged, cut short, held by
// another program, on a full disk, not writable, written by two imports at
// once, killed mid-import. Each says what is wrong and what to do, and keeps
// what was committed readable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "archive/archive_import.h"
#include "archive/sqlite_archive.h"
#include "record_harness.h"
#include "test_files.h"
#include "unprivileged.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Slurp;
using testing::Spit;

// A WOD file of `records` records of `channels` channels, a minute apart from
// `start`; `seed` makes the counts.
std::string WodBytes(std::int64_t start, int records, int channels, unsigned seed) {
  std::string bytes;
  for (int b = 0; b < 4; ++b) bytes += static_cast<char>(start >> (8 * b));
  bytes += std::string(4, '\0') + '\x3C' + '\0' + static_cast<char>(channels);
  for (int c = 0; c < channels; ++c) bytes += static_cast<char>(c);
  for (int k = 0; k < records; ++k)
    for (int c = 0; c < channels; ++c) {
      const unsigned count = (seed * 2654435761U + static_cast<unsigned>(k * 31 + c)) % 4096;
      bytes += static_cast<char>(count & 0xFF);
      bytes += static_cast<char>(count >> 8);
    }
  return bytes;
}

// Runs an SQL query on the file with a connection of its own; its first
// column, or the error.
std::string Query(const fs::path& archive, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(archive.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    out = std::string("cannot open: ") + sqlite3_errmsg(db);
  } else {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    else
      out = sqlite3_errmsg(db);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

// The first error an import of `file` into the archive meets, opening it or
// importing; empty when it imports.
std::string ImportError(const fs::path& archive, const fs::path& file, const SqliteArchiveLimits& limits = {}) {
  auto opened = OpenSqliteArchive(archive.string(), limits);
  if (auto* e = std::get_if<ArchiveError>(&opened)) return e->text;
  const ImportResult r = ImportDataFile(*std::get<std::unique_ptr<ArchiveStore>>(opened), file.string(), 1);
  if (r.error && !r.archiveFault) return "not the archive's: " + *r.error;
  return r.error.value_or("");
}

class ArchiveFaultsTest : public testing::TempDirTest {};

// What a fault leaves behind, while the import meets it.
using Fault = std::function<std::shared_ptr<void>(const fs::path& archive, SqliteArchiveLimits& limits)>;

std::shared_ptr<void> Overwrite(const fs::path& archive, std::uintmax_t from, bool cut) {
  std::string bytes = Slurp(archive);
  if (cut)
    bytes.resize(from);
  else
    bytes.replace(from, bytes.size() - from, bytes.size() - from, '\x5A');
  Spit(archive, bytes);
  return nullptr;
}

// Makes a folder or file read-only while the import runs; whoever owns it may
// still remove the folder afterwards.
std::shared_ptr<void> ReadOnly(const fs::path& path) {
  ::chmod(path.c_str(), fs::is_directory(path) ? 0555 : 0444);
  return {nullptr, [path](void*) { ::chmod(path.c_str(), fs::is_directory(path) ? 0755 : 0644); }};
}

TEST_F(ArchiveFaultsTest, EachFaultIsToldAndWhatWasCommittedIsKept) {
  const std::string damaged =
      ": the archive is damaged (database disk image is malformed); it is left as it is: restore it from a copy, or "
      "move it aside and import again";
  const struct {
    const char* what;
    Fault fault;
    std::string message;  // after the archive's path
    bool asUser;          // the file modes must count: not as root
    bool leftAsItWas;     // damaged before the import: its bytes are kept as they are
  } cases[] = {
      {"bytes overwritten", [](const fs::path& a, auto&) { return Overwrite(a, 16384, false); }, damaged, false, true},
      {"cut short", [](const fs::path& a, auto&) { return Overwrite(a, fs::file_size(a) / 2, true); }, damaged, false,
       true},
      {"held by another program",
       [](const fs::path& a, SqliteArchiveLimits& limits) -> std::shared_ptr<void> {
         limits.wait = 300ms;
         sqlite3* db = nullptr;
         sqlite3_open(a.c_str(), &db);
         EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
         return {db, [](void* p) { sqlite3_close_v2(static_cast<sqlite3*>(p)); }};
       },
       ": the archive is busy: another program holds it and has written nothing to it for 0.3 seconds; try again "
       "once that program is done",
       false, false},
      {"a full disk",
       [](const fs::path& a, SqliteArchiveLimits& limits) {
         limits.maxBytes = static_cast<std::int64_t>(fs::file_size(a)) + 16384;
         return nullptr;
       },
       ": no room left for the archive (database or disk is full); make room, then import again", false, false},
      {"a read-only folder", [](const fs::path& a, auto&) { return ReadOnly(a.parent_path()); },
       ": the archive cannot be written (attempt to write a readonly database); it and its folder must be writable",
       true, false},
      {"a read-only file", [](const fs::path& a, auto&) { return ReadOnly(a); },
       ": the archive cannot be written (attempt to write a readonly database); it and its folder must be writable",
       true, false},
  };
  std::optional<std::string> skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = dir_ / std::to_string(&c - cases);
    const fs::path archive = dir / "kept/a.sqlite";
    fs::create_directories(archive.parent_path());
    Spit(dir / "one.wod", WodBytes(1767225600, 3000, 8, 1));
    Spit(dir / "two.wod", WodBytes(1767225600 + 3000 * 60, 3000, 8, 2));
    ASSERT_EQ(ImportError(archive, dir / "one.wod"), "");
    SqliteArchiveLimits limits;
    std::shared_ptr<void> fault = c.fault(archive, limits);
    const std::string before = Slurp(archive);
    const auto check = [&] { EXPECT_EQ(ImportError(archive, dir / "two.wod", limits), archive.string() + c.message); };
    if (c.asUser) {
      skipped = testing::RunUnprivileged(dir_, check);
      if (skipped) continue;
    } else {
      check();
    }
    fault.reset();
    if (c.leftAsItWas) {
      EXPECT_EQ(Slurp(archive), before);
      continue;
    }
    // Readable, with all it held, and nothing of the file it refused; which
    // comes in once the fault is gone.
    EXPECT_EQ(Query(archive, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Query(archive, "SELECT COUNT(*) FROM wod_records"), "3000");
    EXPECT_EQ(ImportError(archive, dir / "two.wod"), "");
    EXPECT_EQ(Query(archive, "SELECT COUNT(*) FROM wod_records"), "6000");
  }
  if (skipped) GTEST_SKIP() << "the read-only cases: " << *skipped;
}

// The figures of an import's line: records added, and already archived.
std::pair<std::int64_t, std::int64_t> Figures(const std::string& line) {
  const auto number = [&](std::size_t at) {
    std::int64_t n = 0;
    for (; at < line.size() && (std::isdigit(static_cast<unsigned char>(line[at])) || line[at] == ','); ++at)
      if (line[at] != ',') n = n * 10 + (line[at] - '0');
    return n;
  };
  const std::size_t nothing = line.find(": nothing new: ");
  if (nothing != std::string::npos) return {0, number(nothing + 15)};
  const std::size_t colon = line.rfind(": ", line.find(" records added"));
  return {number(colon + 2), number(line.find(" added, ") + 8)};
}

// Each file's line of an import's standard output, by file.
std::map<std::string, std::string> Lines(const std::string& out) {
  std::map<std::string, std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines[line.substr(0, line.find(".wod: ") + 4)] = line;
  return lines;
}

// A fault met within an import stops it: the files after it would meet it
// too. The archive is left as it was.
TEST_F(ArchiveFaultsTest, ImportStopsAtTheArchivesFault) {
  Spit(dir_ / "one.wod", WodBytes(1767225600, 3000, 8, 1));
  const fs::path archive = dir_ / "a.sqlite";
  ASSERT_EQ(ImportError(archive, dir_ / "one.wod"), "");
  // The records' table damaged where every import of records reads it.
  const auto root = std::stoll(Query(archive, "SELECT rootpage FROM sqlite_master WHERE name = 'wod_records'"));
  std::string bytes = Slurp(archive);
  bytes.replace(static_cast<std::size_t>(root - 1) * 16384, 16384, 16384, '\x5A');
  Spit(archive, bytes);
  for (const char* name : {"two.wod", "three.wod", "four.wod"}) Spit(dir_ / name, WodBytes(1767500000, 10, 8, 2));
  testing::Child child(dir_, {"archive", "import", (dir_ / "two.wod").string(), (dir_ / "three.wod").string(),
                              (dir_ / "four.wod").string(), "--archive", archive.string()});
  EXPECT_TRUE(testing::ExitedWith(child.Wait(60s), 1));
  EXPECT_EQ(child.Out(), "");
  EXPECT_EQ(child.Err(), "pindaro-cli: " + (dir_ / "two.wod").string() + ": " + archive.string() +
                             ": the archive is damaged (database disk image is malformed); it is left as it is: "
                             "restore it from a copy, or move it aside and import again\n"
                             "pindaro-cli: archive: the import stopped there; 2 files after it not imported\n");
  EXPECT_EQ(Slurp(archive), bytes);
}

// Killed mid-import: the archive is readable, each file it said it archived
// is whole, and importing again brings in the rest.
TEST_F(ArchiveFaultsTest, KilledImportKeepsWhatItSaidAndTheRestComesAgain) {
  const fs::path in = dir_ / "in";
  fs::create_directory(in);
  std::map<std::string, int> records;
  for (int k = 0; k < 3; ++k) {
    const fs::path file = in / ("a-" + std::to_string(k) + ".wod");
    Spit(file, WodBytes(1767225600 + k * 3000 * 60, 3000, 8, static_cast<unsigned>(k)));
    records[file.string()] = 3000;
  }
  // Last, long enough to be killed in.
  Spit(in / "b-big.wod", WodBytes(1767225600 + 9000 * 60, 400000, 8, 9));
  records[(in / "b-big.wod").string()] = 400000;
  const fs::path archive = dir_ / "a.sqlite";
  const std::vector<std::string> args = {"archive", "import", in.string(), "--archive", archive.string()};
  // Then a named pipe no one writes: the import waits there for ever, so
  // that it is surely killed before its end, however fast it is.
  const fs::path pipe = dir_ / "pipe.wod";
  if (::mkfifo(pipe.c_str(), 0600) != 0) GTEST_SKIP() << "no named pipe can be made here: " << std::strerror(errno);
  std::map<std::string, std::string> said;
  {
    std::vector<std::string> first = args;
    first.insert(first.begin() + 3, pipe.string());
    testing::Child child(dir_, first);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(testing::WaitFor([&] { return Lines(child.Out()).size() >= 3; }, 60s)) << child.Err();
    const int status = child.Stop(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    said = Lines(child.Out());
  }
  EXPECT_EQ(Query(archive, "PRAGMA integrity_check"), "ok");
  testing::Child again(dir_, args);
  ASSERT_TRUE(testing::ExitedWith(again.Wait(120s), 0)) << again.Err();
  const std::map<std::string, std::string> lines = Lines(again.Out());
  ASSERT_EQ(lines.size(), records.size()) << again.Out();
  for (const auto& [file, line] : lines) {
    SCOPED_TRACE(line);
    const auto [added, kept] = Figures(line);
    // A file may have been committed and killed before it was said.
    if (said.contains(file)) {
      EXPECT_EQ(added, 0);
    }
    EXPECT_EQ(added + kept, records[file]);
    EXPECT_TRUE(added == 0 || kept == 0);
  }
  EXPECT_EQ(Query(archive, "SELECT COUNT(*) FROM wod_records"), "409000");
}

// Two imports of overlapping dumps into one archive at once: both finish,
// nothing is kept twice, and what each said adds up to what is kept.
TEST_F(ArchiveFaultsTest, TwoImportsAtOnceBothFinishAndAddUp) {
  const fs::path in = dir_ / "in";
  fs::create_directory(in);
  // Each dump begins halfway through the one before, with the same records there.
  const std::string stream = WodBytes(1767225600, 90000, 8, 5);
  const std::size_t head = 11 + 8, length = 16;
  for (int k = 0; k < 8; ++k) {
    std::string dump = WodBytes(1767225600 + k * 10000 * 60, 0, 8, 5);
    dump += stream.substr(head + static_cast<std::size_t>(k) * 10000 * length, 20000 * length);
    Spit(in / ("dump-" + std::to_string(k) + ".wod"), dump);
  }
  const fs::path archive = dir_ / "a.sqlite";
  const std::vector<std::string> args = {"archive", "import", in.string(), "--archive", archive.string()};
  testing::Child first(args, dir_ / "out-1.txt", dir_ / "err-1.txt");
  testing::Child second(args, dir_ / "out-2.txt", dir_ / "err-2.txt");
  ASSERT_TRUE(testing::ExitedWith(first.Wait(120s), 0)) << first.Err();
  ASSERT_TRUE(testing::ExitedWith(second.Wait(120s), 0)) << second.Err();
  std::int64_t added = 0;
  for (const testing::Child* child : {&first, &second}) {
    const std::map<std::string, std::string> lines = Lines(child->Out());
    EXPECT_EQ(lines.size(), 8u) << child->Out();
    for (const auto& [file, line] : lines) {
      const auto [a, k] = Figures(line);
      EXPECT_EQ(a + k, 20000) << line;
      added += a;
    }
  }
  EXPECT_EQ(added, 90000);
  EXPECT_EQ(Query(archive, "SELECT COUNT(*) FROM wod_records"), "90000");
  EXPECT_EQ(Query(archive, "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace pindaro
