// A fresh temporary folder, removed with everything in it at the end of the test.
#pragma once

#include <string>

namespace velkarn_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &Path() const { return path_; }
    // Path of a name inside the folder.
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Small file helpers for fixtures.
bool WriteFile(const std::string &path, const std::string &content);
bool ReadFile(const std::string &path, std::string *content);
bool FileExists(const std::string &path);

}  // namespace velkarn_test
