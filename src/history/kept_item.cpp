/*
 * Finds a kept WOD record or frame again in the loaded file, and gives the reason a kept source
 * cannot be opened. A record is matched by its time and then its counts. A frame's bytes are read
 * as AX.25, and its body is matched against each loaded record. Both searches scan every loaded
 * record.
 */
#include "history/kept_item.h"

#include <algorithm>
#include <string>

#include "tlm/ax25_frame.h"
#include "wod/tidy_csv.h"

namespace pindaro {
namespace {

bool Same(ByteView a, ByteView b) { return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin()); }

// An exact match returns at once. Otherwise the first record of that time is returned, or none if
// no record has that time.
std::optional<std::int64_t> RecordIndex(const LoadedData& loaded, std::int64_t time, ByteView counts) {
  std::optional<std::int64_t> ofTime;
  for (std::int64_t k = 0; k < loaded.gRecordCount(); ++k) {
    if (WodRecordSeconds(loaded, k) != time) continue;
    if (Same(loaded.Record(k), counts)) return k;
    if (!ofTime) ofTime = k;
  }
  return ofTime;
}

std::optional<std::int64_t> FrameIndex(const LoadedData& loaded, ByteView frame) {
  std::string line;
  // Only the payload is used. `line` is scratch space, and a frame too short for its two addresses
  // finds nothing.
  const std::optional<ClosedFrame> closed = ReadAx25Frame(frame, line);
  if (!closed) return std::nullopt;
  for (std::int64_t k = 0; k < loaded.gRecordCount(); ++k)
    if (Same(loaded.Record(k), closed->payload)) return k;
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> KeptItemIndex(const LoadedData& loaded, const KeptItem& item) {
  // Without a time there is no record or frame to point at.
  if (!item.time) return std::nullopt;
  if (item.kind == ArchiveSourceKind::Wod)
    return loaded.HasWodData() ? RecordIndex(loaded, *item.time, item.bytes) : std::nullopt;
  return loaded.HasTlmData() ? FrameIndex(loaded, item.bytes) : std::nullopt;
}

// The refusal depends only on `fileExists`; the item supplies only its name for the text.
std::optional<std::string> KeptItemRefusal(const KeptItem& item, bool fileExists) {
  // A pass heard live is named by the capture file it was recorded into,
  // which opens as any capture does.
  if (!fileExists)
    return "The file " + item.name + " is no longer there: the archive keeps its values, not the file itself.";
  return std::nullopt;
}

}  // namespace pindaro
