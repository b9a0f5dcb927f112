// Archives whose members overlap, in the shapes zip bombs take, and the shape the package itself shares data in.
#pragma once

#include <string>

namespace velmar::testing {

// Every member's data runs on over the members after it, as when each one
// quotes the next one's local header (the construction of Fifield's bombs).
std::string quotingMembers();
// Three records for the data at the first local header, named longer and
// shorter than the original; with flagCopies the copies are flagged as
// AddFakeDuplicate flags them, else none is.
std::string recordsSharingOneMember(bool flagCopies);
// The last member's stored data takes in the central directory.
std::string storedOverTheDirectory();

}  // namespace velmar::testing
