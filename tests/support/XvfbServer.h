#pragma once
// An Xvfb of the tests': it picks a free display and reports it through -displayfd, and ends with its object or with
// the test program, however that ends. Like the servers users have, it resets when its last client goes.

#include <sys/types.h>

#include <string>

namespace vantu::test {

class XvfbServer {
public:
    // The one server of the test program.
    static XvfbServer& get();
    // A server of a test's own, of that screen size ("1024x768x24").
    explicit XvfbServer(const std::string& screen);
    // Ends the server at once, as a display that goes away does.
    void kill();
    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }  // ":N"
    const std::string& why() const { return why_; }          // why there is none
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string why_;
};

}  // namespace vantu::test
