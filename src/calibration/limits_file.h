// The limits file, limits.csv: one row a channel,
//   Source,Channel,RedLow,YellowLow,YellowHigh,RedHigh
// Source WOD (Channel: the Echo channel's id in decimal, its row of the
// coefficient file), A (0..62) or B (0..41). A blank limit is none on that
// side; the limits given must not decrease from left to right. A first line
// beginning with "Source" is a heading; lines beginning with '#' and blank
// lines are skipped; fields follow the coefficient files' rules (quotes,
// Windows-1252 unless the file is UTF-8).
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/limits.h"
#include "core/messages.h"

namespace pindaro {

inline constexpr std::string_view kLimitsFileName = "limits.csv";
inline constexpr std::string_view kLimitsErrorTitle = "Limits File Error";

struct LimitsError {
  int line = 0;        // 1-based; 0 when the file as a whole could not be read
  std::string reason;  // in words, naming the field at fault
  // "PATH, line 4: the limits are out of order (RedLow 5 is above YellowLow 3)".
  std::string Text(const std::string& path) const;
};

std::variant<LimitsTable, LimitsError> ParseLimits(std::string_view text);

// The file's table. The file is optional: a missing one is a table without
// limits. Anything else that keeps it from being read is an error.
std::variant<LimitsTable, LimitsError> ReadLimitsFile(const std::string& path);

}  // namespace pindaro
