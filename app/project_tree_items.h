#pragma once

// The leaf items of the project tree (project_tree.h) and the menus through which the user
// includes and excludes traits, covariates, environments and mega-environments, sets the active
// trait, adds data and opens the project's properties. Every change edits the configuration held
// by the project's pipeline and, except for mega-environments, sets the pipeline stage back to 0.
// The menus are called with a right button press at a client position of the tree and return
// true when they handled it.

#include "toolkit/tree_view.h"

#include <cstdint>
#include <string>

class CCovariates;
class CEnvironments;
class CTrait;

// Menu commands.
inline constexpr long kTreeSetActiveCommand = 1010;
inline constexpr long kTreeIncludeCommand = 1011;
inline constexpr long kTreeExcludeCommand = 1012;
inline constexpr long kTreeSelectAllCommand = 1013;
inline constexpr long kTreeExcludeAllCommand = 1014;
inline constexpr long kTreeSelectTraitCommand = 1015;
inline constexpr long kTreePropertiesCommand = 1021;

// At most `count` characters of the text, never splitting a UTF-8 character.
std::string CutTreeText(const std::string& text, std::size_t count);

// Branch fillers; the branch has been emptied before. New items are the parent's last children.
// The traits of the current project (and for a single-environment project with covariates the
// "Covariates" item after them, created unless the caller holds one, and filled).
void FillTraitBranch(toolkit::TreeView& tree, toolkit::TreeItem traitData, toolkit::TreeItem& covariates);
void FillEnvironmentBranch(toolkit::TreeView& tree, toolkit::TreeItem environment);
// One item per trait in chain order, image 2 active, 3 inactive; a chain of one trait is made
// active first; "< no traits >" (3) for none.
void FillTraitItems(toolkit::TreeView& tree, toolkit::TreeItem parent, CTrait* first);
// One item per environment, image 5 active, 4 inactive; a list of one is made active first;
// "< no environments >" (4) for none.
void FillGxEEnvironmentItems(toolkit::TreeView& tree, toolkit::TreeItem parent, CEnvironments& environments);
void FillCovariateItems(toolkit::TreeView& tree, toolkit::TreeItem parent, const CCovariates& covariates);
void DeleteTreeChildren(toolkit::TreeView& tree, toolkit::TreeItem item);

// For 1013 every child of the parent gets image A, for 1014 image B; for 1010 the clicked item
// gets A and every other child B; for 1012 the clicked item gets B; for any other command the
// clicked item gets A. The skipped item is left as it is. Returns the clicked item's position
// among the children when it got image A, else -1.
std::int32_t SetTreeChildImages(toolkit::TreeView& tree, toolkit::TreeItem parent, toolkit::TreeItem clicked,
                                long command, int imageA, int imageB, toolkit::TreeItem skipped);

// The menus, tried by the tree in this order.
bool ProjectMenu(toolkit::TreeView& tree, toolkit::TreeItem projectItem, int x, int y);
bool TraitMenu(toolkit::TreeView& tree, toolkit::TreeItem traitData, toolkit::TreeItem covariates, int x,
               int y);
bool CovariateMenu(toolkit::TreeView& tree, toolkit::TreeItem covariates, int x, int y);
bool EnvironmentMenu(toolkit::TreeView& tree, toolkit::TreeItem environment, int x, int y);
bool MegaEnvironmentMenu(toolkit::TreeView& tree, toolkit::TreeItem megaEnvironment, int x, int y);
