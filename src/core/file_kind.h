// Telling the program's two data file kinds apart by their first bytes, for a
// file handed over without a command (on the command line, from a file
// manager).
#pragma once

#include <cstdint>
#include <string>

#include "core/shared_state.h"

namespace pindaro {

enum class DataFileKind { Unknown, Wod, Capture };

// A WOD file has an 11-byte header whose byte 10 is zero and whose byte 11,
// the channel count, is 1 to 100. A capture begins with FEND (C0), as a KISS
// host starts every frame with one, or with some line noise recorded before
// the first FEND: a FEND within the head, which holds up to kSniffBytes. Both
// can hold when the low byte of a WOD start time happens to be C0; the header
// decides then, since in a capture byte 10 is the first byte of a source call,
// which is never 0. No other text file is taken for a capture: C0 never occurs
// in UTF-8. A frame archive (core/archive_line.h) is a capture too.
inline constexpr std::size_t kSniffBytes = 4096;
DataFileKind SniffDataFile(ByteView head);

struct SniffResult {
  DataFileKind kind = DataFileKind::Unknown;
  std::string error;  // why the file could not be read; empty when it could
};
// Reads the first kSniffBytes bytes of `path`.
SniffResult SniffDataFilePath(const std::string& path);

}  // namespace pindaro
