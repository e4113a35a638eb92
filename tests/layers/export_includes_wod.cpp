// Refused: the export writer stands below every format it writes.
#include "wod/wod_csv.h"
