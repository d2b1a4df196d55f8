/*
 * Keeps a list of components, each with its installations, and converts it to and from XML. The
 * free functions work on two process-wide lists: the saved one, which is loaded, queried and
 * written to file, and a working one for editing. Editing begins by copying saved to working and
 * ends by copying back, so changes reach queries only after the commit and the file only after a
 * later save. Lookups go by exact name, and where a name occurs twice the order in the list
 * decides.
 */
#include "core/component_config.h"

#include "core/xml_file.h"
#include "core/xml_helpers.h"

#include <algorithm>
#include <cstring>

namespace
{

// Older files spell the built-in engine this way.
constexpr const char* kOldQuarnelSpelling = "QuarNel";

// The type test leaves out comments and text between the elements; the name is compared with case.
bool IsElementNamed(pugi::xml_node node, const char* name)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// Visits direct children only, in document order. The next sibling is taken from the child after
// the visit, so the visitor must not remove that child from its parent.
template <typename Visit> void ForEachChildElement(pugi::xml_node parent, const char* name, Visit visit)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    {
        if (IsElementNamed(child, name))
            visit(child);
    }
}

} // namespace

CInstallation::CInstallation(std::string_view name, std::string_view path, bool active,
                             std::int32_t engineKind)
    : m_name(name), m_path(path), m_active(active), m_engineKind(engineKind)
{
}

// Starts from a default installation, so an attribute absent from the element gets its default and
// nothing of the former content survives. Unknown attributes are passed over.
void CInstallation::ReadXml(pugi::xml_node element)
{
    *this = CInstallation();
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute())
    {
        const std::string_view name = attribute.name();
        const std::string_view value = attribute.value();
        // The old spelling is replaced while reading, so that lookups by kQuarnelInstallation find
        // the entry and EnsureDefaultComponents does not add a second one. The next save writes
        // the new spelling.
        if (name == "name")
            m_name = value == kOldQuarnelSpelling ? kQuarnelInstallation : value;
        else if (name == "Path")
            m_path = value;
        else if (name == "Active")
            m_active = value == "true";
        else if (name == "Engine")
            m_engineKind = value == "R" ? kREngine : kOtherEngine;
    }
}

void CInstallation::WriteXml(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("Installation");
    AddXmlAttribute(element, "name", m_name);
    AddXmlAttribute(element, "Path", m_path);
    AddXmlAttribute(element, "Active", m_active ? "true" : "false");
    // Every kind except kOtherEngine is written as "R", the one text that ReadXml turns back into
    // kREngine.
    AddXmlAttribute(element, "Engine", m_engineKind != kOtherEngine ? "R" : "Quarnel");
}

CComponent::CComponent(std::string_view name) : m_name(name) {}

// Keeps names unique within the component: when the name is taken, the existing entry stays
// unchanged and the result is false. The active flag of the new entry is stored as given, without
// clearing that of the others.
bool CComponent::AddInstallation(const CInstallation& installation)
{
    if (HasInstallation(installation.GetName()))
        return false;
    m_installations.push_back(installation);
    return true;
}

// Removing the active installation does not make another one active.
void CComponent::RemoveInstallation(std::string_view name)
{
    const auto found = std::find_if(m_installations.begin(), m_installations.end(),
                                    [name](const CInstallation& item) { return item.GetName() == name; });
    if (found != m_installations.end())
        m_installations.erase(found);
}

void CComponent::SetActiveInstallation(std::string_view name)
{
    // An unknown name must leave the flags alone; without this test the loop would switch every
    // installation off.
    if (!HasInstallation(name))
        return;
    for (CInstallation& installation : m_installations)
        installation.SetActive(installation.GetName() == name);
}

// When several are flagged active, the first in the list wins. The result points into the list, so
// it must not be kept across additions or removals; null means that none is active.
const CInstallation* CComponent::FindActiveInstallation() const
{
    for (const CInstallation& installation : m_installations)
    {
        if (installation.IsActive())
            return &installation;
    }
    return nullptr;
}

