/*
 * Typed access to the current App's preference store. The descriptor's type picks the overload,
 * and with it the stored form and the default used for a missing key. The store is looked up again
 * on each call, so nothing here is tied to one App. Values pass through unchecked in both
 * directions.
 */
#include "game/settings/LocalPreferences.h"

#include "engine/App.h"
#include "engine/platform/Application.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/app/Utils.h"
#include "game/settings/SettingsManager.h"

namespace {
engine::PlayerPrefs& Prefs() {
    return engine::App::Current().prefs();
}
}  // namespace

int LocalPreferences::Get(const IntPreference& pref) {
    return Prefs().GetInt(pref.key, pref.defaultValue);
}

void LocalPreferences::Set(const IntPreference& pref, int value) {
    Prefs().SetInt(pref.key, value);
}

bool LocalPreferences::Get(const BoolPreference& pref) {
    return SettingsManager::intToBool(
        Prefs().GetInt(pref.key, SettingsManager::boolToInt(pref.defaultValue)));
}

void LocalPreferences::Set(const BoolPreference& pref, bool value) {
    Prefs().SetInt(pref.key, SettingsManager::boolToInt(value));
}

float LocalPreferences::Get(const FloatPreference& pref) {
    // The platform only picks the default: with no stored value FOV_KEY reads 65 on Android and 60
    // elsewhere, while a stored value wins on both.
    bool android = engine::App::Current().application().platform == engine::RuntimePlatform::Android;
    return Prefs().GetFloat(pref.key, android ? pref.androidDefault : pref.defaultValue);
}

void LocalPreferences::Set(const FloatPreference& pref, float value) {
    Prefs().SetFloat(pref.key, value);
}

std::string LocalPreferences::Get(const TextPreference& pref) {
    // The test is for the key, not for empty text, so a name saved as "" is returned as "" and is
    // not replaced by a random one.
    if (!Prefs().HasKey(pref.key) && pref.defaultValue == TextPreference::Default::RandomPlayerName)
        return Utils::GetRandomPlayerName();
    return Prefs().GetString(pref.key, "");
}

void LocalPreferences::Set(const TextPreference& pref, std::string_view value) {
    Prefs().SetString(pref.key, value);
}

engine::Vector2 LocalPreferences::Get(const Vector2Preference& pref, engine::Vector2 designPosition) {
    return Utils::LoadVector2(pref.key, designPosition);
}

void LocalPreferences::Set(const Vector2Preference& pref, engine::Vector2 value) {
    Utils::SaveVector2(pref.key, value);
}

bool LocalPreferences::Has(const char* key) {
    return Prefs().HasKey(key);
}

void LocalPreferences::Delete(const char* key) {
    Prefs().DeleteKey(key);
}

void LocalPreferences::DeleteGraphicsKeys() {
    for (const char* key : GRAPHICS_KEYS) Prefs().DeleteKey(key);
}
