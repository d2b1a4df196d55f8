#pragma once

// The component configuration: the outside programs the program drives ("Statistical engine",
// which is the Quarnel engine server or an R installation, and "Flapjack"), each with the
// installations the user knows about. It is stored in "QXConfig.xml":
//
//   <Components>
//       <Component name="Statistical engine">
//           <Installation name="Quarnel" Path="< Default installation >" Active="true" Engine="Quarnel" />
//       </Component>
//   </Components>
//
// Two configurations exist: the saved one, read from and written to the file and read by the
// engine choice and the Flapjack export, and the working copy that the Component Manager edits
// and copies back over the saved one on OK. Nothing here throws.

#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

// The component and installation names the program itself uses.
inline constexpr const char* kStatisticalEngineComponent = "Statistical engine";
inline constexpr const char* kFlapjackComponent = "Flapjack";
inline constexpr const char* kQuarnelInstallation = "Quarnel";
inline constexpr const char* kDefaultInstallationPath = "< Default installation >";

// One installation of a component.
class CInstallation
{
public:
    // Engine kinds: an R installation, or anything else.
    static constexpr std::int32_t kOtherEngine = 0;
    static constexpr std::int32_t kREngine = 1;

    // An empty name and Path, inactive, engine kind 0.
    CInstallation() = default;
    CInstallation(std::string_view name, std::string_view path, bool active, std::int32_t engineKind);

    const std::string& GetName() const { return m_name; }
    // The folder that holds the installation's executable ("< Default installation >" for the
    // built-in engine).
    const std::string& GetPath() const { return m_path; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    std::int32_t GetEngineKind() const { return m_engineKind; }

    // Fills the installation from an "Installation" element. It starts from an empty,
    // inactive installation of kind 0; "name" is taken as written except that "QuarNel" becomes
    // "Quarnel"; "Active" is true only for exactly "true"; "Engine" gives kind 1 only for exactly
    // "R". Absent and unknown attributes are passed over.
    void ReadXml(pugi::xml_node element);
    // Appends an "Installation" element with "name", "Path", "Active" and "Engine", in this
    // order; an empty name or Path is left out.
    void WriteXml(pugi::xml_node parent) const;

    bool operator==(const CInstallation& other) const = default;

private:
    std::string m_name;
    std::string m_path;
    bool m_active = false;
    std::int32_t m_engineKind = kOtherEngine;
};

// A component with its installations, in the order they were added.
class CComponent
{
public:
    CComponent() = default;
    explicit CComponent(std::string_view name);

    const std::string& GetName() const { return m_name; }
    // A copy of the installation list.
    std::vector<CInstallation> GetInstallations() const { return m_installations; }
    const std::vector<CInstallation>& Installations() const { return m_installations; }

    // Appends a copy unless an installation of the same name (exact comparison) is listed;
    // true when it was added.
    bool AddInstallation(const CInstallation& installation);
    // Removes the first installation of that name; nothing when there is none.
    void RemoveInstallation(std::string_view name);
    // Makes the installation of that name the only active one; nothing changes when no
    // installation has the name.
    void SetActiveInstallation(std::string_view name);
    // The first active installation in list order; null when none is active.
    const CInstallation* FindActiveInstallation() const;
    // True when an installation has exactly that name.
    bool HasInstallation(std::string_view name) const;

    // Fills the component from a "Component" element: its "name" and every "Installation"
    // child in order, duplicates kept. Other attributes and children are passed over.
    void ReadXml(pugi::xml_node element);
    // Appends a "Component" element with its "name" and one "Installation" per installation.
    void WriteXml(pugi::xml_node parent) const;

    bool operator==(const CComponent& other) const = default;

private:
    std::string m_name;
    std::vector<CInstallation> m_installations;
};

// A component configuration: components in the order they were added. Several components of
// one name may exist (a file may hold them); look-ups by name take the first, except where a
// function says otherwise.
class CComponentList
{
public:
    const std::vector<CComponent>& GetComponents() const { return m_components; }
    bool IsEmpty() const { return m_components.empty(); }
    void Clear() { m_components.clear(); }

    // Appends a component with no installations; nothing for an empty name. An existing
    // component of that name is not looked for.
    void AddComponent(std::string_view name);
    void AppendComponent(const CComponent& component) { m_components.push_back(component); }
    // The first component of that name; null when there is none.
    CComponent* FindComponent(std::string_view name);
    const CComponent* FindComponent(std::string_view name) const;
    // AddInstallation on the first component of that name; nothing when the name is empty or
    // no component has it.
    void AddInstallationToComponent(std::string_view componentName, const CInstallation& installation);
    // RemoveInstallation on the first component of that name; nothing when either name is empty.
    void RemoveInstallationFromComponent(std::string_view componentName, std::string_view installationName);

    // The Path of the first active installation of the component of that name; empty when there
    // is none. When several components share the name, the last of them that has an active
    // installation gives the result.
    std::string GetActiveInstallationPath(std::string_view componentName) const;
    // The name of the first active installation, in list order, of the "Statistical engine"
    // components; empty when there is none.
    std::string GetActiveEngineInstallationName() const;

    // Completes the configuration: a "Statistical engine" component when there is none, the
    // built-in installation "Quarnel" (Path "< Default installation >", active, kind 0) in it
    // unless one of its components has an installation of that name (it is added active even
    // when another installation is active; the first active one counts), and an empty "Flapjack"
    // component when there is none. Running it again changes nothing.
    void EnsureDefaultComponents();

    // Appends one component per "Component" child of the element.
    void ReadXml(pugi::xml_node componentsElement);
    // Appends one "Component" element per component to the parent.
    void WriteXml(pugi::xml_node parent) const;

    // Appends the components of a "QXConfig.xml" file (nothing is cleared first). 0 when read;
    // 1 when the path is empty or the file cannot be read or parsed; 2 when the file has no
    // top-level "Components" element. '\' is read as a separator.
    int Load(std::string_view path);
    // Writes the configuration as "QXConfig.xml": XML declaration, one element per line, a tab
    // per level, CR LF line ends. The file is replaced as a whole, so a failure leaves the old
    // file as it was. 0 on success; 1 when the file cannot be written.
    int Save(std::string_view path) const;

    bool operator==(const CComponentList& other) const = default;

private:
    std::vector<CComponent> m_components;
};

// The saved configuration and the working copy of the Component Manager.
CComponentList& GetSavedComponentConfig();
CComponentList& GetWorkingComponentConfig();

// The operations of the saved configuration, as CComponentList's members above.
int LoadComponentConfig(std::string_view path);
int SaveComponentConfig(std::string_view path);
void EnsureDefaultComponents();
void AddComponent(std::string_view name);
void AddInstallationToComponent(std::string_view componentName, const CInstallation& installation);
std::string GetActiveInstallationPath(std::string_view componentName);
std::string GetActiveEngineInstallationName();
void WriteComponentsXml(pugi::xml_node parent);
// Reads a "Component" element into a new component appended to the saved configuration.
void AddComponentFromXml(pugi::xml_node componentElement);

// The working copy. BeginComponentEditing replaces it by a copy of the saved configuration
// (the Component Manager opens); CommitComponentEditing copies it over the saved one (OK).
void BeginComponentEditing();
void CommitComponentEditing();
// AddInstallation / RemoveInstallation on the first working component of that name; nothing
// for an empty name or when no component has it.
void AddWorkingInstallation(std::string_view componentName, const CInstallation& installation);
void RemoveWorkingInstallation(std::string_view componentName, std::string_view installationName);
