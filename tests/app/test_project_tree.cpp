// The docked project tree in the main window: its content by project kind, its refreshes, the
// splitter and the keys, and the menus of its items chosen through the recording host.

#include "app/app_state.h"
#include "app/program_parts.h"
#include "app/project_commands.h"
#include "app/project_tree_items.h"
#include "engine/status_lines.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "project_files/project_files.h"
#include "tests/app/project_tree_test_support.h"
#include "toolkit/screenshot.h"
#include "toolkit/task_window.h"

#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTreeWidgetItemIterator>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace
{

using testsupport::ProjectTreeTest;
using Texts = std::vector<std::string>;

// Makes a field trial project the current one and returns it, but does not touch the tree: a test
// has to call FillProjectTree itself. Each pair is a name and whether it is active, and the order
// given is the order in which the tree lists them.
CProject& NewSingleEnvironmentProject(const std::vector<std::pair<std::string, bool>>& environments,
                                      const std::vector<std::pair<std::string, bool>>& traits)
{
    CProject* project = CreateCurrentProject(CProject::eSEA);
    project->SetName("Field 2021");
    CSEAPipeline& sea = *project->GetSEAPipeline();
    sea.design.SetType(CDesign::eRandomizedBlock);
    sea.genotypes.SetName("Geno");
    sea.genotypes.SetTester("Tester");
    for (const auto& [label, active] : environments)
        sea.environments.Add(CEnvironment(label, "", active));
    for (const auto& [name, active] : traits)
        sea.traits.Append(name, active);
    return *project;
}

// Delivers the key press straight to the widget and returns once it is handled. The widget need
// not have the focus, and no release follows.
void SendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
}