bool CComponent::HasInstallation(std::string_view name) const
{
    return std::any_of(m_installations.begin(), m_installations.end(),
                       [name](const CInstallation& item) { return item.GetName() == name; });
}

// Replaces the whole component. Installations are appended without the name check of
// AddInstallation, so an element that holds a name twice gives two entries, in document order.
void CComponent::ReadXml(pugi::xml_node element)
{
    m_name = element.attribute("name").value();
    m_installations.clear();
    ForEachChildElement(element, "Installation",
                        [this](pugi::xml_node child)
                        {
                            CInstallation installation;
                            installation.ReadXml(child);
                            m_installations.push_back(installation);
                        });
}

void CComponent::WriteXml(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("Component");
    AddXmlAttribute(element, "name", m_name);
    for (const CInstallation& installation : m_installations)
        installation.WriteXml(element);
}

// An empty name is ignored, but a name already present is not: a second component of that name is
// added. Callers who want it once look first, as EnsureDefaultComponents does.
void CComponentList::AddComponent(std::string_view name)
{
    if (!name.empty())
        m_components.emplace_back(name);
}

// Returns the first component of the name, or null. The pointer leads into the list and must not
// be held while components are added.
CComponent* CComponentList::FindComponent(std::string_view name)
{
    const auto found = std::find_if(m_components.begin(), m_components.end(),
                                    [name](const CComponent& item) { return item.GetName() == name; });
    return found != m_components.end() ? &*found : nullptr;
}

// Casting const away is sound here because the other overload only searches, and the result
// becomes const again.
const CComponent* CComponentList::FindComponent(std::string_view name) const
{
    return const_cast<CComponentList*>(this)->FindComponent(name);
}

// An unknown component, or an installation name it already has, leaves the list unchanged without
// any notice to the caller.
void CComponentList::AddInstallationToComponent(std::string_view componentName,
                                                const CInstallation& installation)
{
    if (componentName.empty())
        return;
    if (CComponent* component = FindComponent(componentName))
        component->AddInstallation(installation);
}

void CComponentList::RemoveInstallationFromComponent(std::string_view componentName,
                                                     std::string_view installationName)
{
    if (componentName.empty() || installationName.empty())
        return;
    if (CComponent* component = FindComponent(componentName))
        component->RemoveInstallation(installationName);
}

std::string CComponentList::GetActiveInstallationPath(std::string_view componentName) const
{
    std::string path;
    for (const CComponent& component : m_components)
    {
        if (component.GetName() != componentName)
            continue;
        // The loop runs on after a hit, so a later component of the same name overrides the path,
        // but only if it has an active installation. With active paths "/a" and then "/b" the
        // result is "/b"; if the second has none active, it stays "/a".
        if (const CInstallation* active = component.FindActiveInstallation())
            path = active->GetPath();
    }
    return path;
}

std::string CComponentList::GetActiveEngineInstallationName() const
{
    // The first active installation in list order; GetActiveInstallationPath, by contrast, lets
    // the last component of the name decide. The two differ only when the file holds the
    // component twice.
    for (const CComponent& component : m_components)
    {
        if (component.GetName() != kStatisticalEngineComponent)
            continue;
        if (const CInstallation* active = component.FindActiveInstallation())
            return active->GetName();
    }
    return std::string();
}

// Looks through the whole list first and adds only what is absent, so a second call changes
// nothing.
void CComponentList::EnsureDefaultComponents()
{
    bool hasEngineComponent = false;
    bool hasQuarnel = false;
    bool hasFlapjack = false;
    for (const CComponent& component : m_components)
    {
        if (component.GetName() == kStatisticalEngineComponent)
        {
            hasEngineComponent = true;
            hasQuarnel = hasQuarnel || component.HasInstallation(kQuarnelInstallation);
        }
        hasFlapjack = hasFlapjack || component.GetName() == kFlapjackComponent;
    }
    // Must come before the installation is added, which needs an existing component to go into.
    if (!hasEngineComponent)
        AddComponent(kStatisticalEngineComponent);
    // The default is appended behind the installations already there, so an earlier active one
    // remains the one that FindActiveInstallation returns.
    if (!hasQuarnel)
        AddInstallationToComponent(
            kStatisticalEngineComponent,
            CInstallation(kQuarnelInstallation, kDefaultInstallationPath, true, CInstallation::kOtherEngine));
    if (!hasFlapjack)
        AddComponent(kFlapjackComponent);
}

