// Refused: a reader never reaches its windows.
#include "wod/gui/frm_wod_file.h"
