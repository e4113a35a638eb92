/*
 * Maps a move button to the index it selects, clamping each step at the end it moves toward.
 */
#include "core/record_moves.h"

#include <algorithm>

namespace pindaro {

std::int32_t RecordMoveTarget(RecordMove move, std::int32_t current, std::int32_t count, bool shown) {
  const std::int32_t last = count - 1;
  switch (move) {
    case RecordMove::Zero: return 0;
    case RecordMove::End: return last;
    case RecordMove::Rev: return shown ? std::max(current - 1, 0) : 0;
    case RecordMove::Rev10: return shown ? std::max(current - 10, 0) : 0;
    case RecordMove::Fwd: return shown ? std::min(current + 1, last) : 0;
    // Fwd10 with nothing shown targets index 10, or last when count is 11 or less.
    case RecordMove::Fwd10: return std::min(shown ? current + 10 : 10, last);
  }
  return 0;
}

}  // namespace pindaro
