// A WOD file read on a thread of its own, so that a dump of any size leaves
// the windows responsive. The header, once read and valid, and then the count
// of records read so far reach the windows' thread in events of their own; the
// counts are gathered and handed over at a pace the screen can follow.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "ui/worker_queue.h"
#include "wod/wod_reader.h"

namespace pindaro {

struct WodBatch {
  std::optional<WodHeader> header;  // in the first batch only, when valid
  std::optional<std::int32_t> records;  // records read so far
};

using WodReadResult = std::variant<WodFile, WodError>;

class WodLoad : public QObject {
  Q_OBJECT
 public:
  // Both run on the windows' thread; neither may delete the load (deleteLater
  // may). `done` comes once, after every batch.
  using Handlers = WorkerQueue<WodBatch, WodReadResult>::Handlers;

  WodLoad(std::string path, Handlers handlers, QObject* parent = nullptr);
  // Stops the read and waits for its thread: nothing of it outlives the load.
  ~WodLoad() override;
  WodLoad(const WodLoad&) = delete;
  WodLoad& operator=(const WodLoad&) = delete;

  void Start();
  // The read stops at the end of the block it is in, and the load ends with
  // a Cancelled error.
  void Cancel() { cancel_ = true; }
  // `done` has been handed over.
  bool finished() const { return queue_.finished(); }

 private:
  void Read();

  std::string path_;
  std::atomic<bool> cancel_{false};
  std::thread thread_;
  WorkerQueue<WodBatch, WodReadResult> queue_;
};

}  // namespace pindaro
