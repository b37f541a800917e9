// A small writer of one JSON document (RFC 8259) for the --json outputs.
//
//   JsonWriter json;
//   json.BeginObject();
//   json.Key("name").String(name);
//   json.Key("size").Number(size);
//   json.EndObject();
//   std::fputs(json.Text().c_str(), stdout);
//
// Commas are placed by the writer; keys and values are written in the order
// they are given, with no indentation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/text.h"

namespace sarumo::cli {

// `text` as a JSON string with its quotes: quotes and backslashes escaped,
// control characters (and DEL) as \u00XX, and every byte that is not part of
// well-formed UTF-8 as U+FFFD, so that the result is valid UTF-8 whatever the
// input holds.
std::string JsonString(std::string_view text);

// IsUtf8 (util/text.h) tells whether JsonString gives a text without loss.

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view value);
  JsonWriter& Number(std::int64_t value);
  JsonWriter& Number(std::uint64_t value);
  JsonWriter& Number(int value) { return Number(std::int64_t{value}); }
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  // The document so far, ending with a line break once it is complete.
  std::string Text() const { return depth_.empty() ? out_ + "\n" : out_; }

 private:
  void BeforeValue();

  std::string out_;
  std::vector<bool> depth_;  // per open object or array: whether it has an item yet
  bool afterKey_ = false;
};

}  // namespace sarumo::cli
