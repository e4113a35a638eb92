// What a recording prints, written by a thread of its own per descriptor, so
// that a terminal held by Ctrl-S or a pipe nobody reads never holds up the
// recording: the lines wait in a bounded queue, and past its bound they are
// dropped and counted. A file (regular or a block device) always takes its
// lines, so there nothing is dropped: a full queue waits for room instead.
// The thread writes all that waits at once, so that a flood of short lines
// costs a write a batch, not a write a line. The descriptor is left as
// inherited (made non-blocking it would be so for the shell too).
#pragma once

#include <limits.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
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
#include <vector>

#include "core/file_handle.h"

namespace pindaro::cli {

class PendingOutput {
 public:
  // Create it once the signals meant for a signal descriptor are blocked:
  // the thread keeps the mask it starts with.
  PendingOutput(int fd, std::size_t limit) : state_(std::make_shared<State>(fd, limit, AlwaysTakes(fd))) {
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
    state_->room.notify_all();
    if (Drained()) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }

  // Queued, or dropped and counted when the queue is full. After the
  // descriptor failed (its reader went away) everything is let go unsaid.
  // A file's lines wait for room rather than go.
  void Put(std::string text) {
    {
      std::unique_lock lock(state_->mutex);
      if (state_->keepAll)
        state_->room.wait(lock, [&] {
          return state_->pending == 0 || state_->pending + text.size() <= state_->limit || state_->error != 0 ||
                 state_->closing;
        });
      if (state_->error != 0 || state_->closing) return;
      if (state_->pending + text.size() > state_->limit && !(state_->keepAll && state_->pending == 0)) {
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
    if (state_->error == 0) dropped += static_cast<std::int64_t>(state_->queue.size() + state_->writing);
    state_->queue.clear();
    state_->room.notify_all();
    return dropped;
  }

 private:
  // The most written at once.
  static constexpr std::size_t kBatchBytes = std::size_t{64} << 10;

  static bool AlwaysTakes(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
  }

  struct State {
    State(int out, std::size_t bound, bool all)
        : fd(out), limit(bound), keepAll(all), moved(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    void Run() {
      std::unique_lock lock(mutex);
      std::string batch;
      std::vector<std::size_t> ends;  // where each line of the batch ends in it
      for (;;) {
        wake.wait(lock, [this] { return !queue.empty() || closing; });
        if (queue.empty()) return;
        batch.clear();
        ends.clear();
        while (!queue.empty() && (batch.empty() || batch.size() + queue.front().size() <= kBatchBytes)) {
          batch += queue.front();
          ends.push_back(batch.size());
          queue.pop_front();
        }
        writing = ends.size();
        const int err = WriteBatch(lock, batch, ends);
        writing = 0;
        if (err != 0) {
          error = err;
          pending = 0;
          queue.clear();
        }
        room.notify_all();
        const std::uint64_t one = 1;
        if (::write(moved.get(), &one, sizeof one) < 0) {
          // The counter cannot overflow at one a batch; nothing to do.
        }
      }
    }

    // Writes the batch with the lock released, taking each line off the
    // count in flight as soon as it is wholly out. Short of a file, whole
    // lines go a pipe's atomic write at a time, so that a reader that stops
    // leaves none of the lines it took counted as dropped. 0, or why the
    // descriptor took no more.
    int WriteBatch(std::unique_lock<std::mutex>& lock, const std::string& batch, const std::vector<std::size_t>& ends) {
      std::size_t at = 0, line = 0;
      while (at < batch.size()) {
        std::size_t upTo = batch.size();
        if (!keepAll) {
          std::size_t next = line;
          while (next + 1 < ends.size() && ends[next + 1] - at <= PIPE_BUF) ++next;
          upTo = ends[next];
        }
        lock.unlock();
        const ssize_t put = ::write(fd, batch.data() + at, upTo - at);
        const int err = put < 0 ? errno : 0;
        lock.lock();
        if (put < 0 && err == EINTR) continue;
        if (put <= 0) return put < 0 ? err : EIO;
        at += static_cast<std::size_t>(put);
        pending -= static_cast<std::size_t>(put);
        while (line < ends.size() && ends[line] <= at) ++line;
        writing = ends.size() - line;
        room.notify_all();
      }
      return 0;
    }

    const int fd;
    const std::size_t limit;
    const bool keepAll;  // the descriptor always takes its lines: none is dropped
    FileHandle moved;    // counts a batch written (or given up), for Drain
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable room;  // the queue has shrunk
    std::deque<std::string> queue;
    std::size_t pending = 0;  // bytes queued or being written
    std::int64_t dropped = 0;
    int error = 0;
    std::size_t writing = 0;  // lines being written
    bool closing = false;
  };

  bool Drained() const {
    const std::lock_guard lock(state_->mutex);
    return state_->error != 0 || (state_->queue.empty() && state_->writing == 0);
  }

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace pindaro::cli
