#include "archive/archive_query.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "archive/archive_aggregates.h"
#include "archive/archive_samples.h"
#include "archive/bucket_values.h"
#include "core/limits.h"
#include "core/text.h"

namespace pindaro {

namespace {

constexpr std::string_view kCrLf = "\r\n";
// The archive is read this many seconds at a time: a day of records and
// frames is held at most.
constexpr std::int64_t kWindowSeconds = 86400;
constexpr std::size_t kFlushBytes = 1 << 16;
constexpr std::array<std::string_view, 4> kStatNames = {"min", "max", "mean", "count"};

// The values one record or frame gives the asked channels, at its second.
struct Cells {
  std::int64_t time = 0;
  int group = 0;  // 0 WOD, 1 RUDAK A, 2 RUDAK B: a row holds one of each
  std::vector<std::optional<double>> values;
  bool any = false;  // whether any column holds a value
};

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

class CellMaker {
 public:
  CellMaker(const Calibration& calibration, const ArchiveQuery& query, std::string_view outcome)
      : calibration_(calibration), query_(query), outcome_(outcome) {}

  std::optional<Cells> FromRecord(const ArchiveWodRecord& r);
  std::optional<Cells> FromFrame(const ArchiveFrame& f);
  const std::optional<std::string>& error() const { return error_; }
  // The second of the earliest value met that is no number.
  std::int64_t time() const { return errorTime_; }
  int errors() const { return errors_; }

 private:
  void NoNumber(ChannelKey key, std::int64_t time, std::int64_t raw, double value) {
    ++errors_;
    if (error_ && errorTime_ <= time) return;
    errorTime_ = time;
    error_ = ChannelKeyName(key) + " at " + IsoUtcText(time) + ": the calibration gives " + PlainForm(value) +
             " for raw count " + std::to_string(raw) + ", which is no number the table can hold" + std::string(outcome_);
  }

  bool Put(Cells& cells, std::size_t column, const std::optional<ChannelSample>& sample);

  const Calibration& calibration_;
  const ArchiveQuery& query_;
  std::string_view outcome_;
  std::optional<std::string> error_;
  std::int64_t errorTime_ = 0;
  int errors_ = 0;
};

// Puts a sample in its column, the raw count or the value as asked; false at
// a value that is no finite number.
bool CellMaker::Put(Cells& cells, std::size_t column, const std::optional<ChannelSample>& sample) {
  if (!sample) return true;
  const double v = query_.raw ? sample->raw : sample->value;
  if (!std::isfinite(v)) {
    NoNumber(query_.channels[column], cells.time, sample->raw, v);
    return false;
  }
  cells.values[column] = v;
  cells.any = true;
  return true;
}

std::optional<Cells> CellMaker::FromRecord(const ArchiveWodRecord& r) {
  Cells cells{r.time, 0, std::vector<std::optional<double>>(query_.channels.size())};
  for (std::size_t c = 0; c < query_.channels.size(); ++c)
    if (!Put(cells, c, WodSample(calibration_, r, query_.channels[c]))) return std::nullopt;
  if (!cells.any) return std::nullopt;
  return cells;
}

std::optional<Cells> CellMaker::FromFrame(const ArchiveFrame& f) {
  const FrameSamples frame = KeptFrameSamples(f.bytes);
  if (!frame.unit) return std::nullopt;
  Cells cells{FloorDiv(f.placeMs, 1000), SamplesSource(frame) == LimitSource::A ? 1 : 2,
              std::vector<std::optional<double>>(query_.channels.size())};
  for (std::size_t c = 0; c < query_.channels.size(); ++c)
    if (!Put(cells, c, RudakSampleOf(frame, calibration_, query_.channels[c]))) return std::nullopt;
  if (!cells.any) return std::nullopt;
  return cells;
}

// Where the table's rows go: written as they are, or gathered per interval.
class RowSink {
 public:
  RowSink(const ArchiveQuery& query, const std::function<bool(std::string_view)>& out) : query_(query), out_(out) {}
  RowSink(const RowSink&) = delete;
  RowSink& operator=(const RowSink&) = delete;

  void Heading();
  void Row(std::int64_t time, const std::vector<std::optional<double>>& values);
  // Writes what is held: the last interval, and the rest of the buffer.
  void Finish();
  std::int64_t rows() const { return rows_; }
  bool taken() const { return taken_; }

 private:
  struct Stats {
    double low = 0, high = 0, sum = 0;
    std::int64_t count = 0;
  };
  void Time(std::int64_t time);
  void Value(std::size_t channel, double value);
  void Number(double value) { buffer_ += PlainForm(value); }
  void EndRow();
  void WriteInterval();

