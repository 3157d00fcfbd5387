// Descriptors 0, 1 and 2 made sure at the start: each closed one comes back
// on /dev/null, standard output read-only so that writing it fails, and the
// result names the ones that were closed. Each row runs in a child process,
// whose descriptors the test may close.
#include "standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace {

struct Report {
    unsigned closed = 0;
    int accessMode[3] = {-1, -1, -1};  // O_RDONLY, O_WRONLY, O_RDWR, or -1 when not open
    bool onDevNull[3] = {false, false, false};
    int writeErrno = 0;  // errno of a write to descriptor 1, 0 when it succeeded
    int opened = -1;     // the number a file opened afterwards gets
};

Report runInChild(unsigned close) {
    int channel[2];
    if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
    // Out of the way of the numbers under test.
    const int report = ::fcntl(channel[1], F_DUPFD, 100);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        for (int fd = 0; fd <= 2; ++fd)
            if (close & (1u << fd)) ::close(fd);
        Report r;
        r.closed = zorvi::ensureStandardDescriptors();
        struct stat null;
        ::stat("/dev/null", &null);
        for (int fd = 0; fd <= 2; ++fd) {
            const int flags = ::fcntl(fd, F_GETFL);
            r.accessMode[fd] = flags < 0 ? -1 : (flags & O_ACCMODE);
            struct stat st;
            r.onDevNull[fd] = ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == null.st_rdev;
        }
        if (close & zorvi::kClosedStdout) r.writeErrno = ::write(1, "x", 1) < 0 ? errno : 0;
        r.opened = ::open("/dev/null", O_RDONLY);
        (void)!::write(report, &r, sizeof r);
        _exit(0);
    }
    ::close(channel[1]);
    ::close(report);
    Report r;
    const ssize_t n = ::read(channel[0], &r, sizeof r);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(n, static_cast<ssize_t>(sizeof r));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return r;
}

TEST(StandardDescriptors, ClosedOnesComeBackOnDevNull) {
    const unsigned rows[] = {
        0,
        zorvi::kClosedStdin,
        zorvi::kClosedStdout,
        zorvi::kClosedStderr,
        zorvi::kClosedStdout | zorvi::kClosedStderr,
        zorvi::kClosedStdin | zorvi::kClosedStdout | zorvi::kClosedStderr,
    };
    const int modeWhenClosed[3] = {O_RDONLY, O_RDONLY, O_WRONLY};
    for (unsigned close : rows) {
        SCOPED_TRACE("closed " + std::to_string(close));
        const Report r = runInChild(close);
        EXPECT_EQ(r.closed, close);
        for (int fd = 0; fd <= 2; ++fd) {
            SCOPED_TRACE("descriptor " + std::to_string(fd));
            EXPECT_NE(r.accessMode[fd], -1);
            if (close & (1u << fd)) {
                EXPECT_TRUE(r.onDevNull[fd]);
                EXPECT_EQ(r.accessMode[fd], modeWhenClosed[fd]);
            }
        }
        if (close & zorvi::kClosedStdout) {
            EXPECT_EQ(r.writeErrno, EBADF);
        }
        // The next file opened takes none of the three numbers.
        EXPECT_GT(r.opened, 2);
    }
}

}  // namespace
