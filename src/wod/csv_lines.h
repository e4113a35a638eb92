// The record lines of the comma-delimited export, made a block of records at
// a time for the export writer.
#pragma once

#include <cstdint>
#include <vector>

#include "core/shared_state.h"

namespace pindaro {

// What each channel position of the loaded file needs, worked out once per
// export: its coefficient row and whether it is the dual-range channel.
class CsvLinePlan {
 public:
  explicit CsvLinePlan(const SharedState& state);

  // The most bytes one record line can take, its CR LF included.
  std::size_t MaxLineBytes() const { return maxLineBytes_; }

  // Writes the lines of records [from, to) at `out`, which has room for
  // (to - from) * MaxLineBytes() bytes; returns the end.
  char* WriteLines(char* out, std::int32_t from, std::int32_t to) const;

 private:
  struct Position {
    const CoeffRecord* row;  // the channel id's row; a blank one outside the table
    std::size_t low;         // 0-based index of the position's low byte
    bool dual;
    int degree;  // highest power with a coefficient other than 0
  };
  const SharedState& state_;
  std::vector<Position> positions_;
  std::size_t maxLineBytes_;
};

}  // namespace pindaro
