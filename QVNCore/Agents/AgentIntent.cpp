/*
 * Turns the JSON that agents write into checked, deduplicated and ordered intents, and converts a
 * single intent to and from its plain keyed form. load and decode both end in parseIntents, which
 * finds the array, hands its object elements to readElement and drops what has expired at the
 * given time. readElement runs the small read steps in turn on a fresh intent, and a step that
 * gives false discards it. from_json is a separate, strict path that throws where the reader
 * skips. Intents hold times as whole seconds since 1970.
 */
#include "QVNCore/Agents/AgentIntent.hpp"

#include "QVNCore/Agents/AgentHarness.hpp"
#include "QVNCore/Agents/AgentProjectPath.hpp"
#include "QVNCore/Support/Characters.hpp"
#include "QVNCore/Support/CheckedInteger.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/JsonMembers.hpp"
#include "QVNCore/Support/Text.hpp"
#include "QVNCore/Support/TimeCodec.hpp"
#include "QVNCore/Support/UnicodeText.hpp"
#include "QVNCore/Support/SetAside.hpp"

#include <nlohmann/json.hpp>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace qvn {
namespace {

using Json = nlohmann::json;

// A longer reason is cut to this length, and the intent stays valid.
constexpr std::int64_t kMaxReasonCharacters = 200;
// A longer id rejects the whole element, since cutting it could make two different ids equal.
constexpr std::int64_t kMaxIdCharacters = 80;
// Larger creation times are milliseconds: ten thousand million seconds lie
// in the 2280s.
constexpr std::int64_t kLargestSecondsTime = 10'000'000'000;

// --- Unicode text ------------------------------------------------------------

std::string composed(std::string_view text) {
    // Joins a base letter with its combining marks: "e" followed by U+0301 becomes U+00E9, so both
    // spellings of an id compare equal. When ICU reports a failure the text comes back unchanged.
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance, so it is not deleted here. The status has to be checked
    // before the pointer is used.
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString normal = nfc->normalize(unicode, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string result;
    normal.toUTF8String(result);
    return result;
}

// --- Lenient value readers ---------------------------------------------------

// An optional sign and ASCII digits, nothing else, within 64 bits.
std::optional<std::int64_t> integerFromText(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    // Only one sign is cut off, so "+-5" fails at the second sign, and a lone "-" leaves nothing
    // to read.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Negative numbers are built downwards: "-12" goes 0, -1, -12. This reaches the smallest
        // 64-bit value, whose positive counterpart does not fit.
        const int digit = negative ? '0' - c : c - '0';
        // The builtins report overflow instead of wrapping, so "9223372036854775808", one past the
        // largest value, gives nothing.
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, digit, &value)) {
            return std::nullopt;
        }
    }
    return value;
}

// Numbers truncated toward zero, Booleans as 1 and 0, decimal strings.
std::optional<std::int64_t> readInteger(const Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // is_number is true for floats as well, so they have to be taken first to be truncated: 59.9
    // becomes 59.
    if (value.is_number_float()) return checkedInteger<std::int64_t>(std::trunc(value.get<double>()));
    if (value.is_number()) return checkedInteger<std::int64_t>(value);
    if (value.is_string()) return integerFromText(value.get_ref<const std::string&>());
    return std::nullopt;
}

// Brings seconds and milliseconds to seconds: 1700000000000 is above the limit and gives
// 1700000000, while exactly 10000000000 still counts as seconds. Zero and negative values are no
// time.
std::optional<std::int64_t> timeFromInteger(std::int64_t value) {
    if (value < 1) return std::nullopt;
    return value > kLargestSecondsTime ? value / 1000 : value;
}

