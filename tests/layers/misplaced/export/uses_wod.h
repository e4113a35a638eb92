// Refused: the export writer stands below every format it writes.
#include "core/messages.h"
#include "wod/wod_csv.h"
