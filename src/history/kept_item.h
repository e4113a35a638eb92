// A file or pass kept in the archive, to open in the windows that show it:
// a WOD file in the WOD Data File window, a capture or frame archive in the
// Rudak Telemetry Data window, at one of its records or frames when one is
// named. The file is found again by the name it was archived under, and the
// record or frame in it by its content.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/archive_store.h"
#include "core/shared_state.h"

namespace pindaro {

struct KeptItem {
  ArchiveSourceKind kind = ArchiveSourceKind::Wod;
  std::string name;                  // the source's: a file's path, or a live pass's capture file
  std::optional<std::int64_t> time;  // the record's or frame's time, when one is to be shown
  ByteString bytes;                  // a record's counts, or a frame's AX.25 bytes
};

// Where the item lies in the loaded file: the WOD record of its time with its
// counts (the first of its time when none has them: a file changed since);
// the stored frame with its body. None when the loaded data has no such record
// or frame.
std::optional<std::int64_t> KeptItemIndex(const LoadedData& loaded, const KeptItem& item);

// Why a kept source cannot be opened: a live pass was never a file; a file
// no longer at its place.
std::optional<std::string> KeptItemRefusal(const KeptItem& item, bool fileExists);

}  // namespace pindaro