std::optional<std::int64_t> readTime(const Json& value) {
    if (value.is_boolean() || value.is_number()) {
        const auto integer = readInteger(value);
        return integer ? timeFromInteger(*integer) : std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    // Digits are tried before a date. A text such as "0" misses the lower bound and goes on to the
    // date parser instead of ending here.
    if (const auto integer = integerFromText(text); integer && *integer >= 1) return timeFromInteger(*integer);
    if (const auto seconds = parseInternetDateTime(text)) return wholeSecondsSince1970(*seconds);
    return std::nullopt;
}

// Gives true, false or nothing, and readStateAndLease rejects the element on nothing. Numbers pass
// through readInteger first, so 0.4 is truncated to 0 and reads as false, while 2 gives nothing.
std::optional<bool> readFlag(const Json& value) {
    if (value.is_boolean() || value.is_number()) {
        const auto integer = readInteger(value);
        // An empty optional equals neither 1 nor 0, so a number that could not be read falls
        // through to the last return.
        if (integer == 1) return true;
        if (integer == 0) return false;
        return std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    const std::string text = lowercased(trimWhitespaceAndNewlines(value.get_ref<const std::string&>()));
    if (text == "true" || text == "1" || text == "yes") return true;
    if (text == "false" || text == "0" || text == "no") return false;
    return std::nullopt;
}

// The result points into the parsed document and is valid only while that document lives
// unchanged. A key that holds JSON null is still found, so nullptr means that the key is absent.
const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A non-empty string member; an empty string or another kind counts as absent.
std::optional<std::string> nonEmptyString(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_string() || value->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

// --- The element reader ------------------------------------------------------
// Each step gives false when the element is to be rejected.

bool readId(const Json& object, AgentIntent& intent) {
    const Json* value = member(object, "id");
    if (value == nullptr || !value->is_string()) return false;
    // Trimming comes before counting, so surrounding white space does not use up the limit, and an
    // id of nothing but white space has 0 characters and is rejected.
    intent.id = trimWhitespaceAndNewlines(value->get_ref<const std::string&>());
    return hasCharacterCountBetween(intent.id, 1, kMaxIdCharacters);
}

bool readMode(const Json& object, AgentIntent& intent) {
    const Json* value = member(object, "mode");
    if (value == nullptr || !value->is_string()) return false;
    // Case is ignored but white space is not trimmed: "ECO" is accepted, " eco" is rejected.
    const std::string mode = lowercased(value->get_ref<const std::string&>());
    if (mode == "full") intent.mode = RuleMode::full;
    else if (mode == "eco") intent.mode = RuleMode::eco;
    else return false;
    return true;
}

// Both members are required. A lifetime outside 60 to 604800 seconds rejects the element rather
// than being clamped, so 30 does not turn into 60. The intent is written only after both values
// have passed.
bool readLifetime(const Json& object, AgentIntent& intent) {
    const Json* ttl = member(object, "ttlSeconds");
    const Json* created = member(object, "createdAt");
    if (ttl == nullptr || created == nullptr) return false;
    const auto seconds = readInteger(*ttl);
    if (!seconds || *seconds < AgentIntentDocument::minTTL || *seconds > AgentIntentDocument::maxTTL) return false;
    const auto createdAt = readTime(*created);
    if (!createdAt) return false;
    intent.ttlSeconds = *seconds;
    intent.createdAt = *createdAt;
    return true;
}

// An intent must name at least one of harness, project or rootPid. A harness or project that is
// empty or not a string counts as absent, but one that is present and unusable rejects the element
// even if another target is good.
bool readTarget(const Json& object, AgentIntent& intent) {
    if (const auto harness = nonEmptyString(object, "harness")) {
        const std::string stored = lowercased(*harness);
        const auto known = parseEnum<AgentHarness>(stored);
        // "unknown" is a valid stored text of the enum but names no harness to aim at, so it is
        // refused like a foreign name.
        if (!known || *known == AgentHarness::unknown) return false;
        intent.harness = stored;
    }
    if (const auto project = nonEmptyString(object, "project")) {
        std::string folder = AgentProjectPath::canonical(*project);
        // A project of white space only passes the non-empty test above and becomes empty once
        // canonical has trimmed it.
        if (folder.empty()) return false;
        intent.project = std::move(folder);
    }
    const Json* pidValue = member(object, "rootPid");
    const auto pid = pidValue ? readInteger(*pidValue) : std::nullopt;
    // A pid that cannot be read as an integer counts as absent: "abc" beside the harness "codex"
    // is accepted, and "abc" alone is rejected.
    if (!pid) return intent.harness.has_value() || intent.project.has_value();
    // A readable pid outside the range rejects the element whatever else it names. The upper bound
    // also keeps the cast below from changing the value.
    if (*pid < 2 || *pid > std::numeric_limits<std::int32_t>::max()) return false;
    intent.rootPid = static_cast<std::int32_t>(*pid);
    return true;
}

// Nothing here can reject an element. A budget of 100 becomes 64, a budget of 0 or an unreadable
// one stays unset, and a reason that is not a string is ignored.
void readBudgetAndReason(const Json& object, AgentIntent& intent) {
    const Json* budget = member(object, "maxConcurrent");
    if (const auto count = budget ? readInteger(*budget) : std::nullopt; count && *count >= 1) {
        intent.maxConcurrent = std::min(*count, AgentIntentDocument::maxIntents);
    }
    const Json* reason = member(object, "reason");
    if (reason != nullptr && reason->is_string()) {
        const std::string trimmed = trimWhitespaceAndNewlines(reason->get_ref<const std::string&>());
        intent.reason = leadingCharacters(trimmed, kMaxReasonCharacters);
    }
}

// Both members may be absent, which leaves the defaults: running and no wake lease. Once present
// they must be readable, so a null state rejects the element.
bool readStateAndLease(const Json& object, AgentIntent& intent) {
    if (const Json* state = member(object, "state")) {
        if (!state->is_string()) return false;
        const auto read = taskStateFromWire(state->get_ref<const std::string&>());
        if (!read) return false;
        intent.state = *read;
    }
    const Json* lease = member(object, "wakeLease");
    // The underscore spelling is consulted only when "wakeLease" is absent. An unreadable
    // "wakeLease" rejects the element even if "wake_lease" holds a good value.
    if (lease == nullptr) lease = member(object, "wake_lease");
    if (lease == nullptr) return true;
    const auto flag = readFlag(*lease);
    if (!flag) return false;
    intent.wakeLease = *flag;
    return true;
}

// The steps fill a local intent, so whatever they stored before a failure is thrown away with it.
// The || chain stops at the first step that gives false.
std::optional<AgentIntent> readElement(const Json& object) {
    AgentIntent intent;
    if (!readId(object, intent) || !readMode(object, intent) || !readLifetime(object, intent) ||
        !readTarget(object, intent)) {
        return std::nullopt;
    }
    readBudgetAndReason(object, intent);
    if (!readStateAndLease(object, intent)) return std::nullopt;
    return intent;
}

// Accepts the array at the top level or under "intents" in an object. nullptr stands for every
// other shape, the empty object included, and the result points into the document given.
const Json* intentsArray(const Json& document) {
    if (document.is_object() && !document.empty()) {
        const Json* intents = member(document, "intents");
        return intents != nullptr && intents->is_array() ? intents : nullptr;
    }
    return document.is_array() ? &document : nullptr;
}

std::int64_t saturatingDifference(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (!__builtin_sub_overflow(a, b, &result)) return result;
    // a - b can pass the upper end only when b is negative and the lower end only when it is not,
    // so the sign of b tells which limit to give.
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

} // namespace

std::string_view displayName(AgentTaskState state) {
    return enumTitle(state);
}

std::optional<AgentTaskState> taskStateFromWire(std::string_view text) {
    // Lower-casing turns "waitingUser" into "waitinguser", which is why the comparisons below use
    // that form.
    const std::string word = lowercased(trimWhitespaceAndNewlines(text));
    if (word == "running") return AgentTaskState::running;
    if (word == "waiting_user" || word == "waitinguser") return AgentTaskState::waitingUser;
    if (word == "waiting_resource" || word == "waitingresource") return AgentTaskState::waitingResource;
    if (word == "finished") return AgentTaskState::finished;
    return std::nullopt;
}

std::int64_t AgentIntent::expiresAt() const {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(createdAt, ttlSeconds, &sum)) {
        // An addition overflows only when both operands have the same sign, so the sign of
        // ttlSeconds alone gives the direction. It can be negative because from_json does not
        // check its range.
        return ttlSeconds > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

bool AgentIntent::isExpired(std::int64_t now) const {
    // The end itself counts as expired: created at 1000 with 60 seconds to live, an intent is live
    // at 1059 and expired at 1060.
    return now >= expiresAt();
}

std::int64_t AgentIntent::remainingSeconds(std::chrono::system_clock::time_point now) const {
    const std::int64_t seconds = wholeSecondsSince1970(secondsSince1970(now));
    // The difference saturates because expiresAt may lie at a 64-bit limit. With the end at 1000,
    // a now of 990 gives 10 and a now of 1010 gives 0.
    return std::max<std::int64_t>(0, saturatingDifference(expiresAt(), seconds));
}

std::string AgentIntent::targetSummary() const {
    if (project && !project->empty()) {
        std::string_view path = *project;
        while (!path.empty() && path.back() == '/') path.remove_suffix(1);
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
        // taken. "/work/app/" gives "app"; "/" is stripped to nothing, and the next line then
        // returns the project as stored.
        const std::string_view last = path.substr(path.find_last_of('/') + 1);
        return last.empty() ? *project : std::string(last);
    }
    if (harness && !harness->empty()) {
        const auto known = parseEnum<AgentHarness>(*harness);
        // from_json does not check the harness against the known names, so a foreign one can
        // arrive here and is shown as it stands.
        return known ? std::string(displayName(*known)) : *harness;
    }
    if (rootPid) return "pid " + std::to_string(*rootPid);
    return "\xE2\x80\x94";
}

bool listedBefore(const AgentIntent& a, const AgentIntent& b) {
    if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
    // Byte order of UTF-8 strings equals the order of their code points, so a plain string
    // comparison is enough after composing.
    return composed(a.id) < composed(b.id);
}

// Unset optional members are left out rather than written as null. State and wakeLease are written
// even when they hold their defaults.
void to_json(nlohmann::json& json, const AgentIntent& intent) {
    json = Json::object();
    json["id"] = intent.id;
    if (intent.harness) json["harness"] = *intent.harness;
    if (intent.project) json["project"] = *intent.project;
    if (intent.rootPid) json["rootPid"] = *intent.rootPid;
    json["mode"] = std::string(toString(intent.mode));
    if (intent.maxConcurrent) json["maxConcurrent"] = *intent.maxConcurrent;
    json["ttlSeconds"] = intent.ttlSeconds;
    if (intent.reason) json["reason"] = *intent.reason;
    json["state"] = std::string(toString(intent.state));
    json["wakeLease"] = intent.wakeLease;
    json["createdAt"] = intent.createdAt;
}

// Checks kinds and enum texts but not the reader's limits: ttlSeconds of 5 passes here, though
// readLifetime would reject it. The state must parse as the enum's stored text, without the looser
// spellings of taskStateFromWire.
void from_json(const nlohmann::json& json, AgentIntent& intent) {
    if (!json.is_object()) throw JsonError("an agent intent is not an object");
    // Reading into a local leaves the caller's intent untouched when a member throws halfway.
    AgentIntent read;
    read.id = requiredMember(optionalString(json, "id"), "id");
    read.harness = optionalString(json, "harness");
    read.project = optionalString(json, "project");
    read.rootPid = optionalInteger<std::int32_t>(json, "rootPid");
    const auto mode = parseEnum<RuleMode>(requiredMember(optionalString(json, "mode"), "mode"));
    if (!mode) throwWrongKind("mode", "a scheduling mode");
    read.mode = *mode;
    read.maxConcurrent = optionalInteger<std::int64_t>(json, "maxConcurrent");
    read.ttlSeconds = requiredMember(optionalInteger<std::int64_t>(json, "ttlSeconds"), "ttlSeconds");
    read.reason = optionalString(json, "reason");
    if (const auto state = optionalString(json, "state")) {
        const auto parsed = parseEnum<AgentTaskState>(*state);
        if (!parsed) throwWrongKind("state", "a task state");
        read.state = *parsed;
    }
    read.wakeLease = optionalBool(json, "wakeLease").value_or(false);
    read.createdAt = requiredMember(optionalInteger<std::int64_t>(json, "createdAt"), "createdAt");
    intent = std::move(read);
}

namespace AgentIntentDocument {

std::vector<AgentIntent> load(const StateLocation& file, std::chrono::system_clock::time_point now) {
    const std::optional<std::string> data = readStoreFile(file, "agent intents");
    if (!data) return {};
    // The clock is reduced to whole seconds because createdAt and the expiry are counted in them.
    return parseIntents(*data, wholeSecondsSince1970(secondsSince1970(now)));
}

std::vector<AgentIntent> decode(std::string_view data, std::int64_t now) {
    return parseIntents(data, now);
}

std::vector<AgentIntent> parseIntents(std::string_view data, std::int64_t now) {
    Json document;
    try {
        document = parseJson(data);
    } catch (const JsonError&) {
        return {};
    }
    const Json* elements = intentsArray(document);
    if (elements == nullptr) return {};
    // Keyed by the composed id, so that two spellings of the same text are
    // one declaration.
    std::map<std::string, AgentIntent> byId;
    for (const Json& element : *elements) {
        if (!element.is_object()) continue;
        auto intent = readElement(element);
        // Expired elements are dropped before they reach the map, so a later expired one does not
        // displace an earlier live one with the same id.
        if (!intent || intent->isExpired(now)) continue;
        // The key is computed before the call moves the intent into the map. The intent keeps its
        // id as written; only the key is composed.
        byId.insert_or_assign(composed(intent->id), std::move(*intent));
    }
    std::vector<AgentIntent> intents;
    for (auto& entry : byId) intents.push_back(std::move(entry.second));
    // The map yields its entries by id, so they still have to be sorted by creation time.
    std::stable_sort(intents.begin(), intents.end(), listedBefore);
    return intents;
}

} // namespace AgentIntentDocument

} // namespace qvn
