/*
 * Keeps the notice as per-App state without a timer: expiry is noticed when someone asks. A 2 s
 * notice shown at 10 s is dismissed by the first query at 12 s or later.
 */
#include "game/app/ui/Toast.h"

#include "engine/App.h"

Toast::Statics& Toast::statics() {
    return engine::App::Current().Slot<Statics>();
}

void Toast::Show(const std::string& text, float duration) {
    Statics& s = statics();
    s.text = text;
    s.hideAt = engine::App::Current().time().realtimeSinceStartup + duration;
    s.showing = true;
}

void Toast::Dismiss() {
    Statics& s = statics();
    s.showing = false;
    s.text.clear();
}

bool Toast::isShowing() {
    Statics& s = statics();
    if (s.showing && engine::App::Current().time().realtimeSinceStartup >= s.hideAt) Dismiss();
    return s.showing;
}

// Asking isShowing first keeps an expired text from being returned.
std::string Toast::currentText() {
    return isShowing() ? statics().text : std::string();
}
