// Where the archive is kept when nothing says otherwise:
// $XDG_DATA_HOME/pindaro/archive.sqlite, or ~/.local/share/pindaro/ when that
// is unset (or not absolute). None without a home.
#pragma once

#include <optional>
#include <string>

namespace pindaro {

std::optional<std::string> DefaultArchivePath();

}  // namespace pindaro
