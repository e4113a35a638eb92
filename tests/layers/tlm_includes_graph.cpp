// Refused: the capture layer and the graph are siblings.
#include "graph/graph_data.h"
