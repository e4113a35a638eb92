#include "archive/sqlite_archive.h"

#include <sqlite3.h>

#include <array>
#include <map>
#include <string_view>
#include <utility>

#include "archive/archive_aggregates.h"
#include "archive/sqlite_buckets.h"
#include "archive/sqlite_statement.h"

namespace pindaro {

namespace {

// The tables, in SQL that a database server takes as well: the types are the
// standard ones, and every rule of "nothing twice" is a unique key, so that it
// holds with two writers at once. A WOD record is keyed by its whole content,
// and the table is its key alone (WITHOUT ROWID, the one word a server would
// drop): a second copy of every record's counts in an index would make the
// archive three times the size of its files (so there is no index by source
// either: one holds the whole key). A file's channel list is kept once. A
// frame's own time lies in its bytes, so the bytes alone key it; a receipt
// without a receive time is keyed by received_known = 0 and received_ms = 0,
// as NULLs never clash in a key. A frame's place in time is its own time, else
// its earliest receive time, kept so that frames are read in time order
// through an index.
constexpr std::array<std::string_view, 9> kSchema = {
    "CREATE TABLE schema_version (version INTEGER NOT NULL)",
    "CREATE TABLE sources (id INTEGER PRIMARY KEY, kind VARCHAR(16) NOT NULL, name VARCHAR(4096) NOT NULL,"
    " added_ms BIGINT NOT NULL, first_time BIGINT, last_time BIGINT, item_count BIGINT NOT NULL,"
    " UNIQUE (kind, name))",
    "CREATE TABLE channel_lists (id INTEGER PRIMARY KEY, channels BLOB NOT NULL, UNIQUE (channels))",
    "CREATE TABLE wod_records (record_time BIGINT NOT NULL,"
    " list_id INTEGER NOT NULL REFERENCES channel_lists (id), counts BLOB NOT NULL,"
    " source_id INTEGER NOT NULL REFERENCES sources (id), PRIMARY KEY (record_time, list_id, counts))"
    " WITHOUT ROWID",
    "CREATE TABLE frames (id INTEGER PRIMARY KEY, frame_bytes BLOB NOT NULL, frame_time BIGINT,"
    " place_ms BIGINT, UNIQUE (frame_bytes))",
    "CREATE TABLE receipts (id INTEGER PRIMARY KEY, frame_id INTEGER NOT NULL REFERENCES frames (id),"
    " source_id INTEGER NOT NULL REFERENCES sources (id), received_known SMALLINT NOT NULL,"
    " received_ms BIGINT NOT NULL, UNIQUE (frame_id, source_id, received_known, received_ms))",
    "CREATE INDEX receipts_by_source ON receipts (source_id)",
    kFramePlaceIndex,
    kBucketTable,
};

class SqliteArchive final : public ArchiveStore {
 public:
  SqliteArchive(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  ~SqliteArchive() override {
    statements_ = {};
    sqlite3_close(db_);
  }
  SqliteArchive(const SqliteArchive&) = delete;
  SqliteArchive& operator=(const SqliteArchive&) = delete;

  std::optional<ArchiveError> Prepare();

  std::optional<ArchiveError> Begin() override {
    tallies_.clear();
    buckets_.Clear();
    return Exec("BEGIN IMMEDIATE");
  }
  std::optional<ArchiveError> Commit() override;
  void Rollback() override {
    Exec("ROLLBACK");
    tallies_.clear();
    buckets_.Clear();
    lists_.clear();  // a list added in the batch is gone with it
  }
  std::variant<std::int64_t, ArchiveError> Source(ArchiveSourceKind kind, const std::string& name,
                                                  std::int64_t nowMs) override;
  std::variant<ArchiveAdded, ArchiveError> AddWodRecord(std::int64_t source, std::int64_t time, ByteView channels,
                                                        ByteView counts) override;
  std::variant<ArchiveAdded, ArchiveError> AddFrame(std::int64_t source, ByteView frame,
                                                    std::optional<std::int64_t> frameTime,
                                                    std::optional<std::int64_t> receivedMs) override;
  std::variant<std::vector<ArchiveSourceSummary>, ArchiveError> Sources() override;
  std::variant<ArchiveSourceSummary, ArchiveError> SourceOf(std::int64_t id) override;
  std::optional<ArchiveError> ReadWodRecords(const ArchiveSpan& span, const WodRecordReader& reader) override;
  std::optional<ArchiveError> ReadFrames(const ArchiveSpan& span, const FrameReader& reader) override;
  std::optional<ArchiveError> ReadBuckets(ChannelKey key, std::int64_t width, const ArchiveSpan& span,
                                          const BucketReader& reader) override;

 private:
  enum Sql {
    kFindSource,
    kAddSource,
    kFindList,
    kAddList,
    kAddWod,
    kOtherCounts,
    kFindFrame,
    kAddFrame,
    kAddReceipt,
    kListSources,
    kTallySource,
    kPlaceFrame,
    kSqlCount,
  };
  ArchiveError Error() const { return {path_ + ": " + sqlite3_errmsg(db_)}; }
  std::optional<ArchiveError> Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return Error();
    return std::nullopt;
  }
  // Runs a statement that returns no row; false on an error.
  bool Run(Statement& s) {
    const int rc = s.Step();
    s.Reset();
    return rc == SQLITE_DONE;
  }
  std::optional<std::int64_t> FrameId(ByteView frame);
  std::optional<std::int64_t> ListId(ByteView channels);