// Appends to the components already in the list, unlike CComponent::ReadXml, which clears first.
// Reading the same element twice therefore doubles the entries.
void CComponentList::ReadXml(pugi::xml_node componentsElement)
{
    ForEachChildElement(componentsElement, "Component",
                        [this](pugi::xml_node child)
                        {
                            CComponent component;
                            component.ReadXml(child);
                            m_components.push_back(component);
                        });
}

void CComponentList::WriteXml(pugi::xml_node parent) const
{
    for (const CComponent& component : m_components)
        component.WriteXml(parent);
}

// Returns 0 when read, 1 when the file could not be loaded and 2 when it has no "Components" root.
// The list is touched only after both checks, so a failure leaves it as it was.
int CComponentList::Load(std::string_view path)
{
    pugi::xml_document document;
    if (!LoadXmlFile(document, path))
        return 1;
    const pugi::xml_node root = document.child("Components");
    if (!root)
        return 2;
    ReadXml(root);
    return 0;
}

// Returns 0 when written and 1 when not.
int CComponentList::Save(std::string_view path) const
{
    pugi::xml_document document;
    WriteXml(document.append_child("Components"));
    return SaveXmlFile(document, path) ? 0 : 1;
}

// Created on the first call and shared by all later ones; the reference stays valid until the
// program ends, though a commit replaces the contents behind it.
CComponentList& GetSavedComponentConfig()
{
    static CComponentList saved;
    return saved;
}

CComponentList& GetWorkingComponentConfig()
{
    static CComponentList working;
    return working;
}

int LoadComponentConfig(std::string_view path)
{
    return GetSavedComponentConfig().Load(path);
}

int SaveComponentConfig(std::string_view path)
{
    return GetSavedComponentConfig().Save(path);
}

void EnsureDefaultComponents()
{
    GetSavedComponentConfig().EnsureDefaultComponents();
}

void AddComponent(std::string_view name)
{
    GetSavedComponentConfig().AddComponent(name);
}

void AddInstallationToComponent(std::string_view componentName, const CInstallation& installation)
{
    GetSavedComponentConfig().AddInstallationToComponent(componentName, installation);
}

std::string GetActiveInstallationPath(std::string_view componentName)
{
    return GetSavedComponentConfig().GetActiveInstallationPath(componentName);
}

std::string GetActiveEngineInstallationName()
{
    return GetSavedComponentConfig().GetActiveEngineInstallationName();
}

void WriteComponentsXml(pugi::xml_node parent)
{
    GetSavedComponentConfig().WriteXml(parent);
}

// Takes a single component element, while WriteComponentsXml writes them all, so reading such
// output back needs one call per element. The element's own name is not checked here.
void AddComponentFromXml(pugi::xml_node componentElement)
{
    CComponent component;
    component.ReadXml(componentElement);
    GetSavedComponentConfig().AppendComponent(component);
}

// Overwrites the working list, so edits not yet committed are dropped.
void BeginComponentEditing()
{
    GetWorkingComponentConfig() = GetSavedComponentConfig();
}

// Replaces the saved list as a whole: a component added to it since editing began is lost unless
// the working list has it too. The file is not written here; that takes SaveComponentConfig.
void CommitComponentEditing()
{
    GetSavedComponentConfig() = GetWorkingComponentConfig();
}

// Changes the working list only, so GetActiveInstallationPath and the other queries do not see it
// before the commit.
void AddWorkingInstallation(std::string_view componentName, const CInstallation& installation)
{
    GetWorkingComponentConfig().AddInstallationToComponent(componentName, installation);
}

void RemoveWorkingInstallation(std::string_view componentName, std::string_view installationName)
{
    GetWorkingComponentConfig().RemoveInstallationFromComponent(componentName, installationName);
}
