#include "ui/platform/qt_platform.h"

#include <algorithm>

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace pindaro {

void QtMessageService::ShowMessage(QWidget* parent, const UserMessage& message) {
  // A box placed over a window not yet on screen lands in the screen's corner
  // (the start-up's message comes before the main window shows); without a
  // parent it is centred on the screen.
  if (parent && !parent->isVisible()) parent = nullptr;
  QMessageBox box(message.icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                  QString::fromStdString(message.title), QString::fromStdString(message.text), QMessageBox::Ok, parent);
  box.exec();
}

QString QtFilterFromDialogFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // Qt reads the patterns from the parentheses of the description, so the
    // description's own "(*.x)" is replaced by the pattern field.
    QString name = parts[i];
    name.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)\\s*$")));
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // "*.*" means every file on the system these filters come from, with or
    // without an extension; on Unix only "*" does.
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == QStringLiteral("*.*")) p = QStringLiteral("*");
    }
    out << name.trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out.join(QStringLiteral(";;"));
}

namespace {

bool RunFileDialog(QWidget* parent, FileDialogSettings& settings, bool save) {
  QFileDialog dialog(parent, save ? QStringLiteral("Save As") : QStringLiteral("Open"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QString filter = QtFilterFromDialogFilter(settings.filter);
  const QStringList filters = filter.isEmpty() ? QStringList() : filter.split(QStringLiteral(";;"));
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (settings.filterIndex > 0 && settings.filterIndex < filters.size())
    dialog.selectNameFilter(filters[settings.filterIndex]);
  if (!settings.initialDirectory.empty()) dialog.setDirectory(QString::fromStdString(settings.initialDirectory));
  if (!settings.fileName.empty()) {
    // A full path held from an earlier use names its own folder.
    const QFileInfo held(QString::fromStdString(settings.fileName));
    if (held.isAbsolute()) dialog.setDirectory(held.absolutePath());
    dialog.selectFile(held.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  settings.fileName = dialog.selectedFiles().constFirst().toStdString();
  settings.filterIndex = std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
  return true;
}

}  // namespace

bool QtFileDialogService::ShowOpen(QWidget* parent, FileDialogSettings& settings) {
  return RunFileDialog(parent, settings, false);
}

bool QtFileDialogService::ShowSave(QWidget* parent, FileDialogSettings& settings) {
  return RunFileDialog(parent, settings, true);
}

HelpWindow::HelpWindow() : browser_(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("helpViewer"));
  setWindowTitle(QString::fromLatin1(kHelpTitle));
  browser_->setObjectName(QStringLiteral("helpBrowser"));
  browser_->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(720, 560);
}

void HelpWindow::Open(const QString& helpFile) {
  // The file is HTML whatever its extension says.
  QUrl url = QUrl::fromLocalFile(helpFile);
  browser_->setSource(url, QTextDocument::HtmlResource);
  browser_->scrollToAnchor(QStringLiteral("contents"));
}

void QtHelpService::ShowHelp(QWidget* parent, const QString& helpFile, int /*command*/) {
  // Every request the program makes opens the file at its contents.
  const QFileInfo info(helpFile);
  if (!info.isFile() || !info.isReadable()) {
    messages_.ShowMessage(parent, UserMessage{"Cannot open the help file " + helpFile.toStdString() + ".", kHelpTitle,
                                              MessageIcon::Error});
    return;
  }
  if (!viewer_) viewer_ = new HelpWindow();
  viewer_->Open(helpFile);
  viewer_->show();
  viewer_->raise();
  viewer_->activateWindow();
}

Platform QtPlatform() {
  // One set of services for the whole run; they hold no program state.
  static QtMessageService messages;
  static QtFileDialogService fileDialog;
  static QtHelpService help(messages);
  return Platform{&messages, &fileDialog, &help};
}

}  // namespace pindaro
