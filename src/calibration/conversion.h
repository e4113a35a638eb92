// Raw counts to engineering values.
#pragma once

#include <cstdint>
#include <string>

#include "core/rudak_unit.h"
#include "core/shared_state.h"

namespace pindaro {

// CoefA + CoefB*x + ... + CoefF*x^5, terms added left to right. x2 and x3 are
// exact for counts up to 65535; x4 and x5 are each one correctly rounded
// product, so every power is the correctly rounded Double power of x. Here so
// that the export's inner loop evaluates it in place, the same way.
inline double WodPolynomial(const CoeffRecord& c, double x) {
  const double x2 = x * x;
  const double x3 = x2 * x;
  const double x4 = x2 * x2;
  const double x5 = x2 * x3;
  double v = c.CoefA + c.CoefB * x;
  v += c.CoefC * x2;
  v += c.CoefD * x3;
  v += c.CoefE * x4;
  v += c.CoefF * x5;
  return v;
}

// The coefficient row echocoef.csv gave channel `id`: rows 0..gCoeffCount-1
// (the terminator row and the blank rows after it are none). A channel
// without one has no value to give, only its raw count.
const CoeffRecord* WodCoeffRow(const Calibration& calibration, int id);

// WOD polynomial of gCoeff row `row` at raw count high*256+low, rounded to four
// decimals. A row outside the table acts as a blank row and gives 0.
void ConvertWodChannel(const Calibration& calibration, int row, double& result, std::uint8_t lowByte,
                       std::uint8_t highByte);

// The channel whose value also depends on the channel two positions later.
inline constexpr int kDualRangeChannel = 28;

// Whether channel 28 (row `row`) takes an alternate polynomial: when the
// channel two positions later, converted with row + 2, reads above 800.
bool DualRangeSwitched(const Calibration& calibration, int row, std::uint8_t otherLowByte, std::uint8_t otherHighByte);
// Channel 28: switches to an alternate polynomial when the channel two positions
// later reads above 800. Raw counts are unsigned 0..65535 in both channels.
void ConvertDualRangeChannel(const Calibration& calibration, int row, double& result, std::uint8_t lowByte,
                             std::uint8_t highByte, std::uint8_t otherLowByte, std::uint8_t otherHighByte);

// The count a RUDAK triplet carries: high*256+low read as a signed 16-bit value.
inline std::int16_t RudakRawCount(std::uint8_t lowByte, std::uint8_t highByte) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(highByte * 256 + lowByte));
}

// The table row of a RUDAK channel; none outside the unit's table.
const RudakCoeffRecord* RudakTableRow(const Calibration& calibration, RudakUnit unit, int channel);

// A RUDAK table row's polynomial of the raw count, rounded to 3 decimals: the
// quadratic below the unit's Can/Lan channels (`quintic` false), the quintic
// from them on. Single precision, which a large count can overflow to Inf.
float RudakRowValue(const RudakCoeffRecord& row, bool quintic, std::uint8_t lowByte, std::uint8_t highByte);

// The value of channel position p (1-based) of a WOD record, with the routine
// and rows the channel id calls for. Bytes the record lacks read as 0.
double ConvertWodPosition(const SharedState& state, ByteView record, int position);
// The same for a record read without the shared state (a file streamed past),
// with `id` the channel id at that position.
double ConvertWodPosition(const Calibration& calibration, int id, ByteView record, int position);

}  // namespace pindaro
