// Refused: the capture layer and the WOD layer are siblings.
#include "wod/wod_csv.h"
