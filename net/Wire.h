#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace net {

// Whether no byte of data[0, size) has its high bit set. Reads 16 bytes at a time and the tail in
// one overlapping load, never outside the range; inline so a codec's per-field check costs a few
// instructions.
inline bool IsAscii(const uint8_t* data, size_t size) {
#if defined(__SSE2__)
    if (size >= 16) {
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + size - 16));
        for (size_t i = 0; i + 16 < size; i += 16)
            high = _mm_or_si128(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
        return _mm_movemask_epi8(high) == 0;
    }
#else
    if (size >= 16) {
        uint64_t high = 0, word;
        for (size_t i = 0; i + 8 < size; i += 8) {
            std::memcpy(&word, data + i, 8);
            high |= word;
        }
        std::memcpy(&word, data + size - 8, 8);
        return ((high | word) & 0x8080808080808080ull) == 0;
    }
#endif
    if (size >= 8) {
        uint64_t first, last;
        std::memcpy(&first, data, 8);
        std::memcpy(&last, data + size - 8, 8);
        return ((first | last) & 0x8080808080808080ull) == 0;
    }
    if (size >= 4) {
        uint32_t first, last;
        std::memcpy(&first, data, 4);
        std::memcpy(&last, data + size - 4, 4);
        return ((first | last) & 0x80808080u) == 0;
    }
    uint8_t high = 0;
    for (size_t i = 0; i < size; ++i) high |= data[i];
    return (high & 0x80) == 0;
}

