// Scripted stand-ins for the platform pieces: they record what was asked and
// answer as the test says, so no modal loop ever blocks a test.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <deque>
#include <vector>

#include "ui/app_context.h"
#include "ui/platform/platform.h"

namespace pindaro::testing {

// A file of tests/data.
inline QString Golden(const char* name) {
  return QStringLiteral(PINDARO_TEST_DATA_DIR "/") + QString::fromLatin1(name);
}

inline QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
  return f.readAll();
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
}

// The path a label shows, as a person reads it: the whole path in its tool
// tip, and in the label that path, or, where the label is too narrow, the path
// with its middle cut out for an ellipsis, so that both its start and its end
// (the file's name) stay in sight. A label that shows anything else,
// or overruns its width, comes back as its text and tool tip, so that the
// comparison with the path fails whatever folder the files lie in.
inline QString ShownPath(const QLabel* label) {
  const QString text = label->text();
  const QString tip = label->toolTip();
  const QChar ellipsis(0x2026);
  const qsizetype cut = text.indexOf(ellipsis);
  const bool fits = label->fontMetrics().horizontalAdvance(text) <= label->width();
  const bool whole = text == tip;
  const bool shortened = cut > 0 && cut < text.size() - 1 && text.count(ellipsis) == 1 && text.size() < tip.size() &&
                         tip.startsWith(text.left(cut)) && tip.endsWith(text.mid(cut + 1));
  if (fits && !tip.isEmpty() && (whole || shortened)) return tip;
  return QStringLiteral("label \"%1\" (%2 of %3 px), tool tip \"%4\"")
      .arg(text)
      .arg(label->fontMetrics().horizontalAdvance(text))
      .arg(label->width())
      .arg(tip);
}

// Lets the program's events run until no data file is being read: a capture
// is read on a thread of its own and ends in an event of the windows' thread.
inline void WaitForLoad(const AppContext& app) {
  if (!QTest::qWaitFor([&app] { return !app.busy.Loading(); }, 60000)) qFatal("a load did not end");
}

// As the program ends: every window goes at once, none is closed, so no
// closing handler runs.
inline void DeleteAllWindows() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QList<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!w->parentWidget()) windows.append(w);
  for (const QPointer<QWidget>& w : windows) delete w.data();
}

struct RecordingMessages : MessageService {
  std::vector<UserMessage> shown;
  void ShowMessage(QWidget*, const UserMessage& m) override { shown.push_back(m); }
};

struct ScriptedFileDialog : FileDialogService {
  std::deque<QString> answers;  // an empty QString answers with cancel
  int filterIndex = 0;          // the filter the user leaves chosen
  std::vector<FileDialogSettings> asked;
  bool ShowOpen(QWidget*, FileDialogSettings& s) override {
    asked.push_back(s);
    if (answers.empty()) return false;
    QString a = answers.front();
    answers.pop_front();
    if (a.isEmpty()) return false;
    s.fileName = a.toStdString();
    s.filterIndex = filterIndex;
    return true;
  }
  // Save dialogs answer from the same script.
  bool ShowSave(QWidget* parent, FileDialogSettings& s) override { return ShowOpen(parent, s); }
};

struct RecordingHelp : HelpService {
  std::vector<std::pair<QString, int>> requests;
  void ShowHelp(QWidget*, const QString& file, int command) override { requests.emplace_back(file, command); }
};

struct FakePlatform {
  RecordingMessages messages;
  ScriptedFileDialog fileDialog;
  RecordingHelp help;
  Platform platform() { return Platform{&messages, &fileDialog, &help}; }
};

}  // namespace pindaro::testing
