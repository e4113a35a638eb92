// The archive in one SQLite database file, the embedded default.
#pragma once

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
std::variant<std::unique_ptr<ArchiveStore>, ArchiveError> OpenSqliteArchive(const std::string& path);

}  // namespace pindaro
