#include "accounts/F.h"
#include "patients/P.h"
#include "treatment/T.h"
