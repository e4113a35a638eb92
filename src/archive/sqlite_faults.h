// What goes wrong with the archive's database file, said in words that tell
// the user what to do, and the wait for another program writing to it.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <chrono>
#include <string>

#include "archive/archive_store.h"

namespace pindaro {

// The last failure on `db`, the archive at `path`; `wait` is how long a busy
// archive was waited for.
ArchiveError SqliteFault(sqlite3* db, const std::string& path, std::chrono::milliseconds wait);

// Waits for another writer as long as it goes on writing, and gives up once
// it has written nothing for the limit: two imports at once take turns
// however long each is, while a program that holds the archive and does
// nothing is not waited for for ever. What it watches is the write-ahead
// log, which each commit and each spill of a large batch changes.
class WriterWait {
 public:
  WriterWait(std::string path, std::chrono::milliseconds limit) : wal_(std::move(path) + "-wal"), limit_(limit) {}
  void Install(sqlite3* db) { sqlite3_busy_handler(db, &WriterWait::Busy, this); }
  std::chrono::milliseconds limit() const { return limit_; }

 private:
  struct Mark {
    off_t size = -1;
    long long mtimeNs = 0;
    ino_t inode = 0;
    bool operator==(const Mark&) const = default;
  };
  static int Busy(void* self, int count);
  Mark Now() const;

  std::string wal_;
  std::chrono::milliseconds limit_;
  Mark last_;
  std::chrono::steady_clock::time_point since_;
};

}  // namespace pindaro
