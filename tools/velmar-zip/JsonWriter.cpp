// Compact JSON output with the commas placed, escaping and U+FFFD for bytes that are not UTF-8.
#include "JsonWriter.h"

#include <array>
#include <cstdio>

namespace velmar::cli {

namespace {

constexpr std::string_view kReplacement = "\\ufffd";

// Length of the valid UTF-8 sequence at the start of bytes, 0 when it is not
// one: overlong forms, surrogates and code points above U+10FFFF are invalid.
std::size_t validSequenceLength(std::string_view bytes) {
  // byteAt reads the bytes without sign, so a lead byte such as 0xE9 compares as 233 against the
  // ranges below; quoted only calls this with at least one byte left.
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byteAt(0);
  std::size_t length = 0;
  // The bounds for the second byte. They default to the continuation range 80..BF and are narrowed
  // below: E0 needs A0 or more (no overlong forms), ED at most 9F (no surrogates), F0 at least 90,
  // F4 at most 8F (nothing above U+10FFFF).
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0 and C1 could only start overlong two-byte forms, so they fall to the else, as do stray
  // continuation bytes 80..BF and F5..FF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text is invalid, and this check also keeps byteAt
  // within bounds.
  if (bytes.size() < length) return 0;
  if (byteAt(1) < low || byteAt(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byteAt(i) < 0x80 || byteAt(i) > 0xBF) return 0;
  }
  return length;
}

void appendEscaped(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (c < 0x20) {
    std::array<char, 7> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "\\u%04x", c);
    out += buffer.data();
  } else {
    out += static_cast<char>(c);
  }
}

}  // namespace

std::string JsonWriter::quoted(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      appendEscaped(out, c);
      ++i;
      continue;
    }
    const std::size_t length = validSequenceLength(text.substr(i));
    if (length == 0) {
      out += kReplacement;
      ++i;
    } else {
      out += text.substr(i, length);
      i += length;
    }
  }
  out += '"';
  return out;
}

// A value right after a key follows its colon with no comma. Otherwise every member except the
// first of the innermost container gets a comma. At the top level, with no container open, nothing
// is written.
void JsonWriter::beforeValue() {
  if (mAfterKey) {
    mAfterKey = false;
    return;
  }
  if (!mHasMember.empty()) {
    if (mHasMember.back()) mOut << ',';
    mHasMember.back() = true;
  }
}

// The container counts as a value of its parent, so the comma goes before the bracket, and then it
// gets its own flag.
void JsonWriter::open(char bracket) {
  beforeValue();
  mOut << bracket;
  mHasMember.push_back(false);
}

void JsonWriter::close(char bracket) {
  mHasMember.pop_back();
  mOut << bracket;
}

void JsonWriter::beginObject() { open('{'); }
void JsonWriter::endObject() { close('}'); }
void JsonWriter::beginArray() { open('['); }
void JsonWriter::endArray() { close(']'); }

void JsonWriter::key(std::string_view name) {
  beforeValue();
  // The comma goes before the key, and mAfterKey then keeps beforeValue from adding another
  // between the colon and the value.
  mOut << quoted(name) << ':';
  mAfterKey = true;
}

void JsonWriter::value(std::string_view text) {
  beforeValue();
  mOut << quoted(text);
}

void JsonWriter::value(std::uint64_t number) {
  beforeValue();
  mOut << number;
}

void JsonWriter::value(std::int64_t number) {
  beforeValue();
  mOut << number;
}

void JsonWriter::value(bool flag) {
  beforeValue();
  mOut << (flag ? "true" : "false");
}

void JsonWriter::null() {
  beforeValue();
  mOut << "null";
}

}  // namespace velmar::cli
