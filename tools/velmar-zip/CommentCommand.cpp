// velmar-zip comment: prints the archive comment, or sets it unless it is too long or holds an end record's signature.
#include "CommentCommand.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "CommandSupport.h"
#include "zip/ZipArchive.h"
#include "zip/ZipFormat.h"

namespace velmar::cli {

namespace {

constexpr int kUsageError = 2;
// Readers find the end record by searching backwards for its signature, so
// a comment holding one would be taken for it.
constexpr auto kEndRecordSignatureBytes = ZipFormat::signatureBytes(ZipFormat::kEndOfCentralDirSignature);
constexpr std::string_view kEndRecordSignature(kEndRecordSignatureBytes.data(), kEndRecordSignatureBytes.size());

}  // namespace

int CommentCommand::run(const Invocation& invocation, Console& console) {
  if (invocation.arguments.size() == 1) return print(invocation, console);
  return store(invocation.arguments[0], invocation.arguments[1], console);
}

int CommentCommand::print(const Invocation& invocation, Console& console) {
  const auto archive = openForReading(invocation.arguments[0], invocation, console);
  if (!archive) return 1;
  console.out << archive->Comment() << '\n';
  return 0;
}

int CommentCommand::store(const std::string& path, const std::string& text, Console& console) {
  if (const std::string why = refusal(text); !why.empty()) {
    reportFailure(console, why);
    return kUsageError;
  }
  const auto archive = openForWriting(path, false, console);
  if (!archive) return 1;
  archive->SetComment(text);
  return closeAfterWriting(*archive, console, 0);
}

std::string CommentCommand::refusal(const std::string& text) {
  if (text.size() > ZipFormat::kMaxFieldLength) {
    return "the comment has " + std::to_string(text.size()) + " bytes, more than the 65535 an archive holds";
  }
  if (text.find(kEndRecordSignature) != std::string::npos) {
    return "the comment must not hold the bytes \"PK\\5\\6\", which readers take for the end of the archive";
  }
  return {};
}

}  // namespace velmar::cli
