#include "app/form1.h"

#include "flags/boxtables.h"
#include "record/fieldtally.h"
#include "toolkit/bytes.h"
#include "toolkit/formstyle.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScrollArea>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace Tallyforge {

using namespace Qt::StringLiterals;

namespace {

// The window caption; the application title that captions error reports is a different text.
const char* const kCaption = "Tallyforge - Velmora DB Items Editor by Brannock v 1.1";

constexpr int kClientWidth = 630;
constexpr int kClientHeight = 485;

// The client area below the menu bar; it tells the form when it is resized so the anchored
// controls can follow.
class ClientArea : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(QSize)> OnResize;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (OnResize) {
            OnResize(event->size());
        }
    }
};

// The labelled edits of the form: the field each shows (kNoField for the raw line), name,
// caption, left, top, width, height.
struct EditPlacement {
    int field;
    LabeledEdit* TForm1::*member;
    const char* name;
    const char* caption;
    int left, top, width, height;
};

constexpr int kNoField = 0;

constexpr EditPlacement kEdits[] = {
    {FieldId, &TForm1::LEI_ID, "LEI_ID", "ID", 16, 0, 41, 21},
    {FieldName, &TForm1::LEI_NAME, "LEI_NAME", "NAME", 48, 24, 161, 21},
    {FieldJName, &TForm1::LEI_JNAME, "LEI_JNAME", "JNAME", 48, 48, 161, 21},
    {FieldPrice, &TForm1::LEI_PRICE, "LEI_PRICE", "Price", 48, 96, 57, 21},
    {FieldSell, &TForm1::LEI_SELL, "LEI_SELL", "Sell", 144, 96, 65, 21},
    {FieldWeight, &TForm1::LEI_WEIGHT, "LEI_WEIGHT", "Weight", 48, 120, 57, 21},
    {FieldAtk, &TForm1::LEI_ATK, "LEI_ATK", "ATK", 48, 144, 57, 21},
    {FieldDef, &TForm1::LEI_DEF, "LEI_DEF", "DEF", 144, 120, 65, 21},
    {FieldRange, &TForm1::LEI_RANGE, "LEI_RANGE", "Range", 144, 144, 65, 21},
    {FieldSlot, &TForm1::LEI_SLOT, "LEI_SLOT", "Slot", 128, 216, 65, 21},
    {FieldJob, &TForm1::LEI_JOB, "LEI_JOB", "Job", 32, 168, 89, 21},
    {FieldWlv, &TForm1::LEI_WLV, "LEI_WLV", "Weapon Level", 168, 384, 33, 21},
    {FieldElv, &TForm1::LEI_ELV, "LEI_ELV", "Can Use/Equip when LV >=", 168, 408, 33, 21},
    {FieldView, &TForm1::LEI_VIEW, "LEI_VIEW", "View", 168, 432, 33, 21},
    {FieldScript, &TForm1::LEI_SCRIPT, "LEI_SCRIPT", "Item Script", 56, 456, 393, 21},
    {kNoField, &TForm1::LEI_ITEM, "LEI_ITEM", "Item", 88, 0, 537, 21},
    {FieldLoc, &TForm1::LEI_LOC, "LEI_LOC", "Place", 48, 216, 41, 21},
    {FieldUpper, &TForm1::LEI_UPPER, "LEI_UPPER", "Upper", 160, 168, 49, 21},
    {FieldRefineable, &TForm1::LEI_REFINEABLE, "LEI_REFINEABLE", "Can refine this item", 104, 432,
     25, 21},
};

const QStringList kTypeEntries = {
    u"0 - Potion / Food"_s,
    u"1 - (Why we use 11 instead of 1?)"_s,
    u"2 - Usable Item"_s,
    u"3 - Etc"_s,
    u"4 - Weapon"_s,
    u"5 - Equipment"_s,
    u"6 - Card"_s,
    u"7 - Pet Egg"_s,
    u"8 - Pet's Accessory"_s,
    u"9 - Two Hand Weapon (not used?)"_s,
    u"10 - Arrows"_s,
    u"11 - Scroll / Tame"_s,
    u"12 - Unknown_Type"_s,
    u"13 - Unknown_Type"_s,
    u"14 - Unknown_Type"_s,
    u"15 - Unknown_Type"_s,
    u"16 - Unknown_Type"_s,
    u"17 - Unknown_Type"_s,
    u"18 - Unknown_Type"_s,
    u"19 - Unknown_Type"_s,
    u"20 - Unknown_Type"_s,
    u"21 - Unknown_Type"_s,
};

