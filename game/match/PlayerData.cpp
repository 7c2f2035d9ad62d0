#include "game/match/PlayerData.h"

#include <span>

#include "net/Wire.h"

namespace {

// Strict UTF-8 check (no overlong forms, no surrogates, nothing above U+10FFFF): names and ids
// arrive from other players and are shown on every screen.
bool IsValidUtf8(std::span<const uint8_t> s) {
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t c = s[i];
        size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        constexpr uint32_t kMinForLength[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

template <size_t Capacity>
void WriteText(net::Writer& writer, const FixedUtf8Text<Capacity>& text) {
    const std::string_view v = text.view();
    writer.WriteInt32LE(static_cast<int32_t>(v.size()));
    writer.WriteBytes(std::span(reinterpret_cast<const uint8_t*>(v.data()), v.size()));
}

template <size_t Capacity>
bool ReadText(net::Reader& reader, FixedUtf8Text<Capacity>& out) {
    int32_t length;
    if (!reader.ReadInt32LE(length)) return false;
    if (length < 0 || static_cast<size_t>(length) > Capacity) return false;
    std::span<const uint8_t> bytes;
    if (!reader.ReadBytes(static_cast<size_t>(length), bytes)) return false;
    if (!IsValidUtf8(bytes)) return false;
    out.Assign(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

}  // namespace

void PlayerData::NetSerialize(net::Writer& writer) const {
    writer.WriteUInt64LE(clientId);
    WriteText(writer, playerAuthID);
    WriteText(writer, playerName);
    writer.WriteBool(isReadyInLobby);
    writer.WriteBool(isEliminated);
    writer.WriteBool(isQualifiedCurrentRound);
    writer.WriteBool(isJoinedAfterStarted);
    writer.WriteBool(isOwnerLeft);
    WriteText(writer, hairColorID);
    WriteText(writer, skinColorID);
    WriteText(writer, eyeColorID);
    WriteText(writer, outfitPatternID);
}

bool PlayerData::NetDeserialize(net::Reader& reader) {
    PlayerData r;
    const bool ok = reader.ReadUInt64LE(r.clientId) && ReadText(reader, r.playerAuthID) &&
                    ReadText(reader, r.playerName) && reader.ReadBool(r.isReadyInLobby) &&
                    reader.ReadBool(r.isEliminated) && reader.ReadBool(r.isQualifiedCurrentRound) &&
                    reader.ReadBool(r.isJoinedAfterStarted) && reader.ReadBool(r.isOwnerLeft) &&
                    ReadText(reader, r.hairColorID) && ReadText(reader, r.skinColorID) &&
                    ReadText(reader, r.eyeColorID) && ReadText(reader, r.outfitPatternID);
    if (!ok) return false;
    *this = r;
    return true;
}

bool PlayerData::SameValues(const PlayerData& o) const {
    return clientId == o.clientId && playerAuthID == o.playerAuthID && playerName == o.playerName &&
           isReadyInLobby == o.isReadyInLobby && isEliminated == o.isEliminated &&
           isQualifiedCurrentRound == o.isQualifiedCurrentRound &&
           isJoinedAfterStarted == o.isJoinedAfterStarted && isOwnerLeft == o.isOwnerLeft &&
           hairColorID == o.hairColorID && skinColorID == o.skinColorID && eyeColorID == o.eyeColorID &&
           outfitPatternID == o.outfitPatternID;
}
