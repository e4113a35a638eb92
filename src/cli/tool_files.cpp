/*
 * Loads what the tool reads besides its data: the calibrations and the limits, from the path an
 * option names or else from the first of the DataSearchDirs that holds the file, and the WOD files
 * and captures themselves into the shared state. ToolFiles keeps the command's arguments and the
 * search list, and loads each calibration on the first call that needs it. Faults are reported on
 * standard error as they are met, and callers get only false or no table.
 */
#include "cli/tool_files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <variant>

#include "calibration/coefficients.h"
#include "calibration/limits_file.h"
#include "calibration/rudak_coefficients.h"
#include "cli/report.h"
#include "core/data_files.h"
#include "core/text.h"
#include "tlm/capture_reader.h"
#include "wod/wod_reader.h"

namespace pindaro::cli {
namespace {

namespace fs = std::filesystem;

// A file named on the command line must be there; what keeps it from being
// read otherwise is its reader's to tell.
bool Missing(const std::string& given) {
  // A path that is missing, or whose status cannot be read, is reported and counted as missing;
  // any other type is left for its reader to refuse.
  std::error_code ec;
  if (fs::status(given, ec).type() != fs::file_type::not_found && !ec) return false;
  Report(given, ec.message());
  return true;
}

}  // namespace

std::string ProgramDirectory() {
  std::error_code ec;
  // The link names the running executable, so helpers and data files are found beside the binary
  // whatever the current directory; unreadable, it gives the current directory instead.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

ToolFiles::ToolFiles(const Arguments& arguments)
    : arguments_(arguments), searched_(DataSearchDirs(ProgramDirectory(), ProcessEnvironment)) {}

bool ToolFiles::Wod(Calibration& calibration) {
  // The outcome is kept, so a failed load is neither retried nor reported again: later calls
  // return false at once.
  if (!wod_) wod_ = LoadWod(calibration);
  return *wod_;
}

bool ToolFiles::Rudak(Calibration& calibration) {
  if (!rudak_) rudak_ = LoadRudak(calibration);
  return *rudak_;
}

std::string ToolFiles::Find(std::string_view name) const {
  // Found nowhere, the name in the first searched directory is used, so the load that follows
  // reports a concrete path; this needs searched_ to be non-empty.
  return FindDataFile(searched_, name).value_or(searched_.front() + "/" + std::string(name));
}

bool ToolFiles::LoadWod(Calibration& calibration) const {
  const std::string given = arguments_.Value("--coefficients");
  const std::string path = given.empty() ? Find(kCoeffFileName) : given;
  auto failure = LoadCoefficients(calibration, path);
  if (!failure) return true;
  std::string text = failure->text;
  // The search list is added only when no file was named and none was found, as the path shown is
  // then only a guess.
  if (given.empty() && !FindDataFile(searched_, kCoeffFileName))
    text += " (looked in " + JoinSearchDirs(searched_) + ")";
  Report(path, text);
  return false;
}

// Without the file every channel is taken as its raw count.
bool ToolFiles::LoadRudak(Calibration& calibration) const {
  const std::string given = arguments_.Value("--rudak-coefficients");
  const std::string path = given.empty() ? Find(kRudakCoeffFileName) : given;
  if (!given.empty() && Missing(given)) return false;
  auto failure = LoadRudakCoefficients(calibration, path);
  if (failure) Report(path, failure->text);
  return !failure;
}

std::optional<LimitsTable> ToolFiles::Limits() const {
  const std::string given = arguments_.Value("--limits");
  std::string path = given;
  if (given.empty()) {
    const std::optional<std::string> found = FindDataFile(searched_, kLimitsFileName);
    if (!found) {
      Report(std::string(kLimitsFileName),
             "not found (looked in " + JoinSearchDirs(searched_) + "); there is nothing to check against");
      return std::nullopt;
    }
    path = *found;
  } else if (Missing(given)) {
    return std::nullopt;
  }
  std::optional<LimitsTable> table = ReadLimits(path);
  // A readable file in which no channel has limits counts as a failure, since a check against it
  // could find nothing.
  if (table && !table->AnyLimit()) {
    Report(path, "no channel has limits; there is nothing to check against");
    return std::nullopt;
  }
  return table;
}

std::optional<LimitsTable> ToolFiles::ShownLimits() const {
  const std::string given = arguments_.Value("--limits");
  if (!given.empty()) return Missing(given) ? std::nullopt : ReadLimits(given);
  const std::optional<std::string> found = FindDataFile(searched_, kLimitsFileName);
  // Unlike Limits, finding no file is no fault here: an empty table, with nothing reported.
  return found ? ReadLimits(*found) : LimitsTable{};
}

std::optional<LimitsTable> ToolFiles::ReadLimits(const std::string& path) {
  auto read = ReadLimitsFile(path);
  if (const LimitsError* e = std::get_if<LimitsError>(&read)) {
    // The error's text names the path itself, so the line is written without a separate subject.
    const std::string line = "pindaro-cli: " + ReadableExcerpt(e->Text(path), std::string::npos) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return std::nullopt;
  }
  return std::get<LimitsTable>(std::move(read));
}

bool LoadDataFile(SharedState& state, const std::string& file, const std::string& path, bool capture) {
  if (capture) {
    CaptureResult read = ReadCaptureFile(path, [&file](CaptureProgress& progress) {
      // Bad lines are reported under the name given on the command line, not the resolved path.
      progress.newLines = {};  // the listing lines are not wanted here
      for (const std::int64_t line : progress.badLines) ReportBadArchiveLine(file, line);
      return true;
    });
    if (read.error) {
      Report(file, read.error->Message().text);
      return false;
    }
    CommitCaptureFile(state.loaded, std::move(read.file), path);
    return true;
  }
  auto read = ReadWodFile(path);
  if (auto* error = std::get_if<WodError>(&read)) {
    Report(file, error->reason);
    return false;
  }
  CommitWodFile(state.loaded, std::get<WodFile>(std::move(read)), path);
  return true;
}

}  // namespace pindaro::cli
