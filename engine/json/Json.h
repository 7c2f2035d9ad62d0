#pragma once

// JSON text of plain records, on nlohmann-json.
//
// A record type gets its mapping from ENGINE_JSON_RECORD, written in the record's namespace after
// the type (for a nested type, in the namespace of the outermost class, with the qualified name):
//
//     struct Currency { int Quazels = 100; };
//     ENGINE_JSON_RECORD(Currency, Quazels)
//
// Writing gives an object whose members follow the order given to the macro, compact, without white
// space. Reading starts from the value being filled (FromJson: a default-constructed record): a
// member missing from the text keeps its value, members the record does not know are ignored, and a
// member of the wrong type is an error (JsonError). Integers must be whole JSON numbers within the
// member's range, bools must be true/false, texts must be strings, lists must be arrays.
//
// Members may be bool, integers (int, int64_t, ...), float, double, std::string, nested records,
// std::vector of any of these, and any other type nlohmann-json converts itself.

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// A JSON document whose object members keep their insertion order.
using JsonValue = nlohmann::ordered_json;

// Malformed JSON text, or a value whose type does not match the record member it is read into.
class JsonError : public std::runtime_error {
public:
    explicit JsonError(const std::string& message) : std::runtime_error(message) {}
};

namespace json_detail {

// Record mappings are defined for both document types, so a record can also sit inside a plain
// nlohmann::json (for example a service back end's stored document).
template <class J>
concept Document = std::same_as<J, nlohmann::json> || std::same_as<J, nlohmann::ordered_json>;

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <Document J>
[[noreturn]] void ThrowMismatch(std::string_view expected, const J& json) {
    throw JsonError("expected " + std::string(expected) + ", found " + json.type_name());
}

// The double whose shortest text is the float's shortest text, so 0.1f is written as 0.1 and not as
// 0.10000000149011612. Falls back to the exact value if that would not read back as the same float.
inline double FloatForText(float value) {
    if (!std::isfinite(value)) return value;
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, value);
    double shortest = value;
    if (written.ec != std::errc() || std::from_chars(text, written.ptr, shortest).ec != std::errc())
        return value;
    return static_cast<float>(shortest) == value ? shortest : static_cast<double>(value);
}

template <Document J, class T>
void Write(J& json, const T& value) {
    if constexpr (std::is_same_v<T, float>) {
        json = FloatForText(value);
    } else if constexpr (IsVector<T>::value) {
        json = J::array();
        for (const auto& element : value) Write(json.emplace_back(), element);
    } else {
        json = value;
    }
}

template <Document J, class T>
void Read(const J& json, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!json.is_boolean()) ThrowMismatch("a boolean", json);
        out = json.template get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        // nlohmann would truncate 2.5 to 2 and turn true into 1; a record member wants a whole number.
        if (json.is_number_unsigned()) {
            auto number = json.template get<uint64_t>();
            if (!std::in_range<T>(number)) ThrowMismatch("an integer in range", json);
            out = static_cast<T>(number);
        } else if (json.is_number_integer()) {
            auto number = json.template get<int64_t>();
            if (!std::in_range<T>(number)) ThrowMismatch("an integer in range", json);
            out = static_cast<T>(number);
        } else {
            ThrowMismatch("an integer", json);
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!json.is_number()) ThrowMismatch("a number", json);
        auto number = json.template get<double>();
        if constexpr (std::is_same_v<T, float>) {
            // Numbers beyond the float range would become infinity; those within half a step of the
            // largest float round to it.
            constexpr double kFloatLimit = std::numeric_limits<float>::max() + 0x1p103;
            if (std::fabs(number) >= kFloatLimit) ThrowMismatch("a number in range", json);
        }
        out = static_cast<T>(number);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!json.is_string()) ThrowMismatch("a string", json);
        out = json.template get_ref<const std::string&>();
    } else if constexpr (IsVector<T>::value) {
        if (!json.is_array()) ThrowMismatch("an array", json);
        T elements;
        elements.reserve(json.size());
        for (size_t i = 0; i < json.size(); ++i) {
            typename T::value_type element{};
            try {
                Read(json[i], element);
            } catch (const JsonError& error) {
                throw JsonError("element " + std::to_string(i) + ": " + error.what());
            }
            elements.push_back(std::move(element));
        }
        out = std::move(elements);
    } else {
        // Records (their from_json comes from ENGINE_JSON_RECORD) and other types nlohmann knows.
        json.get_to(out);
    }
}

