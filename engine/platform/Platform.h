#pragma once

// The App's platform state in one include: cursor, screen, application, quality levels, clipboard.
#include "engine/platform/Application.h"
#include "engine/platform/Clipboard.h"
#include "engine/platform/Cursor.h"
#include "engine/platform/QualitySettings.h"
#include "engine/platform/Screen.h"
