// Builds an issue's six data files, and the titles file of its menus, from its sources: a folder with catalogue.txt and the
// files it names. Sources not found beside the catalogue are looked for in `moreSources`,
// where generated ones may be.
#pragma once

#include <string>
#include <vector>

bool BuildIssue(const std::string& sources, const std::string& output, const std::vector<std::string>& moreSources,
                std::string& error);
