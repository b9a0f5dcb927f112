// The choices a folder tree's extraction takes, by name.
#pragma once

namespace velmar {

struct ZipExtractOptions {
  // What a member that fails part way leaves at its destination.
  enum class PartialOutput {
    Remove,  // nothing: a file that is there is whole
    Keep,    // the bytes written up to the failure (never after an abort)
  };

  // Resource forks, type, creator and Finder flags come along.
  bool withMacData = true;
  PartialOutput partialOutput = PartialOutput::Remove;
};

}  // namespace velmar
