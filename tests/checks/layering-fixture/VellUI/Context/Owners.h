#pragma once

#include "Appearance/Theme.h"
#include "Saving/Saver.h"
