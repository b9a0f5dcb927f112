// The demo archives, written with the package: every program's Mac and Windows archive, the installer's own
// and the download benchmark's archive of pseudo-random bytes.
#include "DemoArchives.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "DemoCatalogue.h"
#include "platform/FolderItem.h"
#include "platform/MacMetadata.h"
#include "platform/MacMetadataStore.h"
#include "streams/StringReader.h"
#include "zip/ZipArchive.h"

namespace velmar::demo {
namespace {

// Where a Mac keeps the AppleDouble companions of an archive's members.
constexpr const char* kCompanionFolder = "__MACOSX/";
// Prefix of a companion's name: a member "A/B.txt" gets the companion "__MACOSX/A/._B.txt".
constexpr const char* kCompanionPrefix = "._";
// The Finder flag that marks a folder as an application bundle.
constexpr std::uint16_t kHasBundle = 0x2000;
// Plain files, without Mac data, for the bench member.
constexpr std::int32_t kNoMacBinary = ZipArchive::kMacModePlain;
// Passed as the last argument of AddItemToRoot, so the bench member is added as a stored entry, as
// the header promises.
constexpr bool kStored = false;
// The noise is generated and written one chunk of 1 MiB at a time, so memory use stays at one
// chunk whatever size the bench asks for.
constexpr std::size_t kNoiseChunk = 1 << 20;

// One archive entry; when mac is set, ArchiveWriter follows the entry with an AppleDouble
// companion built from it.
struct Member {
  std::string path;  // a folder ends in "/"
  std::string data;
  std::optional<MacMetadata> mac;
};

// An empty type or creator leaves that field unset; addBundle passes "" for both, so a bundle
// folder carries only its Finder flag.
MacMetadata macData(const char* type, const char* creator, std::uint16_t finderFlags = 0) {
  MacMetadata metadata;
  if (*type != '\0') metadata.type = type;
  if (*creator != '\0') metadata.creator = creator;
  metadata.finderFlags = finderFlags;
  return metadata;
}

// One fixed local time, converted by mktime to seconds; tm_isdst -1 lets mktime decide daylight
// saving. Every member of every archive gets this date through ArchiveWriter::mDate.
std::int64_t demoDate() {
  std::tm local{};
  local.tm_year = 2016 - 1900;
  local.tm_mon = 10;
  local.tm_mday = 5;
  local.tm_hour = 10;
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

// A one-page PDF whose cross-reference table points at its objects.
std::string demoPdf(const std::string& title) {
  // The page's content stream draws the title in 18-point type; its byte count becomes the /Length
  // of object 4.
  const std::string stream = "BT /F1 18 Tf 72 720 Td (" + title + ") Tj ET";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  // Before each object is appended, its byte offset is recorded for the cross-reference table;
  // objects are numbered from 1 because entry 0 of the table is the free-list head.
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // The table covers objects 0 to n, so with five objects it starts "0 6" and then lists the free
  // entry 0.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    std::string number = std::to_string(offset);
    // Each offset is padded to 10 digits: offset 9 gives "0000000009 00000 n " plus the newline,
    // the fixed 20-byte entry a reader indexes by object number.
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  // startxref gives the byte offset of the "xref" keyword recorded above, and /Size matches the
  // table's entry count.
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// A minimal property list whose CFBundleExecutable names the script that addBundle places under
// Contents/MacOS.
std::string infoPlist(const std::string& executable) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<plist version=\"1.0\">\n<dict>\n"
         "  <key>CFBundleExecutable</key><string>" + executable + "</string>\n"
         "  <key>CFBundlePackageType</key><string>APPL</string>\n"
         "</dict>\n</plist>\n";
}

// Folders come before their contents. Only the bundle folder carries Mac data (the bundle flag),
// so it is the only entry here that gets a companion.
void addBundle(std::vector<Member>& members, const std::string& folder, const std::string& name) {
  const std::string bundle = folder + name + ".app/";
  members.push_back({bundle, "", macData("", "", kHasBundle)});
  members.push_back({bundle + "Contents/", "", std::nullopt});
  members.push_back({bundle + "Contents/Info.plist", infoPlist(name), std::nullopt});
  members.push_back({bundle + "Contents/PkgInfo", "APPL????", std::nullopt});
  members.push_back({bundle + "Contents/MacOS/", "", std::nullopt});
  members.push_back({bundle + "Contents/MacOS/" + name, "#!/bin/sh\necho '" + name + " (Demo)'\n", std::nullopt});
}

// The manual and the items the user transfers by hand.
void addExtras(std::vector<Member>& members, const std::string& folder, const DemoProgram& program, bool mac) {
  const std::string name = program.downloadName;
  // On a Mac archive, text items get type TEXT with the given creator; on Windows they get no Mac
  // data and therefore no companion.
  auto text = [mac](const char* creator) { return mac ? std::optional(macData("TEXT", creator)) : std::nullopt; };
  members.push_back({folder + "Anl" + name + ".pdf", demoPdf("Anleitung " + name + " " + program.version),
                     mac ? std::optional(macData("PDF ", "prvw")) : std::nullopt});
  members.push_back({folder + "Bausteine/", "", std::nullopt});
  members.push_back({folder + "Bausteine/Baustein 1.txt", "Arbeitet sorgfältig und zuverlässig.\n", text("ttxt")});
  members.push_back({folder + "Bausteine/Baustein 2.txt", "Beteiligt sich rege am Unterricht.\n", text("ttxt")});
  members.push_back({folder + "Ferien.txt", "Herbstferien 2016: 17.10.2016 - 29.10.2016\n", text("ttxt")});
}

// For a downloadName N, the archive holds the top folder "NMac/", the bundle "NMac/NMac.app/" and
// the extras in that folder.
std::vector<Member> macProgram(const DemoProgram& program) {
  const std::string name = std::string(program.downloadName) + "Mac";
  std::vector<Member> members = {{name + "/", "", std::nullopt}};
  addBundle(members, name + "/", name);
  addExtras(members, name + "/", program, true);
  return members;
}

// No member here carries Mac data, so a Windows archive contains no "__MACOSX/" entries.
std::vector<Member> windowsProgram(const DemoProgram& program) {
  const std::string name = program.downloadName;
  const std::string folder = name + "/";
  std::vector<Member> members = {
      {folder, "", std::nullopt},
      {folder + name + ".exe", "MZ demo program " + name + "\n", std::nullopt},
      {folder + name + " Libs/", "", std::nullopt},
      {folder + name + " Libs/Grafik.dll", "MZ demo library\n", std::nullopt},
      {folder + name + " Libs/Text.dll", "MZ demo library\n", std::nullopt},
  };
  addExtras(members, folder, program, false);
  return members;
}

std::vector<Member> macInstaller() {
  std::vector<Member> members = {{"Velmar-InstallMac/", "", std::nullopt}};
  addBundle(members, "Velmar-InstallMac/", DemoInstaller::kName);
  return members;
}

std::vector<Member> windowsInstaller() {
  return {{"Velmar-Install/", "", std::nullopt},
          {"Velmar-Install/Velmar Install.exe", "MZ demo installer\n", std::nullopt}};
}

// Writes members, each Mac one followed by its AppleDouble companion.
class ArchiveWriter {
 public:
  explicit ArchiveWriter(const std::string& path) : mPath(path) {}

  // Any earlier file at the path is removed first. The method stops at the first member or
  // companion that fails, with error set by failed().
  bool Write(const std::vector<Member>& members, std::string& error) {
    std::filesystem::remove(mPath);
    if (!mArchive.Open(FolderItem(mPath), true)) return failed(error);
    for (const Member& member : members) {
      if (!add(member.path, member.data)) return failed(error);
      if (member.mac && !addCompanion(member.path, MacMetadataStore::Encode(*member.mac))) return failed(error);
    }
    // failed() always returns false, so the result is Close's result, and error is set only when
    // Close fails.
    return mArchive.Close() || failed(error);
  }

 private:
  bool add(const std::string& path, const std::string& data) {
    // A folder is added with no reader and length 0; a positive return from AddItemByStreams
    // counts as success.
    if (path.ends_with('/')) return mArchive.AddItemByStreams(nullptr, 0, nullptr, 0, std::nullopt, path, nullptr, mDate) > 0;
    StringReader reader(data);
    return mArchive.AddItemByStreams(&reader, static_cast<std::uint32_t>(data.size()), nullptr, 0, std::nullopt, path,
                                     nullptr, mDate) > 0;
  }

  // "__MACOSX/" + the member's folder + "._" + its name, after the folder entries of that tree.
  bool addCompanion(const std::string& path, const std::string& appleDouble) {
    // The trailing slash is stripped, so a folder's companion is named after the folder:
    // "NMac/N.app/" gives folder "NMac/" and name "N.app", hence "__MACOSX/NMac/._N.app".
    const std::string plain = path.ends_with('/') ? path.substr(0, path.size() - 1) : path;
    const std::size_t slash = plain.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : plain.substr(0, slash + 1);
    const std::string name = plain.substr(folder.size());
    std::string companionFolder = kCompanionFolder;
    if (!addFolderOnce(companionFolder)) return false;
    // Walks the slash-ended parts of folder: for "A/B/" it adds "__MACOSX/A/" and then
    // "__MACOSX/A/B/", each after its parent.
    for (std::size_t start = 0, end; (end = folder.find('/', start)) != std::string::npos; start = end + 1) {
      companionFolder += folder.substr(start, end + 1 - start);
      if (!addFolderOnce(companionFolder)) return false;
    }
    return add(companionFolder + kCompanionPrefix + name, appleDouble);
  }

  // When insert reports the folder as already seen, the method returns true without adding it, so
  // a companion folder appears once per archive even when many members share it.
  bool addFolderOnce(const std::string& folder) { return !mFolders.insert(folder).second || add(folder, ""); }

  bool failed(std::string& error) {
    error = mPath + ": " + mArchive.ErrorMessage();
    return false;
  }

  std::string mPath;
  ZipArchive mArchive;
  std::set<std::string> mFolders;
  // Set at construction; every entry of this archive gets the same date.
  std::int64_t mDate = demoDate();
};

// Fills the file with xorshift output (shifts 13, 7, 17) from a fixed seed, so each run writes the
// same bytes. Zero bytes leaves an empty file. The loop stops early when the stream fails, and the
// flush result reports that failure.
bool writeNoise(const std::string& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::string chunk(kNoiseChunk, '\0');
  for (std::uint64_t left = bytes; left > 0 && out;) {
    // Fills whole 8-byte words; kNoiseChunk is a multiple of 8, so every byte of the chunk is
    // overwritten on each pass.
    for (std::size_t i = 0; i + 8 <= chunk.size(); i += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      std::memcpy(chunk.data() + i, &state, 8);
    }
    // Only the part still needed is written: 2.5 MiB goes out as 1 MiB, 1 MiB and then 0.5 MiB.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
    out.write(chunk.data(), static_cast<std::streamsize>(count));
    left -= count;
  }
  return static_cast<bool>(out.flush());
}

}  // namespace

DemoArchives::DemoArchives(std::string folder) : mFolder(std::move(folder)) {}

// Each program contributes its Mac and then its Windows archive, and the installer's two archives
// come last. The first failure stops the build with mErrorMessage filled in, and archives already
// written stay on disk.
bool DemoArchives::BuildAll() {
  std::vector<std::pair<std::string, std::vector<Member>>> archives;
  for (const DemoProgram& program : DemoPrograms()) {
    archives.emplace_back(MacArchiveName(program), macProgram(program));
    archives.emplace_back(WindowsArchiveName(program), windowsProgram(program));
  }
  archives.emplace_back(DemoInstaller::kMacArchive, macInstaller());
  archives.emplace_back(DemoInstaller::kWindowsArchive, windowsInstaller());
  for (const auto& [name, members] : archives) {
    // A new ArchiveWriter for each archive, so its set of companion folders starts empty.
    if (!ArchiveWriter(PathOf(name)).Write(members, mErrorMessage)) return false;
  }
  return true;
}

// The noise goes to a temporary "Bench.bin", is added at the root of the archive, and is removed
// afterwards whether or not the build succeeded.
bool DemoArchives::BuildBenchArchive(std::uint64_t bytes) {
  const std::string noise = PathOf("Bench.bin");
  if (!writeNoise(noise, bytes)) {
    mErrorMessage = noise + ": cannot be written";
    return false;
  }
  std::filesystem::remove(PathOf(kBenchArchive));
  ZipArchive archive;
  bool built = archive.Open(FolderItem(PathOf(kBenchArchive)), true) &&
               archive.AddItemToRoot(FolderItem(noise), kNoMacBinary, kStored) > 0 && archive.Close();
  if (!built) mErrorMessage = PathOf(kBenchArchive) + ": " + archive.ErrorMessage();
  std::filesystem::remove(noise);
  return built;
}

}  // namespace velmar::demo
