// pindaro-cli archive: importing data files into the telemetry archive and
// listing what it keeps.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive_import.h"
#include "cli/command_table.h"

namespace pindaro::cli {

int Archive(const Arguments& arguments);

// A count with thousands separators: "10,000".
std::string GroupedCount(std::int64_t n);
// The summary of one imported file, after "pindaro-cli: FILE: ".
std::string ImportSummary(const ImportCounts& counts);

}  // namespace pindaro::cli
