/*
 * Tests the toolkit's dialogs through the widgets inside them, then busy cursors, fonts and the
 * pairing of labels with controls. The dialog tests share a fixture whose handler logs what the
 * dialog reports, so a test acts on a Qt widget and then reads the log. Modal runs do not block,
 * because the fixture's host runs a queued function in place of a user. The label tests build
 * their own dialogs and send the create event themselves.
 */
#include "tests/toolkit/gui_test_support.h"
#include "toolkit/application.h"
#include "toolkit/cursor.h"
#include "toolkit/dialog.h"
#include "toolkit/fonts.h"
#include "toolkit/label_buddies.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace toolkit;

namespace
{

enum ControlIds
{
    kNameField = 3001,
    kNameLabel = 3002,
    kSpatialCheck = 3003,
    kDesignCombo = 3004,
    kTraitList = 3005,
    kOkButton = 1,
};

// A dialog with one control of each kind; the handler logs control events and ends on OK.
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The event is logged before it is acted on, so the press that ends the dialog is in the
        // log too. The handler reads the dialog member when OK arrives, so that member has to be
        // assigned by then.
        dialog = new Dialog("Options",
                            [this](Window*, const Event& event)
                            {
                                events.push_back(event);
                                if (event.type == EventType::Control && event.controlId == kOkButton)
                                    dialog->EndDialog(1);
                                return 0L;
                            });
        auto* layout = new QVBoxLayout(dialog->Box());
        layout->addWidget(dialog->AttachControl(kNameLabel, new QLabel("&Name:")));
        layout->addWidget(dialog->AttachControl(kNameField, new QLineEdit));
        auto* check = new QCheckBox("Spatial");
        layout->addWidget(dialog->AttachControl(kSpatialCheck, check));
        auto* combo = new QComboBox;
        combo->addItems({"Randomized block design", "Row-column design"});
        layout->addWidget(dialog->AttachControl(kDesignCombo, combo));
        auto* list = new QListWidget;
        list->addItems({"Yield", "Height"});
        layout->addWidget(dialog->AttachControl(kTraitList, list));
        layout->addWidget(dialog->AttachControl(kOkButton, new QPushButton("OK")));
    }
    void TearDown() override
    {
        // Destroying the dialog can leave work queued. It is run here, while the event log that
        // the handler writes to still exists.
        DestroyWindow(dialog);
        Application::ProcessPendingEvents();
    }
    // Reduces the log to id and notification pairs in order of arrival, so that other event types
    // such as Create do not disturb a comparison.
    std::vector<std::pair<int, ControlNotification>> ControlEvents() const
    {
        std::vector<std::pair<int, ControlNotification>> result;
        for (const Event& event : events)
            if (event.type == EventType::Control)
                result.emplace_back(event.controlId, event.notification);
        return result;
    }

    Dialog* dialog = nullptr;
    std::vector<Event> events;
    // Being a member, the host is installed before SetUp runs and removed after TearDown, which
    // covers the dialog's whole life.
    testsupport::RecordingModalHost host;
};

} // namespace

TEST_F(DialogTest, ControlsAreFoundByTheirIdAsObjectName)
{
    EXPECT_EQ(dialog->FindControl(kNameField)->objectName(), "3001");
    // Qt's own search by object name and the dialog's search by number must end at the same
    // widget.
    EXPECT_EQ(dialog->Box()->findChild<QLineEdit*>("3001"), dialog->FindControl(kNameField));
    EXPECT_NE(dialog->FindControlAs<QCheckBox>(kSpatialCheck), nullptr);
    // The control exists but is a line edit, so asking for it as a check box gives null, just as
    // an unknown id does.
    EXPECT_EQ(dialog->FindControlAs<QCheckBox>(kNameField), nullptr);
    EXPECT_EQ(dialog->FindControl(9999), nullptr);
}

