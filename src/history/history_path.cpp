/*
 * Builds the default archive path from XDG_DATA_HOME when it is set, non-empty and absolute, else
 * under HOME's .local/share; with neither, none.
 */
#include "history/history_path.h"

#include <filesystem>

#include "core/data_files.h"

namespace pindaro {

std::optional<std::string> DefaultArchivePath() {
  namespace fs = std::filesystem;
  const auto xdg = ProcessEnvironment("XDG_DATA_HOME");
  if (xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) return (fs::path(*xdg) / "pindaro/archive.sqlite").string();
  if (const auto home = ProcessEnvironment("HOME"); home && !home->empty())
    return (fs::path(*home) / ".local/share/pindaro/archive.sqlite").string();
  return std::nullopt;
}

}  // namespace pindaro