template <Document J>
void ExpectObject(const J& json) {
    if (!json.is_object()) ThrowMismatch("an object", json);
}

template <Document J, class T>
void ReadMember(const J& json, const char* name, T& member) {
    auto found = json.find(name);
    if (found == json.end()) return;  // a missing member keeps its value
    try {
        Read(*found, member);
    } catch (const JsonError& error) {
        throw JsonError("member \"" + std::string(name) + "\": " + error.what());
    } catch (const nlohmann::json::exception& error) {
        throw JsonError("member \"" + std::string(name) + "\": " + error.what());
    }
}

}  // namespace json_detail

// Compact JSON text of a value. Invalid UTF-8 in texts is written as U+FFFD.
template <class T>
std::string ToJson(const T& value) {
    JsonValue json;
    json_detail::Write(json, value);
    return json.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

// Parses `text` into a value, starting from a default-constructed T. Throws JsonError when the text
// is not JSON or a value has the wrong type.
template <class T>
T FromJson(std::string_view text) {
    T value{};
    try {
        JsonValue json = JsonValue::parse(text);
        json_detail::Read(json, value);
    } catch (const nlohmann::json::exception& error) {
        throw JsonError(error.what());
    }
    return value;
}

// As FromJson, but reports failure by returning false; `out` is only changed on success.
template <class T>
[[nodiscard]] bool TryFromJson(std::string_view text, T& out) {
    try {
        out = FromJson<T>(text);
        return true;
    } catch (const JsonError&) {
        return false;
    }
}

}  // namespace engine

// Calls macro(member) for each member name (up to 256), with C++20 __VA_OPT__ recursion.
#define ENGINE_JSON_PARENS ()
#define ENGINE_JSON_EXPAND(...) \
    ENGINE_JSON_EXPAND3(ENGINE_JSON_EXPAND3(ENGINE_JSON_EXPAND3(ENGINE_JSON_EXPAND3(__VA_ARGS__))))
#define ENGINE_JSON_EXPAND3(...) \
    ENGINE_JSON_EXPAND2(ENGINE_JSON_EXPAND2(ENGINE_JSON_EXPAND2(ENGINE_JSON_EXPAND2(__VA_ARGS__))))
#define ENGINE_JSON_EXPAND2(...) \
    ENGINE_JSON_EXPAND1(ENGINE_JSON_EXPAND1(ENGINE_JSON_EXPAND1(ENGINE_JSON_EXPAND1(__VA_ARGS__))))
#define ENGINE_JSON_EXPAND1(...) __VA_ARGS__
#define ENGINE_JSON_FOR_EACH(macro, ...) \
    __VA_OPT__(ENGINE_JSON_EXPAND(ENGINE_JSON_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define ENGINE_JSON_FOR_EACH_STEP(macro, member, ...) \
    macro(member) __VA_OPT__(ENGINE_JSON_FOR_EACH_AGAIN ENGINE_JSON_PARENS(macro, __VA_ARGS__))
#define ENGINE_JSON_FOR_EACH_AGAIN() ENGINE_JSON_FOR_EACH_STEP

#define ENGINE_JSON_WRITE_MEMBER(member) \
    ::engine::json_detail::Write(engineJson[#member], engineRecord.member);
#define ENGINE_JSON_READ_MEMBER(member) \
    ::engine::json_detail::ReadMember(engineJson, #member, engineRecord.member);

// Defines the JSON mapping of a record type: its members, by name, in the order they are written.
#define ENGINE_JSON_RECORD(Type, ...)                                  \
    template <::engine::json_detail::Document EngineJson>              \
    void to_json(EngineJson& engineJson, const Type& engineRecord) {   \
        engineJson = EngineJson::object();                             \
        (void)engineRecord;                                            \
        ENGINE_JSON_FOR_EACH(ENGINE_JSON_WRITE_MEMBER, __VA_ARGS__)    \
    }                                                                  \
    template <::engine::json_detail::Document EngineJson>              \
    void from_json(const EngineJson& engineJson, Type& engineRecord) { \
        ::engine::json_detail::ExpectObject(engineJson);               \
        (void)engineRecord;                                            \
        ENGINE_JSON_FOR_EACH(ENGINE_JSON_READ_MEMBER, __VA_ARGS__)     \
    }
