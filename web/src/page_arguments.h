// What the page knows of its own address: the game's options come from its query (checked by
// page_arguments.cpp), and share links point back to it.
#pragma once

#include <string>

namespace rf {

// The page's address without its query or fragment (origin and path).
std::string PageOwnAddress();

}  // namespace rf
