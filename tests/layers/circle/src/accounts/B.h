#pragma once
#include "chart/A.h"
