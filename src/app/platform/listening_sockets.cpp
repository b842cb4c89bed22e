/*
 * Asks the kernel for listening TCP sockets, first IPv4 and then IPv6, over one netlink socket,
 * and keeps those on the wanted port that accept loopback connections. Each dump is read to its
 * end marker before the next request goes out, so the replies of the two families do not mix. Both
 * append to one list, which is returned only if both succeed: an empty list means no such
 * listener, nullopt an unknown answer.
 */
#include "platform/listening_sockets.h"

#include "platform/unique_fd.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstring>

namespace ardo::listener {

namespace {

constexpr unsigned kTcpListen = 10; // the kernel's TCP_LISTEN state

bool takesLoopback(const inet_diag_msg &socket) {
    const auto *words = socket.id.idiag_src; // four 32-bit words, network order
    if (socket.idiag_family == AF_INET)
        return words[0] == htonl(INADDR_LOOPBACK) || words[0] == 0;
    const bool mapped = words[0] == 0 && words[1] == 0 && words[2] == htonl(0xFFFF);
    const bool any = words[0] == 0 && words[1] == 0 && words[2] == 0 && words[3] == 0;
    return any || (mapped && (words[3] == htonl(INADDR_LOOPBACK) || words[3] == 0));
}

// The dump of one address family over the netlink socket `fd`; false when it could not
// be read to its end.
bool dump(int fd, int family, quint16 port, QList<Listener> &found) {
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = std::uint8_t(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    // A bit mask indexed by state: 1 << 10 is 0x400, which selects listeners alone.
    message.request.idiag_states = 1U << kTcpListen;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr *>(&kernel),
                 sizeof kernel) != ssize_t(sizeof message))
        return false;
    // A dump datagram is at most 32 KiB.
    std::array<char, 32768> buffer{};
    for (;;) {
        sockaddr_nl from{};
        socklen_t fromSize = sizeof from;
        const ssize_t got =
            ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr *>(&from), &fromSize);
        // Only the kernel (port 0) answers for the socket tables.
        if (got <= 0 || from.nl_pid != 0)
            return false;
        // The messages one after another, each aligned to four bytes.
        for (std::size_t at = 0; at + sizeof(nlmsghdr) <= std::size_t(got);) {
            nlmsghdr h{};
            std::memcpy(&h, buffer.data() + at, sizeof h);
            // A length of 0 would keep `at` from advancing, and one past `got` would reach bytes
            // this datagram did not fill.
            if (h.nlmsg_len < sizeof h || at + h.nlmsg_len > std::size_t(got))
                return false;
            if (h.nlmsg_type == NLMSG_DONE)
                return true;
            if (h.nlmsg_type == NLMSG_ERROR || h.nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                return false;
            inet_diag_msg socket{};
            std::memcpy(&socket, buffer.data() + at + NLMSG_HDRLEN, sizeof socket);
            // The request names no port, so listeners on other ports arrive too and are dropped
            // here.
            if (socket.idiag_state == kTcpListen && ntohs(socket.id.idiag_sport) == port &&
                takesLoopback(socket))
                found << Listener{qint64(socket.idiag_uid), quint64(socket.idiag_inode)};
            // nlmsg_len leaves out the padding: a length of 85 advances by 88.
            at += NLMSG_ALIGN(h.nlmsg_len);
        }
    }
}

} // namespace

std::optional<QList<Listener>> kernelListenersOn(quint16 port) {
    const UniqueFd netlink(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    QList<Listener> found;
    if (netlink.fd < 0 || !dump(netlink.fd, AF_INET, port, found) || !dump(netlink.fd, AF_INET6, port, found))
        return std::nullopt;
    return found;
}

} // namespace ardo::listener
