// pindaro-cli frames and dump: listings of TLM capture files.
#pragma once

#include <string>
#include <vector>

namespace pindaro::cli {

// Lists each file on standard output ("frames": the Debug Screen line of every
// frame; "dump": every stored frame), then its counts on standard error.
// Returns the exit status.
int ListCaptures(const std::string& command, const std::vector<std::string>& files);

}  // namespace pindaro::cli
