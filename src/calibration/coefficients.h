// The coefficient file echocoef.csv and the WOD coefficient tables.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/messages.h"
#include "core/shared_state.h"

namespace pindaro {

inline constexpr std::string_view kCoeffFileName = "echocoef.csv";
inline constexpr std::string_view kCoeffMissingText =
    "EchoCoef file is not located in the Program Directory.  This file must be added for Data to be analyzed";
inline constexpr std::string_view kCoeffErrorTitle = "Coefficient File Read Error";

// The tables a successful parse produces, committed to the shared state whole.
struct CoefficientTables {
  std::array<CoeffRecord, Calibration::kCoeffRows> gCoeff{};
  std::array<CoeffRecord, Calibration::kCoeffAltRows> gCoeffAlt{};
  std::int16_t gCoeffCount = 0;
};

enum class CoeffErrorKind {
  NotANumber,        // a numeric field of a data record is neither a number nor blank
  OutOfRange,        // a number too large for its field (a double; the extras a single)
  Truncated,         // the file ends before its terminator record is complete
  TooManyMain,       // more than 100 records with a channel below 100
  TooManyAlternate,  // more than 11 records with a channel of 100 or more
};

struct CoeffError {
  CoeffErrorKind kind;
  int record = 0;     // 1-based record number in the file
  int field = 0;      // 1-based field position within the record (0: none)
  std::string found;  // the text found in that field, in UTF-8
  // The text shown to the user; `found` appears shortened and with its control
  // bytes escaped.
  std::string Message() const;
};

// Parses the file's bytes (UTF-8, or Windows-1252 when the part read is not
// UTF-8), reading nothing past the terminator record.
std::variant<CoefficientTables, CoeffError> ParseCoefficients(std::string_view text);

// Start-up load: reads `path` (one retry), parses, and on success commits the
// tables and sets gCoeffLoaded. On failure the tables stay blank, gCoeffCount
// 0, gCoeffLoaded false, and the message to show is returned: the fixed
// kCoeffMissingText when there is no such file, "PATH: reason" when it cannot
// be read (a folder, a disk error), the parse error otherwise.
std::optional<UserMessage> LoadCoefficients(Calibration& calibration, const std::string& path);

// The coefficient listing text (CR LF after every line).
std::string ListCoefficients(const Calibration& calibration);

}  // namespace pindaro
