#include "archive/wod_rows.h"

#include <algorithm>
#include <string>

namespace pindaro {

namespace {

// Rows learned in one look; a time with more than this many rows is learned
// alone, whole.
constexpr int kLearnRows = 4096;
// What is remembered of the table at most, before it is learned again from
// the record at hand (the records added are remembered too).
constexpr std::size_t kRememberRows = 65536;
constexpr std::size_t kRememberBytes = std::size_t{16} << 20;
// Rows written by one statement, and queued before they are written.
constexpr std::size_t kRowsPerStatement = 64;
constexpr std::size_t kQueueRows = 1024;

constexpr const char* kColumns = "SELECT record_time, list_id, counts FROM wod_records ";

std::string InsertSql(std::size_t rows) {
  std::string sql = "INSERT INTO wod_records (record_time, list_id, counts, source_id) VALUES ";
  for (std::size_t k = 0; k < rows; ++k) sql += k == 0 ? "(?, ?, ?, ?)" : ", (?, ?, ?, ?)";
  return sql + " ON CONFLICT DO NOTHING";
}

}  // namespace

bool WodRows::Prepare() {
  const std::string limit = " LIMIT " + std::to_string(kLearnRows);
  insertOne_ = std::make_unique<Statement>(db_, InsertSql(1));
  insertMany_ = std::make_unique<Statement>(db_, InsertSql(kRowsPerStatement));
  scanUp_ =
      std::make_unique<Statement>(db_, kColumns + std::string("WHERE record_time >= ? ORDER BY record_time") + limit);
  scanDown_ = std::make_unique<Statement>(
      db_, kColumns + std::string("WHERE record_time <= ? ORDER BY record_time DESC") + limit);
  scanAt_ = std::make_unique<Statement>(db_, kColumns + std::string("WHERE record_time = ?"));
  return insertOne_->ok() && insertMany_->ok() && scanUp_->ok() && scanDown_->ok() && scanAt_->ok();
}

std::optional<ArchiveAdded> WodRows::Add(std::int64_t source, std::int64_t time, std::int64_t list, ByteView counts) {
  const bool full = kept_.size() >= kRememberRows || bytes_.size() >= kRememberBytes;
  if ((!known_ || full || time < lo_ || time > hi_) && !Learn(time)) return std::nullopt;
  bool other = false;
  const auto first = firstAt_.find(time);
  for (std::int64_t k = first == firstAt_.end() ? -1 : first->second; k >= 0; k = kept_[k].next) {
    const Kept& kept = kept_[k];
    if (kept.list != list) continue;
    if (std::equal(counts.begin(), counts.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(kept.at),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(kept.at + kept.size)))
      return ArchiveAdded::Kept;
    other = true;
  }
  Remember(time, list, counts);
  queued_.push_back({time, list, source, queuedBytes_.size(), counts.size()});
  queuedBytes_.insert(queuedBytes_.end(), counts.begin(), counts.end());
  if (queued_.size() >= kQueueRows && !Flush()) return std::nullopt;
  return other ? ArchiveAdded::Conflict : ArchiveAdded::Added;
}

void WodRows::Remember(std::int64_t time, std::int64_t list, ByteView counts) {
  const auto k = static_cast<std::int64_t>(kept_.size());
  const auto [at, added] = firstAt_.try_emplace(time, k);
  kept_.push_back({time, list, bytes_.size(), counts.size(), added ? -1 : at->second});
  if (!added) at->second = k;
  bytes_.insert(bytes_.end(), counts.begin(), counts.end());
}

// Learns the rows of the times from what is known up or down to `time`, as
// far as each look reaches: up to the last time it met, which may have more
// rows than it took (those are learned with that time's next look), or to the
// end, when it met fewer rows than it may take. The rows of the batch all lie
// within what is known, so the table holds none of them that a look could
// meet. What is remembered beyond its bounds is forgotten, the batch's rows
// written, and learned afresh from the record at hand.
bool WodRows::Learn(std::int64_t time) {
  if (!known_ || kept_.size() >= kRememberRows || bytes_.size() >= kRememberBytes) {
    if (!Flush()) return false;
    Forget();
    known_ = true;
    lo_ = time;
    hi_ = time - 1;  // nothing yet
  }
  while (time > hi_)
    if (!Look(true)) return false;
  while (time < lo_)
    if (!Look(false)) return false;
  return true;
}

bool WodRows::Look(bool up) {
  const std::int64_t from = up ? hi_ + 1 : lo_ - 1;
  Statement& scan = up ? *scanUp_ : *scanDown_;
  scan.Bind(1, from);
  int rows = 0;
  std::int64_t last = from;
  int rc = SQLITE_ROW;
  while ((rc = scan.Step()) == SQLITE_ROW) {
    last = scan.Int(0);
    Remember(last, scan.Int(1), scan.Blob(2));
    ++rows;
  }
  scan.Reset();
  if (rc != SQLITE_DONE) return false;
  if (rows < kLearnRows) {
    (up ? hi_ : lo_) = up ? kMax : kMin;
    return true;
  }
  // The last time's rows may go on past the look: learned by the next one,
  // or, when the look met that time alone, by one that takes it whole.
  while (!kept_.empty() && kept_.back().time == last) {
    const Kept& k = kept_.back();
    bytes_.resize(k.at);
    if (k.next < 0)
      firstAt_.erase(last);
    else
      firstAt_[last] = k.next;
    kept_.pop_back();
  }
  if (last == from) return LookAt(from);
  (up ? hi_ : lo_) = up ? last - 1 : last + 1;
  return true;
}

bool WodRows::LookAt(std::int64_t time) {
  scanAt_->Bind(1, time);
  int rc = SQLITE_ROW;
  while ((rc = scanAt_->Step()) == SQLITE_ROW) Remember(time, scanAt_->Int(1), scanAt_->Blob(2));
  scanAt_->Reset();
  lo_ = std::min(lo_, time);
  hi_ = std::max(hi_, time);
  return rc == SQLITE_DONE;
}

bool WodRows::WriteRows(Statement& insert, std::size_t from, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const Queued& q = queued_[from + k];
    const int p = static_cast<int>(4 * k);
    insert.Bind(p + 1, q.time);
    insert.Bind(p + 2, q.list);
    insert.Bind(p + 3, ByteView(queuedBytes_.data() + q.at, q.size));
    insert.Bind(p + 4, q.source);
  }
  const int rc = insert.Step();
  insert.Reset();
  return rc == SQLITE_DONE;
}

bool WodRows::Flush() {
  std::size_t k = 0;
  bool ok = true;
  for (; ok && k + kRowsPerStatement <= queued_.size(); k += kRowsPerStatement)
    ok = WriteRows(*insertMany_, k, kRowsPerStatement);
  for (; ok && k < queued_.size(); ++k) ok = WriteRows(*insertOne_, k, 1);
  queued_.clear();
  queuedBytes_.clear();
  return ok;
}

void WodRows::Forget() {
  queued_.clear();
  queuedBytes_.clear();
  known_ = false;
  firstAt_.clear();
  kept_.clear();
  bytes_.clear();
}

}  // namespace pindaro
