// The one store every window and routine of the program works on.
// The application owns a single SharedState and hands it out by reference;
// tests build their own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/rudak_unit.h"

namespace pindaro {

using ByteString = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// One row of gCoeff / gCoeffAlt: every coefficient as read and as a number.
struct CoeffRecord {
  std::string ChannelText;
  std::string Description;
  std::string CoefAText;
  double CoefA = 0;
  std::string CoefBText;
  double CoefB = 0;
  std::string CoefCText;
  double CoefC = 0;
  std::string CoefDText;
  double CoefD = 0;
  std::string CoefEText;
  double CoefE = 0;
  std::string CoefFText;
  double CoefF = 0;
  std::string Units;
  std::string Extra1Text;
  float Extra1 = 0;
  std::string Extra2Text;
  float Extra2 = 0;
};

// One row of the RUDAK tables; row number = channel number.
struct RudakCoeffRecord {
  std::string ChannelText;
  std::string Description;
  double CoefA = 0;
  double CoefB = 0;
  double CoefC = 0;
  double CoefD = 0;
  double CoefE = 0;
  double CoefF = 0;
  std::string Units;
};

// Records of the loaded data file. WOD records all have the same length and are
// kept in one contiguous block; TLM frames vary in length and carry offsets.
// Nothing outside a record is ever handed out.
class RecordStore {
 public:
  RecordStore() = default;
  // Fixed-length records: `bytes` holds count * recordLength bytes.
  static RecordStore FixedLength(ByteString bytes, std::size_t recordLength);
  // Records of any length, appended one by one.
  void Append(ByteView record);

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  ByteView operator[](std::size_t k) const;  // empty view for k >= size()
  std::size_t TotalBytes() const { return bytes_.size(); }
  void clear();

 private:
  ByteString bytes_;
  std::size_t fixedLength_ = 0;      // > 0: fixed-length mode
  std::vector<std::uint64_t> ends_;  // variable-length mode: end offset of each record
};

// Which kind of file the last completed data load read.
enum class DataKind { None, Wod, Tlm };

struct SharedState {
  static constexpr int kCoeffRows = 101;    // gCoeff rows 0..100
  static constexpr int kCoeffAltRows = 11;  // gCoeffAlt rows 0..10
  static constexpr int kRudakARows = 63;
  static constexpr int kRudakBRows = 42;
  static constexpr int kMaxChannels = 100;  // channel positions 1..100

  bool gDataLoaded = false;
  bool gCoeffLoaded = false;
  std::int16_t gCoeffCount = 0;
  std::array<CoeffRecord, kCoeffRows> gCoeff{};
  std::array<CoeffRecord, kCoeffAltRows> gCoeffAlt{};
  std::array<RudakCoeffRecord, kRudakARows> gRudakACoeff{};
  std::array<RudakCoeffRecord, kRudakBRows> gRudakBCoeff{};

  RecordStore gRecords;                                      // one WOD record or one TLM frame payload per slot
  std::vector<std::string> gRecordSource;                    // AX.25 source call of each kept TLM frame
  std::int32_t gRecordCount = 0;                             // valid slots in gRecords
  std::int32_t gCurrentRecord = 0;                           // 0-based index of the record on show
  std::string gInputFileName;                                // full path of the last opened data file
  ByteString gHeaderBytes;                                   // the 11 header bytes of the last WOD file
  double gStartTime = 0;                                     // a Date: days since 1899-12-30 00:00
  std::int16_t gCollInterval = 0;                            // seconds between WOD records
  std::int16_t gNumChannels = 0;                             // channels per WOD record
  std::array<std::int16_t, kMaxChannels + 1> gChannelIds{};  // positions 1..100; 0 unused
  std::array<std::string, kMaxChannels + 1> gChannelHex{};   // the same ids as hex text
  std::optional<RudakUnit> gActiveUnit;                      // A after a good start-up, none after a failed one

  // The store holds both file kinds; each kind's views read only its own records.
  DataKind gLoadedKind = DataKind::None;

  // Record k of the store, or an empty view when k is outside 0..gRecordCount-1.
  ByteView Record(std::int64_t k) const;
  bool HasWodData() const { return gDataLoaded && gLoadedKind == DataKind::Wod; }
  bool HasTlmData() const { return gDataLoaded && gLoadedKind == DataKind::Tlm; }
};

// Byte `pos` (counted from 1) of a record, or 0 when the record is shorter.
inline std::uint8_t ByteAt(ByteView record, std::size_t pos) {
  return (pos >= 1 && pos <= record.size()) ? record[pos - 1] : 0;
}

}  // namespace pindaro
