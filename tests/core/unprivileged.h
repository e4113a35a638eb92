// Permission checks as an ordinary user. Root may write any file whatever its
// mode, so under root the checks run in a child process switched to the
// nobody user, which is given the test's folder and everything in it, and
// report through its exit status; under any other user they run in place.
// The nobody user may not be able to enter the clone or the build at all (a
// home folder or a mktemp folder only root may enter), so whatever the checks
// read is copied into the test's folder before they run.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pindaro::testing {

inline constexpr uid_t kNobody = 65534;

// Runs `checks` without root's privileges; the reason the checks could not run
// at all, for GTEST_SKIP, otherwise nothing (their failures are reported as
// test failures).
inline std::optional<std::string> RunUnprivileged(const std::filesystem::path& folder,
                                                  const std::function<void()>& checks) {
  if (::geteuid() != 0) {
    checks();
    return std::nullopt;
  }
  std::error_code ec;
  bool given = ::chown(folder.c_str(), kNobody, kNobody) == 0;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       given && !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    given = ::lchown(it->path().c_str(), kNobody, kNobody) == 0;
  }
  if (!given || ec) return "root cannot give the test folder to nobody";
  enum : int { kCannotSwitch = 70, kCannotReach = 71 };
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return "cannot fork to run as nobody";
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(kCannotSwitch);
    }
    if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) ::_exit(kCannotReach);
    checks();
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotSwitch) {
    return "running as root, and cannot switch to the nobody user to make permissions count";
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotReach) {
    return "running as root, and the nobody user cannot reach the test folder " + folder.string();
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the checks run as the nobody user failed (their messages are above), status " << status;
  return std::nullopt;
}

}  // namespace pindaro::testing
