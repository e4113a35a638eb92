// The graph's feed of a loaded WOD file: list item k stands for record
// position k + 1 (named by gCoeff row k's Description in the first list, by
// the channel id in the others), and its points lie one per record at the
// record's number, so a view always begins and ends on a record.
#pragma once

#include <memory>

#include "core/graph_feed.h"
#include "core/shared_state.h"

namespace pindaro {

// Reads `state` (which must outlive it) as loaded now.
std::unique_ptr<GraphFeed> MakeWodGraphFeed(const SharedState& state);

}  // namespace pindaro
