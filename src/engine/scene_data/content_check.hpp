#pragma once

#include <string>
#include <vector>

#include "engine/scene_data/content_issue.hpp"

namespace engine {

// Builds every scene (with all the templates it declares) and every template file of a
// content folder without awaking anything, and reports each problem: unknown component
// types and fields, values of the wrong kind, references to missing objects, missing or
// damaged assets, broken files, and what a scene's components report of their own content
// (ComponentType::checkContent). Each scene that the components may load
// (ComponentType::scenesItLoads), and each of `firstScenes` (the scenes a program opens
// first), must have its file in the folder.
class ContentCheck {
public:
    explicit ContentCheck(std::string contentDir, std::vector<std::string> firstScenes = {})
        : _contentDir(std::move(contentDir)), _firstScenes(std::move(firstScenes)) {}

    ContentIssues Run() const;

private:
    std::string _contentDir;
    std::vector<std::string> _firstScenes;
};

}  // namespace engine
