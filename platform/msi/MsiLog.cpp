/*
 * Writes Windows Installer style log lines, each ended with CRLF, to a stream made from a
 * descriptor the caller opened. Each Now reads the local time once, so all parts of a line show
 * the same instant. open takes the descriptor in every case: it closes it when fdopen fails, and
 * close() fcloses it after the stop banner. engine, actionStart, actionEnd and property write only
 * in verbose mode, while error and plain write whenever a file is open.
 */
#include "platform/msi/MsiLog.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>

namespace vantu::msi {

namespace {

struct Now {
    std::tm tm{};
    int ms = 0;
    Now() {
        timeval tv{};
        gettimeofday(&tv, nullptr);
        const time_t t = tv.tv_sec;
        localtime_r(&t, &tm);
        // Microseconds become milliseconds, e.g. 123456 gives 123.
        ms = int(tv.tv_usec / 1000);
    }
    std::string date() const {
        char b[48];
        // tm_mon counts from 0 and tm_year from 1900, and month and day are not zero-padded.
        std::snprintf(b, sizeof b, "%d/%d/%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
        return b;
    }
    std::string time() const {
        char b[48];
        std::snprintf(b, sizeof b, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        return b;
    }
    std::string stamp() const {
        char b[48];
        std::snprintf(b, sizeof b, "%02d:%02d:%02d:%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
        return b;
    }
};

std::string ids() {
    char b[48];
    // Only the low byte of each id is kept, e.g. pid 4660 (0x1234) prints as 34.
    std::snprintf(b, sizeof b, "%02X:%02X", unsigned(getpid()) & 0xFF, unsigned(syscall(SYS_gettid)) & 0xFF);
    return b;
}

}  // namespace

MsiLog::~MsiLog() { close(); }

bool MsiLog::open(int fd, bool verbose, const std::string& caller) {
    // Reopening first ends the previous log with its stop banner.
    close();
    if (fd < 0) return false;
    // The "ab" mode only appends; whether earlier content remains depends on how the caller opened
    // fd.
    file_ = ::fdopen(fd, "ab");
    if (!file_) {
        ::close(fd);
        return false;
    }
    verbose_ = verbose;
    const Now now;
    write("=== " + std::string(verbose ? "Verbose logging" : "Logging") + " started: " + now.date() + "  " +
          now.time() + "  Build type: SHIP UNICODE 5.00.7601.00  Calling process: " + caller + " ===");
    return true;
}

void MsiLog::close() {
    if (!file_) return;
    const Now now;
    write("=== Logging stopped: " + now.date() + "  " + now.time() + " ===");
    std::fclose(file_);
    file_ = nullptr;
}

void MsiLog::engine(const std::string& text) {
    if (verbose_) write("MSI (s) (" + ids() + ") [" + Now().stamp() + "]: " + text);
}

void MsiLog::actionStart(const std::string& action) {
    if (verbose_) write("Action start " + Now().time() + ": " + action + ".");
}

void MsiLog::actionEnd(const std::string& action, int returnValue) {
    if (verbose_)
        write("Action ended " + Now().time() + ": " + action + ". Return value " + std::to_string(returnValue) + ".");
}

void MsiLog::property(const std::string& name, const std::string& value) {
    if (verbose_) write("Property(S): " + name + " = " + value);
}

void MsiLog::error(const std::string& text) { write("MSI (s) (" + ids() + ") [" + Now().stamp() + "]: " + text); }

void MsiLog::plain(const std::string& text) { write(text); }

void MsiLog::write(const std::string& line) {
    if (!file_) return;
    std::fputs(line.c_str(), file_);
    std::fputs("\r\n", file_);
}

}  // namespace vantu::msi
