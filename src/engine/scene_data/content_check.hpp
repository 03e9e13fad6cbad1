#pragma once

#include <string>

#include "engine/scene_data/content_issue.hpp"

namespace engine {

// Builds every scene (with all the templates it declares) and every template file of a
// content folder without awaking anything, and reports each problem: unknown component
// types and fields, values of the wrong kind, references to missing objects, missing or
// damaged assets, broken files, and what a scene's components report of their own content
// (ComponentType::checkContent).
class ContentCheck {
public:
    explicit ContentCheck(std::string contentDir) : _contentDir(std::move(contentDir)) {}

    ContentIssues Run() const;

private:
    std::string _contentDir;
};

}  // namespace engine
