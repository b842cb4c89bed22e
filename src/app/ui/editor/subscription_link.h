// Subscription links handed to the program by the desktop:
//   sing-box://import-remote-profile?url=<address>#<name>
//   clash://install-config?url=<address>#<name>
#pragma once

#include <QString>

#include <optional>

namespace ardo {

struct SubscriptionLink {
    QString address; // the decoded "url" parameter; empty when absent
    QString name;    // the fragment, only for the two forms above
    bool operator==(const SubscriptionLink &) const = default;
};

// True for text that names one of the link schemes, so that a launch argument is
// treated as a link (and reported when it does not parse) rather than ignored.
bool looksLikeSubscriptionLink(const QString &text);

// The address and name of a link; nothing when the text is not a well-formed URI.
std::optional<SubscriptionLink> parseSubscriptionLink(const QString &text);

// What the shell does with a received link: switches to the Profiles page and opens
// the editor in quick-add mode, or shows "can not parse: <link>" as an error.
void importSubscriptionLink(const QString &text);

} // namespace ardo
