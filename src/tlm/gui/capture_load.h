// A capture read on a thread of its own. Its lines and counts reach the
// windows' thread a block at a time, each block in an event of its own, so the
// windows stay responsive and a modal dialog opened meanwhile holds nothing up.
#pragma once

#include <QObject>
#include <atomic>
#include <string>
#include <thread>

#include "core/line_list.h"
#include "tlm/capture_reader.h"
#include "ui/worker_queue.h"

namespace pindaro {

struct CaptureBatch {
  LineList lines;  // listed since the batch before
  std::int64_t bytesRead = 0;
  std::int64_t stored = 0;  // stored frames so far
};

class CaptureLoad : public QObject {
  Q_OBJECT
 public:
  // Both run on the windows' thread; neither may delete the load (deleteLater
  // may). A cancelled load still ends with `done`, holding what was read.
  using Handlers = WorkerQueue<CaptureBatch, CaptureResult>::Handlers;

  CaptureLoad(std::string path, Handlers handlers, QObject* parent = nullptr);
  // Stops the read and waits for its thread: nothing of it outlives the load.
  ~CaptureLoad() override;
  CaptureLoad(const CaptureLoad&) = delete;
  CaptureLoad& operator=(const CaptureLoad&) = delete;

  void Start();
  // The read stops at the end of the block it is in.
  void Cancel() { cancel_ = true; }

 private:
  void Read();

  std::string path_;
  std::atomic<bool> cancel_{false};
  std::thread thread_;
  WorkerQueue<CaptureBatch, CaptureResult> queue_;
};

}  // namespace pindaro
