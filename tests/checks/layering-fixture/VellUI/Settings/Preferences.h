#pragma once

#include "Keypad/KeySlot.h"

#include <QSettings>
