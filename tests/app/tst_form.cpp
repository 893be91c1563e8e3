// The main window as the user sees it: every control in its place with its caption, the menu,
// the tab order, which controls follow a resize, and the typing limit of the two names. The
// expectations are the layout written out control by control, not read back from the tables
// the form is built from, so a slip in either shows here.

#include "tests/support/captions.h"
#include "tests/support/children.h"
#include "tests/support/formfixture.h"

#include <QAction>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

#include <map>
#include <vector>

using namespace Tallyforge;

namespace {

enum class Kind { List, Edit, Combo, Group, Label, Image, Box };

// The class of each kind of control, in the order of Kind.
const char* const kClassOf[] = {"Tallyforge::ListBox",
                                "Tallyforge::LabeledEdit",
                                "Tallyforge::ComboBox",
                                "QGroupBox",
                                "QLabel",
                                "QLabel",
                                "Tallyforge::CheckBox"};

// One control: where it sits (relative to the client area of its parent: the window's client
// area below the menu, or a group box), its caption (for a labelled edit, its label's), whether
// it is enabled, and its tab position inside its parent (-1: takes no focus).
struct Control {
    const char* name;
    const char* parent; // "" for the window's client area
    Kind kind;
    const char* caption;
    int left, top, width, height;
    bool enabled;
    int tab;
};

const char* const kClient = "";

// clang-format off
const Control kControls[] = {
    // The window's controls in tab order.
    {"ListBoxI",       kClient, Kind::List,  "",                          456,  32, 169, 445, true,  0},
    {"LEI_ID",         kClient, Kind::Edit,  "ID",                         16,   0,  41,  21, true,  1},
    {"LEI_NAME",       kClient, Kind::Edit,  "NAME",                       48,  24, 161,  21, true,  2},
    {"LEI_JNAME",      kClient, Kind::Edit,  "JNAME",                      48,  48, 161,  21, true,  3},
    {"LEI_PRICE",      kClient, Kind::Edit,  "Price",                      48,  96,  57,  21, true,  4},
    {"LEI_SELL",       kClient, Kind::Edit,  "Sell",                      144,  96,  65,  21, true,  5},
    {"LEI_WEIGHT",     kClient, Kind::Edit,  "Weight",                     48, 120,  57,  21, true,  6},
    {"CBI_TYPE",       kClient, Kind::Combo, "",                           48,  72, 161,  21, true,  7},
    {"LEI_ATK",        kClient, Kind::Edit,  "ATK",                        48, 144,  57,  21, true,  8},
    {"LEI_DEF",        kClient, Kind::Edit,  "DEF",                       144, 120,  65,  21, true,  9},
    {"LEI_RANGE",      kClient, Kind::Edit,  "Range",                     144, 144,  65,  21, true, 10},
    {"LEI_SLOT",       kClient, Kind::Edit,  "Slot",                      128, 216,  65,  21, true, 11},
    {"LEI_JOB",        kClient, Kind::Edit,  "Job",                        32, 168,  89,  21, true, 12},
    {"CBI_SEX",        kClient, Kind::Combo, "",                           48, 192, 145,  21, true, 13},
    {"LEI_WLV",        kClient, Kind::Edit,  "Weapon Level",              168, 384,  33,  21, true, 14},
    {"LEI_ELV",        kClient, Kind::Edit,  "Can Use/Equip when LV >=",  168, 408,  33,  21, true, 15},
    {"LEI_VIEW",       kClient, Kind::Edit,  "View",                      168, 432,  33,  21, true, 16},
    {"LEI_SCRIPT",     kClient, Kind::Edit,  "Item Script",                56, 456, 393,  21, true, 17},
    {"LEI_ITEM",       kClient, Kind::Edit,  "Item",                       88,   0, 537,  21, true, 18},
    {"GBI_JOBS",       kClient, Kind::Group, "Classes, Professions",      215,  24, 233, 425, true, 19},
    {"GroupBox1",      kClient, Kind::Group, "Place for equipment",        17, 237, 185, 145, true, 20},
    {"LEI_LOC",        kClient, Kind::Edit,  "Place",                      48, 216,  41,  21, true, 21},
    {"LEI_UPPER",      kClient, Kind::Edit,  "Upper",                     160, 168,  49,  21, true, 22},
    {"LEI_REFINEABLE", kClient, Kind::Edit,  "Can refine this item",      104, 432,  25,  21, true, 23},
    // Labels size themselves to their caption; Image1 lies beneath the place boxes.
    {"Label2",         kClient, Kind::Label, "Type",                       19,  76,  24,  13, true, -1},
    {"Label1",         kClient, Kind::Label, "Sex",                        25, 196,  18,  13, true, -1},
    {"Image1",      "GroupBox1", Kind::Image, "",                           6,  14, 185, 129, true, -1},

    // The class boxes: tab position = bit.
    {"CBI_0",  "GBI_JOBS", Kind::Box, "Novice",           8,  37, 57, 17, true,   0},
    {"CBI_1",  "GBI_JOBS", Kind::Box, "Swordman",         8,  59, 73, 17, true,   1},
    {"CBI_2",  "GBI_JOBS", Kind::Box, "Mage",             8,  98, 57, 17, true,   2},
    {"CBI_3",  "GBI_JOBS", Kind::Box, "Archer",           8, 137, 57, 17, true,   3},
    {"CBI_4",  "GBI_JOBS", Kind::Box, "Acolyte",          8, 176, 65, 17, true,   4},
    {"CBI_5",  "GBI_JOBS", Kind::Box, "Merchant",         8, 213, 73, 17, true,   5},
    {"CBI_6",  "GBI_JOBS", Kind::Box, "Thief",            8, 252, 49, 17, true,   6},
    {"CBI_7",  "GBI_JOBS", Kind::Box, "Knight",           8,  75, 57, 17, true,   7},
    {"CBI_8",  "GBI_JOBS", Kind::Box, "Priest",           8, 192, 57, 17, true,   8},
    {"CBI_9",  "GBI_JOBS", Kind::Box, "Wizard",           8, 114, 57, 17, true,   9},
    {"CBI_10", "GBI_JOBS", Kind::Box, "Blacksmith",       8, 229, 97, 17, true,  10},
    {"CBI_11", "GBI_JOBS", Kind::Box, "Hunter",           8, 153, 57, 17, true,  11},
    {"CBI_12", "GBI_JOBS", Kind::Box, "Assassin",         8, 268, 73, 17, true,  12},
    {"CBI_13", "GBI_JOBS", Kind::Box, "K2",              64,  75, 41, 17, true,  13},
    {"CBI_14", "GBI_JOBS", Kind::Box, "Crusader",        104,  75, 65, 17, true,  14},
    {"CBI_15", "GBI_JOBS", Kind::Box, "Monk",            104, 192, 49, 17, true,  15},
    {"CBI_16", "GBI_JOBS", Kind::Box, "Sage",            104, 114, 49, 17, true,  16},
    {"CBI_17", "GBI_JOBS", Kind::Box, "Rogue",           104, 268, 65, 17, true,  17},
    {"CBI_18", "GBI_JOBS", Kind::Box, "Alchemist",       104, 229, 73, 17, true,  18},
    {"CBI_19", "GBI_JOBS", Kind::Box, "Bard",            104, 153, 49, 17, true,  19},
    {"CBI_20", "GBI_JOBS", Kind::Box, "Dancer",          152, 153, 57, 17, true,  20},
    {"CBI_21", "GBI_JOBS", Kind::Box, "C2",              168,  75, 41, 17, true,  21},
    {"CBI_22", "GBI_JOBS", Kind::Box, "Wedding",           8, 368, 73, 17, true,  22},
    {"CBI_23", "GBI_JOBS", Kind::Box, "Super Novice",    104,  37, 89, 17, true,  23},
    {"CBI_24", "GBI_JOBS", Kind::Box, "Taekwon",           8, 294, 81, 17, true,  24},
    {"CBI_25", "GBI_JOBS", Kind::Box, "Star Gladiator",    8, 311, 89, 17, true,  25},
    {"CBI_26", "GBI_JOBS", Kind::Box, "Soul Linker",     107, 311, 81, 17, true,  26},
    {"CBI_27", "GBI_JOBS", Kind::Box, "Gunslinger",      104, 138, 81, 17, true,  27},
    {"CBI_28", "GBI_JOBS", Kind::Box, "Ninja",           161, 268, 49, 17, true,  28},
    {"CBI_29", "GBI_JOBS", Kind::Box, "n/a 29",          105, 369, 54, 17, false, 29},
    {"CBI_30", "GBI_JOBS", Kind::Box, "n/a 30",          166, 369, 57, 17, false, 30},
    // The upper-flag boxes: a display only.
    {"CBI_L21", "GBI_JOBS", Kind::Box, "2-1",              8,  13, 44, 17, false, 31},
    {"CBI_L22", "GBI_JOBS", Kind::Box, "2-2",             46,  13, 44, 17, false, 32},
    {"CBI_U",   "GBI_JOBS", Kind::Box, "Upper",          111,  13, 58, 17, false, 33},
    {"CBI_B",   "GBI_JOBS", Kind::Box, "Baby",           175,  13, 50, 17, false, 34},
    {"CBI_CHECKALL", "GBI_JOBS", Kind::Box, "Check All",   8, 400, 68, 17, true,  35},

    // The place boxes over the figure, only their check square showing.
    {"CBI_E9",  "GroupBox1", Kind::Box, "",                   72,  52, 12, 15, true,   2},
    {"CBI_E3",  "GroupBox1", Kind::Box, "",                   32,  57, 12, 15, true,   7},
    {"CBI_E4",  "GroupBox1", Kind::Box, "",                  116, 104, 12, 15, true,   6},
    {"CBI_E6",  "GroupBox1", Kind::Box, "",                   16, 121, 12, 15, true,   3},
    {"CBI_E1",  "GroupBox1", Kind::Box, "",                   82,  77, 12, 15, true,   9},
    {"CBI_E2",  "GroupBox1", Kind::Box, "",                  136,  57, 12, 15, true,   5},
    {"CBI_E5",  "GroupBox1", Kind::Box, "",                   67, 127, 12, 15, true,   8},
    {"CBI_E7",  "GroupBox1", Kind::Box, "",                  152, 121, 12, 15, true,   4},
    {"CBI_E0",  "GroupBox1", Kind::Box, "",                   80,  17, 12, 15, true,   0},
    {"CBI_E8",  "GroupBox1", Kind::Box, "",                   66,  36, 12, 15, true,   1},
    {"CBI_E10", "GroupBox1", Kind::Box, "Load the whole DB",   8,  17, 12, 15, false, 11},
    {"CBI_E11", "GroupBox1", Kind::Box, "",                    8,  33, 12, 15, false, 13},
    {"CBI_E12", "GroupBox1", Kind::Box, "",                    8,  49, 12, 15, false, 12},
    {"CBI_E13", "GroupBox1", Kind::Box, "",                    8,  65, 12, 15, false, 14},
    {"CBI_E14", "GroupBox1", Kind::Box, "",                    8,  81, 12, 15, false, 15},
    {"CBI_E15", "GroupBox1", Kind::Box, "",                  160,  39, 12, 15, true,  10},
};
// clang-format on

const Control* controlNamed(const QString& name) {
    for (const Control& control : kControls) {
        if (name == control.name) {
            return &control;
        }
    }
    return nullptr;
}

// The order in which Tab visits the controls: the window's in their tab order, each group box
// standing for its own controls in their tab order.
QStringList expectedTabOrder(bool enabledOnly) {
    auto inParent = [enabledOnly](const char* parent) {
        std::map<int, QString> byTab;
        for (const Control& control : kControls) {
            if (QString(control.parent) == parent && control.tab >= 0 &&
                (control.enabled || !enabledOnly)) {
                byTab[control.tab] = control.name;
            }
        }
        QStringList names;
        for (const auto& entry : byTab) {
            names << entry.second;
        }
        return names;
    };
    QStringList order;
    for (const QString& name : inParent(kClient)) {
        if (controlNamed(name)->kind == Kind::Group) {
            order << inParent(controlNamed(name)->name);
        } else {
            order << name;
        }
    }
    return order;
}

// Every control of the window with its geometry; the labels of labelled edits under
// "<edit>.label", since they have no name of their own.
std::map<QString, QRect> geometries(TForm1& form) {
    std::map<QString, QRect> result;
    for (const Control& control : kControls) {
        QWidget* widget = childNamed(form, control.name);
        result[control.name] = widget->geometry();
        if (auto* edit = qobject_cast<LabeledEdit*>(widget)) {
            result[QString(control.name) + ".label"] = labelOf(edit)->geometry();
        }
    }
    return result;
}

QByteArray describe(const std::map<QString, QRect>& changed) {
    QByteArray text;
    for (const auto& [name, rect] : changed) {
        text += QString("%1 (%2,%3 %4x%5) ")
                    .arg(name)
                    .arg(rect.x())
                    .arg(rect.y())
                    .arg(rect.width())
                    .arg(rect.height())
                    .toLatin1();
    }
    return text;
}

} // namespace