const QStringList kSexEntries = {u"Females Only"_s, u"Males Only"_s, u"For All"_s};

// The two drop-downs: the field each shows, name, entries, left, top, width, height, and the
// label in front of it (member, name, caption, left, top).
struct ListPlacement {
    int field;
    ComboBox* TForm1::*member;
    const char* name;
    const QStringList* entries;
    int left, top, width, height;
    QLabel* TForm1::*label;
    const char* labelName;
    const char* caption;
    int labelLeft, labelTop;
};

constexpr ListPlacement kLists[] = {
    {FieldType, &TForm1::CBI_TYPE, "CBI_TYPE", &kTypeEntries, 48, 72, 161, 21, &TForm1::Label2,
     "Label2", "Type", 19, 76},
    {FieldSex, &TForm1::CBI_SEX, "CBI_SEX", &kSexEntries, 48, 192, 145, 21, &TForm1::Label1,
     "Label1", "Sex", 25, 196},
};

// The first field that the two tables above do not show exactly once; 0 when each is shown once.
constexpr int FieldNotShownOnce() {
    FieldTally tally;
    for (const EditPlacement& row : kEdits) {
        tally.Add(row.field);
    }
    for (const ListPlacement& row : kLists) {
        tally.Add(row.field);
    }
    return tally.FieldNotOnce();
}
static_assert(FieldNotShownOnce() == 0, "each field 1 to 20 is shown by exactly one control");

// The tab chain through the fields: the list comes first, then these fields down the left of
// the form, the raw line and the two groups of boxes, then the fields beside the boxes.
constexpr std::array kTabFieldsBeforeBoxes = {
    FieldId,   FieldName, FieldJName, FieldPrice, FieldSell,  FieldWeight,
    FieldType, FieldAtk,  FieldDef,   FieldRange, FieldSlot,  FieldJob,
    FieldSex,  FieldWlv,  FieldElv,   FieldView,  FieldScript};
constexpr std::array kTabFieldsAfterBoxes = {FieldLoc, FieldUpper, FieldRefineable};

// The first field the tab chain does not pass exactly once; 0 when it passes each once.
constexpr int FieldNotTabbedOnce() {
    FieldTally tally;
    for (const int field : kTabFieldsBeforeBoxes) {
        tally.Add(field);
    }
    for (const int field : kTabFieldsAfterBoxes) {
        tally.Add(field);
    }
    return tally.FieldNotOnce();
}
static_assert(FieldNotTabbedOnce() == 0, "the tab chain passes each field 1 to 20 exactly once");

// What a screen reader calls each place box, by bit: the spot of the figure it lies on. The
// boxes show no caption, and the one that stores a hidden caption would be read out wrongly.
const char* const kPlaceBoxNames[16] = {
    "Mouth",        "Sword",        "Cape",         "Left ring", "Body",         "Shield",
    "Shoes",        "Right ring",   "Hair",         "Eye band",  "Place bit 10", "Place bit 11",
    "Place bit 12", "Place bit 13", "Place bit 14", "Arrow",
};

// The design font is an 8-point sans serif 11 pixels high. The first family installed wins;
// the later ones are as narrow, so no caption is clipped at the design sizes.
QFont FormFont() {
    QFont font;
    font.setFamilies(
        {u"MS Sans Serif"_s, u"Liberation Sans"_s, u"Arimo"_s, u"Arial"_s, u"DejaVu Sans"_s});
    font.setPixelSize(11);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top) {
    auto* label = new QLabel(QLatin1String(caption), parent);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize(); // the size follows the caption
    return label;
}

CheckBox* MakeBox(QWidget* group, const BoxPlacement& row) {
    auto* box = new CheckBox(group, ToQt(row.name), ToQt(row.caption));
    box->setGeometry(row.left, row.top, row.width, row.height);
    box->setEnabled(row.enabled);
    return box;
}

void AppendInTabOrder(std::vector<QWidget*>& chain, QWidget* group,
                      std::vector<BoxPlacement> rows) {
    std::sort(rows.begin(), rows.end(),
              [](const BoxPlacement& a, const BoxPlacement& b) { return a.tabOrder < b.tabOrder; });
    for (const BoxPlacement& row : rows) {
        chain.push_back(group->findChild<QWidget*>(ToQt(row.name), Qt::FindDirectChildrenOnly));
    }
}

} // namespace

