// The archive in one SQLite database file, the embedded default.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "archive/archive_store.h"

namespace pindaro {

// The schema this build writes. An archive of a newer one is refused, and
// left exactly as it is: this build cannot know what its rows mean.
inline constexpr int kArchiveSchemaVersion = 2;

// Opens the archive at `path`, making it (and nothing else: not its folder)
// when it is missing. One of an older schema is brought up to this one in
// place, in one transaction. A file that is no archive, one of a newer schema, or
// one that cannot be opened is an error that names it.
struct SqliteArchiveLimits {
  // How long a batch waits for another program that holds the archive and
  // writes nothing to it, before it gives up and says the archive is busy.
  std::chrono::milliseconds wait{10'000};
  // The size the archive may grow to (as on a disk that fills), or 0 for no
  // bound but the disk's.
  std::int64_t maxBytes = 0;
  // How many buckets a batch tallies in memory before it merges them into the
  // archive's, within its transaction: a capture whose frames span months
  // would otherwise hold a bucket of every channel and half hour of them.
  std::size_t tallyBuckets = 100'000;
};

std::variant<std::unique_ptr<ArchiveStore>, ArchiveError> OpenSqliteArchive(const std::string& path,
                                                                            const SqliteArchiveLimits& limits = {});

}  // namespace pindaro
