// A chosen path is read only when it names a regular file. Opening a named
// pipe for reading waits for a writer, and a device may never end, so either
// would hold the window thread; asking the file system first never waits.
#pragma once

#include <optional>
#include <string>

namespace pindaro {

// Why `path` (its symbolic links followed) is no file the program may read,
// in the words of a read error ("Is a directory"); none when it is a regular
// file, or when it cannot be looked at, which the reader's own open reports.
std::optional<std::string> NotARegularFile(const std::string& path);

}  // namespace pindaro
