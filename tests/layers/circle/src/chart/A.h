#include "accounts/B.h"
