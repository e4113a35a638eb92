// A file that an export writes: it replaces what was there only once it is
// complete, and never a file that the user has made read-only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace pindaro {

class ExportFile {
 public:
  // Told the path of a named temporary file as soon as it exists, and an empty
  // string once it is gone again, so that a caller that may be stopped by a
  // signal can remove it. An unnamed temporary file (O_TMPFILE) gets a name
  // only for the moment between linking it in and renaming it.
  using TempFileHook = std::function<void(const std::string&)>;

  explicit ExportFile(TempFileHook onTempFile = {}) : onTempFile_(std::move(onTempFile)) {}
  // Without Commit the file is abandoned: a temporary file is removed and the
  // old export stays as it was.
  ~ExportFile();
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  // Gets ready to write `path`, following symbolic links to the file they end
  // at (which is created if missing). False, with nothing changed on disk, when
  // that file is a folder or another non-regular file, is not writable, or when
  // neither a new file can be made beside it nor the old one written.
  bool Open(const std::string& path);

  // 0 or the errno of the failure.
  int Write(std::string_view data);
  // The descriptor written to, for a sync of what is written so far that may
  // run beside the writes.
  int fd() const { return fd_; }

  // Puts the written bytes on the disk and in place; 0 or the errno of the
  // failure, after which the old export is still whole (unless it is being
  // written in place).
  int Commit();

 private:
  int OpenUnnamed();
  int OpenNamed();
  int LinkUnnamed();
  void SetTempPath(std::string path);
  void Abandon();

  TempFileHook onTempFile_;
  std::string target_;    // the file that ends up holding the export
  std::string folder_;    // the folder it lies in
  std::string tempPath_;  // a named temporary file while one exists
  int fd_ = -1;
  std::uint64_t written_ = 0;    // bytes written so far
  std::uint64_t flushedTo_ = 0;  // writeback started for the bytes before this
  bool unnamed_ = false;         // fd_ is an O_TMPFILE file
  bool inPlace_ = false;         // fd_ is the target itself
};

}  // namespace pindaro
