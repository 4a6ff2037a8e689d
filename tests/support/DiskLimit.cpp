/*
 * Lowers this process's soft file-size limit while the object lives and puts back the old limit
 * and SIGXFSZ handling when it ends. SIGXFSZ is ignored before the limit changes, and the limit is
 * restored before the old handler returns.
 */
#include "tests/support/DiskLimit.h"

#include <stdexcept>

namespace vantu::test {

DiskLimit::DiskLimit(uint64_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previousAction_);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Only the soft limit changes; the hard limit stays as it was, and asking above it makes
    // setrlimit fail and throw.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("cannot limit the file size");
}

// The limit is restored first, so no write can cross it once the default SIGXFSZ handling is back.
DiskLimit::~DiskLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::sigaction(SIGXFSZ, &previousAction_, nullptr);
}

}  // namespace vantu::test
