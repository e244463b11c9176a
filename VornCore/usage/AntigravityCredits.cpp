/*
 * Reads credit balances out of a stored text value and presents them as a usage status. The value
 * is Base64 over protobuf wire data, whose entries hold a name and a row; the row holds a second
 * Base64 text with the number inside. status looks up the balance and the optional minimum by name
 * in the resulting map. Unreadable entries are skipped one by one, so one bad entry does not lose
 * the others.
 */
#include "VornCore/usage/AntigravityCredits.h"

#include <limits>

#include "VornCore/text/Base64.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::AntigravityCredits {

namespace {

// At most 10 bytes; false when the bytes end inside it or a tenth byte still continues.
bool readVarint(std::string_view bytes, size_t& pos, uint64_t& out) {
    uint64_t value = 0;
    for (int i = 0; i < 10; ++i) {
        if (pos >= bytes.size()) return false;
        const auto b = static_cast<unsigned char>(bytes[pos++]);
        // Each byte adds seven bits, lowest first: ac 02 gives 44 + (2 << 7) = 300.
        value |= uint64_t(b & 0x7f) << (7 * i);
        if (!(b & 0x80)) {
            out = value;
            return true;
        }
    }
    return false;
}

// Without a number, the first field of the wanted wire type matches. The pointer refers into
// `fields`, so callers keep that vector alive while using it.
const ProtoField* first(const std::vector<ProtoField>& fields, std::optional<int64_t> number, int64_t type) {
    for (const auto& f : fields)
        if (f.fieldType == type && (!number || f.number == *number)) return &f;
    return nullptr;
}

}  // namespace

// Stops at the first field it cannot read and returns those before it, so a short result does not
// show whether the input was damaged.
std::vector<ProtoField> protoFields(std::string_view bytes) {
    std::vector<ProtoField> fields;
    size_t pos = 0;
    while (pos < bytes.size()) {
        uint64_t key = 0;
        if (!readVarint(bytes, pos, key)) break;
        ProtoField field;
        // The low three bits are the wire type and the rest the field number: key 0x12 gives
        // number 2, type 2.
        field.number = int64_t(key >> 3);
        field.fieldType = int64_t(key & 7);
        if (field.fieldType == 0) {
            if (!readVarint(bytes, pos, field.varint)) break;
        } else if (field.fieldType == 2) {
            uint64_t length = 0;
            if (!readVarint(bytes, pos, length)) break;
            // Compared with what is left, never as pos + length (a hostile length would wrap).
            if (length > bytes.size() - pos) break;
            field.bytes.assign(bytes.substr(pos, size_t(length)));
            pos += size_t(length);
        } else {
            // Other wire types end the walk, as their length is not handled and the next key could
            // not be found.
            break;
        }
        fields.push_back(std::move(field));
    }
    return fields;
}

// Checks the alphabet, length and padding before decoding, so text with blanks or line breaks is
// refused.
std::optional<std::string> strictBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (c == '=') {
            // "=" may stand only in the last two places; "AB=C" passes this test but fails at "C",
            // because a letter follows padding.
            if (i + 2 < text.size()) return std::nullopt;
            ++padding;
        } else if (!letter || padding > 0) {
            return std::nullopt;
        }
    }
    return Base64::decode(text);
}

std::map<std::string, int64_t> parseModelCredits(std::string_view value) {
    std::map<std::string, int64_t> credits;
    auto decoded = strictBase64(value);
    if (!decoded) return credits;
    for (const auto& entryField : protoFields(*decoded)) {
        if (entryField.fieldType != 2) continue;
        const auto entry = protoFields(entryField.bytes);
        const ProtoField* name = first(entry, 1, 2);
        // The name becomes a map key and the inner bytes are read as text, so both must be valid
        // UTF-8.
        if (!name || !UnicodeText::isValidUtf8(name->bytes)) continue;
        const ProtoField* rowField = first(entry, 2, 2);
        if (!rowField) continue;
        const auto row = protoFields(rowField->bytes);
        const ProtoField* inner = first(row, std::nullopt, 2);
        if (!inner || !UnicodeText::isValidUtf8(inner->bytes)) continue;
        auto innerBytes = strictBase64(inner->bytes);
        if (!innerBytes) continue;
        const auto valueFields = protoFields(*innerBytes);
        const ProtoField* number = first(valueFields, std::nullopt, 0);
        // A missing number counts as zero, in keeping with protobuf encoders that omit fields
        // holding their default value.
        const uint64_t raw = number ? number->varint : 0;
        // Values above the signed range are held at its maximum instead of turning negative. A
        // repeated name keeps the last value.
        credits[name->bytes] = raw > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                                      : int64_t(raw);
    }
    return credits;
}

// The two failures get different reasons: no stored value at all, or a value from which the
// balance entry could not be read.
AIUsage::Status status(const std::optional<std::string>& value, std::optional<double> modifiedAgo) {
    using AIUsage::Provider;
    if (!value) return AIUsage::Status::notDetected(Provider::agy, "no modelCredits in Antigravity's state store");
    const auto credits = parseModelCredits(*value);
    auto balance = credits.find(std::string(available));
    if (balance == credits.end()) return AIUsage::Status::notDetected(Provider::agy, "modelCredits present but unreadable");
    AIUsage::Status s;
    s.provider = Provider::agy;
    s.detected = true;
    AIUsage::Window w;
    w.name = "CREDITS";
    w.used = double(balance->second);
    // No limit is set, so Snapshot::headline cannot rank this window by share and can show it only
    // as an amount.
    w.unit = "cr";
    s.windows.push_back(w);
    std::string note = "overage balance";
    if (auto min = credits.find(std::string(minimum)); min != credits.end())
        note += ", min " + std::to_string(min->second) + " to spend";
    if (modifiedAgo) note += " \u00b7 " + AIUsage::ago(*modifiedAgo);
    note += " \u00b7 per-model quota needs the IDE's language server";
    s.note = note;
    return s;
}

// Escapes the characters that would end or alter the path in a URI: "a%b?c" becomes "a%25b%3Fc".
// "%" must be escaped too, or a path already holding "%3F" would be decoded to another name.
std::string storeURI(std::string_view path, std::string_view query) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '?') uri += "%3F";
        else if (c == '#') uri += "%23";
        else if (c == '%') uri += "%25";
        else uri += c;
    }
    // The query is appended unescaped and with no separator, so it must bring its own "?".
    uri += query;
    return uri;
}

}  // namespace vorn::AntigravityCredits
