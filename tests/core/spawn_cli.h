// The built pindaro-cli as a child process, for the tests that signal it or
// talk to it while it runs.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace pindaro::testing {

inline std::string CliPath() { return (std::filesystem::path(PINDARO_BIN_DIR) / "pindaro-cli").string(); }

// Starts pindaro-cli with `args`, standard input from /dev/null and its output
// into the files named (/dev/null will do). Whatever this process ignores or
// blocks, the tool starts with the default actions for the signals that stop
// it. -1 when it cannot be started.
inline pid_t SpawnCli(std::vector<std::string> args, const std::string& out, const std::string& err) {
  const std::string cli = CliPath();
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  args.insert(args.begin(), cli);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  if (::posix_spawn(&child, cli.c_str(), &files, &attr, argv.data(), environ) != 0) child = -1;
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  return child;
}

}  // namespace pindaro::testing
