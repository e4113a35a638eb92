// A data file handed to the program when it starts (on the command line, as a
// file manager or the desktop menu passes it).
#pragma once

#include <QString>
#include <QStringList>

namespace pindaro {

struct AppContext;
struct ProgramWindows;

// Opens `path` as if it had been chosen with "Open WOD File" or "Open TLM
// Data File", whichever its first bytes call for. A file that cannot be read,
// that is neither kind, or a WOD file without the coefficient file to convert
// it, gets a message instead.
void OpenHandedFile(AppContext& app, ProgramWindows& windows, const QString& path);

// The loaded data is one file: the first is opened, the others are named as
// not opened rather than passed over in silence.
void OpenHandedFiles(AppContext& app, ProgramWindows& windows, const QStringList& paths);

}  // namespace pindaro
