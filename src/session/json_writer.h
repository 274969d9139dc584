// A small JSON writer for the runner's state output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace rf {

class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view key);
  void String(std::string_view value);
  void Number(double value);
  void Integer(long long value);
  void Unsigned(unsigned long long value);
  void Bool(bool value);
  void Null();
  void Vector(Vec3 v);

  const std::string& text() const { return out_; }

 private:
  void Separate();
  std::string out_;
  std::vector<bool> first_;  // per open container: nothing written in it yet
  bool afterKey_ = false;
};

}  // namespace rf
