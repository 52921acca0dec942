// The item texts of the three content menus, generated from the catalogue.
#pragma once

#include <array>
#include <string_view>

extern const std::array<std::string_view, 10> ArticleMenuItems;  // ZARPH.TDF records 4-13
extern const std::array<std::string_view, 9> AnsiMenuItems;      // ZARPH.ADF records 1-9
extern const std::array<std::string_view, 6> PictureMenuItems;   // ZARPH.VDF records 0-5
