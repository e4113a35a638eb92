// The capture file a recording appends to. The recording owns it while it
// runs: a second recording of the same file is refused (readers are not), the
// bytes are made durable on request, and a file removed from its folder part
// way through is made again from what it held.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <variant>

#include "core/file_handle.h"
#include "core/shared_state.h"

namespace pindaro {

enum class CaptureOpenErrorKind {
  CannotOpen,   // the system refused it; `reason` is its word
  Locked,       // another recording is writing it
  NoReader,     // a FIFO that no process reads
  NotACapture,  // a file with something else in it (a WOD file, a text)
};

struct CaptureOpenError {
  CaptureOpenErrorKind kind;
  std::string reason;  // in words
};

class CaptureSink {
 public:
  enum class Put { Done, Stopped, Failed };
  enum class Sync { Synced, MadeAgain, Failed };

  CaptureSink(CaptureSink&&) = default;
  CaptureSink& operator=(CaptureSink&&) = default;
  ~CaptureSink() = default;

  // Opens PATH for appending, creating it when missing (its folder entry is
  // synced too, so the file itself survives a power cut), and takes the
  // recording's lock on a regular file. A FIFO must have a reader already:
  // waiting for one would hold the recording up before it began.
  static std::variant<CaptureSink, CaptureOpenError> Open(const std::string& path);

  const std::string& path() const { return path_; }
  std::int64_t appended() const { return appended_; }
  const std::string& error() const { return error_; }  // why the last Failed

  // Appends all of `bytes`. A FIFO or a terminal that takes no more is waited
  // for, as long as `stopFd` (-1 for none) stays unreadable.
  Put Append(ByteView bytes, int stopFd);

  // Makes the file durable, its name included: a file no longer in any folder
  // is made again at its path with everything it held, and written to from
  // then on (MadeAgain; `madeAgainWith()` tells its size).
  Sync MakeDurable();
  std::int64_t madeAgainWith() const { return madeAgainWith_; }

  // The last `most` bytes the file holds, or fewer: none when it cannot be
  // read back (a FIFO, a terminal, a file open for writing only).
  ByteString Tail(std::size_t most) const;

  // A file made by this run that holds nothing is removed again; true then.
  bool RemoveIfUnused();

 private:
  CaptureSink(std::string path, FileHandle fd, bool created)
      : path_(std::move(path)), fd_(std::move(fd)), created_(created) {}

  bool Fail(std::string reason);
  bool MakeAgain(off_t size);

  std::string path_;
  FileHandle fd_;
  bool created_ = false;
  std::int64_t appended_ = 0;
  std::int64_t madeAgainWith_ = 0;
  std::string error_;
};

}  // namespace pindaro
