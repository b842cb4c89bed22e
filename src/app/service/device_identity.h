// The identifiers the service knows this machine by, derived on the machine itself:
// a persistent user identifier (salted MD5 of the Ethernet address, or of a random
// UUID when none can be read) and a device identifier (the user identifier under
// AES-128-GCM, base64), plus a description of the computer.
//
// The Ethernet address comes from /sys/class/net: of the interfaces of type Ethernet
// (ARPHRD_ETHER, which includes Wi-Fi) with a non-zero address, those backed by a
// physical device are preferred, and among them the lowest interface index wins.
// That is the machine's first built-in adapter, as stable as the platform allows and
// read without running a command. Virtual interfaces (bridges, veth, tunnels) count
// only where no physical one exists, as in containers.
//
// The salt, pass phrase and nonce suffix are build settings (IDENTIFIER_SALT,
// ENCRYPTION_PASS_PHRASE, NONCE_SUFFIX).
#pragma once

#include <QByteArray>
#include <QString>

namespace ardo {

// The preference key of the stored user identifier.
inline constexpr char kUserIdKey[] = "nimbrel_user_id";

// The primary Ethernet address as lowercase hexadecimal pairs joined by ":", or ""
// when none can be read. sysNetRoot lets tests stand in a tree of their own.
QString getMacAddress(const QString &sysNetRoot = QStringLiteral("/sys/class/net"));

// The address in the text of an interface's "address" file; "" when there is none.
QString parseHardwareAddress(const QString &text);

// calculateMd5 of the Ethernet address, or of a fresh random UUID (with dashes)
// when there is none.
QString getRawDeviceID(const QString &sysNetRoot = QStringLiteral("/sys/class/net"));

// "" for "", else the lowercase hexadecimal MD5 of the text's UTF-8 bytes followed
// by the identifier salt.
QString calculateMd5(const QString &text);

// The stored user identifier; on first use a new one, stored under kUserIdKey.
QString getUserID();

// base64 of aesGcmEncrypt(getUserID(), version() + nonce suffix).
QString getDeviceUniqueId();

// AES-128-GCM of the plain text's UTF-8 bytes with the key from the pass phrase and
// the 12-byte nonce from hashToUint8List(nonceSeed, 12); no associated data. The
// result is the ciphertext followed by the 16-byte tag. Throws APPException when the
// cipher cannot run.
QByteArray aesGcmEncrypt(const QString &plainText, const QString &nonceSeed);

// The first n bytes (at most 32) of the SHA-256 digest of the text's UTF-8 bytes.
QByteArray hashToUint8List(const QString &text, int n);

// "<host name>(<model>)"; the model is the DMI product name, "Unknown" when it
// cannot be read.
QString getDeviceInfo(const QString &productNameFile = QStringLiteral("/sys/class/dmi/id/product_name"));

// The start-up log line: the description and a shortened device identifier (the
// identifier stands for the user at the service, so it is not written out whole).
void logDeviceIdentity();

} // namespace ardo
