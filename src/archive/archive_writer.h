// The archive kept as data arrives: every file the program opens and every
// frame it hears goes to a thread of its own, so that the windows never wait
// on the disk. A file is imported whole (one that is kept already adds
// nothing); a pass's frames are written a batch to a transaction, and
// committed at least every second while they come, so that an end of the
// program without warning loses at most that second.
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

#include "archive/archive_store.h"
#include "core/data_batch.h"

namespace pindaro {

class ArchiveWriter final : public DataBatchHook {
 public:
  using OpenFn = std::function<std::variant<std::unique_ptr<ArchiveStore>, ArchiveError>()>;
  // Both on the writer's thread. `unavailable` comes at most once, when the
  // archive cannot be opened: nothing is kept then. `failed` comes for each
  // file or batch of frames that could not be kept.
  struct Events {
    std::function<void(const std::string& why)> unavailable;
    std::function<void(const std::string& why)> failed;
  };
  // Commits at least this often while frames come.
  static constexpr std::int64_t kCommitEveryMs = 1000;

  // The system's clocks where empty.
  struct Clocks {
    std::function<std::int64_t()> wallMs;    // a source's first archiving (ms since 1970 UTC)
    std::function<std::int64_t()> steadyMs;  // the pace of commits (ms, never going back)
  };

  // Starts the thread, which opens the archive with `open`.
  ArchiveWriter(OpenFn open, Events events, Clocks clocks = {});
  // Frames handed over are still written; a file being imported is left
  // (nothing of it is kept), and those waiting are not begun.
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
  // Waits until everything handed over so far is written or refused.
  void WaitIdle();

 private:
  struct Job {
    bool frames = false;
    std::string path;  // the file, or the live source's name
    HeardFrames heard;
  };
  void Push(Job job);
  void Run();
  void Import(const Job& job);
  // Writes `first` and every batch of frames queued behind it, committing at
  // least every kCommitEveryMs.
  void WriteFrames(Job first);
  std::optional<std::string> AddHeard(const Job& job, std::int64_t& batchStart);
  std::optional<std::string> CommitAndBegin();

  OpenFn open_;
  Events events_;
  std::function<std::int64_t()> nowMs_;
  std::function<std::int64_t()> steadyMs_;
  std::unique_ptr<ArchiveStore> store_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace pindaro
