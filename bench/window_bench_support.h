// What the window benchmarks share: the platform pieces answered without any
// dialog (an open dialog answers with `path`, or cancels when it is empty), a
// WOD file's load and the process's peak memory.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <variant>

#include "calibration/coefficients.h"
#include "core/shared_state.h"
#include "ui/platform/platform.h"
#include "wod/wod_reader.h"

namespace pindaro::bench {

struct Messages : MessageService {
  void ShowMessage(QWidget*, const UserMessage& m) override { std::fprintf(stderr, "message: %s\n", m.text.c_str()); }
};

struct Dialog : FileDialogService {
  QString path;
  bool ShowOpen(QWidget*, FileDialogSettings& s) override {
    if (path.isEmpty()) return false;
    s.fileName = path.toStdString();
    return true;
  }
  bool ShowSave(QWidget*, FileDialogSettings&) override { return false; }
};

struct Help : HelpService {
  void ShowHelp(QWidget*, const QString&, int) override {}
};

// Loads the coefficients (`coefficients`, or echocoef.csv beside the
// benchmark when empty) and the WOD file into `state`; false, after saying
// why, when either fails.
inline bool LoadWod(SharedState& state, const char* file, std::string coefficients) {
  if (coefficients.empty())
    coefficients = (QCoreApplication::applicationDirPath() + QStringLiteral("/echocoef.csv")).toStdString();
  if (auto message = LoadCoefficients(state.calibration, coefficients)) {
    std::fprintf(stderr, "%s\n", message->text.c_str());
    return false;
  }
  auto read = ReadWodFile(file);
  if (auto* error = std::get_if<WodError>(&read)) {
    std::fprintf(stderr, "%s\n", error->Message().text.c_str());
    return false;
  }
  CommitWodFile(state.loaded, std::move(std::get<WodFile>(read)), file);
  return true;
}

// A memory figure of the process in KiB ("VmRSS:", "VmHWM:"), or -1.
inline long StatusKiB(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, field, n) == 0) kib = std::atol(line + n);
  std::fclose(f);
  return kib;
}

// The peak resident memory so far, in KiB (VmHWM), or -1.
inline long PeakKiB() { return StatusKiB("VmHWM:"); }

// Forgets the peak so far, so that the next reading is of what follows.
inline void ResetPeak() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

}  // namespace pindaro::bench
