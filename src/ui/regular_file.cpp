/*
 * Uses stat, which follows symbolic links and opens nothing, to turn a path that is anything but a
 * regular file into a reason.
 */
#include "ui/regular_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace pindaro {

std::optional<std::string> NotARegularFile(const std::string& path) {
  struct stat st {};
  // When stat fails there is no reason, and the reader's open reports the error.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (S_ISREG(st.st_mode)) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return std::string(std::strerror(EISDIR));
  if (S_ISFIFO(st.st_mode)) return std::string("Is a named pipe, not a file");
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return std::string("Is a device, not a file");
  if (S_ISSOCK(st.st_mode)) return std::string("Is a socket, not a file");
  return std::string("Is not a regular file");
}

}  // namespace pindaro
