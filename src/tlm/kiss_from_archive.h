// A frame archive written again as a KISS capture: every frame a KISS frame
// with command byte 00, each after a receive-time marker (command byte 09)
// of its line's time, so any KISS tool reads it and Pindaro reads the same
// frames and times from either file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "export/export_writer.h"

namespace pindaro {

// "FILE.kiss", beside the archive.
inline std::string KissFilePath(const std::string& archive) { return archive + ".kiss"; }

struct KissFileError {
  std::string path;  // the archive, or the KISS file that could not be written
  std::string reason;
};

struct KissFileResult {
  std::int64_t frames = 0;             // written
  std::int64_t badLines = 0;           // lines that are no frame, left out
  std::optional<KissFileError> error;  // why nothing was written
};

// Reads the archive at `archive` in blocks and writes `out` whole, through
// a temporary file, or not at all (ExportFile). A file that does not begin
// as an archive is refused before anything is written. Each line that is no
// frame goes to `onBadLine` (its number from 1) and is left out.
KissFileResult WriteKissFile(const std::string& archive, const std::string& out,
                             const std::function<void(std::int64_t line)>& onBadLine = {},
                             const ExportHooks& hooks = {});

}  // namespace pindaro
