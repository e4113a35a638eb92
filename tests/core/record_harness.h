// The pieces of the recorder's tests: the built tool as a child process, and
// a TNC's KISS port on the loopback address.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/file_handle.h"
#include "spawn_cli.h"
#include "test_files.h"

namespace pindaro::testing {

inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The tool as a child, its standard output and error in files; killed if a
// test leaves it running.
class Child {
 public:
  Child(const std::filesystem::path& dir, std::vector<std::string> args)
      : Child(std::move(args), dir / "out.txt", dir / "err.txt") {}
  // Standard output and error into the paths given (a FIFO will do).
  Child(std::vector<std::string> args, std::filesystem::path out, std::filesystem::path err)
      : out_(std::move(out)), err_(std::move(err)), pid_(SpawnCli(std::move(args), out_, err_)) {}
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  std::string Out() const { return Slurp(out_); }
  std::string Err() const { return Slurp(err_); }

  // The wait status, or -1 when it did not end within the limit.
  int Wait(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    int status = -1;
    const bool ended = WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
    if (!ended) return -1;
    pid_ = -1;
    return status;
  }
  int Stop(int sig) {
    ::kill(pid_, sig);
    return Wait();
  }

 private:
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
};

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

inline bool ExitedWith(int status, int code) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code; }

}  // namespace pindaro::testing
