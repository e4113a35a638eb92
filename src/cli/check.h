// pindaro-cli check: WOD files and captures judged against the channel limits.
#pragma once

#include "cli/command_table.h"

namespace pindaro::cli {

// Exit statuses beside 0 (no value left ok), 1 (a failure) and 2 (usage).
inline constexpr int kLimitsLeftStatus = 3;  // some value left ok, and nothing failed

// Prints each change of a channel's level on standard output as it streams
// the files, and each file's channels that left ok with their counts on
// standard error. Returns the exit status.
int Check(const Arguments& arguments);

}  // namespace pindaro::cli