TEST_F(DialogTest, TextsOfEachControlKindAreReadAndWritten)
{
    EXPECT_TRUE(dialog->SetControlText(kNameField, "Trial 2024"));
    EXPECT_EQ(dialog->ControlText(kNameField), "Trial 2024");
    EXPECT_TRUE(dialog->SetControlText(kNameLabel, "&Title:"));
    // The mnemonic's ampersand belongs to the text and comes back unchanged.
    EXPECT_EQ(dialog->ControlText(kNameLabel), "&Title:");
    // Nothing has been chosen yet; Qt makes the first item current when items are added to an
    // empty combo box.
    EXPECT_EQ(dialog->ControlText(kDesignCombo), "Randomized block design");
    EXPECT_FALSE(dialog->SetControlText(kDesignCombo, "x")) << "a fixed combo box has no edit text";
    EXPECT_FALSE(dialog->SetControlText(kTraitList, "x"));
    EXPECT_FALSE(dialog->SetControlText(9999, "x"));
    // Reading an unknown id gives an empty string, so the text alone does not tell a missing
    // control from an empty one.
    EXPECT_EQ(dialog->ControlText(9999), "");

    EXPECT_TRUE(dialog->CheckControl(kSpatialCheck, true));
    EXPECT_TRUE(dialog->IsControlChecked(kSpatialCheck));
    EXPECT_FALSE(dialog->CheckControl(kOkButton, true)) << "a push button cannot be checked";
    EXPECT_TRUE(dialog->EnableControl(kNameField, false));
    EXPECT_FALSE(dialog->FindControl(kNameField)->isEnabled());
}

TEST_F(DialogTest, UserActionsBecomeControlEventsWithTheirId)
{
    dialog->FindControlAs<QCheckBox>(kSpatialCheck)->click();
    {
        // Sent straight to the line edit, so the dialog need not be shown or have the focus. One
        // letter makes one TextChanged.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QCoreApplication::sendEvent(dialog->FindControl(kNameField), &press);
    }
    // These setters emit the same Qt change signals as a choice made by hand. The index has to
    // differ from the current 0, or nothing would be signalled.
    dialog->FindControlAs<QComboBox>(kDesignCombo)->setCurrentIndex(1);
    dialog->FindControlAs<QListWidget>(kTraitList)->setCurrentRow(1);

    const auto expected = std::vector<std::pair<int, ControlNotification>>{
        {kSpatialCheck, ControlNotification::Clicked},
        {kNameField, ControlNotification::TextChanged},
        {kDesignCombo, ControlNotification::Selected},
        {kTraitList, ControlNotification::Selected},
    };
    // Compares the whole list, so an extra event, a missing one or a changed order fails the test.
    EXPECT_EQ(ControlEvents(), expected);
    EXPECT_EQ(dialog->ControlText(kNameField), "a");
}

TEST_F(DialogTest, ModalRunGoesThroughTheHostAfterTheCreateEvent)
{
    // The queued function plays the user during the modal run. Its click on OK reaches the
    // fixture's handler, which calls EndDialog(1), and the 1 read back by Result() is what
    // RunModalDialog returns.
    host.QueueDialog(
        [](Dialog& running)
        {
            running.SetControlText(kNameField, "typed");
            running.FindControlAs<QPushButton>(kOkButton)->click();
            return running.Result();
        });
    EXPECT_EQ(RunModalDialog(*dialog), 1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().type, EventType::Create);
    EXPECT_TRUE(dialog->HasEnded());
    EXPECT_EQ(dialog->ControlText(kNameField), "typed");

    // Clears the ended state so that the same dialog can be run again. The second run is there to
    // show that it sends no second Create event.
    dialog->ResetEnd();
    host.QueueDialog([](Dialog& running) { return running.HasEnded() ? 1 : 0; });
    RunModalDialog(*dialog);
    int creates = 0;
    for (const Event& event : events)
        creates += event.type == EventType::Create ? 1 : 0;
    EXPECT_EQ(creates, 1) << "the create event goes out once";
}

TEST_F(DialogTest, EscapeAsksTheHandlerInsteadOfEndingTheDialog)
{
    dialog->Box()->show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dialog->Box(), &escape);
    ASSERT_FALSE(events.empty());
    // Escape arrives as a Close event, which leaves the decision to the handler. This one ends the
    // dialog on OK alone, so the box stays open and visible.
    EXPECT_EQ(events.back().type, EventType::Close);
    EXPECT_FALSE(dialog->HasEnded());
    EXPECT_TRUE(dialog->Box()->isVisible());
}

TEST(BusyCursor, NestedCursorsLastUntilTheOutermostEnds)
{
    EXPECT_FALSE(IsBusyCursorShown());
    {
        BusyCursor outer;
        {
            BusyCursor inner;
            EXPECT_TRUE(IsBusyCursorShown());
        }
        // The inner object is gone but the outer one still lives, so the end of one busy cursor
        // must not clear the state for both.
        EXPECT_TRUE(IsBusyCursorShown());
    }
    EXPECT_FALSE(IsBusyCursorShown());
}

