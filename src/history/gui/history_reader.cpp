/*
 * Runs one worker thread that waits for a job in next_, reads it through its own archive
 * connection and posts the view back to this object's thread with a queued call. Request replaces
 * any job not yet begun and numbers it; on delivery only a view whose number matches the latest
 * asked is passed on. The archive is opened on the first job and kept; the bucket converter is
 * rebuilt only when the calibration object changes. The destructor sets stop_, drops a pending job
 * and joins.
 */
#include "history/gui/history_reader.h"

#include <QMetaObject>
#include <QPointer>

namespace pindaro {

HistoryReader::HistoryReader(ArchiveMaker makeArchive, ViewFn onView, QObject* parent)
    : QObject(parent), makeArchive_(std::move(makeArchive)), onView_(std::move(onView)) {
  // Started in the body, after both functions are stored, since Run may use them at once.
  thread_ = std::thread([this] { Run(); });
}

HistoryReader::~HistoryReader() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
    // A job not yet begun is dropped; one under way is finished before join returns.
    next_.reset();
  }
  wake_.notify_all();
  thread_.join();
}

void HistoryReader::Request(HistoryRequest request, std::shared_ptr<const Calibration> calibration) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // asked_ is advanced on the calling thread; it is the number a delivered view must match.
    next_ = Job{++asked_, std::move(request), std::move(calibration)};
  }
  wake_.notify_all();
}

std::shared_ptr<HistoryView> HistoryReader::Read(const Job& job) {
  if (!archive_) {
    auto made = makeArchive_();
    // A failed open yields a view carrying the error and one empty series per channel asked for;
    // archive_ stays empty, so the next job tries again.
    if (auto* failed = std::get_if<std::string>(&made)) {
      auto view = std::make_shared<HistoryView>();
      view->request = job.request;
      view->series.resize(job.request.channels.size());
      view->error = *failed;
      return view;
    }
    archive_ = std::move(std::get<std::unique_ptr<ArchiveStore>>(made));
  }
  // Compared by pointer: the same Calibration object keeps the converter and what it has built.
  if (calibration_ != job.calibration) {
    values_.reset();
    calibration_ = job.calibration;
    values_ = std::make_unique<BucketValues>(*calibration_);
  }
  return std::make_shared<HistoryView>(ReadHistoryView(*archive_, *values_, *calibration_, job.request));
}

void HistoryReader::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> hold(lock_);
      // stop_ is checked before any pending job, so nothing is read once the destructor has set
      // it.
      wake_.wait(hold, [this] { return stop_ || next_.has_value(); });
      if (stop_) break;
      job = std::move(*next_);
      next_.reset();
    }
    std::shared_ptr<const HistoryView> view = Read(job);
    // Handed to the windows' thread through this object: a reader gone by
    // then drops it.
    QMetaObject::invokeMethod(
        this,
        [this, view, number = job.number] {
          // answered_ moves even for a stale view, so Reading stays true until the newest number
          // asked for comes back.
          answered_ = number;
          if (number == asked_ && onView_) onView_(view);
        },
        Qt::QueuedConnection);
  }
  // The thread's archive and converter are released on the thread that used them.
  values_.reset();
  archive_.reset();
}

}  // namespace pindaro
