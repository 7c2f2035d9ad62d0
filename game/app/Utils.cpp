/*
 * Works on whichever App is current at the moment of the call and caches nothing, so clients
 * running side by side keep separate variables and preferences.
 */
#include "game/app/Utils.h"

#include "engine/App.h"
#include "engine/log/Log.h"
#include "engine/platform/Application.h"
#include "engine/prefs/PlayerPrefs.h"

Utils::Statics& Utils::statics() {
    return engine::App::Current().Slot<Statics>();
}

void Utils::DebugLog(std::string_view message) {
    if (!statics().enableDebugLogs) return;
    engine::App::Current().log().Info(message);
}

bool Utils::isTouchControls() {
    auto platform = engine::App::Current().application().platform;
    return platform == engine::RuntimePlatform::Android || platform == engine::RuntimePlatform::IPhonePlayer;
}

std::string Utils::GetRandomPlayerName() {
    // The upper bound is exclusive, so the suffix has four digits. Two players can draw the same
    // name.
    return "Player" + std::to_string(engine::App::Current().random().Range(1000, 2000));
}

void Utils::SaveVector2(const std::string& key, engine::Vector2 vector) {
    auto& prefs = engine::App::Current().prefs();
    prefs.SetFloat(key + "_x", vector.x);
    prefs.SetFloat(key + "_y", vector.y);
}

engine::Vector2 Utils::LoadVector2(const std::string& key, engine::Vector2 defaultPos) {
    auto& prefs = engine::App::Current().prefs();
    // The halves are looked up separately: with only key "pos_x" stored, the result mixes the
    // saved x with defaultPos.y.
    return {prefs.GetFloat(key + "_x", defaultPos.x), prefs.GetFloat(key + "_y", defaultPos.y)};
}
