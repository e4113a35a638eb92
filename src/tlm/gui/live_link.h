// A pass recorded live for the windows: the recording runs on a thread of its
// own, on the same code as the command-line recorder (every byte appended
// unchanged, the file locked and made durable at every frame end, a dropped
// link tried again after a growing pause), and what it brings reaches the
// windows' thread in batches, at most every 50 ms.
#pragma once

#include <QObject>
#include <thread>
#include <vector>

#include "core/file_handle.h"
#include "core/frame_samples.h"
#include "core/line_list.h"
#include "core/record_store.h"
#include "tlm/capture_sink.h"
#include "tlm/kiss_link.h"
#include "tlm/kiss_recorder.h"
#include "ui/worker_queue.h"

namespace pindaro {

// What came since the batch before.
struct LiveBatch {
  LineList lines;         // the Debug Screen line of every frame listed
  RecordStore frames;     // the stored frames, with
  LineList sources;       // their source calls
  ReceiveTimes received;  // and their receive times, where known
  FrameSampleStore samples;  // and their channel samples, made on the link's thread
  HeardFrames heard;      // every frame listed, as received: what the archive keeps
  std::vector<RecordNotice> notices;
  FrameCounts counts;  // since the link was opened
};

class LiveLink : public QObject {
  Q_OBJECT
 public:
  // Both run on the windows' thread; neither may delete the link (deleteLater
  // may). `done` comes once, after the last batch.
  using Handlers = WorkerQueue<LiveBatch, RecordResult>::Handlers;

  LiveLink(KissSource source, CaptureSink file, Handlers handlers, const RecordPacing& pacing = {},
           QObject* parent = nullptr);
  // Stops the recording and waits for its thread.
  ~LiveLink() override;
  LiveLink(const LiveLink&) = delete;
  LiveLink& operator=(const LiveLink&) = delete;

  void Start();
  // The link closes and the file is made durable; `done` follows.
  void Stop();
  // Once `done` has come: a file this link made and never wrote to goes again.
  bool RemoveFileIfUnused() { return queue_.finished() && file_.RemoveIfUnused(); }
  const KissSource& source() const { return source_; }
  const std::string& path() const { return file_.path(); }

 private:
  class Collector;
  void Record();

  KissSource source_;
  CaptureSink file_;
  RecordPacing pacing_;
  FileHandle stopRead_, stopWrite_;
  int stopError_ = 0;  // why the stop pipe could not be made
  std::thread thread_;
  WorkerQueue<LiveBatch, RecordResult> queue_;
};

}  // namespace pindaro
