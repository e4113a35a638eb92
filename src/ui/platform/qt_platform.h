// The real platform pieces. Exposed so that tests can drive the help viewer
// with a scripted message service instead of a modal box.
#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/platform/platform.h"

class QTextBrowser;

namespace pindaro {

class QtMessageService : public MessageService {
 public:
  void ShowMessage(QWidget* parent, const UserMessage& message) override;
};

class QtFileDialogService : public FileDialogService {
 public:
  bool ShowOpen(QWidget* parent, FileDialogSettings& settings) override;
  bool ShowSave(QWidget* parent, FileDialogSettings& settings) override;
};

// The program's own help viewer: a modeless window with the help file in a
// text browser. One viewer per run; later requests reuse it.
class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  HelpWindow();
  void Open(const QString& helpFile);
  QTextBrowser* browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};

class QtHelpService : public HelpService {
 public:
  // A missing help file is reported through `messages`.
  explicit QtHelpService(MessageService& messages) : messages_(messages) {}
  void ShowHelp(QWidget* parent, const QString& helpFile, int command) override;
  HelpWindow* viewer() const { return viewer_.data(); }

 private:
  MessageService& messages_;
  QPointer<HelpWindow> viewer_;
};

inline constexpr const char* kHelpTitle = "Pindaro Help";

}  // namespace pindaro
