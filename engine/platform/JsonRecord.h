// JsonRecord: reading and writing plain records as JSON objects, on nlohmann-json.
//
// A record declares its members once, by name, in a member template `Fields`:
//
//     struct Notice {
//         std::string title;
//         int version = 0;
//         std::vector<std::string> lines;
//         void Fields(auto& f) { f("title", title); f("version", version); f("lines", lines); }
//     };
//     Notice notice;
//     std::string error;
//     if (!engine::json::Read(text, notice, &error)) Log::Warning(error);
//
// Reading rules:
// - The text must be one JSON object (nothing before or after it, no comments).
// - A member missing from the text keeps the value it had in the record passed in (so a
//   default-constructed record keeps its defaults). Members the record does not declare are
//   ignored. When the text repeats a member, the last one counts.
// - A member of the wrong type fails the read: strings need JSON strings, bools JSON true or
//   false (not 0/1), integers JSON integers that fit the member's type (2.0 is not an integer),
//   floats and doubles any JSON number (a double too large for a float fails), vectors JSON
//   arrays whose every element fits, nested records JSON objects read by the same rules. null
//   is not a value of any member type.
// - On failure the record is left exactly as it was and the message names the member by its
//   path ("button1Type", "pages[2].title") and says what was wrong.
//
// FromJson reads from a value already parsed. Writing (Write, ToJson) gives every declared member,
// in declaration order. Floats are written with the shortest text that reads back as the same float
// (0.1f as 0.1); non-finite numbers, which JSON cannot hold, are written as null (and so do not
// read back).
//
// Member types: std::string, bool, the integer types (int32, int64, ...), float, double,
// std::vector of any member type, and records. Fields must visit each member once and do
// nothing else: Write calls it on a const record through a cast, trusting that.
//
// Threading: pure functions; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine::json {

// Parses one JSON value of outside data (a file, an answer from the network, a request). Every
// reader of such data goes through it: ANY error the library throws (syntax, a number out of
// range, broken UTF-8, an error in `callback`, running out of memory) means bad input, never an
// exception: false, with the library's message in `error`. `Json` is nlohmann::json or
// nlohmann::ordered_json.
template <class Json = nlohmann::json>
bool ParseInput(std::string_view text, Json& out, std::string& error,
                typename Json::parser_callback_t callback = nullptr) {
    try {
        out = Json::parse(text.begin(), text.end(), std::move(callback));
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    } catch (...) {
        error = "the text could not be read";
        return false;
    }
    return true;
}

namespace detail {
// A visitor of a record's members, only used to state the Record concept.
struct ProbeVisitor {
    template <class T>
    void operator()(const char*, T&) {}
};
}  // namespace detail

template <class T>
concept Record = std::is_class_v<T> && requires(T& record, detail::ProbeVisitor& visitor) {
    record.Fields(visitor);
};

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool>;

std::string TypeName(const nlohmann::json& value);
// The float as the double with the same shortest decimal text.
double WidenFloat(float value);

class Reader;

template <class T>
bool ReadValue(const nlohmann::json& value, T& out, const std::string& path, std::string& error);

// Reads the declared members of one record from one object.
class Reader {
  public:
    Reader(const nlohmann::json& object, std::string prefix, std::string& error)
        : object_(object), prefix_(std::move(prefix)), error_(error) {}

    template <class T>
    void operator()(const char* name, T& member) {
        if (failed_) return;
        const auto found = object_.find(name);
        if (found == object_.end()) return;
        if (!ReadValue(*found, member, prefix_ + name, error_)) failed_ = true;
    }
    bool failed() const { return failed_; }

  private:
    const nlohmann::json& object_;
    std::string prefix_;
    std::string& error_;
    bool failed_ = false;
};

inline bool Fail(std::string& error, const std::string& path, const std::string& expected,
                 const nlohmann::json& value) {
    error = path + ": expected " + expected + ", found " + TypeName(value);
    return false;
}

