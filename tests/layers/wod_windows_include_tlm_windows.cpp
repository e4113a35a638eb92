// Refused: the WOD windows never reach the capture windows; app/ wires them.
#include "tlm/gui/frm_tlm_data.h"
