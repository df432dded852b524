#include "patients/P.h"
#include "chart/file/F.h"
#include "TfrmLocal.h"
