#pragma once

#include <string>
#include <string_view>

#include "engine/input/KeyCode.h"
#include "engine/math/Vector2.h"

// The game's shared names and helpers: scene names, object tags, the current key bindings, the
// diagnostic switch, the touch-platform test, random player names and 2D vectors in the local
// preferences. The variables are per-App (each running client has its own bindings and switches).
class Utils {
public:
    // Scenes
    static constexpr const char* SIGNIN_SCENE = "SignIn";
    static constexpr const char* MENU_SCENE = "Menu";
    static constexpr const char* GAME_SELECTION_SCENE = "Game Selection";
    static constexpr const char* WINNING_SCENE = "Winning Scene";

    // Object tags
    static constexpr const char* WATER_TRIGGER_TAG = "Water Trigger";
    static constexpr const char* POOL_TRIGGER_TAG = "Pool Trigger";
    static constexpr const char* DIE_TRIGGER_TAG = "Die Trigger";
    static constexpr const char* LADDER_TAG = "Ladder";
    static constexpr const char* PLAYER_TAG = "Player";              // the local player's own avatar
    static constexpr const char* OTHER_PLAYER_TAG = "Other Player";  // every remote player's avatar
    static constexpr const char* RB_ENTITY = "rbEntity";
    static constexpr const char* NON_FALL_DAMAGE_AREA_TAG = "Non Fall Damage Area";
    static constexpr const char* NON_SPAWN_AREA_TAG = "Non Spawn Area";
    static constexpr const char* SPAWN_AREA_TAG = "Spawn Area";
    static constexpr const char* FPV_CAMERA_TAG = "FPV Camera";
    static constexpr const char* TPV_CAMERA_TAG = "TPV Camera";
    static constexpr const char* WIN_TRIGGER_TAG = "Win Trigger";

    // The per-App variables. The key bindings screen overwrites the key codes from the local
    // preferences; the character and the lobby read them.
    struct Statics {
        engine::KeyCode jumpKeyCode = engine::KeyCode::Space;
        engine::KeyCode crouchKeyCode = engine::KeyCode::C;
        engine::KeyCode sprintKeyCode = engine::KeyCode::LeftShift;
        engine::KeyCode attackKeyCode = engine::KeyCode::Mouse0;
        engine::KeyCode readyKeyCode = engine::KeyCode::E;
        bool allowSafeAreaInEditor = false;  // lets the safe-area panel act in the editor
        bool enableDebugLogs = false;        // diagnostics on; nothing switches it on
    };
    // The current App's variables.
    static Statics& statics();

    static engine::KeyCode& jumpKeyCode() { return statics().jumpKeyCode; }
    static engine::KeyCode& crouchKeyCode() { return statics().crouchKeyCode; }
    static engine::KeyCode& sprintKeyCode() { return statics().sprintKeyCode; }
    static engine::KeyCode& attackKeyCode() { return statics().attackKeyCode; }
    static engine::KeyCode& readyKeyCode() { return statics().readyKeyCode; }
    static bool& allowSafeAreaInEditor() { return statics().allowSafeAreaInEditor; }
    static bool& enableDebugLogs() { return statics().enableDebugLogs; }

    // Writes the message to the App's log, only while enableDebugLogs is on.
    static void DebugLog(std::string_view message);

    // True when the App runs on Android or iPhone.
    static bool isTouchControls();

    // "Player" followed by a uniformly drawn number from 1000 to 1999.
    static std::string GetRandomPlayerName();

    // Stores x under key + "_x" and y under key + "_y" as float preferences.
    static void SaveVector2(const std::string& key, engine::Vector2 vector);
    // Reads both halves back; each missing half falls back to the matching half of defaultPos.
    static engine::Vector2 LoadVector2(const std::string& key, engine::Vector2 defaultPos);
};
