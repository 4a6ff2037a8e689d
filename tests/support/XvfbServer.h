#pragma once
// One Xvfb per test program run: it picks a free display and reports it through -displayfd, and ends with the test
// program however that ends.

#include <sys/types.h>

#include <string>

namespace vantu::test {

class XvfbServer {
public:
    static XvfbServer& get();
    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }  // ":N"
    const std::string& why() const { return why_; }          // why there is none
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

private:
    XvfbServer();
    pid_t pid_ = -1;
    std::string display_;
    std::string why_;
};

}  // namespace vantu::test
