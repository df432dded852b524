#pragma once
#include "core/C.h"
