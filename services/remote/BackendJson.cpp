/*
 * Turns request and answer structs into JSON text and back, checking decoded fields for presence,
 * type and range. Encode builds a Json value, with the To overloads and list helpers for nested
 * types, and Text serializes it. DecodeInto runs Parse first and then the typed readers, which
 * report a bad field through Fail as BadJson. ErrorBodyOf and ThrowError are the two ends of a
 * refusal's trip and must agree on the service names. The only shared state is constant, and a
 * decode that throws may leave its output partly filled.
 */
#include "services/remote/BackendJson.h"

#include <sodium.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace services::remote {

namespace {

using Json = nlohmann::json;

// Longest list the codec accepts in any field; the stores keep far shorter ones.
constexpr size_t MaxListLength = 10000;

// Callers pass the field's name and a fixed phrase, never the value they read, so a password or
// token cannot slip into the message. Being [[noreturn]], it lets EnumValue end without a return
// statement.
[[noreturn]] void Fail(std::string_view field, std::string_view what) {
    throw BadJson("field \"" + std::string(field) + "\" " + std::string(what));
}

// An explicit null counts as absent, so {"isLocked": null} reads the same as {}. The pointer leads
// into `object` and is valid only as long as that document lives.
const Json* Find(const Json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// The reference leads into `object`, so the parsed document must outlive its use.
const Json& Require(const Json& object, const char* name) {
    const Json* value = Find(object, name);
    if (!value) Fail(name, "is missing");
    return *value;
}

// Takes the value instead of its parent, so that OptionalString and the cloud item loop, which
// already hold one, share the check. Nothing is converted: the number 5 is refused, not read as
// "5".
std::string ReadString(const Json& value, const char* name) {
    if (!value.is_string()) Fail(name, "must be a string");
    return value.get<std::string>();
}

std::string String(const Json& object, const char* name) {
    return ReadString(Require(object, name), name);
}

// Only an absent or null field gives nullopt. A present value of another type still throws, so a
// malformed field is not mistaken for an unset one.
std::optional<std::string> OptionalString(const Json& object, const char* name) {
    const Json* value = Find(object, name);
    if (!value) return std::nullopt;
    return ReadString(*value, name);
}

// Both bounds are inclusive. `max` must not be negative and `min` must not be positive, because
// the checks below rely on it. A number written as 1.0 is parsed as floating point and is refused
// here.
int64_t Integer(const Json& object, const char* name, int64_t min, int64_t max) {
    const Json& value = Require(object, name);
    if (!value.is_number_integer()) Fail(name, "must be an integer");
    // The parser stores non-negative integers as unsigned. Comparing those as uint64_t matters for
    // huge values: 18446744073709551615 read as int64_t would be -1 and would pass under any
    // `max`.
    if (value.is_number_unsigned() ? value.get<uint64_t>() > uint64_t(max) : value.get<int64_t>() > max)
        Fail(name, "is out of range");
    // An unsigned value cannot lie below a `min` of zero or less, so only signed ones are
    // compared. For a port, -1 stops here and 65536 stops at the check above.
    if (!value.is_number_unsigned() && value.get<int64_t>() < min) Fail(name, "is out of range");
    return value.get<int64_t>();
}

// The cast cannot lose anything, since Integer has already held the value to the range of int.
int Int(const Json& object, const char* name) {
    return int(Integer(object, name, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Accepts whole numbers too, so 5 reads as 5.0. A NaN or infinity is written by the library as
// null, which Require then reports as missing.
double Number(const Json& object, const char* name) {
    const Json& value = Require(object, name);
    if (!value.is_number()) Fail(name, "must be a number");
    return value.get<double>();
}

// Only the literals true and false pass; 0, 1 and "true" are refused.
bool ReadBool(const Json& value, const char* name) {
    if (!value.is_boolean()) Fail(name, "must be true or false");
    return value.get<bool>();
}

bool Bool(const Json& object, const char* name) {
    return ReadBool(Require(object, name), name);
}

// Keeps three states apart: unset, true and false. An update needs this to tell "leave as it is"
// from "set to false".
std::optional<bool> OptionalBool(const Json& object, const char* name) {
    const Json* value = Find(object, name);
    if (!value) return std::nullopt;
    return ReadBool(*value, name);
}

// The length is checked before any element is converted, so an oversized list costs no element
// objects. A list of 10000 entries passes and one of 10001 is refused.
const Json& Array(const Json& object, const char* name) {
    const Json& value = Require(object, name);
    if (!value.is_array()) Fail(name, "must be a list");
    if (value.size() > MaxListLength) Fail(name, "is too long");
    return value;
}

// Applies the list limit to the number of keys, which bounds the maps read by DataMapFrom and the
// cloud item decoder.
const Json& Object(const Json& object, const char* name) {
    const Json& value = Require(object, name);
    if (!value.is_object()) Fail(name, "must be an object");
    if (value.size() > MaxListLength) Fail(name, "is too long");
    return value;
}

std::string ToBase64(const std::vector<uint8_t>& bytes) {
    // The length sodium gives includes the terminating zero it writes: 3 bytes need 4 characters
    // plus the zero, so 5. The resize below brings that back to 4, and no bytes at all become an
    // empty string.
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

std::vector<uint8_t> Bytes(const Json& object, const char* name) {
    std::string text = String(object, name);
    // Four characters carry at most three bytes. The extra 3 covers a length that is not a
    // multiple of four and keeps the buffer non-empty for empty text: 8 characters get room for 9
    // bytes and decode to at most 6.
    std::vector<uint8_t> bytes(text.size() / 4 * 3 + 3);
    size_t length = 0;
    // No characters are given to ignore, so spaces and line breaks are errors. With no end pointer
    // passed, sodium also fails when it stops before the end of the text, so trailing junk is not
    // silently dropped.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        Fail(name, "must be base64");
    // Cuts the generous buffer down to the bytes actually decoded.
    bytes.resize(length);
    return bytes;
}

// Enumerations travel as names, so a reordered enum cannot change what a request means.
template <class Enum, size_t N>
Enum EnumValue(const Json& object, const char* name, const std::pair<Enum, const char*> (&names)[N]) {
    // The match is exact and case-sensitive: "eq" gives QueryOp::Equal, while "EQ" runs through
    // the whole table and ends in Fail.
    std::string text = String(object, name);
    for (const auto& [value, valueName] : names)
        if (text == valueName) return value;
    Fail(name, "has an unknown value");
}

// The reverse of EnumValue over the same table, so the two directions cannot drift apart. A new
// enumerator needs its own table entry to survive the trip.
template <class Enum, size_t N>
const char* EnumName(Enum value, const std::pair<Enum, const char*> (&names)[N]) {
    for (const auto& [candidate, name] : names)
        if (candidate == value) return name;
    // Reached only for a value that has no entry in the table; the first entry's name stands in
    // for it.
    return names[0].second;
}

// The strings in these tables are the wire format. Enumerators can be renamed or reordered freely,
// but changing a string breaks the exchange with a peer that still uses the old one.
constexpr std::pair<DataVisibility, const char*> VisibilityNames[] = {{DataVisibility::Public, "public"},
                                                                      {DataVisibility::Member, "member"}};
constexpr std::pair<DataIndex, const char*> IndexNames[] = {{DataIndex::None, "none"},
                                                            {DataIndex::StringIndex1, "stringIndex1"}};
// Serves both filters and orders, so a field added here becomes readable in either.
constexpr std::pair<QueryField, const char*> FieldNames[] = {{QueryField::AvailableSlots, "availableSlots"},
                                                             {QueryField::MaxPlayers, "maxPlayers"},
                                                             {QueryField::Name, "name"},
                                                             {QueryField::Created, "created"},
                                                             {QueryField::LastUpdated, "lastUpdated"},
                                                             {QueryField::StringIndex1, "stringIndex1"}};
constexpr std::pair<QueryOp, const char*> OpNames[] = {
    {QueryOp::Equal, "eq"},       {QueryOp::NotEqual, "ne"}, {QueryOp::Less, "lt"},
    {QueryOp::LessOrEqual, "le"}, {QueryOp::Greater, "gt"},  {QueryOp::GreaterOrEqual, "ge"}};

// Each value type's JSON form: To builds it, From reads it back checked.

Json To(const LinkedIdentity& identity) {
    // The library makes an object out of a braced list when every element is a pair that starts
    // with a string, which is why each field has its own braces.
    return {{"providerId", identity.providerId}, {"userId", identity.userId}};
}
void From(const Json& json, LinkedIdentity& identity) {
    identity.providerId = String(json, "providerId");
    identity.userId = String(json, "userId");
}

Json To(const DataObject& object) {
    return {{"visibility", EnumName(object.visibility, VisibilityNames)},
            {"value", object.value},
            {"index", EnumName(object.index, IndexNames)}};
}
void From(const Json& json, DataObject& object) {
    object.visibility = EnumValue(json, "visibility", VisibilityNames);
    object.value = String(json, "value");
    object.index = EnumValue(json, "index", IndexNames);
}

Json To(const LobbyPlayer& player) {
    return {{"id", player.id},
            {"allocationId", player.allocationId},
            {"connectionInfo", player.connectionInfo},
            {"joined", player.joined}};
}
void From(const Json& json, LobbyPlayer& player) {
    player.id = String(json, "id");
    player.allocationId = String(json, "allocationId");
    player.connectionInfo = String(json, "connectionInfo");
    player.joined = Number(json, "joined");
}

Json To(const QueryFilter& filter) {
    return {{"field", EnumName(filter.field, FieldNames)},
            {"value", filter.value},
            {"op", EnumName(filter.op, OpNames)}};
}
void From(const Json& json, QueryFilter& filter) {
    filter.field = EnumValue(json, "field", FieldNames);
    filter.value = String(json, "value");
    filter.op = EnumValue(json, "op", OpNames);
}

Json To(const QueryOrder& order) {
    return {{"ascending", order.ascending}, {"field", EnumName(order.field, FieldNames)}};
}
void From(const Json& json, QueryOrder& order) {
    order.ascending = Bool(json, "ascending");
    order.field = EnumValue(json, "field", FieldNames);
}

Json To(const RelayServerEndpoint& endpoint) {
    return {{"connectionType", endpoint.connectionType}, {"host", endpoint.host}, {"port", endpoint.port}};
}
void From(const Json& json, RelayServerEndpoint& endpoint) {
    endpoint.connectionType = String(json, "connectionType");
    endpoint.host = String(json, "host");
    // Integer has to check the range before the cast, since uint16_t would wrap 65536 to 0.
    endpoint.port = uint16_t(Integer(json, "port", 0, 65535));
}

// Declared ahead of the templates below, because they find To and From by ordinary lookup where
// they are defined. The Lobby bodies cannot come first, as they use those templates themselves.
Json To(const Lobby& lobby);
void From(const Json& json, Lobby& lobby);

template <class T>
Json ToList(const std::vector<T>& values) {
    // Starting from an explicit array makes an empty vector travel as []. A default Json is null,
    // which the reading side would report as a missing field.
    Json list = Json::array();
    for (const auto& value : values) list.push_back(To(value));
    return list;
}

// Builds the result in a local vector, so a bad element leaves the caller's list as it was. The
// order of the elements is kept.
template <class T>
std::vector<T> ListFrom(const Json& json, const char* name) {
    std::vector<T> values;
    for (const Json& item : Array(json, name)) {
        // Without this check a number in the list would be reported as an inner field that is
        // missing, instead of naming the list.
        if (!item.is_object()) Fail(name, "must hold objects");
        // Adds a default element and fills it in place; the overload of From is chosen by the
        // element type T.
        From(item, values.emplace_back());
    }
    return values;
}

Json ToDataMap(const std::map<std::string, DataObject>& data) {
    // An explicit object, so that an empty map is written as {} and not as null.
    Json map = Json::object();
    for (const auto& [key, object] : data) map[key] = To(object);
    return map;
}
// The keys are taken as they come, while each value must be a complete data object. Errors name
// the map or the inner field but never the key, which is the sender's text.
std::map<std::string, DataObject> DataMapFrom(const Json& json, const char* name) {
    std::map<std::string, DataObject> data;
    for (const auto& [key, item] : Object(json, name).items()) {
        if (!item.is_object()) Fail(name, "must hold objects");
        From(item, data[key]);
    }
    return data;
}

Json To(const Lobby& lobby) {
    return {{"id", lobby.id},
            {"lobbyCode", lobby.lobbyCode},
            {"name", lobby.name},
            {"hostId", lobby.hostId},
            {"maxPlayers", lobby.maxPlayers},
            {"availableSlots", lobby.availableSlots},
            {"isPrivate", lobby.isPrivate},
            {"isLocked", lobby.isLocked},
            {"players", ToList(lobby.players)},
            {"data", ToDataMap(lobby.data)},
            {"created", lobby.created},
            {"lastUpdated", lobby.lastUpdated}};
}
// availableSlots is taken as sent and is not recomputed from maxPlayers and the player list, so
// the two can only be as consistent as the sender made them. The fields are assigned in turn, so a
// throw leaves the earlier ones already changed.
void From(const Json& json, Lobby& lobby) {
    lobby.id = String(json, "id");
    lobby.lobbyCode = String(json, "lobbyCode");
    lobby.name = String(json, "name");
    lobby.hostId = String(json, "hostId");
    lobby.maxPlayers = Int(json, "maxPlayers");
    lobby.availableSlots = Int(json, "availableSlots");
    lobby.isPrivate = Bool(json, "isPrivate");
    lobby.isLocked = Bool(json, "isLocked");
    lobby.players = ListFrom<LobbyPlayer>(json, "players");
    lobby.data = DataMapFrom(json, "data");
    lobby.created = Number(json, "created");
    lobby.lastUpdated = Number(json, "lastUpdated");
}

Json To(const QueryLobbiesOptions& options) {
    return {{"count", options.count}, {"filters", ToList(options.filters)}, {"order", ToList(options.order)}};
}
// The count is held to the range of int and nothing more; any narrower limit is not the codec's to
// enforce.
void From(const Json& json, QueryLobbiesOptions& options) {
    options.count = Int(json, "count");
    options.filters = ListFrom<QueryFilter>(json, "filters");
    options.order = ListFrom<QueryOrder>(json, "order");
}

// Holds the part that Allocation and JoinAllocation have in common. The two byte fields go through
// base64 because a JSON string must be valid UTF-8, which raw bytes need not be.
Json AllocationJson(const Allocation& allocation) {
    return {{"allocationId", allocation.allocationId},
            {"serverEndpoints", ToList(allocation.serverEndpoints)},
            {"key", ToBase64(allocation.key)},
            {"connectionData", ToBase64(allocation.connectionData)},
            {"region", allocation.region}};
}
// Fills the common part only; the JoinAllocation decoder calls it first and then reads its extra
// field.
void AllocationFrom(const Json& json, Allocation& allocation) {
    allocation.allocationId = String(json, "allocationId");
    allocation.serverEndpoints = ListFrom<RelayServerEndpoint>(json, "serverEndpoints");
    allocation.key = Bytes(json, "key");
    allocation.connectionData = Bytes(json, "connectionData");
    allocation.region = String(json, "region");
}

// By default dump is strict and throws on text that is not UTF-8. Turning that into BadJson gives
// encoding and decoding one failure type, which the remote back end catches around Encode. The
// field is not named, since the whole document is written at once.
std::string Text(const Json& json) {
    try {
        return json.dump();
    } catch (const Json::type_error&) {
        throw BadJson("a text field is not valid UTF-8");
    }
}

// Parses a body; every body is a JSON object.
Json Parse(std::string_view text) {
    // The last argument makes a syntax error come back as a discarded value instead of the
    // library's own exception. Text left over after the first complete value is a syntax error as
    // well.
    Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) throw BadJson("the body is not valid JSON");
    // Bodies such as [] or null are valid JSON but stop here, so the readers can count on an
    // object at the top.
    if (!json.is_object()) throw BadJson("the body must be a JSON object");
    return json;
}

}  // namespace

std::string Encode(const EmptyBody&) {
    return "{}";
}
// The parsed value is dropped, but the text must still be a JSON object. {"x": 1} passes, because
// fields the codec does not ask for are ignored in every body.
void DecodeInto(std::string_view text, EmptyBody&) {
    Parse(text);
}

std::string Encode(const Credentials& body) {
    return Text({{"username", body.username}, {"password", body.password}});
}
void DecodeInto(std::string_view text, Credentials& out) {
    Json json = Parse(text);
    out.username = String(json, "username");
    out.password = String(json, "password");
}

std::string Encode(const AccessCodeRequest& body) {
    return Text({{"provider", body.provider}, {"code", body.code}});
}
void DecodeInto(std::string_view text, AccessCodeRequest& out) {
    Json json = Parse(text);
    out.provider = String(json, "provider");
    out.code = String(json, "code");
}

std::string Encode(const IdentitiesBody& body) {
    return Text({{"identities", ToList(body.identities)}});
}
void DecodeInto(std::string_view text, IdentitiesBody& out) {
    // The temporary document lives until the end of the statement, so the references ListFrom
    // takes into it stay valid. The same holds for the other one-line decoders.
    out.identities = ListFrom<LinkedIdentity>(Parse(text), "identities");
}

std::string Encode(const GetPlayerNameRequest& body) {
    // The doubled braces matter with a single field: they give {"generate": true}, while one pair
    // fewer would give the two-element list ["generate", true].
    return Text({{"generate", body.generate}});
}
void DecodeInto(std::string_view text, GetPlayerNameRequest& out) {
    out.generate = Bool(Parse(text), "generate");
}

std::string Encode(const PlayerNameBody& body) {
    return Text({{"name", body.name}});
}
void DecodeInto(std::string_view text, PlayerNameBody& out) {
    out.name = String(Parse(text), "name");
}

std::string Encode(const backend::SignInRecord& body) {
    return Text({{"playerId", body.playerId},
                 {"sessionToken", body.sessionToken},
                 {"identities", ToList(body.identities)}});
}
void DecodeInto(std::string_view text, backend::SignInRecord& out) {
    Json json = Parse(text);
    out.playerId = String(json, "playerId");
    out.sessionToken = String(json, "sessionToken");
    out.identities = ListFrom<LinkedIdentity>(json, "identities");
}

// The options are flattened: isPrivate and data sit beside the name on the wire, not in a nested
// object, and the decoder puts them back into `options`.
std::string Encode(const CreateLobbyRequest& body) {
    return Text({{"name", body.name},
                 {"maxPlayers", body.maxPlayers},
                 {"isPrivate", body.options.isPrivate},
                 {"data", ToDataMap(body.options.data)}});
}
void DecodeInto(std::string_view text, CreateLobbyRequest& out) {
    Json json = Parse(text);
    out.name = String(json, "name");
    out.maxPlayers = Int(json, "maxPlayers");
    out.options.isPrivate = Bool(json, "isPrivate");
    out.options.data = DataMapFrom(json, "data");
}

std::string Encode(const LobbyCodeRequest& body) {
    return Text({{"lobbyCode", body.lobbyCode}});
}
void DecodeInto(std::string_view text, LobbyCodeRequest& out) {
    out.lobbyCode = String(Parse(text), "lobbyCode");
}

// The remote back end sends this body for joining by id, for heartbeats and for deleting, so a
// change to it reaches all three routes.
std::string Encode(const LobbyIdRequest& body) {
    return Text({{"lobbyId", body.lobbyId}});
}
void DecodeInto(std::string_view text, LobbyIdRequest& out) {
    out.lobbyId = String(Parse(text), "lobbyId");
}

std::string Encode(const QuickJoinRequest& body) {
    return Text({{"filters", ToList(body.filters)}});
}
void DecodeInto(std::string_view text, QuickJoinRequest& out) {
    out.filters = ListFrom<QueryFilter>(Parse(text), "filters");
}

std::string Encode(const QueryLobbiesOptions& body) {
    return Text(To(body));
}
void DecodeInto(std::string_view text, QueryLobbiesOptions& out) {
    From(Parse(text), out);
}

std::string Encode(const Lobby& body) {
    return Text(To(body));
}
void DecodeInto(std::string_view text, Lobby& out) {
    From(Parse(text), out);
}

// The list is wrapped in an object because Parse refuses a bare array as a body.
std::string Encode(const LobbiesBody& body) {
    return Text({{"results", ToList(body.results)}});
}
void DecodeInto(std::string_view text, LobbiesBody& out) {
    out.results = ListFrom<Lobby>(Parse(text), "results");
}

std::string Encode(const UpdateLobbyRequest& body) {
    Json json = {{"lobbyId", body.lobbyId}, {"data", ToDataMap(body.options.data)}};
    // Tests whether a value is set, not what it is: an optional holding false is still sent as
    // false. Leaving the field out is what tells the receiver that the lock was not mentioned. The
    // data map, in contrast, is sent even when empty.
    if (body.options.isLocked) json["isLocked"] = *body.options.isLocked;
    return Text(json);
}
void DecodeInto(std::string_view text, UpdateLobbyRequest& out) {
    Json json = Parse(text);
    out.lobbyId = String(json, "lobbyId");
    out.options.data = DataMapFrom(json, "data");
    out.options.isLocked = OptionalBool(json, "isLocked");
}

std::string Encode(const UpdatePlayerRequest& body) {
    Json json = {{"lobbyId", body.lobbyId}, {"playerId", body.playerId}};
    // A set but empty string is sent as "", which the decoder keeps apart from an unset one. The
    // two options are independent, so either may travel alone.
    if (body.options.allocationId) json["allocationId"] = *body.options.allocationId;
    if (body.options.connectionInfo) json["connectionInfo"] = *body.options.connectionInfo;
    return Text(json);
}
void DecodeInto(std::string_view text, UpdatePlayerRequest& out) {
    Json json = Parse(text);
    out.lobbyId = String(json, "lobbyId");
    out.playerId = String(json, "playerId");
    out.options.allocationId = OptionalString(json, "allocationId");
    out.options.connectionInfo = OptionalString(json, "connectionInfo");
}

std::string Encode(const LobbyPlayerRequest& body) {
    return Text({{"lobbyId", body.lobbyId}, {"playerId", body.playerId}});
}
void DecodeInto(std::string_view text, LobbyPlayerRequest& out) {
    Json json = Parse(text);
    out.lobbyId = String(json, "lobbyId");
    out.playerId = String(json, "playerId");
}

std::string Encode(const CreateAllocationRequest& body) {
    return Text({{"maxConnections", body.maxConnections}, {"address", body.address}, {"port", body.port}});
}
void DecodeInto(std::string_view text, CreateAllocationRequest& out) {
    Json json = Parse(text);
    out.maxConnections = Int(json, "maxConnections");
    out.address = String(json, "address");
    out.port = uint16_t(Integer(json, "port", 0, 65535));
}

std::string Encode(const AllocationIdRequest& body) {
    return Text({{"allocationId", body.allocationId}});
}
void DecodeInto(std::string_view text, AllocationIdRequest& out) {
    out.allocationId = String(Parse(text), "allocationId");
}

std::string Encode(const JoinCodeBody& body) {
    return Text({{"joinCode", body.joinCode}});
}
void DecodeInto(std::string_view text, JoinCodeBody& out) {
    out.joinCode = String(Parse(text), "joinCode");
}

std::string Encode(const Allocation& body) {
    return Text(AllocationJson(body));
}
void DecodeInto(std::string_view text, Allocation& out) {
    AllocationFrom(Parse(text), out);
}

std::string Encode(const JoinAllocation& body) {
    Json json = AllocationJson(body);
    // Added at the same level as the common fields, so a JoinAllocation body also decodes as a
    // plain Allocation.
    json["hostConnectionData"] = ToBase64(body.hostConnectionData);
    return Text(json);
}
void DecodeInto(std::string_view text, JoinAllocation& out) {
    Json json = Parse(text);
    AllocationFrom(json, out);
    out.hostConnectionData = Bytes(json, "hostConnectionData");
}

std::string Encode(const CloudItemsBody& body) {
    return Text({{"items", body.items}});
}
void DecodeInto(std::string_view text, CloudItemsBody& out) {
    // The loop only adds or overwrites entries, so whatever the caller's map held has to go first.
    // It is already empty if Parse then throws.
    out.items.clear();
    // Needs a name of its own: Object returns a reference into it, and the loop reads through that
    // reference until it ends.
    Json json = Parse(text);
    // A value that is not a string is reported under "items", which keeps the player's own key out
    // of the message.
    for (const auto& [key, value] : Object(json, "items").items())
        out.items[key] = ReadString(value, "items");
}

std::string Encode(const ErrorBody& body) {
    return Text({{"error", {{"service", body.service}, {"code", body.code}, {"message", body.message}}}});
}
void DecodeInto(std::string_view text, ErrorBody& out) {
    Json json = Parse(text);
    // The three fields sit one level down. Other top-level fields are ignored, and an "error" that
    // is not an object is refused before they are read.
    const Json& error = Object(json, "error");
    out.service = String(error, "service");
    out.code = Int(error, "code");
    out.message = String(error, "message");
}

// Goes by the exception's dynamic type, so it also works through a base reference. A type none of
// the casts match travels as "request" with its code and message intact.
ErrorBody ErrorBodyOf(const RequestFailedException& error) {
    const char* service = "request";
    if (dynamic_cast<const AuthenticationException*>(&error))
        service = "auth";
    else if (dynamic_cast<const LobbyServiceException*>(&error))
        service = "lobby";
    else if (dynamic_cast<const RelayServiceException*>(&error))
        service = "relay";
    else if (dynamic_cast<const CloudSaveException*>(&error))
        service = "cloudsave";
    return {service, error.errorCode(), error.message()};
}

// Undoes ErrorBodyOf. The code crosses as a plain number and is cast back to the service's own
// enumeration, so the number must mean the same on both sides.
void ThrowError(const ErrorBody& body) {
    if (body.service == "auth")
        throw AuthenticationException(AuthenticationErrorCode(body.code), body.message);
    if (body.service == "lobby") throw LobbyServiceException(LobbyExceptionReason(body.code), body.message);
    if (body.service == "relay") throw RelayServiceException(RelayExceptionReason(body.code), body.message);
    if (body.service == "cloudsave") throw CloudSaveException(CloudSaveErrorCode(body.code), body.message);
    // Here the code is kept. A body from "server" with code 404 falls through instead: its HTTP
    // status would be meaningless as a services code, so it is replaced by InvalidRequest and only
    // the message survives.
    if (body.service == "request") throw RequestFailedException(body.code, body.message);
    // The server's own refusals (a request it could not read): the client sent something wrong.
    throw RequestFailedException(int(CommonErrorCode::InvalidRequest), body.message);
}

}  // namespace services::remote
