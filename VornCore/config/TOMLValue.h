#pragma once
// A value read from the configuration file: string, int, double, bool, array or table. A plain
// value: copies are deep, equality is structural, and an int never equals a double.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorn {

class TOMLValue;
using TOMLArray = std::vector<TOMLValue>;
using TOMLTable = std::map<std::string, TOMLValue>;

class TOMLValue {
public:
    enum class Kind { String, Int, Double, Bool, Array, Table };

    TOMLValue() : value_(TOMLTable{}) {}
    static TOMLValue ofString(std::string s) { return TOMLValue(std::in_place_index<0>, std::move(s)); }
    static TOMLValue ofInt(int64_t i) { return TOMLValue(std::in_place_index<1>, i); }
    static TOMLValue ofDouble(double d) { return TOMLValue(std::in_place_index<2>, d); }
    static TOMLValue ofBool(bool b) { return TOMLValue(std::in_place_index<3>, b); }
    static TOMLValue ofArray(TOMLArray a) { return TOMLValue(std::in_place_index<4>, std::move(a)); }
    static TOMLValue ofTable(TOMLTable t) { return TOMLValue(std::in_place_index<5>, std::move(t)); }

    Kind kind() const { return static_cast<Kind>(value_.index()); }

    // Each accessor is empty (or null) when the value is not of the expected shape.
    std::optional<std::string> str() const;
    std::optional<int64_t> integer() const;   // an int only, never a double
    std::optional<double> number() const;     // a double, or an int converted
    std::optional<bool> boolean() const;
    const TOMLArray* arr() const;
    const TOMLTable* tbl() const;
    TOMLArray* arr();
    TOMLTable* tbl();
    // An array whose every element is a string (an empty array gives an empty list).
    std::optional<std::vector<std::string>> strArray() const;

    bool operator==(const TOMLValue& other) const { return value_ == other.value_; }

private:
    using Payload = std::variant<std::string, int64_t, double, bool, TOMLArray, TOMLTable>;
    template <size_t I, class A>
    TOMLValue(std::in_place_index_t<I> at, A&& a) : value_(at, std::forward<A>(a)) {}
    Payload value_;
};

}  // namespace vorn
