/*
 * Gives a test its own folder, made by mkdtemp under the system's temporary folder and deleted by
 * the destructor, along with helpers that read and write whole files.
 */
#include "tests/common/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velkarn_test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velkarn-test-XXXXXX").string();
    // mkdtemp fills in the X characters in place, so path_ can be taken only after it succeeds.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // Tests may leave read-only folders behind; give write access back before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
    }
    std::filesystem::remove_all(path_, error);
}

bool WriteFile(const std::string &path, const std::string &content) {
    // Opening replaces an existing file but makes no folders; binary mode keeps the bytes as
    // given.
    std::ofstream out(path, std::ios::binary);
    out << content;
    return static_cast<bool>(out);
}

bool ReadFile(const std::string &path, std::string *content) {
    std::ifstream in(path, std::ios::binary);
    // On a file that cannot be opened, *content keeps its old value.
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    *content = text.str();
    return true;
}

bool FileExists(const std::string &path) { return std::filesystem::exists(path); }

}  // namespace velkarn_test
