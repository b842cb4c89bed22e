// EmojiText drawn in a real window under the virtual display: the emoji runs come out
// in colour and the text runs do not, a name's markup characters are shown as typed,
// and a line too long for its width ends in an ellipsis.
#include "support/program_qml.h"
#include "support/temp_state.h"
#include "ui/theme/fonts.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace ardo;

namespace {

const char kWindow[] = "import QtQuick\n"
                       "import ArdoVPN.App\n"
                       "Window {\n"
                       "    width: 640; height: 120; visible: true; color: 'white'\n"
                       "    property alias line: line\n"
                       "    EmojiText { id: line; x: 10; y: 10; color: 'black' }\n"
                       "}\n";

// Pixels whose channels differ clearly: greyscale text and its smoothing never do.
int colourfulPixels(const QImage &image, const QRect &area) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int hi = std::max({c.red(), c.green(), c.blue()});
            const int lo = std::min({c.red(), c.green(), c.blue()});
            count += hi - lo > 60;
        }
    return count;
}

} // namespace

class EmojiTextTest : public QObject {
    Q_OBJECT
    test::TempState m_state;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_line = nullptr;

    // The drawn runs, in order.
    QList<QQuickItem *> runs() const {
        QList<QQuickItem *> out;
        for (QQuickItem *child : m_line->childItems())
            if (child->inherits("QQuickText"))
                out.append(child);
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        registerFontAliases();
        test::setUpLikeTheProgram(m_engine);
        QQmlComponent component(&m_engine);
        component.setData(kWindow, QUrl(QStringLiteral("file:///ardo-test-emoji-text.qml")));
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_line = m_window->property("line").value<QQuickItem *>();
        QVERIFY(m_line);
        QFont font = Fonts::instance()->font();
        font.setPixelSize(40);
        m_line->setProperty("font", font);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void emojiRunsAreDrawnInColour_data() {
        QTest::addColumn<QString>("source");
        // Both also have monochrome glyphs in the common fallback font (DejaVu Sans):
        // only the emoji family makes them colourful.
        QTest::newRow("emoji presentation") << QString::fromUtf8("😀⚡ Tokyo");
        // Text-default heart and a keycap made emoji by U+FE0F.
        QTest::newRow("presentation selector") << QString::fromUtf8("❤️1️⃣ Tokyo");
    }

    void emojiRunsAreDrawnInColour() {
        QFETCH(QString, source);
        m_line->setProperty("source", source);
        m_line->setWidth(m_line->implicitWidth());
        QTRY_COMPARE(runs().size(), 2);
        QQuickItem *emoji = runs().at(0);
        QQuickItem *text = runs().at(1);
        QCOMPARE(emoji->property("font").value<QFont>().family(), QStringLiteral("Twemoji"));

        const QImage image = m_window->grabWindow();
        const qreal dpr = image.devicePixelRatio();
        auto area = [dpr](QQuickItem *item) {
            const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return QRect((r.topLeft() * dpr).toPoint(), (r.size() * dpr).toSize());
        };
        QVERIFY2(colourfulPixels(image, area(emoji)) > 100, "the emoji are not drawn in colour");
        QCOMPARE(colourfulPixels(image, area(text)), 0);
    }

    // A sequence the font draws as one picture is as wide as a single emoji; one that
    // falls apart into its pieces (a digit beside an empty key, a white flag beside a
    // rainbow) is twice as wide or more.
    void sequencesAreDrawnAsOnePicture_data() {
        QTest::addColumn<QString>("sequence");
        QTest::newRow("flag") << QString::fromUtf8("🇯🇵");
        QTest::newRow("skin tone") << QString::fromUtf8("👍🏽");
        QTest::newRow("keycap") << QString::fromUtf8("1️⃣");
        QTest::newRow("joined flag with selector") << QString::fromUtf8("🏳️‍🌈");
        QTest::newRow("joined heart with selector") << QString::fromUtf8("❤️‍🔥");
        QTest::newRow("joined family") << QString::fromUtf8("👨‍👩‍👧‍👦");
    }

    void sequencesAreDrawnAsOnePicture() {
        QFETCH(QString, sequence);
        m_line->setProperty("source", QString::fromUtf8("😀"));
        QTRY_COMPARE(runs().size(), 1);
        const qreal single = runs().first()->implicitWidth();
        QVERIFY(single > 0);

        m_line->setProperty("source", sequence + QStringLiteral(" x"));
        QTRY_COMPARE(runs().size(), 2);
        const qreal width = runs().first()->implicitWidth();
        QVERIFY2(width > single * 0.8 && width < single * 1.3,
                 qPrintable(QStringLiteral("%1 wide, one emoji is %2").arg(width).arg(single)));
    }

    void markupIsShownAsTyped() {
        const QString name = QString::fromUtf8("<b>x</b>&amp;\"🇯🇵<font face='a'>");
        m_line->setProperty("source", name);
        QTRY_COMPARE(runs().size(), 3);
        QString shown;
        for (QQuickItem *run : runs()) {
            QCOMPARE(run->property("textFormat").toInt(), 0); // Text.PlainText
            shown += run->property("text").toString();
        }
        QCOMPARE(shown, name);
        QCOMPARE(
            QQmlProperty(m_line, QStringLiteral("Accessible.name"), qmlContext(m_line)).read().toString(),
            name);
    }

    void longLineEndsInAnEllipsis() {
        m_line->setProperty("source", QString::fromUtf8("🇯🇵 Tokyo premium line 01 🇺🇸"));
        m_line->setWidth(m_line->implicitWidth());
        QTRY_COMPARE(runs().size(), 3);
        for (QQuickItem *run : runs())
            QVERIFY(!run->property("truncated").toBool());

        m_line->setWidth(200);
        const QList<QQuickItem *> drawn = runs();
        QTRY_VERIFY(drawn.at(1)->property("truncated").toBool());
        QVERIFY(drawn.at(0)->isVisible());
        QVERIFY(!drawn.at(2)->isVisible());
        QVERIFY(drawn.at(1)->x() + drawn.at(1)->width() <= 200);
        QVERIFY(m_line->implicitWidth() > 200);
    }
};

QTEST_MAIN(EmojiTextTest)
#include "test_emoji_text.moc"
