// The WOD records of a batch as written to the archive's database: each one
// judged at once (new, kept, or a conflict) from what the archive keeps near
// its time, learned a few thousand rows at a time, and the new ones written
// many to a statement. A record per statement, and a look for other counts of
// its time after each, cost more than twice the export of the same file.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "archive/archive_store.h"
#include "archive/sqlite_statement.h"

namespace pindaro {

class WodRows {
 public:
  explicit WodRows(sqlite3* db) : db_(db) {}
  // False when the statements cannot be made (sqlite3_errmsg says why).
  bool Prepare();
  // Within a write transaction, which keeps every other writer out, so that
  // what is learned of the table holds until Forget. None on a database error.
  std::optional<ArchiveAdded> Add(std::int64_t source, std::int64_t time, std::int64_t list, ByteView counts);
  // Writes the rows added since the last flush; false on a database error.
  bool Flush();
  // At the end of a transaction, whatever its outcome: another writer may
  // come between two.
  void Forget();

 private:
  static constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  static constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Kept {
    std::int64_t time;
    std::int64_t list;
    std::size_t at;  // its counts in bytes_
    std::size_t size;
    std::int64_t next;  // the next one of its time, or -1
  };
  struct Queued {
    std::int64_t time, list, source;
    std::size_t at, size;
  };
  bool Learn(std::int64_t time);
  bool Look(bool up);
  bool LookAt(std::int64_t time);
  void Remember(std::int64_t time, std::int64_t list, ByteView counts);
  bool WriteRows(Statement& insert, std::size_t from, std::size_t count);

  sqlite3* db_;
  std::unique_ptr<Statement> insertOne_, insertMany_, scanUp_, scanDown_, scanAt_;
  // What the table holds of the times lo_..hi_, with the records added.
  bool known_ = false;
  std::int64_t lo_ = 0, hi_ = 0;
  std::unordered_map<std::int64_t, std::int64_t> firstAt_;  // a time's first in kept_
  std::vector<Kept> kept_;
  ByteString bytes_;
  // The records added, not yet written; their counts in queuedBytes_.
  std::vector<Queued> queued_;
  ByteString queuedBytes_;
};

}  // namespace pindaro
