/*
 * Backs LoadedData's record access, whole-load replacement and frame-by-frame appends, and finds a
 * WOD channel id's first position. Appends keep each frame's time, samples and source call at its
 * index.
 */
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
                                ReceiveTimes received, FrameSampleStore samples) {
  // A new generation means no Cursor still counts a record as on show, even when the new load's
  // count matches.
  ++gGeneration;
  gSamples = std::move(samples);
  gRecords = std::move(records);
  gRecordSource = std::move(sources);
  gReceived = std::move(received);
  gInputFileName = std::move(path);
  gLoadedKind = kind;
  gDataLoaded = true;
}

void LoadedData::Unload() {
  ReplaceRecords(DataKind::None, {}, {}, {});
  // ReplaceRecords sets gDataLoaded, so it is cleared after.
  gDataLoaded = false;
}

void LoadedData::AppendFrame(ByteView payload, std::string_view source, std::optional<std::int64_t> receivedMs,
                             std::optional<FrameSamplesView> samples) {
  // Samples join only while the sample store is exactly as long as the record store; after one
  // frame without samples, none later are kept.
  if (samples && gSamples.size() == static_cast<std::size_t>(gRecordCount())) gSamples.Append(*samples);
  // The count before the append is this frame's index.
  gReceived.Add(gRecordCount(), receivedMs);
  gRecords.Append(payload);
  gRecordSource.Append(source);
}

int WodChannelPosition(const LoadedData& loaded, int id) {
  const int n = std::clamp<int>(loaded.gNumChannels, 0, LoadedData::kMaxChannels);
  for (int p = 1; p <= n; ++p)
    if (loaded.gChannelIds[static_cast<std::size_t>(p)] == id) return p;
  return 0;
}

int WodChannelPosition(ByteView ids, int id) {
  const std::size_t n = std::min<std::size_t>(ids.size(), LoadedData::kMaxChannels);
  for (std::size_t k = 0; k < n; ++k)
    if (ids[k] == id) return static_cast<int>(k) + 1;
  return 0;
}

}  // namespace pindaro
