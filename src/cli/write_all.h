// Writing a whole text to a descriptor, and standard output a block of lines
// at a time, as the listings and the check print.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

namespace pindaro::cli {

// 0 once all of `text` is written, or why the descriptor took no more (EIO
// for a write that took nothing).
inline int WriteAll(int fd, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t put = ::write(fd, text.data() + at, text.size() - at);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return EIO;
    at += static_cast<std::size_t>(put);
  }
  return 0;
}

// Standard output, written a block of lines at a time with write(2) itself:
// a full disk or a closed descriptor is known at the block it hits, with its
// reason, rather than lost in a stream's buffer.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}

  void Line(std::string_view text) {
    pending_ += text;
    pending_ += '\n';
  }
  // Where a line is built in place; the caller ends it.
  std::string& Pending() { return pending_; }

  // Writes what is pending; false once a write has failed (`error()` says why).
  bool Flush() {
    if (error_ != 0) return false;
    error_ = WriteAll(fd_, pending_);
    // The buffer is kept for the next block, unless one block's lines made it
    // unusually large.
    pending_.clear();
    if (pending_.capacity() > kKeptBytes) std::string().swap(pending_);
    return error_ == 0;
  }

  int error() const { return error_; }

 private:
  static constexpr std::size_t kKeptBytes = std::size_t{8} << 20;

  int fd_;
  int error_ = 0;
  std::string pending_;
};

}  // namespace pindaro::cli
