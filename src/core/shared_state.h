// The one store every window and routine of the program works on, in three
// parts that change for different reasons: the calibration (read at start-up),
// the loaded data (replaced by a load, grown by a link) and the cursor the
// windows share. The application owns a single SharedState and hands it out by
// reference; tests build their own, or only the part a routine takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data_batch.h"
#include "core/frame_samples.h"
#include "core/limits.h"
#include "core/line_list.h"
#include "core/receive_times.h"
#include "core/record_store.h"
#include "core/rudak_unit.h"

namespace pindaro {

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

// One row of the RUDAK tables; row number = channel number. `Loaded` says
// whether a calibration file gave the row: a row without one shows raw counts,
// while a loaded row converts even when all its coefficients are zero.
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
  bool Loaded = false;
};

// The conversion tables: the WOD coefficients and the RUDAK tables.
struct Calibration {
  static constexpr int kCoeffRows = 101;    // gCoeff rows 0..100
  static constexpr int kCoeffAltRows = 11;  // gCoeffAlt rows 0..10
  static constexpr int kRudakARows = 63;
  static constexpr int kRudakBRows = 42;
  // The rows of a unit's table: its channels 0..n-1.
  static constexpr int RudakRows(RudakUnit unit) { return unit == RudakUnit::A ? kRudakARows : kRudakBRows; }

  bool gCoeffLoaded = false;
  std::int16_t gCoeffCount = 0;
  std::array<CoeffRecord, kCoeffRows> gCoeff{};
  std::array<CoeffRecord, kCoeffAltRows> gCoeffAlt{};
  std::array<RudakCoeffRecord, kRudakARows> gRudakACoeff{};
  std::array<RudakCoeffRecord, kRudakBRows> gRudakBCoeff{};
  // The red and yellow limits; none without a limits file.
  LimitsTable gLimits{};
};

// Which kind of file the loaded data came from.
enum class DataKind { None, Wod, Tlm };

// The data file on show. Loads and links bring their data through TakeBatch
// (core/data_batch.h), which replaces the records (ReplaceRecords) or adds a
// link's frames (AppendFrame). The number of records
// is the store's: there is no second count to keep in step. The WOD header
// values are the WOD reader's: a capture load leaves them as the last WOD load
// set them (the WOD views read nothing while a capture is loaded).
struct LoadedData {
  static constexpr int kMaxChannels = 100;  // channel positions 1..100

  bool gDataLoaded = false;
  // The store holds both file kinds; each kind's views read only its own records.
  DataKind gLoadedKind = DataKind::None;
  RecordStore gRecords;                                      // one WOD record or one TLM frame payload per slot
  LineList gRecordSource;                                    // AX.25 source call of each kept TLM frame
  ReceiveTimes gReceived;                                    // when each kept TLM frame was received, where known
  // The channel samples of the first TLM frames, as their load or link made
  // them; a frame beyond them (put in the store some other way) has its
  // samples made when they are read (tlm/frame_samples.h).
  FrameSampleStore gSamples;
  std::string gInputFileName;                                // full path of the data file
  ByteString gHeaderBytes;                                   // the 11 header bytes of a WOD file
  double gStartTime = 0;                                     // a Date: days since 1899-12-30 00:00
  std::int16_t gCollInterval = 0;                            // seconds between WOD records
  std::int16_t gNumChannels = 0;                             // channels per WOD record
  std::array<std::int16_t, kMaxChannels + 1> gChannelIds{};  // positions 1..100; 0 unused
  std::array<std::string, kMaxChannels + 1> gChannelHex{};   // the same ids as hex text
  // Moves on with every replacement of the records, so that what was read
  // from one load is never taken for another with the same record count.
  std::uint64_t gGeneration = 0;
  // Hears every batch TakeBatch brings (the archive); none keeps nothing
  // beyond the loaded file.
  DataBatchHook* hook = nullptr;

  std::int32_t gRecordCount() const;
  // Record k of the store, or an empty view when k is outside 0..gRecordCount()-1.
  ByteView Record(std::int64_t k) const;
  // A load of either kind: the records (with their source calls for a
  // capture), the file name and the kind are replaced whole.
  void ReplaceRecords(DataKind kind, RecordStore records, LineList sources, std::string path,
                      ReceiveTimes received = {}, FrameSampleStore samples = {});
  // Nothing loaded any more: the records are let go.
  void Unload();
  // A stored TLM frame, its source call and its receive time, as a link
  // delivers it.
  // Its samples join those kept only while they follow on from them.
  void AppendFrame(ByteView payload, std::string_view source, std::optional<std::int64_t> receivedMs = std::nullopt,
                   std::optional<FrameSamplesView> samples = std::nullopt);
  bool HasWodData() const { return gDataLoaded && gLoadedKind == DataKind::Wod; }
  bool HasTlmData() const { return gDataLoaded && gLoadedKind == DataKind::Tlm; }
};

// The position (1..100) at which a WOD file's record holds channel `id`; 0
// when none does. A file may list an id at more than one position. What shows
// every position shows each (the Echo TLM panel, the comma-delimited export, a
// tidy file of every channel, the graph's lists); whatever takes a channel by
// its id (the limit check, the gauges, plot, a tidy file's chosen channels)
// reads the first position that holds it, the one a reader scanning the
// channel list meets first, so that one id has one value wherever it is named.
int WodChannelPosition(const LoadedData& loaded, int id);
// The same over a WOD header's ids, `ids[0]` being position 1.
int WodChannelPosition(ByteView ids, int id);

// Which record the windows show, and which RUDAK unit's panels are in use.
struct Cursor {
  std::int32_t gCurrentRecord = 0;       // 0-based index of the record on show
  std::optional<RudakUnit> gActiveUnit;  // A after a good start-up, none after a failed one
  // The load (its generation) whose record gCurrentRecord is on show: a
  // navigation window sets it when it shows a record. A new load has none on
  // show until a move, though gCurrentRecord still holds the earlier file's
  // index; nothing may show that index as a record of the new load.
  std::optional<std::uint64_t> gShownLoad;

  bool RecordOnShow(const LoadedData& loaded) const { return gShownLoad == loaded.gGeneration; }
  void ShowRecordOf(const LoadedData& loaded) { gShownLoad = loaded.gGeneration; }
  void ShowNoRecord() { gShownLoad.reset(); }
};

struct SharedState {
  Calibration calibration;
  LoadedData loaded;
  Cursor cursor;
};

}  // namespace pindaro
