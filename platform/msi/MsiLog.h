#pragma once

#include <cstdio>
#include <string>

namespace vantu::msi {

// A Windows Installer log file. Verbose lines are written only in verbose mode; errors and the start and stop
// banners always. Nothing is written when no file is open.
class MsiLog {
public:
    MsiLog() = default;
    MsiLog(const MsiLog&) = delete;
    MsiLog& operator=(const MsiLog&) = delete;
    ~MsiLog();

    // Opens (append or overwrite) the log at a Linux path; false when it cannot be created.
    // Takes the descriptor of the log file, opened by the caller for writing (appending or truncated).
    bool open(int fd, bool verbose, const std::string& caller);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    bool verbose() const { return verbose_; }

    // "MSI (s) (pid:tid) [hh:mm:ss:mmm]: text"
    void engine(const std::string& text);
    void actionStart(const std::string& action);
    void actionEnd(const std::string& action, int returnValue);
    void property(const std::string& name, const std::string& value);
    // Written in every mode.
    void error(const std::string& text);
    void plain(const std::string& text);

private:
    void write(const std::string& line);

    std::FILE* file_ = nullptr;
    bool verbose_ = false;
};

}  // namespace vantu::msi
