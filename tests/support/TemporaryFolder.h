#pragma once

// A fresh folder under the temporary directory ($TMPDIR, else /tmp) for one test, removed with everything in it
// when the object goes, so a test run leaves nothing behind.

#include <string>

namespace vantu::test {

class TemporaryFolder {
public:
    // prefix: the start of the folder's name ("vantu-tool" -> /tmp/vantu-tool-XXXXXX).
    explicit TemporaryFolder(const std::string& prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }

    // The temporary directory itself.
    static std::string base();

private:
    std::string path_;
};

}  // namespace vantu::test
