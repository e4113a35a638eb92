// What a recording prints, written by a thread of its own per descriptor, so
// that a terminal held by Ctrl-S or a pipe nobody reads never holds up the
// recording: the lines wait in a bounded queue, and past its bound they are
// dropped and counted. The descriptor is left as inherited (made non-blocking
// it would be so for the shell too).
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "cli/write_all.h"
#include "core/file_handle.h"

namespace pindaro::cli {

class PendingOutput {
 public:
  // Create it once the signals meant for a signal descriptor are blocked:
  // the thread keeps the mask it starts with.
  PendingOutput(int fd, std::size_t limit) : state_(std::make_shared<State>(fd, limit)) {
    thread_ = std::thread([state = state_] { state->Run(); });
  }
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  // A thread still waiting on its descriptor is left to the end of the
  // process, which takes it with it.
  ~PendingOutput() {
    {
      const std::lock_guard lock(state_->mutex);
      state_->closing = true;
      state_->queue.clear();
    }
    state_->wake.notify_one();
    if (Drained()) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }

  // Queued, or dropped and counted when the queue is full. After the
  // descriptor failed (its reader went away) everything is let go unsaid.
  void Put(std::string text) {
    {
      const std::lock_guard lock(state_->mutex);
      if (state_->error != 0 || state_->closing) return;
      if (state_->pending + text.size() > state_->limit) {
        ++state_->dropped;
        return;
      }
      state_->pending += text.size();
      state_->queue.push_back(std::move(text));
    }
    state_->wake.notify_one();
  }

  // The lines dropped since last asked, once the queue has emptied again:
  // the listing reads on where the gap is told.
  std::int64_t DroppedOnceCaughtUp() {
    const std::lock_guard lock(state_->mutex);
    if (state_->pending != 0) return 0;
    return std::exchange(state_->dropped, 0);
  }

  // Waits until all queued is written or the descriptor failed (true), or
  // until `stopFd` becomes readable or nothing has moved for `idleMs` (false).
  bool Drain(int stopFd, int idleMs) {
    for (;;) {
      if (Drained()) return true;
      pollfd waits[2] = {{state_->moved.get(), POLLIN, 0}, {stopFd, POLLIN, 0}};
      int ready;
      do {
        ready = ::poll(waits, stopFd >= 0 ? 2 : 1, idleMs);
      } while (ready < 0 && errno == EINTR);
      if (ready <= 0 || (stopFd >= 0 && (waits[1].revents & POLLIN))) return Drained();
      std::uint64_t count;
      if (::read(state_->moved.get(), &count, sizeof count) < 0) {
        // Nothing to take: the next poll tells.
      }
    }
  }

  // Why writing failed (errno), or 0.
  int Error() const {
    const std::lock_guard lock(state_->mutex);
    return state_->error;
  }

  // Ends the output: what is still queued is dropped. The lines dropped and
  // not yet told, in all.
  std::int64_t Close() {
    const std::lock_guard lock(state_->mutex);
    state_->closing = true;
    std::int64_t dropped = std::exchange(state_->dropped, 0);
    if (state_->error == 0) dropped += static_cast<std::int64_t>(state_->queue.size()) + (state_->writing ? 1 : 0);
    state_->queue.clear();
    return dropped;
  }

 private:
  struct State {
    State(int out, std::size_t bound) : fd(out), limit(bound), moved(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    void Run() {
      std::unique_lock lock(mutex);
      for (;;) {
        wake.wait(lock, [this] { return !queue.empty() || closing; });
        if (queue.empty()) return;
        std::string text = std::move(queue.front());
        queue.pop_front();
        writing = true;
        lock.unlock();
        const int err = WriteAll(fd, text);
        lock.lock();
        writing = false;
        pending -= text.size();
        if (err != 0) {
          error = err;
          pending = 0;
          queue.clear();
        }
        const std::uint64_t one = 1;
        if (::write(moved.get(), &one, sizeof one) < 0) {
          // The counter cannot overflow at one a line; nothing to do.
        }
      }
    }

    const int fd;
    const std::size_t limit;
    FileHandle moved;  // counts a line written (or given up), for Drain
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> queue;
    std::size_t pending = 0;  // bytes queued or being written
    std::int64_t dropped = 0;
    int error = 0;
    bool writing = false;
    bool closing = false;
  };

  bool Drained() const {
    const std::lock_guard lock(state_->mutex);
    return state_->error != 0 || (state_->queue.empty() && !state_->writing);
  }

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace pindaro::cli
