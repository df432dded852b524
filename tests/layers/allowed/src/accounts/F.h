#include "treatment/T.h"
#include "chart/drawing/D.h"