Q_DECLARE_METATYPE(const Control*)

class TestForm : public QObject {
    Q_OBJECT

    std::unique_ptr<FormFixture> shown_; // one window for the checks that change nothing

private slots:
    void initTestCase() {
        shown_ = std::make_unique<FormFixture>();
        QVERIFY(shown_->show());
    }
    void cleanupTestCase() { shown_.reset(); }

    void window() {
        TForm1& form = *shown_->form;
        QCOMPARE(form.objectName(), QString("Form1"));
        QCOMPARE(form.windowTitle(), QString(kMainWindowCaption));
        QCOMPARE(form.pos(), QPoint(226, 122)); // the outer frame's corner
        QCOMPARE(clientArea(form)->size(), QSize(630, 485));
        QCOMPARE(form.centralWidget()->y(), form.menuBar()->geometry().bottom() + 1);
        QCOMPARE(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QVERIFY(!(form.windowFlags() & Qt::MSWindowsFixedSizeDialogHint));
    }

    void menu() {
        TForm1& form = *shown_->form;
        const QList<QAction*> top = form.menuBar()->actions();
        QCOMPARE(top.size(), 2); // File, then Edit (tst_editmenu)
        QCOMPARE(top.front()->text(), QString("&File"));
        QCOMPARE(top.front()->menu(), form.File1);

        struct Entry {
            QAction* action;
            const char* name;
            const char* caption;
        };
        const Entry expected[] = {{form.LoadthewholeDB1, "ActionLoadDB", "&Load Item DB"},
                                  {form.SaveDB1, "ActionSaveDB", "&Save Item DB"},
                                  {form.Exit1, "Exit1", "E&xit"}};
        const QList<QKeySequence> keys[] = {
            {QKeySequence(Qt::CTRL | Qt::Key_O)}, {QKeySequence(Qt::CTRL | Qt::Key_S)}, {}};
        const QList<QAction*> entries = form.File1->actions();
        QCOMPARE(entries.size(), 3); // no separators either
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(entries[i], expected[i].action);
            QCOMPARE(entries[i]->objectName(), QString(expected[i].name));
            QCOMPARE(entries[i]->text(), QString(expected[i].caption));
            QCOMPARE(entries[i]->shortcuts(), keys[i]);
            QVERIFY(entries[i]->isEnabled());
            QVERIFY(entries[i]->isVisible());
        }
        QCOMPARE(form.LoadthewholeDB1, form.ActionLoadDB); // the entries are the actions
        QCOMPARE(form.SaveDB1, form.ActionSaveDB);
    }

