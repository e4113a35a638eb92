// Where the program finds the files it comes with (the coefficient file, the
// help file, the samples): beside the executable, as a portable folder keeps
// them; then the user's own data folder, where a calibration file of their own
// outlives upgrades; then the folder an installation put them in.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pindaro {

// Reads an environment variable; a seam, so that tests need not touch the
// real home folder.
using EnvironmentFn = std::function<std::optional<std::string>(const char* name)>;
// The process environment.
std::optional<std::string> ProcessEnvironment(const char* name);

// The folders searched, in order, without repeats:
//   1. `executableDir`;
//   2. $XDG_DATA_HOME/pindaro, or ~/.local/share/pindaro when XDG_DATA_HOME
//      is unset, empty or not absolute (none without a home folder either);
//   3. the installed data folder: `installedDataDir` taken from
//      `executableDir` when relative ("../share/pindaro").
std::vector<std::string> DataSearchDirs(const std::string& executableDir, const EnvironmentFn& env,
                                        std::string_view installedDataDir);
// The same with the data folder this build installs to.
std::vector<std::string> DataSearchDirs(const std::string& executableDir, const EnvironmentFn& env);

// The user's own data folder: $XDG_DATA_HOME/pindaro, or
// ~/.local/share/pindaro when XDG_DATA_HOME is unset, empty or not absolute;
// none without a home folder either.
std::optional<std::string> UserDataDir(const EnvironmentFn& env);
// Where the telemetry archive is kept unless the user names another: the
// file archive.sqlite in the user's data folder. The program and the tool
// share it.
std::optional<std::string> DefaultArchivePath(const EnvironmentFn& env);

// The path of `name` in the first folder that has an entry of that name (a
// file, or anything else in its place, which then gets its own message when
// it is read); none when no folder has one.
std::optional<std::string> FindDataFile(const std::vector<std::string>& dirs, std::string_view name);

// "a, b and c": the folders for a message that none of them had the file.
std::string JoinSearchDirs(const std::vector<std::string>& dirs);

}  // namespace pindaro
