// What the window benchmarks share: the platform pieces answered without any
// dialog (an open dialog answers with `path`, or cancels when it is empty) and
// the process's peak memory.
#pragma once

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/platform/platform.h"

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
