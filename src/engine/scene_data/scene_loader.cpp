/*
 * Reads scene and template files from the content folder, builds them through ObjectBuilder and
 * TemplateData, and reports problems as issues located by file and path. A scene goes from its
 * parsed file through its declared templates to its objects, and then to its references. Template
 * names are resolved on demand during that build, first among the scene's own and then among the
 * files. A scene's own templates are cached for one build, while file templates and assets stay
 * cached in the loader for later scenes.
 */
#include "engine/scene_data/scene_loader.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <typeindex>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/io/json_value.hpp"
#include "engine/scene_data/asset_cache.hpp"
#include "engine/scene_data/asset_loaders.hpp"
#include "engine/scene_data/field_overrides.hpp"
#include "engine/scene_data/template_data.hpp"

namespace engine {
namespace {

// Scene and template names become file names, so they are plain names.
bool IsPlainName(const std::string& name) {
    // Separators and dot names are refused, so "Menu" maps to scenes/Menu.json while "../Menu" is
    // turned away before the disk is touched.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// A template is built while the template that names it is built, so a chain of templates
// is a chain of calls; a longer chain than this is refused before it can exhaust the stack.
constexpr std::size_t k_MaxTemplateNesting = 64;

std::string NestsTooDeep(const std::string& name) {
    return "template \"" + name + "\" would nest templates deeper than " + std::to_string(k_MaxTemplateNesting) +
           " levels";
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Asks every component of the tree whose type checks its own content, placing each problem
// at the component as the builder names it ("objects/Video/components/VideoPlayerController"),
// and gathers the scenes the components may load.
void CheckComponentsContent(const GameObject& object, const std::string& location, const std::string& file,
                            ContentIssues& issues, std::vector<SceneReference>& scenesItLoads) {
    // Locations are put together as ObjectBuilder does it; the two must stay alike for the issues
    // of one component to share a path.
    const std::string here = location + "/" + object.Name();
    for (const auto& component : object.Components()) {
        // typeid of the dereferenced component gives its actual class rather than the base. A
        // class the registry does not know has no checks to run and is skipped.
        const ComponentType* type = ComponentRegistry::Get().Find(std::type_index(typeid(*component)));
        if (!type) continue;
        const std::string path = here + "/components/" + type->name;
        if (type->checkContent) {
            std::vector<std::string> problems;
            type->checkContent(*component, problems);
            for (auto& problem : problems) issues.push_back({file, path, std::move(problem)});
        }
        if (type->scenesItLoads)
            for (auto& scene : type->scenesItLoads(*component)) scenesItLoads.push_back({file, path, std::move(scene)});
    }
    for (const auto& child : object.Children()) CheckComponentsContent(*child, here, file, issues, scenesItLoads);
}

}  // namespace

// The templates a scene file declares, built when a field first names one; names the
// scene does not declare are looked up among the template files.
class SceneLoader::SceneTemplates {
public:
    SceneTemplates(SceneLoader& loader, std::string file, ContentIssues& issues)
        : _loader(loader), _file(std::move(file)), _issues(issues) {}

    // Declaring records where the descriptions are and builds nothing, so templates may name each
    // other in either order.
    void Declare(const Value& list) {
        if (!list.IsArray()) {
            _issues.push_back({_file, "templates", std::string("expected a list of objects, got ") + list.KindName()});
            return;
        }
        for (const Value& description : list.AsArray()) {
            const Value* name = description.Find("name");
            if (!name || !name->IsString() || !IsPlainName(name->AsString())) {
                _issues.push_back({_file, "templates", "a template needs a \"name\" text without '/'; it is left out"});
                continue;
            }
            if (!_declared.emplace(name->AsString(), &description).second)
                _issues.push_back({_file, "templates/" + name->AsString(), "a second template of this name is left out"});
        }
    }

    // Building a template comes back here through Lookup for the templates it names. A name the
    // scene declares hides a template file of the same name, because the files are asked only when
    // _declared lacks it.
    std::shared_ptr<const TemplateData> Find(const std::string& name, std::string& error) {
        if (auto built = _built.find(name); built != _built.end()) return built->second;
        auto declared = _declared.find(name);
        if (declared == _declared.end()) return _loader.FileTemplate(name, error, _issues);
        // _building holds the names on the current call chain: if A names B and B names A, the
        // second request for A finds it here and stops the recursion.
        if (_building.count(name)) {
            error = "template \"" + name + "\" contains itself";
            return nullptr;
        }
        // With 64 builds under way the 65th is refused. File templates count in a set of their own
        // and cannot name a scene's templates, so a chain that passes from scene to files can
        // reach 64 + 64 = 128.
        if (_building.size() >= k_MaxTemplateNesting) {
            error = NestsTooDeep(name);
            return nullptr;
        }
        _building.insert(name);
        auto data = TemplateData::Build(*declared->second, _file, _loader._services, Lookup(), _issues);
        _building.erase(name);
        // The result is kept whatever it is, so the issues of this template are recorded once
        // however many fields name it.
        _built.emplace(name, data);
        return data;
    }

    // Called after the objects are built, it gets the templates they named from _built and builds
    // the rest, whose issues would otherwise go unseen.
    void BuildAll() {
        for (const auto& [name, description] : _declared) {
            std::string error;
            if (!Find(name, error)) _issues.push_back({_file, "templates/" + name, error});
        }
    }

    // The returned function points at this object and must not be called after it is gone.
    TemplateLookup Lookup() {
        return [this](const std::string& name, std::string& error) { return Find(name, error); };
    }

private:
    SceneLoader& _loader;
    std::string _file;
    ContentIssues& _issues;
    // These point into the scene's parsed data, which Build keeps alive and unmoved for as long as
    // this object exists.
    std::map<std::string, const Value*> _declared;
    std::map<std::string, std::shared_ptr<const TemplateData>> _built;
    std::set<std::string> _building;
};

SceneLoader::SceneLoader(std::string contentDir) : SceneLoader(std::move(contentDir), FieldOverrides()) {}

// Members are initialised in the order the class declares them, so _contentDir has to come before
// _services, which reads it after the parameter was moved away.
SceneLoader::SceneLoader(std::string contentDir, FieldOverrides overrides)
    : _contentDir(std::move(contentDir)),
      _services{std::make_shared<AssetCache>(_contentDir),
                std::make_shared<const FieldOverrides>(std::move(overrides))} {
    AddStandardLoaders(*_services.assets);
}

SceneLoader::~SceneLoader() = default;

std::unique_ptr<Scene> SceneLoader::Load(const std::string& name, ContentIssues& issues) {
    return Build(name, issues, false);
}

// A scene with issues is still returned, without its faulty parts; null means that the name or the
// file as a whole was refused.
std::unique_ptr<Scene> SceneLoader::Load(const std::string& name) {
    ContentIssues issues;
    auto scene = Load(name, issues);
    LogIssues(issues);
    return scene;
}

// The source keeps a pointer to this loader, which must therefore outlive it.
SceneSource SceneLoader::Source() {
    return [this](const std::string& name) { return Load(name); };
}

void SceneLoader::CheckScene(const std::string& name, ContentIssues& issues) {
    std::vector<SceneReference> unused;
    CheckScene(name, issues, unused);
}

void SceneLoader::CheckScene(const std::string& name, ContentIssues& issues,
                             std::vector<SceneReference>& scenesItLoads) {
    std::unique_ptr<Scene> scene = Build(name, issues, true);
    if (!scene) return;
    const std::string file = Label("scenes/" + name + ".json");
    for (const auto& root : scene->Roots()) CheckComponentsContent(*root, "objects", file, issues, scenesItLoads);
}

void SceneLoader::CheckTemplateFile(const std::string& name, ContentIssues& issues) {
    std::string error;
    // A null result with an empty error comes from TemplateData::Build, which was given the issue
    // list itself, so no further issue is added.
    if (!FileTemplate(name, error, issues) && !error.empty())
        issues.push_back({Label("templates/" + name + ".json"), "", error});
}

std::unique_ptr<Scene> SceneLoader::Build(const std::string& name, ContentIssues& issues, bool buildAllTemplates) {
    if (!IsPlainName(name)) {
        issues.push_back({Label("scenes"), "", "\"" + name + "\" is not a scene name"});
        return nullptr;
    }
    const std::string relative = "scenes/" + name + ".json";
    const std::string file = Label(relative);
    std::optional<Value> data = ReadDataFile(relative, issues);
    if (!data) return nullptr;
    if (!data->IsObject()) {
        issues.push_back({file, "", "expected an object with an \"objects\" list, got " + std::string(data->KindName())});
        return nullptr;
    }
    const Value* objects = data->Find("objects");
    // A missing list is accepted and gives a scene without objects; a value of another kind
    // refuses the scene.
    if (objects && !objects->IsArray()) {
        issues.push_back({file, "objects", std::string("expected a list of objects, got ") + objects->KindName()});
        return nullptr;
    }
    for (const auto& [key, value] : data->AsObject())
        if (key != "objects" && key != "templates") issues.push_back({file, key, "unknown key \"" + key + "\""});

    // Templates are declared before the first object is built, because fields can ask for one
    // while the objects are being built.
    SceneTemplates templates(*this, file, issues);
    if (const Value* declared = data->Find("templates")) templates.Declare(*declared);

    auto scene = std::make_unique<Scene>(name);
    ObjectBuilder builder(_services, templates.Lookup(), file, issues);
    if (objects)
        for (const Value& description : objects->AsArray())
            builder.Build(description, "objects",
                          [&scene](const std::string& objectName) -> GameObject& { return scene->CreateObject(objectName); });
    builder.ResolveReferences([&scene](const std::string& path) { return scene->Find(path); });
    if (buildAllTemplates) templates.BuildAll();
    return scene;
}

std::shared_ptr<const TemplateData> SceneLoader::FileTemplate(const std::string& name, std::string& error,
                                                              ContentIssues& issues) {
    // This cache spans scenes. A missing or unreadable file leaves no entry, so the next request
    // tries it again.
    if (auto found = _fileTemplates.find(name); found != _fileTemplates.end()) return found->second;
    const std::string relative = "templates/" + name + ".json";
    if (!IsPlainName(name) || !FileExists((std::filesystem::path(_contentDir) / relative).string())) {
        error = "no template \"" + name + "\" in the scene or in " + relative;
        return nullptr;
    }
    if (_fileTemplatesBuilding.count(name)) {
        error = "template \"" + name + "\" contains itself";
        return nullptr;
    }
    if (_fileTemplatesBuilding.size() >= k_MaxTemplateNesting) {
        error = NestsTooDeep(name);
        return nullptr;
    }
    const std::string file = Label(relative);
    std::optional<Value> data = ReadDataFile(relative, issues);
    if (!data) {
        error = "template file " + file + " cannot be read";
        return nullptr;
    }
    if (!data->IsObject()) {
        issues.push_back({file, "", std::string("expected one object description, got ") + data->KindName()});
        error = "template file " + file + " holds no object";
        return nullptr;
    }
    // The file's name is the template's name; an object that names itself otherwise is told.
    Value::Members members = data->AsObject();
    // The file name decides: templates/Star.json whose object says "Sun" raises an issue and is
    // built as "Star".
    if (const Value* own = data->Find("name")) {
        if (!own->IsString() || own->AsString() != name)
            issues.push_back({file, "name", "a template file's object is named after the file (\"" + name + "\")"});
        std::erase_if(members, [](const auto& member) { return member.first == "name"; });
    }
    members.insert(members.begin(), {"name", Value(name)});

    _fileTemplatesBuilding.insert(name);
    // The lookup passed in asks for template files only. The result is shared by later scenes of
    // this loader, so it must not depend on what one scene declares.
    auto built = TemplateData::Build(
        Value(std::move(members)), file, _services,
        [this, &issues](const std::string& nested, std::string& why) { return FileTemplate(nested, why, issues); },
        issues);
    // The name must leave the set when its build ends, since the set's size is taken as the
    // nesting depth.
    _fileTemplatesBuilding.erase(name);
    _fileTemplates.emplace(name, built);
    return built;
}

std::optional<Value> SceneLoader::ReadDataFile(const std::string& relativePath, ContentIssues& issues) const {
    const std::string path = (std::filesystem::path(_contentDir) / relativePath).string();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        issues.push_back({Label(relativePath), "", "cannot read the file " + path});
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    std::optional<Value> value = ParseJson(text.str(), error);
    if (!value) issues.push_back({Label(relativePath), "", "not valid JSON: " + error});
    return value;
}

// Files are named in messages from the content folder's own name: "content/scenes/Sample.json".
std::string SceneLoader::Label(const std::string& relativePath) const {
    std::filesystem::path folder = std::filesystem::path(_contentDir).lexically_normal();
    // A trailing slash leaves an empty file name: "/srv/content/" becomes "/srv/content", whose
    // last part is "content". Without this step the label would start at "scenes".
    if (folder.filename().empty()) folder = folder.parent_path();
    return (folder.filename() / relativePath).generic_string();
}

}  // namespace engine
