#pragma once

#include <string>

// The short notice shown over every screen ("Copied to Clipboard", service errors). One per App; it
// disappears by itself after its duration (unscaled time) or when dismissed.
class Toast {
public:
    struct Statics {
        std::string text;
        double hideAt = 0;  // realtimeSinceStartup at which the notice goes away
        bool showing = false;
    };
    static Statics& statics();

    // Shows `text` for `duration` seconds, replacing a notice that is showing.
    static void Show(const std::string& text, float duration);
    static void Dismiss();
    static bool isShowing();
    // The text of the notice showing now (empty when none is).
    static std::string currentText();
};
