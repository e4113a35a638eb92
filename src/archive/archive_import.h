// Importing a data file into the archive: a WOD file's records, or a
// capture's or frame archive's frames, known by content, in one batch.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "archive/archive_store.h"

namespace pindaro {

struct ImportCounts {
  bool frames = false;         // frames were read (a capture, a frame archive), not WOD records
  std::int64_t added = 0;      // records or frames kept now
  std::int64_t kept = 0;       // already in the archive: not added again
  std::int64_t conflicts = 0;  // of the added, WOD records of a time already kept with other counts
  std::int64_t refused = 0;    // malformed frames, frame archive lines that are no frame
};

struct ImportResult {
  ImportCounts counts;
  std::optional<std::string> error;  // why nothing of the file was archived
  bool archiveFault = false;         // the error is the archive's: a next file would meet it too
};

// Imports the file at `path` as the source `path` (which the caller makes
// absolute), stamping a new source with `nowMs`. A file that cannot be read
// whole adds nothing. `onBadLine` hears each frame archive line that is no
// frame, by its number. When `stopped` says so (asked now and then), the
// import ends without adding anything, as a failed one does.
ImportResult ImportDataFile(ArchiveStore& store, const std::string& path, std::int64_t nowMs,
                            const std::function<void(std::int64_t line)>& onBadLine = {},
                            const std::function<bool()>& stopped = {});

// Imports the capture at `path` as the frames heard by the live source of that
// name (a pass the archive could not take frame by frame as it came), each
// receipt with the receive time of the capture's marker where it has one.
// Frames kept already, as the pass brought them, add nothing.
ImportResult ImportPassCapture(ArchiveStore& store, const std::string& path, std::int64_t nowMs,
                               const std::function<bool()>& stopped = {});

}  // namespace pindaro
