// pindaro-cli stopped by a signal part way through an export leaves no
// temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/signal_cleanup.h"
#include "spawn_cli.h"
#include "test_files.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string SignalName(int sig) { return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP"; }

// Waits for the child to end, killing it if it does not within `limit`.
int WaitBounded(pid_t child, std::chrono::seconds limit) {
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ADD_FAILURE() << "process " << child << " still runs; killed";
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(2ms);
  }
  return status;
}

using CleanupTest = testing::TempDirTest;

// The handler in a child of its own: it removes the path it was given last,
// keeps a signal that was ignored ignored, and ends the process by the signal.
TEST_F(CleanupTest, HandlerRemovesTheCurrentTemporaryFile) {
  struct Case {
    int sig;
    bool disarmed;  // told an empty path after the file's
    bool ignored;   // ignored before the handler is installed, as under nohup
    bool removed;
  };
  const Case cases[] = {
      {SIGINT, false, false, true},  {SIGTERM, false, false, true}, {SIGHUP, false, false, true},
      {SIGTERM, true, false, false}, {SIGHUP, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SignalName(c.sig) + (c.disarmed ? " disarmed" : "") + (c.ignored ? " ignored" : ""));
    const fs::path temp = dir_ / ".pindaro-abcdef";
    testing::Spit(temp, "part of an export");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.ignored) std::signal(c.sig, SIG_IGN);
      cli::InstallSignalCleanup();
      cli::RemoveOnSignal(temp.string());
      if (c.disarmed) cli::RemoveOnSignal("");
      std::raise(c.sig);
      ::_exit(0);
    }
    const int status = WaitBounded(child, 10s);
    if (c.ignored) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
    }
    EXPECT_EQ(fs::exists(temp), !c.removed);
    fs::remove(temp);
  }
}

// A WOD file of `records` records of ten channels: some tens of megabytes of
// export text.
void WriteBigWod(const fs::path& path, std::int32_t records) {
  constexpr int kChannels = 10;
  std::string bytes;
  const std::uint32_t start = 86400 + 3600 + 10;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((start >> (8 * i)) & 0xFF);
  bytes += std::string("\x11\x22\x33\x44", 4);
  bytes += static_cast<char>(60);
  bytes += '\0';
  bytes += static_cast<char>(kChannels);
  for (int id = 0; id < kChannels; ++id) bytes += static_cast<char>(id);
  bytes.reserve(bytes.size() + static_cast<std::size_t>(records) * kChannels * 2);
  for (std::int32_t k = 0; k < records; ++k) {
    for (int p = 0; p < kChannels; ++p) {
      const int v = (k * 7 + p * 131) & 0x0FFF;
      bytes += static_cast<char>(v & 0xFF);
      bytes += static_cast<char>(v >> 8);
    }
  }
  testing::Spit(path, bytes);
}

// Whether the process holds open a file in `folder` other than `except`: the
// export's temporary file, named or not.
bool WritesInto(pid_t pid, const fs::path& folder, const fs::path& except) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const fs::path to = fs::read_symlink(fd.path(), ec);
    if (!ec && to.parent_path() == folder && to != except) return true;
  }
  return false;
}

// Without reaping it.
bool Running(pid_t child) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

using CliSignalTest = testing::TempDirTest;

TEST_F(CliSignalTest, StoppedExportLeavesNoTemporaryFile) {
  const fs::path wod = dir_ / "big.wod";
  WriteBigWod(wod, 400000);
  const std::string cli = testing::CliPath();
  const std::string coeffs = (fs::path(PINDARO_TEST_DATA_DIR) / "echocoef-test.csv").string();
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(SignalName(sig));
    const pid_t child = testing::SpawnCli({"export", wod.string(), "--coefficients", coeffs}, "/dev/null", "/dev/null");
    ASSERT_GT(child, 0) << cli;

    // Mid-export once the temporary file is open; a slow start only means
    // the signal may come before the export does.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!WritesInto(child, dir_, wod) && std::chrono::steady_clock::now() < until && Running(child)) {
      std::this_thread::sleep_for(1ms);
    }
    ::kill(child, sig);
    const int status = WaitBounded(child, 30s);

    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), sig);
      EXPECT_EQ(Listing(dir_), std::vector<std::string>{"big.wod"});
    } else {
      // Finished before the signal came: the export is there, and nothing else.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"big.wod", "big.wod.csv"}));
      fs::remove(dir_ / "big.wod.csv");
    }
  }
}

}  // namespace
}  // namespace pindaro
