// Writing a whole text to a descriptor, as both listings need it.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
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

}  // namespace pindaro::cli