TForm1::TForm1(std::unique_ptr<FileDialog> openDialog, std::unique_ptr<FileDialog> saveDialog,
               FileSystem& files)
    : OpenDialog1(std::move(openDialog)), SaveDialog1(std::move(saveDialog)), files_(files) {
    setObjectName("Form1");
    setWindowTitle(QLatin1String(kCaption));
    setFont(FormFont());
    BuildMenu();
    BuildControls();
    BuildEditMenu();
    BindHandlers();
    ChainTabOrder();
    move(226, 122);
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    setMinimumSize(size());
}

TForm1::~TForm1() = default;

void TForm1::BuildMenu() {
    File1 = menuBar()->addMenu(u"&File"_s);
    File1->setObjectName("File1");
    ActionLoadDB = new QAction(u"&Load Item DB"_s, this);
    ActionLoadDB->setObjectName("ActionLoadDB");
    ActionSaveDB = new QAction(u"&Save Item DB"_s, this);
    ActionSaveDB->setObjectName("ActionSaveDB");
    ActionLoadDB->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    ActionSaveDB->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Exit1 = new QAction(u"E&xit"_s, this);
    Exit1->setObjectName("Exit1");
    File1->addAction(ActionLoadDB);
    File1->addAction(ActionSaveDB);
    File1->addAction(Exit1);
    LoadthewholeDB1 = ActionLoadDB;
    SaveDB1 = ActionSaveDB;
}

void TForm1::BuildControls() {
    // Every control shows at the form's own size, which is the least the window takes; on a
    // screen too small for it the form scrolls rather than losing its lower or right part.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName("FormScroller");
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setFocusPolicy(Qt::NoFocus); // Tab walks the controls, never the frame around them
    auto* client = new ClientArea;
    client->setObjectName("ClientArea");
    client->setMinimumSize(kClientWidth, kClientHeight);
    scroller->setWidget(client);
    setCentralWidget(scroller);

    // Created in tab order, so that the natural focus chain already matches it.
    ListBoxI = new ListBox(client, u"ListBoxI"_s);
    ListBoxI->setGeometry(456, 32, 169, 445);
    ListBoxI->SetItemHeight(13);
    ListBoxI->setAccessibleName(u"Item DB lines"_s); // the list has no caption to be named by

    for (const EditPlacement& row : kEdits) {
        auto* edit = new LabeledEdit(client, QLatin1String(row.name), QLatin1String(row.caption));
        edit->setGeometry(row.left, row.top, row.width, row.height);
        this->*row.member = edit;
    }
    LEI_NAME->SetUserMaxLength(24, u"NAME"_s);
    LEI_JNAME->SetUserMaxLength(24, u"JNAME"_s);
    // A "," or "{" entered into a field would move every later field, or start the script there.
    for (const EditPlacement& row : kEdits) {
        if (row.field != kNoField && row.field != FieldScript) {
            (this->*row.member)
                ->SetUserRefused(u",{"_s, u"A comma or \"{\" would move every later field"_s);
        }
    }
    LEI_SCRIPT->SetUserRequiredStart(u'{', u"A script starts with \"{\""_s);

    for (const ListPlacement& row : kLists) {
        auto* list = new ComboBox(client, QLatin1String(row.name), *row.entries);
        list->setGeometry(row.left, row.top, row.width, row.height);
        this->*row.member = list;
    }
    for (const ListPlacement& row : kLists) {
        QLabel* label = MakeLabel(client, row.labelName, row.caption, row.labelLeft, row.labelTop);
        label->setBuddy(this->*row.member);
        this->*row.label = label;
    }

    GBI_JOBS = new QGroupBox(u"Classes, Professions"_s, client);
    GBI_JOBS->setObjectName("GBI_JOBS");
    GBI_JOBS->setGeometry(215, 24, kJobsGroupWidth, kJobsGroupHeight);
    BuildClassBoxes();

    GroupBox1 = new QGroupBox(u"Place for equipment"_s, client);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(17, 237, kPlaceGroupWidth, kPlaceGroupHeight);
    BuildPlaceBoxes();

    // The group boxes and the boxes in them take the classic look; the style lives with the form.
    auto* style = new FormStyle;
    style->setParent(this);
    for (QWidget* widget : {static_cast<QWidget*>(GBI_JOBS), static_cast<QWidget*>(GroupBox1)}) {
        widget->setStyle(style);
        for (QWidget* child : widget->findChildren<QWidget*>()) {
            child->setStyle(style);
        }
    }

    client->OnResize = [this](QSize size) { Anchor(size); };
}

