#pragma once

#include "Saving/Saver.h"

#include <QColor>
