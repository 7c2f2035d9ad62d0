#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace net {
class Reader;
class Writer;
}  // namespace net

// UTF-8 text of at most Capacity bytes kept inline in its record, so a record copies as one plain
// value. A longer source is cut to the longest run of whole characters that fits.
template <size_t Capacity>
class FixedUtf8Text {
public:
    static constexpr size_t capacity = Capacity;

    FixedUtf8Text() = default;
    FixedUtf8Text(std::string_view text) { Assign(text); }
    FixedUtf8Text(const char* text) { Assign(text ? std::string_view(text) : std::string_view()); }
    FixedUtf8Text(const std::string& text) { Assign(text); }

    void Assign(std::string_view text) {
        size_t n = text.size();
        if (n > Capacity) {
            n = Capacity;
            // Back off continuation bytes (10xxxxxx) so the cut never splits a character.
            while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
        }
        length_ = static_cast<uint8_t>(n);
        if (n) std::memcpy(bytes_.data(), text.data(), n);
    }

    // Takes `length` bytes (at most Capacity) of text already checked to be whole UTF-8 characters
    // from `source`, where `readable` bytes may be read. With a whole block readable it copies
    // Capacity bytes in one fixed-size move, which compiles to a few vector moves instead of a
    // library call; what lies past size() is then unspecified.
    void AssignChecked(const char* source, size_t length, size_t readable) {
        if (readable >= Capacity)
            std::memcpy(bytes_.data(), source, Capacity);
        else if (length)
            std::memcpy(bytes_.data(), source, length);
        length_ = static_cast<uint8_t>(length);
    }
    // Sets the length to `length` bytes of whole UTF-8 characters (at most Capacity, checked by the
    // caller) and returns the block for the caller to fill with Capacity bytes, the text first.
    char* AssignBlock(size_t length) {
        length_ = static_cast<uint8_t>(length);
        return bytes_.data();
    }
    // The whole block: size() bytes of text, then Capacity - size() unspecified ones.
    const char* block() const { return bytes_.data(); }

    std::string_view view() const { return std::string_view(bytes_.data(), length_); }
    std::string ToString() const { return std::string(view()); }
    size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }

    friend bool operator==(const FixedUtf8Text& a, const FixedUtf8Text& b) { return a.view() == b.view(); }
    friend bool operator==(const FixedUtf8Text& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const FixedUtf8Text& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const FixedUtf8Text& a, const char* b) { return a.view() == std::string_view(b); }

private:
    uint8_t length_ = 0;
    std::array<char, Capacity> bytes_{};
};

// 64 bytes of storage for ids and names, 32 for cosmetic ids.
using FixedString64Bytes = FixedUtf8Text<61>;
using FixedString32Bytes = FixedUtf8Text<29>;

// The networked record of one player. Two records are the same player when their client ids are
// equal: every list look-up by record (contains, remove, the ban list) relies on that.
struct PlayerData {
    uint64_t clientId = 0;
    FixedString64Bytes playerAuthID;
    FixedString64Bytes playerName;
    bool isReadyInLobby = false;
    bool isEliminated = false;
    bool isQualifiedCurrentRound = false;
    bool isJoinedAfterStarted = false;
    bool isOwnerLeft = false;
    FixedString32Bytes hairColorID;
    FixedString32Bytes skinColorID;
    FixedString32Bytes eyeColorID;
    FixedString32Bytes outfitPatternID;

    // Encoded sizes: every text empty, every text at its capacity.
    static constexpr size_t kMinEncodedSize = 8 + 4 + 4 + 5 + 4 * 4;
    static constexpr size_t kMaxEncodedSize = kMinEncodedSize + 2 * 61 + 4 * 29;

    friend bool operator==(const PlayerData& a, const PlayerData& b) { return a.clientId == b.clientId; }

    // Wire form: client id as 8 bytes little-endian; each text as a signed 32-bit little-endian byte
    // count and its UTF-8 bytes; each flag as one byte; fields in declaration order.
    void NetSerialize(net::Writer& writer) const;
    // Reads one record. A negative or over-capacity text length, text that is not UTF-8, a flag byte
    // other than 0 or 1, or a short buffer fails the read and leaves `*this` unchanged.
    [[nodiscard]] bool NetDeserialize(net::Reader& reader);

    // Every field equal, not just the client id (for tests and change detection).
    bool SameValues(const PlayerData& other) const;
};
