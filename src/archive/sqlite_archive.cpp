#include "archive/sqlite_archive.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <string_view>
#include <thread>
#include <utility>

#include "archive/archive_aggregates.h"
#include "archive/sqlite_buckets.h"
#include "archive/sqlite_faults.h"
#include "archive/sqlite_frames.h"
#include "archive/sqlite_statement.h"
#include "archive/wod_rows.h"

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
    " whole_digest BLOB, UNIQUE (kind, name))",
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
  SqliteArchive(sqlite3* db, std::string path, std::chrono::milliseconds wait, std::size_t tallyBuckets)
      : db_(db), path_(std::move(path)), wait_(path_, wait), tallyBuckets_(tallyBuckets), rows_(db), frames_(db) {
    if (db_ != nullptr) wait_.Install(db_);  // none when there was no memory to open it
  }
  ~SqliteArchive() override {
    statements_ = {};
    rows_ = WodRows(nullptr);  // their statements go before the database, else it
    frames_ = FrameRows(nullptr);
    bucketWriter_.reset();  // stays open, its log never folded back in
    sqlite3_close(db_);
  }
  SqliteArchive(const SqliteArchive&) = delete;
  SqliteArchive& operator=(const SqliteArchive&) = delete;

  std::optional<ArchiveError> Prepare();

  std::optional<ArchiveError> Begin() override {
    tallies_.clear();
    buckets_.Clear();
    rows_.Forget();
    return Exec("BEGIN IMMEDIATE");
  }
  std::optional<ArchiveError> Commit() override;
  void Rollback() override {
    Exec("ROLLBACK");
    rows_.Forget();
    tallies_.clear();
    buckets_.Clear();
    lists_.clear();  // a list added in the batch is gone with it
    lastListId_ = 0;
  }
  std::variant<std::int64_t, ArchiveError> Source(ArchiveSourceKind kind, const std::string& name,
                                                  std::int64_t nowMs) override;
  std::variant<ArchiveAdded, ArchiveError> AddWodRecord(std::int64_t source, std::int64_t time, ByteView channels,
                                                        ByteView counts) override;
  std::variant<ArchiveAdded, ArchiveError> AddFrame(std::int64_t source, ByteView frame,
                                                    std::optional<std::int64_t> frameTime,
                                                    std::optional<std::int64_t> receivedMs) override;
  std::optional<ArchiveError> AddFrames(std::int64_t source, std::span<const ArchiveFrameIn> frames,
                                        std::vector<ArchiveAdded>& added) override;
  std::variant<ByteString, ArchiveError> WholeDigest(ArchiveSourceKind kind, const std::string& name) override;
  std::optional<ArchiveError> SetWholeDigest(std::int64_t source, ByteView digest) override;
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
    kListSources,
    kTallySource,
    kFindDigest,
    kSetDigest,
    kSqlCount,
  };
  ArchiveError Error() const { return SqliteFault(db_, path_, wait_.limit()); }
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
  std::optional<std::int64_t> ListId(ByteView channels);

  sqlite3* db_;
  std::string path_;
  WriterWait wait_;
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
  // What the batch adds to the aggregate buckets, merged in at the commit,
  // or within the batch once it holds tallyBuckets_ of them.
  BucketTally buckets_;
  std::size_t tallyBuckets_;
  bool MergeFullTally() { return buckets_.size() < tallyBuckets_ || bucketWriter_->Write(buckets_); }
  std::unique_ptr<BucketWriter> bucketWriter_;
  // The list of the last record: every record of a file names the same.
  ByteString lastList_;
  std::int64_t lastListId_ = 0;
  WodRows rows_;
  FrameRows frames_;
};

constexpr std::array<std::string_view, 8> kStatements = {
    "SELECT id FROM sources WHERE kind = ? AND name = ?",
    "INSERT INTO sources (kind, name, added_ms, item_count) VALUES (?, ?, ?, 0) ON CONFLICT DO NOTHING",
    "SELECT id FROM channel_lists WHERE channels = ?",
    "INSERT INTO channel_lists (channels) VALUES (?) ON CONFLICT DO NOTHING",
    "SELECT kind, name, added_ms, first_time, last_time, item_count, id FROM sources ORDER BY id",
    "UPDATE sources SET item_count = item_count + ?,"
    " first_time = CASE WHEN first_time IS NULL OR first_time > ? THEN ? ELSE first_time END,"
    " last_time = CASE WHEN last_time IS NULL OR last_time < ? THEN ? ELSE last_time END WHERE id = ?",
    "SELECT whole_digest FROM sources WHERE kind = ? AND name = ?",
    "UPDATE sources SET whole_digest = ? WHERE id = ?",
};

