// A file descriptor closed when its owner goes.
#pragma once

#include <unistd.h>

namespace ardo {

struct UniqueFd {
    explicit UniqueFd(int descriptor)
        : fd(descriptor) {}
    int fd;
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace ardo
