// What a load or a link brings to the loaded data, a batch at a time, and the
// one routine by which it joins: a WOD file or a capture replaces what is
// loaded, a pass begins empty and grows by its frames. Whatever keeps the data
// beyond the loaded file (the archive) hears every batch at that routine, so
// no kind of load can bypass it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/frame_samples.h"
#include "core/line_list.h"
#include "core/receive_times.h"
#include "core/record_store.h"

namespace pindaro {

struct LoadedData;

// Every frame a link heard (not only the stored ones), as it came: what is
// kept of a pass.
struct HeardFrames {
  RecordStore frames;                                   // each frame's AX.25 bytes as received
  std::vector<std::optional<std::int64_t>> frameTimes;  // its own time (s since 1970 UTC), where it holds one
  ReceiveTimes received;                                // when it was received, where known

  void Add(ByteView frame, std::optional<std::int64_t> frameTime, std::optional<std::int64_t> receivedMs);
  std::size_t size() const { return frameTimes.size(); }
  bool empty() const { return frameTimes.empty(); }
};

struct DataBatch {
  enum class Kind {
    WodFile,      // a WOD file read whole: replaces the loaded data
    CaptureFile,  // a capture or frame archive read whole: replaces the loaded data
    PassBegun,    // a link connected: its capture, empty so far, replaces the loaded data
    PassFrames,   // frames of the pass: join the loaded capture
    PassEnded,    // the link stopped: the loaded capture stays as it is
  };
  Kind kind = Kind::WodFile;
  std::string path{};       // the file read, or the pass's capture file
  RecordStore records{};    // the WOD records, or the stored frames' bodies
  LineList sources{};       // the stored frames' source calls
  ReceiveTimes received{};  // the stored frames' receive times, where known
  // The stored frames' channel samples, made beside them off the windows'
  // thread; fewer (none) leaves the rest to be made when read.
  FrameSampleStore samples{};
  HeardFrames heard{};      // a pass's frames as heard; not loaded, only heard
};

// Hears every batch as it joins the loaded data, on the thread that owns the
// data: it takes what it keeps (it may move `heard` away) and does its work
// elsewhere.
class DataBatchHook {
 public:
  virtual ~DataBatchHook() = default;
  virtual void Heard(DataBatch& batch) = 0;

 protected:
  DataBatchHook() = default;
  DataBatchHook(const DataBatchHook&) = default;
  DataBatchHook& operator=(const DataBatchHook&) = default;
};

// The one way data joins the loaded data; `loaded.hook` hears the batch first.
// The WOD header values are the caller's to set beforehand.
void TakeBatch(LoadedData& loaded, DataBatch&& batch);

}  // namespace pindaro
