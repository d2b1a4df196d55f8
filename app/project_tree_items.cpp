/*
 * Fills the tree's data branches from the current project and runs the right-click menus on them.
 * The fill functions only append, so the caller empties a branch beforehand. The data menus share
 * one path: find the list for the project's kind, accept only a direct child of the branch, track
 * the menu, then change both the item pictures through SetTreeChildImages and the list itself.
 * Tree and data are linked only by an item's text or position, so both updates have to agree.
 * Changes to traits, covariates and environments also set the pipeline stage to 0, those to
 * mega-environments do not.
 */
#include "app/project_tree_items.h"

#include "app/app_state.h"
#include "app/gxe_option_dialogs.h"
#include "app/pipeline_stage.h"
#include "app/project_commands.h"
#include "app/project_tree.h"
#include "app/settings_dialogs.h"
#include "core/covariates.h"
#include "core/environments.h"
#include "core/mega_environments.h"
#include "core/traits.h"
#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "toolkit/popup_menu.h"
#include "toolkit/task_window.h"

#include <QString>

namespace
{

constexpr std::size_t kClickedTextLength = 128;
constexpr std::size_t kNameLength = 199;

// Placeholders are ordinary child items, so a menu can be opened on them too. The count of the
// list, not the text, then disables the commands that need more than one entry.
const char* const kNoTraits = "< no traits >";
const char* const kNoEnvironments = "< no environments >";

// The pointer leads into the project's pipeline object and must not be kept beyond the project.
// Null stands for no project, an unknown kind or a kind whose pipeline is absent, so callers need
// just one test.
CTraits* TraitsOf(CProject* project)
{
    if (project == nullptr)
        return nullptr;
    switch (project->GetKind())
    {
    case CProject::eSEA:
        return project->GetSEAPipeline() != nullptr ? &project->GetSEAPipeline()->traits : nullptr;
    case CProject::eGxE:
        return project->GetGxEPipeline() != nullptr ? &project->GetGxEPipeline()->traits : nullptr;
    case CProject::eSEQTL:
        return project->GetSEQTLPipeline() != nullptr ? &project->GetSEQTLPipeline()->traits : nullptr;
    default:
        return nullptr;
    }
}

// Chooses by kind as TraitsOf does and has the same three reasons for null.
CEnvironments* EnvironmentsOf(CProject* project)
{
    if (project == nullptr)
        return nullptr;
    switch (project->GetKind())
    {
    case CProject::eSEA:
        return project->GetSEAPipeline() != nullptr ? &project->GetSEAPipeline()->environments : nullptr;
    case CProject::eGxE:
        return project->GetGxEPipeline() != nullptr ? &project->GetGxEPipeline()->environments : nullptr;
    case CProject::eSEQTL:
        return project->GetSEQTLPipeline() != nullptr ? &project->GetSEQTLPipeline()->environments : nullptr;
    default:
        return nullptr;
    }
}

bool EqualIgnoringCase(const std::string& a, const char* b)
{
    return QString::fromStdString(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

// First for every menu: the item under the press, when its parent is the branch served.
toolkit::TreeItem ClickedChild(toolkit::TreeView& tree, toolkit::TreeItem branch, int x, int y)
{
    toolkit::TreeItem item = tree.HitTest(x, y);
    // The branch is tested for null as well, so that a root item without a parent cannot match a
    // branch that has not been made. Items deeper down fail the parent test, which is why a
    // covariate does not open the trait menu.
    if (item == nullptr || branch == nullptr || tree.Parent(item) != branch)
        return nullptr;
    return item;
}

// Then the menu at the press, turned into screen coordinates; the chosen command.
long Track(const toolkit::TreeView& tree, const toolkit::PopupMenu& menu, int x, int y)
{
    // Overwrites x and y, which are this function's own copies, with the screen position that
    // TrackAt needs; the caller's values stay in tree coordinates.
    tree.ClientToScreen(x, y);
    return menu.TrackAt(x, y);
}

std::string ClickedText(const toolkit::TreeView& tree, toolkit::TreeItem item)
{
    return CutTreeText(tree.ItemText(item), kClickedTextLength);
}

void SetAllTraits(CTraits& traits, bool active)
{
    for (CTrait* trait = traits.GetFirst(); trait != nullptr; trait = trait->GetNext())
        trait->SetActive(active);
}

// Compares exactly, with regard to case, and returns the first match. The pointer refers to the
// list's own item, so it is good only while the list stays unchanged.
const CCovariate* FindCovariate(const CCovariates& covariates, const std::string& name)
{
    for (std::int32_t i = 0; i < covariates.GetCount(); ++i)
        if (covariates.GetItem(i).GetName() == name)
            return &covariates.GetItem(i);
    return nullptr;
}

} // namespace

// Counts UTF-8 characters instead of bytes, so a cut does not fall inside a multi-byte character.
// A shorter text comes back whole, and a count of 0 gives an empty one.
std::string CutTreeText(const std::string& text, std::size_t count)
{
    std::size_t end = 0;
    for (std::size_t taken = 0; taken < count && end < text.size(); ++taken)
    {
        ++end;
        // Bytes of the form 10xxxxxx continue a character and go with its first byte. For the
        // bytes 6E C3 A9 31 and a count of 2, the first round ends at 1 and the second at 3, so 6E
        // C3 A9 is kept.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return text.substr(0, end);
}

// The covariates handle is both input and output: null asks for a new group item, whose handle is
// handed back for the caller to store. It stays null when the project has no covariates to show.
void FillTraitBranch(toolkit::TreeView& tree, toolkit::TreeItem traitData, toolkit::TreeItem& covariates)
{
    CProject* project = GetCurrentProject();
    if (project == nullptr || traitData == nullptr)
        return;
    const std::int32_t kind = project->GetKind();
    if (kind != CProject::eSEA && kind != CProject::eGxE && kind != CProject::eSEQTL)
        return;
    CTraits* traits = TraitsOf(project);
    if (traits == nullptr)
    {
        tree.InsertItem(traitData, kNoTraits, kImageInactive, kImageInactive);
        return;
    }
    FillTraitItems(tree, traitData, traits->GetFirst());
    // The pipeline needs no test of its own here, because for this kind TraitsOf has already
    // returned null without one.
    if (kind != CProject::eSEA || project->GetSEAPipeline()->covariates.IsEmpty())
        return;
    // The group comes after the traits, so a trait's position among the children equals its
    // position in the trait list. TraitMenu relies on this when it sets the single active trait.
    if (covariates == nullptr)
        covariates = tree.InsertItem(traitData, "Covariates", kImageFolder, kImageFolder);
    FillCovariateItems(tree, covariates, project->GetSEAPipeline()->covariates);
}

// Filling can change the data: a lone trait is made active.
void FillTraitItems(toolkit::TreeView& tree, toolkit::TreeItem parent, CTrait* first)
{
    if (first == nullptr)
    {
        tree.InsertItem(parent, kNoTraits, kImageInactive, kImageInactive);
        return;
    }
    // Must come before the loop, which reads the active flag to choose the picture. TraitMenu in
    // turn offers no way to exclude a lone trait.
    if (first->GetNext() == nullptr)
        first->SetActive(true);
    for (const CTrait* trait = first; trait != nullptr; trait = trait->GetNext())
    {
        const int image = trait->IsActive() ? kImageActive : kImageInactive;
        tree.InsertItem(parent, trait->GetName(), image, image);
    }
}

// Adds nothing for an empty list; FillTraitBranch does not even make the group item in that case.
void FillCovariateItems(toolkit::TreeView& tree, toolkit::TreeItem parent, const CCovariates& covariates)
{
    for (std::int32_t i = 0; i < covariates.GetCount(); ++i)
    {
        const CCovariate& covariate = covariates.GetItem(i);
        const int image = covariate.IsActive() ? kImageActive : kImageInactive;
        tree.InsertItem(parent, CutTreeText(covariate.GetName(), kNameLength), image, image);
    }
}

// The kinds differ when the list is empty: a GxE project gets the placeholder, the other two an
// empty branch. The placeholder for a null list is common to all three.
void FillEnvironmentBranch(toolkit::TreeView& tree, toolkit::TreeItem environment)
{
    CProject* project = GetCurrentProject();
    if (project == nullptr || environment == nullptr)
        return;
    const std::int32_t kind = project->GetKind();
    if (kind != CProject::eSEA && kind != CProject::eGxE && kind != CProject::eSEQTL)
        return;
    CEnvironments* environments = EnvironmentsOf(project);
    if (environments == nullptr)
        tree.InsertItem(environment, kNoEnvironments, kImageEnvironment, kImageEnvironment);
    else if (kind == CProject::eGxE)
        FillGxEEnvironmentItems(tree, environment, *environments);
    else
        FillEnvironmentItems(tree, environment, *environments);
}

void FillGxEEnvironmentItems(toolkit::TreeView& tree, toolkit::TreeItem parent, CEnvironments& environments)
{
    if (environments.IsEmpty())
    {
        tree.InsertItem(parent, kNoEnvironments, kImageEnvironment, kImageEnvironment);
        return;
    }
    // A lone environment is made active before the pictures are chosen, as EnvironmentMenu
    // disables including and excluding when there is just one.
    if (environments.GetCount() == 1)
        environments.SetActive(environments.GetAll().front().GetLabel(), true);
    FillEnvironmentItems(tree, parent, environments);
}

// The test matters because a null item means the whole tree to DeleteChildren, so a missing branch
// would otherwise empty everything.
void DeleteTreeChildren(toolkit::TreeView& tree, toolkit::TreeItem item)
{
    if (item != nullptr)
        tree.DeleteChildren(item);
}

// Changes pictures only; the caller updates the data. imageA is the active picture and imageB the
// inactive one. The result is the clicked child's position if it was given imageA, otherwise -1.
// With children T1, T2 and a skipped "Covariates", setting T2 active gives T1 imageB and T2 imageA
// and returns 1.
std::int32_t SetTreeChildImages(toolkit::TreeView& tree, toolkit::TreeItem parent, toolkit::TreeItem clicked,
                                long command, int imageA, int imageB, toolkit::TreeItem skipped)
{
    std::int32_t result = -1;
    std::int32_t position = 0;
    for (toolkit::TreeItem child : tree.Children(parent))
    {
        // Counted before the skip, so a position means the place among all the children, whatever
        // is left out.
        const std::int32_t here = position++;
        if (child == skipped)
            continue;
        int image = -1;
        switch (command)
        {
        case kTreeSelectAllCommand:
            image = imageA;
            break;
        case kTreeExcludeAllCommand:
            image = imageB;
            break;
        case kTreeSetActiveCommand:
            // The one command that touches every child according to the click: the clicked one
            // becomes active and its siblings lose the active picture.
            image = child == clicked ? imageA : imageB;
            break;
        case kTreeExcludeCommand:
            if (child == clicked)
                image = imageB;
            break;
        // Including takes this way and changes the clicked child alone.
        default:
            if (child == clicked)
                image = imageA;
            break;
        }
        // Children the command does not concern keep their pictures.
        if (image < 0)
            continue;
        tree.SetItemImage(child, image, image);
        if (child == clicked && image == imageA)
            result = here;
    }
    return result;
}

// True means that the menu was shown, even if nothing was chosen from it.
bool ProjectMenu(toolkit::TreeView& tree, toolkit::TreeItem projectItem, int x, int y)
{
    toolkit::TreeItem item = tree.HitTest(x, y);
    if (item == nullptr || item != projectItem)
        return false;
    // The placeholder sits in the same item as a project's name, so only its text tells that there
    // is no project to work on.
    if (EqualIgnoringCase(tree.ItemText(item), "< no project >"))
        return false;
    toolkit::PopupMenu menu;
    // The include command's id is reused here for adding data; its meaning depends on the menu
    // that is open.
    menu.InsertMenuText(0, nullptr, kTreeIncludeCommand, "Add data...");
    menu.InsertMenuText(1, nullptr, kTreePropertiesCommand, "Properties...");
    switch (Track(tree, menu, x, y))
    {
    case kTreeIncludeCommand:
        AddData();
        break;
    case kTreePropertiesCommand:
        ShowProjectProperties();
        break;
    default:
        break;
    }
    return true;
}

bool TraitMenu(toolkit::TreeView& tree, toolkit::TreeItem traitData, toolkit::TreeItem covariates, int x,
               int y)
{
    CProject* project = GetCurrentProject();
    CTraits* traits = TraitsOf(project);
    toolkit::TreeItem item = ClickedChild(tree, traitData, x, y);
    if (traits == nullptr || item == nullptr)
        return false;
    // The covariates group is a child of the trait branch but has no trait behind it. The project
    // cannot be null here, since traits were found in it.
    if (project->GetKind() == CProject::eSEA && item == covariates)
        return false;

    toolkit::PopupMenu menu;
    menu.InsertMenuText(0, nullptr, kTreeSetActiveCommand, "Set as active trait");
    menu.InsertMenuText(1, nullptr, kTreeIncludeCommand, "Include trait");
    menu.InsertMenuText(2, nullptr, kTreeExcludeCommand, "Exclude trait");
    menu.InsertMenuText(3, nullptr, kTreeSelectAllCommand, "Select all");
    menu.InsertMenuText(4, nullptr, kTreeExcludeAllCommand, "Exclude all");
    const bool several = traits->GetCount() >= 2;
    const std::string name = ClickedText(tree, item);
    // A single trait has nothing to be chosen against, so only "Set as active trait" and "Exclude
    // all" stay enabled. With several, the command that would repeat the trait's present state is
    // disabled: for an active trait that is "Include trait".
    if (!several)
    {
        menu.EnableItem(kTreeIncludeCommand, false);
        menu.EnableItem(kTreeExcludeCommand, false);
        menu.EnableItem(kTreeSelectAllCommand, false);
    }
    else if (const CTrait* trait = traits->Find(name))
        menu.EnableItem(trait->IsActive() ? kTreeIncludeCommand : kTreeExcludeCommand, false);

    const long command = Track(tree, menu, x, y);
    switch (command)
    {
    case kTreeSetActiveCommand:
        if (!several)
            break;
        // The pictures change first because the list is told the position that SetTreeChildImages
        // returns: clicking the second of three traits passes 1. Skipping the covariates item
        // keeps its folder picture.
        traits->SetSingleActive(
            SetTreeChildImages(tree, traitData, item, command, kImageActive, kImageInactive, covariates));
        SetPipelineStage(0);
        break;
    case kTreeIncludeCommand:
    case kTreeExcludeCommand:
        if (command == kTreeExcludeCommand && !several)
            break;
        SetTreeChildImages(tree, traitData, item, command, kImageActive, kImageInactive, covariates);
        // Here the trait is found by its text, not its position, so the item has to show the same
        // name as the list.
        if (CTrait* trait = traits->Find(name))
            trait->SetActive(command == kTreeIncludeCommand);
        SetPipelineStage(0);
        break;
    case kTreeSelectAllCommand:
    case kTreeExcludeAllCommand:
        SetTreeChildImages(tree, traitData, item, command, kImageActive, kImageInactive, covariates);
        SetAllTraits(*traits, command == kTreeSelectAllCommand);
        SetPipelineStage(0);
        break;
    default:
        break;
    }
    // The menu was shown, so the press counts as handled whatever was chosen, and ProjectTreeProc
    // asks no further menu.
    return true;
}

bool CovariateMenu(toolkit::TreeView& tree, toolkit::TreeItem covariates, int x, int y)
{
    CProject* project = GetCurrentProject();
    // Only this kind has a covariates branch; for the others the press passes on to the next menu.
    if (project == nullptr || project->GetKind() != CProject::eSEA || project->GetSEAPipeline() == nullptr)
        return false;
    toolkit::TreeItem item = ClickedChild(tree, covariates, x, y);
    if (item == nullptr)
        return false;
    CCovariates& list = project->GetSEAPipeline()->covariates;

    toolkit::PopupMenu menu;
    menu.InsertMenuText(0, nullptr, kTreeIncludeCommand, "Include covariate");
    menu.InsertMenuText(1, nullptr, kTreeExcludeCommand, "Exclude covariate");
    menu.InsertMenuText(2, nullptr, kTreeSelectAllCommand, "Select all");
    menu.InsertMenuText(3, nullptr, kTreeExcludeAllCommand, "Exclude all");
    const std::string name = ClickedText(tree, item);
    // There is no special case for a single entry: unlike a lone trait, the only covariate can be
    // excluded.
    if (const CCovariate* covariate = FindCovariate(list, name))
        menu.EnableItem(covariate->IsActive() ? kTreeIncludeCommand : kTreeExcludeCommand, false);

    const long command = Track(tree, menu, x, y);
    switch (command)
    {
    case kTreeIncludeCommand:
    case kTreeExcludeCommand:
        SetTreeChildImages(tree, covariates, item, command, kImageActive, kImageInactive, nullptr);
        // Picture and list entry are switched from the same command, which keeps them in
        // agreement.
        list.SetActive(name, command == kTreeIncludeCommand);
        SetPipelineStage(0);
        break;
    case kTreeSelectAllCommand:
    case kTreeExcludeAllCommand:
        SetTreeChildImages(tree, covariates, item, command, kImageActive, kImageInactive, nullptr);
        list.SetAllActive(command == kTreeSelectAllCommand);
        SetPipelineStage(0);
        break;
    default:
        break;
    }
    return true;
}

bool EnvironmentMenu(toolkit::TreeView& tree, toolkit::TreeItem environment, int x, int y)
{
    CEnvironments* environments = EnvironmentsOf(GetCurrentProject());
    toolkit::TreeItem item = ClickedChild(tree, environment, x, y);
    if (environments == nullptr || item == nullptr)
        return false;

    // With a single environment "Exclude all" is left out of the menu and the other commands are
    // disabled, so it cannot be switched off here. With more, an active environment has "Include
    // environment" disabled and an inactive one "Exclude environment".
    const bool several = environments->GetCount() > 1;
    toolkit::PopupMenu menu;
    menu.InsertMenuText(0, nullptr, kTreeIncludeCommand, "Include environment");
    menu.InsertMenuText(1, nullptr, kTreeExcludeCommand, "Exclude environment");
    menu.InsertMenuText(2, nullptr, kTreeSelectAllCommand, "Select all");
    if (several)
        menu.InsertMenuText(3, nullptr, kTreeExcludeAllCommand, "Exclude all");
    const std::string label = ClickedText(tree, item);
    if (several)
        menu.EnableItem(environments->IsActive(label) ? kTreeIncludeCommand : kTreeExcludeCommand, false);
    else
    {
        menu.EnableItem(kTreeIncludeCommand, false);
        menu.EnableItem(kTreeExcludeCommand, false);
        menu.EnableItem(kTreeSelectAllCommand, false);
    }

    const long command = Track(tree, menu, x, y);
    switch (command)
    {
    case kTreeIncludeCommand:
        SetTreeChildImages(tree, environment, item, command, kImageActiveEnvironment, kImageEnvironment,
                           nullptr);
        // An item without a label names no environment, so the list is not asked.
        if (!label.empty())
            environments->SetActive(label, true);
        SetPipelineStage(0);
        break;
    case kTreeExcludeCommand:
        // The single environment is protected here as well, not just by the disabled menu item.
        if (!several)
            break;
        SetTreeChildImages(tree, environment, item, command, kImageActiveEnvironment, kImageEnvironment,
                           nullptr);
        environments->SetActive(label, false);
        SetPipelineStage(0);
        break;
    case kTreeSelectAllCommand:
    case kTreeExcludeAllCommand:
        SetTreeChildImages(tree, environment, item, command, kImageActiveEnvironment, kImageEnvironment,
                           nullptr);
        environments->SetAllActive(command == kTreeSelectAllCommand);
        SetPipelineStage(0);
        break;
    default:
        break;
    }
    return true;
}

// Unlike the other lists this one has at most one active entry after a choice here, so both
// commands repaint the whole branch.
bool MegaEnvironmentMenu(toolkit::TreeView& tree, toolkit::TreeItem megaEnvironment, int x, int y)
{
    CProject* project = GetCurrentProject();
    if (project == nullptr || project->GetKind() != CProject::eGxE || project->GetGxEPipeline() == nullptr)
        return false;
    toolkit::TreeItem item = ClickedChild(tree, megaEnvironment, x, y);
    if (item == nullptr)
        return false;
    CMegaEnvironments& list = project->GetGxEPipeline()->megaEnvironments;

    toolkit::PopupMenu menu;
    menu.InsertMenuText(0, nullptr, kTreeIncludeCommand, "Select");
    menu.InsertMenuText(1, nullptr, kTreeExcludeCommand, "Exclude");
    // The trait command belongs to the first child only, and that is decided by position, not by
    // text.
    const std::vector<toolkit::TreeItem> children = tree.Children(megaEnvironment);
    if (!children.empty() && children.front() == item)
        menu.InsertMenuText(2, nullptr, kTreeSelectTraitCommand, "Select trait...");
    std::string name = ClickedText(tree, item);
    // The tree shows a friendlier text than the list stores for this entry, so the name is turned
    // back before it is used as a key.
    if (EqualIgnoringCase(name, "Generate"))
        name = std::string(kGenerateMegaEnvironment);

    switch (Track(tree, menu, x, y))
    {
    case kTreeIncludeCommand:
        list.SetSingleActive(name, true);
        // Passes the set-active command instead of the chosen one. The include command would
        // repaint only the clicked item and leave the active picture on the one that was active
        // before.
        SetTreeChildImages(tree, megaEnvironment, item, kTreeSetActiveCommand, kImageActive,
                           kImageEnvironment, nullptr);
        break;
    case kTreeExcludeCommand:
        // Excluding one leaves none active, so every item shows the inactive picture.
        list.SetSingleActive(name, false);
        SetTreeChildImages(tree, megaEnvironment, item, kTreeExcludeAllCommand, kImageActive,
                           kImageEnvironment, nullptr);
        break;
    case kTreeSelectTraitCommand:
        GetSettingsDialogs().ShowSettingsDialog(kSelectTargetTraitDialog, GetMainWindow(), project);
        break;
    default:
        break;
    }
    return true;
}
