/*
 * Turns the last SQLite failure on the archive into a message that names the file and says what to
 * do. It also supplies WriterWait's busy handler, which SQLite calls while another connection
 * holds the lock, and which keeps retrying only while that writer's write-ahead log keeps
 * changing.
 */
#include "archive/sqlite_faults.h"

#include <sys/stat.h>

#include <cstring>
#include <thread>

namespace pindaro {

namespace {

// Whole seconds, plus one truncated tenth when there is a remainder: 10000 gives "10 seconds",
// 1500 gives "1.5 seconds", 250 gives "0.2 seconds", and exactly 1000 takes the singular.
std::string Seconds(std::chrono::milliseconds wait) {
  const long long ms = wait.count();
  std::string text = std::to_string(ms / 1000);
  if (ms % 1000 != 0) text += "." + std::to_string(ms % 1000 / 100);
  return text + (ms == 1000 ? " second" : " seconds");
}

}  // namespace

ArchiveError SqliteFault(sqlite3* db, const std::string& path, std::chrono::milliseconds wait) {
  const std::string why = std::string("(") + sqlite3_errmsg(db) + ")";
  // Masking with 0xFF reduces an extended result code to its primary one, so every variant of,
  // say, SQLITE_IOERR lands in its case.
  switch (sqlite3_errcode(db) & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return {path + ": the archive is busy: another program holds it and has written nothing to it for " +
                  Seconds(wait) + "; try again once that program is done",
              true};
    case SQLITE_FULL: return {path + ": no room left for the archive " + why + "; make room, then import again"};
    case SQLITE_READONLY:
      return {path + ": the archive cannot be written " + why + "; it and its folder must be writable"};
    case SQLITE_CANTOPEN:
      return {path + ": the archive cannot be opened " + why +
              "; its folder must exist and be writable, and the archive readable and writable"};
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return {path + ": the archive is damaged " + why +
              "; it is left as it is: restore it from a copy, or move it aside and import again"};
    case SQLITE_IOERR: {
      const int e = sqlite3_system_errno(db);
      return {path + ": the archive cannot be read or written " + why +
              (e != 0 ? ": " + std::string(std::strerror(e)) : "")};
    }
    default: return {path + ": " + sqlite3_errmsg(db)};
  }
}

WriterWait::Mark WriterWait::Now() const {
  struct stat st {};
  // A missing or unreadable log gives the default mark, with size -1.
  if (::stat(wal_.c_str(), &st) != 0) return {};
  // Size, modification time in nanoseconds and inode together: any commit or spill changes at
  // least one of them, and a log removed and made again shows as a new inode.
  return {st.st_size, static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, st.st_ino};
}

int WriterWait::Busy(void* self, int count) {
  auto& w = *static_cast<WriterWait*>(self);
  const auto now = std::chrono::steady_clock::now();
  const Mark mark = w.Now();
  // A count of 0 starts a fresh wait, so the clock restarts there and on every change of the log.
  if (count == 0 || !(mark == w.last_)) {
    w.last_ = mark;
    w.since_ = now;
  }
  // Returning 0 makes SQLite give up with SQLITE_BUSY, while 1 makes it try again.
  if (now - w.since_ >= w.limit_) return 0;
  // Short at first: another import's commit comes within milliseconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(count < 20 ? 1 : 5));
  return 1;
}

}  // namespace pindaro
