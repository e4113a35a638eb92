/*
 * Turns two-byte raw counts into engineering values using the tables in Calibration. A WOD
 * channel's count goes through WodPolynomial of its gCoeff row and is rounded to four decimals.
 * Channel 28 also converts the channel two positions later and, depending on that value, switches
 * to gCoeffAlt row 0 or 1. RUDAK counts are signed and go through a quadratic or quintic whose
 * result is rounded as a float.
 */
#include "calibration/conversion.h"

#include "core/text.h"

namespace pindaro {
namespace {

constexpr double kDualRangeThreshold = 800;
constexpr double kLowRangeLimit = 23;

// A row outside the table acts as a blank row.
inline double MainPolynomial(const Calibration& calibration, int row, double x) {
  if (row < 0 || row >= Calibration::kCoeffRows) return 0;
  return WodPolynomial(calibration.gCoeff[static_cast<std::size_t>(row)], x);
}

// Unsigned count: low 0x34 and high 0x12 give 4660.
inline double RawCount(std::uint8_t low, std::uint8_t high) { return static_cast<double>(high * 256 + low); }

}  // namespace

const CoeffRecord* WodCoeffRow(const Calibration& calibration, int id) {
  // Requiring `id` to be below gCoeffCount leaves out the terminator row stored at gCoeffCount.
  return id >= 0 && id < calibration.gCoeffCount && id < Calibration::kCoeffRows
             ? &calibration.gCoeff[static_cast<std::size_t>(id)]
             : nullptr;
}

void ConvertWodChannel(const Calibration& calibration, int row, double& result, std::uint8_t lowByte,
                       std::uint8_t highByte) {
  result = RoundDecimal(MainPolynomial(calibration, row, RawCount(lowByte, highByte)), 4);
}

bool DualRangeSwitched(const Calibration& calibration, int row, std::uint8_t otherLowByte, std::uint8_t otherHighByte) {
  // The other channel uses the row two after `row`. When that row is outside the table it gives 0,
  // which never switches.
  const double other = RoundDecimal(MainPolynomial(calibration, row + 2, RawCount(otherLowByte, otherHighByte)), 4);
  return other > kDualRangeThreshold;
}

void ConvertDualRangeChannel(const Calibration& calibration, int row, double& result, std::uint8_t lowByte,
                             std::uint8_t highByte, std::uint8_t otherLowByte, std::uint8_t otherHighByte) {
  const double x = RawCount(lowByte, highByte);
  const double value = RoundDecimal(MainPolynomial(calibration, row, x), 4);
  // The range is chosen from this channel's own primary value. For example, when switched, a
  // primary of 12.5 picks alternate row 1 rounded to 2 decimals, and 40 picks row 0 rounded to 4.
  if (!DualRangeSwitched(calibration, row, otherLowByte, otherHighByte)) {
    result = value;
  } else if (value < kLowRangeLimit) {
    result = RoundDecimal(WodPolynomial(calibration.gCoeffAlt[1], x), 2);
  } else {
    result = RoundDecimal(WodPolynomial(calibration.gCoeffAlt[0], x), 4);
  }
}

const RudakCoeffRecord* RudakTableRow(const Calibration& calibration, RudakUnit unit, int channel) {
  if (channel < 0 || channel >= Calibration::RudakRows(unit)) return nullptr;
  const auto r = static_cast<std::size_t>(channel);
  return unit == RudakUnit::A ? &calibration.gRudakACoeff[r] : &calibration.gRudakBCoeff[r];
}

float RudakRowValue(const RudakCoeffRecord& row, bool quintic, std::uint8_t lowByte, std::uint8_t highByte) {
  // Signed: high 0xFF and low 0xFE give -2.
  const double x = RudakRawCount(lowByte, highByte);
  const double x2 = x * x;
  double v;
  if (quintic) {
    const double x3 = x2 * x;
    const double x4 = x2 * x2;
    const double x5 = x2 * x3;
    // Here CoefA multiplies the highest power, whereas in WodPolynomial CoefA is the constant
    // term.
    v = row.CoefA * x5 + row.CoefB * x4;
    v += row.CoefC * x3;
    v += row.CoefD * x2;
    v += row.CoefE * x;
    v += row.CoefF;
  } else {
    v = row.CoefA * x2 + row.CoefB * x;
    v += row.CoefC;
  }
  // The sum is built in double and only narrowed to float before rounding.
  return RoundDecimal(static_cast<float>(v), 3);
}

double ConvertWodPosition(const SharedState& state, ByteView record, int position) {
  // gChannelIds is indexed by the 1-based position, so position 0 is rejected along with positions
  // past kMaxChannels.
  if (position < 1 || position > LoadedData::kMaxChannels) return 0;
  return ConvertWodPosition(state.calibration, state.loaded.gChannelIds[static_cast<std::size_t>(position)], record,
                            position);
}

double ConvertWodPosition(const Calibration& calibration, int id, ByteView record, int position) {
  if (position < 1 || position > LoadedData::kMaxChannels) return 0;
  const std::size_t p = static_cast<std::size_t>(position);
  double result = 0;
  if (id == kDualRangeChannel) {
    // Position p occupies bytes 2p-1 and 2p, and the channel two positions later occupies 2p+3 and
    // 2p+4; for p = 3 these are bytes 5, 6 and 9, 10. The channel id also serves as the row
    // number.
    ConvertDualRangeChannel(calibration, kDualRangeChannel, result, ByteAt(record, 2 * p - 1), ByteAt(record, 2 * p),
                            ByteAt(record, 2 * p + 3), ByteAt(record, 2 * p + 4));
  } else {
    ConvertWodChannel(calibration, id, result, ByteAt(record, 2 * p - 1), ByteAt(record, 2 * p));
  }
  return result;
}

}  // namespace pindaro