  const ArchiveQuery& query_;
  const std::function<bool(std::string_view)>& out_;
  std::string buffer_;
  std::int64_t rows_ = 0;
  bool taken_ = true;  // whether `out` took all it was given
  std::optional<std::int64_t> interval_;  // the start of the interval being gathered
  std::vector<Stats> stats_;
};

void RowSink::Heading() {
  buffer_ = "time_utc";
  for (const ChannelKey key : query_.channels) {
    const std::string name = ChannelKeyName(key);
    if (!query_.every) {
      buffer_ += ',';
      AppendCsvField(buffer_, name);
      continue;
    }
    for (const QueryStat stat : query_.stats) {
      buffer_ += ',';
      AppendCsvField(buffer_, name + "_" + std::string(QueryStatName(stat)));
    }
  }
  buffer_ += kCrLf;
  stats_.assign(query_.channels.size(), Stats{});
}

void RowSink::Time(std::int64_t time) {
  char text[kMaxIsoUtc];
  buffer_.append(text, WriteIsoUtc(text, time));
}

// A value as the windows print the channel's: raw counts as whole numbers.
void RowSink::Value(std::size_t channel, double value) {
  if (query_.raw)
    buffer_ += std::to_string(static_cast<std::int64_t>(value));
  else
    buffer_ += ChannelValueText(query_.channels[channel].source, value);
}

void RowSink::EndRow() {
  buffer_ += kCrLf;
  ++rows_;
  if (buffer_.size() >= kFlushBytes) {
    taken_ = taken_ && out_(buffer_);
    buffer_.clear();
  }
}

void RowSink::Row(std::int64_t time, const std::vector<std::optional<double>>& values) {
  if (!query_.every) {
    Time(time);
    for (std::size_t c = 0; c < values.size(); ++c) {
      buffer_ += ',';
      if (values[c]) Value(c, *values[c]);
    }
    EndRow();
    return;
  }
  const std::int64_t start = BucketStart(time, *query_.every);
  if (interval_ && *interval_ != start) WriteInterval();
  interval_ = start;
  for (std::size_t c = 0; c < values.size(); ++c) {
    if (!values[c]) continue;
    Stats& s = stats_[c];
    const double v = *values[c];
    s.low = s.count == 0 ? v : std::min(s.low, v);
    s.high = s.count == 0 ? v : std::max(s.high, v);
    s.sum += v;
    ++s.count;
  }
}

void RowSink::WriteInterval() {
  Time(*interval_);
  for (std::size_t c = 0; c < stats_.size(); ++c) {
    const Stats& s = stats_[c];
    for (const QueryStat stat : query_.stats) {
      buffer_ += ',';
      if (stat == QueryStat::Count)
        buffer_ += std::to_string(s.count);
      else if (s.count == 0)
        continue;
      else if (stat == QueryStat::Mean)
        Number(s.sum / static_cast<double>(s.count));
      else
        Value(c, stat == QueryStat::Min ? s.low : s.high);
    }
  }
  stats_.assign(stats_.size(), Stats{});
  EndRow();
}

void RowSink::Finish() {
  if (interval_) WriteInterval();
  interval_.reset();
  if (!buffer_.empty()) taken_ = taken_ && out_(buffer_);
  buffer_.clear();
}

// Within each second, the k-th cells of each group make its k-th row.
void WriteSeconds(std::vector<Cells>& cells, RowSink& sink) {
  std::stable_sort(cells.begin(), cells.end(), [](const Cells& a, const Cells& b) { return a.time < b.time; });
  std::size_t i = 0;
  while (i < cells.size()) {
    std::size_t end = i;
    while (end < cells.size() && cells[end].time == cells[i].time) ++end;
    std::array<std::vector<const Cells*>, 3> groups;
    for (std::size_t k = i; k < end; ++k) groups[static_cast<std::size_t>(cells[k].group)].push_back(&cells[k]);
    const std::size_t rows = std::max({groups[0].size(), groups[1].size(), groups[2].size()});
    for (std::size_t r = 0; r < rows; ++r) {
      std::vector<std::optional<double>> values(cells[i].values.size());
      for (const auto& group : groups) {
        if (r >= group.size()) continue;
        for (std::size_t c = 0; c < values.size(); ++c)
          if (group[r]->values[c]) values[c] = group[r]->values[c];
      }
      sink.Row(cells[i].time, values);
    }
    i = end;
  }
}

// One query's pass over the archive, a window of time at a time.
class QueryRun {
 public:
  // `outcome` ends the text of a value that is no number: what became of the table.
  QueryRun(ArchiveStore& store, const Calibration& calibration, const ArchiveQuery& query,
           const std::function<bool(std::string_view)>& out, std::string_view outcome)
      : store_(store), maker_(calibration, query, outcome), sink_(query, out) {
    for (const ChannelKey key : query.channels) (key.source == LimitSource::Wod ? wod_ : rudak_) = true;
  }

