// The device identity: digests, the AES-GCM device identifier (checked by decrypting
// it with OpenSSL), user identifier persistence, the Ethernet address and the
// description.
#include "base/constants.h"
#include "platform/preference_store.h"
#include "service/device_identity.h"
#include "support/temp_state.h"

#include <QDir>
#include <QHostInfo>
#include <QSysInfo>
#include <QtTest>

#include <openssl/evp.h>

using namespace ardo;

namespace {

// Independent AES-128-GCM decryption of ciphertext||tag; nullopt when the tag fails.
std::optional<QByteArray> decrypt(const QByteArray &sealed, const QByteArray &key, const QByteArray &nonce) {
    // The last 16 bytes are the tag. Anything shorter cannot be split and is reported like a
    // failed check; exactly 16 bytes is valid and stands for an empty text.
    if (sealed.size() < 16)
        return std::nullopt;
    const QByteArray cipher = sealed.left(sealed.size() - 16);
    QByteArray tag = sealed.right(16);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    QByteArray plain(cipher.size() + 16, '\0');
    int n = 0, fin = 0;
    const auto u = [](const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.constData()); };
    // The order matters to OpenSSL: the cipher is chosen first, then the nonce length, then key
    // and nonce, then the data, and the tag is set before the final call. That last call returns 1
    // just when the tag matches. The && chain stops at the first failure, and the context is freed
    // afterwards in either case.
    bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_128_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx, nullptr, nullptr, u(key), u(nonce)) == 1 &&
              EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &n, u(cipher),
                                int(cipher.size())) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1 &&
              EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(plain.data()) + n, &fin) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    // The decrypted bytes are handed out after the tag has been verified, never before. The buffer
    // was allocated 16 bytes larger than needed, so it is cut to the length actually written.
    return plain.left(n + fin);
}

// Recomputes key and nonce apart from the code under test, so that a mistake in its derivation
// cannot cancel itself out in the round trip.
QByteArray digestPrefix(const QByteArray &text, int n) {
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).left(n);
}

// One interface of a stand-in /sys/class/net.
struct Iface {
    QString name;
    QString type;
    QString address;
    // Written to the ifindex file; among physical interfaces the lowest value wins, whatever the
    // order of the list.
    int index;
    // Expressed in the tree by an entry named "device" in the interface's folder, the mark by
    // which physical adapters are told from virtual ones.
    bool physical;
};

// Lays the interfaces out the way the kernel does: one folder per name, with small text files that
// end in a newline. The reader therefore has to trim what it reads. An empty list writes nothing
// and leaves the root folder empty.
void writeTree(const QString &root, const QList<Iface> &ifaces) {
    for (const Iface &i : ifaces) {
        const QString dir = root + QLatin1Char('/') + i.name;
        QDir().mkpath(dir);
        auto write = [&](const QString &file, const QString &text) {
            QFile f(dir + QLatin1Char('/') + file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8() + "\n");
        };
        write(QStringLiteral("type"), i.type);
        write(QStringLiteral("address"), i.address);
        write(QStringLiteral("ifindex"), QString::number(i.index));
        if (i.physical)
            QDir().mkpath(dir + QStringLiteral("/device"));
    }
}

} // namespace

using Ifaces = QList<Iface>;
// QTest keeps column values in a QVariant, so the list type must be known to the meta-type system
// before addColumn and QFETCH can use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Ifaces)

