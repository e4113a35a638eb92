// The archive where the world gets in its way: damaged, cut short, held by
// another program, on a full disk, not writable, written by two imports at
// once, killed mid-import. Each says what is wrong and what to do, and keeps
// what was committed readable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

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
      {"bytes overwritten", [](const fs::path& a, auto&) { return Overwrite(a, 16384, false); }, damaged, false,
       true},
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

}  // namespace
}  // namespace pindaro
