// The one temporary file that Ctrl-C, a termination or a hang-up should take
// with it: an export's named temporary file is some megabytes that nothing
// else would ever remove.
#pragma once

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace pindaro::cli {

namespace signal_cleanup_detail {
// Fixed storage, because the handler may neither allocate nor lock.
inline char gPath[PATH_MAX];
inline volatile std::sig_atomic_t gArmed = 0;

inline void OnSignal(int sig) {
  const int savedErrno = errno;
  if (gArmed) ::unlink(gPath);
  errno = savedErrno;
  // The handler was reset to the default action on entry: raised again, the
  // signal ends the process so that its status shows the signal.
  ::raise(sig);
}
}  // namespace signal_cleanup_detail

inline constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Installs the handler for SIGINT, SIGTERM and SIGHUP, except where a signal is
// ignored (as under nohup), which stays so.
inline void InstallSignalCleanup() {
  struct sigaction action {};
  action.sa_handler = signal_cleanup_detail::OnSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int sig : kCleanupSignals) sigaddset(&action.sa_mask, sig);
  for (int sig : kCleanupSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
}

// The path to remove from now on; an empty one removes nothing. A path too
// long for the fixed storage is left behind rather than cut to another name.
inline void RemoveOnSignal(const std::string& path) {
  using namespace signal_cleanup_detail;
  gArmed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (path.empty() || path.size() >= sizeof gPath) return;
  std::memcpy(gPath, path.c_str(), path.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gArmed = 1;
}

}  // namespace pindaro::cli
