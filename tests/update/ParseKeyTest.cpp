// Tests of reading a key's value between its tags in the update index.
#include <gtest/gtest.h>

#include "update/cAutoUpdate.h"

namespace velmar::test {
namespace {

// Each case gives a key, a text and the value ParseKey must return. Tags match whatever the case
// of the key, the opening tag or the closing tag. The value lies between the first opening tag and
// the next closing tag and keeps its line breaks and spaces. Every other case returns an empty
// string: a tag that is missing, a closing tag that comes first, or an empty text.
TEST(ParseKeyTest, ValueBetweenTheFirstTagsOrEmpty) {
  struct Case {
    const char* name;
    const char* key;
    const char* text;
    const char* value;
  };
  const Case cases[] = {
      {"plain", "url22", "<url22>http://h/V.zip</url22>", "http://h/V.zip"},
      {"capital opening tag", "version21", "<Version21>5.2</version21>", "5.2"},
      {"key asked in capitals", "VERSION21", "x<version21>5.2</VERSION21>y", "5.2"},
      {"multi-line value kept whole", "description21", "<description21>\nEins\r\nZwei \n</description21>",
       "\nEins\r\nZwei \n"},
      {"first occurrence wins", "Version21", "<Version21>1</Version21><Version21>2</Version21>", "1"},
      {"empty value", "name47", "<name47></name47>", ""},
      {"no opening tag", "url22", "url22>x</url22>", ""},
      {"no closing tag", "url22", "<url22>x", ""},
      {"closing tag first", "url22", "</url22>x<url22>", ""},
      {"closing tag inside the opening one's reach", "a", "<a</a>>", ""},
      {"empty text", "url22", "", ""},
      {"other key only", "url22", "<url21>x</url21>", ""},
      {"German letters", "description13", "<description13>Übersicht für Schüler</description13>",
       "Übersicht für Schüler"},
  };
  // All cases share one EXPECT, so SCOPED_TRACE is what names the failing case in the report.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three strings go through UTF-8, so the umlaut case checks that non-ASCII letters come
    // back unchanged.
    EXPECT_EQ(cAutoUpdate::ParseKey(QString::fromUtf8(c.key), QString::fromUtf8(c.text)), QString::fromUtf8(c.value));
  }
}

}  // namespace
}  // namespace velmar::test
