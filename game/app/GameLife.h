#pragma once

#include <string>

// The session-ending error handed from one scene to the next (shown by ErrorScreen in "Menu").
// Per App; the first error wins until the error screen has shown it.
class GameLife {
public:
    struct Statics {
        bool showError = false;  // an error is pending
        std::string errorTitle;
        std::string errorDescription;
    };
    static Statics& statics();

    static bool showError() { return statics().showError; }
    static const std::string& errorTitle() { return statics().errorTitle; }
    static const std::string& errorDescription() { return statics().errorDescription; }

    // Records an error unless one is already pending (the first error wins).
    static void SetError(const std::string& title, const std::string& description);
    // No error pending, both texts empty.
    static void ClearErrors();
};