    void controls_data() {
        QTest::addColumn<const Control*>("control");
        for (const Control& control : kControls) {
            QTest::newRow(control.name) << &control;
        }
    }
    void controls() {
        QFETCH(const Control*, control);
        TForm1& form = *shown_->form;
        QWidget* widget = childNamed(form, control->name);
        QWidget* parent =
            *control->parent == '\0' ? clientArea(form) : childNamed(form, control->parent);
        QCOMPARE(widget->parentWidget(), parent);
        QCOMPARE(widget->pos(), QPoint(control->left, control->top));
        QVERIFY(widget->isVisible());
        QCOMPARE(widget->isEnabled(), control->enabled);
        QVERIFY2(widget->inherits(kClassOf[static_cast<int>(control->kind)]),
                 widget->metaObject()->className());
        if (control->kind != Kind::Label) { // a label's size follows its caption
            QCOMPARE(widget->size(), QSize(control->width, control->height));
        }

        switch (control->kind) {
        case Kind::List: {
            auto* list = static_cast<ListBox*>(widget);
            QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
            QCOMPARE(list->verticalHeader()->defaultSectionSize(), 13);
            QVERIFY(!list->isSortingEnabled());
            break;
        }
        case Kind::Edit: {
            auto* edit = static_cast<LabeledEdit*>(widget);
            QLabel* label = labelOf(edit); // the label whose buddy the edit is
            QCOMPARE(label->text(), QString(control->caption));
            QVERIFY(label->isVisible());
            // Right edge 3 pixels before the edit, vertically centred on it (rounded down).
            QCOMPARE(label->geometry().right() + 1, control->left - 3);
            QCOMPARE(label->y(), control->top + (control->height - label->height()) / 2);
            // The whole caption shows, inside the client area.
            QVERIFY(label->width() >= label->sizeHint().width());
            QVERIFY2(label->x() >= 0, qPrintable(QString("label at x %1").arg(label->x())));
            break;
        }
        case Kind::Combo: {
            auto* combo = static_cast<ComboBox*>(widget);
            QVERIFY(combo->isEditable());
            break;
        }
        case Kind::Group: {
            auto* group = static_cast<QGroupBox*>(widget);
            QCOMPARE(group->title(), QString(control->caption));
            QVERIFY(!group->isCheckable());
            QVERIFY(group->minimumSizeHint().width() <= group->width()); // title not clipped
            break;
        }
        case Kind::Label: {
            auto* label = static_cast<QLabel*>(widget);
            QCOMPARE(label->text(), QString(control->caption));
            QCOMPARE(widget->size(), label->sizeHint()); // the size follows the caption
            // It names the drop-down beside it.
            QVERIFY(label->buddy() != nullptr);
            QCOMPARE(label->buddy()->objectName(),
                     QString(control->name) == "Label2" ? "CBI_TYPE" : "CBI_SEX");
            QCOMPARE(label->buddy()->y() + (label->buddy()->height() - label->height()) / 2,
                     control->top);
            break;
        }
        case Kind::Image: {
            auto* image = static_cast<QLabel*>(widget);
            QCOMPARE(image->pixmap().size(), QSize(174, 129)); // drawn unscaled
            QCOMPARE(image->alignment(), Qt::AlignLeft | Qt::AlignTop);
            QVERIFY(!image->hasScaledContents());
            break;
        }
        case Kind::Box: {
            auto* box = static_cast<CheckBox*>(widget);
            QCOMPARE(box->text(), QString(control->caption));
            QVERIFY(!box->isTristate());
            QVERIFY(!box->isChecked());
            if (QString(control->parent) == "GroupBox1") {
                // Only the check square shows, and it lies over the figure, not beneath it.
                QCOMPARE(parent->childAt(box->geometry().center()), widget);
            } else {
                // The caption's room beside the check square holds the whole caption.
                QStyleOptionButton option;
                option.initFrom(box);
                option.text = box->text();
                const QRect room =
                    box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
                const int needed = box->fontMetrics().horizontalAdvance(box->text());
                QVERIFY2(
                    needed <= room.width(),
                    qPrintable(
                        QString("caption needs %1 of %2 pixels").arg(needed).arg(room.width())));
            }
            break;
        }
        }
    }

