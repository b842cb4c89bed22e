/*
 * Derives a stable identifier for this machine and the encrypted text made from it. The identifier
 * starts as a salted hash of a network adapter's address, or of a random UUID when none is
 * readable, and is kept in the preference store, which later calls consult first.
 * getDeviceUniqueId encrypts that identifier with a key and a nonce that are both cut from SHA-256
 * digests. Logging the identity runs the whole chain, so it can also be what creates and stores
 * the identifier.
 */
#include "service/device_identity.h"

#include "base/constants.h"
#include "base/logger.h"
#include "base/types.h"
#include "platform/preference_store.h"
#include "settings/build_settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

namespace ardo {

namespace {

constexpr int kTagLength = 16;
constexpr int kNonceLength = 12;
constexpr int kKeyLength = 16;

// An unreadable file and a blank one both give an empty string, which callers treat as no value.
// The limit is in bytes.
QString readTrimmed(const QString &path, qint64 limit = 4096) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(limit)).trimmed();
}

struct Candidate {
    bool physical;
    qint64 index;
    QString address;
};

} // namespace

QString parseHardwareAddress(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^\\s*([0-9a-fA-F:]+)\\s*$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    // Lower case matters because the address is hashed: the same adapter written in capitals would
    // otherwise yield another identifier.
    QString address = match.captured(1).toLower();
    // An all-zero address is what interfaces without hardware report.
    if (address.count(QLatin1Char('0')) + address.count(QLatin1Char(':')) == address.size())
        return {};
    return address;
}

QString getMacAddress(const QString &sysNetRoot) {
    std::optional<Candidate> best;
    const QDir root(sysNetRoot);
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString dir = root.filePath(name);
        // ARPHRD_ETHER: wired and wireless adapters alike.
        if (readTrimmed(dir + QStringLiteral("/type")) != QLatin1String("1"))
            continue;
        const QString address = parseHardwareAddress(readTrimmed(dir + QStringLiteral("/address")));
        if (address.isEmpty())
            continue;
        bool ok = false;
        const qint64 index = readTrimmed(dir + QStringLiteral("/ifindex")).toLongLong(&ok);
        // Interfaces with a "device" entry beat those without one, and the lowest index decides
        // among equals. A physical adapter with index 2 therefore wins over a virtual bridge with
        // index 1. An unreadable index becomes LLONG_MAX and sorts last; on a tie the earlier
        // entry stays.
        Candidate c{QFileInfo::exists(dir + QStringLiteral("/device")), ok ? index : LLONG_MAX, address};
        if (!best || (c.physical && !best->physical) ||
            (c.physical == best->physical && c.index < best->index))
            best = c;
    }
    return best ? best->address : QString();
}

QString calculateMd5(const QString &text) {
    // Empty input stays empty; otherwise the salt alone would be hashed into a plausible
    // identifier shared by many machines.
    if (text.isEmpty())
        return {};
    const QByteArray salted = text.toUtf8() + settings::value(QStringLiteral("IDENTIFIER_SALT")).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(salted, QCryptographicHash::Md5).toHex());
}

QString getRawDeviceID(const QString &sysNetRoot) {
    const QString mac = getMacAddress(sysNetRoot);
    if (!mac.isEmpty())
        return calculateMd5(mac);
    logInfo() << "no Ethernet address readable; the user identifier comes from a random UUID";
    return calculateMd5(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

QString getUserID() {
    auto &store = PreferenceStore::instance();
    const QString key = QString::fromLatin1(kUserIdKey);
    // The stored value takes precedence, so replacing a network adapter does not change the
    // identifier.
    if (const auto stored = store.getString(key))
        return *stored;
    QString id = getRawDeviceID();
    // A failed write is only logged. An address gives the same hash next time, but the UUID
    // fallback gives a new identifier on each call until a write succeeds.
    if (!store.setString(key, id))
        logError() << "the user identifier could not be stored";
    return id;
}

QByteArray hashToUint8List(const QString &text, int n) {
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    // SHA-256 yields 32 bytes, so a request for 50 returns 32 and a negative one returns none.
    return digest.left(std::clamp(n, 0, int(digest.size())));
}

QByteArray aesGcmEncrypt(const QString &plainText, const QString &nonceSeed) {
    // key and nonce are named variables because the raw pointers taken below need their bytes
    // until encryption ends.
    const QByteArray key =
        hashToUint8List(settings::value(QStringLiteral("ENCRYPTION_PASS_PHRASE")), kKeyLength);
    const QByteArray nonce = hashToUint8List(nonceSeed, kNonceLength);
    const QByteArray plain = plainText.toUtf8();

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *iv = reinterpret_cast<const unsigned char *>(nonce.constData());
    // The result is the ciphertext followed by the 16-byte tag; the nonce is not included. A
    // 32-character identifier gives 48 bytes, or 64 characters of Base64.
    QByteArray out(plain.size() + kTagLength, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    int written = 0, final = 0;
    // The order is fixed by OpenSSL: choose the cipher, set the nonce length, then supply key and
    // nonce, and fetch the tag only after the final step. The chain stops at the first failure,
    // including a null context.
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, iv) == 1 &&
        EVP_EncryptUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char *>(plain.constData()),
                          int(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), o + written, &final) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, o + written + final) == 1;
    if (!ok)
        throw APPException(QStringLiteral("AES-GCM encryption failed"));
    out.truncate(written + final + kTagLength);
    return out;
}

QString getDeviceUniqueId() {
    // The version is part of the seed, so the text can change with an update while the stored
    // identifier stays the same.
    const QString seed = version() + settings::value(QStringLiteral("NONCE_SUFFIX"));
    return QString::fromLatin1(aesGcmEncrypt(getUserID(), seed).toBase64());
}

QString getDeviceInfo(const QString &productNameFile) {
    QString model = readTrimmed(productNameFile, 256);
    if (model.isEmpty())
        model = QStringLiteral("Unknown");
    return QSysInfo::machineHostName() + QLatin1Char('(') + model + QLatin1Char(')');
}

void logDeviceIdentity() {
    // Encryption failures end here as a log entry, so the caller does not have to handle them.
    // Only the first six characters are written to the log.
    try {
        const QString id = getDeviceUniqueId();
        logInfo() << getDeviceInfo() + QStringLiteral("\n") + id.left(6) + QStringLiteral("...");
    } catch (const std::exception &e) {
        logError() << "device identity:" << exceptionText(e);
    }
}

} // namespace ardo
