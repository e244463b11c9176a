/*
 * Typed reads of one parsed value: asking for a kind it does not hold gives nullopt or a null
 * pointer, not an error. Apart from number(), nothing converts between kinds.
 */
#include "VornCore/config/TOMLValue.h"

namespace vorn {

std::optional<std::string> TOMLValue::str() const {
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    return std::nullopt;
}

std::optional<int64_t> TOMLValue::integer() const {
    if (auto* i = std::get_if<int64_t>(&value_)) return *i;
    return std::nullopt;
}

std::optional<double> TOMLValue::number() const {
    if (auto* d = std::get_if<double>(&value_)) return *d;
    // A setting may thus be written as 9 or 9.5, whereas integer() does not accept 9.0. Beyond
    // 2^53 the double may be rounded.
    if (auto* i = std::get_if<int64_t>(&value_)) return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<bool> TOMLValue::boolean() const {
    if (auto* b = std::get_if<bool>(&value_)) return *b;
    return std::nullopt;
}

const TOMLArray* TOMLValue::arr() const { return std::get_if<TOMLArray>(&value_); }
const TOMLTable* TOMLValue::tbl() const { return std::get_if<TOMLTable>(&value_); }
TOMLArray* TOMLValue::arr() { return std::get_if<TOMLArray>(&value_); }
TOMLTable* TOMLValue::tbl() { return std::get_if<TOMLTable>(&value_); }

std::optional<std::vector<std::string>> TOMLValue::strArray() const {
    const TOMLArray* a = arr();
    if (!a) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(a->size());
    for (const auto& v : *a) {
        auto* s = std::get_if<std::string>(&v.value_);
        // One element of another kind rejects the whole array; an empty array gives an empty list.
        if (!s) return std::nullopt;
        out.push_back(*s);
    }
    return out;
}

}  // namespace vorn
