#pragma once
// Reads JSON that comes from outside the process (IPC bodies, native-messaging frames)
// with a limit on nesting, checked while parsing. The parse itself keeps its own stack;
// the limit keeps every later copy, dump or destruction of the value, which recurse,
// far from the end of a thread's stack.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace quarn {

// Far above anything a page or the browser extension sends.
inline constexpr std::size_t kMaxJsonNesting = 1000;

template <class Json>
struct LimitedJson {
    Json value;
    // A part nested deeper than the limit was met and left out of `value`.
    bool too_deep = false;
    // The top-level key whose value held that part; empty when the body is no object.
    std::string too_deep_key;
};

namespace json_reader_detail {

// Builds the value as the parser reports it; a container that would open beyond the
// limit is skipped whole (its parts are only counted) and noted.
template <class Json>
class LimitedBuilder final : public nlohmann::json_sax<Json> {
public:
    using string_t = typename Json::string_t;
    using binary_t = typename Json::binary_t;

    LimitedBuilder(LimitedJson<Json>& out, std::size_t limit) : out_(out), limit_(limit) {}

    bool null() override { return add(Json(nullptr)); }
    bool boolean(bool v) override { return add(Json(v)); }
    bool number_integer(typename Json::number_integer_t v) override { return add(Json(v)); }
    bool number_unsigned(typename Json::number_unsigned_t v) override { return add(Json(v)); }
    bool number_float(typename Json::number_float_t v, const string_t&) override { return add(Json(v)); }
    bool string(string_t& v) override { return add(Json(std::move(v))); }
    bool binary(binary_t& v) override { return add(Json::binary(std::move(v))); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        if (skipping_ > 0) return true;
        key_ = std::move(k);
        if (open_.size() == 1) top_key_ = key_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    Json* place(Json&& v) {
        if (open_.empty()) {
            out_.value = std::move(v);
            return &out_.value;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        Json& slot = parent[key_];
        slot = std::move(v);
        return &slot;
    }
    bool add(Json&& v) {
        if (skipping_ == 0) place(std::move(v));
        return true;
    }
    bool open(Json&& container) {
        if (skipping_ > 0) {
            ++skipping_;
            return true;
        }
        if (open_.size() >= limit_) {
            if (!out_.too_deep) {
                out_.too_deep = true;
                if (!open_.empty() && open_.front()->is_object()) out_.too_deep_key = top_key_;
            }
            skipping_ = 1;
            return true;
        }
        open_.push_back(place(std::move(container)));
        return true;
    }
    bool close() {
        if (skipping_ > 0) --skipping_;
        else open_.pop_back();
        return true;
    }

    LimitedJson<Json>& out_;
    std::size_t limit_;
    std::vector<Json*> open_;
    std::size_t skipping_ = 0;
    string_t key_;
    string_t top_key_;
};

}  // namespace json_reader_detail

// Parses one JSON value (only white space may follow it); nothing when the text isn't JSON.
template <class Json>
std::optional<LimitedJson<Json>> parse_limited_json(std::string_view text, std::size_t limit = kMaxJsonNesting) {
    LimitedJson<Json> out;
    json_reader_detail::LimitedBuilder<Json> builder(out, limit);
    if (!Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json, true)) return std::nullopt;
    return out;
}

// True when the value holds containers nested deeper than `limit`; walks without recursing.
template <class Json>
bool nested_deeper_than(const Json& value, std::size_t limit) {
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        auto [v, depth] = pending.back();
        pending.pop_back();
        if (!v->is_structured()) continue;
        if (depth + 1 > limit) return true;
        for (const auto& child : *v) pending.emplace_back(&child, depth + 1);
    }
    return false;
}

}  // namespace quarn