template <class T>
bool ReadValue(const nlohmann::json& value, T& out, const std::string& path, std::string& error) {
    if constexpr (std::same_as<T, std::string>) {
        if (!value.is_string()) return Fail(error, path, "a string", value);
        out = value.get<std::string>();
    } else if constexpr (std::same_as<T, bool>) {
        if (!value.is_boolean()) return Fail(error, path, "true or false", value);
        out = value.get<bool>();
    } else if constexpr (Integer<T>) {
        if (!value.is_number_integer()) return Fail(error, path, "an integer", value);
        bool fits;
        if (value.is_number_unsigned()) {
            fits = value.get<std::uint64_t>() <=
                   static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        } else {
            const auto v = value.get<std::int64_t>();
            if constexpr (std::is_signed_v<T>) {
                fits = v >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                       v <= static_cast<std::int64_t>(std::numeric_limits<T>::max());
            } else {
                fits = v >= 0 && static_cast<std::uint64_t>(v) <= std::numeric_limits<T>::max();
            }
        }
        if (!fits) {
            error = path + ": " + value.dump() + " does not fit the member's integer type";
            return false;
        }
        out = value.get<T>();
    } else if constexpr (std::same_as<T, float>) {
        if (!value.is_number()) return Fail(error, path, "a number", value);
        const auto v = value.get<double>();
        if (v > static_cast<double>(std::numeric_limits<float>::max()) ||
            v < -static_cast<double>(std::numeric_limits<float>::max())) {
            error = path + ": " + value.dump() + " is too large for a float";
            return false;
        }
        out = static_cast<float>(v);
    } else if constexpr (std::same_as<T, double>) {
        if (!value.is_number()) return Fail(error, path, "a number", value);
        out = value.get<double>();
    } else if constexpr (IsVector<T>::value) {
        if (!value.is_array()) return Fail(error, path, "an array", value);
        T items;
        items.resize(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (!ReadValue(value[i], items[i], path + "[" + std::to_string(i) + "]", error))
                return false;
        }
        out = std::move(items);
    } else if constexpr (Record<T>) {
        if (!value.is_object()) return Fail(error, path, "an object", value);
        // Into a copy, so that a failure deep inside leaves the member as it was.
        T copy = out;
        Reader reader(value, path + ".", error);
        copy.Fields(reader);
        if (reader.failed()) return false;
        out = std::move(copy);
    } else {
        static_assert(sizeof(T) == 0, "engine::json: unsupported member type");
    }
    return true;
}

class Writer {
  public:
    explicit Writer(nlohmann::json& object) : object_(object) {}
    template <class T>
    void operator()(const char* name, T& member) {
        object_[name] = ToValue(member);
    }

    template <class T>
    static nlohmann::json ToValue(const T& value) {
        if constexpr (std::same_as<T, float>) {
            return WidenFloat(value);
        } else if constexpr (IsVector<T>::value) {
            nlohmann::json array = nlohmann::json::array();
            for (const auto& item : value) array.push_back(ToValue(item));
            return array;
        } else if constexpr (Record<T>) {
            nlohmann::json object = nlohmann::json::object();
            Writer writer(object);
            const_cast<T&>(value).Fields(writer);
            return object;
        } else {
            return nlohmann::json(value);
        }
    }

  private:
    nlohmann::json& object_;
};

}  // namespace detail

// Reads the record from a parsed JSON value (which must be an object), by the same rules.
template <Record T>
bool FromJson(const nlohmann::json& value, T& out, std::string* error = nullptr) {
    std::string message;
    if (!value.is_object()) {
        message = "expected a JSON object, found " + detail::TypeName(value);
    } else {
        T copy = out;
        detail::Reader reader(value, "", message);
        copy.Fields(reader);
        if (!reader.failed()) {
            out = std::move(copy);
            return true;
        }
    }
    if (error != nullptr) *error = std::move(message);
    return false;
}

// Parses the text and reads the record from it.
template <Record T>
bool Read(std::string_view text, T& out, std::string* error = nullptr) {
    nlohmann::json value;
    std::string message;
    if (!ParseInput(text, value, message)) {
        if (error != nullptr) *error = "not valid JSON: " + message;
        return false;
    }
    return FromJson(value, out, error);
}

template <Record T>
nlohmann::json ToJson(const T& record) {
    return detail::Writer::ToValue(record);
}

// Compact text; indent >= 0 pretty-prints with that many spaces.
template <Record T>
std::string Write(const T& record, int indent = -1) {
    return ToJson(record).dump(indent);
}

}  // namespace engine::json
