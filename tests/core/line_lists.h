// Line lists written out whole in the core tests.
#pragma once

#include <initializer_list>
#include <string_view>

#include "core/line_list.h"

namespace pindaro::testing {

// The lines given, appended in turn.
inline LineList Lines(std::initializer_list<std::string_view> lines) {
  LineList list;
  for (const std::string_view line : lines) list.Append(line);
  return list;
}

}  // namespace pindaro::testing
