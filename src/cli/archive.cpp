/*
 * Runs the tool's archive command, with import, list and query chosen in Archive by the first
 * operand. Each subcommand checks its options and reports usage errors before OpenArchive finds
 * the SQLite file, either from --archive or in the user's data folder; only an import creates that
 * file. Import passes each file to ImportDataFile, expanding folders into sorted lists, and prints
 * a summary per file. List prints one tab-separated line for each source whose time span meets
 * --from and --to. Query builds an ArchiveQuery, loads the calibrations it needs and streams the
 * result to standard output. The functions return the process's exit status, and a failure
 * reported here gives 1.
 */
#include "cli/archive.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <variant>
#include <vector>

#include "archive/archive_query.h"
#include "calibration/conversion.h"
#include "archive/sqlite_archive.h"
#include "cli/report.h"
#include "cli/tool_files.h"
#include "cli/write_all.h"
#include "core/data_files.h"
#include "core/text.h"

namespace pindaro::cli {

namespace {

namespace fs = std::filesystem;

std::string Counted(std::int64_t n, const char* one, const char* many) {
  // For example, 1 gives "1 frame" and 2500 gives "2,500 frames".
  return GroupedCount(n) + " " + (n == 1 ? one : many);
}

// The archive of --archive PATH, else the one in the user's data folder,
// whose folder is made when missing and `make` asks; none (reported) when
// there is no home.
std::optional<std::string> ArchivePath(const Arguments& arguments, bool make) {
  if (arguments.Has("--archive")) return arguments.Value("--archive");
  fs::path dir;
  const auto xdg = ProcessEnvironment("XDG_DATA_HOME");
  // XDG_DATA_HOME is used only when it is set, non-empty and absolute, as the XDG base directory
  // rules ask; otherwise the folder goes under HOME.
  if (xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) {
    dir = fs::path(*xdg) / "pindaro";
  } else if (const auto home = ProcessEnvironment("HOME"); home && !home->empty()) {
    dir = fs::path(*home) / ".local/share/pindaro";
  } else {
    Report("archive", "no --archive PATH given, and no home folder to keep one in");
    return std::nullopt;
  }
  std::error_code ec;
  // When make is false, ec stays clear, so the check below fires only on a failed create. A folder
  // that already exists is not an error.
  if (make) fs::create_directories(dir, ec);
  if (ec) {
    Report(dir.string(), ec.message());
    return std::nullopt;
  }
  return (dir / "archive.sqlite").string();
}

// Only an import makes an archive; a listing of none says so and leaves no
// empty file behind.
std::unique_ptr<ArchiveStore> OpenArchive(const Arguments& arguments, bool make) {
  const auto path = ArchivePath(arguments, make);
  if (!path) return nullptr;
  std::error_code ec;
  // fs::exists gives false when it cannot check, so a path whose existence cannot be checked is
  // reported as absent.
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
  // If the operand is not a folder, or cannot be checked, it is passed on as one file, and the
  // import reports whatever is wrong with it.
  if (!fs::is_directory(operand, ec)) return {fs::path(operand)};
  std::vector<fs::path> files;
  // An error during the walk ends it, keeping the files found so far.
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
  // Records the absolute, lexically normal path, so "data/../x.csv" run from /home/u becomes
  // /home/u/x.csv. Messages use the name as given.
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

// The options only a query reads, refused elsewhere rather than ignored.
constexpr std::array<const char*, 6> kQueryOptions = {"--channels", "--every", "--stats", "--raw", "--coefficients",
                                                      "--rudak-coefficients"};

std::optional<std::string> QueryOnly(const Arguments& arguments, const char* command) {
  for (const char* option : kQueryOptions)
    if (arguments.Has(option)) return std::string(option) + " is for archive query, not archive " + command;
  return std::nullopt;
}

int Import(const Arguments& arguments) {
  const std::vector<std::string>& operands = arguments.operands();
  // operands[0] is "import" itself, so files start at index 1.
  if (operands.size() < 2) return arguments.UsageError("archive import needs a FILE or FOLDER");
  for (const char* option : {"--from", "--to"})
    if (arguments.Has(option)) return arguments.UsageError(std::string(option) + " is for archive list and query");
  if (auto refusal = QueryOnly(arguments, "import")) return arguments.UsageError(*refusal);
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
  if (auto refusal = QueryOnly(arguments, "list")) return arguments.UsageError(*refusal);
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
    // An excerpt length of npos keeps the whole name.
    out += std::string(ArchiveSourceKindText(s.kind)) + "\t" + TimeField(s.first) + "\t" + TimeField(s.last) + "\t" +
           std::to_string(s.count) + "\t" + ReadableExcerpt(s.name, std::string::npos) + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// The channel keys of --channels, in order: a WOD id of one byte, a RUDAK
// channel of its unit's table.
std::variant<std::vector<ChannelKey>, std::string> QueryChannels(std::string_view list) {
  std::vector<ChannelKey> keys;
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const auto parsed = ParseChannelKey(item);
    const std::string quoted = "--channels: \"" + std::string(item) + "\" ";
    if (const auto* refusal = std::get_if<ChannelKeyRefusal>(&parsed)) return quoted + refusal->reason;
    const ChannelKey key = std::get<ChannelKey>(parsed);
    // WOD ids are one byte, 0 to 255; RUDAK channels must fit their unit's table.
    if (key.source == LimitSource::Wod ? key.channel > 255 : !InChannelRange(key))
      return quoted + "is no channel of its source (WOD ids 0 to 255, A 0 to 62, B 0 to 41)";
    keys.push_back(key);
    // A trailing comma leaves an empty item, which goes to ParseChannelKey like any other.
    if (comma == std::string_view::npos) return keys;
    list.remove_prefix(comma + 1);
  }
}

// "30s", "10m", "1h", "1d": whole seconds, minutes, hours or days.
std::optional<std::int64_t> Duration(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  std::int64_t unit = 0;
  switch (text.back()) {
    case 's': unit = 1; break;
    case 'm': unit = 60; break;
    case 'h': unit = 3600; break;
    case 'd': unit = 86400; break;
    default: return std::nullopt;
  }
  std::int64_t n = 0;
  const char* end = text.data() + text.size() - 1;
  const auto [at, ec] = std::from_chars(text.data(), end, n);
  // Caps n so that the span in milliseconds fits in int64; the result is in seconds. For example,
  // "10m" gives 10 × 60 = 600, while "0s" and "m" are refused.
  if (ec != std::errc() || at != end || n <= 0 || n > INT64_MAX / unit / 1000) return std::nullopt;
  return n * unit;
}

std::variant<std::vector<QueryStat>, std::string> QueryStats(std::string_view list) {
  std::vector<QueryStat> stats;
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const auto stat = QueryStatOf(item);
    if (!stat) return "--stats: \"" + std::string(item) + "\" is none of min, max, mean and count";
    stats.push_back(*stat);
    if (comma == std::string_view::npos) return stats;
    list.remove_prefix(comma + 1);
  }
}

// The query the options ask, or the usage error they make.
std::variant<ArchiveQuery, std::string> QueryOf(const Arguments& arguments) {
  ArchiveQuery query;
  if (arguments.operands().size() != 1) return "archive query takes no FILE";
  if (!arguments.Has("--channels")) return "archive query needs --channels, as WOD:28,A:5";
  auto channels = QueryChannels(arguments.Value("--channels"));
  if (auto* bad = std::get_if<std::string>(&channels)) return *bad;
  query.channels = std::get<std::vector<ChannelKey>>(std::move(channels));
  std::string badTime;
  const std::optional<TimeRange> range = ReadTimeRange(arguments, badTime);
  if (!range) return badTime;
  query.span = {range->from, range->to};
  // A range that starts and ends at the same time is allowed.
  if (range->from && range->to && *range->from > *range->to)
    return "--from " + IsoUtcText(*range->from) + " is later than --to " + IsoUtcText(*range->to);
  query.raw = arguments.Has("--raw");
  if (arguments.Has("--stats") && !arguments.Has("--every")) return "--stats needs --every";
  // Without --every the query asks for no statistics.
  if (!arguments.Has("--every")) return query;
  query.every = Duration(arguments.Value("--every"));
  if (!query.every) return "--every takes a whole number of s, m, h or d (30s, 10m, 1h, 1d), not \"" +
                           arguments.Value("--every") + "\"";
  // --every alone asks for all four statistics.
  auto stats = QueryStats(arguments.Has("--stats") ? arguments.Value("--stats") : "min,max,mean,count");
  if (auto* bad = std::get_if<std::string>(&stats)) return *bad;
  query.stats = std::get<std::vector<QueryStat>>(std::move(stats));
  return query;
}

// The calibrations the channels need, unless raw counts are asked. A WOD
// channel echocoef.csv gives no row has no value to give.
bool QueryCalibration(const Arguments& arguments, const ArchiveQuery& query, Calibration& calibration) {
  // Raw counts need no calibration files.
  if (query.raw) return true;
  ToolFiles files(arguments);
  const auto any = [&](bool wod) {
    return std::ranges::any_of(query.channels, [&](ChannelKey k) { return (k.source == LimitSource::Wod) == wod; });
  };
  // Each coefficient file is loaded only when a channel of its kind is asked.
  if (any(true) && !files.Wod(calibration)) return false;
  if (any(false) && !files.Rudak(calibration)) return false;
  for (const ChannelKey key : query.channels) {
    if (key.source == LimitSource::Wod && !WodCoeffRow(calibration, key.channel)) {
      Report(ChannelKeyName(key), "the coefficient file gives this channel no row, so it has no value; --raw gives its counts");
      return false;
    }
  }
  return true;
}

int Query(const Arguments& arguments) {
  auto asked = QueryOf(arguments);
  if (auto* usage = std::get_if<std::string>(&asked)) return arguments.UsageError(*usage);
  const ArchiveQuery& query = std::get<ArchiveQuery>(asked);
  const auto store = OpenArchive(arguments, false);
  if (!store) return 1;
  Calibration calibration;
  if (!QueryCalibration(arguments, query, calibration)) return 1;
  int failed = 0;
  const ArchiveQueryResult r = WriteArchiveQuery(*store, calibration, query, [&failed](std::string_view piece) {
    // Returning false stops the writing; the nonzero result of WriteAll is kept so it can be shown
    // through strerror.
    failed = WriteAll(STDOUT_FILENO, piece);
    return failed == 0;
  });
  // taken is false when the writer stopped, so the output failure is reported before any archive
  // error.
  if (!r.taken) {
    Report("standard output", std::strerror(failed));
    return 1;
  }
  if (r.error) {
    Report("archive", *r.error);
    return 1;
  }
  // Finding no rows still succeeds; the heading alone has been written.
  if (r.rows == 0) Report("archive", "no value of these channels is kept between the times given; only the heading is written");
  return 0;
}

}  // namespace

std::string GroupedCount(std::int64_t n) {
  // Digits are grouped from the right: a comma goes before each digit whose count of digits left
  // is a multiple of three. For example, -1234567 gives "-1,234,567".
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string ImportSummary(const ImportCounts& c) {
  // Frame imports are counted in frames, other imports in records.
  const char* one = c.frames ? "frame" : "record";
  const char* many = c.frames ? "frames" : "records";
  std::string text;
  // When nothing was added, only the count of items already archived is given.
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
  // The first operand picks the subcommand; the subcommand reads the operands after it.
  if (operands.empty()) return arguments.UsageError("archive needs import, list or query");
  if (operands[0] == "import") return Import(arguments);
  if (operands[0] == "list") return List(arguments);
  if (operands[0] == "query") return Query(arguments);
  return arguments.UsageError("archive: \"" + operands[0] + "\" is not import, list or query");
}

}  // namespace pindaro::cli
