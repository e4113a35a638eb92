// pindaro-cli plot: the picture the graph window draws for some channels of
// a WOD file or capture, drawn without a display, as PNG, SVG or PDF.
#pragma once

#include "cli/command_table.h"

namespace pindaro::cli {

int Plot(const Arguments& arguments);

}  // namespace pindaro::cli
