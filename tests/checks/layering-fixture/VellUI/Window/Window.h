#pragma once

#include "Context/Owners.h"
#include "Keypad/KeypadView.h"
#include "SheetEditor/Editor.h"
#include "Window/Window.h"
