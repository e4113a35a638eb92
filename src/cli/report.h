// The tool's lines on standard error: "pindaro-cli: SUBJECT: reason".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "core/text.h"

namespace pindaro::cli {

// One line for standard error, whatever the message holds: line breaks become
// blanks, other control bytes escapes, and a NUL does not cut the line short.
inline std::string ReportLine(const std::string& subject, std::string reason) {
  while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  for (char& c : reason) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // A message written for a window names its file itself; the line names it once.
  if (reason.starts_with(subject + ": ")) reason.erase(0, subject.size() + 2);
  return "pindaro-cli: " + ReadableExcerpt(subject, std::string::npos) + ": " +
         ReadableExcerpt(reason, std::string::npos) + "\n";
}

// The line, written to standard error.
inline void Report(const std::string& subject, std::string reason) {
  const std::string line = ReportLine(subject, std::move(reason));
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// A frame archive's line that is no frame, named once.
inline void ReportBadArchiveLine(const std::string& file, std::int64_t line) {
  Report(file + ", line " + std::to_string(line), "not a frame archive line (YYYY-MM-DD HH:MM:SS|HEX)");
}

}  // namespace pindaro::cli
