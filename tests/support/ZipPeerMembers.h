#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/ZipArchiveTestSupport.h"

namespace velmar::testing {

// A member as Python's zipfile reads it.
struct PeerMember {
  std::uint64_t size = 0;
  int method = -1;
  int flags = 0;
  // Deflated members: whether the stored bytes are exactly one raw deflate
  // stream, with nothing (such as a gzip trailer) behind it.
  std::string exactDeflate;
  std::string bytes;
};

// Python's view of an archive: testzip() must pass, then every member is
// read. Keyed by name.
inline std::map<std::string, PeerMember> pythonMembers(const std::string& file) {
  const ToolResult run = runTool("python3 - '" + file + "' 2>&1 <<'PYEOF'\n" + R"py(
import struct, sys, zipfile, zlib
path = sys.argv[1]
raw = open(path, 'rb').read()
with zipfile.ZipFile(path) as z:
    bad = z.testzip()
    print('TESTZIP', 'ok' if bad is None else bad, sep='\t')
    for i in z.infolist():
        exact = '-'
        if i.compress_type == zipfile.ZIP_DEFLATED:
            n, m = struct.unpack('<HH', raw[i.header_offset + 26:i.header_offset + 30])
            start = i.header_offset + 30 + n + m
            d = zlib.decompressobj(-15)
            d.decompress(raw[start:start + i.compress_size])
            exact = 'yes' if d.eof and not d.unused_data else 'no'
        print('M', i.filename, i.file_size, i.compress_type, i.flag_bits, exact, z.read(i).hex(), sep='\t')
)py" + "PYEOF\n");
  EXPECT_EQ(run.status, 0) << run.output;
  std::map<std::string, PeerMember> members;
  std::istringstream lines(run.output);
  std::string line;
  EXPECT_TRUE(std::getline(lines, line) && line == "TESTZIP\tok") << run.output;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string tag, name, hex;
    PeerMember member;
    std::getline(fields, tag, '\t');
    std::getline(fields, name, '\t');
    fields >> member.size >> member.method >> member.flags >> member.exactDeflate >> hex;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      member.bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    members[name] = member;
  }
  return members;
}

// Info-ZIP's unzip -t over the whole archive.
inline void expectUnzipTestPasses(const std::string& file) {
  const ToolResult test = runTool("unzip -t '" + file + "'");
  EXPECT_EQ(test.status, 0) << test.output;
}

// The bytes unzip extracts for one member (its messages left out) and its exit status.
inline ToolResult unzipMember(const std::string& file, const std::string& name) {
  return runTool("(unzip -p '" + file + "' '" + name + "' 2>/dev/null)");
}

// A little-endian value of size bytes at offset.
inline std::uint32_t leValue(const std::string& bytes, std::size_t offset, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
  return value;
}

// Walks the central directory of an archive without a comment and checks
// that the members lie back to back from offset 0 up to the directory: each
// local header, data and data descriptor (when flagged) is followed at once
// by the next member, so nothing such as a gzip trailer is left between
// them. Members sharing one local header count once.
inline void expectMembersBackToBack(const std::string& bytes) {
  ASSERT_GE(bytes.size(), 22u);
  const std::size_t end = bytes.size() - 22;
  ASSERT_EQ(leValue(bytes, end, 4), 0x06054B50u);
  const std::uint32_t count = leValue(bytes, end + 10, 2);
  const std::uint32_t directory = leValue(bytes, end + 16, 4);
  std::vector<std::uint32_t> offsets;
  std::map<std::uint32_t, std::uint64_t> memberEnds;
  std::size_t at = directory;
  for (std::uint32_t i = 0; i < count; ++i) {
    ASSERT_EQ(leValue(bytes, at, 4), 0x02014B50u);
    const std::uint32_t compressed = leValue(bytes, at + 20, 4);
    const std::uint32_t offset = leValue(bytes, at + 42, 4);
    ASSERT_EQ(leValue(bytes, offset, 4), 0x04034B50u);
    const std::uint32_t localFlags = leValue(bytes, offset + 6, 2);
    const std::uint64_t dataEnd = std::uint64_t{offset} + 30 + leValue(bytes, offset + 26, 2) +
                                  leValue(bytes, offset + 28, 2) + compressed;
    memberEnds[offset] = dataEnd + ((localFlags & 8) != 0 ? 16 : 0);
    if ((localFlags & 8) != 0) {
      EXPECT_EQ(leValue(bytes, dataEnd, 4), 0x08074B50u);
    }
    at += 46 + leValue(bytes, at + 28, 2) + leValue(bytes, at + 30, 2) + leValue(bytes, at + 32, 2);
  }
  std::uint64_t expected = 0;
  for (const auto& [offset, memberEnd] : memberEnds) {
    EXPECT_EQ(offset, expected) << "gap before the member at " << offset;
    expected = memberEnd;
  }
  EXPECT_EQ(expected, directory) << "gap before the central directory";
}

}  // namespace velmar::testing