// The position is in the widget's own coordinates. A release reports no buttons held, as Qt does
// once the last one is up; a move with NoButton is a hover, and a move with LeftButton is a drag.
void Mouse(QWidget* widget, QEvent::Type type, int x, int y, Qt::MouseButton button)
{
    const QPointF at(x, y);
    QMouseEvent event(type, at, widget->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

TEST_F(ProjectTreeTest, AnOpenedGxEProjectShowsItsBranchesInOrder)
{
    const ProjectTreeState& state = GetProjectTreeState();
    ASSERT_NE(state.dockWindow, nullptr);
    EXPECT_EQ(state.tabControl->count(), 1);
    EXPECT_EQ(state.tabControl->tabText(0), "Project");
    EXPECT_EQ(Tree().ImageCount(), 6);
    // Shape lists the children of an item as text and image number, and null stands for the top
    // level. The number carries the state: 2 or 3 for an active or inactive trait or covariate, 5
    // or 4 for an environment, 2 or 4 for a mega environment.
    EXPECT_EQ(Shape(nullptr), (Texts{"< no project > 0"}));
    EXPECT_EQ(state.dockWindow->width(), 200);
    // The inset that the frame keeps free on the left has to equal the dock's width, or the two
    // would overlap or leave a gap.
    EXPECT_EQ(frame->ClientLeftInset(), 200);

    // The project is built and written without filling the tree, and then closed. Whatever the
    // tree shows after OpenProjectFile must therefore come from opening the file.
    CProject* project = CreateCurrentProject(CProject::eGxE);
    project->SetName("Multi-site");
    CGxEPipeline& gxe = *project->GetGxEPipeline();
    gxe.genotypes.SetName("Geno");
    gxe.environments.SetEnvironmentFactor("Env");
    gxe.environments.Add(CEnvironment("Wag", "", true));
    gxe.environments.Add(CEnvironment("Lel", "", false));
    gxe.traits.Append("Yield", true);
    gxe.traits.Append("Height", false);
    gxe.megaEnvironments.Add(CMegaEnvironment("North", true));
    const std::string path = environment->Folder().File("multi.xml");
    ASSERT_TRUE(WriteProjectFile(path));
    CloseProject();
    EXPECT_EQ(Shape(nullptr), (Texts{"< no project > 0"}));

    // On failure the first recorded box is printed, which holds the reason the file was refused;
    // the empty list is checked first because there may be no box.
    ASSERT_EQ(OpenProjectFile(path), eProjectFileRead) << (host.Boxes().empty() ? "" : host.Boxes()[0].text);
    EXPECT_EQ(RootTexts(), (Texts{"Multi-site", "Environment", "Mega environment", "Trait data"}));
    EXPECT_EQ(Shape(state.projectItem), (Texts{"GxE analysis 1"}));
    EXPECT_EQ(Shape(state.environmentItem), (Texts{"Wag 5", "Lel 4"}));
    // "Generate" stands first although the test added only "North" to the mega environments.
    EXPECT_EQ(Shape(state.megaEnvironmentItem), (Texts{"Generate 4", "North 2"}));
    // The image for the selected state is kept separately from the normal one: North has 2
    // normally and 4 when selected.
    EXPECT_EQ(Tree().ItemSelectedImage(Child(state.megaEnvironmentItem, "North")), 4);
    EXPECT_EQ(Shape(state.traitDataItem), (Texts{"Yield 2", "Height 3"}));
    for (toolkit::TreeItem branch :
         {state.projectItem, state.environmentItem, state.megaEnvironmentItem, state.traitDataItem})
        EXPECT_TRUE(Tree().IsExpanded(branch)) << Tree().ItemText(branch);

    // Lets pending layout and paint events run, so that the picture shows the filled tree.
    toolkit::Application::ProcessPendingEvents();
    ASSERT_TRUE(toolkit::SaveScreenshot(*frame, testsupport::ScreenshotFolder() + "/project-tree.png"));
}

TEST_F(ProjectTreeTest, ANewSingleEnvironmentProjectShowsItsFirstEnvironmentUntilRefreshed)
{
    CProject& project =
        NewSingleEnvironmentProject({{"North", true}, {"South", false}, {"East", true}}, {{"Yield", true}});
    project.GetSEAPipeline()->covariates.Add(CCovariate("Moisture", false));
    const ProjectTreeState& state = GetProjectTreeState();
    // The first fill shows less than the project holds: one environment out of three and a
    // placeholder instead of Yield. The full lists come with the branch refreshes further down.
    FillProjectTree(&project);
    EXPECT_EQ(RootTexts(), (Texts{"Field 2021", "Environment", "Trait data"}));
    EXPECT_EQ(Shape(state.projectItem),
              (Texts{"Field trial 1", "Randomized block design 1", "Line-by-tester analysis 1"}));
    // North is active, yet it has image 4 here; 5 appears once the branch is refreshed.
    EXPECT_EQ(Shape(state.environmentItem), (Texts{"North 4"}));
    EXPECT_EQ(Shape(state.traitDataItem), (Texts{"< no traits > 3"}));

    // Filling again (as after Properties) adds nothing.
    FillProjectTree(&project);
    EXPECT_EQ(Tree().Children(nullptr).size(), 3u);
    EXPECT_EQ(Shape(state.environmentItem), (Texts{"North 4"}));

    RefreshEnvironmentBranch();
    // The refresh replaces the item made by the fill, so the stored handle must be null and not
    // point at an item that is gone.
    EXPECT_EQ(state.firstEnvironmentItem, nullptr);
    EXPECT_EQ(Shape(state.environmentItem), (Texts{"North 5", "South 4", "East 5"}));
    RefreshTraitBranch();
    // The covariates hang under the trait data as a branch of their own, after the traits, with
    // image 0 for the heading.
    EXPECT_EQ(Shape(state.traitDataItem), (Texts{"Yield 2", "Covariates 0"}));
    EXPECT_EQ(Shape(state.covariatesItem), (Texts{"Moisture 3"}));
    EXPECT_TRUE(Tree().IsExpanded(state.covariatesItem));

    // Data removed by the project commands reach the tree through the command parts.
    RemoveMissingTraits({"Moisture"});
    // Moisture was the last covariate, so its heading goes with it and the handle is cleared.
    // Yield was not named in the call and stays.
    EXPECT_EQ(state.covariatesItem, nullptr);
    EXPECT_EQ(Shape(state.traitDataItem), (Texts{"Yield 2"}));
    // Adding to the pipeline does not change the tree by itself. West appears because AddData,
    // called next, refreshes the environment branch.
    project.GetSEAPipeline()->environments.Add(CEnvironment("West", "", false));
    AddData();
    EXPECT_EQ(Shape(state.environmentItem), (Texts{"North 5", "South 4", "East 5", "West 4"}));
}

TEST_F(ProjectTreeTest, TheEnginesEnvironmentNamesRefreshTheBranchThroughTheProgramsShell)
{
    ProgramShellParts program; // its engine shell is the engine link's from here on
    CProject& project = NewSingleEnvironmentProject({{"Placeholder", true}}, {{"Yield", true}});
    // The names file is looked for in the project's output folder, so this must be set before the
    // status line arrives.
    project.SetOutputFolder(environment->Folder().Path());
    FillProjectTree(&project);
    // One name is quoted and contains a space, the other is bare. Both must end up in the tree
    // without quotes.
    std::ofstream(environment->Folder().File("tenvnames.csv")) << "\"Wag 1\"\nLel\n";
    // The status line sets off the reading of the names. The two names then take the place of the
    // single placeholder environment, and both count as active.
    OnEngineStatusLine("@qxel id=1");
    EXPECT_EQ(Shape(GetProjectTreeState().environmentItem), (Texts{"Wag 1 5", "Lel 5"}));
}

TEST_F(ProjectTreeTest, AQtlProjectShowsItsPopulationAgainAfterItsPropertiesChange)
{
    CProject* project = CreateCurrentProject(CProject::eSEQTL);
    project->SetName("Mapping");
    CSEQTLPipeline& qtl = *project->GetSEQTLPipeline();
    qtl.population.SetType(CQTLPopulation::eRIL);
    qtl.environments.Add(CEnvironment("Single environment", "", true));
    const ProjectTreeState& state = GetProjectTreeState();
    FillProjectTree(project);
    // The first line describes the kind of project and is not the environment item; note the
    // capital E, which the environment's own name lacks.
    EXPECT_EQ(Shape(state.projectItem), (Texts{"Single Environment 1", "RIL 1"}));
    EXPECT_EQ(Tree().ItemSelectedImage(state.descriptionItem), 0);
    EXPECT_EQ(Shape(state.environmentItem), (Texts{"Single environment 4"}));

    // Changes the data as the Properties dialog would. The second fill has to rewrite the texts of
    // the existing items: RIL becomes "Association mapping", and no second line is added beside
    // it.
    qtl.population.SetType(CQTLPopulation::eAMP);
    project->SetName("Mapping 2");
    FillProjectTree(project);
    EXPECT_EQ(Tree().ItemText(state.projectItem), "Mapping 2");
    EXPECT_EQ(Shape(state.projectItem), (Texts{"Single Environment 1", "Association mapping 1"}));
}

TEST_F(ProjectTreeTest, ClosingLeavesOnlyTheNoProjectItemWhichOpensNoMenu)
{
    CProject& project = NewSingleEnvironmentProject({{"North", true}}, {{"Yield", true}});
    FillProjectTree(&project);
    CloseProject();
    const ProjectTreeState& state = GetProjectTreeState();
    EXPECT_EQ(Shape(nullptr), (Texts{"< no project > 0"}));
    // Closing removes the branches, so their handles must be null. A later refresh could otherwise
    // reach for deleted items.
    EXPECT_EQ(state.traitDataItem, nullptr);
    EXPECT_EQ(state.environmentItem, nullptr);
    EXPECT_TRUE(RightClick(state.projectItem).empty());
    // An empty result from RightClick could also come from a menu without items; this shows that
    // no menu was opened at all.
    EXPECT_TRUE(host.Menus().empty());
}

TEST_F(ProjectTreeTest, TheSplitterSetsTheWidthWithinItsLimits)
{
    const ProjectTreeState& state = GetProjectTreeState();
    QWidget* dock = state.dockWindow;
    // The upper limit depends on the frame, so it is taken from the real width and not written as
    // a number.
    const int frameWidth = frame->Frame()->width();
    struct Case
    {
        int to;
        int width;
    };
    // The width is held between 4 and the frame's width less 4: a drag to 2 stops at 4, and one
    // 300 px past the frame stops 4 px short of its right side. The last case returns to 200,
    // which the press after the loop relies on.
    for (const Case& c : {Case{2, 4}, Case{150, 150}, Case{frameWidth + 300, frameWidth - 4}, Case{200, 200}})
    {
        // The grip lies at the dock's right edge and moves with it, so it is worked out anew in
        // each round: at a width of 4 it is at x = 3, at 150 it is at 149.
        const int edge = dock->width() - 1;
        Mouse(dock, QEvent::MouseMove, edge, 50, Qt::NoButton);
        EXPECT_EQ(dock->cursor().shape(), Qt::SizeHorCursor) << c.to;
        Mouse(dock, QEvent::MouseButtonPress, edge, 50, Qt::LeftButton);
        Mouse(dock, QEvent::MouseMove, c.to, 50, Qt::LeftButton);
        Mouse(dock, QEvent::MouseButtonRelease, c.to, 50, Qt::LeftButton);
        EXPECT_EQ(dock->width(), c.width) << c.to;
        // The width is held in three places that must agree: the dock itself, the program state
        // and the frame's inset.
        EXPECT_EQ(GetAppState()->dockWidth, c.width) << c.to;
        EXPECT_EQ(frame->ClientLeftInset(), c.width) << c.to;
        // Away from the edge the arrow comes back.
        Mouse(dock, QEvent::MouseMove, 0, 300, Qt::NoButton);
    }
    // A press away from the edge starts no drag.
    Mouse(dock, QEvent::MouseButtonPress, 20, 50, Qt::LeftButton);
    Mouse(dock, QEvent::MouseMove, 90, 50, Qt::LeftButton);
    Mouse(dock, QEvent::MouseButtonRelease, 90, 50, Qt::LeftButton);
    // With a width of 200 the edge is near x = 199, so the press at 20 misses the grip and the
    // move to 90 changes nothing.
    EXPECT_EQ(dock->width(), 200);
}

namespace
{

// The texts of the tree's items that the tree does not show whole: each item needs the room its
// delegate asks for (picture and text at the tree's font) beside its indentation, the column must
// give it that room, the horizontal scroll bar must reach the column's end, and an item that
// reaches past the tree's width shows its whole text as its tool tip.
std::vector<std::string> ItemsCutOff(const QTreeWidget& tree)
{
    std::vector<std::string> cut;
    // The furthest point that scrolling can bring into view, measured from the start of the
    // contents. With a viewport of 198 px and a scroll maximum of 102 it is 300.
    const int scrollRoom = tree.horizontalScrollBar()->maximum() + tree.viewport()->width();
    // The iterator takes a pointer to a tree that is not const, though the walk only reads the
    // items.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it != nullptr; ++it)
    {
        const QTreeWidgetItem* item = *it;
        const QModelIndex index = tree.indexFromItem(item);
        // This rectangle is relative to the viewport and starts after the indentation, so its
        // width is the room that is really left for picture and text.
        const QRect room = tree.visualItemRect(item);
        if (room.isEmpty())
            continue; // under a closed branch
        QStyleOptionViewItem option;
        // The delegate measures with the font and icon size in the option, so these must be the
        // tree's own; with other values the needed width would be wrong.
        option.initFrom(tree.viewport());
        option.font = tree.font();
        option.decorationSize = tree.iconSize();
        const int needed = tree.itemDelegate()->sizeHint(option, index).width();
        // Adding the scroll position turns the viewport coordinate into one of the contents,
        // comparable with scrollRoom. An item starting at 40 with a width of 260 ends at 300: a
        // scroll room of 300 passes, 299 counts as cut off.
        const int columnEnd = room.left() + tree.horizontalScrollBar()->value() + room.width();
        // What the dock's width hides shows in the item's tool tip.
        const bool hidden =
            room.left() + needed > tree.viewport()->width() && item->toolTip(0) != item->text(0);
        // One failed condition is enough to list the item. The entry gives both widths, so a
        // failing test shows how many pixels are missing.
        if (needed > room.width() || columnEnd > scrollRoom || hidden)
            cut.push_back(item->text(0).toStdString() + " (needs " + std::to_string(needed) + " px, has " +
                          std::to_string(room.width()) + ")");
    }
    return cut;
}

} // namespace

// At the dock's start width of 200 px a tree of long names shows each name whole: the tree scrolls
// sideways rather than cut the names, in every project kind.
TEST_F(ProjectTreeTest, EveryItemShowsWholeAtTheDocksStartWidth)
{
    const ProjectTreeState& state = GetProjectTreeState();
    ASSERT_EQ(state.dockWindow->width(), 200);
    // Each of these makers leaves its project as the current one and returns it. The names are
    // chosen long enough to pass the dock's width.
    const auto singleEnvironment = []
    {
        CProject& project = NewSingleEnvironmentProject(
            {{"Wageningen north field - Spring sowing 2021", true}, {"Lelystad", false}},
            {{"Plant height at flowering (cm)", true}, {"Yield", false}});
        project.GetSEAPipeline()->design.SetType(CDesign::eResolvableIncompleteBlock);
        project.GetSEAPipeline()->covariates.Add(CCovariate("Soil moisture at sowing (percent)", true));
        return &project;
    };
    const auto gxe = []
    {
        CProject* project = CreateCurrentProject(CProject::eGxE);
        project->SetName("Multi-site trials of the breeding programme 2019-2023");
        CGxEPipeline& pipeline = *project->GetGxEPipeline();
        pipeline.environments.Add(CEnvironment("Wageningen north field", "Trial A", true));
        pipeline.megaEnvironments.Add(CMegaEnvironment("Northern clay soils and polders", true));
        pipeline.traits.Append("Days from sowing to heading", true);
        return project;
    };
    const auto qtl = []
    {
        CProject* project = CreateCurrentProject(CProject::eSEQTL);
        project->SetName("Mapping population of the drought tolerance cross");
        project->GetSEQTLPipeline()->population.SetType(CQTLPopulation::eAMP);
        project->GetSEQTLPipeline()->environments.Add(CEnvironment("Single environment", "", true));
        project->GetSEQTLPipeline()->traits.Append("Root length under drought stress", true);
        return project;
    };
    // The lambdas have different types, so std::function is needed to put them in one list.
    for (const auto& make : std::vector<std::function<CProject*()>>{singleEnvironment, gxe, qtl})
    {
        CProject* project = make();
        FillProjectTree(project);
        // The fill alone would show just the first environment and no traits. The refreshes bring
        // in the long names that the test is about.
        RefreshEnvironmentBranch();
        RefreshTraitBranch();
        RefreshMegaEnvironmentBranch();
        // The column width and the scroll bar's range settle when pending events are handled;
        // measuring before that could read old values.
        toolkit::Application::ProcessPendingEvents();
        EXPECT_EQ(ItemsCutOff(*Tree().Widget()), Texts{}) << project->GetName();
        if (project->GetKind() == CProject::eSEA)
        {
            ASSERT_TRUE(toolkit::SaveScreenshot(*frame, testsupport::ScreenshotFolder() +
                                                            "/project-tree-long-names.png"));
        }
        // The project and the tree are both cleared, so that the next kind starts from an empty
        // tree and not from the branches of this one.
        DeleteCurrentProject();
        ClearProjectTree();
    }
}

TEST_F(ProjectTreeTest, CtrlTabKeepsTheOnlyTabAndFocusesTheTree)
{
    const ProjectTreeState& state = GetProjectTreeState();
    frame->Frame()->activateWindow();
    // The focus is put on the tabs first, so that finding it on the tree afterwards shows that the
    // key moved it.
    state.tabControl->setFocus();
    SendKey(Tree().Widget(), Qt::Key_Tab, Qt::ControlModifier);
    // With a single tab, going to the next one comes round to the same index, 0, and the stored
    // tab number agrees.
    EXPECT_EQ(state.tabControl->currentIndex(), 0);
    EXPECT_EQ(GetAppState()->dockTab, 0);
    // The offscreen window is not active, so the focus is the window's focus child.
    EXPECT_EQ(Tree().Widget()->window()->focusWidget(), Tree().Widget());
    // True means the dock took the key. Ctrl+F6 still counts with Shift held, but not with Alt,
    // and Tab without Ctrl is left for others.
    EXPECT_TRUE(HandleDockKey(Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(HandleDockKey(Qt::Key_F6, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_FALSE(HandleDockKey(Qt::Key_Tab, Qt::NoModifier));
    // The search ignores upper and lower case, as the tab reads "Project"; a name that is not
    // found gives -1.
    EXPECT_EQ(FindTabByName(state.tabControl, "PROJECT"), 0);
    EXPECT_EQ(FindTabByName(state.tabControl, "Output"), -1);
}

// The menus of the tree's items.

TEST_F(ProjectTreeTest, OneTraitGreysItsChoicesAndExcludeAllMakesItInactive)
{
    // Yield is added as inactive on purpose, to show that a sole trait becomes active when the
    // project is filled in.
    CProject& project = NewSingleEnvironmentProject({{"North", true}}, {{"Yield", false}});
    FillProjectTree(&project);
    RefreshTraitBranch();
    const ProjectTreeState& state = GetProjectTreeState();
    // A chain of one trait is made active by the fill.
    EXPECT_EQ(Shape(state.traitDataItem), (Texts{"Yield 2"}));
    toolkit::TreeItem yield = Child(state.traitDataItem, "Yield");
    // A stage other than 0 serves as a marker. A command that changes the selection sets it back
    // to 0, so 3 afterwards means that nothing changed.
    StorePipelineStage(3);
    EXPECT_EQ(RightClick(yield, kTreeSetActiveCommand),
              (Texts{"Set as active trait", "Include trait (grey)", "Exclude trait (grey)",
                     "Select all (grey)", "Exclude all"}));
    EXPECT_EQ(GetPipelineStage(), 3); // "Set as active trait" does nothing with one trait
    // "Exclude all" is the one choice here that still acts on a sole trait, and it leaves the
    // project without an active one.
    RightClick(yield, kTreeExcludeAllCommand);
    EXPECT_FALSE(project.GetSEAPipeline()->traits.Find("Yield")->IsActive());
    EXPECT_EQ(Shape(state.traitDataItem), (Texts{"Yield 3"}));
    EXPECT_EQ(GetPipelineStage(), 0);
}

TEST_F(ProjectTreeTest, TheTraitMenuKeepsImagesAndTraitsInStep)
{
    struct Case
    {
        const char* clicked;
        long command;
        Texts menu;   // the greyed items only
        Texts images; // of Yield, Height, Moist, Covariates afterwards
        // In the order of the traits in the project: Yield, Height, Moist. Together with the
        // images it shows that tree and data were changed alike.
        std::vector<bool> active;
    };
    // Every case starts with Yield and Height active and Moist inactive. Setting Height as the
    // active trait, for instance, switches Yield off and gives {false, true, false}; including
    // Moist instead leaves the other two alone and gives three times true.
    const std::vector<Case> cases = {
        {"Height",
         kTreeSetActiveCommand,
         {"Include trait (grey)"},
         {"Yield 3", "Height 2", "Moist 3", "Covariates 0"},
         {false, true, false}},
        {"Moist",
         kTreeIncludeCommand,
         {"Exclude trait (grey)"},
         {"Yield 2", "Height 2", "Moist 2", "Covariates 0"},
         {true, true, true}},
        {"Yield",
         kTreeExcludeCommand,
         {"Include trait (grey)"},
         {"Yield 3", "Height 2", "Moist 3", "Covariates 0"},
         {false, true, false}},
        {"Moist",
         kTreeSelectAllCommand,
         {"Exclude trait (grey)"},
         {"Yield 2", "Height 2", "Moist 2", "Covariates 0"},
         {true, true, true}},
        {"Yield",
         kTreeExcludeAllCommand,
         {"Include trait (grey)"},
         {"Yield 3", "Height 3", "Moist 3", "Covariates 0"},
         {false, false, false}},
    };
    for (const Case& c : cases)
    {
        // The command of the previous case changed both project and tree, so both are made anew to
        // give each case the same start.
        DeleteCurrentProject();
        ClearProjectTree();
        CProject& project = NewSingleEnvironmentProject(
            {{"North", true}}, {{"Yield", true}, {"Height", true}, {"Moist", false}});
        project.GetSEAPipeline()->covariates.Add(CCovariate("Rain", true));
        FillProjectTree(&project);
        RefreshTraitBranch();
        StorePipelineStage(2);
        const ProjectTreeState& state = GetProjectTreeState();
        Texts greyed;
        // RightClick returns the menu as it stood when it opened, so the greyed items reflect the
        // state before the command: Moist is inactive and has "Exclude trait" greyed.
        for (const std::string& item : RightClick(Child(state.traitDataItem, c.clicked), c.command))
            if (item.find("(grey)") != std::string::npos)
                greyed.push_back(item);
        EXPECT_EQ(greyed, c.menu) << c.clicked << " " << c.command;
        EXPECT_EQ(Shape(state.traitDataItem), c.images) << c.command;
        std::vector<bool> active;
        // The traits form a chain and are followed from one to the next until null, unlike the
        // covariates, which are reached by index.
        for (const CTrait* trait = project.GetSEAPipeline()->traits.GetFirst(); trait != nullptr;
             trait = trait->GetNext())
            active.push_back(trait->IsActive());
        EXPECT_EQ(active, c.active) << c.command;
        EXPECT_EQ(GetPipelineStage(), 0) << c.command;
        // Rain keeps its active image in every case, including "Select all" and "Exclude all": the
        // commands for traits do not reach the covariates.
        EXPECT_EQ(Shape(state.covariatesItem), (Texts{"Rain 2"}));
    }
}

TEST_F(ProjectTreeTest, CovariatesAndEnvironmentsHaveTheirOwnMenus)
{
    CProject& project = NewSingleEnvironmentProject({{"North", true}}, {{"Yield", true}, {"Height", true}});
    CSEAPipeline& sea = *project.GetSEAPipeline();
    sea.covariates.Add(CCovariate("Rain", true));
    sea.covariates.Add(CCovariate("Sun", false));
    FillProjectTree(&project);
    RefreshTraitBranch();
    RefreshEnvironmentBranch();
    const ProjectTreeState& state = GetProjectTreeState();

    // The Covariates item itself opens nothing.
    EXPECT_TRUE(RightClick(state.covariatesItem).empty());
    // The same command ids serve traits, covariates and environments; the item that was clicked
    // decides what they act on. Rain is active when the menu opens, so "Include" is greyed, and it
    // turns inactive afterwards.
    EXPECT_EQ(RightClick(Child(state.covariatesItem, "Rain"), kTreeExcludeCommand),
              (Texts{"Include covariate (grey)", "Exclude covariate", "Select all", "Exclude all"}));
    EXPECT_EQ(Shape(state.covariatesItem), (Texts{"Rain 3", "Sun 3"}));
    EXPECT_FALSE(sea.covariates.GetItem(0).IsActive());
    StorePipelineStage(4);
    RightClick(Child(state.covariatesItem, "Sun"), kTreeSelectAllCommand);
    // "Select all" was chosen on Sun but switches Rain back on as well.
    EXPECT_EQ(Shape(state.covariatesItem), (Texts{"Rain 2", "Sun 2"}));
    EXPECT_EQ(sea.covariates.CountActive(), 2);
    EXPECT_EQ(GetPipelineStage(), 0);

    // One environment: three grey items and no "Exclude all".
    StorePipelineStage(4);
    EXPECT_EQ(RightClick(Child(state.environmentItem, "North"), kTreeIncludeCommand),
              (Texts{"Include environment (grey)", "Exclude environment (grey)", "Select all (grey)"}));
    // The greyed "Include environment" was chosen and had no effect, so the marker stage 4 is
    // still there.
    EXPECT_EQ(GetPipelineStage(), 4);

    // A second environment brings the full menu. South is inactive, so only its "Exclude" is
    // greyed, and including it resets the stage to 0.
    sea.environments.Add(CEnvironment("South", "", false));
    RefreshEnvironmentBranch();
    EXPECT_EQ(RightClick(Child(state.environmentItem, "South"), kTreeIncludeCommand),
              (Texts{"Include environment", "Exclude environment (grey)", "Select all", "Exclude all"}));
    EXPECT_EQ(Shape(state.environmentItem), (Texts{"North 5", "South 5"}));
    EXPECT_EQ(sea.environments.CountActive(), 2);
    EXPECT_EQ(GetPipelineStage(), 0);
    RightClick(Child(state.environmentItem, "North"), kTreeExcludeAllCommand);
    EXPECT_EQ(Shape(state.environmentItem), (Texts{"North 4", "South 4"}));
    EXPECT_EQ(sea.environments.CountActive(), 0);
}

TEST_F(ProjectTreeTest, SelectingGenerateMakesItTheOnlyActiveMegaEnvironment)
{
    CProject* project = CreateCurrentProject(CProject::eGxE);
    project->SetName("Multi-site");
    CGxEPipeline& gxe = *project->GetGxEPipeline();
    gxe.megaEnvironments.Add(CMegaEnvironment("North", true));
    gxe.megaEnvironments.Add(CMegaEnvironment("South", false));
    // Added last and inactive, yet the tree shows it first, as the shape below confirms.
    gxe.megaEnvironments.AddGenerate(false);
    FillProjectTree(project);
    const ProjectTreeState& state = GetProjectTreeState();
    // Again a marker, but here it must survive: choosing a mega environment does not reset the
    // stage, unlike a change of traits, covariates or environments. The last check of the test
    // relies on this 5.
    StorePipelineStage(5);

    EXPECT_EQ(RightClick(Child(state.megaEnvironmentItem, "Generate"), kTreeIncludeCommand),
              (Texts{"Select", "Exclude", "Select trait..."}));
    // The data hold the name with a leading "@", while the tree shows plain "Generate". Code that
    // looks the entry up by name has to use the stored form.
    EXPECT_EQ(gxe.megaEnvironments.GetFirstActiveName(), "@Generate");
    EXPECT_FALSE(gxe.megaEnvironments.GetItem(1).IsActive());
    // Selecting one mega environment switches the others off, so North drops from active to image
    // 4.
    EXPECT_EQ(Shape(state.megaEnvironmentItem), (Texts{"Generate 2", "North 4", "South 4"}));

    // "Select trait..." only on the first item; it asks for the target trait.
    EXPECT_EQ(RightClick(Child(state.megaEnvironmentItem, "North")), (Texts{"Select", "Exclude"}));
    RightClick(Child(state.megaEnvironmentItem, "Generate"), kTreeSelectTraitCommand);
    // Exactly one dialog has been asked for so far, which also shows that the two menus opened
    // before it asked for none.
    EXPECT_EQ(settings.dialogs, (std::vector<int>{986}));
    RightClick(Child(state.megaEnvironmentItem, "Generate"), kTreeExcludeCommand);
    // After the exclusion no mega environment is active, and an empty name stands for that. North,
    // which was active at the start, is not brought back.
    EXPECT_EQ(gxe.megaEnvironments.GetFirstActiveName(), "");
    EXPECT_EQ(Shape(state.megaEnvironmentItem), (Texts{"Generate 4", "North 4", "South 4"}));
    EXPECT_EQ(GetPipelineStage(), 5);
}

TEST_F(ProjectTreeTest, TheProjectItemAddsDataAndOpensTheProperties)
{
    // Takes the place of the real project commands and notes their names, so the menu can be tried
    // without opening dialogs. It must exist before the first click.
    testsupport::RecordingCommandParts commands;
    CProject& project = NewSingleEnvironmentProject({{"North", true}}, {{"Yield", true}});
    FillProjectTree(&project);
    toolkit::TreeItem root = GetProjectTreeState().projectItem;
    // On the project item the include command stands for "Add data...", so the id alone does not
    // tell what will happen.
    EXPECT_EQ(RightClick(root, kTreeIncludeCommand), (Texts{"Add data...", "Properties..."}));
    RightClick(root, kTreePropertiesCommand);
    // The list covers both clicks in the order the calls were made, with "Properties" from the
    // second one at the end.
    EXPECT_EQ(commands.calls, (Texts{"AddFieldTrialData", "Environments", "Properties"}));
    // The press goes on to the tree, which selects the project item.
    EXPECT_EQ(Tree().Widget()->currentItem(), root);
}
