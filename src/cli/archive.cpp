#include "cli/archive.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <variant>
#include <vector>

#include "archive/sqlite_archive.h"
#include "cli/report.h"
#include "core/data_files.h"
#include "core/text.h"

namespace pindaro::cli {

namespace {

namespace fs = std::filesystem;

std::string Counted(std::int64_t n, const char* one, const char* many) {
  return GroupedCount(n) + " " + (n == 1 ? one : many);
}

// The archive of --archive PATH, else the one in the user's data folder,
// whose folder is made when missing and `make` asks; none (reported) when
// there is no home.
std::optional<std::string> ArchivePath(const Arguments& arguments, bool make) {
  if (arguments.Has("--archive")) return arguments.Value("--archive");
  std::optional<std::string> path = DefaultArchivePath(ProcessEnvironment);
  if (!path) {
    Report("archive", "no --archive PATH given, and no home folder to keep one in");
    return std::nullopt;
  }
  const fs::path dir = fs::path(*path).parent_path();
  std::error_code ec;
  if (make) fs::create_directories(dir, ec);
  if (ec) {
    Report(dir.string(), ec.message());
    return std::nullopt;
  }
  return path;
}

// Only an import makes an archive; a listing of none says so and leaves no
// empty file behind.
std::unique_ptr<ArchiveStore> OpenArchive(const Arguments& arguments, bool make) {
  const auto path = ArchivePath(arguments, make);
  if (!path) return nullptr;
  std::error_code ec;
  if (!make && !fs::exists(*path, ec)) {
    Report(*path, "no archive here yet; archive import makes one");
    return nullptr;
  }
  auto opened = OpenSqliteArchive(*path);
  if (auto* e = std::get_if<ArchiveError>(&opened)) {
    Report("archive", e->text);
    return nullptr;
  }
  return std::get<std::unique_ptr<ArchiveStore>>(std::move(opened));
}

// The files an operand names: itself, or every regular file under a folder in
// sorted order, so that an import runs the same way every time.
std::vector<fs::path> FilesOf(const std::string& operand) {
  std::error_code ec;
  if (!fs::is_directory(operand, ec)) return {fs::path(operand)};
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(operand, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int ImportOne(ArchiveStore& store, const fs::path& file) {
  const std::string name = file.string();
  std::error_code ec;
  const fs::path abs = fs::absolute(file, ec);
  const std::string path = ec ? name : abs.lexically_normal().string();
  const ImportResult r =
      ImportDataFile(store, path, NowMs(), [&name](std::int64_t line) { ReportBadArchiveLine(name, line); });
  if (r.error) {
    Report(name, *r.error);
    return 1;
  }
  const std::string line = name + ": " + ImportSummary(r.counts) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  return 0;
}

int Import(const Arguments& arguments) {
  const std::vector<std::string>& operands = arguments.operands();
  if (operands.size() < 2) return arguments.UsageError("archive import needs a FILE or FOLDER");
  for (const char* option : {"--from", "--to"})
    if (arguments.Has(option)) return arguments.UsageError(std::string(option) + " is for archive list");
  const auto store = OpenArchive(arguments, true);
  if (!store) return 1;
  int status = 0;
  for (std::size_t i = 1; i < operands.size(); ++i) {
    for (const fs::path& file : FilesOf(operands[i]))
      if (ImportOne(*store, file) != 0) status = 1;
  }
  return status;
}

std::string TimeField(const std::optional<std::int64_t>& t) { return t ? IsoUtcText(*t) : std::string(); }

int List(const Arguments& arguments) {
  if (arguments.operands().size() != 1) return arguments.UsageError("archive list takes no FILE");
  std::string badTime;
  const std::optional<TimeRange> range = ReadTimeRange(arguments, badTime);
  if (!range) return arguments.UsageError(badTime);
  const auto [from, to] = *range;
  const auto store = OpenArchive(arguments, false);
  if (!store) return 1;
  auto sources = store->Sources();
  if (auto* e = std::get_if<ArchiveError>(&sources)) {
    Report("archive", e->text);
    return 1;
  }
  std::string out;
  for (const ArchiveSourceSummary& s : std::get<std::vector<ArchiveSourceSummary>>(sources)) {
    // A source shows when its span meets the range; one without a span only
    // when no range is asked.
    if ((from || to) && (!s.first || (from && *s.last < *from) || (to && *s.first > *to))) continue;
    out += std::string(ArchiveSourceKindText(s.kind)) + "\t" + TimeField(s.first) + "\t" + TimeField(s.last) + "\t" +
           std::to_string(s.count) + "\t" + ReadableExcerpt(s.name, std::string::npos) + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

std::string GroupedCount(std::int64_t n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string ImportSummary(const ImportCounts& c) {
  const char* one = c.frames ? "frame" : "record";
  const char* many = c.frames ? "frames" : "records";
  std::string text;
  if (c.added == 0)
    text = "nothing new: " + Counted(c.kept, one, many) + " already archived";
  else
    text = Counted(c.added, one, many) + " added, " + GroupedCount(c.kept) + " already archived";
  if (c.conflicts > 0) text += ", " + Counted(c.conflicts, "conflict", "conflicts");
  if (c.refused > 0) text += ", " + GroupedCount(c.refused) + " refused";
  return text;
}

int Archive(const Arguments& arguments) {
  const std::vector<std::string>& operands = arguments.operands();
  if (operands.empty()) return arguments.UsageError("archive needs import or list");
  if (operands[0] == "import") return Import(arguments);
  if (operands[0] == "list") return List(arguments);
  return arguments.UsageError("archive: \"" + operands[0] + "\" is not import or list");
}

}  // namespace pindaro::cli
