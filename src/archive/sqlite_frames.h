// The frames of a batch as written to the archive's database: a few hundred
// at a time looked up by their bytes in one query, the new ones inserted many
// to a statement, and the receipts likewise. Three statements per frame kept
// the archive at a fraction of the rate a flood brings frames.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "archive/archive_store.h"
#include "archive/sqlite_statement.h"

namespace pindaro {

class FrameRows {
 public:
  explicit FrameRows(sqlite3* db) : db_(db) {}
  // False when the statements cannot be made (sqlite3_errmsg says why).
  bool Prepare();
  // Within a write transaction: each frame judged and written as AddFrame
  // does, in turn (`added` gets what each did, in order); `receipts` counts
  // the receipts new to the source. False on a database error.
  bool Add(std::int64_t source, std::span<const ArchiveFrameIn> frames, std::vector<ArchiveAdded>& added,
           std::int64_t& receipts);

 private:
  // Rows a statement takes: 1, 2, 4, ... kWidest.
  static constexpr std::size_t kSizes = 8;
  static constexpr std::size_t kWidest = std::size_t{1} << (kSizes - 1);
  bool AddChunk(std::int64_t source, std::span<const ArchiveFrameIn> frames, std::vector<ArchiveAdded>& added,
                std::int64_t& receipts);

  sqlite3* db_;
  std::unique_ptr<Statement> place_, lastId_;
  std::array<std::unique_ptr<Statement>, kSizes> find_, insertFrames_, insertReceipts_;
};

}  // namespace pindaro
