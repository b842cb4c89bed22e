// The packaged layout (make package): the program and ardoctl in /usr/bin, the pinned
// core in /usr/lib/ardo-vpn, owned by root, group kTunGroup, mode 0750, with
// CAP_NET_ADMIN as a file capability, so that members of kTunGroup start TUN without
// a prompt. A program whose own executable lives in /usr/bin is an installed one: it
// runs that core only, whatever ARDO_CORE_PATH or the build tree hold.
// No includes: the root-run helper (tun_start.cpp) reads it too.
#pragma once

namespace ardo::settings {

inline constexpr char kInstalledCore[] = "/usr/lib/ardo-vpn/sing-box";
// Run by pkexec for users outside kTunGroup; the polkit action names this program.
inline constexpr char kInstalledTunStart[] = "/usr/lib/ardo-vpn/tun-start";
// The system group whose members may execute the installed core.
inline constexpr char kTunGroup[] = "ardo-vpn";

} // namespace ardo::settings
