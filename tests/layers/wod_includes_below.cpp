// Allowed: the WOD layer stands on calibration and the core.
#include "calibration/conversion.h"
#include "core/text.h"
#include "wod/wod_reader.h"
