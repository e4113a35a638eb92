// pindaro-cli record: a pass recorded live from a TNC's KISS link.
#pragma once

#include <optional>
#include <string>

namespace pindaro::cli {

// Records SOURCE into FILE until Ctrl-C, SIGTERM or a hang-up (or, with
// `once`, the first drop), keeping every frame in the archive at `archive`
// too when one is named; returns the exit status.
int Record(const std::string& source, const std::string& file, bool once, bool receiveTimes,
           const std::optional<std::string>& archive = std::nullopt);

}  // namespace pindaro::cli
