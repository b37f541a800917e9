/*
 * Builds a JSON document as text in one string, with a stack that holds one flag per open object
 * or array. Values and keys pass through BeforeValue, which decides on the comma, and texts also
 * through JsonString, which quotes and escapes them. Nesting is the caller's duty: an End call
 * pops the stack unchecked, so it needs a matching Begin.
 */
#include "cli/json.h"

#include <cstdio>

#include "util/text.h"

namespace sarumo::cli {
namespace {

// The length of the well-formed UTF-8 sequence at `text[i]`, or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  std::size_t length = 0;
  // Only the length is wanted here; the decoded character is dropped.
  DecodeUtf8(text, i, length);
  return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
      ++i;
    } else if (b < 0x20 || b == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(b));
      out += escaped;
      ++i;
    } else if (const std::size_t length = Utf8Length(text, i); length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD for the one byte that does not fit
      ++i;
    }
  }
  out += '"';
  return out;
}

// Places the comma. A value right after a key takes none; otherwise the innermost level gets one
// if it already has an item. For {"a":1,"b":2}, Key("a") sets the flag, 1 clears afterKey_, and
// Key("b") finds the flag set and writes the comma.
void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!depth_.empty()) {
    if (depth_.back()) out_ += ',';
    depth_.back() = true;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  depth_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  out_ += '}';
  depth_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  depth_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  out_ += ']';
  depth_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  out_ += JsonString(key);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  BeforeValue();
  out_ += JsonString(value);
  return *this;
}

JsonWriter& JsonWriter::Number(std::int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Number(std::uint64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

}  // namespace sarumo::cli
