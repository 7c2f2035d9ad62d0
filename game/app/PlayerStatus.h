#pragma once

// Cursor state for playing and not playing.
class PlayerStatus {
public:
    enum class Status { PLAYING = 0, NOT_PLAYING = 1 };

    // PLAYING hides and locks the cursor; NOT_PLAYING shows and frees it; other values do nothing.
    static void UpdatePlayerStatus(Status status);
};

// Cursor switch for buttons and debugging; nothing in the game calls it.
class CursorHandler {
public:
    // true shows and frees the cursor, false hides and locks it.
    static void CursorEnable(bool result);
};
