#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/math/Vector2.h"

// Every key the game keeps in the App's local preferences, with its type and default, and the one
// place through which they are read and written. The owning components name their keys after these
// constants (GraphicsSettingsManager::SHADOW_KEY is LocalPreferences::SHADOW_KEY).
//
// Encodings: booleans are integers 1/0 (any non-zero reads true); a 2D position is two floats under
// key + "_x" and key + "_y", each half falling back to its own default. A missing key reads as its
// default; a stored value is returned as it is, without a range check.

struct IntPreference {
    const char* key;
    int defaultValue;
};
struct BoolPreference {
    const char* key;
    bool defaultValue;
};
struct FloatPreference {
    const char* key;
    float defaultValue;
    float androidDefault;  // the default on Android (phones use a wider field of view)
};
struct TextPreference {
    enum class Default { Empty, RandomPlayerName };
    const char* key;
    Default defaultValue;
};
// Default: the design position of the control, given by the caller.
struct Vector2Preference {
    const char* key;
};

class LocalPreferences {
public:
    // Graphics settings
    static constexpr IntPreference OVERALL_QUALITY_KEY{"overall_quality_value", 1};
    static constexpr BoolPreference SHADOW_KEY{"shadow_value", true};
    static constexpr BoolPreference GRASS_KEY{"grass_value", false};
    static constexpr IntPreference WATER_QUALITY_KEY{"water_quality_value", 0};  // 0 NORMAL, 1 REALISTIC
    static constexpr BoolPreference WATER_REFLECTION_KEY{"water_reflection_value", false};
    static constexpr BoolPreference AMBIENT_OCCLUSION_KEY{"ambient_occlusion_value", false};
    static constexpr FloatPreference FOV_KEY{"fov_value", 60.0f, 65.0f};
    static constexpr BoolPreference POST_EFFECTS_KEY{"post_effects_value", false};
    static constexpr BoolPreference BLOOM_KEY{"bloom_value", false};
    static constexpr BoolPreference MOTION_BLUR_KEY{"motion_blur_value", false};
    static constexpr BoolPreference LENS_FALRE_KEY{"lens_flare_value", false};

    // Audio settings: slider values passed unchanged to the mixer
    static constexpr FloatPreference MUSIC_VOLUME_KEY{"music_volume", -10.0f, -10.0f};
    static constexpr FloatPreference SFX_VOLUME_KEY{"sfx_volume", 0.0f, 0.0f};

    // Video settings (desktop devices)
    static constexpr IntPreference SCREEN_MODE_KEY{"screen_mode_value", 0};
    static constexpr IntPreference FPS_KEY{"fps_value", 0};  // 0 capped at the display rate, 1 no cap
    static constexpr BoolPreference VSYNC_KEY{"vsync_value", true};

    // Key bindings: engine key codes
    static constexpr IntPreference JUMP_KEY{"jump_key", 32};
    static constexpr IntPreference CROUCH_KEY{"crouch_key", 99};
    static constexpr IntPreference SPRINT_KEY{"sprint_key", 304};
    static constexpr IntPreference ATTACK_KEY{"attack_key", 323};
    static constexpr IntPreference READY_KEY{"ready_key", 101};
    static constexpr BoolPreference GUIDE_KEY{"controls_guide", false};

    // Touch layout
    static constexpr Vector2Preference JOYSTICK_POSITION_KEY{"joystick_pos"};
    static constexpr Vector2Preference SPRINT_POSITION_KEY{"sprint_button_pos"};
    static constexpr Vector2Preference JUMP_POSITION_KEY{"jump_button_pos"};
    static constexpr Vector2Preference CROUCH_POSITION_KEY{"crouch_button_pos"};
    static constexpr BoolPreference FLIPPED_CONTROLS_KEY{"flipped_controls_value", false};

    // Matchmaking
    static constexpr BoolPreference LOBBY_SEND_HOOK_KEY{"lobby_send_hook", true};
    static constexpr TextPreference LAST_IP_KEY{"LastIP", TextPreference::Default::Empty};
    static constexpr TextPreference LAST_USERNAME_KEY{"LastUsername",
                                                      TextPreference::Default::RandomPlayerName};

    // Accounts: 1 after a successful guest sign-in
    static constexpr IntPreference ANONYMOUS_KEY{"a_id", 0};

    // The host's disabled game modes and maps as JSON text; missing: nothing disabled
    static constexpr TextPreference GameModesStatusKey{"Server_GameModeDisabledStatus",
                                                       TextPreference::Default::Empty};
    static constexpr TextPreference MapsStatusKey{"Server_MapsDisabledStatus",
                                                  TextPreference::Default::Empty};

    // The keys the graphics reset deletes.
    static constexpr std::array<const char*, 11> GRAPHICS_KEYS{OVERALL_QUALITY_KEY.key,
                                                               SHADOW_KEY.key,
                                                               GRASS_KEY.key,
                                                               WATER_QUALITY_KEY.key,
                                                               WATER_REFLECTION_KEY.key,
                                                               AMBIENT_OCCLUSION_KEY.key,
                                                               FOV_KEY.key,
                                                               POST_EFFECTS_KEY.key,
                                                               BLOOM_KEY.key,
                                                               MOTION_BLUR_KEY.key,
                                                               LENS_FALRE_KEY.key};

    // Reads (the default when missing) and writes of the current App's preferences.
    static int Get(const IntPreference& pref);
    static void Set(const IntPreference& pref, int value);
    static bool Get(const BoolPreference& pref);
    static void Set(const BoolPreference& pref, bool value);
    static float Get(const FloatPreference& pref);
    static void Set(const FloatPreference& pref, float value);
    // The random-name default is drawn afresh on every read while the key is missing.
    static std::string Get(const TextPreference& pref);
    static void Set(const TextPreference& pref, std::string_view value);
    static engine::Vector2 Get(const Vector2Preference& pref, engine::Vector2 designPosition);
    static void Set(const Vector2Preference& pref, engine::Vector2 value);

    static bool Has(const char* key);
    static void Delete(const char* key);
    // Deletes the eleven graphics keys (the graphics reset).
    static void DeleteGraphicsKeys();
};
