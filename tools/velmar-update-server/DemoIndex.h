#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace velmar::demo {

class DemoArchives;

// The demo update index: every key the installer reads, for the five programs
// and the installer itself, with a "sha256" + URL key beside each archive
// address. Addresses are written at request time below the URL the index was
// asked through, so a fault in that URL reaches the archives too. Safe to
// change from one thread while others serve it.
class DemoIndex {
 public:
  // Checksums are taken from the archives as they are now.
  explicit DemoIndex(const DemoArchives& archives);

  // Sets a key's value (a new key goes last); an address key takes an archive name.
  void Set(const std::string& key, const std::string& value);
  void Remove(const std::string& key);
  // The index text, archive addresses as archiveBaseUrl + archive name.
  std::string Text(const std::string& archiveBaseUrl) const;

 private:
  struct Entry {
    std::string key;
    std::string value;
    bool archiveAddress;  // the value is an archive name
  };

  void add(const std::string& key, const std::string& value, bool archiveAddress = false);
  void addArchive(const std::string& urlKey, const std::string& archiveName, const DemoArchives& archives);

  mutable std::mutex mMutex;
  std::vector<Entry> mEntries;
};

}  // namespace velmar::demo
