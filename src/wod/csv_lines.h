// The record lines of the comma-delimited export, made a block of records at
// a time for the export writer.
#pragma once

#include <cstdint>

#include "core/shared_state.h"
#include "wod/value_texts.h"

namespace pindaro {

// What each channel position of the loaded file needs, worked out once per
// export: the texts of its values, kept as they are made.
class CsvLinePlan {
 public:
  explicit CsvLinePlan(const SharedState& state);

  // The most bytes one record line can take, its CR LF included.
  std::size_t MaxLineBytes() const { return maxLineBytes_; }

  // Writes the lines of records [from, to) at `out`, which has room for
  // (to - from) * MaxLineBytes() bytes; returns the end. Throws a
  // NonFiniteValueError naming the first record and position whose value is
  // no finite number.
  char* WriteLines(char* out, std::int32_t from, std::int32_t to) const;

 private:
  const SharedState& state_;
  PositionTexts texts_;
  std::size_t maxLineBytes_;
};

}  // namespace pindaro
