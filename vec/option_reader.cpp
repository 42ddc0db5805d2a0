/*
 * Reads a JSON option record into the targets that an OptionMember list points at, using
 * nlohmann's SAX parser. read_option_record trims the text and drives sax_parse over two
 * CountingIterators that share one furthest-read pointer. RecordReader assigns each top-level
 * member's value as its event arrives, tracking nesting depth, the member whose value comes next
 * and the keys already seen. On the first fault the reader returns false and keeps a serde-style
 * description and the end of the bytes read. read_option_record turns these into an FfiFailure
 * with a line and column.
 */
#include "vec/option_reader.h"

#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/strings/strings.h"
#include "vec/ffi_frame.h"

namespace qv::vec {
namespace {

// A character pointer that records, in a place shared by all its copies, how far the parser
// has read: the parser keeps no position of its own for the faults found here.
class CountingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The furthest mark belongs to the caller and is shared through the pointer by every copy, so
    // it must outlive the iterators.
    CountingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        ++at_;
        // The mark only moves forward, so an older copy that is advanced again never pulls it
        // back.
        if (at_ > *furthest_) *furthest_ = at_;
        return *this;
    }
    // Post-increment moves the shared mark too and returns the position before the step.
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    // Equality compares positions only, so the shared mark plays no part in reaching the end
    // iterator.
    friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.at_ == b.at_; }

  private:
    const char* at_;
    const char** furthest_;
};

// How serde-like readers describe a value that came where another was expected.
std::string found_bool(bool value) { return std::string("boolean `") + (value ? "true" : "false") + "`"; }
std::string found_integer(int64_t value) { return "integer `" + std::to_string(value) + "`"; }
std::string found_unsigned(uint64_t value) { return "integer `" + std::to_string(value) + "`"; }
// The value is printed through JSON, so the text shows a float as the parser would write it.
std::string found_float(double value) { return "floating point `" + nlohmann::json(value).dump() + "`"; }
// The dump adds quotes and escapes, e.g. `string "mm"`.
std::string found_string(const std::string& value) { return "string " + nlohmann::json(value).dump(); }

// Names the type the pending member expects. Optional targets name their inner type, because null
// is handled separately in assign_null.
std::string expected_for(const OptionTarget& target) {
    struct Names {
        std::string operator()(bool*) const { return "a boolean"; }
        std::string operator()(double*) const { return "f64"; }
        std::string operator()(std::string*) const { return "a string"; }
        std::string operator()(std::optional<bool>*) const { return "a boolean"; }
        std::string operator()(std::optional<double>*) const { return "f64"; }
        std::string operator()(std::optional<uint64_t>*) const { return "u64"; }
    };
    return std::visit(Names{}, target);
}

// Marks the handling of a number, whose fault position needs the reader's look-ahead undone.
struct NumberScope {
    // The flag is set for the scope's lifetime and cleared on exit. fail() called during a number
    // event therefore knows the reader has already looked one character past the number.
    explicit NumberScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~NumberScope() { flag_ = false; }
    bool& flag_;
};

// SAX handler for one record. Depth 0 is outside the top object, and depth 1 is inside it, where
// keys name members. Anything deeper belongs to a member's nested value and is only walked.
// pending_ holds the index of the member whose value comes next, kUnknownMember after an unlisted
// key, or kNoMember.
class RecordReader : public nlohmann::json_sax<nlohmann::json> {
  public:
    RecordReader(std::string_view record_name, std::span<const OptionMember> members, const char** furthest)
        : record_name_(record_name), members_(members), furthest_(furthest), seen_(members.size(), false) {}

    // Stays empty until a handler event fails.
    const std::optional<std::string>& fault() const { return fault_; }
    // Bytes read when the fault was found (the fault sits on the last of them).
    const char* fault_end() const { return fault_end_; }

    // Each scalar event assigns the pending member's value at depth 1. Anywhere else, scalar()
    // decides whether the value is a top-level type fault or is dropped.
    bool null() override {
        if (at_member_value()) return assign_null();
        return scalar("null");
    }
    bool boolean(bool value) override {
        if (at_member_value()) return assign_bool(value);
        return scalar(found_bool(value));
    }
    bool number_integer(number_integer_t value) override {
        const NumberScope scope(after_number_);
        if (at_member_value()) return assign_integer(value);
        return scalar(found_integer(value));
    }
    bool number_unsigned(number_unsigned_t value) override {
        const NumberScope scope(after_number_);
        if (at_member_value()) return assign_unsigned(value);
        return scalar(found_unsigned(value));
    }
    bool number_float(number_float_t value, const string_t&) override {
        const NumberScope scope(after_number_);
        if (at_member_value()) return assign_float(value);
        return scalar(found_float(value));
    }
    bool string(string_t& value) override {
        if (at_member_value()) return assign_string(value);
        return scalar(found_string(value));
    }
    bool binary(binary_t&) override { return scalar("bytes"); }