const std::array<CheckBox * TForm1::*, 4> TForm1::kUpperFlagMembers{
    &TForm1::CBI_B, &TForm1::CBI_U, &TForm1::CBI_L21, &TForm1::CBI_L22};

UpperFlagBoxes TForm1::MakeUpperFlagBoxes() const {
    UpperFlagBoxes boxes{};
    for (std::size_t bit = 0; bit < boxes.size(); ++bit) {
        boxes[bit] = this->*kUpperFlagMembers[bit];
    }
    return boxes;
}

void TForm1::BuildClassBoxes() {
    for (const BoxPlacement& row : kClassBoxes) {
        CBI_Class[static_cast<std::size_t>(row.bit)] = MakeBox(GBI_JOBS, row);
    }
    for (const BoxPlacement& row : kUpperFlagBoxes) {
        CheckBox* box = MakeBox(GBI_JOBS, row);
        // "Upper" also names the Upper edit: the description tells the box apart by what it is.
        box->setAccessibleDescription(
            u"Upper-flag box, shows bit %1 of the Upper value"_s.arg(row.bit));
        this->*kUpperFlagMembers[static_cast<std::size_t>(row.bit)] = box;
    }
    CBI_CHECKALL = MakeBox(GBI_JOBS, kCheckAllBox);
}

void TForm1::BuildPlaceBoxes() {
    Image1 = new Picture(GroupBox1, u"Image1"_s); // first, so that the boxes lie over it
    Image1->setGeometry(6, 14, 185, 129);
    Image1->setAccessibleName(u"Figure of the equipment places"_s);
    Image1->SetPicture({u":/figure.bmp"_s, u":/figure@1.25x.bmp"_s, u":/figure@1.5x.bmp"_s,
                        u":/figure@1.75x.bmp"_s, u":/figure@2x.bmp"_s, u":/figure@2.5x.bmp"_s,
                        u":/figure@3x.bmp"_s});
    for (const BoxPlacement& row : kPlaceBoxes) {
        CheckBox* box = MakeBox(GroupBox1, row);
        box->setAccessibleName(QLatin1String(kPlaceBoxNames[row.bit]));
        CBI_Place[static_cast<std::size_t>(row.bit)] = box;
    }
}

void TForm1::Anchor(QSize client) {
    // ListBoxI keeps its right and bottom edges 5 and 8 pixels from the client area's; LEI_ITEM
    // keeps its right edge 5 pixels from it.
    ListBoxI->setGeometry(456, 32, client.width() - 456 - 5, client.height() - 32 - 8);
    LEI_ITEM->setGeometry(88, 0, client.width() - 88 - 5, 21);
}

FieldControls TForm1::MakeFieldControls() const {
    std::array<FieldControl, kFieldCount> controls{};
    for (const EditPlacement& row : kEdits) {
        if (row.field != kNoField) {
            controls[static_cast<std::size_t>(row.field - 1)] = this->*row.member;
        }
    }
    for (const ListPlacement& row : kLists) {
        controls[static_cast<std::size_t>(row.field - 1)] = this->*row.member;
    }
    return FieldControls(controls);
}

void TForm1::ChainTabOrder() {
    const FieldControls fields = MakeFieldControls();
    std::vector<QWidget*> chain = {ListBoxI};
    for (const int field : kTabFieldsBeforeBoxes) {
        chain.push_back(fields[field].Widget());
    }
    chain.push_back(LEI_ITEM);
    // Each group box, at its own place in the chain, is passed through in its boxes' tab order.
    std::vector<BoxPlacement> jobs(kClassBoxes.begin(), kClassBoxes.end());
    jobs.insert(jobs.end(), kUpperFlagBoxes.begin(), kUpperFlagBoxes.end());
    jobs.push_back(kCheckAllBox);
    AppendInTabOrder(chain, GBI_JOBS, std::move(jobs));
    AppendInTabOrder(chain, GroupBox1,
                     std::vector<BoxPlacement>(kPlaceBoxes.begin(), kPlaceBoxes.end()));
    for (const int field : kTabFieldsAfterBoxes) {
        chain.push_back(fields[field].Widget());
    }
    for (std::size_t i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    }
}

} // namespace Tallyforge
