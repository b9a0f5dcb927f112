#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

namespace velmar::cli {

// Writes one compact JSON value to a stream, placing the commas itself.
// Strings may hold any bytes: control characters are escaped and bytes that
// are not valid UTF-8 become U+FFFD, so the output is always valid JSON.
class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : mOut(out) {}

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // The name of the next member of the current object.
  void key(std::string_view name);

  void value(std::string_view text);
  void value(const char* text) { value(std::string_view(text)); }
  void value(std::uint64_t number);
  void value(std::int64_t number);
  void value(bool flag);
  void null();

  static std::string quoted(std::string_view text);

 private:
  void beforeValue();
  void open(char bracket);
  void close(char bracket);

  std::ostream& mOut;
  // One flag per open object or array: whether it has a member yet.
  std::vector<bool> mHasMember;
  bool mAfterKey = false;
};

}  // namespace velmar::cli
