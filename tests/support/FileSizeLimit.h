// A write cut short midway, for the tests of the settings file's write: the process's file size
// limit (RLIMIT_FSIZE) lowered, with SIGXFSZ ignored so that a write past it fails with EFBIG
// after the bytes that fit, and put back whatever way the test ends. POSIX only.
#pragma once

#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    FileSizeLimit() = default;
    Q_DISABLE_COPY_MOVE(FileSizeLimit)
    ~FileSizeLimit() { restore(); }
    // No file may grow past `bytes` until restore(); false when the limit cannot be set.
    bool lower(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &saved_) != 0)
            return false;
        struct rlimit small = saved_;
        small.rlim_cur = bytes;
        lowered_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
        return lowered_;
    }
    void restore() {
        if (lowered_)
            setrlimit(RLIMIT_FSIZE, &saved_);
        lowered_ = false;
    }

private:
    struct rlimit saved_ {};
    bool lowered_ = false;
};
