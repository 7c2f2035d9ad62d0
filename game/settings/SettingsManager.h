#pragma once

// Booleans in the local preferences are integers: true is 1, false 0, and any non-zero value reads
// as true (so a value written by another build still reads sensibly).
class SettingsManager {
public:
    static int boolToInt(bool value) { return value ? 1 : 0; }
    static bool intToBool(int value) { return value != 0; }
};
