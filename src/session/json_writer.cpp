// JSON output.
#include "session/json_writer.h"

#include <cmath>
#include <cstdio>

namespace rf {

// Builds JSON text in one string, placing commas so that callers need not. Every value and key
// passes through Separate, which writes a comma unless the item is the first in its container or
// directly follows its key. The caller must pair each Begin with its End and put a key before each
// value in an object, as neither is checked.
void JsonWriter::Separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back())
      out_ += ',';
    first_.back() = false;
  }
}

void JsonWriter::BeginObject() {
  Separate();
  out_ += '{';
  first_.push_back(true);
}

void JsonWriter::EndObject() {
  out_ += '}';
  first_.pop_back();
}

void JsonWriter::BeginArray() {
  Separate();
  out_ += '[';
  first_.push_back(true);
}

void JsonWriter::EndArray() {
  out_ += ']';
  first_.pop_back();
}

void JsonWriter::Key(std::string_view key) {
  String(key);
  out_ += ':';
  // The value that follows must not get a comma: "a", 1, "b" gives "a":1,"b":.
  afterKey_ = true;
}

void JsonWriter::String(std::string_view value) {
  Separate();
  out_ += '"';
  for (unsigned char c : value) {
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\t':
        out_ += "\\t";
        break;
      case '\r':
        out_ += "\\r";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out_ += escaped;
        } else {
          out_ += static_cast<char>(c);
        }
    }
  }
  out_ += '"';
}

void JsonWriter::Number(double value) {
  Separate();
  // JSON has no infinity or NaN.
  if (!std::isfinite(value)) {
    out_ += "null";
    return;
  }
  char text[40];
  // Nine significant digits are enough to restore any 32-bit float exactly.
  std::snprintf(text, sizeof text, "%.9g", value);
  out_ += text;
}

void JsonWriter::Integer(long long value) {
  Separate();
  out_ += std::to_string(value);
}

void JsonWriter::Unsigned(unsigned long long value) {
  Separate();
  out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  Separate();
  out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  Separate();
  out_ += "null";
}

void JsonWriter::Vector(Vec3 v) {
  BeginArray();
  Number(v.x);
  Number(v.y);
  Number(v.z);
  EndArray();
}

}  // namespace rf
