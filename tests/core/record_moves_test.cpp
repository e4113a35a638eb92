#include <gtest/gtest.h>

#include <cstdint>

#include "core/record_moves.h"

namespace pindaro {
namespace {

TEST(RecordMoves, ButtonsFollowTheMoveTable) {
  using M = RecordMove;
  struct Case {
    M move;
    std::int32_t current, count;
    bool shown;
    std::int32_t expected;
  };
  const Case cases[] = {
      // Straight after a load: the position still shows "-".
      {M::Zero, 5, 20, false, 0},
      {M::Rev, 5, 20, false, 0},
      {M::Rev10, 5, 20, false, 0},
      {M::Fwd, 5, 20, false, 0},
      {M::Fwd10, 5, 20, false, 10},
      {M::Fwd10, 5, 11, false, 10},
      {M::Fwd10, 5, 10, false, 9},
      {M::Fwd10, 5, 3, false, 2},
      {M::End, 5, 20, false, 19},
      // Relative to the record on show, held inside 0..count-1.
      {M::Zero, 7, 20, true, 0},
      {M::Rev, 7, 20, true, 6},
      {M::Rev, 0, 20, true, 0},
      {M::Rev10, 15, 20, true, 5},
      {M::Rev10, 9, 20, true, 0},
      {M::Fwd, 7, 20, true, 8},
      {M::Fwd, 19, 20, true, 19},
      {M::Fwd10, 5, 20, true, 15},
      {M::Fwd10, 15, 20, true, 19},
      {M::End, 7, 20, true, 19},
      // An index an earlier, longer load left behind.
      {M::Fwd, 7, 3, true, 2},
      {M::Fwd10, 7, 3, true, 2},
      {M::Rev, 7, 3, true, 6},
      {M::Rev10, 15, 3, true, 5},
      // A load without records.
      {M::End, 0, 0, true, -1},
      {M::Fwd10, 0, 0, false, -1},
      {M::Fwd, 0, 0, false, 0},
      {M::Zero, 0, 0, true, 0},
      {M::Rev, 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordMoveTarget(c.move, c.current, c.count, c.shown), c.expected)
        << "move " << static_cast<int>(c.move) << " from " << c.current << " of " << c.count
        << (c.shown ? " shown" : " fresh");
  }
}

}  // namespace
}  // namespace pindaro
