// Coefficient rows for the core tests, set from their six numbers at once.
#pragma once

#include <array>

namespace pindaro::testing {

using Coefs = std::array<double, 6>;  // a..f

// WOD and RUDAK rows share the six coefficient names.
template <class Row>
void Set(Row& r, const Coefs& c) {
  r.CoefA = c[0];
  r.CoefB = c[1];
  r.CoefC = c[2];
  r.CoefD = c[3];
  r.CoefE = c[4];
  r.CoefF = c[5];
}

}  // namespace pindaro::testing
