// Tests of the JSON writer: escaping, invalid UTF-8, commas in nested values.
#include "JsonWriter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace velmar::cli {
namespace {

TEST(JsonWriterTest, QuotedEscapesControlCharactersAndReplacesInvalidUtf8) {
  const struct {
    const char* name;
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", "a b/c", R"("a b/c")"},
      {"quote and backslash", "say \"hi\" \\", R"("say \"hi\" \\")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other control characters", std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"delete is allowed as is", "\x7f", "\"\x7f\""},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"lone continuation byte", "a\x80z", R"("a\ufffdz")"},
      {"sequence cut at the end", "a\xE2\x82", R"("a\ufffd\ufffd")"},
      {"sequence cut by ASCII", "\xE2\x82z", R"("\ufffd\ufffdz")"},
      {"overlong slash", "\xC0\xAF", R"("\ufffd\ufffd")"},
      {"overlong three bytes", "\xE0\x80\xAF", R"("\ufffd\ufffd\ufffd")"},
      {"surrogate", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"no such lead byte", "\xF5\xFF", R"("\ufffd\ufffd")"},
      {"highest code point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonWriter::quoted(c.text), c.json) << c.name;
}

// A comma goes only between siblings in the same container. An empty array holds none, and a
// nested object closes before the comma that precedes the next element. The largest 32-bit
// unsigned value and a negative signed value are written as plain numbers.
TEST(JsonWriterTest, PlacesCommasInNestedObjectsAndArrays) {
  std::ostringstream out;
  JsonWriter json(out);
  json.beginObject();
  json.key("empty");
  json.beginArray();
  json.endArray();
  json.key("list");
  json.beginArray();
  json.value(std::uint64_t{4294967295u});
  json.value(std::int64_t{-1});
  json.beginObject();
  json.key("a");
  json.null();
  json.key("b");
  json.value(true);
  json.endObject();
  json.value("x");
  json.endArray();
  json.key("last");
  json.value(false);
  json.endObject();
  EXPECT_EQ(out.str(), R"({"empty":[],"list":[4294967295,-1,{"a":null,"b":true},"x"],"last":false})");
}

}  // namespace
}  // namespace velmar::cli
