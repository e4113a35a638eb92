// Hands what a worker thread produces to the windows' thread: its batches in
// the order they were made, each in an event of its own so that the windows'
// own events run between them, and then its result, once, after the last
// batch. A paced queue hands a batch at most every `paceMs`, gathering what
// came meanwhile into it, so a flood reaches the windows as a few large
// batches; an unpaced one hands every batch as soon as it can.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace pindaro {

template <class Batch, class Result>
class WorkerQueue {
 public:
  // Both run on the windows' thread. Neither may delete the queue's owner
  // (deleteLater may): nothing of the queue is touched after them.
  struct Handlers {
    std::function<void(Batch&)> batch;
    std::function<void(Result&)> done;
  };

  // `beforeDone` runs on the windows' thread just before `done`: where the
  // owner joins its worker, which by then has nothing left to do.
  WorkerQueue(Handlers handlers, std::function<void()> beforeDone, int paceMs = 0)
      : handlers_(std::move(handlers)), beforeDone_(std::move(beforeDone)), paced_(paceMs > 0) {
    if (paced_) {
      pace_.setInterval(paceMs);
      QObject::connect(&pace_, &QTimer::timeout, &context_, [this] { Tick(); });
    }
  }
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;

  // On the windows' thread, before the worker starts.
  void Start() {
    if (paced_) pace_.start();
  }

  // On the worker's thread: a batch of its own.
  void Push(Batch batch) {
    const std::lock_guard<std::mutex> hold(lock_);
    ready_.push_back(std::move(batch));
    PostLocked();
  }

  // On the worker's thread: `change(batch)` on the batch being gathered for
  // the next pace (a paced queue only).
  template <class Change>
  void Gather(Change&& change) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!open_) open_.emplace();
    std::forward<Change>(change)(*open_);
  }

  // On any thread, once: the worker's end, handed over after every batch.
  void Finish(Result result) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (open_) {
      ready_.push_back(std::move(*open_));
      open_.reset();
    }
    result_ = std::move(result);
    PostLocked();
  }

  // `done` has been handed over.
  bool finished() const { return finished_; }

 private:
  void Tick() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!open_) return;
    ready_.push_back(std::move(*open_));
    open_.reset();
    PostLocked();
  }

  void PostLocked() {
    if (posted_) return;
    posted_ = true;
    // Events for the context go with it: none reaches a destroyed queue.
    QMetaObject::invokeMethod(
        &context_, [this] { Deliver(); }, Qt::QueuedConnection);
  }

  void Deliver() {
    if (finished_) return;
    std::optional<Batch> batch;
    std::optional<Result> result;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      posted_ = false;
      if (!ready_.empty()) {
        batch.emplace(std::move(ready_.front()));
        ready_.pop_front();
      } else if (result_) {
        result = std::move(result_);
        result_.reset();
      }
      if (!ready_.empty() || result_) PostLocked();
    }
    // Handlers run from copies: a nested event loop inside one may delete
    // the owner, and with it this queue.
    if (batch) {
      const auto handler = handlers_.batch;
      if (handler) handler(*batch);
    } else if (result) {
      finished_ = true;
      pace_.stop();
      if (beforeDone_) beforeDone_();
      const auto handler = handlers_.done;
      if (handler) handler(*result);
    }
  }

  Handlers handlers_;
  std::function<void()> beforeDone_;
  bool paced_;
  QObject context_;
  QTimer pace_;

  std::mutex lock_;
  std::deque<Batch> ready_;
  std::optional<Batch> open_;  // gathered until the next pace
  std::optional<Result> result_;
  bool posted_ = false;  // a Deliver is on its way
  bool finished_ = false;
};

}  // namespace pindaro
