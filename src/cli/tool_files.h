// The files the tool reads besides the data files: the calibrations and the
// limits, named on the command line or looked for where the program looks
// for echocoef.csv.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"
#include "core/limits.h"
#include "core/shared_state.h"

namespace pindaro::cli {

// The folder the tool runs from.
std::string ProgramDirectory();

// Each calibration is read when the first file that needs it comes: WOD files
// echocoef.csv (--coefficients), captures rudakcoef.csv
// (--rudak-coefficients). A failure is reported once, and every file that
// needs that calibration fails with it.
class ToolFiles {
 public:
  explicit ToolFiles(const Arguments& arguments);

  bool Wod(Calibration& calibration);
  bool Rudak(Calibration& calibration);

  // The limits of --limits PATH, else of limits.csv where echocoef.csv is
  // looked for. A check without limits would judge nothing and pass for one
  // that found nothing wrong, so a file that is missing or holds no limits is
  // reported as a failure, as is one with a fault (by its line); none then.
  std::optional<LimitsTable> Limits() const;
  // The limits as the program shows them: those of --limits PATH, else of
  // limits.csv where it is looked for, else none (an empty table). A file
  // named that is missing, or one with a fault, is reported: none then.
  std::optional<LimitsTable> ShownLimits() const;

 private:
  // As the program looks: beside it, then the user's data folder, then the
  // installed one.
  std::string Find(std::string_view name) const;
  bool LoadWod(Calibration& calibration) const;
  bool LoadRudak(Calibration& calibration) const;
  // The limits file at `path`, its fault reported; none then.
  static std::optional<LimitsTable> ReadLimits(const std::string& path);

  const Arguments& arguments_;
  std::vector<std::string> searched_;
  std::optional<bool> wod_, rudak_;
};

// Reads the data file at `path` (named `file` on the command line) into
// `state`: a capture when `capture`, a WOD file otherwise. A failure and each
// line of a frame archive that is no frame are reported under `file`.
bool LoadDataFile(SharedState& state, const std::string& file, const std::string& path, bool capture);

}  // namespace pindaro::cli
