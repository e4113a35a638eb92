// The archive kept as data arrives: every file the program opens and every
// frame it hears goes to a thread of its own, so that the windows never wait
// on the disk. A file is imported whole (one that is kept already adds
// nothing); a pass's frames are written a batch to a transaction, and
// committed at least every second while they come, so that an end of the
// program without warning loses at most that second.
// The frames waiting are bounded: a pass that outruns the archive is no longer
// queued, as its capture file holds every byte of it, and the capture is
// imported whole when the pass ends (what was kept of it already adds
// nothing). The writer ends promptly: what it holds is committed, and what it
// still owes (passes not all written, files not imported) is listed beside the
// archive and imported at the next start.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "archive/archive_store.h"
#include "archive/pending_imports.h"
#include "core/data_batch.h"

namespace pindaro {

class ArchiveWriter final : public DataBatchHook {
 public:
  using OpenFn = std::function<std::variant<std::unique_ptr<ArchiveStore>, ArchiveError>()>;
  // All on the writer's thread. `unavailable` comes at most once, when the
  // archive cannot be opened: nothing is kept then. `failed` comes for each
  // file or batch of frames that could not be kept. `behind` comes once for a
  // pass that outran the archive: nothing is lost, but its frames reach the
  // archive only when it ends.
  struct Events {
    std::function<void(const std::string& why)> unavailable;
    std::function<void(const std::string& why)> failed;
    std::function<void(const std::string& what)> behind{};
  };
  // Commits at least this often while frames come.
  static constexpr std::int64_t kCommitEveryMs = 1000;

  // The system's clocks where empty.
  struct Clocks {
    std::function<std::int64_t()> wallMs;    // a source's first archiving (ms since 1970 UTC)
    std::function<std::int64_t()> steadyMs;  // the pace of commits (ms, never going back)
  };

  struct Limits {
    // The frames waiting to be written, in bytes at most (each frame's bytes,
    // and kFrameCost beside).
    std::size_t queueBytes = std::size_t{32} << 20;
    // The list of what is owed at the end (see pending_imports.h); none kept
    // where empty.
    std::string pendingList;
  };
  static constexpr std::size_t kFrameCost = 48;

  // Starts the thread, which opens the archive with `open`, then imports
  // what the list of `limits` says was owed at the last end.
  ArchiveWriter(OpenFn open, Events events, Clocks clocks, Limits limits);
  // With the default limits, and no list kept.
  ArchiveWriter(OpenFn open, Events events, Clocks clocks = {});
  // Stops, then waits for the thread.
  ~ArchiveWriter() override;
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // A file read whole is imported by its path; a pass's frames are taken away.
  void Heard(DataBatch& batch) override;
  void ImportFile(const std::string& path);
  // Frames heard from the live source named `source` (its capture file).
  void AddFrames(const std::string& source, HeardFrames frames);
  // One frame heard from the live source named `source` exactly (the caller
  // makes it absolute), joining the frames not yet taken up: a frame at a
  // time costs no more than a batch.
  void AddFrame(const std::string& source, ByteView frame, std::optional<std::int64_t> frameTime,
                std::optional<std::int64_t> receivedMs);
  // The pass of the live source `source` has ended: one that outran the
  // archive is imported from its capture file now.
  void PassEnded(const std::string& source);
  // Waits until everything handed over so far is written or refused, or the
  // writer has stopped.
  void WaitIdle();
  // Ends the writer's work promptly, returning at once: the frames in hand
  // are committed, a file being imported is left (nothing of it is kept),
  // and whatever was not written is listed for the next start.
  void Stop();

 private:
  enum class Work { File, Frames, Pass };
  struct Job {
    Work work = Work::File;
    std::string path;  // the file, or the live source's name (its capture)
    HeardFrames heard{};
    std::size_t bytes = 0;  // what it counts against the bound
  };
  void Push(Job job);
  bool Queue(const std::string& source, std::size_t bytes);
  void FallBehind(const std::string& source);
  void Owe(PendingImport owed);
  void Paid(const PendingImport& owed);
  void Run();
  void TakeOwed();
  void Settle();
  bool Stopping();
  // Under the lock: nothing to write, say or list.
  bool Idle() const;
  void Import(const Job& job);
  void ImportPass(const Job& job);
  // Writes `first` and every batch of frames queued behind it, committing at
  // least every kCommitEveryMs.
  void WriteFrames(Job first);
  std::optional<std::string> AddHeard(const Job& job, std::int64_t& batchStart, bool& cut);
  std::optional<std::string> CommitAndBegin();

  OpenFn open_;
  Events events_;
  std::function<std::int64_t()> nowMs_;
  std::function<std::int64_t()> steadyMs_;
  Limits limits_;
  std::unique_ptr<ArchiveStore> store_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  std::size_t queuedBytes_ = 0;
  // Passes that outran the archive, still going: their frames are let go.
  std::vector<std::string> behind_;
  // What is owed, as the list beside the archive will say; `said_` what the
  // list says now.
  std::vector<PendingImport> owed_, said_;
  std::vector<std::string> toSay_;  // passes newly behind
  // From the start: a wait before the archive is open and the list taken up
  // waits for them.
  bool busy_ = true;
  bool stop_ = false;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace pindaro