class TestDeviceIdentity : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Known inputs instead of the build's own, so the expected values are fixed.
        qputenv("ARDO_IDENTIFIER_SALT", "abc");
        // The AES key is the first 16 bytes of this text's SHA-256 digest; aesGcm repeats that
        // derivation, so both places must change together.
        qputenv("ARDO_ENCRYPTION_PASS_PHRASE", "abcdefg");
        // Appended to the version to form the seed of the nonce: version 1.0.0 gives the
        // "1.0.0xyzab" used as a seed in aesGcm_data.
        qputenv("ARDO_NONCE_SUFFIX", "xyzab");
    }

    void md5_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty has no digest") << ""
                                             << "";
        QTest::newRow("address") << "a4:83:e7:12:34:56"
                                 << "43815ff2bf12d35509a790ec21d17903";
        // Not the plain MD5 of the word: the expected digests hold just for the salt set in
        // initTestCase and must be recomputed if it changes.
        QTest::newRow("word") << "hello"
                              << "27426ed775bed2394cdde239d4e432a0";
    }
    void md5() {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(calculateMd5(text), digest);
    }

    void sha256Prefix_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("abc 12") << "abc" << 12 << QByteArray("ba7816bf8f01cfea414140de");
        QTest::newRow("empty 32") << "" << 32
                                  << QByteArray(
                                         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        // A SHA-256 digest has 32 bytes, so asking for 40 returns those 32 without padding or an
        // error.
        QTest::newRow("more than the digest")
            << "" << 40 << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("zero") << "abc" << 0 << QByteArray();
    }
    void sha256Prefix() {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QByteArray, hex);
        QCOMPARE(hashToUint8List(text, n).toHex(), hex);
    }

    // Known answers (from an independent implementation) and a round trip through
    // OpenSSL's decryption with the key and nonce derived as documented.
    void aesGcm_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QByteArray>("sealedHex");
        QTest::newRow("short") << "hi"
                               << "seed" << QByteArray("513c35ad1fa533ffe7aeba35b02daa896de5");
        QTest::newRow("empty is the tag alone") << ""
                                                << "seed" << QByteArray("a618adcc972fd9a0a078a9d167b3d47d");
        // One character, but three bytes in UTF-8: the result is 3 + 16 = 19 bytes, or 38 hex
        // digits. Encrypting any other encoding of the text would change the length.
        QTest::newRow("UTF-8") << QStringLiteral("中") << "seed"
                               << QByteArray("ddede95cd81016c2f0976f74a3188ea12cd137");
        // The same input as the 1.0.0 row of deviceIdPerVersion_data, whose identifier is the
        // Base64 form of these bytes.
        QTest::newRow("user id, 1.0.0")
            << "43815ff2bf12d35509a790ec21d17903"
            << "1.0.0xyzab"
            << QByteArray::fromBase64("EniUCLLg43kNMWoZga/19WT7MSALcMS79QlHrfL2gfrAIkrplWkBjdPqJDWuVS1A")
                   .toHex();
    }
    void aesGcm() {
        QFETCH(QString, plain);
        QFETCH(QString, seed);
        QFETCH(QByteArray, sealedHex);
        const QByteArray sealed = aesGcmEncrypt(plain, seed);
        QCOMPARE(sealed.toHex(), sealedHex);
        QCOMPARE(sealed.size(), plain.toUtf8().size() + 16);

        const QByteArray key = digestPrefix("abcdefg", 16);
        const QByteArray nonce = digestPrefix(seed.toUtf8(), 12);
        QCOMPARE(decrypt(sealed, key, nonce), std::optional<QByteArray>(plain.toUtf8()));
        QByteArray tampered = sealed;
        // Flips a single bit of the first byte. For the empty text that byte already belongs to
        // the tag, so the row tests a damaged tag, while the other rows test damaged ciphertext.
        // Both must be rejected.
        tampered[0] = char(tampered[0] ^ 1);
        QCOMPARE(decrypt(tampered, key, nonce), std::nullopt);
        QCOMPARE(decrypt(sealed, key, digestPrefix("other", 12)), std::nullopt);
    }

    // The device identifier follows the version; the user identifier does not.
    void deviceIdPerVersion_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("deviceId");
        QTest::newRow("1.0.0") << "1.0.0"
                               << "EniUCLLg43kNMWoZga/19WT7MSALcMS79QlHrfL2gfrAIkrplWkBjdPqJDWuVS1A";
        QTest::newRow("1.0.1") << "1.0.1"
                               << "C3LBLP59YKaLSWwY4S81UOvl9S4gCx037GhIFI2Yva3SCO+mXx8hnb0wWR4WNvr3";
    }
    void deviceIdPerVersion() {
        QFETCH(QString, version);
        QFETCH(QString, deviceId);
        test::TempState state;
        // With a user identifier already stored, nothing is derived from the machine, and the
        // expected values hold on any computer.
        PreferenceStore::instance().setString(QString::fromLatin1(kUserIdKey),
                                              QStringLiteral("43815ff2bf12d35509a790ec21d17903"));
        const QString saved = ardo::version();
        setVersion(version);
        const QString first = getDeviceUniqueId();
        const QString again = getDeviceUniqueId();
        // The version is shared by the whole process, so it is restored before the comparisons,
        // which may return early.
        setVersion(saved);
        QCOMPARE(first, deviceId);
        // The nonce comes from the version and is not random, so repeated calls must give the same
        // identifier.
        QCOMPARE(again, first);
        // 32 bytes of user identifier plus the 16-byte tag make 48 bytes, which Base64 turns into
        // 64 characters without padding.
        QCOMPARE(first.size(), 64);
    }

    // Computed once, stored, and read back unchanged from then on, whatever the
    // machine's address does.
    void userIdPersists() {
        test::TempState state;
        const QString key = QString::fromLatin1(kUserIdKey);
        QCOMPARE(PreferenceStore::instance().getString(key), std::nullopt);
        const QString id = getUserID();
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch(), qPrintable(id));
        QCOMPARE(PreferenceStore::instance().getString(key), std::optional<QString>(id));

        PreferenceStore::reset(); // as after a restart
        QCOMPARE(getUserID(), id);

        // A stored value is returned as it is, even one this machine would not derive.
        PreferenceStore::instance().setString(key, QStringLiteral("stored-elsewhere"));
        QCOMPARE(getUserID(), QStringLiteral("stored-elsewhere"));
    }

    void macAddress_data() {
        QTest::addColumn<Ifaces>("ifaces");
        QTest::addColumn<QString>("address");
        const Iface lo{"lo", "772", "00:00:00:00:00:00", 1, false};
        QTest::newRow("one adapter") << Ifaces{lo, {"eth0", "1", "a4:83:e7:12:34:56", 2, true}}
                                     << "a4:83:e7:12:34:56";
        QTest::newRow("upper case lowered")
            << Ifaces{{"eth0", "1", "A4:83:E7:12:34:56", 2, true}} << "a4:83:e7:12:34:56";
        // docker0 has the lower index, 2 against 5, but no device entry. Being physical is
        // compared before the index.
        QTest::newRow("physical beats virtual of lower index")
            << Ifaces{lo,
                      {"docker0", "1", "02:42:ac:11:00:01", 2, false},
                      {"wlp2s0", "1", "3c:22:fb:00:00:09", 5, true}}
            << "3c:22:fb:00:00:09";
        QTest::newRow("lowest index among physical")
            << Ifaces{{"wlp2s0", "1", "3c:22:fb:00:00:09", 4, true},
                      {"enp0s31f6", "1", "54:e1:ad:00:00:01", 3, true}}
            << "54:e1:ad:00:00:01";
        // A virtual adapter is still accepted when there is no physical one, so a container gets
        // an address too.
        QTest::newRow("container: only virtual")
            << Ifaces{lo, {"eth0", "1", "02:42:ac:11:00:02", 7, false}} << "02:42:ac:11:00:02";
        QTest::newRow("non-Ethernet types ignored")
            << Ifaces{lo,
                      {"ib0", "32", "80:00:00:48:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0f:7a:b1", 2, true}}
            << "";
        QTest::newRow("all-zero address ignored")
            << Ifaces{{"eth0", "1", "00:00:00:00:00:00", 2, true}} << "";
        QTest::newRow("garbage address ignored") << Ifaces{{"eth0", "1", "not an address", 2, true}} << "";
        QTest::newRow("only loopback") << Ifaces{lo} << "";
        QTest::newRow("nothing") << Ifaces{} << "";
    }
    void macAddress() {
        QFETCH(Ifaces, ifaces);
        QFETCH(QString, address);
        QTemporaryDir root;
        writeTree(root.path(), ifaces);
        QCOMPARE(getMacAddress(root.path()), address);
        // Holds for the rows without an address as well, where a random UUID takes its place.
        QCOMPARE(getRawDeviceID(root.path()).size(), 32);
        // Without an address two calls give different results, so a fixed expectation is possible
        // just for the rows that have one.
        if (!address.isEmpty())
            QCOMPARE(getRawDeviceID(root.path()), calculateMd5(address));
    }

    // Without an address, each derivation uses a fresh random UUID.
    void rawIdWithoutAddress() {
        // A folder that does not exist must act like a machine without adapters: an empty address
        // and no exception.
        const QString missing = QStringLiteral("/nonexistent/ardo-sys-class-net");
        QCOMPARE(getMacAddress(missing), QString());
        const QString a = getRawDeviceID(missing), b = getRawDeviceID(missing);
        QCOMPARE(a.size(), 32);
        QVERIFY(a != b);
    }

    // This machine's own interfaces: when it has an Ethernet-type card with a real
    // address, the address is one of those, as the card's folder gives it.
    void machineAddressIsOneOfItsCards() {
        const QString mac = getMacAddress();
        QStringList candidates;
        const QDir net(QStringLiteral("/sys/class/net"));
        for (const QString &name : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            auto read = [&](const char *file) {
                QFile f(net.filePath(name + QLatin1Char('/') + QLatin1String(file)));
                // A file that cannot be opened reads as an empty text, which fails the type check
                // below, so the entry is passed over.
                return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed().toLower()
                                                   : QString();
            };
            // The same conditions as in the macAddress rows: Ethernet type, not all zeros, six
            // pairs of hex digits. Virtual cards are included, so this slot checks membership and
            // leaves the choice between cards to those rows.
            if (read("type") == QLatin1String("1") && read("address") != QLatin1String("00:00:00:00:00:00") &&
                QRegularExpression(QStringLiteral("^([0-9a-f]{2}:){5}[0-9a-f]{2}$"))
                    .match(read("address"))
                    .hasMatch())
                candidates << read("address");
        }
        if (candidates.isEmpty())
            QCOMPARE(mac, QString());
        else
            QVERIFY2(candidates.contains(mac),
                     qPrintable(mac + QStringLiteral(" not in ") + candidates.join(' ')));
    }

    void deviceInfo_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<QString>("model");
        QTest::newRow("model") << QByteArray("ThinkPad X1 Carbon\n") << "ThinkPad X1 Carbon";
        QTest::newRow("no file") << QByteArray() << "Unknown";
        // The file exists but holds nothing except white space; after trimming it counts as no
        // model.
        QTest::newRow("blank") << QByteArray(" \n") << "Unknown";
    }
    void deviceInfo() {
        QFETCH(QByteArray, content);
        QFETCH(QString, model);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("product_name"));
        // Empty content means that the file is not created at all, which is how the "no file" row
        // reaches the fallback.
        if (!content.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // The host name is taken from the running machine, so the expected text, for example
        // "host(Unknown)", fits wherever the test runs.
        QCOMPARE(getDeviceInfo(file),
                 QSysInfo::machineHostName() + QLatin1Char('(') + model + QLatin1Char(')'));
    }
};

QTEST_GUILESS_MAIN(TestDeviceIdentity)
#include "test_device_identity.moc"
