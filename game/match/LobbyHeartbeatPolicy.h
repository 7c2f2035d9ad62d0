#pragma once

// What one lobby heartbeat result means for the session: the host keeps a count of failures in a
// row (the match manager's `notBeatedCounts`); the third failure in a row closes the lobby with an
// error, and a lobby that is gone (16001) or a service out of reach (16998) ends the session at once.
class LobbyHeartbeatPolicy {
public:
    enum class Outcome {
        Continue,             // keep the session; the next heartbeat may succeed
        CloseWithError,       // record "LOBBY CLOSED" and shut down
        ShutDownWithoutError  // shut down at once, no error recorded
    };

    static constexpr int kFailuresBeforeClose = 3;
    static constexpr int kLobbyNotFound = 16001;
    static constexpr int kNetworkError = 16998;

    explicit LobbyHeartbeatPolicy(int& notBeatedCounts) : count_(notBeatedCounts) {}

    void OnSuccess() { count_ = 0; }
    Outcome OnFailure(int reasonCode) {
        ++count_;
        if (count_ >= kFailuresBeforeClose) return Outcome::CloseWithError;
        if (reasonCode == kLobbyNotFound || reasonCode == kNetworkError) return Outcome::ShutDownWithoutError;
        return Outcome::Continue;
    }

private:
    int& count_;
};
