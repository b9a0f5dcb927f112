// libFuzzer target: reading a key of the update index. The first line of the
// bytes is the key, the rest the index text a server sent. A value found lies
// in the text, right after its opening tag, and never holds its closing tag.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "update/cAutoUpdate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype lineEnd = input.indexOf(QLatin1Char('\n'));
  const QString key = lineEnd < 0 ? input : input.left(lineEnd);
  const QString text = lineEnd < 0 ? QString() : input.mid(lineEnd + 1);
  const QString value = velmar::cAutoUpdate::ParseKey(key, text);
  if (value.isEmpty()) return 0;
  const QString opening = QLatin1Char('<') + key + QLatin1Char('>');
  const QString closing = QStringLiteral("</") + key + QLatin1Char('>');
  if (!text.contains(opening + value, Qt::CaseInsensitive) || value.contains(closing, Qt::CaseInsensitive)) {
    std::abort();
  }
  return 0;
}
