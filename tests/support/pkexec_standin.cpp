// A stand-in for the system's pkexec in tests, for an ordinary user's TUN start: the
// test installs it setuid root on a tmpfs that only a private mount namespace sees, and
// it does what pkexec does once the user has agreed: it runs its arguments as root,
// with a clean environment. Like the polkit action it stands for, it runs nothing but
// setpriv.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char *argv[]) {
    // pkexec's own answer when the action is not authorised.
    constexpr int kNotAuthorised = 127;
    if (argc < 2)
        return kNotAuthorised;
    char asked[PATH_MAX];
    char setpriv[PATH_MAX];
    if (!realpath(argv[1], asked) || !realpath("/usr/bin/setpriv", setpriv) ||
        std::strcmp(asked, setpriv) != 0) {
        std::fprintf(stderr, "pkexec stand-in: only setpriv may be run, not %s\n", argv[1]);
        return kNotAuthorised;
    }
    if (setgid(0) != 0 || setuid(0) != 0) {
        std::perror("pkexec stand-in: not installed setuid root");
        return kNotAuthorised;
    }
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char *environment[] = {path, nullptr};
    execve(setpriv, argv + 1, environment);
    std::perror("pkexec stand-in: setpriv");
    return kNotAuthorised;
}
