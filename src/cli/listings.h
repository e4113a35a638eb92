// pindaro-cli frames and dump: listings of TLM capture files.
#pragma once

#include <string>
#include <vector>

namespace pindaro::cli {

enum class Listing {
  Frames,        // the Debug Screen line of every frame
  Dump,          // every stored frame: number, source, time, payload hex
  DumpReceived,  // the same, then the receive time
};

// Lists each file on standard output, then its counts on standard error.
// Returns the exit status.
int ListCaptures(Listing listing, const std::vector<std::string>& files);

}  // namespace pindaro::cli
