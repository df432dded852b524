#include "catalogue/K.h"
