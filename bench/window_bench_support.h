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

// The peak resident memory so far, in KiB (VmHWM), or -1.
inline long PeakKiB() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
  std::fclose(f);
  return kib;
}

}  // namespace pindaro::bench
