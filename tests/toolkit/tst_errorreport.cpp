#include "core/exceptions.h"
#include "tests/support/captions.h"
#include "toolkit/bytes.h"
#include "toolkit/dispatch.h"
#include "toolkit/errorreport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

using namespace Tallyforge;

class TestErrorReport : public QObject {
    Q_OBJECT
private slots:
    void fullStopRule_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("empty stays empty") << QByteArray("") << QByteArray("");
        QTest::newRow("letter gets a stop")
            << QByteArray("Stream write error") << QByteArray("Stream write error.");
        QTest::newRow("digit gets a stop") << QByteArray("abc 1") << QByteArray("abc 1.");
        QTest::newRow("backslash gets a stop") << QByteArray("C:\\") << QByteArray("C:\\.");
        QTest::newRow("quote (0x27) kept") << QByteArray("'x' is not a valid integer value'")
                                           << QByteArray("'x' is not a valid integer value'");
        QTest::newRow("full stop not doubled") << QByteArray("Done.") << QByteArray("Done.");
        QTest::newRow("parenthesis kept")
            << QByteArray("into type (Boolean)") << QByteArray("into type (Boolean)");
        QTest::newRow("space kept") << QByteArray("trailing ") << QByteArray("trailing ");
        QTest::newRow("slash (0x2F) gets a stop") << QByteArray("a/") << QByteArray("a/.");
        QTest::newRow("high byte gets a stop") << QByteArray("caf\xe9") << QByteArray("caf\xe9.");
    }
    void fullStopRule() {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, shown);
        QCOMPARE(QByteArray::fromStdString(ErrorReportText(message.toStdString())), shown);
    }

    // The display gets UTF-8: the editor's byte texts are read as Latin-1, one character a byte;
    // a message that names a file is UTF-8 already, so a name in any script shows as it is.
    // A message quoting a line shows its bytes in the code page in use; a path is UTF-8.
    void shownTextIsUtf8_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bytes of a line")
            << QByteArray("'caf\xe9' is not a valid integer value") << false << 1252
            << QString::fromUtf8("'café' is not a valid integer value.");
        QTest::newRow("bytes of a Korean line")
            << QByteArray("'\xbc\xf6\xc7\xe0' is not a valid integer value") << false << 949
            << QString::fromUtf8("'수행' is not a valid integer value.");
        QTest::newRow("bytes of a Cyrillic line")
            << QByteArray("'\xcc\xe5\xf7' is not a valid integer value") << false << 1251
            << QString::fromUtf8("'Меч' is not a valid integer value.");
        QTest::newRow("path in Cyrillic")
            << QByteArray("Cannot open file "
                          "/srv/\xD0\x9F\xD1\x80\xD0\xB5\xD0\xB4\xD0\xBC\xD0\xB5\xD1\x82\xD1\x8B")
            << true << 949 << QString::fromUtf8("Cannot open file /srv/Предметы.");
    }
    void shownTextIsUtf8() {
        QFETCH(QByteArray, message);
        QFETCH(bool, utf8);
        QFETCH(int, codePage);
        QFETCH(QString, shown);
        UseCodePage(codePage);
        std::string text;
        SetErrorReportDisplay([&](const std::string&, const std::string& t) { text = t; });
        Dispatch([&] {
            throw EFOpenError(message.toStdString(),
                              utf8 ? MessageEncoding::Utf8 : MessageEncoding::CodePage);
        });
        SetErrorReportDisplay(nullptr);
        UseCodePage(1252);
        QCOMPARE(QString::fromStdString(text), shown);
    }

    void dispatchReportsTheFamilyAndGoesOn() {
        SetApplicationTitle("Title of the program");
        std::vector<std::pair<std::string, std::string>> shown;
        SetErrorReportDisplay([&](const std::string& caption, const std::string& text) {
            shown.emplace_back(caption, text);
        });
        Dispatch([] { throw EConvertError("'abc' is not a valid integer value"); });
        Dispatch([] { throw std::runtime_error("outside the family"); });
        bool ran = false;
        Dispatch([&] { ran = true; });
        SetErrorReportDisplay(nullptr);

        QVERIFY(ran);
        QCOMPARE(shown.size(), std::size_t(2));
        QCOMPARE(shown[0].first, std::string("Title of the program"));
        QCOMPARE(shown[0].second, std::string("'abc' is not a valid integer value."));
        QCOMPARE(shown[1].second, std::string()); // outside the family: a report without text
    }

    // The real message box: a short message under the long application title. A title bar
    // holds the caption (bold, as most window managers draw it) and at least three buttons, each
    // about as wide as a line is high; the box is that wide, so the caption is not cut. Text,
    // icon, button and caption stay what the report shows.
    void theBoxIsWideEnoughForItsCaption() {
        const std::string title = kApplicationTitle;
        SetApplicationTitle(title);
        SetErrorReportDisplay(nullptr);
        struct Seen {
            QString caption, text;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            int buttons = 0, width = 0, titleBarNeeds = 0;
            Qt::WindowFlags flags;
        } seen;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            QTRY_VERIFY(box->isVisible());
            QFont bold = box->font();
            bold.setBold(true);
            const QFontMetrics metrics(bold);
            seen = {box->windowTitle(),
                    box->text(),
                    box->icon(),
                    static_cast<int>(box->buttons().size()),
                    box->width(),
                    metrics.horizontalAdvance(box->windowTitle()) + 3 * metrics.height(),
                    box->windowFlags()};
            box->buttons().front()->click();
        });
        ShowErrorReport("Disk full");

        QCOMPARE(seen.caption, QString::fromStdString(title));
        QCOMPARE(seen.text, QString("Disk full."));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, 1);
        // A dialog's title bar: the window manager is told of a close button only.
        QVERIFY(seen.flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(seen.flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!seen.flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!seen.flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY2(
            seen.width >= seen.titleBarNeeds,
            qPrintable(QString("box %1, title bar %2").arg(seen.width).arg(seen.titleBarNeeds)));
    }
};

QTEST_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
