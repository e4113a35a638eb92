// "Save Image As..." of the graph: PNG, SVG or PDF, as the file's extension
// says, else as the dialog's filter chose; a name without an extension gets
// the filter's. Written whole or not at all.
#pragma once

#include <QSize>
#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace pindaro {

struct AppContext;
struct FileDialogSettings;
class FrmGraph;

enum class PictureFormat { Png, Svg, Pdf };

// The format `path` names by its extension (any case); none for another one.
std::optional<PictureFormat> PictureFormatOf(const QString& path);

// Writes the graph's picture to `path` (its bytes as given, so that a name in
// no encoding stays the name asked for) in `format`, drawn to `size` when one
// is given (the window's own otherwise); the reason on failure. The file is
// replaced as an export is (export/export_file.h): a pipe, a device or a
// read-only file, also at the end of a symbolic link, is refused.
std::optional<QString> WriteGraphPicture(FrmGraph& graph, const std::string& path, PictureFormat format,
                                         QSize size = {});

void SaveGraphPicture(AppContext& app, QWidget* parent, FileDialogSettings& dialog, FrmGraph& graph);

}  // namespace pindaro
