// pindaro-cli record: a pass recorded live from a TNC's KISS link.
#pragma once

#include <string>

namespace pindaro::cli {

// Records SOURCE into FILE until Ctrl-C, SIGTERM or a hang-up (or, with
// `once`, the first drop); returns the exit status.
int Record(const std::string& source, const std::string& file, bool once, bool receiveTimes);

}  // namespace pindaro::cli
