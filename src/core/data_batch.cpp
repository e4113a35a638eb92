/*
 * Applies each DataBatch to the loaded data. TakeBatch lets the hook see the batch first, then
 * replaces or extends the loaded records according to the batch's kind.
 */
#include "core/data_batch.h"

#include <utility>

#include "core/shared_state.h"

namespace pindaro {

void HeardFrames::Add(ByteView frame, std::optional<std::int64_t> frameTime, std::optional<std::int64_t> receivedMs) {
  // The index is read before the push, so it is the new frame's position: the third frame gets 2.
  received.Add(static_cast<std::int64_t>(frameTimes.size()), receivedMs);
  frames.Append(frame);
  frameTimes.push_back(frameTime);
}

void TakeBatch(LoadedData& loaded, DataBatch&& batch) {
  // The hook runs before the moves below, so it sees the batch whole and may take `heard`.
  if (loaded.hook != nullptr) loaded.hook->Heard(batch);
  switch (batch.kind) {
    case DataBatch::Kind::WodFile:
      // The source calls of an earlier capture load stay, unread: the capture
      // views read nothing while WOD records are loaded.
      loaded.ReplaceRecords(DataKind::Wod, std::move(batch.records), std::move(loaded.gRecordSource),
                            std::move(batch.path));
      return;
    case DataBatch::Kind::CaptureFile:
    case DataBatch::Kind::PassBegun:
      loaded.ReplaceRecords(DataKind::Tlm, std::move(batch.records), std::move(batch.sources), std::move(batch.path),
                            std::move(batch.received), std::move(batch.samples));
      return;
    case DataBatch::Kind::PassFrames:
      for (std::size_t k = 0; k < batch.records.size(); ++k)
        loaded.AppendFrame(batch.records[k], batch.sources[k], batch.received.At(static_cast<std::int64_t>(k)),
                           k < batch.samples.size() ? std::optional(batch.samples[k]) : std::nullopt);
      return;
    case DataBatch::Kind::PassEnded: return;
  }
}

}  // namespace pindaro
