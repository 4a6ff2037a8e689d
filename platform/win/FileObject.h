#pragma once

// The kernel object behind a file HANDLE: an open host file descriptor with the access it was opened for, and for a
// file removed on close, its host path.

#include <string>

#include "platform/win/KernelObject.h"

namespace vantu::win {

class FileObject final : public KernelObject {
public:
    FileObject(int fd, bool canRead, bool canWrite, std::string hostPath, bool deleteOnClose)
        : fd_(fd),
          canRead_(canRead),
          canWrite_(canWrite),
          hostPath_(std::move(hostPath)),
          deleteOnClose_(deleteOnClose) {}
    ~FileObject() override;
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    // A file handle is always signalled.
    DWORD wait(DWORD) override { return 0; }

    int fd() const { return fd_; }
    bool canRead() const { return canRead_; }
    bool canWrite() const { return canWrite_; }

private:
    int fd_;
    bool canRead_;
    bool canWrite_;
    std::string hostPath_;
    bool deleteOnClose_;
};

}  // namespace vantu::win