    void entries_data() {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("Type") << "CBI_TYPE"
                              << QStringList{"0 - Potion / Food",
                                             "1 - (Why we use 11 instead of 1?)",
                                             "2 - Usable Item",
                                             "3 - Etc",
                                             "4 - Weapon",
                                             "5 - Equipment",
                                             "6 - Card",
                                             "7 - Pet Egg",
                                             "8 - Pet's Accessory",
                                             "9 - Two Hand Weapon (not used?)",
                                             "10 - Arrows",
                                             "11 - Scroll / Tame",
                                             "12 - Unknown_Type",
                                             "13 - Unknown_Type",
                                             "14 - Unknown_Type",
                                             "15 - Unknown_Type",
                                             "16 - Unknown_Type",
                                             "17 - Unknown_Type",
                                             "18 - Unknown_Type",
                                             "19 - Unknown_Type",
                                             "20 - Unknown_Type",
                                             "21 - Unknown_Type"};
        QTest::newRow("Sex") << "CBI_SEX" << QStringList{"Females Only", "Males Only", "For All"};
    }
    void entries() {
        QFETCH(QString, combo);
        QFETCH(QStringList, entries);
        auto* box = qobject_cast<ComboBox*>(childNamed(*shown_->form, combo));
        QStringList shown;
        for (int i = 0; i < box->count(); ++i) {
            shown << box->itemText(i);
        }
        QCOMPARE(shown, entries);
        // Nothing selected and nothing shown until a line is selected.
        QCOMPARE(box->ItemIndex(), -1);
        QCOMPARE(box->currentText(), QString());
    }

