#include "core/shared_state.h"

#include <algorithm>
#include <limits>

namespace pindaro {

std::int32_t LoadedData::gRecordCount() const {
  // The readers refuse files beyond this, so the cap is never reached in use.
  constexpr std::size_t kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::min(gRecords.size(), kMax));
}

ByteView LoadedData::Record(std::int64_t k) const {
  if (k < 0 || k >= gRecordCount()) return {};
  return gRecords[static_cast<std::size_t>(k)];
}

void LoadedData::ReplaceRecords(DataKind kind, RecordStore records, LineList sources, std::string path,
                                ReceiveTimes received) {
  ++gGeneration;
  gRecords = std::move(records);
  gRecordSource = std::move(sources);
  gReceived = std::move(received);
  gInputFileName = std::move(path);
  gLoadedKind = kind;
  gDataLoaded = true;
}

void LoadedData::Unload() {
  ReplaceRecords(DataKind::None, {}, {}, {});
  gDataLoaded = false;
}

void LoadedData::AppendFrame(ByteView payload, std::string_view source, std::optional<std::int64_t> receivedMs) {
  gReceived.Add(gRecordCount(), receivedMs);
  gRecords.Append(payload);
  gRecordSource.Append(source);
}

}  // namespace pindaro
