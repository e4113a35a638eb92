/*
 * Reads the pending-import list into entries line by line, and writes it back whole through a file
 * beside it that is then renamed over the old one.
 */
#include "archive/pending_imports.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace pindaro {

namespace {
constexpr std::string_view kPass = "pass ";
constexpr std::string_view kFile = "file ";
}  // namespace

std::vector<PendingImport> ReadPendingImports(const std::string& file) {
  std::vector<PendingImport> imports;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const bool pass = line.starts_with(kPass);
    // Both prefixes are five characters, so one substr strips either; a line holding only its
    // prefix gives no entry.
    if ((pass || line.starts_with(kFile)) && line.size() > kPass.size())
      imports.push_back({pass, line.substr(kPass.size())});
  }
  return imports;
}

std::optional<std::string> WritePendingImports(const std::string& file, const std::vector<PendingImport>& imports) {
  std::error_code ec;
  if (imports.empty()) {
    // A list already missing is no error: remove reports a nonexistent file without setting ec.
    std::filesystem::remove(file, ec);
    if (ec) return file + ": " + ec.message();
    return std::nullopt;
  }
  const std::string aside = file + ".new";
  {
    std::ofstream out(aside, std::ios::trunc);
    // A path that holds a line's end cannot be listed: it would read back as two.
    for (const PendingImport& i : imports)
      if (i.path.find('\n') == std::string::npos) out << (i.pass ? kPass : kFile) << i.path << '\n';
    out.flush();
    // Checking after the flush returns before the rename, so a failed write leaves the old list in
    // place.
    if (!out) return aside + ": cannot be written";
  }
  std::filesystem::rename(aside, file, ec);
  if (ec) return file + ": " + ec.message();
  return std::nullopt;
}

}  // namespace pindaro
