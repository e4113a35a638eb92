// A TNC's KISS port on the loopback address, for the tests of everything that
// listens to one: the command-line recorder and the program's live link.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "core/file_handle.h"

namespace pindaro::testing {

// A TNC's KISS port on the loopback address.
class LoopbackTnc {
 public:
  // `backlog` 0 holds one connection not yet taken; a further one is then
  // left waiting, unanswered, for as long as that one stays.
  explicit LoopbackTnc(int backlog = 4) : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::listen(listener_.get(), backlog) == 0 &&
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port_ = ntohs(a.sin_port);
    }
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

  // The next connection, or none within the limit.
  FileHandle Accept(int limitMs = 10000) {
    pollfd p{listener_.get(), POLLIN, 0};
    if (::poll(&p, 1, limitMs) != 1) return FileHandle();
    FileHandle c(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    const int on = 1;
    ::setsockopt(c.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return c;
  }

 private:
  FileHandle listener_;
  int port_ = 0;
};

// Writes all of `bytes` to the connection; false when it took no more.
inline bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace pindaro::testing
