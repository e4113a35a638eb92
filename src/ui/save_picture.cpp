/*
 * Saves a picture as a PNG file chosen through the platform's save dialog, and reports any
 * failure.
 */
#include "ui/save_picture.h"

#include <QFileInfo>
#include <QSaveFile>

#include "ui/app_context.h"

namespace pindaro {

void SavePicturePng(AppContext& app, QWidget* parent, FileDialogSettings& dialog,
                    const std::function<QImage()>& picture, const std::string& title) {
  if (!app.platform.fileDialog->ShowSave(parent, dialog)) return;
  QString path = QString::fromStdString(dialog.fileName);
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
  // The completed name goes back into the settings for the next dialog.
  dialog.fileName = path.toStdString();
  QSaveFile file(path);
  // Without commit, the QSaveFile throws away its partial output, so an older file stays as it
  // was.
  if (file.open(QIODevice::WriteOnly) && picture().save(&file, "PNG") && file.commit()) return;
  app.platform.messages->ShowMessage(
      parent, UserMessage{"Unable to save the image to " + dialog.fileName + ": " + file.errorString().toStdString(),
                          title, MessageIcon::Error});
}

}  // namespace pindaro
