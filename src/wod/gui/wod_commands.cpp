#include "wod/gui/wod_commands.h"

#include "app/app_context.h"

namespace pindaro {

void OpenWodFile(AppContext&) {}
void WriteWodCsvCommand(AppContext&) {}

}  // namespace pindaro
