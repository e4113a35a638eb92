// The program's icons, drawn from the SVG files bundled with it.
#pragma once

#include <QIcon>

namespace pindaro {

enum class IconKind { Program, EchoPanel };

// The icon at the sizes window managers and task bars ask for.
QIcon ProgramIcon(IconKind kind = IconKind::Program);

// Makes the program icon the default of every window; windows with an icon of
// their own set it themselves.
void InstallProgramIcon();

}  // namespace pindaro
