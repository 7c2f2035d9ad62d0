#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "net/Wire.h"

namespace net {

// How a value travels in remote-call parameters and networked values. Integers go as packed
// variable-length integers (signed ones zig-zag first), booleans as one byte, floats as raw 32-bit,
// vectors and rotations as their floats, texts as UTF-8 after a packed byte count. A record type
// brings its own form either through members
//     void NetSerialize(net::Writer&) const;   bool NetDeserialize(net::Reader&);
// or by specialising net::Codec<T>. Every Read returns false on malformed input and never reads past
// the end of the message.
template <class T, class Enable = void>
struct Codec;

template <class T>
concept SelfSerializing = requires(const T& value, T& out, Writer& w, Reader& r) {
    {value.NetSerialize(w)};
    { out.NetDeserialize(r) } -> std::convertible_to<bool>;
};

template <class T>
concept Encodable = requires(Writer& w, Reader& r, const T& value, T& out) {
    {Codec<T>::Write(w, value)};
    { Codec<T>::Read(r, out) } -> std::convertible_to<bool>;
};

template <>
struct Codec<bool> {
    static void Write(Writer& w, bool v) { w.WriteBool(v); }
    static bool Read(Reader& r, bool& v) { return r.ReadBool(v); }
};

template <class T>
struct Codec<T,
             std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>>> {
    static void Write(Writer& w, T v) { w.WriteVarUInt(v); }
    static bool Read(Reader& r, T& v) {
        uint64_t raw;
        if (!r.ReadVarUInt(raw) || raw > std::numeric_limits<T>::max()) return false;
        v = static_cast<T>(raw);
        return true;
    }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>>> {
    static void Write(Writer& w, T v) { w.WriteVarInt(v); }
    static bool Read(Reader& r, T& v) {
        int64_t raw;
        if (!r.ReadVarInt(raw) || raw < std::numeric_limits<T>::min() || raw > std::numeric_limits<T>::max())
            return false;
        v = static_cast<T>(raw);
        return true;
    }
};

// Enumerations travel as their underlying integer.
template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static void Write(Writer& w, T v) { Codec<U>::Write(w, static_cast<U>(v)); }
    static bool Read(Reader& r, T& v) {
        U raw;
        if (!Codec<U>::Read(r, raw)) return false;
        v = static_cast<T>(raw);
        return true;
    }
};

template <>
struct Codec<float> {
    static void Write(Writer& w, float v) { w.WriteFloat(v); }
    static bool Read(Reader& r, float& v) { return r.ReadFloat(v); }
};

template <>
struct Codec<engine::Vector2> {
    static void Write(Writer& w, const engine::Vector2& v) {
        w.WriteFloat(v.x);
        w.WriteFloat(v.y);
    }
    static bool Read(Reader& r, engine::Vector2& v) {
        if (r.Remaining() < 8) return false;
        return r.ReadFloat(v.x) && r.ReadFloat(v.y);
    }
};

template <>
struct Codec<engine::Vector3> {
    static void Write(Writer& w, const engine::Vector3& v) { w.WriteVector3(v); }
    static bool Read(Reader& r, engine::Vector3& v) { return r.ReadVector3(v); }
};

template <>
struct Codec<engine::Quaternion> {
    static void Write(Writer& w, const engine::Quaternion& v) { w.WriteQuaternion(v); }
    static bool Read(Reader& r, engine::Quaternion& v) { return r.ReadQuaternion(v); }
};

template <>
struct Codec<std::string> {
    static void Write(Writer& w, const std::string& v) { w.WriteString(v); }
    static bool Read(Reader& r, std::string& v) { return r.ReadString(v); }
};

template <SelfSerializing T>
struct Codec<T> {
    static void Write(Writer& w, const T& v) { v.NetSerialize(w); }
    static bool Read(Reader& r, T& v) { return v.NetDeserialize(r); }
};

}  // namespace net
