// A stand-in for the system's /usr/bin/pkexec in tests, for an ordinary user's TUN
// start: the test installs it setuid root on a tmpfs laid over /usr/bin in a private
// mount namespace, and it does what pkexec does once the user has agreed: it runs its
// arguments as root, with a clean environment and PKEXEC_UID naming the user who asked.
// Like the polkit actions it stands for, it runs nothing but setpriv (a build tree's
// start) or the installed package's TUN start helper. What it runs goes to its
// standard error first, which the front-end keeps in the core's log.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char *argv[]) {
    // pkexec's own answer when the action is not authorised.
    constexpr int kNotAuthorised = 127;
    if (argc < 2)
        return kNotAuthorised;
    char asked[PATH_MAX];
    if (!realpath(argv[1], asked) || (std::strcmp(asked, "/usr/bin/setpriv") != 0 &&
                                      std::strcmp(asked, "/usr/lib/ardo-vpn/tun-start") != 0)) {
        std::fprintf(stderr, "pkexec stand-in: only setpriv or tun-start may be run, not %s\n", argv[1]);
        return kNotAuthorised;
    }
    const std::string user = "PKEXEC_UID=" + std::to_string(getuid());
    if (setgid(0) != 0 || setuid(0) != 0) {
        std::perror("pkexec stand-in: not installed setuid root");
        return kNotAuthorised;
    }
    std::string record = "pkexec stand-in: runs";
    for (int i = 1; i < argc; ++i)
        record += std::string(" ") + argv[i];
    std::fprintf(stderr, "%s\n", record.c_str());
    std::fflush(stderr);
    char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
    char *environment[] = {path, const_cast<char *>(user.c_str()), nullptr};
    execve(asked, argv + 1, environment);
    std::perror("pkexec stand-in: exec");
    return kNotAuthorised;
}