  sqlite3* db_;
  std::string path_;
  std::array<std::unique_ptr<Statement>, kSqlCount> statements_{};
  // What each source brought in the batch, written to its row at the commit:
  // a list of what is kept then reads the sources alone, however many
  // records they brought.
  struct Tally {
    std::int64_t count = 0;
    std::optional<std::int64_t> first, last;
  };
  void Note(std::int64_t source, std::optional<std::int64_t> time) {
    Tally& t = tallies_[source];
    ++t.count;
    if (time && (!t.first || *time < *t.first)) t.first = time;
    if (time && (!t.last || *time > *t.last)) t.last = time;
  }
  std::map<std::int64_t, Tally> tallies_;
  // The ids of the channel lists met, as every record of a file names its list.
  std::map<ByteString, std::int64_t> lists_;
  // What the batch adds to the aggregate buckets, merged in at the commit.
  BucketTally buckets_;
  std::unique_ptr<BucketWriter> bucketWriter_;
};

constexpr std::array<std::string_view, 12> kStatements = {
    "SELECT id FROM sources WHERE kind = ? AND name = ?",
    "INSERT INTO sources (kind, name, added_ms, item_count) VALUES (?, ?, ?, 0) ON CONFLICT DO NOTHING",
    "SELECT id FROM channel_lists WHERE channels = ?",
    "INSERT INTO channel_lists (channels) VALUES (?) ON CONFLICT DO NOTHING",
    "INSERT INTO wod_records (record_time, list_id, counts, source_id) VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING",
    "SELECT COUNT(*) FROM wod_records WHERE record_time = ? AND list_id = ? AND counts <> ?",
    "SELECT id FROM frames WHERE frame_bytes = ?",
    "INSERT INTO frames (frame_bytes, frame_time, place_ms) VALUES (?, ?, ?) ON CONFLICT DO NOTHING",
    "INSERT INTO receipts (frame_id, source_id, received_known, received_ms) VALUES (?, ?, ?, ?)"
    " ON CONFLICT DO NOTHING",
    "SELECT kind, name, added_ms, first_time, last_time, item_count, id FROM sources ORDER BY id",
    "UPDATE sources SET item_count = item_count + ?,"
    " first_time = CASE WHEN first_time IS NULL OR first_time > ? THEN ? ELSE first_time END,"
    " last_time = CASE WHEN last_time IS NULL OR last_time < ? THEN ? ELSE last_time END WHERE id = ?",
    // An earlier receipt of a frame without its own time moves it back.
    "UPDATE frames SET place_ms = ? WHERE id = ? AND frame_time IS NULL AND (place_ms IS NULL OR place_ms > ?)",
};

std::optional<ArchiveError> SqliteArchive::Prepare() {
  for (std::size_t i = 0; i < kStatements.size(); ++i) {
    statements_[i] = std::make_unique<Statement>(db_, kStatements[i]);
    if (!statements_[i]->ok()) return Error();
  }
  bucketWriter_ = std::make_unique<BucketWriter>(db_);
  if (!bucketWriter_->ok()) return Error();
  return std::nullopt;
}

std::variant<std::int64_t, ArchiveError> SqliteArchive::Source(ArchiveSourceKind kind, const std::string& name,
                                                               std::int64_t nowMs) {
  Statement& add = *statements_[kAddSource];
  add.Bind(1, ArchiveSourceKindText(kind));
  add.Bind(2, std::string_view(name));
  add.Bind(3, nowMs);
  if (!Run(add)) return Error();
  Statement& find = *statements_[kFindSource];
  find.Bind(1, ArchiveSourceKindText(kind));
  find.Bind(2, std::string_view(name));
  const bool found = find.Step() == SQLITE_ROW;
  const std::int64_t id = found ? find.Int(0) : 0;
  find.Reset();
  if (!found) return Error();
  return id;
}

std::variant<ArchiveAdded, ArchiveError> SqliteArchive::AddWodRecord(std::int64_t source, std::int64_t time,
                                                                     ByteView channels, ByteView counts) {
  const std::optional<std::int64_t> list = ListId(channels);
  if (!list) return Error();
  Statement& add = *statements_[kAddWod];
  add.Bind(1, time);
  add.Bind(2, *list);
  add.Bind(3, counts);
  add.Bind(4, source);
  if (!Run(add)) return Error();
  if (sqlite3_changes(db_) == 0) return ArchiveAdded::Kept;
  Statement& other = *statements_[kOtherCounts];
  other.Bind(1, time);
  other.Bind(2, *list);
  other.Bind(3, counts);
  const bool row = other.Step() == SQLITE_ROW;
  const std::int64_t others = row ? other.Int(0) : 0;
  other.Reset();
  if (!row) return Error();
  Note(source, time);
  buckets_.AddWodRecord(time, channels, counts);
  return others > 0 ? ArchiveAdded::Conflict : ArchiveAdded::Added;
}

std::optional<ArchiveError> SqliteArchive::Commit() {
  Statement& tally = *statements_[kTallySource];
  for (const auto& [source, t] : tallies_) {
    tally.Bind(1, t.count);
    tally.Bind(2, t.first);
    tally.Bind(3, t.first);
    tally.Bind(4, t.last);
    tally.Bind(5, t.last);
    tally.Bind(6, source);
    if (!Run(tally)) return Error();
  }
  tallies_.clear();
  if (!bucketWriter_->Write(buckets_)) return Error();
  return Exec("COMMIT");
}

std::optional<std::int64_t> SqliteArchive::ListId(ByteView channels) {
  const ByteString key(channels.begin(), channels.end());
  if (const auto it = lists_.find(key); it != lists_.end()) return it->second;
  Statement& add = *statements_[kAddList];
  add.Bind(1, channels);
  if (!Run(add)) return std::nullopt;
  Statement& find = *statements_[kFindList];
  find.Bind(1, channels);
  std::optional<std::int64_t> id;
  if (find.Step() == SQLITE_ROW) id = find.Int(0);
  find.Reset();
  if (id) lists_.emplace(key, *id);
  return id;
}

std::optional<std::int64_t> SqliteArchive::FrameId(ByteView frame) {
  Statement& find = *statements_[kFindFrame];
  find.Bind(1, frame);
  std::optional<std::int64_t> id;
  if (find.Step() == SQLITE_ROW) id = find.Int(0);
  find.Reset();
  return id;
}

std::variant<ArchiveAdded, ArchiveError> SqliteArchive::AddFrame(std::int64_t source, ByteView frame,
                                                                 std::optional<std::int64_t> frameTime,
                                                                 std::optional<std::int64_t> receivedMs) {
  Statement& add = *statements_[kAddFrame];
  add.Bind(1, frame);
  add.Bind(2, frameTime);
  add.Bind(3, frameTime ? std::optional<std::int64_t>(*frameTime * 1000) : receivedMs);
  if (!Run(add)) return Error();
  const ArchiveAdded added = sqlite3_changes(db_) > 0 ? ArchiveAdded::Added : ArchiveAdded::Kept;
  const std::optional<std::int64_t> id = FrameId(frame);
  if (!id) return Error();
  Statement& receipt = *statements_[kAddReceipt];
  receipt.Bind(1, *id);
  receipt.Bind(2, source);
  receipt.Bind(3, std::int64_t{receivedMs ? 1 : 0});
  receipt.Bind(4, receivedMs.value_or(0));
  if (!Run(receipt)) return Error();
  if (sqlite3_changes(db_) > 0) Note(source, frameTime);
  if (added == ArchiveAdded::Added) buckets_.AddFrame(frame, frameTime);
  if (added == ArchiveAdded::Kept && !frameTime && receivedMs) {
    Statement& place = *statements_[kPlaceFrame];
    place.Bind(1, *receivedMs);
    place.Bind(2, *id);
    place.Bind(3, *receivedMs);
    if (!Run(place)) return Error();
  }
  return added;
}

std::variant<std::vector<ArchiveSourceSummary>, ArchiveError> SqliteArchive::Sources() {
  Statement& list = *statements_[kListSources];
  std::vector<ArchiveSourceSummary> sources;
  int rc = SQLITE_ROW;
  while ((rc = list.Step()) == SQLITE_ROW) {
    ArchiveSourceSummary s;
    s.kind = ArchiveSourceKindOf(list.Text(0)).value_or(ArchiveSourceKind::Wod);
    s.name = list.Text(1);
    s.addedMs = list.Int(2);
    s.first = list.MaybeInt(3);
    s.last = list.MaybeInt(4);
    s.count = list.Int(5);
    s.id = list.Int(6);
    sources.push_back(std::move(s));
  }
  list.Reset();
  if (rc != SQLITE_DONE) return Error();
  return sources;
}

std::variant<ArchiveSourceSummary, ArchiveError> SqliteArchive::SourceOf(std::int64_t id) {
  Statement find(db_, "SELECT kind, name, added_ms, first_time, last_time, item_count FROM sources WHERE id = ?");
  if (!find.ok()) return Error();
  find.Bind(1, id);
  const int rc = find.Step();
  if (rc == SQLITE_DONE) return ArchiveError{path_ + ": no source " + std::to_string(id)};
  if (rc != SQLITE_ROW) return Error();
  ArchiveSourceSummary s;
  s.id = id;
  s.kind = ArchiveSourceKindOf(find.Text(0)).value_or(ArchiveSourceKind::Wod);
  s.name = find.Text(1);
  s.addedMs = find.Int(2);
  s.first = find.MaybeInt(3);
  s.last = find.MaybeInt(4);
  s.count = find.Int(5);
  return s;
}

// The open ends of a span read as the farthest times a row can hold.
std::int64_t From(const ArchiveSpan& span) { return span.from.value_or(INT64_MIN); }
std::int64_t To(const ArchiveSpan& span) { return span.to.value_or(INT64_MAX); }

// In the order of the records' key, so that they come without a sort.
constexpr std::string_view kReadRecords =
    "SELECT record_time, channels, counts, source_id FROM wod_records JOIN channel_lists ON id = list_id"
    " WHERE record_time >= ? AND record_time <= ? ORDER BY record_time, list_id, counts";

std::optional<ArchiveError> SqliteArchive::ReadWodRecords(const ArchiveSpan& span, const WodRecordReader& reader) {
  Statement read(db_, kReadRecords);
  if (!read.ok()) return Error();
  read.Bind(1, From(span));
  read.Bind(2, To(span));
  int rc = SQLITE_ROW;
  while ((rc = read.Step()) == SQLITE_ROW) {
    const ArchiveWodRecord r{read.Int(0), read.Blob(1), read.Blob(2), read.Int(3)};
    if (!reader(r)) return std::nullopt;
  }
  if (rc != SQLITE_DONE) return Error();
  return std::nullopt;
}

// A frame's earliest receipt gives its receive time and its source; a
// receipt without a receive time counts after every one with.
constexpr std::string_view kReadFrames =
    "SELECT id, frame_bytes, frame_time, place_ms,"
    " (SELECT MIN(received_ms) FROM receipts WHERE frame_id = frames.id AND received_known = 1),"
    " (SELECT source_id FROM receipts WHERE frame_id = frames.id"
    " ORDER BY received_known DESC, received_ms, id LIMIT 1)"
    " FROM frames WHERE place_ms >= ? AND place_ms <= ? ORDER BY place_ms, id";

std::int64_t StartMs(std::int64_t seconds) {
  return seconds <= INT64_MIN / 1000 ? INT64_MIN : seconds * 1000;
}
std::int64_t EndMs(std::int64_t seconds) {
  return seconds >= INT64_MAX / 1000 - 1 ? INT64_MAX : seconds * 1000 + 999;
}

std::optional<ArchiveError> SqliteArchive::ReadFrames(const ArchiveSpan& span, const FrameReader& reader) {
  Statement read(db_, kReadFrames);
  if (!read.ok()) return Error();
  read.Bind(1, StartMs(From(span)));
  read.Bind(2, EndMs(To(span)));
  int rc = SQLITE_ROW;
  while ((rc = read.Step()) == SQLITE_ROW) {
    const ArchiveFrame f{read.Int(0), read.Blob(1), read.MaybeInt(2), read.MaybeInt(4), read.Int(3), read.Int(5)};
    if (!reader(f)) return std::nullopt;
  }
  if (rc != SQLITE_DONE) return Error();
  return std::nullopt;
}

std::optional<ArchiveError> SqliteArchive::ReadBuckets(ChannelKey key, std::int64_t width, const ArchiveSpan& span,
                                                       const BucketReader& reader) {
  if (!ReadSqliteBuckets(db_, key, width, From(span), To(span), reader)) return Error();
  return std::nullopt;
}

// The schema version an open file holds: 0 for an empty database, none when
// it holds tables but no version (someone else's database).
std::variant<int, ArchiveError> StoredVersion(sqlite3* db, const std::string& path) {
  const auto error = [&] { return ArchiveError{path + ": not a Pindaro archive (" + sqlite3_errmsg(db) + ")"}; };
  Statement tables(db, "SELECT COUNT(*), SUM(CASE WHEN name = 'schema_version' THEN 1 ELSE 0 END) FROM sqlite_master");
  if (!tables.ok() || tables.Step() != SQLITE_ROW) return error();
  if (tables.Int(0) == 0) return 0;
  if (tables.Int(1) == 0) return ArchiveError{path + ": not a Pindaro archive (a database without its version)"};
  Statement version(db, "SELECT MAX(version) FROM schema_version");
  if (!version.ok() || version.Step() != SQLITE_ROW) return error();
  return static_cast<int>(version.Int(0));
}

std::optional<ArchiveError> MakeSchema(sqlite3* db, const std::string& path) {
  std::string sql = "BEGIN IMMEDIATE;";
  for (const std::string_view table : kSchema) (sql += table) += ";";
  sql += "INSERT INTO schema_version (version) VALUES (" + std::to_string(kArchiveSchemaVersion) + ");COMMIT;";
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return std::nullopt;
  ArchiveError e{path + ": " + sqlite3_errmsg(db)};
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return e;
}

// Checks the version before anything is written (write-ahead logging itself
// writes to the file), then makes the tables of a new archive.
std::optional<ArchiveError> Ready(sqlite3* db, const std::string& path) {
  sqlite3_busy_timeout(db, 10'000);
  auto version = StoredVersion(db, path);
  if (auto* e = std::get_if<ArchiveError>(&version)) return *e;
  const int v = std::get<int>(version);
  if (v > kArchiveSchemaVersion)
    return ArchiveError{path + ": the archive is of version " + std::to_string(v) + ", newer than this program's " +
                        std::to_string(kArchiveSchemaVersion) + "; it is left as it is"};
  if (sqlite3_exec(db, "PRAGMA journal_mode=WAL;PRAGMA synchronous=NORMAL;PRAGMA foreign_keys=ON", nullptr, nullptr,
                   nullptr) != SQLITE_OK)
    return ArchiveError{path + ": " + sqlite3_errmsg(db)};
  if (v == 0) return MakeSchema(db, path);
  if (v == 1) {
    if (auto why = UpgradeToVersion2(db)) return ArchiveError{path + ": cannot bring the archive up to date: " + *why};
  }
  return std::nullopt;
}

}  // namespace

std::string_view ArchiveSourceKindText(ArchiveSourceKind kind) {
  switch (kind) {
    case ArchiveSourceKind::Wod: return "wod";
    case ArchiveSourceKind::Capture: return "capture";
    case ArchiveSourceKind::FrameArchive: return "frame-archive";
    case ArchiveSourceKind::Live: return "live";
  }
  return "wod";
}

std::optional<ArchiveSourceKind> ArchiveSourceKindOf(std::string_view text) {
  for (const auto kind :
       {ArchiveSourceKind::Wod, ArchiveSourceKind::Capture, ArchiveSourceKind::FrameArchive, ArchiveSourceKind::Live})
    if (ArchiveSourceKindText(kind) == text) return kind;
  return std::nullopt;
}

std::variant<std::unique_ptr<ArchiveStore>, ArchiveError> OpenSqliteArchive(const std::string& path) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto store = std::make_unique<SqliteArchive>(db, path);  // closes it whatever happens
  if (rc != SQLITE_OK) return ArchiveError{path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc))};
  if (auto e = Ready(db, path)) return *e;
  if (auto e = store->Prepare()) return *e;
  return std::unique_ptr<ArchiveStore>(std::move(store));
}

}  // namespace pindaro
