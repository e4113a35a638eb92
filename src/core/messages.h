// Messages the core hands to whoever shows them to the user. The core never
// shows anything itself; the windows turn these into message boxes and the
// command-line tool into lines on standard error.
#pragma once

#include <string>

namespace pindaro {

enum class MessageIcon { None, Error };

struct UserMessage {
  std::string text;
  std::string title;
  MessageIcon icon = MessageIcon::None;
};

// The settings of the main window's open-file dialog. Several routines use its
// file name to hold a path without showing the dialog, and the dialog keeps
// them from one use to the next.
struct FileDialogSettings {
  std::string filter;           // "All Files (*.*)|*.*"
  std::string initialDirectory;
  std::string fileName;
  bool cancelError = false;     // report cancel as a failure
};

}  // namespace pindaro
