#pragma once

// The main window with the docked project tree, for the tree's tests: the project opening code
// reaches the real tree, the menus are answered by the recording host, and the settings dialogs
// are recorded by number.

#include "app/pipeline_stage.h"
#include "app/project_tree.h"
#include "app/settings_dialogs.h"
#include "core/qtl_population.h"
#include "pipeline/analysis_options.h"
#include "pipeline/current_project.h"
#include "project_files/project_data_services.h"
#include "tests/app/app_test_support.h"
#include "toolkit/application.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

namespace testsupport
{

// Opening and closing a project file fill and empty the real tree; nothing else is done.
class TreeDataServices : public CSilentProjectDataServices
{
public:
    TreeDataServices() { SetProjectDataServices(this); }
    ~TreeDataServices() override { SetProjectDataServices(nullptr); }
    void FillProjectTree(CProject& project) override { ::FillProjectTree(&project); }
    void RefreshTraitBranch() override { ::RefreshTraitBranch(); }
    void RefreshEnvironmentBranch() override { ::RefreshEnvironmentBranch(); }
    void CloseProjectWindows() override { ClearProjectTree(); }
};

// Each dialog asked for, by number; the QTL export dialog as 960, which sets what `exportChoices`
// holds and answers OK.
class RecordingSettingsDialogs : public CSettingsDialogs
{
public:
    RecordingSettingsDialogs() { SetSettingsDialogs(this); }
    ~RecordingSettingsDialogs() override { SetSettingsDialogs(nullptr); }
    bool ShowSettingsDialog(int dialogId, toolkit::Window*, CProject*) override
    {
        dialogs.push_back(dialogId);
        return true;
    }
    bool EditExportQtlResults(CFlapjackExportOptions& options, toolkit::Window*) override
    {
        dialogs.push_back(960);
        options = exportChoices;
        return true;
    }
    std::vector<int> dialogs;
    CFlapjackExportOptions exportChoices{true, true, true};
};

class ProjectTreeTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        InitAnalysisOptions();
        ::ShowProjectWindow();
        toolkit::Application::ProcessPendingEvents();
    }
    void TearDown() override
    {
        DeleteCurrentProject();
        StorePipelineStage(0);
        MainWindowTest::TearDown();
    }

    toolkit::TreeView& Tree() { return *GetProjectTreeState().tree; }

    // "text image" of each child of the item (of the root items for null).
    std::vector<std::string> Shape(toolkit::TreeItem item)
    {
        std::vector<std::string> shape;
        for (toolkit::TreeItem child : Tree().Children(item))
            shape.push_back(Tree().ItemText(child) + " " + std::to_string(Tree().ItemImage(child)));
        return shape;
    }
    std::vector<std::string> RootTexts()
    {
        std::vector<std::string> texts;
        for (toolkit::TreeItem child : Tree().Children(nullptr))
            texts.push_back(Tree().ItemText(child));
        return texts;
    }
    toolkit::TreeItem Child(toolkit::TreeItem parent, const std::string& text)
    {
        for (toolkit::TreeItem child : Tree().Children(parent))
            if (Tree().ItemText(child) == text)
                return child;
        ADD_FAILURE() << "no item " << text;
        return nullptr;
    }

    // A right button press on the item, as the user makes it; the menu is answered with the
    // command (0: dismissed; a press that opens no menu must not be given one). The menu shown, as "text" or
    // "text (grey)"; empty when none opened.
    std::vector<std::string> RightClick(toolkit::TreeItem item, long command = 0)
    {
        const std::size_t before = host.Menus().size();
        if (command != 0)
            host.QueueMenuChoice(command);
        QTreeWidget* widget = Tree().Widget();
        widget->scrollToItem(item);
        toolkit::Application::ProcessPendingEvents();
        const QPoint at = widget->visualItemRect(item).center();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget->viewport()->mapToGlobal(QPointF(at)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(widget->viewport(), &press);
        std::vector<std::string> texts;
        if (host.Menus().size() == before)
            return texts;
        for (const toolkit::PopupMenuItem& entry : host.Menus().back().items)
            texts.push_back(entry.text + (entry.enabled ? "" : " (grey)"));
        return texts;
    }

    TreeDataServices dataServices;
    RecordingSettingsDialogs settings;
};

} // namespace testsupport
