#pragma once

// A full disk for the test's process, without root: while the object lives, no file of the process can grow past
// `bytes` (RLIMIT_FSIZE); writes beyond fail with EFBIG instead of raising SIGXFSZ. The previous limit and signal
// disposition come back afterwards.

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace vantu::test {

class DiskLimit {
public:
    explicit DiskLimit(uint64_t bytes);
    ~DiskLimit();
    DiskLimit(const DiskLimit&) = delete;
    DiskLimit& operator=(const DiskLimit&) = delete;

private:
    rlimit previous_{};
    struct sigaction previousAction_ {};
};

}  // namespace vantu::test
