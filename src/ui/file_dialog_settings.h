// The settings of the main window's open-file dialog. Several commands use its
// file name to hold a path without showing the dialog, and the dialog keeps
// them from one use to the next.
#pragma once

#include <string>

namespace pindaro {

struct FileDialogSettings {
  std::string filter;  // "All Files (*.*)|*.*"
  std::string initialDirectory;
  std::string fileName;
  bool cancelError = false;  // report cancel as a failure
  int filterIndex = 0;       // the filter in use when the dialog closed, from 0
};

}  // namespace pindaro
