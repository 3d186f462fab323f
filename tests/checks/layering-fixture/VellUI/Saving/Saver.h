#pragma once

#include "Settings/Preferences.h"
#include "Stores/Store.h"

#include <QObject>
