/*
 * Builds the ordered list of folders where the program's own files are looked up, and finds a name
 * in the first folder that has it. Every environment read goes through an EnvironmentFn, so the
 * results depend only on what that function returns. Join and Tidy are string work only; the one
 * file-system call is the lstat in FindDataFile.
 */
#include "core/data_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#ifndef PINDARO_INSTALLED_DATADIR
#define PINDARO_INSTALLED_DATADIR "../share/pindaro"
#endif

namespace pindaro {
namespace {

std::string Join(const std::string& dir, std::string_view name) {
  // An empty folder yields the bare name. A trailing slash on the folder is not doubled.
  if (dir.empty()) return std::string(name);
  std::string path = dir;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

// "a/b/../c" as "a/c", so that the folder reads as the user would name it;
// links are left alone, the folder need not exist.
std::string Tidy(const std::string& path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string part = path.substr(at, end - at);
    if (part == "..") {
      // ".." drops the part before it unless that part is itself ".." or none is left. A relative
      // path keeps it, so "../../x" stays as it is, while "/.." becomes "/".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    // The loop runs while at <= size so that the part after the last slash is read; end + 1 then
    // passes the size and ends the loop.
    at = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out.empty() ? "." : out;
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const char* name) {
  if (const char* value = std::getenv(name)) return std::string(value);
  return std::nullopt;
}

std::optional<std::string> UserDataDir(const EnvironmentFn& env) {
  const std::optional<std::string> dataHome = env("XDG_DATA_HOME");
  if (dataHome && !dataHome->empty() && dataHome->front() == '/') return Join(*dataHome, "pindaro");
  if (const std::optional<std::string> home = env("HOME"); home && !home->empty())
    return Join(*home, ".local/share/pindaro");
  return std::nullopt;
}

std::optional<std::string> DefaultArchivePath(const EnvironmentFn& env) {
  const std::optional<std::string> dir = UserDataDir(env);
  if (!dir) return std::nullopt;
  return Join(*dir, "archive.sqlite");
}

std::vector<std::string> DataSearchDirs(const std::string& executableDir, const EnvironmentFn& env,
                                        std::string_view installedDataDir) {
  std::vector<std::string> dirs;
  auto add = [&dirs](const std::string& dir) {
    // Repeats are dropped by exact string only, so "a" and "a/" both stay.
    if (!dir.empty() && std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
  };
  add(executableDir);
  if (const std::optional<std::string> own = UserDataDir(env)) add(*own);
  const std::string installed(installedDataDir);
  // With "../share/pindaro" and the folder "/usr/bin", this gives "/usr/share/pindaro".
  add(Tidy(!installed.empty() && installed.front() == '/' ? installed : Join(executableDir, installed)));
  return dirs;
}

std::vector<std::string> DataSearchDirs(const std::string& executableDir, const EnvironmentFn& env) {
  return DataSearchDirs(executableDir, env, PINDARO_INSTALLED_DATADIR);
}

std::optional<std::string> FindDataFile(const std::vector<std::string>& dirs, std::string_view name) {
  for (const std::string& dir : dirs) {
    const std::string path = Join(dir, name);
    // lstat: a link whose target is gone is still the user's choice, and gets
    // its own message when read, rather than passing the search on.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return path;
  }
  return std::nullopt;
}

std::string JoinSearchDirs(const std::vector<std::string>& dirs) {
  std::string out;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    // Three folders give "a, b and c", two give "a and b", and one gives just itself.
    if (i > 0) out += i + 1 == dirs.size() ? " and " : ", ";
    out += dirs[i];
  }
  return out;
}

}  // namespace pindaro
