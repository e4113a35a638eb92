// "Save Image...": a picture written as a PNG file the user names, whole or
// not at all, with a message when it cannot be.
#pragma once

#include <QImage>
#include <functional>
#include <string>

class QWidget;

namespace pindaro {

struct AppContext;
struct FileDialogSettings;

// Asks for the file with `dialog` (a name without an extension gets ".png"),
// then writes `picture()`: an older file of that name stays until the new one
// is complete. A failure is told in a message titled `title`.
void SavePicturePng(AppContext& app, QWidget* parent, FileDialogSettings& dialog,
                    const std::function<QImage()>& picture, const std::string& title);

}  // namespace pindaro