TEST(Fonts, StyleBitsAndFamilies)
{
    // Styles are bits, so bold and italic can be joined in one argument.
    const QFont font = MakeFont("Courier New", 10, kFontBold | kFontItalic);
    EXPECT_EQ(font.pointSize(), 10);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_FALSE(MakeFont("Courier New", 10, kFontPlain).bold());
    // The argument is an upper limit. Fewer names are accepted, since the machine may have fewer
    // fonts.
    EXPECT_LE(FontFamilies(2).size(), 2u);
}

TEST(LabelMnemonics, TellAMnemonicFromALiteralAmpersand)
{
    struct Case
    {
        const char* text;
        bool mnemonic;
    };
    // Ampersands are read from the left in pairs. In "&&&Both" the first two make a literal
    // ampersand and the third marks the B, so there is a mnemonic; in "Ends with &" the last one
    // has no character to mark.
    for (const Case& c : {Case{"&Name:", true}, Case{"Co&variates:", true}, Case{"Plain", false},
                          Case{"Salt && pepper", false}, Case{"Salt && &pepper", true},
                          Case{"Ends with &", false}, Case{"&&&Both", true}, Case{"", false}})
        EXPECT_EQ(HasMnemonic(QString::fromUtf8(c.text)), c.mnemonic) << c.text;
}

// At its create event a dialog gives each label with a mnemonic the control placed after it, in
// nested layouts too; labels without one, with a buddy already or with nothing after them keep
// what they have.
TEST(LabelMnemonics, EachLabelWithAMnemonicGetsTheControlAfterItAsItsBuddy)
{
    Dialog dialog("Buddies", [](Window*, const Event&) { return 0L; });
    auto* layout = new QVBoxLayout(dialog.Box());
    auto* name = new QLabel("&Name:");
    auto* nameField = new QLineEdit;
    auto* plain = new QLabel("Location:");
    auto* location = new QLineEdit;
    auto* preset = new QLabel("&Design:");
    auto* other = new QLineEdit;
    auto* combo = new QComboBox;
    auto* inner = new QWidget;
    auto* innerLayout = new QVBoxLayout(inner);
    auto* traits = new QLabel("&Traits:");
    // Stands between the traits label and the list, to show that the search passes over a label
    // and goes on to the next control.
    auto* note = new QLabel("(numeric columns)");
    auto* list = new QListWidget;
    innerLayout->addWidget(traits);
    innerLayout->addWidget(note);
    innerLayout->addWidget(list);
    auto* last = new QLabel("&Last:");
    for (QWidget* widget :
         std::initializer_list<QWidget*>{name, nameField, plain, location, preset, other, combo, inner, last})
        layout->addWidget(widget);
    // Points past the line edit that directly follows the label, so a pairing that overwrote an
    // existing buddy would show up as a change to that field.
    preset->setBuddy(combo);

    // The pairing is done at this event, so the layouts must be filled and the preset buddy set
    // before it is sent.
    dialog.SendCreate();
    EXPECT_EQ(name->buddy(), nameField);
    EXPECT_EQ(plain->buddy(), nullptr);
    EXPECT_EQ(preset->buddy(), combo) << "a buddy set by the dialog stays";
    EXPECT_EQ(traits->buddy(), list) << "labels are skipped";
    EXPECT_EQ(last->buddy(), nullptr) << "nothing after it";
}

// In a grid the label's row names its control, whatever order the widgets were added in.
TEST(LabelMnemonics, InAGridTheControlToTheRightInTheRowIsTheBuddy)
{
    Dialog dialog("Grid", [](Window*, const Event&) { return 0L; });
    auto* grid = new QGridLayout(dialog.Box());
    auto* population = new QLabel("&Population:");
    auto* generations = new QLabel("Number of &generations:");
    grid->addWidget(population, 0, 0);
    grid->addWidget(generations, 1, 0);
    // Added before the control of row 0 and placed with column 1 left empty, so neither the order
    // of adding nor the directly adjoining cell would be enough to find the right pairs.
    auto* generationsField = new QLineEdit;
    grid->addWidget(generationsField, 1, 2);
    auto* populationList = new QComboBox;
    grid->addWidget(populationList, 0, 1);
    // A second control in row 0, to show that the nearer one is taken.
    auto* farther = new QLineEdit;
    grid->addWidget(farther, 0, 2);
    dialog.SendCreate();
    EXPECT_EQ(population->buddy(), populationList);
    EXPECT_EQ(generations->buddy(), generationsField);
}