std::optional<ArchiveError> SqliteArchive::Prepare() {
  for (std::size_t i = 0; i < kStatements.size(); ++i) {
    statements_[i] = std::make_unique<Statement>(db_, kStatements[i]);
    if (!statements_[i]->ok()) return Error();
  }
  bucketWriter_ = std::make_unique<BucketWriter>(db_);
  if (!bucketWriter_->ok()) return Error();
  if (!rows_.Prepare() || !frames_.Prepare()) return Error();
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
  if (!std::ranges::equal(channels, lastList_) || lastListId_ == 0) {
    const std::optional<std::int64_t> list = ListId(channels);
    if (!list) return Error();
    lastList_.assign(channels.begin(), channels.end());
    lastListId_ = *list;
  }
  const std::optional<ArchiveAdded> added = rows_.Add(source, time, lastListId_, counts);
  if (!added) return Error();
  if (*added != ArchiveAdded::Kept) {
    Note(source, time);
    buckets_.AddWodRecord(time, channels, counts);
    if (!MergeFullTally()) return Error();
  }
  return *added;
}

std::optional<ArchiveError> SqliteArchive::Commit() {
  if (!rows_.Flush()) return Error();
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
  rows_.Forget();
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

std::variant<ArchiveAdded, ArchiveError> SqliteArchive::AddFrame(std::int64_t source, ByteView frame,
                                                                 std::optional<std::int64_t> frameTime,
                                                                 std::optional<std::int64_t> receivedMs) {
  const ArchiveFrameIn one{frame, frameTime, receivedMs};
  std::vector<ArchiveAdded> added;
  if (auto e = AddFrames(source, std::span(&one, 1), added)) return *e;
  return added.front();
}

std::optional<ArchiveError> SqliteArchive::AddFrames(std::int64_t source, std::span<const ArchiveFrameIn> frames,
                                                     std::vector<ArchiveAdded>& added) {
  std::int64_t receipts = 0;
  if (!frames_.Add(source, frames, added, receipts)) return Error();
  // A receipt the source had already tells a frame time it has been tallied
  // with: every frame's time may widen its span, only the new receipts count.
  if (receipts > 0) {
    Tally& t = tallies_[source];
    t.count += receipts;
    for (const ArchiveFrameIn& f : frames) {
      if (f.frameTime && (!t.first || *f.frameTime < *t.first)) t.first = f.frameTime;
      if (f.frameTime && (!t.last || *f.frameTime > *t.last)) t.last = f.frameTime;
    }
  }
  for (std::size_t k = 0; k < frames.size(); ++k)
    if (added[k] == ArchiveAdded::Added) buckets_.AddFrame(frames[k].bytes, frames[k].frameTime);
  if (!MergeFullTally()) return Error();
  return std::nullopt;
}

std::variant<ByteString, ArchiveError> SqliteArchive::WholeDigest(ArchiveSourceKind kind, const std::string& name) {
  Statement& find = *statements_[kFindDigest];
  find.Bind(1, ArchiveSourceKindText(kind));
  find.Bind(2, std::string_view(name));
  const int rc = find.Step();
  ByteString digest;
  if (rc == SQLITE_ROW) {
    const ByteView stored = find.Blob(0);
    digest.assign(stored.begin(), stored.end());
  }
  find.Reset();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Error();
  return digest;
}

std::optional<ArchiveError> SqliteArchive::SetWholeDigest(std::int64_t source, ByteView digest) {
  Statement& set = *statements_[kSetDigest];
  set.Bind(1, digest);
  set.Bind(2, source);
  if (!Run(set)) return Error();
  return std::nullopt;
}

// A row of the sources, as both statements that read them select it.
ArchiveSourceSummary SourceRow(const Statement& row) {
  ArchiveSourceSummary s;
  s.kind = ArchiveSourceKindOf(row.Text(0)).value_or(ArchiveSourceKind::Wod);
  s.name = row.Text(1);
  s.addedMs = row.Int(2);
  s.first = row.MaybeInt(3);
  s.last = row.MaybeInt(4);
  s.count = row.Int(5);
  s.id = row.Int(6);
  return s;
}

std::variant<std::vector<ArchiveSourceSummary>, ArchiveError> SqliteArchive::Sources() {
  Statement& list = *statements_[kListSources];
  std::vector<ArchiveSourceSummary> sources;
  int rc = SQLITE_ROW;
  while ((rc = list.Step()) == SQLITE_ROW) sources.push_back(SourceRow(list));
  list.Reset();
  if (rc != SQLITE_DONE) return Error();
  return sources;
}

std::variant<ArchiveSourceSummary, ArchiveError> SqliteArchive::SourceOf(std::int64_t id) {
  Statement find(db_, "SELECT kind, name, added_ms, first_time, last_time, item_count, id FROM sources WHERE id = ?");
  if (!find.ok()) return Error();
  find.Bind(1, id);
  const int rc = find.Step();
  if (rc == SQLITE_DONE) return ArchiveError{path_ + ": no source " + std::to_string(id)};
  if (rc != SQLITE_ROW) return Error();
  return SourceRow(find);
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

std::int64_t StartMs(std::int64_t seconds) { return seconds <= INT64_MIN / 1000 ? INT64_MIN : seconds * 1000; }
std::int64_t EndMs(std::int64_t seconds) { return seconds >= INT64_MAX / 1000 - 1 ? INT64_MAX : seconds * 1000 + 999; }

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

ArchiveError NewerVersion(const std::string& path, int version) {
  return {path + ": the archive is of version " + std::to_string(version) + ", newer than this program's " +
          std::to_string(kArchiveSchemaVersion) + "; it is left as it is"};
}

// The schema version an open file holds: 0 for an empty database, none when
// it holds tables but no version (someone else's database).
std::variant<int, ArchiveError> StoredVersion(sqlite3* db, const std::string& path, std::chrono::milliseconds wait) {
  const auto error = [&] {
    if (sqlite3_errcode(db) == SQLITE_NOTADB)
      return ArchiveError{path + ": not a Pindaro archive (" + sqlite3_errmsg(db) + ")"};
    return SqliteFault(db, path, wait);
  };
  Statement tables(db, "SELECT COUNT(*), SUM(CASE WHEN name = 'schema_version' THEN 1 ELSE 0 END) FROM sqlite_master");
  if (!tables.ok() || tables.Step() != SQLITE_ROW) return error();
  if (tables.Int(0) == 0) return 0;
  if (tables.Int(1) == 0) return ArchiveError{path + ": not a Pindaro archive (a database without its version)"};
  Statement version(db, "SELECT MAX(version) FROM schema_version");
  if (!version.ok() || version.Step() != SQLITE_ROW) return error();
  return static_cast<int>(version.Int(0));
}

// Makes the tables, unless another program made them since the version was
// read: two imports into a new archive at once.
std::optional<ArchiveError> MakeSchema(sqlite3* db, const std::string& path, std::chrono::milliseconds wait) {
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return SqliteFault(db, path, wait);
  auto version = StoredVersion(db, path, wait);
  std::optional<ArchiveError> e;
  if (auto* fault = std::get_if<ArchiveError>(&version)) {
    e = *fault;
  } else if (std::get<int>(version) == 0) {
    std::string sql;
    for (const std::string_view table : kSchema) (sql += table) += ";";
    sql += "INSERT INTO schema_version (version) VALUES (" + std::to_string(kArchiveSchemaVersion) + ");COMMIT;";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return std::nullopt;
    e = SqliteFault(db, path, wait);
  } else if (std::get<int>(version) > kArchiveSchemaVersion) {
    e = NewerVersion(path, std::get<int>(version));
  }
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return e;
}

// Checks the version before anything is written (write-ahead logging itself
// writes to the file), then makes the tables of a new archive.
std::optional<ArchiveError> Ready(sqlite3* db, const std::string& path, const SqliteArchiveLimits& limits) {
  auto version = StoredVersion(db, path, limits.wait);
  if (auto* e = std::get_if<ArchiveError>(&version)) return *e;
  const int v = std::get<int>(version);
  if (v > kArchiveSchemaVersion) return NewerVersion(path, v);
  // A new archive's pages are larger than the default: its rows are of a
  // hundred bytes and more, and an import writes many thousands of them. The
  // size is set before write-ahead logging, which fixes it.
  if (sqlite3_exec(db,
                   "PRAGMA page_size=16384;PRAGMA cache_size=-16384;PRAGMA journal_mode=WAL;"
                   "PRAGMA synchronous=NORMAL;PRAGMA foreign_keys=ON",
                   nullptr, nullptr, nullptr) != SQLITE_OK)
    return SqliteFault(db, path, limits.wait);
  if (limits.maxBytes > 0) {
    Statement page(db, "PRAGMA page_size");
    const std::int64_t size = page.ok() && page.Step() == SQLITE_ROW ? page.Int(0) : 0;
    const std::string sql =
        "PRAGMA max_page_count=" + std::to_string(size > 0 ? std::max<std::int64_t>(1, limits.maxBytes / size) : 1);
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      return SqliteFault(db, path, limits.wait);
  }
  if (v == 0) return MakeSchema(db, path, limits.wait);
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

std::variant<std::unique_ptr<ArchiveStore>, ArchiveError> OpenSqliteArchive(const std::string& path,
                                                                            const SqliteArchiveLimits& limits) {
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  auto store =
      std::make_unique<SqliteArchive>(db, path, limits.wait, limits.tallyBuckets);  // closes it whatever happens
  if (rc != SQLITE_OK && db == nullptr) return ArchiveError{path + ": " + sqlite3_errstr(rc)};
  if (rc != SQLITE_OK) return SqliteFault(db, path, limits.wait);
  // A new archive made by another program at the same moment holds locks
  // that are not all waited for: it is opened again until the wait is over.
  const auto until = std::chrono::steady_clock::now() + limits.wait;
  std::optional<ArchiveError> e;
  while ((e = Ready(db, path, limits)) && e->busy && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (e) return *e;
  if (auto e = store->Prepare()) return *e;
  return std::unique_ptr<ArchiveStore>(std::move(store));
}

}  // namespace pindaro
