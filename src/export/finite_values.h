// Values that are no finite number. A calibration of finite coefficients can
// still overflow for a large raw count and give Inf, or NaN where two such
// terms cancel. An export never writes those as numbers: it stops with
// nothing written and says where it met one. A panel shows the raw count in
// its place, with a note saying why.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "core/messages.h"

namespace pindaro {

// Where an export met a value that is no finite number.
struct NonFiniteValue {
  std::string_view recordWord = "record";  // "record" or "frame", as the export counts them
  std::int64_t record = 0;                 // 1-based, as the windows number records and frames
  std::string channel;                     // as the export names it: "1C", "A05"
  std::int64_t raw = 0;                    // the raw count the calibration was given
  double value = 0;                        // +-Inf or NaN
};

// Thrown from an export's record maker (ExportContent::records) when it meets
// such a value. It leaves WriteExport as the failure of any other step does:
// the temporary file is removed and the old export stays as it was (but for
// an export the folder makes it write in place, which the opening emptied).
// ExportText lets it pass too. A maker that cannot yet tell the record may
// throw it bare for a caller that can to fill in.
class NonFiniteValueError : public std::exception {
 public:
  NonFiniteValueError() = default;
  explicit NonFiniteValueError(NonFiniteValue where) : where_(std::move(where)) {}
  const NonFiniteValue& where() const { return where_; }
  const char* what() const noexcept override { return "a value is no finite number"; }

 private:
  NonFiniteValue where_;
};

// "Record 12, channel 1C: the calibration gives Inf for raw count 40000, which
// is no number the file can hold; nothing was written."
UserMessage NonFiniteValueMessage(const NonFiniteValue& where, std::string_view title);

// A panel line's tool tip when it shows the raw count `raw` in place of a
// value that is no finite number.
std::string NonFiniteValueNote(std::int64_t raw);

}  // namespace pindaro
