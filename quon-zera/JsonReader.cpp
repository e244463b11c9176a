/*
 * Parses JSON text into a JsonNode tree and converts such a tree into a library value. The
 * library's event parser calls the builder as it meets values, keys and brackets; a callback that
 * returns false ends the parse, with the reason kept for the caller. Scalars and closed containers
 * are attached by the same step to the innermost open container, or become the root when none is
 * open. Members are kept as a list in source order, repeated names included, until conversion
 * merges them.
 */
#include "quon-zera/JsonReader.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "quon-zera/JsonWriter.h"

namespace quon {
namespace {

using nlohmann::json;

// Builds the node tree from the reader's events. The containers being filled form a stack, so the
// tree is built without recursion whatever the input.
using Member = JsonNode::Member;

class NodeBuilder final : public nlohmann::json_sax<json> {
public:
    bool null() override { return put(JsonNode{}); }
    bool boolean(bool value) override {
        JsonNode node;
        node.type = JsonNode::Type::boolean;
        node.boolean = value;
        return put(std::move(node));
    }
    // The parser reports negative integers here and the rest as unsigned: -5 arrives signed, 5
    // unsigned.
    bool number_integer(number_integer_t value) override {
        JsonNode node;
        node.type = JsonNode::Type::integer;
        node.integer = value;
        return put(std::move(node));
    }
    bool number_unsigned(number_unsigned_t value) override {
        JsonNode node;
        node.type = JsonNode::Type::unsigned_integer;
        node.unsigned_integer = value;
        return put(std::move(node));
    }
    bool number_float(number_float_t value, const string_t&) override {
        JsonNode node;
        node.type = JsonNode::Type::floating;
        node.floating = value;
        return put(std::move(node));
    }
    bool string(string_t& value) override {
        JsonNode node;
        node.type = JsonNode::Type::string;
        node.string = std::move(value);
        return put(std::move(node));
    }
    bool binary(binary_t&) override {
        error_ = "binary values are not JSON";
        return false;
    }
    bool start_object(std::size_t) override { return open(JsonNode::Type::object); }
    // The name waits in the enclosing object's slot until its value is complete, even while
    // containers inside that value open and close with slots of their own.
    bool key(string_t& value) override {
        keys_.back() = std::move(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(JsonNode::Type::array); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        error_ = ex.what();
        return false;
    }

    JsonNode take_root() { return std::move(root_); }
    const std::string& error() const { return error_; }

private:
    // Scalars do not count towards the limit, and the check comes before the push, so at most
    // kMaxJsonDepth containers are open at once.
    bool open(JsonNode::Type type) {
        if (stack_.size() >= kMaxJsonDepth) {
            error_ = "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        JsonNode node;
        node.type = type;
        stack_.push_back(std::move(node));
        // Arrays get a slot too, though they leave it unused, so that both stacks keep the same
        // height.
        keys_.emplace_back();
        return true;
    }
    // Both stacks shrink before the container is put, so that it lands in its parent: in {"a":[1]}
    // the closing array finds "a" as the last key again.
    bool close() {
        JsonNode done = std::move(stack_.back());
        stack_.pop_back();
        keys_.pop_back();
        return put(std::move(done));
    }
    bool put(JsonNode&& node) {
        if (stack_.empty()) {
            root_ = std::move(node);
            return true;
        }
        JsonNode& parent = stack_.back();
        if (parent.type == JsonNode::Type::array) parent.items.push_back(std::move(node));
        else parent.members.push_back(Member{std::move(keys_.back()), std::move(node)});
        return true;
    }

    std::vector<JsonNode> stack_;
    std::vector<std::string> keys_;  // the pending key of each open container
    JsonNode root_;
    std::string error_;
};

}  // namespace

nlohmann::json JsonNode::to_json() const {
    switch (type) {
    case Type::null: return nullptr;
    case Type::boolean: return boolean;
    case Type::integer: return integer;
    case Type::unsigned_integer: return unsigned_integer;
    case Type::floating: return floating;
    case Type::string: return string;
    case Type::array: {
        json out = json::array();
        for (const auto& item : items) out.push_back(item.to_json());
        return out;
    }
    case Type::object: {
        json out = json::object();
        // A repeated name overwrites the earlier value, so {"a":1,"a":2} becomes {"a":2}.
        for (const auto& [name, value] : members) out[name] = value.to_json();
        return out;
    }
    }
    return nullptr;
}

Result<JsonNode, std::string> read_json(std::string_view text) {
    NodeBuilder builder;
    bool ok = false;
    try {
        // The final true makes the parser reject anything but whitespace after the document, such
        // as the 2 in "1 2".
        ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true);
    } catch (const std::exception& ex) {
        return unexpected(std::string("invalid JSON: ") + ex.what());
    }
    if (!ok) return unexpected("invalid JSON: " + (builder.error().empty() ? std::string("unreadable") : builder.error()));
    return builder.take_root();
}

}  // namespace quon