    // The focus chain, disabled controls included, in the order Tab would visit them.
    void tabOrder() {
        TForm1& form = *shown_->form;
        QStringList chain;
        QWidget* start = form.ListBoxI;
        QWidget* widget = start;
        do {
            if ((widget->focusPolicy() & Qt::TabFocus) && controlNamed(widget->objectName())) {
                chain << widget->objectName();
            }
            widget = widget->nextInFocusChain();
        } while (widget != start);
        QCOMPARE(chain, expectedTabOrder(false));
    }

    // Real Tab presses from the list: every enabled control once, in order, and nothing else.
    void tabKeyWalk() {
        FormFixture f;
        QVERIFY(f.show());
        f.form->ListBoxI->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        const QStringList expected = expectedTabOrder(true);
        for (int i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, expected + QStringList{"ListBoxI"}); // and round to the start
    }

    void resizeAnchors_data() {
        QTest::addColumn<int>("dw");
        QTest::addColumn<int>("dh");
        QTest::newRow("wider") << 100 << 0;
        QTest::newRow("taller") << 0 << 60;
        QTest::newRow("wider and taller") << 37 << 81;
        // The form's own size is the least the window takes: every control stays in sight.
        QTest::newRow("narrower and lower") << -50 << -40;
    }
    void resizeAnchors() {
        QFETCH(int, dw);
        QFETCH(int, dh);
        FormFixture f;
        QVERIFY(f.show());
        TForm1& form = *f.form;
        const int grownW = std::max(dw, 0);
        const int grownH = std::max(dh, 0);
        std::map<QString, QRect> expected = geometries(form);
        expected["ListBoxI"] = QRect(456, 32, 169 + grownW, 445 + grownH);
        expected["LEI_ITEM"] = QRect(88, 0, 537 + grownW, 21); // its label keeps its place

        form.resize(form.width() + dw, form.height() + dh);
        QTRY_COMPARE(clientArea(form)->size(), QSize(630 + grownW, 485 + grownH));
        QTRY_COMPARE(form.centralWidget()->size(), QSize(630 + grownW, 485 + grownH));

        std::map<QString, QRect> wrong;
        for (const auto& [name, rect] : geometries(form)) {
            if (rect != expected[name]) {
                wrong[name] = rect;
            }
        }
        QVERIFY2(wrong.empty(), describe(wrong).constData());
    }

