// The platform pieces the windows need, behind small interfaces so that tests
// can script them instead of blocking in modal loops.
#pragma once

#include <QString>

#include "core/messages.h"
#include "ui/file_dialog_settings.h"

class QWidget;

namespace pindaro {

class MessageService {
 public:
  virtual ~MessageService() = default;
  // A modal box with an OK button.
  virtual void ShowMessage(QWidget* parent, const UserMessage& message) = 0;
};

class FileDialogService {
 public:
  virtual ~FileDialogService() = default;
  // Shows the open dialog with the settings' filter, initial directory and file
  // name. Returns true and stores the chosen path in settings.fileName, or
  // returns false on cancel (settings.fileName is left as it was).
  virtual bool ShowOpen(QWidget* parent, FileDialogSettings& settings) = 0;
  // The save dialog: the same settings; an existing file is confirmed by the
  // dialog before it is chosen.
  virtual bool ShowSave(QWidget* parent, FileDialogSettings& settings) = 0;
};

class HelpService {
 public:
  virtual ~HelpService() = default;
  static constexpr int kHelpContents = 3;
  // Opens `helpFile` with the given command; reports a missing file itself.
  virtual void ShowHelp(QWidget* parent, const QString& helpFile, int command) = 0;
};

struct Platform {
  MessageService* messages = nullptr;
  FileDialogService* fileDialog = nullptr;
  HelpService* help = nullptr;
};

// The real pieces: QMessageBox, QFileDialog and the program's help window.
Platform QtPlatform();

// Converts "Name (*.x)|*.x" dialog filters to Qt's "Name (*.x)" form.
QString QtFilterFromDialogFilter(const std::string& filter);

}  // namespace pindaro
