// Writes an export made of a heading, the text of its records and an ending,
// whatever the format: the records are made in blocks on every core and
// written in order, while the disk starts on the blocks already written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pindaro {

// Makes the text of records [from, to) at `out`, which has room for
// (to - from) * maxRecordBytes bytes, and returns the end of what it made.
// Called on several threads at once, for blocks that never overlap.
using RecordTextMaker = std::function<char*(char* out, std::int32_t from, std::int32_t to)>;

// What one export format writes.
struct ExportContent {
  std::string heading;  // before the first record
  std::int32_t recordCount = 0;
  std::size_t maxRecordBytes = 0;  // the most one record's text can take
  RecordTextMaker records;
  std::string ending;  // after the last record
};

// What the export tells its caller while it runs.
struct ExportHooks {
  // Records written so far, 1-based, after each record.
  std::function<void(std::int32_t)> onRecord;
  // The path of a named temporary file while one exists beside the export,
  // an empty string once it is gone: what a signal handler would remove.
  std::function<void(const std::string&)> onTempFile;
};

enum class ExportErrorKind {
  Open,   // the file may not or cannot be written (see ExportFile::Open)
  Write,  // writing, syncing or putting it in place failed
};

struct ExportError {
  ExportErrorKind kind;
  std::string path;  // the export's path as given
  int err = 0;       // the errno of a Write failure
};

// The whole export in memory, as WriteExport puts it in the file.
std::string ExportText(const ExportContent& content);

// Writes `path` (or the file a symbolic link of that name ends at) through a
// temporary file in the same folder that replaces the old one only when
// complete; see ExportFile for what is refused and when the file is written
// in place. Nothing on success.
std::optional<ExportError> WriteExport(const std::string& path, const ExportContent& content,
                                       const ExportHooks& hooks = {});

}  // namespace pindaro
