// The History window's reads, on a thread of their own: a year's buckets or
// a day's records take long enough to be felt, and the window must follow
// the pointer meanwhile. The thread holds a connection of its own to the
// archive, read-only. Asked again before it began the last request, it reads
// only the newest: a zoom or a pan in full flow reads where it ends.
#pragma once

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "archive/archive_store.h"
#include "archive/bucket_values.h"
#include "history/history_view.h"

namespace pindaro {

class HistoryReader : public QObject {
 public:
  // Opens the archive, on the reading thread; the reason when it cannot.
  using ArchiveMaker = std::function<std::variant<std::unique_ptr<ArchiveStore>, std::string>()>;
  // Runs on the windows' thread with each view read, the newest asked for.
  using ViewFn = std::function<void(std::shared_ptr<const HistoryView>)>;

  HistoryReader(ArchiveMaker makeArchive, ViewFn onView, QObject* parent = nullptr);
  // Waits for the read under way; nothing of the thread outlives the reader.
  ~HistoryReader() override;
  HistoryReader(const HistoryReader&) = delete;
  HistoryReader& operator=(const HistoryReader&) = delete;

  // Reads `request` converted with `calibration`, in place of any request
  // not yet begun. The same calibration asked again is the same object, so
  // that what was learnt of its conversions is kept.
  void Request(HistoryRequest request, std::shared_ptr<const Calibration> calibration);
  // A view asked for has not come back yet.
  bool Reading() const { return asked_ != answered_; }

 private:
  struct Job {
    std::uint64_t number = 0;
    HistoryRequest request;
    std::shared_ptr<const Calibration> calibration;
  };
  void Run();
  std::shared_ptr<HistoryView> Read(const Job& job);

  ArchiveMaker makeArchive_;
  ViewFn onView_;
  std::uint64_t asked_ = 0;     // on the windows' thread
  std::uint64_t answered_ = 0;  // likewise
  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<Job> next_;
  bool stop_ = false;
  std::unique_ptr<ArchiveStore> archive_;           // the thread's own
  std::shared_ptr<const Calibration> calibration_;  // the thread's: what values_ was made from
  std::unique_ptr<BucketValues> values_;
  std::thread thread_;
};

}  // namespace pindaro