    // The first object opens the record. A nested object is a type fault for a known member and is
    // walked over for an unknown one.
    bool start_object(std::size_t) override {
        if (depth_ == 0) {
            ++depth_;
            return true;
        }
        if (at_member_value() && !unknown_member()) return fail_type("map");
        ++depth_;
        return true;
    }
    bool end_object() override {
        --depth_;
        // Closing a nested value brings depth back to 1 and clears a pending unknown member, so
        // the next value needs a new key.
        if (depth_ == 1) pending_ = kNoMember;
        return true;
    }
    bool start_array(std::size_t) override {
        // A top-level array is a type fault of the whole record, e.g. "invalid type: sequence,
        // expected struct PresetSpec".
        if (depth_ == 0) return fail("invalid type: sequence, expected " + std::string(record_name_));
        if (at_member_value() && !unknown_member()) return fail_type("sequence");
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        if (depth_ == 1) pending_ = kNoMember;
        return true;
    }
    bool key(string_t& name) override {
        // Keys of nested objects are ignored. An unlisted key at depth 1 leaves pending_ at
        // kUnknownMember, so its value is read and dropped.
        if (depth_ != 1) return true;
        pending_ = kUnknownMember;
        for (size_t i = 0; i < members_.size(); ++i) {
            if (members_[i].key != name) continue;
            // A repeated known key fails at the key itself, e.g. "duplicate field `units`".
            if (seen_[i]) return fail("duplicate field `" + name + "`");
            seen_[i] = true;
            pending_ = i;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        // drop the reader's own "[json.exception.<kind>] " tag and "parse error at ...: " position
        std::string text = error.what();
        // First strips everything through the first "] ". Then, if the text starts with "parse
        // error", it also strips through the first ": ".
        if (const size_t tag_end = text.find("] "); text.starts_with("[") && tag_end != std::string::npos)
            text.erase(0, tag_end + 2);
        if (const size_t colon = text.find(": "); text.starts_with("parse error") && colon != std::string::npos)
            text.erase(0, colon + 2);
        fault_ = std::move(text);
        // Syntax faults take the furthest byte as it stands, without the step back for numbers
        // that fail() applies.
        fault_end_ = *furthest_;
        return false;
    }

  private:
    // Both markers sit at the top of size_t, so they can never equal a member index.
    static constexpr size_t kNoMember = static_cast<size_t>(-1);
    static constexpr size_t kUnknownMember = static_cast<size_t>(-2);

    bool at_member_value() const { return depth_ == 1 && pending_ != kNoMember; }
    bool unknown_member() const { return pending_ == kUnknownMember; }

    // A scalar outside any member: the whole text, or a value inside an unknown member.
    bool scalar(const std::string& found) {
        // A scalar at depth 0 means the whole text is that scalar. For example, `true` gives
        // "invalid type: boolean `true`, expected struct FabricationOptions". Deeper scalars
        // belong to unknown or nested values and are dropped.
        if (depth_ == 0) return fail("invalid type: " + found + ", expected " + std::string(record_name_));
        return true;
    }

    bool fail(std::string description) {
        fault_ = std::move(description);
        fault_end_ = *furthest_;
        // the reader looks one character past a number before it hands the number over
        const std::string_view number_chars = "0123456789.eE+-";
        // After a number, the last byte read is the one past it. If that byte is not a number
        // character, the end steps back so the position lands on the number. For example, in
        // `{"units": 5}` the reader has read the '}', the end steps back, and the column points at
        // the 5.
        if (after_number_ && number_chars.find(fault_end_[-1]) == std::string_view::npos) --fault_end_;
        return false;
    }
    bool fail_type(const std::string& found) {
        // Reads members_[pending_], so it is only called while a known member is pending.
        return fail("invalid type: " + found + ", expected " + expected_for(members_[pending_].target));
    }

    const OptionTarget& pending_target() const { return members_[pending_].target; }
    // Clearing the pending member means a following value without a new key is not taken for it.
    bool taken() {
        pending_ = kNoMember;
        return true;
    }

    // Number targets take any JSON number; false when the member is no number.
    bool set_number(double value) {
        const auto& target = pending_target();
        if (auto* number = std::get_if<double*>(&target))
            **number = value;
        else if (auto* optional = std::get_if<std::optional<double>*>(&target))
            **optional = value;
        else
            return false;
        return true;
    }

    // Null clears only the optional targets. Plain bool, double and string targets fail with
    // "invalid type: null, expected ...".
    bool assign_null() {
        if (unknown_member()) return taken();
        const auto& target = pending_target();
        if (auto* flag = std::get_if<std::optional<bool>*>(&target))
            (*flag)->reset();
        else if (auto* number = std::get_if<std::optional<double>*>(&target))
            (*number)->reset();
        else if (auto* count = std::get_if<std::optional<uint64_t>*>(&target))
            (*count)->reset();
        else
            return fail_type("null");
        return taken();
    }
    bool assign_bool(bool value) {
        if (unknown_member()) return taken();
        const auto& target = pending_target();
        if (auto* flag = std::get_if<bool*>(&target))
            **flag = value;
        else if (auto* optional = std::get_if<std::optional<bool>*>(&target))
            **optional = value;
        else
            return fail_type(found_bool(value));
        return taken();
    }
    bool assign_float(double value) {
        if (unknown_member()) return taken();
        return set_number(value) ? taken() : fail_type(found_float(value));
    }
    bool assign_unsigned(uint64_t value) {
        if (unknown_member()) return taken();
        // A count takes the value unchanged. A number target takes it as a double, and any other
        // target fails.
        if (auto* count = std::get_if<std::optional<uint64_t>*>(&pending_target())) {
            **count = value;
            return taken();
        }
        return set_number(static_cast<double>(value)) ? taken() : fail_type(found_unsigned(value));
    }
    bool assign_integer(int64_t value) {
        if (unknown_member()) return taken();
        // A negative integer for a count is an invalid value rather than an invalid type, e.g. -3
        // gives "invalid value: integer `-3`, expected u64". Non-negative integers go through
        // assign_unsigned.
        if (std::holds_alternative<std::optional<uint64_t>*>(pending_target())) {
            if (value >= 0) return assign_unsigned(static_cast<uint64_t>(value));
            return fail("invalid value: " + found_integer(value) + ", expected u64");
        }
        return set_number(static_cast<double>(value)) ? taken() : fail_type(found_integer(value));
    }
    bool assign_string(const std::string& value) {
        if (unknown_member()) return taken();
        // Strings go only into string targets.
        if (auto* text = std::get_if<std::string*>(&pending_target())) {
            **text = value;
            return taken();
        }
        return fail_type(found_string(value));
    }

    // The name and member list are views, so the caller's data must outlive the reader.
    std::string_view record_name_;
    std::span<const OptionMember> members_;
    const char** furthest_;
    // Runs parallel to members_, one flag per key.
    std::vector<bool> seen_;
    int depth_ = 0;
    size_t pending_ = kNoMember;
    std::optional<std::string> fault_;
    const char* fault_end_ = nullptr;
    bool after_number_ = false;
};

// " at line L column C" of the byte before `end` (the last one read), counted from 1.
std::string position_of(std::string_view text, const char* end) {
    // The end lies in the trimmed body, but the offset is measured from the untrimmed text passed
    // in, so leading white space counts toward the line and column.
    size_t offset = static_cast<size_t>(end - text.data());
    if (offset > 0) --offset;
    size_t line = 1, line_start = 0;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(offset - line_start + 1);
}

}  // namespace

void read_option_record(std::optional<std::string_view> options_json, std::string_view record_name,
                        std::span<const OptionMember> members) {
    // Null, empty or blank text leaves every member at its default.
    if (!options_json) return;
    const std::string_view body = strings::trim(*options_json);
    if (body.empty()) return;
    const char* furthest = body.data();
    RecordReader reader(record_name, members, &furthest);
    const CountingIterator first(body.data(), &furthest), last(body.data() + body.size(), &furthest);
    // On success each member present has already been assigned during parsing.
    if (nlohmann::json::sax_parse(first, last, &reader)) return;
    // With no fault recorded, the text is described as ending early, and the position falls back
    // to the furthest byte read.
    const std::string description = reader.fault().value_or("unexpected end of input");
    throw FfiFailure("Invalid options JSON: " + description +
                     position_of(*options_json, reader.fault_end() ? reader.fault_end() : furthest));
}

}  // namespace qv::vec
