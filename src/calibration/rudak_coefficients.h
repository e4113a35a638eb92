// The optional RUDAK calibration file rudakcoef.csv: one line a channel,
//   Unit,Channel,Description,CoefA,CoefB,CoefC,CoefD,CoefE,CoefF,Units
// with CoefA the highest power. Without it, or for a channel it leaves out,
// the RUDAK panels and exports show raw counts.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/messages.h"
#include "core/shared_state.h"

namespace pindaro {

inline constexpr std::string_view kRudakCoeffFileName = "rudakcoef.csv";
inline constexpr std::string_view kRudakCoeffErrorTitle = "Rudak Coefficient File Read Error";

// Both tables as a successful parse makes them, committed whole.
struct RudakTables {
  std::array<RudakCoeffRecord, Calibration::kRudakARows> a{};
  std::array<RudakCoeffRecord, Calibration::kRudakBRows> b{};
};

enum class RudakCoeffErrorKind {
  BadUnit,        // the unit is neither A nor B
  BadChannel,     // not a whole number in the unit's range (A 0..62, B 0..41)
  NotANumber,     // a coefficient that is neither a number nor blank
  OutOfRange,     // a coefficient too large for a Double
  TooManyFields,  // something after the Units field
  TooFewFields,   // a line that ends before its Units field
  OpenQuote,      // a quote the line never closes
  Repeated,       // a channel given on an earlier line too
};

struct RudakCoeffError {
  RudakCoeffErrorKind kind;
  int line = 0;       // 1-based line of the file
  int field = 0;      // 1-based field of that line (0: the line as a whole)
  std::string found;  // the field's text, in UTF-8
  char unit = 0;      // BadChannel, Repeated: 'A' or 'B'
  int firstLine = 0;  // Repeated: the line that gave the channel first
  // "line 4: unit "C" is neither A nor B", without the file's name.
  std::string Message() const;
};

// Parses the file's bytes (UTF-8, or Windows-1252 when they are not UTF-8).
// Blank lines and lines whose first character other than a blank is '#' are
// skipped; so is a first remaining line that begins with "Unit" (a heading).
// Fields follow the rules of echocoef.csv: quotes, doubled quotes, blanks
// around dropped, a blank coefficient read as 0; but every line holds all ten
// fields and closes every quote it opens.
std::variant<RudakTables, RudakCoeffError> ParseRudakCoefficients(std::string_view text);

// Start-up load of `path`. A missing file is normal: nothing changes and
// nothing is returned. On success the tables are replaced and their rows
// marked loaded; when the file cannot be read or parsed, the tables stay as
// they were and the message to show is returned, naming the file and line.
std::optional<UserMessage> LoadRudakCoefficients(Calibration& calibration, const std::string& path);

}  // namespace pindaro
