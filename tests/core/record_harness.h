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
#include "loopback_tnc.h"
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

inline bool ExitedWith(int status, int code) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code; }

}  // namespace pindaro::testing