  ArchiveQueryResult Run(const ArchiveSpan& span);

 private:
  std::optional<std::int64_t> Next(std::int64_t from, std::int64_t to);
  bool Window(std::int64_t from, std::int64_t to);
  bool Failed(const std::optional<ArchiveError>& e) {
    if (e) error_ = e->text;
    return error_.has_value();
  }

  ArchiveStore& store_;
  CellMaker maker_;
  RowSink sink_;
  bool wod_ = false, rudak_ = false;
  std::optional<std::string> error_;
};

// The first second within [from, to] that holds a record or frame to read.
std::optional<std::int64_t> QueryRun::Next(std::int64_t from, std::int64_t to) {
  std::optional<std::int64_t> next;
  const auto take = [&next](std::int64_t t) { next = next ? std::min(*next, t) : t; };
  if (wod_ && Failed(store_.ReadWodRecords({from, to}, [&](const ArchiveWodRecord& r) {
        take(r.time);
        return false;
      })))
    return std::nullopt;
  if (rudak_ && Failed(store_.ReadFrames({from, to}, [&](const ArchiveFrame& f) {
        take(FloorDiv(f.placeMs, 1000));
        return false;
      })))
    return std::nullopt;
  return next;
}

bool QueryRun::Window(std::int64_t from, std::int64_t to) {
  std::vector<Cells> cells;
  // Each read stops at a value that is no number; the frames are read up to
  // the second of one the records met.
  const auto keep = [&](std::optional<Cells> c, int errors) {
    if (c) cells.push_back(*std::move(c));
    return maker_.errors() == errors;
  };
  if (wod_ && Failed(store_.ReadWodRecords({from, to}, [&, errors = maker_.errors()](const ArchiveWodRecord& r) {
        return keep(maker_.FromRecord(r), errors);
      })))
    return false;
  const std::int64_t last = maker_.error() ? maker_.time() : to;
  if (rudak_ && Failed(store_.ReadFrames({from, last}, [&, errors = maker_.errors()](const ArchiveFrame& f) {
        return keep(maker_.FromFrame(f), errors);
      })))
    return false;
  // The rows before a value that is no number are written all the same.
  if (maker_.error()) {
    cells.erase(std::remove_if(cells.begin(), cells.end(), [&](const Cells& c) { return c.time >= maker_.time(); }),
                cells.end());
  }
  WriteSeconds(cells, sink_);
  if (maker_.error()) error_ = maker_.error();
  return !error_;
}

ArchiveQueryResult QueryRun::Run(const ArchiveSpan& span) {
  const std::int64_t lo = span.from.value_or(std::numeric_limits<std::int64_t>::min());
  const std::int64_t hi = span.to.value_or(std::numeric_limits<std::int64_t>::max());
  sink_.Heading();
  for (std::optional<std::int64_t> t = lo <= hi ? Next(lo, hi) : std::nullopt; t && !error_ && sink_.taken();) {
    const std::int64_t end = *t > hi - (kWindowSeconds - 1) ? hi : *t + kWindowSeconds - 1;
    if (!Window(*t, end) || end >= hi) break;
    t = Next(end + 1, hi);
  }
  sink_.Finish();
  return {sink_.rows(), error_, sink_.taken()};
}

}  // namespace

ArchiveQueryResult WriteArchiveQuery(ArchiveStore& store, const Calibration& calibration, const ArchiveQuery& query,
                                     const std::function<bool(std::string_view)>& out) {
  // As an export writes nothing when it meets a value that is no number, a
  // calibration that can give one for some count is first run through
  // without writing; most give a number for every count and need no such run.
  BucketValues values(calibration);
  const bool checked =
      query.raw || std::ranges::all_of(query.channels, [&](ChannelKey key) { return values.AlwaysFinite(key); });
  if (!checked) {
    const std::function<bool(std::string_view)> nowhere = [](std::string_view) { return true; };
    ArchiveQueryResult dry = QueryRun(store, calibration, query, nowhere, "; nothing was written").Run(query.span);
    if (dry.error) return {0, dry.error, true};
  }
  // Only a value kept since the run through can be met here.
  return QueryRun(store, calibration, query, out, "; the table stops before it").Run(query.span);
}

std::string_view QueryStatName(QueryStat stat) { return kStatNames[static_cast<std::size_t>(stat)]; }

std::optional<QueryStat> QueryStatOf(std::string_view name) {
  for (std::size_t i = 0; i < kStatNames.size(); ++i)
    if (kStatNames[i] == name) return static_cast<QueryStat>(i);
  return std::nullopt;
}

}  // namespace pindaro