// Decodes the UTF-8 sequence at data[0], of which `available` bytes (at least 1) may be read;
// returns the number of bytes it uses, 0 when they are not a well-formed sequence (overlong forms,
// surrogates and values above U+10FFFF are rejected). Inline for checks that find the few non-ASCII
// bytes of a text first and decode only those.
inline size_t DecodeUtf8Sequence(const uint8_t* data, size_t available, char32_t& cp) {
    const uint8_t b0 = data[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t length;
    char32_t minimum;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (available < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const uint8_t b = data[k];
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

// Text conversions between UTF-8 (how the engine keeps text) and UTF-16 (how some messages carry
// it). Invalid input (a broken UTF-8 sequence, an unpaired surrogate) is replaced by U+FFFD in `out`
// and the call returns false; valid input converts exactly and returns true.
bool Utf8ToUtf16(std::string_view utf8, std::u16string& out);
// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF). Runs of ASCII are passed 16 bytes at a time; the byte-wise check starts at the first
// byte with its high bit set.
bool IsValidUtf8(std::string_view text);
bool IsValidUtf8(std::span<const uint8_t> bytes);
bool Utf16ToUtf8(std::u16string_view utf16, std::string& out);

// Appends the wire form of values to a byte buffer. The buffer is either the writer's own (reuse the
// writer and call Clear between messages: its capacity is kept) or one the caller owns and keeps
// alive for the writer's lifetime. The own buffer grows without setting the bytes it adds first, so
// a codec that writes a whole record at once through Extend pays for each byte once.
class Writer {
public:
    Writer() = default;
    explicit Writer(std::vector<uint8_t>& buffer) : external_(&buffer) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // A moved writer keeps writing to the same caller buffer, or takes over the own buffer's bytes.
    Writer(Writer&& other) noexcept
        : own_(std::move(other.own_)), external_(std::exchange(other.external_, nullptr)) {}
    Writer& operator=(Writer&& other) noexcept {
        if (this != &other) {
            own_ = std::move(other.own_);
            external_ = std::exchange(other.external_, nullptr);
        }
        return *this;
    }

    // Unsigned LEB128: 7 bits a byte, low group first, high bit set on all but the last byte.
    void WriteVarUInt(uint64_t value);
    // Zig-zag (0, -1, 1, -2, ... map to 0, 1, 2, 3, ...) then LEB128, so small magnitudes stay short.
    void WriteVarInt(int64_t value);
    // One byte, 0 or 1.
    void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
    // Raw IEEE-754 32-bit, little-endian.
    void WriteFloat(float value);
    void WriteVector3(const engine::Vector3& value);
    void WriteQuaternion(const engine::Quaternion& value);  // x, y, z, w
    // Raw bytes with no length prefix.
    void WriteBytes(std::span<const uint8_t> bytes) { Append(bytes.data(), bytes.size()); }
    void WriteByte(uint8_t value) {
        if (external_)
            external_->push_back(value);
        else
            *own_.Extend(1) = value;
    }
    void WriteUInt64LE(uint64_t value);
    void WriteInt32LE(int32_t value);
    void WriteUInt32LE(uint32_t value);
    // UTF-8 bytes after their varuint byte count.
    void WriteString(std::string_view utf8);
    // Presence byte (0 for none), then a 32-bit LE count of UTF-16 units, then the units LE. A UTF-8
    // argument is converted first (invalid sequences become U+FFFD).
    void WriteUtf16String(std::optional<std::string_view> utf8);
    // The same form from UTF-16 units, written as they are.
    void WriteUtf16Units(std::optional<std::u16string_view> utf16);

    // Adds `count` bytes at the end for the caller to write, every one of them, before anything else
    // is written; returns where they start. In the own buffer they are not set first (a caller's
    // vector zero-fills them).
    uint8_t* Extend(size_t count) {
        if (!external_) return own_.Extend(count);
        const size_t start = external_->size();
        external_->resize(start + count);
        return external_->data() + start;
    }

    // Keeps the first `size` bytes (at most Size()): what an Extend took beyond what was written.
    void Truncate(size_t size) {
        if (external_)
            external_->resize(size);
        else
            own_.Truncate(size);
    }

    std::span<const uint8_t> Data() const {
        return external_ ? std::span<const uint8_t>(*external_)
                         : std::span<const uint8_t>(own_.data(), own_.size());
    }
    size_t Size() const { return external_ ? external_->size() : own_.size(); }
    // Empties the buffer, keeping its capacity.
    void Clear() {
        if (external_)
            external_->clear();
        else
            own_.clear();
    }
    // Appends to another caller buffer from now on (kept alive by the caller while in use).
    void Retarget(std::vector<uint8_t>& buffer) { external_ = &buffer; }

private:
    // The writer's own bytes: capacity doubles as it grows, Clear keeps it.
    class OwnBytes {
    public:
        OwnBytes() = default;
        OwnBytes(OwnBytes&& other) noexcept
            : bytes_(std::move(other.bytes_)),
              size_(std::exchange(other.size_, 0)),
              capacity_(std::exchange(other.capacity_, 0)) {}
        OwnBytes& operator=(OwnBytes&& other) noexcept {
            bytes_ = std::move(other.bytes_);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
            return *this;
        }
        // Room for `count` more bytes, left unset; returns where they start.
        uint8_t* Extend(size_t count) {
            if (capacity_ - size_ < count) Grow(count);
            uint8_t* at = bytes_.get() + size_;
            size_ += count;
            return at;
        }
        const uint8_t* data() const { return bytes_.get(); }
        size_t size() const { return size_; }
        void clear() { size_ = 0; }
        void Truncate(size_t size) { size_ = size; }

    private:
        void Grow(size_t count);
        std::unique_ptr<uint8_t[]> bytes_;
        size_t size_ = 0, capacity_ = 0;
    };

    void Append(const uint8_t* bytes, size_t count) {
        if (external_)
            external_->insert(external_->end(), bytes, bytes + count);
        else if (count)
            std::memcpy(own_.Extend(count), bytes, count);
    }

    OwnBytes own_;
    std::vector<uint8_t>* external_ = nullptr;  // a caller's buffer, or none for the own one
    std::u16string scratch_;                    // reused by WriteUtf16String(utf8)
};

// Reads wire values from a byte span that the caller keeps alive. Every read checks the remaining
// bytes first: on failure it returns false (or nullopt), leaves its output and the read position
// unchanged, and never reads past the end. Lengths read from the input are checked against the
// remaining bytes and against a caller's limit before anything is allocated.
class Reader {
public:
    // Default upper bounds for texts and byte blocks; callers pass tighter limits where they know them.
    static constexpr size_t kDefaultMaxStringBytes = 64 * 1024;
    static constexpr size_t kDefaultMaxUtf16Units = 32 * 1024;

    explicit Reader(std::span<const uint8_t> data) : data_(data) {}

    [[nodiscard]] bool ReadVarUInt(uint64_t& out);
    // Also rejects values that do not fit the narrower type.
    [[nodiscard]] bool ReadVarUInt(uint32_t& out);
    [[nodiscard]] bool ReadVarInt(int64_t& out);
    [[nodiscard]] bool ReadVarInt(int32_t& out);
    // Only 0 and 1 are booleans; any other byte is rejected.
    [[nodiscard]] bool ReadBool(bool& out);
    [[nodiscard]] bool ReadByte(uint8_t& out);
    [[nodiscard]] bool ReadFloat(float& out);
    [[nodiscard]] bool ReadVector3(engine::Vector3& out);
    [[nodiscard]] bool ReadQuaternion(engine::Quaternion& out);
    // A view of the next `count` bytes (no copy; valid as long as the underlying data).
    [[nodiscard]] bool ReadBytes(size_t count, std::span<const uint8_t>& out);
    [[nodiscard]] bool ReadUInt64LE(uint64_t& out);
    [[nodiscard]] bool ReadInt32LE(int32_t& out);
    [[nodiscard]] bool ReadUInt32LE(uint32_t& out);
    // Varuint byte count (at most maxBytes), then that many bytes, which must be valid UTF-8.
    [[nodiscard]] bool ReadString(std::string& out, size_t maxBytes = kDefaultMaxStringBytes);
    // The form WriteUtf16String writes; nullopt in `out` for an absent text. At most maxUnits units;
    // the units must be valid UTF-16. The text is returned as UTF-8.
    [[nodiscard]] bool ReadUtf16String(std::optional<std::string>& out,
                                       size_t maxUnits = kDefaultMaxUtf16Units);
    [[nodiscard]] bool ReadUtf16String(std::optional<std::u16string>& out,
                                       size_t maxUnits = kDefaultMaxUtf16Units);

    // Convenience forms returning the value; nullopt on failure.
    std::optional<uint64_t> VarUInt() {
        uint64_t v;
        return ReadVarUInt(v) ? std::optional(v) : std::nullopt;
    }
    std::optional<int64_t> VarInt() {
        int64_t v;
        return ReadVarInt(v) ? std::optional(v) : std::nullopt;
    }

    size_t Remaining() const { return data_.size() - position_; }
    // The bytes not read yet, without reading them (for a decoder that validates a whole record
    // before it takes it); Skip then moves past what it used.
    std::span<const uint8_t> Rest() const { return data_.subspan(position_); }
    [[nodiscard]] bool Skip(size_t count) {
        if (Remaining() < count) return false;
        position_ += count;
        return true;
    }
    bool AtEnd() const { return position_ == data_.size(); }
    size_t Position() const { return position_; }

private:
    std::span<const uint8_t> data_;
    size_t position_ = 0;
};

}  // namespace net
