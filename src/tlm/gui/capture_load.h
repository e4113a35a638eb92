// A capture read on a thread of its own. Its lines and counts reach the
// windows' thread a block at a time, each block in an event of its own, so the
// windows stay responsive and a modal dialog opened meanwhile holds nothing up.
#pragma once

#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/line_list.h"
#include "tlm/capture_reader.h"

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
  struct Handlers {
    std::function<void(CaptureBatch&)> batch;
    std::function<void(CaptureResult&)> done;
  };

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
  void Post();     // on the reading thread, with the lock held
  void Deliver();  // on the windows' thread

  std::string path_;
  Handlers handlers_;
  std::atomic<bool> cancel_{false};
  std::thread thread_;

  std::mutex lock_;
  std::deque<CaptureBatch> batches_;
  std::optional<CaptureResult> result_;
  bool posted_ = false;  // a Deliver is on its way
};

}  // namespace pindaro