    // Where the screen is smaller than the form (a high scale factor on a small screen), the
    // window's least size gives way and the form scrolls: no control is cut off for good.
    void smallScreenScrolls() {
        FormFixture f;
        QVERIFY(f.show());
        TForm1& form = *f.form;
        form.setMinimumSize(0, 0); // what fitting the window on such a screen does
        form.resize(400, 300);
        QTRY_COMPARE(form.size(), QSize(400, 300));
        QCOMPARE(clientArea(form)->size(), QSize(630, 485));
        auto* scroller = childNamed<QScrollArea>(form, QStringLiteral("FormScroller"));
        QTRY_VERIFY(scroller->verticalScrollBar()->isVisible());
        QTRY_VERIFY(scroller->horizontalScrollBar()->isVisible());
        scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
        const QPoint top = form.LEI_SCRIPT->mapTo(scroller->viewport(), QPoint(0, 0));
        QVERIFY2(top.y() >= 0 &&
                     top.y() + form.LEI_SCRIPT->height() <= scroller->viewport()->height(),
                 "the script row scrolls into sight");
    }

    // Which edits carry the 24-character limit: NAME and JNAME, not the others. What the limit
    // does with program text and over-long input is tested on the edit itself (tst_controls),
    // a paste into the names in tst_userinput.
    void typingLimit_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("pasted"); // else typed key by key
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        QTest::newRow("NAME takes 24 typed") << "LEI_NAME" << false << letters << letters.left(24);
        QTest::newRow("JNAME takes 24 typed")
            << "LEI_JNAME" << false << letters << letters.left(24);
        QTest::newRow("ID has no limit")
            << "LEI_ID" << false << letters + letters << letters + letters;
        QTest::newRow("SCRIPT has no limit")
            << "LEI_SCRIPT" << false << "{" + letters + letters << "{" + letters + letters;
        QTest::newRow("SCRIPT takes a paste whole")
            << "LEI_SCRIPT" << true << "{" + QString(30, 'p') << "{" + QString(30, 'p');
    }
    void typingLimit() {
        QFETCH(QString, edit);
        QFETCH(bool, pasted);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        FormFixture f;
        f.load({std::string(19, ',')}); // a line of twenty empty fields, to type into
        QVERIFY(f.show());
        f.clickLine(0);
        auto* target = childNamed<Edit>(*f.form, edit);
        QTest::mouseClick(target, Qt::LeftButton);
        QTest::keyClick(target, Qt::Key_End);
        if (pasted) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(target, text);
        }
        QCOMPARE(QString::fromStdString(target->Bytes()), expected);
    }
};

QTEST_MAIN(TestForm)
#include "tst_form.moc"
