#include "treatment/T.h"
