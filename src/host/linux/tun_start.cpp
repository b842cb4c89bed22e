// The installed package's TUN start for a user outside the ardo-vpn group, run as root
// by pkexec once the system has authorised it (the package's polkit action names this
// program and nothing else). It runs the installed core, with fixed arguments, as the
// user who asked, adding only the group that may execute the core; the core's own file
// capability then gives it CAP_NET_ADMIN and nothing more. The only argument is the
// core's state folder, which the core then opens with that user's rights.
//
// Kept free of Qt and of the program's libraries: it runs as root.
#include "settings/install_layout.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// pkexec's own answer when a program may not be run, so the front-end reports a refusal.
constexpr int kRefused = 127;

int refuse(const char *why) {
    std::fprintf(stderr, "tun-start: %s\n", why);
    return kRefused;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 2 || argv[1][0] != '/')
        return refuse("usage: tun-start STATE-FOLDER (an absolute path)");
    const char *uidText = std::getenv("PKEXEC_UID");
    if (geteuid() != 0 || !uidText || !*uidText)
        return refuse("to be run by pkexec");
    char *end = nullptr;
    errno = 0;
    const unsigned long uidValue = std::strtoul(uidText, &end, 10);
    if (errno != 0 || *end != '\0' || uidValue > 0xfffffffeUL)
        return refuse("PKEXEC_UID is not a user id");
    const auto uid = uid_t(uidValue);
    const passwd *user = getpwuid(uid);
    const group *tunGroup = getgrnam(ardo::settings::kTunGroup);
    if (!user || !tunGroup)
        return refuse("the user or the ardo-vpn group is unknown");
    const gid_t gid = user->pw_gid;
    const gid_t extra = tunGroup->gr_gid;

    // The user's own groups, as at a login, and the one that may execute the core.
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    while (getgrouplist(user->pw_name, gid, groups.data(), &count) < 0)
        groups.resize(std::size_t(count));
    groups.resize(std::size_t(count));
    groups.push_back(extra);
    if (setgroups(groups.size(), groups.data()) != 0 || setresgid(gid, gid, gid) != 0 ||
        setresuid(uid, uid, uid) != 0)
        return refuse(std::strerror(errno));

    char run[] = "run", config[] = "-c", stdinArg[] = "stdin", dirFlag[] = "-D", colour[] = "--disable-color";
    char core[sizeof ardo::settings::kInstalledCore];
    std::memcpy(core, ardo::settings::kInstalledCore, sizeof core);
    char *args[] = {core, run, config, stdinArg, dirFlag, argv[1], colour, nullptr};
    execve(core, args, environ);
    return refuse(std::strerror(errno));
}
